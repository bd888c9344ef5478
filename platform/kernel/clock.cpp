// The clocks: phone time (virtual or real), what each call costs, the wall
// clock and calendar arithmetic.
//
// On the virtual clock phone time moves only when a platform call charges
// it or when nothing is ready and the clock jumps to the next wake-up; on
// the real clock it is host time since boot. Charging is also where a
// running thread notices a wake-up due, a more urgent thread, the end of its
// 100 ms turn or the driver's wish for the CPU.
#include <algorithm>

#include "kernel/kernel_internal.h"

namespace kern {

namespace {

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

uint64_t HostNowUs(KernelState& k) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now() - k.origin)
                                   .count());
}

uint64_t NowUs() {
  KernelState& k = Kernel();
  return k.mode == ClockMode::Virtual ? k.now : HostNowUs(k);
}

ClockMode Mode() { return Kernel().mode; }

void Tick() { Charge(1); }

void Charge(uint32_t us) {
  Thread* me = Self();
  if (!me) return;
  KernelState& k = Kernel();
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
  if (!Self()) return;
  if (Kernel().mode == ClockMode::Virtual) {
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
  KernelState& k = Kernel();
  k.wallBase = SystemTimeToUs(st);
  k.wallBaseNow = NowUs();
}

void WallClock(SYSTEMTIME* st) {
  KernelState& k = Kernel();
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

}  // namespace kern
