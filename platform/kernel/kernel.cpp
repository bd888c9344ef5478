// The scheduler: one virtual CPU shared by host threads through a baton.
//
// `cur` names the phone thread that may run; every other phone thread waits
// on its own condition variable inside a platform call. When no phone thread
// is ready the baton goes back to the driver (the host thread inside
// RunFor/RunUntil, or the real-time driver thread), which advances the clock
// to the next wake-up (virtual) or waits for it on the host (real).
#include "kernel/kernel.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "kernel/config.h"

namespace kern {

void ResetHandles();  // handles.cpp

namespace {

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
  std::condition_variable cv;
  std::thread host;
  std::vector<DWORD> waiters;  // threads in WaitForSingleObject on it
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

struct Kernel {
  std::mutex m;
  std::condition_variable driverCv;
  Thread* cur = nullptr;  // null: the driver holds the baton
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
  std::map<DWORD, std::unique_ptr<Thread>> threads;
  std::map<DWORD, std::unique_ptr<Process>> procs;
  std::vector<DWORD> procOrder;

  std::mutex inboxM;
  std::deque<std::function<void()>> inbox;
  std::atomic<bool> inboxFlag{false};

  std::thread realDriver;
  bool stopDriver = false;

  // wall clock: microseconds since 1601-01-01 at phone time wallBaseNow
  uint64_t wallBase = 0;
  uint64_t wallBaseNow = 0;

  std::function<void(uint64_t, DWORD)> trace;
};

Kernel& K() {
  static Kernel k;
  return k;
}

thread_local Thread* self = nullptr;
thread_local DWORD hostLastError = 0;

std::vector<Hook>& ProcessHooks() {
  static std::vector<Hook> h;
  return h;
}
std::vector<std::function<void(DWORD)>>& ThreadHooks() {
  static std::vector<std::function<void(DWORD)>> h;
  return h;
}
std::map<Kind, bool (*)(HANDLE)>& Closers() {
  static std::map<Kind, bool (*)(HANDLE)> c;
  return c;
}
std::function<void(const std::string&)>& DebugSink() {
  static std::function<void(const std::string&)> s;
  return s;
}

struct ProgramEntryRec {
  std::u16string path;
  ProgramSpec spec;
};
std::vector<ProgramEntryRec>& Programs() {
  static std::vector<ProgramEntryRec> p;
  return p;
}

uint64_t HostNowUs(Kernel& k) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now() - k.origin)
                                   .count());
}

uint64_t NowLocked(Kernel& k) { return k.mode == ClockMode::Virtual ? k.now : HostNowUs(k); }

char16_t Fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

bool SamePath(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

int EffectivePrio(const Thread& t) { return t.killed ? -1 : t.prio; }

// The ready thread to run next: the most urgent priority, then the oldest
// in the queue. `self` counts when it is Ready.
Thread* PickReady(Kernel& k) {
  Thread* best = nullptr;
  for (auto& [id, t] : k.threads) {
    if (t->st != St::Ready) continue;
    if (!best || EffectivePrio(*t) < EffectivePrio(*best) ||
        (EffectivePrio(*t) == EffectivePrio(*best) && t->seq < best->seq))
      best = t.get();
  }
  return best;
}

// Wakes sleepers whose deadline has passed; recomputes the next deadline.
void WakeExpired(Kernel& k) {
  uint64_t now = NowLocked(k);
  uint64_t next = kNever;
  for (auto& [id, t] : k.threads) {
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

void MakeReady(Kernel& k, Thread* t) {
  k.resched = true;
  t->freshSlice = true;
  t->st = St::Ready;
  t->seq = ++k.seq;
  t->deadline = kNever;
}

// Gives the CPU from the calling phone thread to the next ready thread (or
// the driver) and waits until it is this thread's turn again. The caller
// has set its own state (Ready to stay runnable, Blocked, Done).
void SwitchAway(Kernel& k, std::unique_lock<std::mutex>& lk) {
  Thread* me = self;
  Thread* next = nullptr;
  bool driverWants = k.inboxFlag.load(std::memory_order_relaxed) ||
                     (k.mode == ClockMode::Virtual && k.now >= k.limit);
  if (!driverWants) next = PickReady(k);
  // Nothing ready on the virtual clock: jump to the next wake-up here rather
  // than switching host threads to the driver and back.
  while (!next && !driverWants && k.mode == ClockMode::Virtual &&
         k.nextDeadline < k.advanceLimit) {
    k.now = std::max(k.now, k.nextDeadline);
    WakeExpired(k);
    next = PickReady(k);
  }
  if (next == me) {
    me->st = St::Running;
    return;
  }
  ++k.switches;
  if (next) {
    next->st = St::Running;
    if (next->freshSlice) {
      next->sliceStart = NowLocked(k);
      next->freshSlice = false;
    }
    k.cur = next;
    if (k.trace) k.trace(NowLocked(k), next->id);
    next->cv.notify_one();
  } else {
    k.cur = nullptr;
    k.driverCv.notify_all();
  }
  if (me->st == St::Done) return;
  me->cv.wait(lk, [&] { return k.cur == me; });
}

void ThrowIfKilled(std::unique_lock<std::mutex>& lk) {
  if (self && self->killed) {
    lk.unlock();
    throw ThreadExit{self->exitCode == STILL_ACTIVE ? 0 : self->exitCode};
  }
}

void FinishThread(Thread* t, DWORD code);

void ThreadMain(Thread* t) {
  Kernel& k = K();
  {
    std::unique_lock<std::mutex> lk(k.m);
    t->cv.wait(lk, [&] { return k.cur == t; });
  }
  self = t;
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

void EndProcessNow(Kernel& k, Process* p, DWORD code, bool unwindSelf);

// Runs on the finishing thread while it holds the baton.
void FinishThread(Thread* t, DWORD code) {
  Kernel& k = K();
  for (auto& hook : ThreadHooks()) hook(t->id);
  Process* p = nullptr;
  {
    std::lock_guard<std::mutex> lk(k.m);
    auto it = k.procs.find(t->pid);
    if (it != k.procs.end()) p = it->second.get();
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
  SwitchAway(k, lk);
  self = nullptr;
}

// Ends every thread of p (they unwind when next scheduled) and destroys what
// the process owned. Called on the phone side (or the host while paused).
// When the caller is a thread of p and unwindSelf is set, it unwinds too.
void EndProcessNow(Kernel& k, Process* p, DWORD code, bool unwindSelf) {
  bool endsSelf = false;
  {
    std::lock_guard<std::mutex> lk(k.m);
    if (p->ending) return;
    p->ending = true;
    p->exitCode = code;
    for (auto& [id, t] : k.threads) {
      if (t->pid != p->id || t->st == St::Done) continue;
      if (t.get() == self) {
        endsSelf = true;
        if (t->id != p->mainThread) t->exitCode = code;
        continue;
      }
      t->killed = true;
      t->exitCode = code;
      if (t->st == St::Blocked || t->st == St::Suspended) MakeReady(k, t.get());
    }
  }
  std::vector<Hook> hooks = ProcessHooks();
  std::stable_sort(hooks.begin(), hooks.end(),
                   [](const Hook& a, const Hook& b) { return a.order < b.order; });
  for (auto& h : hooks) h.fn(p->id);
  {
    std::lock_guard<std::mutex> lk(k.m);
    // Whatever no component claimed (the process's own thread records stay
    // until their threads finish).
    for (HANDLE h : HandlesOf(p->id, Kind::Free))
      if (KindOf(h) != Kind::Thread) FreeHandle(h);
    FreeHandle(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(p->id)));
  }
  if (p->liveThreads == 0) p->ended = true;
  if (endsSelf && unwindSelf) {
    // ExitProcess, or TerminateProcess on the own process: FinishThread
    // sees `ending` set and does not end the process a second time.
    self->killed = true;
    throw ThreadExit{code};
  }
}

void DrainInbox(Kernel& k) {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> lk(k.inboxM);
      if (k.inbox.empty()) {
        k.inboxFlag.store(false);
        return;
      }
      work = std::move(k.inbox.front());
      k.inbox.pop_front();
    }
    work();
  }
}

// The driver's loop. Returns when `limit` is reached (virtual), when the
// phone is idle (untilIdle) or when `done` holds.
bool Drive(uint64_t limit, bool untilIdle, const std::function<bool()>* done) {
  Kernel& k = K();
  std::unique_lock<std::mutex> lk(k.m);
  for (;;) {
    lk.unlock();
    DrainInbox(k);
    bool finished = done && (*done)();
    lk.lock();
    if (finished) return true;
    if (k.mode == ClockMode::Real && k.stopDriver) return false;
    WakeExpired(k);
    uint64_t now = NowLocked(k);
    Thread* next = now < limit || untilIdle ? PickReady(k) : nullptr;
    if (next) {
      k.limit = untilIdle ? kNever : limit;
      k.advanceLimit = untilIdle ? 0 : limit;
      next->st = St::Running;
      if (next->freshSlice) {
        next->sliceStart = now;
        next->freshSlice = false;
      }
      k.cur = next;
      ++k.switches;
      if (k.trace) k.trace(now, next->id);
      next->cv.notify_one();
      k.driverCv.wait(lk, [&] { return k.cur == nullptr; });
      k.limit = kNever;
      k.advanceLimit = 0;
      continue;
    }
    if (untilIdle) return false;
    if (now >= limit) return false;
    uint64_t wake = std::min(k.nextDeadline, limit);
    if (k.mode == ClockMode::Virtual) {
      if (wake == kNever) {
        k.now = limit;
        return false;
      }
      k.now = std::max(k.now, wake);
    } else {
      auto until = k.origin + std::chrono::microseconds(wake == kNever ? now + 3600000000ull : wake);
      k.driverCv.wait_until(lk, until, [&] {
        return k.inboxFlag.load() || k.stopDriver || PickReady(k) != nullptr;
      });
    }
  }
}

uint64_t DaysFromCivil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // days since 1970-01-01, shifted to days since 1601-01-01
  return static_cast<uint64_t>(era * 146097 + static_cast<int>(doe) - 719468 + 134774);
}

void CivilFromDays(uint64_t days1601, SYSTEMTIME* st) {
  long long z = static_cast<long long>(days1601) - 134774 + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  st->wYear = static_cast<WORD>(y + (m <= 2));
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  // 1601-01-01 was a Monday.
  st->wDayOfWeek = static_cast<WORD>((days1601 + 1) % 7);
}

}  // namespace

// ---------------------------------------------------------------- time

uint64_t NowUs() {
  Kernel& k = K();
  return k.mode == ClockMode::Virtual ? k.now : HostNowUs(k);
}

ClockMode Mode() { return K().mode; }

void Tick() { Charge(1); }

void Charge(uint32_t us) {
  Thread* me = self;
  if (!me) return;
  Kernel& k = K();
  uint64_t now;
  if (k.mode == ClockMode::Virtual) {
    k.now += us;
    now = k.now;
  } else {
    now = HostNowUs(k);
  }
  bool slice = now - me->sliceStart >= 100000;
  if (now < k.nextDeadline && now < k.limit && !slice && !k.resched &&
      !k.inboxFlag.load(std::memory_order_relaxed) && !me->killed)
    return;
  std::unique_lock<std::mutex> lk(k.m);
  ThrowIfKilled(lk);
  k.resched = false;
  WakeExpired(k);
  Thread* best = PickReady(k);
  bool preempt = best && (EffectivePrio(*best) < me->prio ||
                          (slice && EffectivePrio(*best) == me->prio));
  bool driver = k.inboxFlag.load() || (k.mode == ClockMode::Virtual && k.now >= k.limit);
  if (!preempt && !driver) {
    if (slice) me->sliceStart = now;
    return;
  }
  me->st = St::Ready;
  if (slice) {
    me->seq = ++k.seq;  // to the back of its priority
    me->freshSlice = true;
  }
  SwitchAway(k, lk);
  ThrowIfKilled(lk);
}

void IdlePoll() {
  if (!self) return;
  if (K().mode == ClockMode::Virtual) {
    Charge(50);
  } else {
    // Rest the host core; a post to this thread wakes it early.
    Block(NowUs() + 1000);
  }
}

uint64_t SystemTimeToUs(const SYSTEMTIME& st) {
  uint64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
  return ((days * 24 + st.wHour) * 60 + st.wMinute) * 60000000ull + st.wSecond * 1000000ull +
         st.wMilliseconds * 1000ull;
}

void SetWallClock(const SYSTEMTIME& st) {
  Kernel& k = K();
  k.wallBase = SystemTimeToUs(st);
  k.wallBaseNow = NowUs();
}

void WallClock(SYSTEMTIME* st) {
  Kernel& k = K();
  UsToSystemTime(k.wallBase + (NowUs() - k.wallBaseNow), st);
}

void UsToSystemTime(uint64_t us, SYSTEMTIME* st) {
  uint64_t ms = us / 1000;
  CivilFromDays(ms / 86400000ull, st);
  uint64_t rem = ms % 86400000ull;
  st->wHour = static_cast<WORD>(rem / 3600000);
  st->wMinute = static_cast<WORD>(rem / 60000 % 60);
  st->wSecond = static_cast<WORD>(rem / 1000 % 60);
  st->wMilliseconds = static_cast<WORD>(rem % 1000);
}

// ---------------------------------------------------------------- threads

DWORD CurrentThread() { return self ? self->id : 0; }
DWORD CurrentProcess() { return self ? self->pid : 0; }
bool OnPhoneThread() { return self != nullptr; }

bool Block(uint64_t deadlineUs) {
  Thread* me = self;
  if (!me) return false;
  Kernel& k = K();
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
  Kernel& k = K();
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
  Thread* me = self;
  if (!me) return;
  Kernel& k = K();
  std::unique_lock<std::mutex> lk(k.m);
  ThrowIfKilled(lk);
  me->st = St::Ready;
  me->seq = ++k.seq;
  me->freshSlice = true;
  SwitchAway(k, lk);
  ThrowIfKilled(lk);
}

DWORD SpawnThread(DWORD pid, ThreadProc proc, void* param, int priority, bool suspended) {
  Kernel& k = K();
  auto t = std::make_unique<Thread>();
  Thread* raw = t.get();
  {
    std::lock_guard<std::mutex> lk(k.m);
    auto pit = k.procs.find(pid);
    if (pit == k.procs.end() || pit->second->ending) return 0;
    HANDLE h = NewHandle(Kind::Thread, raw, pid);
    if (!h) return 0;
    raw->id = static_cast<DWORD>(reinterpret_cast<uintptr_t>(h));
    raw->pid = pid;
    raw->prio = std::clamp(priority, 0, 7);
    raw->proc = proc;
    raw->param = param;
    raw->st = suspended ? St::Suspended : St::Ready;
    raw->seq = ++k.seq;
    k.resched = true;
    pit->second->liveThreads++;
    k.threads[raw->id] = std::move(t);
  }
  raw->host = std::thread(ThreadMain, raw);
  return raw->id;
}

bool ResumeSuspended(DWORD tid) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lk(k.m);
  auto it = k.threads.find(tid);
  if (it == k.threads.end() || it->second->st != St::Suspended) return false;
  MakeReady(k, it->second.get());
  return true;
}

bool ThreadAlive(DWORD tid) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lk(k.m);
  auto it = k.threads.find(tid);
  return it != k.threads.end() && it->second->st != St::Done;
}

DWORD ThreadProcess(DWORD tid) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lk(k.m);
  auto it = k.threads.find(tid);
  return it == k.threads.end() ? 0 : it->second->pid;
}

int ThreadPriority(DWORD tid) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lk(k.m);
  auto it = k.threads.find(tid);
  return it == k.threads.end() ? THREAD_PRIORITY_ERROR_RETURN : it->second->prio;
}

bool SetPriority(DWORD tid, int priority) {
  if (priority < 0 || priority > 7) return false;
  Kernel& k = K();
  {
    std::lock_guard<std::mutex> lk(k.m);
    auto it = k.threads.find(tid);
    if (it == k.threads.end() || it->second->st == St::Done) return false;
    it->second->prio = priority;
    k.resched = true;
  }
  // Lowering one's own priority may hand the CPU to a more urgent thread.
  if (self) Charge(0);
  return true;
}

bool ThreadExitCode(DWORD tid, DWORD* code) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lk(k.m);
  auto it = k.threads.find(tid);
  if (it == k.threads.end()) return false;
  *code = it->second->st == St::Done ? it->second->exitCode : STILL_ACTIVE;
  return it->second->st == St::Done;
}

std::vector<DWORD> ThreadsOf(DWORD pid) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lk(k.m);
  std::vector<DWORD> out;
  for (auto& [id, t] : k.threads)
    if (t->pid == pid && t->st != St::Done) out.push_back(id);
  return out;
}

// Blocks the caller until thread tid ends or the deadline passes.
bool WaitThread(DWORD tid, uint64_t deadline) {
  Kernel& k = K();
  for (;;) {
    {
      std::lock_guard<std::mutex> lk(k.m);
      auto it = k.threads.find(tid);
      if (it == k.threads.end() || it->second->st == St::Done) return true;
      if (!self) return false;
      auto& w = it->second->waiters;
      if (std::find(w.begin(), w.end(), self->id) == w.end()) w.push_back(self->id);
    }
    if (!Block(deadline)) {
      std::lock_guard<std::mutex> lk(k.m);
      auto it = k.threads.find(tid);
      return it == k.threads.end() || it->second->st == St::Done;
    }
  }
}

// ---------------------------------------------------------------- processes

void RegisterProgram(const std::u16string& devicePath, const ProgramSpec& spec) {
  for (auto& p : Programs())
    if (SamePath(p.path, devicePath)) {
      p.spec = spec;
      return;
    }
  Programs().push_back({devicePath, spec});
}

bool IsProgram(const std::u16string& devicePath) {
  for (auto& p : Programs())
    if (SamePath(p.path, devicePath)) return true;
  return false;
}

const void* ProgramResourcesOf(const std::u16string& devicePath) {
  for (auto& p : Programs())
    if (SamePath(p.path, devicePath)) return p.spec.resources;
  return nullptr;
}

void UnregisterPrograms() { Programs().clear(); }

namespace {

// Loads a private copy of a shared module, so that each process gets its
// own globals: the dynamic loader shares a file loaded twice, so each start
// loads a fresh copy of the file.
void* LoadPrivateModule(const std::string& file, std::string* why) {
  int in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *why = "cannot open " + file;
    return nullptr;
  }
  const char* tmpdir = getenv("TMPDIR");
  std::string tmpl = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/halyard-module-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int out = mkstemp(name.data());
  if (out < 0) {
    close(in);
    *why = "cannot create a module copy";
    return nullptr;
  }
  char buf[1 << 16];
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0 || write(out, buf, static_cast<size_t>(n)) != n) {
      ok = false;
      break;
    }
  }
  close(in);
  close(out);
  void* handle = ok ? dlopen(name.data(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!handle) *why = ok ? dlerror() : "cannot copy the module";
  unlink(name.data());
  return handle;
}

DWORD MainThreadProc(void* param) {
  Process* p = static_cast<Process*>(param);
  return static_cast<DWORD>(
      p->entry(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(p->id)), p->cmdBuffer.data()));
}

}  // namespace

DWORD StartProcess(const std::u16string& devicePath, const std::u16string& cmdLine, DWORD* err) {
  Kernel& k = K();
  const ProgramEntryRec* rec = nullptr;
  for (auto& p : Programs())
    if (SamePath(p.path, devicePath)) rec = &p;
  if (!rec) {
    if (err) *err = ERROR_FILE_NOT_FOUND;
    return 0;
  }
  auto proc = std::make_unique<Process>();
  proc->path = rec->path;
  proc->cmdLine = cmdLine;
  proc->cmdBuffer.assign(cmdLine.begin(), cmdLine.end());
  proc->cmdBuffer.push_back(0);
  proc->entry = rec->spec.entry;
  proc->resources = rec->spec.resources;
  if (!rec->spec.moduleFile.empty()) {
    std::string why;
    proc->module = LoadPrivateModule(rec->spec.moduleFile, &why);
    if (!proc->module) {
      DebugLine("StartProcess: " + why);
      if (err) *err = ERROR_MOD_NOT_FOUND;
      return 0;
    }
    proc->entry = reinterpret_cast<ProgramEntry>(dlsym(proc->module, "PhoneModuleMain"));
    using ResFn = const void* (*)();
    if (auto res = reinterpret_cast<ResFn>(dlsym(proc->module, "PhoneModuleResources")))
      proc->resources = res();
    if (!proc->entry) {
      dlclose(proc->module);
      if (err) *err = ERROR_PROC_NOT_FOUND;
      return 0;
    }
  }
  if (!proc->entry) {
    if (err) *err = ERROR_FILE_NOT_FOUND;
    return 0;
  }
  Process* raw = proc.get();
  {
    std::lock_guard<std::mutex> lk(k.m);
    HANDLE h = NewHandle(Kind::Process, raw, 0);
    raw->id = static_cast<DWORD>(reinterpret_cast<uintptr_t>(h));
    k.procs[raw->id] = std::move(proc);
    k.procOrder.push_back(raw->id);
  }
  raw->mainThread = SpawnThread(raw->id, MainThreadProc, raw, THREAD_PRIORITY_NORMAL);
  if (!raw->mainThread) {
    if (err) *err = ERROR_NOT_ENOUGH_MEMORY;
    return 0;
  }
  return raw->id;
}

namespace {
Process* FindProcess(DWORD pid) {
  Kernel& k = K();
  auto it = k.procs.find(pid);
  return it == k.procs.end() ? nullptr : it->second.get();
}
}  // namespace

bool ProcessAlive(DWORD pid) {
  std::lock_guard<std::mutex> lk(K().m);
  Process* p = FindProcess(pid);
  return p && !p->ending;
}

std::u16string ProcessPath(DWORD pid) {
  std::lock_guard<std::mutex> lk(K().m);
  Process* p = FindProcess(pid);
  return p ? p->path : std::u16string();
}

std::u16string ProcessCommandLine(DWORD pid) {
  std::lock_guard<std::mutex> lk(K().m);
  Process* p = FindProcess(pid);
  return p ? p->cmdLine : std::u16string();
}

std::vector<DWORD> Processes() {
  Kernel& k = K();
  std::lock_guard<std::mutex> lk(k.m);
  std::vector<DWORD> out;
  for (DWORD pid : k.procOrder) {
    Process* p = FindProcess(pid);
    if (p && !p->ending) out.push_back(pid);
  }
  return out;
}

DWORD ProcessMainThread(DWORD pid) {
  std::lock_guard<std::mutex> lk(K().m);
  Process* p = FindProcess(pid);
  return p ? p->mainThread : 0;
}

bool ProcessExitCode(DWORD pid, DWORD* code) {
  std::lock_guard<std::mutex> lk(K().m);
  Process* p = FindProcess(pid);
  if (!p) return false;
  *code = p->ended ? p->exitCode : STILL_ACTIVE;
  return p->ended;
}

const void* ProcessResources(DWORD pid) {
  std::lock_guard<std::mutex> lk(K().m);
  Process* p = FindProcess(pid);
  return p ? p->resources : nullptr;
}

void* ProcessSymbol(DWORD pid, const char* name) {
  std::lock_guard<std::mutex> lk(K().m);
  Process* p = FindProcess(pid);
  return p && p->module ? dlsym(p->module, name) : nullptr;
}

bool EndProcess(DWORD pid, DWORD exitCode) {
  Kernel& k = K();
  Process* p;
  {
    std::lock_guard<std::mutex> lk(k.m);
    p = FindProcess(pid);
    if (!p || p->ending) return false;
  }
  EndProcessNow(k, p, exitCode, true);
  return true;
}

// Waits for the end of a process's last thread.
bool WaitProcess(DWORD pid, uint64_t deadline) {
  for (;;) {
    DWORD main;
    {
      std::lock_guard<std::mutex> lk(K().m);
      Process* p = FindProcess(pid);
      if (!p || p->ended) return true;
      main = p->mainThread;
    }
    if (!WaitThread(main, deadline)) return false;
    std::vector<DWORD> rest = ThreadsOf(pid);
    if (rest.empty()) return true;
    if (!WaitThread(rest.front(), deadline)) return false;
  }
}

void OnProcessExit(int order, std::function<void(DWORD)> hook) {
  ProcessHooks().push_back({order, std::move(hook)});
}

void OnThreadExit(std::function<void(DWORD)> hook) { ThreadHooks().push_back(std::move(hook)); }

void SetCloser(Kind kind, bool (*closer)(HANDLE)) { Closers()[kind] = closer; }

bool CloseAnyHandle(HANDLE handle) {
  Kind kind = KindOf(handle);
  auto it = Closers().find(kind);
  if (it != Closers().end()) return it->second(handle);
  return false;
}

// ---------------------------------------------------------------- errors

void SetError(DWORD code) {
  if (self)
    self->lastError = code;
  else
    hostLastError = code;
}

DWORD Error() { return self ? self->lastError : hostLastError; }

// ---------------------------------------------------------------- debug

void DebugLine(const std::string& line) {
  if (DebugSink()) {
    DebugSink()(line);
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

void SetDebugSink(std::function<void(const std::string&)> sink) { DebugSink() = std::move(sink); }

// ---------------------------------------------------------------- host side

void Init(ClockMode mode) {
  Kernel& k = K();
  if (k.running) Shutdown();
  ClearCreationFailures();
  k.mode = mode;
  k.now = 0;
  k.origin = std::chrono::steady_clock::now();
  k.limit = kNever;
  k.nextDeadline = kNever;
  k.seq = 0;
  k.switches = 0;
  k.stopDriver = false;
  k.running = true;
  if (mode == ClockMode::Virtual) {
    // A fixed wall clock so that runs on the virtual clock repeat exactly.
    SYSTEMTIME st{};
    st.wYear = 2004;
    st.wMonth = 3;
    st.wDay = 15;
    st.wHour = 9;
    st.wMinute = 41;
    SetWallClock(st);
  } else {
    time_t t = time(nullptr);
    struct tm lt;
    localtime_r(&t, &lt);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(lt.tm_year + 1900);
    st.wMonth = static_cast<WORD>(lt.tm_mon + 1);
    st.wDay = static_cast<WORD>(lt.tm_mday);
    st.wHour = static_cast<WORD>(lt.tm_hour);
    st.wMinute = static_cast<WORD>(lt.tm_min);
    st.wSecond = static_cast<WORD>(lt.tm_sec);
    SetWallClock(st);
  }
}

bool Running() { return K().running; }

void EndAllProcesses() {
  for (DWORD pid : Processes()) EndProcess(pid, 0);
}

void Shutdown() {
  Kernel& k = K();
  if (!k.running) return;
  if (k.realDriver.joinable()) {
    {
      std::lock_guard<std::mutex> lk(k.m);
      k.stopDriver = true;
    }
    k.driverCv.notify_all();
    k.realDriver.join();
    k.mode = ClockMode::Virtual;  // the rest of the shutdown drives itself
  }
  EndAllProcesses();
  // Let the ended threads unwind.
  for (int round = 0; round < 1000; ++round) {
    bool any = false;
    {
      std::lock_guard<std::mutex> lk(k.m);
      for (auto& [id, t] : k.threads)
        if (t->st != St::Done) any = true;
    }
    if (!any) break;
    Drive(kNever, true, nullptr);
  }
  {
    std::unique_lock<std::mutex> lk(k.m);
    for (auto& [id, t] : k.threads) {
      if (t->st != St::Done) {
        // A thread that never ended (should not happen): leave its host
        // thread behind rather than hang the host.
        t->host.detach();
        t.release();
      }
    }
  }
  for (auto& [id, t] : k.threads)
    if (t && t->host.joinable()) t->host.join();
  k.threads.clear();
  for (auto& [pid, p] : k.procs)
    if (p->module) dlclose(p->module);
  k.procs.clear();
  k.procOrder.clear();
  {
    std::lock_guard<std::mutex> lk(k.inboxM);
    k.inbox.clear();
    k.inboxFlag = false;
  }
  ResetHandles();
  k.running = false;
  k.trace = nullptr;
}

void Post(std::function<void()> work) {
  Kernel& k = K();
  {
    std::lock_guard<std::mutex> lk(k.inboxM);
    k.inbox.push_back(std::move(work));
    k.inboxFlag.store(true);
  }
  std::lock_guard<std::mutex> lk(k.m);
  k.driverCv.notify_all();
}

void RunFor(uint32_t ms) {
  Kernel& k = K();
  if (k.mode == ClockMode::Real) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  Drive(k.now + ms * 1000ull, false, nullptr);
}

bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  Kernel& k = K();
  if (k.mode == ClockMode::Real) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      bool ok = false;
      std::mutex m;
      std::condition_variable cv;
      bool ran = false;
      Post([&] {
        ok = done();
        std::lock_guard<std::mutex> lk(m);
        ran = true;
        cv.notify_all();
      });
      std::unique_lock<std::mutex> lk(m);
      cv.wait(lk, [&] { return ran; });
      if (ok) return true;
      lk.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  uint64_t end = k.now + timeoutMs * 1000ull;
  while (k.now < end) {
    if (Drive(std::min(end, k.now + 1000), false, &done)) return true;
  }
  return done();
}

void RunUntilIdle() {
  if (K().mode == ClockMode::Real) return;
  Drive(kNever, true, nullptr);
}

void StartRealTimeDriver() {
  Kernel& k = K();
  if (k.mode != ClockMode::Real || k.realDriver.joinable()) return;
  k.realDriver = std::thread([] { Drive(kNever, false, nullptr); });
}

uint64_t SwitchCount() { return K().switches; }

void SetTrace(std::function<void(uint64_t, DWORD)> trace) { K().trace = std::move(trace); }

}  // namespace kern
