#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "kernel/kernel.h"

namespace {

// Each test boots a fresh kernel on the virtual clock and registers its own
// programs under device paths.
class Scheduler : public ::testing::Test {
 protected:
  void SetUp() override { kern::Init(kern::ClockMode::Virtual); }
  void TearDown() override {
    kern::Shutdown();
    kern::UnregisterPrograms();
  }
  static DWORD Start(const char16_t* path, kern::ProgramEntry entry) {
    kern::RegisterProgram(path, {entry});
    return kern::StartProcess(path, u"");
  }
};

std::vector<std::string> events;

DWORD Worker(void* param) {
  const char* name = static_cast<const char*>(param);
  for (int i = 0; i < 3; ++i) {
    events.push_back(std::string(name) + "@" + std::to_string(GetTickCount()));
    Sleep(10);
  }
  return 0;
}

TEST_F(Scheduler, SleepsWakeAtTheirPhoneTime) {
  events.clear();
  Start(u"\\Windows\\a.exe", [](HINSTANCE, LPWSTR) {
    HANDLE t = CreateThread(nullptr, 0, Worker, (void*)"b", 0, nullptr);
    Worker((void*)"a");
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    return 0;
  });
  kern::RunFor(100);
  // Both workers sleep 10 ms between entries; the platform calls in between
  // cost microseconds only, so the entries land on the 10 ms marks.
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0], "a@0");
  EXPECT_EQ(events[1], "b@0");
  EXPECT_EQ(events[2], "a@10");
  EXPECT_EQ(events[3], "b@10");
  EXPECT_EQ(events[5], "b@20");
}

TEST_F(Scheduler, MoreUrgentThreadPreemptsAtItsWakeUp) {
  // A thread of priority 6 busy-polls; a thread of priority 1 sleeping 5 ms
  // must run as soon as its sleep ends, inside the other's loop.
  static DWORD urgentRanAt, busyLoops;
  urgentRanAt = busyLoops = 0;
  Start(u"\\Windows\\p.exe", [](HINSTANCE, LPWSTR) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_IDLE);
    HANDLE t = CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
          Sleep(5);
          urgentRanAt = GetTickCount();
          return 0;
        },
        nullptr, 0, nullptr);
    SetThreadPriority(t, THREAD_PRIORITY_HIGHEST);
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 20) ++busyLoops;  // never blocks
    CloseHandle(t);
    return 0;
  });
  kern::RunFor(50);
  EXPECT_EQ(urgentRanAt, 5u);
  EXPECT_GT(busyLoops, 1000u);
}

TEST_F(Scheduler, EqualPrioritiesTakeTurnsEvery100ms) {
  static std::vector<int> turns;
  turns.clear();
  Start(u"\\Windows\\rr.exe", [](HINSTANCE, LPWSTR) {
    auto spin = [](void* p) -> DWORD {
      int who = static_cast<int>(reinterpret_cast<intptr_t>(p));
      DWORD start = GetTickCount();
      while (GetTickCount() - start < 250)
        if (turns.empty() || turns.back() != who) turns.push_back(who);
      return 0;
    };
    HANDLE t = CreateThread(nullptr, 0, spin, (void*)2, 0, nullptr);
    spin((void*)1);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    return 0;
  });
  kern::RunFor(1000);
  // 1 runs 100 ms, then 2, then 1 ... until both have spun 250 ms.
  ASSERT_GE(turns.size(), 4u);
  EXPECT_EQ(turns[0], 1);
  EXPECT_EQ(turns[1], 2);
  EXPECT_EQ(turns[2], 1);
}

TEST_F(Scheduler, RunForStopsABusyThreadAtTheLimit) {
  static volatile bool stop;
  stop = false;
  Start(u"\\Windows\\busy.exe", [](HINSTANCE, LPWSTR) {
    while (!stop) GetTickCount();
    return 0;
  });
  kern::RunFor(30);
  EXPECT_EQ(kern::NowUs(), 30000u);
  kern::RunFor(30);
  EXPECT_EQ(kern::NowUs(), 60000u);
  stop = true;
  kern::RunFor(1);
}

TEST_F(Scheduler, TwoRunsGiveIdenticalTraces) {
  auto run = [] {
    std::vector<std::pair<uint64_t, DWORD>> trace;
    kern::Init(kern::ClockMode::Virtual);
    // Thread ids differ between boots (handles are never reused), so the
    // trace names threads by the order they first ran in.
    std::map<DWORD, DWORD> ordinal;
    kern::SetTrace([&](uint64_t t, DWORD tid) {
      auto it = ordinal.emplace(tid, static_cast<DWORD>(ordinal.size())).first;
      trace.push_back({t, it->second});
    });
    kern::RegisterProgram(u"\\Windows\\d.exe", {[](HINSTANCE, LPWSTR) {
      for (int i = 0; i < 4; ++i) {
        HANDLE t = CreateThread(
            nullptr, 0,
            [](void* p) -> DWORD {
              for (int j = 0; j < 20; ++j) Sleep(1 + (reinterpret_cast<intptr_t>(p) * 7 + j) % 5);
              return 0;
            },
            (void*)(intptr_t)i, 0, nullptr);
        SetThreadPriority(t, 2 + i);
        CloseHandle(t);
      }
      Sleep(500);
      return 0;
    }});
    kern::StartProcess(u"\\Windows\\d.exe", u"");
    kern::RunFor(1000);
    kern::Shutdown();
    return trace;
  };
  auto a = run();
  auto b = run();
  EXPECT_GT(a.size(), 80u);
  EXPECT_EQ(a, b);
}

TEST_F(Scheduler, TenMinutesOfPhoneTimeRunInWellUnderASecond) {
  // A program that wakes every 10 ms, as the bar's caption does.
  Start(u"\\Windows\\tick.exe", [](HINSTANCE, LPWSTR) {
    for (;;) Sleep(10);
    return 0;
  });
  auto t0 = std::chrono::steady_clock::now();
  kern::RunFor(10 * 60 * 1000);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(kern::NowUs(), 600000000u);
  EXPECT_LT(seconds, 1.0);
}

TEST_F(Scheduler, WakeBeforeBlockIsNotLost) {
  static DWORD waiter;
  static bool woke;
  woke = false;
  Start(u"\\Windows\\w.exe", [](HINSTANCE, LPWSTR) {
    waiter = GetCurrentThreadId();
    kern::Wake(waiter);  // as a post that arrives before the wait
    woke = kern::Block(kern::kNever);
    return 0;
  });
  kern::RunFor(10);
  EXPECT_TRUE(woke);
}

TEST_F(Scheduler, WallClockIsSettableAndAdvances) {
  SYSTEMTIME st{};
  st.wYear = 2026;
  st.wMonth = 12;
  st.wDay = 18;
  st.wHour = 3;
  st.wMinute = 59;
  kern::SetWallClock(st);
  kern::RunFor(61000);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(now.wHour, 4);
  EXPECT_EQ(now.wMinute, 0);
  EXPECT_EQ(now.wSecond, 1);
  EXPECT_EQ(now.wDayOfWeek, 5);  // a Friday
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&now, &ft));
  SYSTEMTIME back{};
  FileTimeToSystemTime(&ft, &back);
  EXPECT_EQ(back.wDay, 18);
  EXPECT_EQ(back.wSecond, 1);
}

}  // namespace

namespace {

TEST_F(Scheduler, EqualPrioritiesTakeTurnsAlsoUnderRunUntil) {
  // RunUntil drives in short steps; a thread interrupted at the end of a
  // step keeps its slice, so a busy thread still gives way after 100 ms.
  static bool otherRan;
  otherRan = false;
  Start(u"\\Windows\\busy2.exe", [](HINSTANCE, LPWSTR) {
    CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
          Sleep(5);
          otherRan = true;
          return 0;
        },
        nullptr, 0, nullptr);
    for (;;) GetTickCount();  // never blocks
    return 0;
  });
  EXPECT_TRUE(kern::RunUntil([] { return otherRan; }, 1000));
  // 100 ms for the first slice, the sleeper sleeps, then a second slice.
  EXPECT_LE(kern::NowUs(), 201000u);
}

}  // namespace
