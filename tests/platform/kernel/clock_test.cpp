// The clocks: what a call costs on the virtual clock, the tick count's wrap,
// and the calendar arithmetic behind the wall clock and FILETIME.
#include <gtest/gtest.h>
#include <windows.h>

#include "kernel/kernel.h"

namespace {

class Clocks : public ::testing::Test {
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

TEST_F(Clocks, EveryPlatformCallCostsOneMicrosecond) {
  static uint64_t before, after;
  Start(u"\\Windows\\c.exe", [](HINSTANCE, LPWSTR) {
    before = kern::NowUs();
    for (int i = 0; i < 1000; ++i) GetCurrentThreadId();
    after = kern::NowUs();
    return 0;
  });
  kern::RunFor(10);
  EXPECT_EQ(after - before, 1000u);
}

TEST_F(Clocks, TheTickCountWrapsAfter2To32Milliseconds) {
  static DWORD ticks;
  // 2^32 ms and 1.5 s of phone time pass with nothing to run.
  kern::RunFor(0x80000000u);
  kern::RunFor(0x80000000u);
  kern::RunFor(1500);
  Start(u"\\Windows\\w.exe", [](HINSTANCE, LPWSTR) {
    ticks = GetTickCount();
    return 0;
  });
  kern::RunFor(1);
  EXPECT_EQ(ticks, 1500u);
}

TEST(Calendar, DatesConvertToFileTimesAndBack) {
  struct Case {
    WORD year, month, day, hour, minute, second;
    WORD dayOfWeek;         // 0 Sunday
    uint64_t fileTime;      // 100 ns since 1601-01-01, 0: not checked
  };
  const Case cases[] = {
      {1601, 1, 1, 0, 0, 0, 1, 0},                    // the epoch, a Monday
      {1970, 1, 1, 0, 0, 0, 4, 116444736000000000ull},  // the Unix epoch, a Thursday
      {1999, 12, 31, 23, 59, 59, 5, 0},
      {2000, 2, 29, 12, 0, 0, 2, 0},                  // a leap day of a century year
      {2024, 2, 29, 0, 0, 0, 4, 0},
      {2038, 1, 19, 3, 14, 8, 2, 0},
  };
  for (const Case& c : cases) {
    SYSTEMTIME st{};
    st.wYear = c.year;
    st.wMonth = c.month;
    st.wDay = c.day;
    st.wHour = c.hour;
    st.wMinute = c.minute;
    st.wSecond = c.second;
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft)) << c.year;
    uint64_t t = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    if (c.fileTime) {
      EXPECT_EQ(t, c.fileTime) << c.year;
    }
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.year);
    EXPECT_EQ(back.wMonth, c.month);
    EXPECT_EQ(back.wDay, c.day) << c.year;
    EXPECT_EQ(back.wHour, c.hour);
    EXPECT_EQ(back.wMinute, c.minute);
    EXPECT_EQ(back.wSecond, c.second);
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.year << "-" << c.month << "-" << c.day;
  }
  // The day after a leap day and after the last day of a common February.
  FILETIME ft;
  SYSTEMTIME leap{};
  leap.wYear = 2000;
  leap.wMonth = 2;
  leap.wDay = 29;
  ASSERT_TRUE(SystemTimeToFileTime(&leap, &ft));
  uint64_t t = ((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) + 864000000000ull;
  ft.dwLowDateTime = DWORD(t);
  ft.dwHighDateTime = DWORD(t >> 32);
  SYSTEMTIME next{};
  FileTimeToSystemTime(&ft, &next);
  EXPECT_EQ(next.wMonth, 3);
  EXPECT_EQ(next.wDay, 1);
}

TEST(Calendar, SystemTimeToFileTimeRejectsImpossibleFields) {
  const WORD bad[][6] = {
      {2004, 0, 1, 0, 0, 0},  {2004, 13, 1, 0, 0, 0}, {2004, 1, 0, 0, 0, 0},
      {2004, 1, 32, 0, 0, 0}, {2004, 1, 1, 24, 0, 0}, {2004, 1, 1, 0, 60, 0},
      {2004, 1, 1, 0, 0, 60},
  };
  for (const auto& f : bad) {
    SYSTEMTIME st{};
    st.wYear = f[0];
    st.wMonth = f[1];
    st.wDay = f[2];
    st.wHour = f[3];
    st.wMinute = f[4];
    st.wSecond = f[5];
    FILETIME ft{};
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << f[1] << "/" << f[2] << " " << f[3] << ":"
                                                << f[4] << ":" << f[5];
  }
}

}  // namespace
