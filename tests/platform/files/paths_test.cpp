/*
 * Checks the rules for device paths as plain string work, with no fixture, volume or host files.
 * ParseDevicePath turns a path into parts or an error code, and its PathUse decides whether
 * wildcards may appear. Case folding, pattern matching and the UTF-8 conversions are tested on
 * their own beside it. Most rules sit in tables that a loop runs through, so a new rule is usually
 * a new row, and the tests share nothing and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/paths.h"

namespace {

using files::ParseDevicePath;
using files::ParsedPath;
using files::PathUse;

// The parts are compared only when the error is 0. Empty parts in a failing row therefore say
// nothing about what the parser leaves in its output.
struct ParseCase {
  std::u16string path;
  PathUse use;
  DWORD error;
  std::vector<std::u16string> parts;
};

TEST(DevicePaths, ParseTable) {
  const std::u16string longName(255, u'n');
  const ParseCase cases[] = {
      {u"\\My Documents\\Notes.txt", PathUse::Entry, 0, {u"My Documents", u"Notes.txt"}},
      {u"/My Documents/Notes.txt", PathUse::Entry, 0, {u"My Documents", u"Notes.txt"}},
      {u"My Documents\\Notes.txt", PathUse::Entry, 0, {u"My Documents", u"Notes.txt"}},
      {u"\\\\Windows\\\\\\x", PathUse::Entry, 0, {u"Windows", u"x"}},
      {u"\\", PathUse::Entry, 0, {}},
      {u"\\Windows\\", PathUse::Entry, 0, {u"Windows"}},
      {u"\\caf\u00e9 \u017d.txt", PathUse::Entry, 0, {u"caf\u00e9 \u017d.txt"}},
      {u"\\a\\..\\b", PathUse::Entry, ERROR_INVALID_NAME, {}},
      {u"..\\b", PathUse::Entry, ERROR_INVALID_NAME, {}},
      {u"\\.\\b", PathUse::Entry, ERROR_INVALID_NAME, {}},
      {u"\\a\\...", PathUse::Entry, ERROR_INVALID_NAME, {}},
      {u"\\a\\.", PathUse::Pattern, ERROR_INVALID_NAME, {}},
      {u"C:\\Windows", PathUse::Entry, ERROR_INVALID_NAME, {}},
      {u"\\a|b", PathUse::Entry, ERROR_INVALID_NAME, {}},
      {u"\\a\tb", PathUse::Entry, ERROR_INVALID_NAME, {}},
      {std::u16string(u"\\a\0b", 4), PathUse::Entry, ERROR_INVALID_NAME, {}},
      {u"\\\xD800x", PathUse::Entry, ERROR_INVALID_NAME, {}},
      {u"\\x\xDC00", PathUse::Entry, ERROR_INVALID_NAME, {}},
      {u"\\\U0001F600.txt", PathUse::Entry, 0, {u"\U0001F600.txt"}},
      {u"\\Windows\\*.lnk", PathUse::Entry, ERROR_INVALID_NAME, {}},
      {u"\\Windows\\*.lnk", PathUse::Pattern, 0, {u"Windows", u"*.lnk"}},
      {u"\\Win*\\a.lnk", PathUse::Pattern, ERROR_INVALID_NAME, {}},
      {u"", PathUse::Entry, ERROR_PATH_NOT_FOUND, {}},
      {u"", PathUse::Pattern, ERROR_PATH_NOT_FOUND, {}},
      {u"\\" + longName, PathUse::Entry, 0, {longName}},
      {u"\\" + longName + u"x", PathUse::Entry, ERROR_FILENAME_EXCED_RANGE, {}},
      {u"\\aa\\" + longName, PathUse::Entry, 0, {u"aa", longName}},  // 259 characters
      {u"\\aaa\\" + longName, PathUse::Entry, ERROR_PATH_NOT_FOUND, {}},  // 260
  };
  for (const auto& c : cases) {
    ParsedPath p;
    // Cuts each unit to a char for the failure message only, so rows beyond Latin letters may
    // print oddly.
    std::string shown(c.path.begin(), c.path.end());
    EXPECT_EQ(ParseDevicePath(c.path, c.use, &p), c.error) << shown;
    if (c.error == 0) {
      EXPECT_EQ(p.parts, c.parts) << shown;
    }
  }
}

TEST(DevicePaths, TrailingSeparatorIsKept) {
  // One object serves both parses on purpose: the second has to clear the flag the first one set.
  // The parts could not tell the two paths apart, as both give just Windows.
  ParsedPath p;
  ASSERT_EQ(ParseDevicePath(u"\\Windows\\", PathUse::Entry, &p), 0u);
  EXPECT_TRUE(p.trailingSeparator);
  ASSERT_EQ(ParseDevicePath(u"\\Windows", PathUse::Entry, &p), 0u);
  EXPECT_FALSE(p.trailingSeparator);
}

TEST(DevicePaths, CaseMappingCoversLatin1AndExtendedA) {
  // In Extended-A the capital is the even code up to 0x137, the odd one from 0x139 to 0x148, even
  // again to 0x177, then odd to 0x17E. The rows sit at the edges of these runs, where a wrong
  // parity shows. 0x138, 0x149, 0xDF and 0xF7 have no partner here and stay. 0xFF, 0x131 and 0x17F
  // leave their own block, and Greek 0x3B1 is left alone.
  const std::pair<char16_t, char16_t> cases[] = {
      {u'a', u'A'},       {u'z', u'Z'},       {u'A', u'A'},       {u'1', u'1'},
      {0xE9, 0xC9},       {0xFE, 0xDE},       {0xF7, 0xF7},       {0xDF, 0xDF},
      {0xFF, 0x178},      {0x101, 0x100},     {0x100, 0x100},     {0x137, 0x136},
      {0x13A, 0x139},     {0x148, 0x147},     {0x14B, 0x14A},     {0x177, 0x176},
      {0x17E, 0x17D},     {0x17A, 0x179},     {0x138, 0x138},     {0x149, 0x149},
      {0x131, u'I'},      {0x17F, u'S'},      {0x3B1, 0x3B1},
  };
  for (auto [in, up] : cases) EXPECT_EQ(files::UpperChar(in), up) << std::hex << int(in);
  EXPECT_TRUE(files::SameName(u"My Documents", u"MY DOCUMENTS"));
  EXPECT_TRUE(files::SameName(u"\u017e\u00e9", u"\u017d\u00c9"));
  EXPECT_FALSE(files::SameName(u"abc", u"abd"));
  EXPECT_FALSE(files::SameName(u"abc", u"abcd"));
}

TEST(DevicePaths, PatternTable) {
  struct Case {
    std::u16string pattern, name;
    bool match;
  };
  // A final .* also matches a name with no dot, so x.* takes x but not xy. The row with 200
  // letters a has no b to find, and a matcher that tries every split for its six stars would
  // practically never finish.
  const Case cases[] = {
      {u"*", u"Notes.txt", true},        {u"*", u"noext", true},
      {u"*.*", u"noext", true},          {u"*.*", u"a.b.c", true},
      {u"*.txt", u"Notes.TXT", true},    {u"*.txt", u"Notes.txt.bak", false},
      {u"*.txt", u"txt", false},         {u"?.lnk", u"a.lnk", true},
      {u"?.lnk", u"ab.lnk", false},      {u"a?c.*", u"abc", true},
      {u"a?c.*", u"ABC.doc", true},      {u"Notes.txt", u"notes.TXT", true},
      {u"N*s.t?t", u"Notes.txt", true},  {u"*a*a*a*a*a*b", std::u16string(200, u'a'), false},
      {u"x.*", u"x", true},              {u"x.*", u"xy", false},
      {u"", u"", true},                  {u"?", u"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(files::MatchPattern(c.pattern, c.name), c.match)
        << std::string(c.pattern.begin(), c.pattern.end()) << " / "
        << std::string(c.name.begin(), c.name.end());
}

TEST(DevicePaths, Utf8RoundTripsAndRefusesWhatIsNoName) {
  const std::u16string names[] = {u"plain", u"caf\u00e9", u"\u017d\u0159", u"\U0001F600x"};
  for (const auto& n : names) {
    std::string u8;
    std::u16string back;
    ASSERT_TRUE(files::Utf16ToUtf8(n, &u8));
    ASSERT_TRUE(files::Utf8ToUtf16(u8, &back));
    EXPECT_EQ(back, n);
  }
  // A round trip would also pass if both directions shared the same mistake, so this pins the real
  // bytes: U+00E9 is C3 A9.
  EXPECT_EQ(std::string([] {
              std::string s;
              files::Utf16ToUtf8(u"caf\u00e9", &s);
              return s;
            }()),
            "caf\xc3\xa9");
  std::string u8;
  EXPECT_FALSE(files::Utf16ToUtf8(std::u16string(1, char16_t(0xD800)), &u8));
  std::u16string u16;
  // In order: a lead byte with nothing after it, an overlong slash, a surrogate, a value above
  // U+10FFFF, a byte that UTF-8 never uses, and a stray continuation byte. Accepting the overlong
  // slash would put a separator inside a name.
  const char* bad[] = {"\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff", "a\x80"};
  for (const char* b : bad) EXPECT_FALSE(files::Utf8ToUtf16(b, &u16)) << b;
}

}  // namespace
