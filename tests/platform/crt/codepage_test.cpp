/*
 * Checks conversion between wide text and the UTF-8 and ANSI code pages in both directions. Each
 * direction is tested for returned sizes, for replacement of what cannot be converted, and for
 * errors. A failure is a return of 0 with the reason in GetLastError, so the error is read right
 * after the failing call.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

TEST(CodePage, Utf8ToWideSizeRules) {
  const char* text = "h\xC3\xA9\xF0\x9F\x98\x80";  // h é 😀
  // One unit each for h and é, two for the surrogate pair and one for the terminator.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 5);  // with the terminator
  WCHAR buf[8] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, buf, 8), 5);
  EXPECT_EQ(std::u16string(buf), u"h\u00E9\U0001F600");
  // Cleared so that a leftover value cannot satisfy the check below.
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, buf, 4), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // Three bytes hold h and the two-byte é. With an explicit length the terminator is neither
  // converted nor counted.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 3, buf, 8), 2);  // no terminator asked for
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 0, buf, 8), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MultiByteToWideChar(12345, 0, text, -1, buf, 8), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(CodePage, InvalidUtf8) {
  const char bad[] = "a\xC3(\xED\xA0\x80z";  // a cut sequence, an encoded surrogate
  WCHAR buf[16] = {};
  int n = MultiByteToWideChar(CP_UTF8, 0, bad, -1, buf, 16);
  // The cut sequence costs one U+FFFD and keeps the "(" after it, while the encoded surrogate
  // gives one per byte. n counts the terminator, hence n - 1.
  EXPECT_EQ(std::u16string(buf, n - 1), u"a\uFFFD(\uFFFD\uFFFD\uFFFDz");
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad, -1, buf, 16), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePage, AnsiIsLatin1) {
  WCHAR buf[4] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xE9\xFF", 2, buf, 4), 2);
  EXPECT_EQ(buf[0], 0xE9);
  EXPECT_EQ(buf[1], 0xFF);

  char out[8] = {};
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\u00E9\u20AC", -1, out, 8, nullptr, &used), 4);
  EXPECT_STREQ(out, "a\xE9?");
  EXPECT_TRUE(used);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u20AC", 1, out, 8, "#", &used), 1);
  EXPECT_EQ(out[0], '#');
  // used is still TRUE from the call before, so this shows that the function also writes FALSE.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ab", 2, out, 8, nullptr, &used), 2);
  EXPECT_FALSE(used);
}

TEST(CodePage, WideToUtf8) {
  char out[16] = {};
  // Three bytes for the euro sign, four for the emoji and one for the terminator.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC\U0001F600", -1, nullptr, 0, nullptr, nullptr), 8);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC\U0001F600", -1, out, 16, nullptr, nullptr), 8);
  EXPECT_STREQ(out, "\xE2\x82\xAC\xF0\x9F\x98\x80");
  const WCHAR lone[] = {u'x', 0xD800, 0};
  // The lone surrogate becomes the three bytes of U+FFFD: 1 + 3 + 1.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, out, 16, nullptr, nullptr), 5);
  EXPECT_STREQ(out, "x\xEF\xBF\xBD");
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, out, 16, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
  BOOL used;
  // For UTF-8, passing a used-default pointer is itself the error.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"x", -1, out, 16, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC", -1, out, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
