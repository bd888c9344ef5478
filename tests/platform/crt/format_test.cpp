/*
 * Checks the printf-like functions: wsprintfW with its fixed limit, _snwprintf and swprintf with a
 * caller's count, and DebugPrintf through the kernel's debug sink. Conversion cases are rows of an
 * expected text and a lambda, run by RunTable. Buffers are filled with a marker beforehand, so the
 * tests see both what was written and where writing stopped.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "test_util.h"

namespace {

// No expected text contains this unit, so finding it intact proves that nothing was written there.
constexpr WCHAR kCanary = 0xBEEF;

struct FormatCase {
  const char16_t* expect;
  std::function<int(WCHAR* buf)> run;
};

// Each row checks four things: the text, a return value equal to its length without the
// terminator, the terminator itself, and an untouched unit after it. The buffer is larger than
// wsprintfW's limit of 1024.
void RunTable(const std::vector<FormatCase>& cases) {
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << U8(cases[i].expect));
    std::vector<WCHAR> buf(1100, kCanary);
    int n = cases[i].run(buf.data());
    std::u16string expect = cases[i].expect;
    EXPECT_EQ(U8(std::u16string(buf.data(), std::min<size_t>(expect.size(), buf.size()))), U8(expect));
    EXPECT_EQ(n, static_cast<int>(expect.size()));
    EXPECT_EQ(buf[expect.size()], 0);
    EXPECT_EQ(buf[expect.size() + 1], kCanary);
  }
}

// Some rows hide a rule. A negative * width means left alignment, so -5 pads 42 on the right. The
// sign counts towards a zero-padded width, giving -0042. %hd keeps the low 16 bits, so 65543
// prints as 7. %#x adds no prefix to zero, and %.0d prints nothing for zero.
TEST(Wsprintf, Conversions) {
  RunTable({
      {u"-5|42|4294967295", [](WCHAR* b) { return wsprintfW(b, u"%d|%i|%u", -5, 42, 0xFFFFFFFFu); }},
      {u"ff FF 0xff 0XFF 17", [](WCHAR* b) { return wsprintfW(b, u"%x %X %#x %#X %o", 255, 255, 255, 255, 15); }},
      {u"0000BEEF", [](WCHAR* b) { return wsprintfW(b, u"%08X", 0xBEEFu); }},
      {u"   42|42   |-0042|007|+3| 3", [](WCHAR* b) { return wsprintfW(b, u"%5d|%-5d|%05d|%.3d|%+d|% d", 42, 42, -42, 7, 3, 3); }},
      {u"   42|42   |abc|  ab", [](WCHAR* b) { return wsprintfW(b, u"%*d|%-*d|%.*s|%*.*s", 5, 42, -5, 42, 3, u"abcdef", 4, 2, u"abcdef"); }},
      {u"wide narrow hs ls", [](WCHAR* b) { return wsprintfW(b, u"%s %S %hs %ls", u"wide", "narrow", "hs", u"ls"); }},
      {u"\u00E9t\u00E9", [](WCHAR* b) { return wsprintfW(b, u"%S", "\xE9t\xE9"); }},  // ANSI is Latin-1
      {u"Z q \u20AC Q", [](WCHAR* b) { return wsprintfW(b, u"%c %C %c %hc", u'Z', 'q', u'\u20AC', 'Q'); }},
      {u"100%", [](WCHAR* b) { return wsprintfW(b, u"%d%%", 100); }},
      {u"[      left][right     ]", [](WCHAR* b) { return wsprintfW(b, u"[%10s][%-10s]", u"left", u"right"); }},
      {u"(null)", [](WCHAR* b) { return wsprintfW(b, u"%s", static_cast<const WCHAR*>(nullptr)); }},
      {u"-1 4294967295 -1234567890123", [](WCHAR* b) {
         // The last value does not fit in 32 bits, so reading too little of the argument would
         // change the digits.
         return wsprintfW(b, u"%ld %lu %I64d", LONG(-1), DWORD(0xFFFFFFFF), -1234567890123LL);
       }},
      {u"7 65535", [](WCHAR* b) { return wsprintfW(b, u"%hd %hu", 65543, -1); }},
      {u"f", [](WCHAR* b) { return wsprintfW(b, u"%f", 1.5); }},  // no floating point here
      {u"abc", [](WCHAR* b) { return wsprintfW(b, u"abc%"); }},   // a format that ends in %
      {u"x", [](WCHAR* b) { return wsprintfW(b, u"x%-08.4l"); }},
      {u"y", [](WCHAR* b) { return wsprintfW(b, u"%y"); }},       // unknown: the character
      {u"0", [](WCHAR* b) { return wsprintfW(b, u"%#x", 0); }},
      {u"", [](WCHAR* b) { return wsprintfW(b, u"%.0d", 0); }},
  });
}

// The limit includes the terminator: 1023 characters, then a zero at index 1023.
TEST(Wsprintf, StopsAtTheLimitOf1024) {
  std::u16string big(2000, u'x');
  std::vector<WCHAR> buf(1100, kCanary);
  EXPECT_EQ(wsprintfW(buf.data(), u"%s", big.c_str()), 1023);
  EXPECT_EQ(buf[1022], u'x');
  EXPECT_EQ(buf[1023], 0);
  EXPECT_EQ(buf[1024], kCanary);
  // Padding counts against the limit as well: the output is cut inside the spaces, before the 5 is
  // reached.
  EXPECT_EQ(wsprintfW(buf.data(), u"%2000d", 5), 1023);
  EXPECT_EQ(buf[1023], 0);
  EXPECT_EQ(buf[1024], kCanary);
}

// Unlike wsprintfW, this family formats floating point. Zero padding goes after the sign, and
// %+.0f rounds 1.9 to +2.
TEST(Snwprintf, FloatsAndTheCrtForms) {
  RunTable({
      {u"3.14", [](WCHAR* b) { return _snwprintf(b, 50, u"%.2f", 3.14159); }},
      {u"1.500000", [](WCHAR* b) { return _snwprintf(b, 50, u"%f", 1.5); }},
      {u"   3.142|-1.0    |-0003.14", [](WCHAR* b) { return _snwprintf(b, 50, u"%8.3f|%-8.1f|%08.2f", 3.14159, -1.0, -3.14159); }},
      {u"1.234568e+04 12345.7 1E-05", [](WCHAR* b) { return _snwprintf(b, 50, u"%e %g %G", 12345.678, 12345.678, 0.00001); }},
      {u"3 of 42%", [](WCHAR* b) { return _snwprintf(b, 50, u"%d of %s%%", 3, u"42"); }},
      {u"+2", [](WCHAR* b) { return _snwprintf(b, 50, u"%+.0f", 1.9); }},
  });
}

// The buffer is refilled between the main cases, since text left by an earlier call could hide a
// missing terminator or a stray write.
TEST(Snwprintf, SizeRules) {
  std::vector<WCHAR> buf(16, kCanary);
  // Fits with room for the terminator.
  EXPECT_EQ(_snwprintf(buf.data(), 8, u"%d", 12345), 5);
  EXPECT_EQ(std::u16string(buf.data()), u"12345");
  // Exactly fits: no terminator, nothing past count.
  std::fill(buf.begin(), buf.end(), kCanary);
  EXPECT_EQ(_snwprintf(buf.data(), 5, u"%d", 12345), 5);
  EXPECT_EQ(buf[4], u'5');
  EXPECT_EQ(buf[5], kCanary);
  // Too long: -1, count characters written, nothing past them.
  std::fill(buf.begin(), buf.end(), kCanary);
  EXPECT_EQ(_snwprintf(buf.data(), 4, u"%s", u"abcdef"), -1);
  EXPECT_EQ(std::u16string(buf.data(), 4), u"abcd");
  EXPECT_EQ(buf[4], kCanary);
  // Asking for the length.
  EXPECT_EQ(_snwprintf(nullptr, 0, u"%s-%d", u"abc", 12), 6);
  EXPECT_EQ(_snwprintf(buf.data(), 0, u"x"), -1);
  // The 'a' is left from "abcdef" above, so a count of 0 wrote nothing.
  EXPECT_EQ(buf[0], u'a');
  // The ISO form always terminates.
  std::fill(buf.begin(), buf.end(), kCanary);
  // One of the four units goes to the terminator, leaving three characters.
  EXPECT_EQ(swprintf(buf.data(), 4, u"%s", u"abcdef"), -1);
  EXPECT_EQ(std::u16string(buf.data()), u"abc");
  EXPECT_EQ(buf[4], kCanary);
  EXPECT_EQ(swprintf(buf.data(), 4, u"%d", 12), 2);
  EXPECT_EQ(std::u16string(buf.data()), u"12");
}

TEST(DebugOutput, OneLineThroughTheKernel) {
  std::vector<std::string> lines;
  kern::SetDebugSink([&](const std::string& l) { lines.push_back(l); });
  // The result counts UTF-8 bytes including the newline: é takes two, which makes 16. In this
  // function %S takes wide text and %s narrow text, the reverse of wsprintfW.
  EXPECT_EQ(DebugPrintf("x=%d %S %s %5.1f\n", 5, u"w\u00E9", "n", 2.25), 16);
  DebugPrintf("two\n\n");  // only one newline goes
  DebugPrintf("%-4S|%.2S|%lc", u"ab", u"\U0001F600z", u'\u00E9');  // %.2S: a whole pair
  OutputDebugStringW(u"hello\r\n");
  OutputDebugStringW(nullptr);
  // The sink refers to the local lines, so it is removed before the ASSERT, which can leave the
  // test early.
  kern::SetDebugSink(nullptr);
  // Five calls give four lines, because the null string produces none.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "x=5 w\xC3\xA9 n   2.2");
  EXPECT_EQ(lines[1], "two\n");
  EXPECT_EQ(lines[2], "ab  |\xF0\x9F\x98\x80|\xC3\xA9");
  EXPECT_EQ(lines[3], "hello");
}

}  // namespace
