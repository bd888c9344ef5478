// The phone's kernel: one virtual CPU, the phone clock, threads, processes,
// the handle table and per-process object counts.
//
// Exactly one phone thread runs at a time (each in a context of its own on
// the one CPU host thread), so platform components keep plain state without
// locks. Host threads (front-end, test driver) never run phone code directly
// while the phone runs: they hand work to the inbox (Post) and drive time
// with RunFor / RunUntil / RunUntilIdle. Between those calls the phone is
// frozen and the host may read or change platform state directly.
#pragma once
// The standard headers come first: the platform's WCHAR string functions
// overload names that <string> takes the address of.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

namespace kern {

// ---------------------------------------------------------------- handles
// One handle table for every kind of object. A handle carries a generation
// count, so a handle to a freed object never becomes valid again.
enum class Kind : uint8_t {
  Free = 0,
  Process,        // the process record itself (its value is the process id)
  Thread,         // the thread record (its value is the thread id)
  ProcessHandle,  // a handle opened onto a process (OpenProcess)
  ThreadHandle,   // a handle onto a thread (CreateThread)
  Window,
  DC,
  Bitmap,
  Brush,
  Pen,
  Font,
  Icon,
  Cursor,
  Menu,
  Region,
  RegKey,
  File,
  Find,
  Module,
  Event,
  Count
};
const char* KindName(Kind kind);

// ownerPid 0 means a system object: not counted, never freed by a process end.
HANDLE NewHandle(Kind kind, void* object, DWORD ownerPid);
// The object of a live handle of that kind, else null.
void* Lookup(const void* handle, Kind kind);
Kind KindOf(const void* handle);  // Kind::Free when not a live handle
DWORD OwnerOf(const void* handle);
void SetObject(const void* handle, void* object);
bool FreeHandle(const void* handle);  // false when it was not live
// Live handles of one owner and kind (snapshot; kind Free = every kind).
std::vector<HANDLE> HandlesOf(DWORD pid, Kind kind);
int ObjectCount(DWORD pid, Kind kind);

// Fault injection for tests (off by default): after `skip` more successful
// creations of that kind, the next one fails as if memory ran out. The
// creating calls (CreateThread, CreateWindowExW, CreateCompatibleDC,
// CreateCompatibleBitmap, CreateDIBSection, CreateFontIndirectW, the brush
// and pen calls) ask CreationFails first. ClearCreationFailures disarms all.
void FailNextCreation(Kind kind, int skip = 0);
void ClearCreationFailures();
// True (and the armed failure used up) when this creation must fail.
bool CreationFails(Kind kind);

template <class T>
T* Get(const void* handle, Kind kind) {
  return static_cast<T*>(Lookup(handle, kind));
}

// ---------------------------------------------------------------- time
constexpr uint64_t kNever = UINT64_MAX;
enum class ClockMode { Virtual, Real };
uint64_t NowUs();  // phone time since boot, microseconds
ClockMode Mode();

// Every platform call costs one microsecond of phone time and is a
// scheduling point (a higher-priority thread, or the host's inbox, may
// take the CPU here). Call it at the top of every API entry.
void Tick();
// Extra cost of a call, e.g. a PeekMessageW that finds nothing. In real
// mode a poll that finds nothing rests the host core briefly.
void Charge(uint32_t us);
void IdlePoll();

// Wall clock of the phone (local time equals system time on the phone).
void SetWallClock(const SYSTEMTIME& st);  // takes effect at NowUs()
void WallClock(SYSTEMTIME* st);
// Conversions between a calendar time and microseconds since 1601-01-01.
uint64_t SystemTimeToUs(const SYSTEMTIME& st);
void UsToSystemTime(uint64_t us, SYSTEMTIME* st);

// ---------------------------------------------------------------- threads
DWORD CurrentThread();   // 0 on a host thread
DWORD CurrentProcess();  // 0 on a host thread
bool OnPhoneThread();

// Suspends the calling phone thread until Wake() names it or the phone
// clock reaches deadlineUs. Returns true when woken, false at the deadline.
// Must be called on a phone thread.
bool Block(uint64_t deadlineUs);
// Makes a blocked thread ready (a no-op for one that is not blocked).
// Callable from phone threads and from host-side inbox work.
void Wake(DWORD tid);
void Yield();  // lets threads of equal priority run

using ThreadProc = DWORD (*)(void* param);
DWORD SpawnThread(DWORD pid, ThreadProc proc, void* param, int priority,
                  bool suspended = false);
bool ThreadAlive(DWORD tid);
DWORD ThreadProcess(DWORD tid);  // 0 when unknown
int ThreadPriority(DWORD tid);
bool SetPriority(DWORD tid, int priority);
bool ThreadExitCode(DWORD tid, DWORD* code);  // false while running
// A handle onto a thread keeps its record, and so its exit code, after it
// has ended; an ended thread that no handle names is forgotten at once.
// Retain is false for a thread the kernel does not know.
bool RetainThread(DWORD tid);
void ReleaseThread(DWORD tid);
// Thread records the kernel keeps (alive, or ended and still named by a
// handle), and the threads alive among them.
size_t ThreadRecords();
size_t LiveThreads();
std::vector<DWORD> ThreadsOf(DWORD pid);
bool ResumeSuspended(DWORD tid);
// Block the calling phone thread until the thread / every thread of the
// process has ended (true) or the deadline passes (false).
bool WaitThread(DWORD tid, uint64_t deadlineUs);
bool WaitProcess(DWORD pid, uint64_t deadlineUs);

// Thrown inside a platform call of a thread whose process was terminated;
// the thread's entry wrapper catches it. Program code never sees it.
struct ThreadExit {
  DWORD code = 0;
};

// ---------------------------------------------------------------- processes
// How a program is started: an entry function compiled into the phone, or
// a module file loaded privately for each process (its own globals).
using ProgramEntry = int (*)(HINSTANCE instance, LPWSTR cmdLine);
struct ProgramSpec {
  ProgramEntry entry = nullptr;    // built-in program
  std::string moduleFile;          // host path of a shared module, or empty
  const void* resources = nullptr; // resource table of a built-in program
};
// Paths are device paths, matched without regard to case.
void RegisterProgram(const std::u16string& devicePath, const ProgramSpec& spec);
bool IsProgram(const std::u16string& devicePath);
// The resource table a registered program carries (null when it has none or
// the path names no program).
const void* ProgramResourcesOf(const std::u16string& devicePath);
void UnregisterPrograms();

// Starts a new process (its main thread is ready, priority NORMAL).
// Returns its id, 0 on failure (err gets the Windows error code).
DWORD StartProcess(const std::u16string& devicePath, const std::u16string& cmdLine,
                   DWORD* err = nullptr);
bool ProcessAlive(DWORD pid);
std::u16string ProcessPath(DWORD pid);
std::u16string ProcessCommandLine(DWORD pid);
std::vector<DWORD> Processes();  // live processes in start order
DWORD ProcessMainThread(DWORD pid);
bool ProcessExitCode(DWORD pid, DWORD* code);  // false while it runs
const void* ProcessResources(DWORD pid);  // resource table of its module
void* ProcessSymbol(DWORD pid, const char* name);  // symbol of its module
// Ends a process: its threads are ended, then the exit hooks destroy what it
// owned. Safe on the calling process (does not return then).
bool EndProcess(DWORD pid, DWORD exitCode);
// Hooks run when a process ends, lowest order first, on the phone side.
// Windows go first (order 10), then menus/shell (20), GDI (30), the rest (40).
void OnProcessExit(int order, std::function<void(DWORD pid)> hook);
// Hooks run when a thread ends (also when its process is ended).
void OnThreadExit(std::function<void(DWORD tid)> hook);

// CloseHandle on a handle of this kind calls the closer of the component that
// owns the kind (files, find handles, ...). The closer frees the handle.
void SetCloser(Kind kind, bool (*closer)(HANDLE handle));
bool CloseAnyHandle(HANDLE handle);

// ---------------------------------------------------------------- errors
void SetError(DWORD code);
DWORD Error();

// ---------------------------------------------------------------- debug
// The phone's debug output (standard error of halyard-phone). A sink can be
// installed to capture it (tests).
void DebugLine(const std::string& line);
void SetDebugSink(std::function<void(const std::string&)> sink);

// ---------------------------------------------------------------- host side
// Boots a fresh kernel (and starts the CPU thread). Shutdown() ends every
// process, stops the CPU thread and frees everything; Init may be called
// again afterwards.
void Init(ClockMode mode);
void Shutdown();
bool Running();  // Init called and not shut down
// Ends every process (as a reboot or power-off does), on the phone side.
void EndAllProcesses();

// Thread-safe: runs work on the phone side at the next scheduling point
// while no phone thread runs, on the CPU thread. The driver drains it.
void Post(std::function<void()> work);
// Drive the phone. In virtual mode time advances only here; in real mode
// these wait on the host clock while the phone runs by itself.
void RunFor(uint32_t ms);
bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs);
void RunUntilIdle();  // runs ready threads without advancing the clock
// Real mode: starts a host thread that keeps the phone running until
// Shutdown. Work reaches it through Post.
void StartRealTimeDriver();

// Counts scheduler events (switches) — for benchmarks and traces.
uint64_t SwitchCount();
// Optional trace of scheduling decisions (tid at each switch), for tests of
// determinism.
void SetTrace(std::function<void(uint64_t nowUs, DWORD tid)> trace);

}  // namespace kern
