/*
 * Checks GetTimeFormatW and GetDateFormatW: default formats, custom pictures, buffer sizes and
 * error codes. At and On build the input times, while Time and Date make the call and return
 * either the text or "<error N>", so one string comparison covers success and failure. Only the
 * phone clock test needs the kernel running.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "kernel/kernel.h"
#include "test_util.h"

namespace {

SYSTEMTIME At(WORD h, WORD m, WORD s = 0) {
  SYSTEMTIME st{};
  st.wYear = 2004;
  st.wMonth = 3;
  st.wDay = 15;
  st.wHour = h;
  st.wMinute = m;
  st.wSecond = s;
  return st;
}

// wDayOfWeek stays 0, so the weekday names expected below have to be worked out from the date
// itself.
SYSTEMTIME On(WORD y, WORD mo, WORD d) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  return st;
}

std::string Time(DWORD flags, const SYSTEMTIME& st, const WCHAR* format = nullptr) {
  WCHAR buf[64];
  int n = GetTimeFormatW(LOCALE_USER_DEFAULT, flags, &st, format, buf, 64);
  if (n == 0) return "<error " + std::to_string(GetLastError()) + ">";
  // The returned length includes the terminator.
  EXPECT_EQ(n, lstrlenW(buf) + 1);
  return U8(buf);
}

std::string Date(DWORD flags, const SYSTEMTIME& st, const WCHAR* format = nullptr) {
  WCHAR buf[64];
  // Uses the system default locale where Time uses the user default, and the tests expect US
  // English forms from both.
  int n = GetDateFormatW(LOCALE_SYSTEM_DEFAULT, flags, &st, format, buf, 64);
  if (n == 0) return "<error " + std::to_string(GetLastError()) + ">";
  EXPECT_EQ(n, lstrlenW(buf) + 1);
  return U8(buf);
}

TEST(TimeFormat, TheLocaleDefaults) {
  EXPECT_EQ(Time(TIME_NOSECONDS, At(15, 59)), "3:59 PM");
  // On the 12-hour clock hour 0 shows as 12 AM and hour 12 as 12 PM.
  EXPECT_EQ(Time(TIME_NOSECONDS, At(0, 0)), "12:00 AM");
  EXPECT_EQ(Time(TIME_NOSECONDS, At(15, 30)), "3:30 PM");
  EXPECT_EQ(Time(TIME_NOSECONDS, At(12, 5)), "12:05 PM");
  EXPECT_EQ(Time(0, At(15, 30, 7)), "3:30:07 PM");
  EXPECT_EQ(Time(0, At(9, 41)), "9:41:00 AM");
  EXPECT_EQ(Time(TIME_NOMINUTESORSECONDS, At(23, 59)), "11 PM");
  // Dropping the marker also drops the space before it.
  EXPECT_EQ(Time(TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT, At(15, 59, 1)), "15:59:01");
  EXPECT_EQ(Time(TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT, At(7, 5)), "7:05");
}

TEST(TimeFormat, Pictures) {
  EXPECT_EQ(Time(0, At(9, 5, 3), u"HH':'mm':'ss"), "09:05:03");
  // Inside a quoted part, a doubled quote stands for one apostrophe.
  EXPECT_EQ(Time(0, At(15, 0), u"hh 'o''clock' tt"), "03 o'clock PM");
  EXPECT_EQ(Time(0, At(15, 0), u"h t"), "3 P");
  EXPECT_EQ(Time(0, At(0, 7, 9), u"H.m.s"), "0.7.9");
  EXPECT_EQ(Time(0, At(1, 2), u"''d'"), "'d");  // date letters are text here; open quote runs on
  // The flag edits a custom picture too, removing the separator along with the seconds.
  EXPECT_EQ(Time(TIME_NOSECONDS, At(15, 59, 30), u"h:mm:ss tt"), "3:59 PM");
  EXPECT_EQ(Time(TIME_FORCE24HOURFORMAT, At(15, 59), u"h:mm"), "15:59");
}

TEST(TimeFormat, SizeRulesAndErrors) {
  SYSTEMTIME st = At(15, 59);
  // Seven characters of "3:59 PM" plus the terminator, so the buffer of 7 below is one short.
  EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, nullptr, 0), 8);
  WCHAR buf[8];
  std::fill(std::begin(buf), std::end(buf), u'#');
  SetLastError(0);
  EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, buf, 7), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // The failed call left the start of the buffer alone.
  EXPECT_EQ(buf[0], u'#');
  EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, buf, 8), 8);
  EXPECT_EQ(std::u16string(buf), u"3:59 PM");
  SYSTEMTIME bad = At(24, 0);
  EXPECT_EQ(Time(0, bad), "<error 87>");
  EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, buf, -1), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(TimeFormat, NoTimeMeansThePhoneClock) {
  // A null time reads the kernel's clock, so the kernel is started before the clock is set. The
  // checks are EXPECTs, so a failure still reaches Shutdown.
  kern::Init(kern::ClockMode::Virtual);
  SYSTEMTIME st = At(15, 59, 12);
  kern::SetWallClock(st);
  WCHAR buf[32];
  EXPECT_GT(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, buf, 32), 0);
  EXPECT_EQ(std::u16string(buf), u"3:59:12 PM");
  EXPECT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, buf, 32), 0);
  EXPECT_EQ(std::u16string(buf), u"3/15/2004");
  kern::Shutdown();
}

TEST(DateFormat, DefaultsAndPictures) {
  EXPECT_EQ(Date(0, On(2004, 3, 15)), "3/15/2004");
  EXPECT_EQ(Date(DATE_SHORTDATE, On(2004, 12, 1)), "12/1/2004");
  // The long form pads the day to two digits, the short form does not.
  EXPECT_EQ(Date(DATE_LONGDATE, On(2004, 3, 5)), "Friday, March 05, 2004");
  EXPECT_EQ(Date(DATE_LONGDATE, On(2000, 1, 1)), "Saturday, January 01, 2000");
  EXPECT_EQ(Date(DATE_LONGDATE, On(1601, 1, 1)), "Monday, January 01, 1601");
  EXPECT_EQ(Date(0, On(2004, 2, 29), u"dd MMM yy"), "29 Feb 04");
  // A single y is the year within the century without a leading zero: 2009 gives 9, while yy turns
  // 2004 into 04.
  EXPECT_EQ(Date(0, On(2009, 7, 4), u"ddd d MMMM y, yyyy"), "Sat 4 July 9, 2009");
  // Time letters are plain text in a date picture, so hh comes out unchanged.
  EXPECT_EQ(Date(0, On(2009, 7, 4), u"yyyy-MM-dd 'at' hh"), "2009-07-04 at hh");
  EXPECT_EQ(Date(0, On(2009, 7, 4), u"MM/dd/yyyy gg"), "07/04/2009 A.D.");
}

TEST(DateFormat, Errors) {
  // 2005 is not a leap year, so the day is checked against its month and year.
  EXPECT_EQ(Date(0, On(2005, 2, 29)), "<error 87>");
  EXPECT_EQ(Date(0, On(2004, 13, 1)), "<error 87>");
  // Error 1004 is about the flags: a format flag cannot be combined with a picture, nor the short
  // form with the long one.
  EXPECT_EQ(Date(DATE_SHORTDATE, On(2004, 1, 1), u"d"), "<error 1004>");
  EXPECT_EQ(Date(DATE_SHORTDATE | DATE_LONGDATE, On(2004, 1, 1)), "<error 1004>");
  SYSTEMTIME st = On(2004, 3, 15);
  // "3/15/2004" has nine characters, so ten units are needed and the buffer of nine fails.
  EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, nullptr, 0), 10);
  WCHAR buf[9];
  EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, buf, 9), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
