// coredll's kernel entry points on top of the scheduler.
#include <algorithm>

#include "kernel/kernel.h"

namespace {

// Fixed values rather than table entries: they mean whichever thread or process makes the call, so
// they are resolved at each use and there is nothing to free.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

// Heap object behind one thread or process handle. Two handles to the same thread have separate
// Refs holding the same id.
struct Ref {
  DWORD id;
};

// Gives 0 for a handle of another kind, which callers treat as invalid; WaitForSingleObject relies
// on that to try ProcessOf next.
DWORD ThreadOf(HANDLE h) {
  if (h == kCurrentThread) return kern::CurrentThread();
  if (auto* r = kern::Get<Ref>(h, kern::Kind::ThreadHandle)) return r->id;
  return 0;
}

DWORD ProcessOf(HANDLE h) {
  if (h == kCurrentProcess) return kern::CurrentProcess();
  if (auto* r = kern::Get<Ref>(h, kern::Kind::ProcessHandle)) return r->id;
  return 0;
}

// Widened before multiplying: 5,000,000 ms is 5,000,000,000 us, which would overflow 32 bits.
// INFINITE is tested first because it is a marker, not a length.
uint64_t DeadlineAfter(DWORD ms) {
  return ms == INFINITE ? kern::kNever : kern::NowUs() + static_cast<uint64_t>(ms) * 1000;
}

// The new handle belongs to the calling process and owns the Ref until CloseRef; if no handle can
// be had, the Ref is freed here.
HANDLE NewRef(kern::Kind kind, DWORD id) {
  Ref* ref = new Ref{id};
  HANDLE h = kern::NewHandle(kind, ref, kern::CurrentProcess());
  if (!h) {
    delete ref;
    return nullptr;
  }
  // The thread's exit code must outlive the thread while this handle lives.
  if (kind == kern::Kind::ThreadHandle) kern::RetainThread(id);
  return h;
}

// Undoes NewRef. The kind is checked first because only these two kinds carry a Ref, and the id
// must be read for ReleaseThread before the Ref is deleted.
bool CloseRef(HANDLE h) {
  kern::Kind kind = kern::KindOf(h);
  if (kind != kern::Kind::ThreadHandle && kind != kern::Kind::ProcessHandle) return false;
  Ref* ref = static_cast<Ref*>(kern::Lookup(h, kind));
  if (kind == kern::Kind::ThreadHandle) kern::ReleaseThread(ref->id);
  delete ref;
  return kern::FreeHandle(h);
}

// The static object below registers CloseRef during static initialisation, both as the closer for
// the two kinds and for handles a process still has open when it exits.
struct RefCleanup {
  RefCleanup() {
    kern::SetCloser(kern::Kind::ThreadHandle, CloseRef);
    kern::SetCloser(kern::Kind::ProcessHandle, CloseRef);
    kern::OnProcessExit(40, [](DWORD pid) {
      for (auto kind : {kern::Kind::ThreadHandle, kern::Kind::ProcessHandle})
        for (HANDLE h : kern::HandlesOf(pid, kind)) CloseRef(h);
    });
  }
} refCleanup;

}  // namespace

// Security attributes and stack size are ignored, and CREATE_SUSPENDED is the only flag looked at.
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start,
                           LPVOID param, DWORD flags, LPDWORD threadId) {
  // Charges 1 us on the virtual clock and may hand the CPU to another thread, or throw if this one
  // was killed, before the rest of the call runs.
  kern::Tick();
  DWORD pid = kern::CurrentProcess();
  if (!start || !pid) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (kern::CreationFails(kern::Kind::Thread)) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DWORD tid = kern::SpawnThread(pid, reinterpret_cast<kern::ThreadProc>(start), param,
                                THREAD_PRIORITY_NORMAL, (flags & CREATE_SUSPENDED) != 0);
  if (!tid) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = tid;
  return NewRef(kern::Kind::ThreadHandle, tid);
}

BOOL WINAPI SetThreadPriority(HANDLE thread, int priority) {
  kern::Tick();
  DWORD tid = ThreadOf(thread);
  if (!tid || !kern::SetPriority(tid, priority)) {
    // A zero tid means the handle was bad; otherwise the handle was good and SetPriority refused
    // the value.
    kern::SetError(tid ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE thread) {
  kern::Tick();
  DWORD tid = ThreadOf(thread);
  if (!tid) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return kern::ThreadPriority(tid);
}

// Suspension is a yes or no state here, not a count: 1 means the thread was suspended and now
// runs, 0 that it was not suspended. Failure therefore needs a value other than 0.
DWORD WINAPI ResumeThread(HANDLE thread) {
  kern::Tick();
  DWORD tid = ThreadOf(thread);
  if (!tid) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return 0xFFFFFFFFu;
  }
  return kern::ResumeSuspended(tid) ? 1 : 0;
}

HANDLE WINAPI GetCurrentThread(void) { return kCurrentThread; }
DWORD WINAPI GetCurrentThreadId(void) {
  kern::Tick();
  return kern::CurrentThread();
}
HANDLE WINAPI GetCurrentProcess(void) { return kCurrentProcess; }
DWORD WINAPI GetCurrentProcessId(void) {
  kern::Tick();
  return kern::CurrentProcess();
}

BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD code) {
  kern::Tick();
  DWORD tid = ThreadOf(thread);
  if (!tid || !code) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Still works after the thread has ended, because NewRef retained its exit code for as long as
  // the handle is open.
  kern::ThreadExitCode(tid, code);
  return TRUE;
}

BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD code) {
  kern::Tick();
  DWORD pid = ProcessOf(process);
  if (!pid || !code) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  kern::ProcessExitCode(pid, code);
  return TRUE;
}

void WINAPI ExitThread(DWORD code) {
  kern::Tick();
  // Unwinds the program's own frames, running their destructors. A catch (...) on the way that
  // does not rethrow would keep the thread going.
  throw kern::ThreadExit{code};
}

BOOL WINAPI TerminateThread(HANDLE thread, DWORD code) {
  kern::Tick();
  // Ending a single thread of another process is not something the phone's
  // programs do; only the calling thread can end itself this way.
  DWORD tid = ThreadOf(thread);
  // Ids are compared, not handles, so a real handle to the calling thread works as well as the
  // pseudo-handle.
  if (tid && tid == kern::CurrentThread()) throw kern::ThreadExit{code};
  kern::SetError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
  kern::Tick();
  if (handle == kCurrentProcess || handle == kCurrentThread) return TRUE;
  if (kern::CloseAnyHandle(handle)) return TRUE;
  kern::SetError(ERROR_INVALID_HANDLE);
  return FALSE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD ms) {
  kern::Tick();
  // Fixed once at the start, so time spent blocked counts against the caller's timeout.
  uint64_t deadline = DeadlineAfter(ms);
  if (DWORD tid = ThreadOf(handle)) {
    // A thread cannot end while it waits for itself, so the wait can only time out.
    if (tid == kern::CurrentThread()) {
      kern::Block(deadline);
      return WAIT_TIMEOUT;
    }
    return kern::WaitThread(tid, deadline) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  if (DWORD pid = ProcessOf(handle)) {
    return kern::WaitProcess(pid, deadline) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  kern::SetError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

void WINAPI Sleep(DWORD ms) {
  kern::Tick();
  if (!kern::OnPhoneThread()) return;
  if (ms == 0) {
    kern::Yield();
    return;
  }
  // Fixed before the loop, so an early wake only resumes the remainder: Sleep(10) woken after 3 ms
  // blocks again for the other 7.
  uint64_t deadline = DeadlineAfter(ms);
  // A wake meant for a message wait must not cut a sleep short.
  while (kern::NowUs() < deadline) kern::Block(deadline);
}

DWORD WINAPI GetTickCount(void) {
  kern::Tick();
  // Wraps to 0 after 2^32 ms, about 49.7 days; unsigned subtraction of two readings still gives
  // the right interval across the wrap.
  return static_cast<DWORD>(kern::NowUs() / 1000);
}

void WINAPI GetLocalTime(LPSYSTEMTIME st) {
  kern::Tick();
  if (st) kern::WallClock(st);
}

// Same clock as GetLocalTime: the phone has no time zone offset, which is why SetSystemTime can
// simply forward to SetLocalTime.
void WINAPI GetSystemTime(LPSYSTEMTIME st) {
  kern::Tick();
  if (st) kern::WallClock(st);
}

BOOL WINAPI SetLocalTime(const SYSTEMTIME* st) {
  kern::Tick();
  if (!st) return FALSE;
  // Moves only the wall clock's base; GetTickCount and pending deadlines run on phone time and do
  // not shift.
  kern::SetWallClock(*st);
  return TRUE;
}

BOOL WINAPI SetSystemTime(const SYSTEMTIME* st) { return SetLocalTime(st); }

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  kern::Tick();
  if (!st || !ft || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 || st->wDay > 31 ||
      st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Microseconds since 1601 become FILETIME's 100 ns units. 1601-01-02 00:00 is 86,400,000,000 us,
  // so t is 864,000,000,000: high word 201, low word 711,573,504.
  uint64_t t = kern::SystemTimeToUs(*st) * 10;
  ft->dwLowDateTime = static_cast<DWORD>(t);
  ft->dwHighDateTime = static_cast<DWORD>(t >> 32);
  return TRUE;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  kern::Tick();
  if (!ft || !st) return FALSE;
  uint64_t t = (static_cast<uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
  kern::UsToSystemTime(t / 10, st);
  return TRUE;
}

// Access rights and inheritance are ignored. The handle stores just the id, with no retain as for
// threads.
HANDLE WINAPI OpenProcess(DWORD, BOOL, DWORD pid) {
  kern::Tick();
  if (!kern::ProcessAlive(pid)) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return NewRef(kern::Kind::ProcessHandle, pid);
}

BOOL WINAPI TerminateProcess(HANDLE process, UINT exitCode) {
  kern::Tick();
  DWORD pid = ProcessOf(process);
  // A handle can outlive its process, so a valid id is not enough.
  if (!pid || !kern::ProcessAlive(pid)) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  kern::EndProcess(pid, exitCode);
  return TRUE;
}

void WINAPI ExitProcess(UINT exitCode) {
  kern::Tick();
  kern::EndProcess(kern::CurrentProcess(), exitCode);
  // Keeps control from returning to the program, whose code does not expect ExitProcess to come
  // back.
  throw kern::ThreadExit{exitCode};
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR name, DWORD size) {
  kern::Tick();
  // The instance handle of a process is its id, so a process id passed in
  // place of a module handle names that process's executable.
  DWORD pid = module ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(module))
                     : kern::CurrentProcess();
  std::u16string path = kern::ProcessPath(pid);
  if (path.empty()) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!name || size == 0) {
    kern::SetError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Leaves room for the terminator; size 0 was rejected above, or size - 1 would wrap. A
  // 20-character path with size 10 copies 9 characters and returns 10 to signal truncation; with
  // size 21 it returns 20.
  DWORD n = static_cast<DWORD>(std::min<size_t>(path.size(), size - 1));
  std::copy(path.begin(), path.begin() + n, name);
  name[n] = 0;
  if (n < path.size()) {
    kern::SetError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return n;
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR name) {
  kern::Tick();
  // The process id doubles as the module handle, the form GetModuleFileNameW turns back into a
  // path.
  if (!name) return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(kern::CurrentProcess()));
  kern::SetError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// The program must be named in app; it is not taken from cmdLine. Attributes, flags, environment,
// directory and startup info are ignored.
BOOL WINAPI CreateProcessW(LPCWSTR app, LPWSTR cmdLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD flags, LPVOID, LPCWSTR,
                           LPSTARTUPINFOW, LPPROCESS_INFORMATION pi) {
  kern::Tick();
  if (!app) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD err = 0;
  DWORD pid = kern::StartProcess(app, cmdLine ? std::u16string(cmdLine) : std::u16string(), &err);
  if (!pid) {
    kern::SetError(err);
    return FALSE;
  }
  if (pi) {
    pi->dwProcessId = pid;
    pi->dwThreadId = kern::ProcessMainThread(pid);
    // Both handles belong to the calling process, which has to close each of them.
    pi->hProcess = NewRef(kern::Kind::ProcessHandle, pid);
    pi->hThread = NewRef(kern::Kind::ThreadHandle, pi->dwThreadId);
  }
  return TRUE;
}

// No Tick in this pair, so reading or setting the error costs no phone time and cannot switch
// threads.
DWORD WINAPI GetLastError(void) { return kern::Error(); }
void WINAPI SetLastError(DWORD code) { kern::SetError(code); }
