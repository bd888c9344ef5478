// Threads, processes, time, errors and debug output (coredll's kernel side).
#pragma once
#include "base.h"

// CE thread priorities: 0 is the most urgent.
#define THREAD_PRIORITY_TIME_CRITICAL 0
#define THREAD_PRIORITY_HIGHEST 1
#define THREAD_PRIORITY_ABOVE_NORMAL 2
#define THREAD_PRIORITY_NORMAL 3
#define THREAD_PRIORITY_BELOW_NORMAL 4
#define THREAD_PRIORITY_LOWEST 5
#define THREAD_PRIORITY_ABOVE_IDLE 6
#define THREAD_PRIORITY_IDLE 7
// Lies outside the 0 to 7 range of the real levels, so a failed GetThreadPriority cannot be
// mistaken for a priority.
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define CREATE_SUSPENDED 0x00000004
// GetExitCodeThread and GetExitCodeProcess report this value while the target still runs. Code
// that ends with 259 on purpose looks alive to such a test, so wait on the handle with a zero
// timeout when the answer matters.
#define STILL_ACTIVE 259
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 258u
// As a signed number this is -1, so compare it as a DWORD. GetLastError holds the cause, while
// WAIT_TIMEOUT is an ordinary outcome and sets no error.
#define WAIT_FAILED 0xFFFFFFFFu

#define PROCESS_TERMINATE 0x0001
#define PROCESS_QUERY_INFORMATION 0x0400
#define PROCESS_ALL_ACCESS 0x001F0FFF
#define SYNCHRONIZE 0x00100000

typedef DWORD(WINAPI *PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES attrs, SIZE_T stackSize,
                           LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                           LPDWORD threadId);
BOOL WINAPI SetThreadPriority(HANDLE thread, int priority);
int WINAPI GetThreadPriority(HANDLE thread);
DWORD WINAPI ResumeThread(HANDLE thread);
HANDLE WINAPI GetCurrentThread(void);
DWORD WINAPI GetCurrentThreadId(void);
HANDLE WINAPI GetCurrentProcess(void);
DWORD WINAPI GetCurrentProcessId(void);
BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD code);
BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD code);
void WINAPI ExitThread(DWORD code);
BOOL WINAPI TerminateThread(HANDLE thread, DWORD code);
BOOL WINAPI CloseHandle(HANDLE handle);
DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD ms);
void WINAPI Sleep(DWORD ms);
// Milliseconds in 32 bits, which wrap to 0 after about 49.7 days. Subtract as DWORDs to survive
// the wrap: a start of 0xFFFFFFF0 and a now of 0x10 still give 0x20.
DWORD WINAPI GetTickCount(void);
void WINAPI GetLocalTime(LPSYSTEMTIME st);
void WINAPI GetSystemTime(LPSYSTEMTIME st);
BOOL WINAPI SetLocalTime(const SYSTEMTIME* st);
BOOL WINAPI SetSystemTime(const SYSTEMTIME* st);
BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);

HANDLE WINAPI OpenProcess(DWORD access, BOOL inherit, DWORD pid);
BOOL WINAPI TerminateProcess(HANDLE process, UINT exitCode);
void WINAPI ExitProcess(UINT exitCode);
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR name, DWORD size);
HMODULE WINAPI GetModuleHandleW(LPCWSTR name);

typedef struct _STARTUPINFOW { DWORD cb; } STARTUPINFOW, *LPSTARTUPINFOW;
typedef struct _PROCESS_INFORMATION {
  // After a successful CreateProcessW the caller owns both handles and closes each with
  // CloseHandle. Closing them does not end the process.
  HANDLE hProcess; HANDLE hThread; DWORD dwProcessId; DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;
BOOL WINAPI CreateProcessW(LPCWSTR app, LPWSTR cmdLine, LPSECURITY_ATTRIBUTES pa,
                           LPSECURITY_ATTRIBUTES ta, BOOL inherit, DWORD flags, LPVOID env,
                           LPCWSTR dir, LPSTARTUPINFOW si, LPPROCESS_INFORMATION pi);

// Read it straight after the failing call, because a later call on the same thread may overwrite
// the code.
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD code);

void WINAPI OutputDebugStringW(LPCWSTR text);
// The program's trace lines: narrow printf formatting, %S a WCHAR string.
int DebugPrintf(const char* format, ...);
