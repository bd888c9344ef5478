/*
 * Checks the wide-character runtime functions against fixed inputs and results: number parsing,
 * number formatting, and copying, joining and searching strings. No phone kernel is started, so
 * the tests share no state and can run in any order. Tables and direct calls concentrate on the
 * edges, such as saturation, empty input, count limits and terminators.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "test_util.h"

namespace {

struct StrtolCase {
  const char16_t* text;
  int base;
  long value;
  size_t stop;  // characters consumed
};

// A failed conversion gives 0 and leaves the end pointer at the start, hence stop 0 for the empty
// text, a lone sign and base 1. In "  -0x1A" two blanks, the sign, the prefix and two digits are
// consumed, 7 in all, and the value is -(16 + 10) = -26.
TEST(Strings, Wcstol) {
  const StrtolCase cases[] = {
      {u"123", 10, 123, 3},
      {u"  -0x1A", 16, -26, 7},
      {u"0x", 16, 0, 1},            // a bare prefix is the digit 0
      {u"0xg", 0, 0, 1},
      {u"010", 0, 8, 3},
      {u"0x10", 0, 16, 4},
      {u" +7abc", 10, 7, 3},
      {u"zz", 36, 1295, 2},
      {u"", 10, 0, 0},
      {u"-", 10, 0, 0},
      {u"2147483647", 10, 2147483647L, 10},
      {u"2147483648", 10, 2147483647L, 10},   // the device's long saturates
      {u"-2147483648", 10, -2147483647L - 1, 11},
      {u"-99999999999999999999", 10, -2147483647L - 1, 21},
      {u"12", 1, 0, 0},                        // no such base
  };
  for (const StrtolCase& c : cases) {
    SCOPED_TRACE(U8(c.text));
    WCHAR* end = nullptr;
    EXPECT_EQ(wcstol(c.text, &end, c.base), c.value);
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.stop);
  }
}

// A minus sign is accepted by the unsigned parser and wraps, so -1 becomes 0xFFFFFFFF, the same
// number that overflow saturates to.
TEST(Strings, WcstoulAndAtoi) {
  WCHAR* end;
  EXPECT_EQ(wcstoul(u"4294967295", &end, 10), 0xFFFFFFFFul);
  EXPECT_EQ(wcstoul(u"4294967296", &end, 10), 0xFFFFFFFFul);
  EXPECT_EQ(wcstoul(u"-1", &end, 10), 0xFFFFFFFFul);
  EXPECT_EQ(wcstoul(u"ffFF", &end, 16), 0xFFFFul);
  EXPECT_EQ(_wtoi(u"  42x"), 42);
  EXPECT_EQ(_wtoi(u"-17"), -17);
  EXPECT_EQ(_wtoi(u"x"), 0);
  EXPECT_EQ(_wtol(u"99999999999"), 2147483647L);
}

TEST(Strings, IntegerToText) {
  // Base 2 can need 32 digits and a terminator, 33 units, so 40 is enough for these values.
  WCHAR buf[40];
  EXPECT_EQ(std::u16string(_itow(-255, buf, 10)), u"-255");
  EXPECT_EQ(std::u16string(_itow(-1, buf, 16)), u"ffffffff");  // only base 10 is signed
  EXPECT_EQ(std::u16string(_itow(0, buf, 2)), u"0");
  EXPECT_EQ(std::u16string(_itow(-2147483647 - 1, buf, 10)), u"-2147483648");
  EXPECT_EQ(std::u16string(_itow(5, buf, 2)), u"101");
  EXPECT_EQ(std::u16string(_ultow(4294967295ul, buf, 10)), u"4294967295");
  // 32 one-bits split into threes from the right give ten 7s and a leading 3.
  EXPECT_EQ(std::u16string(_ltow(-1, buf, 8)), u"37777777777");
}

TEST(Strings, CopiesAndSearches) {
  WCHAR buf[8];
  std::fill(std::begin(buf), std::end(buf), u'#');
  // The count includes the terminator: 4 leaves room for "abc" and a zero in buf[3], so buf[4]
  // keeps its filler.
  EXPECT_EQ(lstrcpynW(buf, u"abcdef", 4), buf);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(buf[4], u'#');
  EXPECT_EQ(lstrcpynW(buf, u"xyz", 0), buf);  // nothing written
  EXPECT_EQ(buf[0], u'a');

  std::fill(std::begin(buf), std::end(buf), u'#');
  wcsncpy(buf, u"ab", 5);  // pads with zeros up to n
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(buf[4], 0);
  EXPECT_EQ(buf[5], u'#');
  wcsncat(buf, u"cdef", 2);
  EXPECT_EQ(std::u16string(buf), u"abcd");
  EXPECT_EQ(std::u16string(lstrcatW(buf, u"e")), u"abcde");

  const WCHAR* s = u"a\\b\\c";
  EXPECT_EQ(wcschr(s, u'\\'), s + 1);
  EXPECT_EQ(wcsrchr(s, u'\\'), s + 3);
  EXPECT_EQ(wcschr(s, 0), s + 5);
  EXPECT_EQ(wcsstr(s, u"b\\c"), s + 2);
  EXPECT_EQ(wcsstr(s, u"bc"), nullptr);
  EXPECT_EQ(wcspbrk(s, u"cb"), s + 2);
  EXPECT_EQ(wcsspn(u"aab", u"a"), 2u);
  EXPECT_EQ(wcscspn(u"aab", u"b"), 2u);
  EXPECT_LT(wcscmp(u"ab", u"abc"), 0);
  // The order is by code unit, not by alphabet: 0xE9 is above 0x7A.
  EXPECT_GT(wcscmp(u"\u00E9", u"z"), 0);
  EXPECT_EQ(wcsncmp(u"abX", u"abY", 2), 0);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenW(u"four"), 4);
  EXPECT_EQ(lstrcpyW(nullptr, u"x"), nullptr);
}

}  // namespace
