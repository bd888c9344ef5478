// The kernel's own records, shared by its files and by nothing else.
//
//   context.cpp    user-space contexts: a stack per phone thread, the switch
//   scheduler.cpp  the ready list, switching, blocking, waking, spawning
//   clock.cpp      virtual and real time, charging, wall clock, calendar
//   process.cpp    starting and ending processes, module copies, programs
//   drivers.cpp    the CPU thread, Post, RunFor, RunUntil, real time, shutdown
#pragma once
#include <ucontext.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/kernel.h"

namespace kern {

void ResetHandles();  // handles.cpp

// ---------------------------------------------------------------- contexts
// A phone thread's own stack and saved registers. Every phone thread runs on
// the one CPU host thread; a switch between them never enters the host
// kernel's scheduler.
struct Context {
  ucontext_t uc;       // where swapcontext keeps the registers
  void* sp = nullptr;  // where the own x86-64 switch keeps them
  void* map = nullptr;  // the whole mapping, guard page included
  size_t mapSize = 0;
  const void* stackLow = nullptr;  // the usable stack
  size_t stackSize = 0;
  void* tsanFiber = nullptr;
};
// A fresh context that runs entry() on a stack of its own; false when the
// stack cannot be had.
bool MakeContext(Context* c, void (*entry)());
void FreeContext(Context* c);
// The CPU host thread's own context (its own stack), taken once at its start.
void AdoptHostContext(Context* c);
// Saves the running context into `from` and resumes `to`.
void SwitchContext(Context* from, Context* to);
// Resumes `to` for good: the running context is never resumed again.
[[noreturn]] void LeaveContext(Context* to);
// The first thing a new context does.
void ContextStarted();

// ---------------------------------------------------------------- records
enum class St { Suspended, Ready, Running, Blocked, Done };

struct Thread {
  DWORD id = 0;
  DWORD pid = 0;
  int prio = THREAD_PRIORITY_NORMAL;
  St st = St::Ready;
  uint64_t deadline = kNever;
  uint64_t seq = 0;         // order among threads of equal priority
  uint64_t sliceStart = 0;  // when its current time slice began
  // Set when the thread has used up its slice or blocked: it starts a new
  // slice when it next runs. A thread that was only interrupted (by a more
  // urgent thread or the driver) goes on with the slice it had.
  bool freshSlice = true;
  bool woken = false;
  bool killed = false;
  DWORD lastError = 0;
  DWORD exitCode = STILL_ACTIVE;
  ThreadProc proc = nullptr;
  void* param = nullptr;
  // Open handles onto the thread: an ended thread's record (its exit code)
  // stays while there are any.
  int handles = 0;
  std::unique_ptr<Context> context;  // gone once the thread has ended
  std::vector<DWORD> waiters;        // threads in WaitForSingleObject on it
};

struct Process {
  DWORD id = 0;
  std::u16string path;
  std::u16string cmdLine;
  std::vector<char16_t> cmdBuffer;  // the LPWSTR handed to the entry
  ProgramEntry entry = nullptr;
  const void* resources = nullptr;
  void* module = nullptr;  // private copy of a shared module
  DWORD mainThread = 0;
  int liveThreads = 0;
  bool ending = false;
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
};

struct Hook {
  int order;
  std::function<void(DWORD)> fn;
};

// Work a host thread hands to the CPU thread (a drive of the phone), and
// waits for.
struct CpuJob {
  const std::function<bool()>* work = nullptr;
  bool result = false;
  bool finished = false;
};

struct KernelState {
  // Guards the records against host threads that read them while the phone
  // runs (real time); phone code runs one thread at a time on the CPU thread.
  std::mutex m;
  std::condition_variable driverCv;  // real time: the CPU waits here for work
  Thread* cur = nullptr;  // null: the driver holds the CPU
  ClockMode mode = ClockMode::Virtual;
  bool running = false;
  uint64_t now = 0;  // virtual clock
  std::chrono::steady_clock::time_point origin;
  uint64_t limit = kNever;  // the driver wants the CPU back at this time
  // Phone threads may advance the virtual clock themselves up to here when
  // nothing is ready, instead of handing the CPU to the driver.
  uint64_t advanceLimit = 0;
  bool resched = false;  // a thread became ready: check for preemption
  uint64_t nextDeadline = kNever;
  uint64_t seq = 0;
  uint64_t switches = 0;
  // Every thread record: the threads alive, and ended ones a handle names.
  std::map<DWORD, std::unique_ptr<Thread>> threads;
  // The threads that have not ended, by id: what scheduling decisions scan.
  std::vector<Thread*> live;
  // Contexts of ended threads, freed once the CPU has left their stacks.
  std::vector<std::unique_ptr<Context>> graveyard;
  std::map<DWORD, std::unique_ptr<Process>> procs;
  std::vector<DWORD> procOrder;

  std::mutex inboxM;
  std::deque<std::function<void()>> inbox;
  std::atomic<bool> inboxFlag{false};

  // The CPU host thread and the job it runs.
  std::thread cpu;
  Context host;  // the CPU thread's own context: the driver's
  std::mutex cpuM;
  std::condition_variable cpuCv;
  CpuJob* job = nullptr;
  bool cpuQuit = false;

  std::thread realDriver;
  bool stopDriver = false;

  // wall clock: microseconds since 1601-01-01 at phone time wallBaseNow
  uint64_t wallBase = 0;
  uint64_t wallBaseNow = 0;

  std::function<void(uint64_t, DWORD)> trace;
};

KernelState& Kernel();

// True on the CPU host thread (whatever runs there: a phone thread or the
// driver).
bool OnCpuThread();
void SetOnCpuThread();
// The phone thread running on the CPU, null on every host thread and while
// the driver holds the CPU. Every platform call asks, so it is one read of
// the CPU thread's own copy of `cur` (set on the CPU thread only, so every
// other host thread sees null).
inline thread_local Thread* currentOnThisHost = nullptr;
inline Thread* Self() { return currentOnThisHost; }
// Gives the CPU to t (null: the driver); on the CPU thread only.
void SetCurrent(KernelState& k, Thread* t);

std::vector<Hook>& ProcessHooks();
std::vector<std::function<void(DWORD)>>& ThreadHooks();

// clock.cpp
uint64_t HostNowUs(KernelState& k);
inline uint64_t NowLocked(KernelState& k) {
  return k.mode == ClockMode::Virtual ? k.now : HostNowUs(k);
}

// scheduler.cpp (with k.m held unless said otherwise)
int EffectivePrio(const Thread& t);
Thread* PickReady(KernelState& k);
void WakeExpired(KernelState& k);
void MakeReady(KernelState& k, Thread* t);
// Hands the CPU from the calling phone thread to the next ready thread (or
// the driver) and returns when it is this thread's turn again. The caller
// has set its own state (Ready to stay runnable, Blocked).
void SwitchAway(KernelState& k, std::unique_lock<std::mutex>& lk);
// Throws ThreadExit (lk released) when the calling thread was killed.
void ThrowIfKilled(std::unique_lock<std::mutex>& lk);
// Gives the CPU to thread `next` from the driver's context and returns when
// the CPU comes back to the driver. lk is held on entry and on return.
void RunThread(KernelState& k, std::unique_lock<std::mutex>& lk, Thread* next, uint64_t now);
// Frees the contexts of ended threads (never the running one's).
void BuryEnded(KernelState& k);
// Shutdown: every record and context goes (no phone thread runs).
void DropAllThreads(KernelState& k);

// process.cpp
void EndProcessNow(KernelState& k, Process* p, DWORD code, bool unwindSelf);
Process* FindProcess(DWORD pid);  // k.m held

// drivers.cpp
bool Drive(uint64_t limit, bool untilIdle, const std::function<bool()>* done);

}  // namespace kern
