// File and find handles belong to the process that made them.
#include "files_fixture.h"

namespace files_test {
namespace {

// The kernel starts before the file fixture and shuts down ahead of it, so it never runs without
// the fixture's setup in place.
class ProcessHandles : public FilesTest {
 protected:
  void SetUp() override {
    kern::Init(kern::ClockMode::Virtual);
    FilesTest::SetUp();
  }
  void TearDown() override {
    kern::Shutdown();
    kern::UnregisterPrograms();
    FilesTest::TearDown();
  }
};

// The defaults are values the checks reject, such as -1 handles or a second close that worked. A
// program that never ran can't pass by accident.
struct Seen {
  DWORD pid = 0;
  int files = -1, finds = -1;
  BOOL closed = FALSE, closedAgain = TRUE;
  DWORD closeError = 0;
};
// The program is a lambda without captures, so this is how its results get out to the test.
Seen seen;

TEST_F(ProcessHandles, AnEndedProcessLeavesNoHandlesOpen) {
  // Drops what an earlier run in the same binary may have left.
  seen = Seen{};
  kern::RegisterProgram(u"\\Windows\\leaky.exe", {[](HINSTANCE, LPWSTR) {
    seen.pid = GetCurrentProcessId();
    // Exclusive opens, so that any left open would refuse a later delete.
    CreateFileW(u"\\one.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    CreateFileW(u"\\two.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    HANDLE three = CreateFileW(u"\\three.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    WIN32_FIND_DATAW d;
    // The find handles are not even kept, so nothing but the end of the process can close them.
    FindFirstFileW(u"\\*", &d);
    FindFirstFileW(u"\\*.txt", &d);
    // Counted before anything is closed: three files and two finds.
    seen.files = kern::ObjectCount(seen.pid, kern::Kind::File);
    seen.finds = kern::ObjectCount(seen.pid, kern::Kind::Find);
    // The kernel's CloseHandle reaches the file system.
    seen.closed = CloseHandle(three);
    seen.closedAgain = CloseHandle(three);
    // Read right after the failed close, before another call can replace the code.
    seen.closeError = GetLastError();
    return 0;  // without closing the rest
  }});
  DWORD pid = kern::StartProcess(u"\\Windows\\leaky.exe", u"");
  ASSERT_NE(pid, 0u);
  kern::RunFor(100);
  ASSERT_FALSE(kern::ProcessAlive(pid));
  EXPECT_EQ(seen.files, 3);
  EXPECT_EQ(seen.finds, 2);
  EXPECT_TRUE(seen.closed);
  EXPECT_FALSE(seen.closedAgain);
  EXPECT_EQ(seen.closeError, DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::File), 0);
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Find), 0);
  EXPECT_TRUE(kern::HandlesOf(pid, kern::Kind::Free).empty());
  // Share mode 0 makes these deletes a second proof beside the counts, since they would fail if a
  // file were still open.
  EXPECT_TRUE(DeleteFileW(u"\\one.txt"));
  EXPECT_TRUE(DeleteFileW(u"\\two.txt"));
  EXPECT_TRUE(DeleteFileW(u"\\three.txt"));
}

TEST_F(ProcessHandles, WritesCarryThePhonesTime) {
  SYSTEMTIME st{};
  st.wYear = 2005;
  st.wMonth = 6;
  st.wDay = 30;
  st.wHour = 15;
  st.wMinute = 59;
  kern::SetWallClock(st);
  Make(u"\\stamped.txt", "x");
  ASSERT_TRUE(CreateDirectoryW(u"\\Stamped", nullptr));
  FILETIME expected;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &expected));
  for (auto path : {u"\\stamped.txt", u"\\Stamped"}) {
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(path, &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    SYSTEMTIME got;
    ASSERT_TRUE(FileTimeToSystemTime(&d.ftLastWriteTime, &got));
    EXPECT_EQ(got.wYear, 2005);
    EXPECT_EQ(got.wMonth, 6);
    EXPECT_EQ(got.wHour, 15);
    EXPECT_EQ(got.wMinute, 59);
    // Only the upper half is compared. It steps every 2^32 units of 100 ns, about 429 seconds, so
    // a small difference in the lower half does not matter.
    EXPECT_EQ(d.ftLastWriteTime.dwHighDateTime, expected.dwHighDateTime);
  }
  // A copy keeps the time of its source, not the time of copying.
  st.wYear = 2006;
  // With the clock a year ahead, a copy stamped at the time of copying would show 2006.
  kern::SetWallClock(st);
  ASSERT_TRUE(CopyFileW(u"\\stamped.txt", u"\\copy.txt", TRUE));
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(u"\\copy.txt", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  SYSTEMTIME got;
  FileTimeToSystemTime(&d.ftLastWriteTime, &got);
  EXPECT_EQ(got.wYear, 2005);
}

}  // namespace
}  // namespace files_test
