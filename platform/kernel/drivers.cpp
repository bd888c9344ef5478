// The drivers: boot and shutdown, the CPU host thread, the inbox (Post), and
// the calls that let phone time pass (RunFor, RunUntil, RunUntilIdle, the
// real-time driver).
//
// Every phone thread runs on one host thread, the CPU thread. A host thread
// that drives the phone hands the CPU thread a job (a drive) and waits for it
// to finish; the phone is frozen between jobs, and the host may read or
// change platform state directly then.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>

#include "kernel/kernel_internal.h"

namespace kern {

namespace {

std::function<void(const std::string&)>& DebugSink() {
  static std::function<void(const std::string&)> s;
  return s;
}

void DrainInbox(KernelState& k) {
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

// The driver's loop, on the CPU thread. Returns when `limit` is reached
// (virtual), when the phone is idle (untilIdle) or when `done` holds.
bool DriveHere(uint64_t limit, bool untilIdle, const std::function<bool()>* done) {
  KernelState& k = Kernel();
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
      RunThread(k, lk, next, now);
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

void CpuMain() {
  KernelState& k = Kernel();
  SetOnCpuThread();
  AdoptHostContext(&k.host);
  std::unique_lock<std::mutex> lk(k.cpuM);
  for (;;) {
    k.cpuCv.wait(lk, [&] { return k.job != nullptr || k.cpuQuit; });
    if (!k.job) return;
    CpuJob* job = k.job;
    lk.unlock();
    job->result = (*job->work)();
    lk.lock();
    job->finished = true;
    k.job = nullptr;
    k.cpuCv.notify_all();
  }
}

// Runs work on the CPU thread and waits for it (one job at a time).
bool OnCpu(const std::function<bool()>& work) {
  KernelState& k = Kernel();
  if (OnCpuThread()) return work();
  CpuJob job;
  job.work = &work;
  std::unique_lock<std::mutex> lk(k.cpuM);
  k.cpuCv.wait(lk, [&] { return k.job == nullptr; });
  k.job = &job;
  k.cpuCv.notify_all();
  k.cpuCv.wait(lk, [&] { return job.finished; });
  return job.result;
}

void StopCpu(KernelState& k) {
  if (!k.cpu.joinable()) return;
  {
    std::lock_guard<std::mutex> lk(k.cpuM);
    k.cpuQuit = true;
  }
  k.cpuCv.notify_all();
  k.cpu.join();
  k.cpuQuit = false;
}

}  // namespace

bool Drive(uint64_t limit, bool untilIdle, const std::function<bool()>* done) {
  return OnCpu([&] { return DriveHere(limit, untilIdle, done); });
}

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
  KernelState& k = Kernel();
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
  k.cpu = std::thread(CpuMain);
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

bool Running() { return Kernel().running; }

void EndAllProcesses() {
  for (DWORD pid : Processes()) EndProcess(pid, 0);
}

void Shutdown() {
  KernelState& k = Kernel();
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
      any = !k.live.empty();
    }
    if (!any) break;
    Drive(kNever, true, nullptr);
  }
  StopCpu(k);
  // A thread that never ended (should not happen) is dropped with the rest:
  // its context is never resumed.
  DropAllThreads(k);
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
  KernelState& k = Kernel();
  {
    std::lock_guard<std::mutex> lk(k.inboxM);
    k.inbox.push_back(std::move(work));
    k.inboxFlag.store(true);
  }
  std::lock_guard<std::mutex> lk(k.m);
  k.driverCv.notify_all();
}

void RunFor(uint32_t ms) {
  KernelState& k = Kernel();
  if (k.mode == ClockMode::Real) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  Drive(k.now + ms * 1000ull, false, nullptr);
}

bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  KernelState& k = Kernel();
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
  // One job for the whole wait: the CPU thread drives in steps of a
  // millisecond and checks `done` between them.
  return OnCpu([&] {
    uint64_t end = k.now + timeoutMs * 1000ull;
    while (k.now < end) {
      if (DriveHere(std::min(end, k.now + 1000), false, &done)) return true;
    }
    return done();
  });
}

void RunUntilIdle() {
  if (Kernel().mode == ClockMode::Real) return;
  Drive(kNever, true, nullptr);
}

void StartRealTimeDriver() {
  KernelState& k = Kernel();
  if (k.mode != ClockMode::Real || k.realDriver.joinable()) return;
  k.realDriver = std::thread([] { Drive(kNever, false, nullptr); });
}

uint64_t SwitchCount() { return Kernel().switches; }

void SetTrace(std::function<void(uint64_t, DWORD)> trace) { Kernel().trace = std::move(trace); }

}  // namespace kern
