// The scheduler: one virtual CPU, the ready list, switching, blocking,
// waking and spawning.
//
// `cur` names the phone thread that runs. Every phone thread has a context of
// its own on the CPU host thread; handing the CPU over saves the running
// context and resumes the next one directly. When no phone thread is ready
// the CPU goes back to the driver's context, which advances the clock to the
// next wake-up (virtual) or waits for it on the host (real).
//
// An ended thread leaves the ready list at once and its stack is freed as
// soon as the CPU has left it; its record (the exit code) stays only while a
// handle to it is open. Decisions scan the threads alive, never the ones that
// have lived.
#include <dlfcn.h>

#include <algorithm>

#include "kernel/kernel_internal.h"

namespace kern {

namespace {
thread_local bool onCpuThread = false;
thread_local DWORD hostLastError = 0;
}  // namespace

void SetCurrent(KernelState& k, Thread* t) {
  k.cur = t;
  currentOnThisHost = t;
}

KernelState& Kernel() {
  // Never destroyed: a program that ends without Shutdown leaves the CPU
  // thread waiting on the state's condition variable, and destroying that at
  // exit would wait for the waiter for ever. The process's end takes both.
  static KernelState* k = new KernelState;
  return *k;
}

bool OnCpuThread() { return onCpuThread; }
void SetOnCpuThread() { onCpuThread = true; }

std::vector<Hook>& ProcessHooks() {
  static std::vector<Hook> h;
  return h;
}
std::vector<std::function<void(DWORD)>>& ThreadHooks() {
  static std::vector<std::function<void(DWORD)>> h;
  return h;
}

int EffectivePrio(const Thread& t) { return t.killed ? -1 : t.prio; }

// The ready thread to run next: the most urgent priority, then the oldest
// in the queue. The caller counts when it is Ready.
Thread* PickReady(KernelState& k) {
  Thread* best = nullptr;
  for (Thread* t : k.live) {
    if (t->st != St::Ready) continue;
    if (!best || EffectivePrio(*t) < EffectivePrio(*best) ||
        (EffectivePrio(*t) == EffectivePrio(*best) && t->seq < best->seq))
      best = t;
  }
  return best;
}

// Wakes sleepers whose deadline has passed; recomputes the next deadline.
// Threads that wake together queue up in the order of their ids.
void WakeExpired(KernelState& k) {
  uint64_t now = NowLocked(k);
  uint64_t next = kNever;
  for (Thread* t : k.live) {
    if (t->st != St::Blocked) continue;
    if (t->deadline <= now) {
      t->st = St::Ready;
      t->seq = ++k.seq;
      t->deadline = kNever;
      t->freshSlice = true;
      k.resched = true;
    } else {
      next = std::min(next, t->deadline);
    }
  }
  k.nextDeadline = next;
}

void MakeReady(KernelState& k, Thread* t) {
  k.resched = true;
  t->freshSlice = true;
  t->st = St::Ready;
  t->seq = ++k.seq;
  t->deadline = kNever;
}

namespace {

void StartRunning(KernelState& k, Thread* next, uint64_t now) {
  next->st = St::Running;
  if (next->freshSlice) {
    next->sliceStart = now;
    next->freshSlice = false;
  }
  SetCurrent(k, next);
  ++k.switches;
  if (k.trace) k.trace(now, next->id);
}

// Who runs after `me` (which has set its own state): the context to resume,
// or null when `me` goes on running.
Context* ChooseNext(KernelState& k, Thread* me) {
  Thread* next = nullptr;
  bool driverWants = k.inboxFlag.load(std::memory_order_relaxed) ||
                     (k.mode == ClockMode::Virtual && k.now >= k.limit);
  if (!driverWants) next = PickReady(k);
  // Nothing ready on the virtual clock: jump to the next wake-up here rather
  // than going through the driver and back.
  while (!next && !driverWants && k.mode == ClockMode::Virtual &&
         k.nextDeadline < k.advanceLimit) {
    k.now = std::max(k.now, k.nextDeadline);
    WakeExpired(k);
    next = PickReady(k);
  }
  if (next && next == me) {
    me->st = St::Running;
    return nullptr;
  }
  if (next) {
    StartRunning(k, next, NowLocked(k));
    return next->context.get();
  }
  ++k.switches;
  SetCurrent(k, nullptr);
  return &k.host;
}

void RemoveLive(KernelState& k, Thread* t) {
  auto it = std::find(k.live.begin(), k.live.end(), t);
  if (it != k.live.end()) k.live.erase(it);
}

// An ended thread whose last handle is closed leaves no trace.
void ForgetIfUnreferenced(KernelState& k, Thread* t) {
  if (t->st == St::Done && t->handles <= 0) k.threads.erase(t->id);
}

[[noreturn]] void FinishThread(Thread* t, DWORD code);

// Where every phone thread begins, on its own stack.
void ThreadStart() {
  ContextStarted();
  Thread* t = Self();
  DWORD code = 0;
  if (!t->killed) {
    try {
      code = t->proc(t->param);
    } catch (const ThreadExit& e) {
      code = e.code;
    }
  }
  FinishThread(t, code);
}

// Runs on the finishing thread while it holds the CPU; never returns.
void FinishThread(Thread* t, DWORD code) {
  KernelState& k = Kernel();
  for (auto& hook : ThreadHooks()) hook(t->id);
  Process* p = nullptr;
  {
    std::lock_guard<std::mutex> lk(k.m);
    p = FindProcess(t->pid);
  }
  if (p && p->mainThread == t->id && !p->ending) {
    // The process ends when its main thread returns from WinMain.
    EndProcessNow(k, p, code, false);
  }
  std::unique_lock<std::mutex> lk(k.m);
  if (t->exitCode == STILL_ACTIVE) t->exitCode = code;
  for (DWORD w : t->waiters) {
    auto it = k.threads.find(w);
    if (it != k.threads.end() && it->second->st == St::Blocked) MakeReady(k, it->second.get());
  }
  t->waiters.clear();
  FreeHandle(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(t->id)));
  if (p && --p->liveThreads == 0) {
    p->ended = true;
    if (p->exitCode == STILL_ACTIVE) p->exitCode = code;
    if (p->module) {
      // No thread of the process runs module code any more.
      dlclose(p->module);
      p->module = nullptr;
    }
  }
  t->st = St::Done;
  RemoveLive(k, t);
  // The stack goes once the CPU has left it; the record when no handle
  // names the thread.
  k.graveyard.push_back(std::move(t->context));
  ForgetIfUnreferenced(k, t);
  Context* to = ChooseNext(k, nullptr);
  lk.unlock();
  LeaveContext(to);
}

}  // namespace

void SwitchAway(KernelState& k, std::unique_lock<std::mutex>& lk) {
  Thread* me = Self();
  Context* to = ChooseNext(k, me);
  if (!to) return;
  Context* mine = me->context.get();
  lk.unlock();
  SwitchContext(mine, to);
  lk.lock();
  BuryEnded(k);
}

void RunThread(KernelState& k, std::unique_lock<std::mutex>& lk, Thread* next, uint64_t now) {
  StartRunning(k, next, now);
  Context* to = next->context.get();
  lk.unlock();
  SwitchContext(&k.host, to);
  lk.lock();
  BuryEnded(k);
}

void BuryEnded(KernelState& k) {
  for (auto& c : k.graveyard) FreeContext(c.get());
  k.graveyard.clear();
}

void DropAllThreads(KernelState& k) {
  BuryEnded(k);
  for (auto& [id, t] : k.threads)
    if (t->context) FreeContext(t->context.get());
  k.threads.clear();
  k.live.clear();
  k.cur = nullptr;
}

void ThrowIfKilled(std::unique_lock<std::mutex>& lk) {
  Thread* me = Self();
  if (me && me->killed) {
    lk.unlock();
    throw ThreadExit{me->exitCode == STILL_ACTIVE ? 0 : me->exitCode};
  }
}

// ---------------------------------------------------------------- threads

DWORD CurrentThread() {
  Thread* me = Self();
  return me ? me->id : 0;
}
DWORD CurrentProcess() {
  Thread* me = Self();
  return me ? me->pid : 0;
}
bool OnPhoneThread() { return Self() != nullptr; }

bool Block(uint64_t deadlineUs) {
  Thread* me = Self();
  if (!me) return false;
  KernelState& k = Kernel();
  std::unique_lock<std::mutex> lk(k.m);
  ThrowIfKilled(lk);
  if (me->woken) {
    me->woken = false;
    return true;
  }
  if (deadlineUs <= NowLocked(k)) return false;
  me->st = St::Blocked;
  me->deadline = deadlineUs;
  k.nextDeadline = std::min(k.nextDeadline, deadlineUs);
  SwitchAway(k, lk);
  ThrowIfKilled(lk);
  bool woken = me->woken;
  me->woken = false;
  return woken;
}

void Wake(DWORD tid) {
  KernelState& k = Kernel();
  std::lock_guard<std::mutex> lk(k.m);
  auto it = k.threads.find(tid);
  if (it == k.threads.end()) return;
  Thread* t = it->second.get();
  if (t->st == St::Blocked) {
    MakeReady(k, t);
    t->woken = true;
  } else if (t->st != St::Done) {
    // Not blocked yet: its next Block returns at once, so a wake between
    // its check of a queue and its Block is never lost.
    t->woken = true;
  }
}

void Yield() {
  Thread* me = Self();
  if (!me) return;
  KernelState& k = Kernel();
  std::unique_lock<std::mutex> lk(k.m);
  ThrowIfKilled(lk);
  me->st = St::Ready;
  me->seq = ++k.seq;
  me->freshSlice = true;
  SwitchAway(k, lk);
  ThrowIfKilled(lk);
}

DWORD SpawnThread(DWORD pid, ThreadProc proc, void* param, int priority, bool suspended) {
  KernelState& k = Kernel();
  auto t = std::make_unique<Thread>();
  t->context = std::make_unique<Context>();
  if (!MakeContext(t->context.get(), ThreadStart)) return 0;
  Thread* raw = t.get();
  std::lock_guard<std::mutex> lk(k.m);
  BuryEnded(k);
  Process* p = FindProcess(pid);
  if (!p || p->ending) {
    FreeContext(raw->context.get());
    return 0;
  }
  HANDLE h = NewHandle(Kind::Thread, raw, pid);
  if (!h) {
    FreeContext(raw->context.get());
    return 0;
  }
  raw->id = static_cast<DWORD>(reinterpret_cast<uintptr_t>(h));
  raw->pid = pid;
  raw->prio = std::clamp(priority, 0, 7);
  raw->proc = proc;
  raw->param = param;
  raw->st = suspended ? St::Suspended : St::Ready;
  raw->seq = ++k.seq;
  k.resched = true;
  p->liveThreads++;
  k.threads[raw->id] = std::move(t);
  auto at = std::lower_bound(k.live.begin(), k.live.end(), raw,
                             [](const Thread* a, const Thread* b) { return a->id < b->id; });
  k.live.insert(at, raw);
  return raw->id;
}

bool RetainThread(DWORD tid) {
  KernelState& k = Kernel();
  std::lock_guard<std::mutex> lk(k.m);
  auto it = k.threads.find(tid);
  if (it == k.threads.end()) return false;
  it->second->handles++;
  return true;
}

void ReleaseThread(DWORD tid) {
  KernelState& k = Kernel();
  std::lock_guard<std::mutex> lk(k.m);
  auto it = k.threads.find(tid);
  if (it == k.threads.end()) return;
  it->second->handles--;
  ForgetIfUnreferenced(k, it->second.get());
}

size_t ThreadRecords() {
  KernelState& k = Kernel();
  std::lock_guard<std::mutex> lk(k.m);
  return k.threads.size();
}

size_t LiveThreads() {
  KernelState& k = Kernel();
  std::lock_guard<std::mutex> lk(k.m);
  return k.live.size();
}

bool ResumeSuspended(DWORD tid) {
  KernelState& k = Kernel();
  std::lock_guard<std::mutex> lk(k.m);
  auto it = k.threads.find(tid);
  if (it == k.threads.end() || it->second->st != St::Suspended) return false;
  MakeReady(k, it->second.get());
  return true;
}

bool ThreadAlive(DWORD tid) {
  KernelState& k = Kernel();
  std::lock_guard<std::mutex> lk(k.m);
  auto it = k.threads.find(tid);
  return it != k.threads.end() && it->second->st != St::Done;
}

DWORD ThreadProcess(DWORD tid) {
  KernelState& k = Kernel();
  std::lock_guard<std::mutex> lk(k.m);
  auto it = k.threads.find(tid);
  return it == k.threads.end() ? 0 : it->second->pid;
}

int ThreadPriority(DWORD tid) {
  KernelState& k = Kernel();
  std::lock_guard<std::mutex> lk(k.m);
  auto it = k.threads.find(tid);
  return it == k.threads.end() ? THREAD_PRIORITY_ERROR_RETURN : it->second->prio;
}

bool SetPriority(DWORD tid, int priority) {
  if (priority < 0 || priority > 7) return false;
  KernelState& k = Kernel();
  {
    std::lock_guard<std::mutex> lk(k.m);
    auto it = k.threads.find(tid);
    if (it == k.threads.end() || it->second->st == St::Done) return false;
    it->second->prio = priority;
    k.resched = true;
  }
  // Lowering one's own priority may hand the CPU to a more urgent thread.
  if (Self()) Charge(0);
  return true;
}

bool ThreadExitCode(DWORD tid, DWORD* code) {
  KernelState& k = Kernel();
  std::lock_guard<std::mutex> lk(k.m);
  auto it = k.threads.find(tid);
  if (it == k.threads.end()) return false;
  *code = it->second->st == St::Done ? it->second->exitCode : STILL_ACTIVE;
  return it->second->st == St::Done;
}

std::vector<DWORD> ThreadsOf(DWORD pid) {
  KernelState& k = Kernel();
  std::lock_guard<std::mutex> lk(k.m);
  std::vector<DWORD> out;
  for (Thread* t : k.live)
    if (t->pid == pid) out.push_back(t->id);
  return out;
}

// Blocks the caller until thread tid ends or the deadline passes.
bool WaitThread(DWORD tid, uint64_t deadline) {
  KernelState& k = Kernel();
  for (;;) {
    {
      std::lock_guard<std::mutex> lk(k.m);
      auto it = k.threads.find(tid);
      if (it == k.threads.end() || it->second->st == St::Done) return true;
      Thread* me = Self();
      if (!me) return false;
      auto& w = it->second->waiters;
      if (std::find(w.begin(), w.end(), me->id) == w.end()) w.push_back(me->id);
    }
    if (!Block(deadline)) {
      std::lock_guard<std::mutex> lk(k.m);
      auto it = k.threads.find(tid);
      return it == k.threads.end() || it->second->st == St::Done;
    }
  }
}

// ---------------------------------------------------------------- errors

void SetError(DWORD code) {
  if (Thread* me = Self())
    me->lastError = code;
  else
    hostLastError = code;
}

DWORD Error() {
  Thread* me = Self();
  return me ? me->lastError : hostLastError;
}

}  // namespace kern
