/*
 * Runs small programs as processes of the kernel on the virtual clock and checks their identity,
 * isolation, termination and start failures. A test registers a program under a device path,
 * starts it with StartProcess, which returns the process id or 0, and lets its threads run with
 * RunFor. What the program saw comes back through static variables or its exit code, so those are
 * read only after RunFor.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "kernel/kernel.h"

namespace {

class Processes : public ::testing::Test {
 protected:
  void SetUp() override { kern::Init(kern::ClockMode::Virtual); }
  void TearDown() override {
    kern::Shutdown();
    kern::UnregisterPrograms();
  }
};

TEST_F(Processes, EachStartOfAModuleHasItsOwnGlobals) {
  kern::ProgramSpec spec;
  spec.moduleFile = KERNEL_TEST_MODULE;
  kern::RegisterProgram(u"\\Program Files\\T\\t.exe", spec);
  // The path differs from the registered one in case only and must still find it. Both starts come
  // before RunFor, so the two processes exist together.
  DWORD a = kern::StartProcess(u"\\program files\\t\\T.EXE", u"wait");
  DWORD b = kern::StartProcess(u"\\Program Files\\T\\t.exe", u"");
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  kern::RunFor(2000);
  DWORD ca = 0, cb = 0;
  ASSERT_TRUE(kern::ProcessExitCode(a, &ca));
  ASSERT_TRUE(kern::ProcessExitCode(b, &cb));
  // Both copies were entered once although they ran side by side.
  EXPECT_EQ(ca, 101u);
  EXPECT_EQ(cb, 100u);
}

TEST_F(Processes, IdsAreInstanceHandlesAndNameTheExecutable) {
  static WCHAR own[MAX_PATH], byId[MAX_PATH], tiny[4];
  static DWORD tinyLen;
  static HINSTANCE inst;
  kern::RegisterProgram(u"\\Windows\\home.exe", {[](HINSTANCE h, LPWSTR) {
    inst = h;
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    GetModuleFileNameW(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(GetCurrentProcessId())),
                       byId, MAX_PATH);
    // Four units hold three characters and the terminator; the call returns the buffer size, 4,
    // not the 3 characters copied.
    tinyLen = GetModuleFileNameW(h, tiny, 4);
    return 0;
  }});
  DWORD pid = kern::StartProcess(u"\\Windows\\home.exe", u"");
  kern::RunFor(10);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(inst), pid);
  EXPECT_EQ(std::u16string(own), u"\\Windows\\home.exe");
  EXPECT_EQ(std::u16string(byId), u"\\Windows\\home.exe");
  EXPECT_EQ(std::u16string(tiny), u"\\Wi");  // truncated and terminated
  EXPECT_EQ(tinyLen, 4u);
}

TEST_F(Processes, TerminateProcessEndsEveryThreadAndFreesItsObjects) {
  static DWORD victim;
  kern::RegisterProgram(u"\\Windows\\victim.exe", {[](HINSTANCE, LPWSTR) {
    // With the program's first thread this makes the 4 Thread objects counted below. The 3 handles
    // are left open on purpose, so that termination has handles to free as well.
    for (int i = 0; i < 3; ++i)
      CreateThread(nullptr, 0, [](void*) -> DWORD { for (;;) Sleep(5); }, nullptr, 0, nullptr);
    for (;;) Sleep(1000);
    return 0;
  }});
  kern::RegisterProgram(u"\\Windows\\killer.exe", {[](HINSTANCE, LPWSTR) {
    Sleep(50);
    HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, victim);
    BOOL ok = TerminateProcess(p, 7);
    DWORD r = WaitForSingleObject(p, 1000);
    CloseHandle(p);
    // Exit code 0 needs both a successful kill and a signaled process handle. A wait that ran its
    // full 1000 ms would outlast the 200 ms the test gives.
    return ok && r == WAIT_OBJECT_0 ? 0 : 1;
  }});
  victim = kern::StartProcess(u"\\Windows\\victim.exe", u"");
  kern::RunFor(10);
  EXPECT_EQ(kern::ObjectCount(victim, kern::Kind::Thread), 4);
  EXPECT_EQ(kern::ObjectCount(victim, kern::Kind::ThreadHandle), 3);
  DWORD killer = kern::StartProcess(u"\\Windows\\killer.exe", u"");
  kern::RunFor(200);
  DWORD code = 0;
  EXPECT_TRUE(kern::ProcessExitCode(victim, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(kern::ProcessExitCode(killer, &code));
  EXPECT_EQ(code, 0u);
  for (int k = 1; k < static_cast<int>(kern::Kind::Count); ++k) {
    EXPECT_EQ(kern::ObjectCount(victim, static_cast<kern::Kind>(k)), 0) << k;
    EXPECT_EQ(kern::ObjectCount(killer, static_cast<kern::Kind>(k)), 0) << k;
  }
  EXPECT_FALSE(kern::ProcessAlive(victim));
  // The exit code outlives the process, but its id can no longer be opened.
  EXPECT_EQ(OpenProcess(0, FALSE, victim), nullptr);
}

TEST_F(Processes, LastErrorIsPerThread) {
  static DWORD seenByOther, seenByMain;
  kern::RegisterProgram(u"\\Windows\\err.exe", {[](HINSTANCE, LPWSTR) {
    SetLastError(5);
    HANDLE t = CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
          // Must read 0: a new thread starts with a clear error and does not inherit the 5 of its
          // creator.
          seenByOther = GetLastError();
          SetLastError(87);
          return 0;
        },
        nullptr, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    // Read before CloseHandle, so that only the other thread's 87 could have disturbed the 5 since
    // the wait.
    seenByMain = GetLastError();
    CloseHandle(t);
    return 0;
  }});
  kern::StartProcess(u"\\Windows\\err.exe", u"");
  kern::RunFor(10);
  EXPECT_EQ(seenByOther, 0u);
  EXPECT_EQ(seenByMain, 5u);
}

TEST_F(Processes, UnknownProgramFailsToStart) {
  DWORD err = 0;
  EXPECT_EQ(kern::StartProcess(u"\\Windows\\nothing.exe", u"", &err), 0u);
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
