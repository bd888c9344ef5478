// Threads that end: what stays of them (the exit code, while a handle is
// open), what goes (everything else), and how a killed thread unwinds.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "kernel/kernel.h"

namespace {

class Threads : public ::testing::Test {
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

// Lines of /proc/self/maps: every stack the process holds is a mapping.
int Mappings() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  int n = 0;
  while (std::getline(maps, line)) ++n;
  return n;
}

DWORD ReturnParam(void* param) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(param)); }

TEST_F(Threads, AnEndedThreadWhoseHandleIsClosedLeavesNoTrace) {
  // Half the handles are closed while the thread still runs, half after it
  // has ended: either way nothing of the thread stays.
  static std::vector<DWORD> ids;
  static size_t recordsWhileMainRuns, liveWhileMainRuns;
  ids.clear();
  DWORD pid = Start(u"\\Windows\\t.exe", [](HINSTANCE, LPWSTR) {
    for (int round = 0; round < 10; ++round) {
      std::vector<HANDLE> late;
      for (int i = 0; i < 10; ++i) {
        DWORD tid = 0;
        HANDLE h = CreateThread(
            nullptr, 0, [](void*) -> DWORD { Sleep(3); return 5; }, nullptr, 0, &tid);
        ids.push_back(tid);
        if (i % 2)
          CloseHandle(h);
        else
          late.push_back(h);
      }
      Sleep(10);
      for (HANDLE h : late) CloseHandle(h);
    }
    recordsWhileMainRuns = kern::ThreadRecords();
    liveWhileMainRuns = kern::LiveThreads();
    Sleep(1000);
    return 0;
  });
  kern::RunFor(500);
  ASSERT_EQ(ids.size(), 100u);
  // Only the main thread is left.
  EXPECT_EQ(recordsWhileMainRuns, 1u);
  EXPECT_EQ(liveWhileMainRuns, 1u);
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Thread), 1);
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::ThreadHandle), 0);
  for (DWORD tid : ids) {
    EXPECT_FALSE(kern::ThreadAlive(tid));
    EXPECT_EQ(kern::ThreadProcess(tid), 0u) << "the record of " << tid << " stayed";
  }
  kern::RunFor(1000);
  EXPECT_EQ(kern::ThreadRecords(), 0u);
  EXPECT_EQ(kern::LiveThreads(), 0u);
}

TEST_F(Threads, TheExitCodeStaysWhileAHandleIsOpen) {
  static DWORD running, ended, afterClose, waited;
  static BOOL gotRunning, gotEnded;
  static size_t recordsOpen, recordsClosed;
  Start(u"\\Windows\\x.exe", [](HINSTANCE, LPWSTR) {
    HANDLE h = CreateThread(nullptr, 0, ReturnParam, reinterpret_cast<void*>(42),
                            CREATE_SUSPENDED, nullptr);
    gotRunning = GetExitCodeThread(h, &running);
    ResumeThread(h);
    waited = WaitForSingleObject(h, 1000);
    Sleep(50);  // long after the thread has gone
    gotEnded = GetExitCodeThread(h, &ended);
    recordsOpen = kern::ThreadRecords();
    CloseHandle(h);
    recordsClosed = kern::ThreadRecords();
    afterClose = GetExitCodeThread(h, &ended) ? 1 : 0;
    return 0;
  });
  kern::RunFor(200);
  EXPECT_TRUE(gotRunning);
  EXPECT_EQ(running, STILL_ACTIVE);
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_TRUE(gotEnded);
  EXPECT_EQ(ended, 42u);
  EXPECT_EQ(recordsOpen, 2u);  // the main thread and the ended one
  EXPECT_EQ(recordsClosed, 1u);
  EXPECT_EQ(afterClose, 0u) << "a closed handle is no handle";
}

TEST_F(Threads, ThreadsThatHaveLivedLeaveNoStacksBehind) {
  static int rounds;
  rounds = 0;
  Start(u"\\Windows\\m.exe", [](HINSTANCE, LPWSTR) {
    for (;;) {
      HANDLE h = CreateThread(nullptr, 0, ReturnParam, nullptr, 0, nullptr);
      WaitForSingleObject(h, INFINITE);
      CloseHandle(h);
      ++rounds;
      Sleep(1);
    }
    return 0;
  });
  kern::RunFor(20);
  int before = Mappings();
  int roundsBefore = rounds;
  kern::RunFor(400);
  ASSERT_GE(rounds - roundsBefore, 300);
  // A stack left behind would add at least one mapping per thread; allow
  // the host's allocator a few of its own.
  EXPECT_LE(Mappings(), before + 4);
  EXPECT_EQ(kern::ThreadRecords(), 1u);
}

// Set by the destructor of a guard on a killed thread's stack.
bool guardRan;
struct Guard {
  ~Guard() { guardRan = true; }
};

DWORD BlockForever(void*) {
  Guard g;
  Sleep(INFINITE);
  return 0;
}

TEST_F(Threads, AKilledThreadUnwindsFromInsideItsBlockingCall) {
  struct Case {
    const char* how;
    kern::ProgramEntry entry;
  };
  const Case cases[] = {
      // The main thread returns from WinMain: the process ends, and with it
      // the thread that waits.
      {"main returns",
       [](HINSTANCE, LPWSTR) {
         CloseHandle(CreateThread(nullptr, 0, BlockForever, nullptr, 0, nullptr));
         Sleep(20);
         return 3;
       }},
      // The process ends itself while the thread waits.
      {"ExitProcess",
       [](HINSTANCE, LPWSTR) {
         CloseHandle(CreateThread(nullptr, 0, BlockForever, nullptr, 0, nullptr));
         Sleep(20);
         ExitProcess(3);
         return 0;
       }},
  };
  for (const Case& c : cases) {
    guardRan = false;
    DWORD pid = Start(u"\\Windows\\k.exe", c.entry);
    kern::RunFor(10);
    EXPECT_EQ(kern::LiveThreads(), 2u) << c.how;
    EXPECT_FALSE(guardRan) << c.how;
    kern::RunFor(100);
    EXPECT_TRUE(guardRan) << c.how;
    DWORD code = 0;
    EXPECT_TRUE(kern::ProcessExitCode(pid, &code)) << c.how;
    EXPECT_EQ(code, 3u) << c.how;
    EXPECT_EQ(kern::LiveThreads(), 0u) << c.how;
    EXPECT_EQ(kern::ThreadRecords(), 0u) << c.how;
  }
}

}  // namespace
