/*
 * Checks case mapping and string comparison at two levels: the crt helpers and the Windows and C
 * runtime functions. A table of letter pairs drives the mapping test, and a table of string pairs
 * drives the lstrcmp test. The comparison tests hold two different orders apart: word order for
 * lstrcmpW, and lower-cased code order for _wcsicmp.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "crt/case.h"

namespace {

// CharUpperW and CharLowerW accept a single character in place of a pointer when the high bits are
// zero, and return the result the same way. The value is never dereferenced.
LPWSTR AsChar(char16_t c) { return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(c)); }

struct CasePair {
  char16_t upper, lower;
};

// Pairs from both ends of every run of the Latin tables, where the
// alternation of upper/lower changes.
const CasePair kPairs[] = {
    {u'A', u'a'},     {u'Z', u'z'},     {0x00C0, 0x00E0}, {0x00D6, 0x00F6}, {0x00D8, 0x00F8},
    {0x00DE, 0x00FE}, {0x0178, 0x00FF}, {0x0100, 0x0101}, {0x012E, 0x012F}, {0x0132, 0x0133},
    {0x0136, 0x0137}, {0x0139, 0x013A}, {0x0147, 0x0148}, {0x014A, 0x014B}, {0x0152, 0x0153},
    {0x0160, 0x0161}, {0x0176, 0x0177}, {0x0179, 0x017A}, {0x017D, 0x017E},
};

// The distance from upper to lower varies: 32 for A/a, 1 for U+0100/U+0101, and backwards for
// U+0178/U+00FF, so no single offset can pass.
TEST(Case, PairsMapBothWaysInEveryForm) {
  for (const CasePair& p : kPairs) {
    SCOPED_TRACE(testing::Message() << std::hex << "U+" << int(p.upper));
    EXPECT_EQ(crt::ToUpper(p.lower), p.upper);
    EXPECT_EQ(crt::ToLower(p.upper), p.lower);
    EXPECT_EQ(crt::ToUpper(p.upper), p.upper);
    EXPECT_EQ(CharUpperW(AsChar(p.lower)), AsChar(p.upper));
    EXPECT_EQ(CharLowerW(AsChar(p.upper)), AsChar(p.lower));
    WCHAR s[] = {u'x', p.lower, p.upper, 0};
    // The string form converts in place and returns the pointer it was given.
    EXPECT_EQ(CharUpperW(s), s);
    EXPECT_EQ(s[0], u'X');
    EXPECT_EQ(s[1], p.upper);
    EXPECT_EQ(s[2], p.upper);
    EXPECT_EQ(CharLowerBuffW(s, 3), 3u);
    EXPECT_EQ(s[1], p.lower);
    EXPECT_EQ(s[2], p.lower);
  }
}

// Several of these sit where a plain "add 32" rule would go wrong: U+00D7 would become U+00F7, and
// U+00DF would become U+00FF.
TEST(Case, CharactersWithoutAPairStay) {
  // × ÷ ß µ ĸ ŉ, a digit, the euro sign, Greek Alpha.
  for (char16_t c : {char16_t(0xD7), char16_t(0xF7), char16_t(0xDF), char16_t(0xB5),
                     char16_t(0x138), char16_t(0x149), char16_t(u'1'), char16_t(0x20AC),
                     char16_t(0x391)}) {
    EXPECT_EQ(crt::ToUpper(c), c) << std::hex << int(c);
    EXPECT_EQ(crt::ToLower(c), c) << std::hex << int(c);
  }
}

TEST(Case, OneWayMappings) {
  EXPECT_EQ(crt::ToLower(0x130), u'i');  // İ
  EXPECT_EQ(crt::ToUpper(0x131), u'I');  // ı
  EXPECT_EQ(crt::ToUpper(0x17F), u'S');  // ſ
  EXPECT_EQ(crt::ToUpper(u'i'), u'I');
  EXPECT_EQ(crt::ToLower(u'I'), u'i');
}

TEST(Case, BufferFormStopsAtItsLength) {
  WCHAR s[] = u"abc";
  EXPECT_EQ(CharUpperBuffW(s, 2), 2u);
  EXPECT_EQ(std::u16string(s), u"ABc");
}

TEST(Case, NoCaseComparisons) {
  EXPECT_TRUE(crt::EqualNoCase(u"\u00C9t\u00E9", u"\u00E9T\u00C9"));
  EXPECT_FALSE(crt::EqualNoCase(u"ab", u"abc"));
  EXPECT_EQ(crt::CompareNoCase(u"abc", u"ABD"), -1);
  EXPECT_EQ(crt::CompareNoCase(u"ABC", u"abc"), 0);
}

struct WordCase {
  const char16_t* a;
  const char16_t* b;
  int cmp, cmpi;
};

// Case counts only when the letters tie: "a" against "A" is -1 with lstrcmpW and 0 with lstrcmpiW.
// Results are exactly -1, 0 or 1, which is why swapping the arguments can be checked by negation.
TEST(Case, WordOrderOfLstrcmp) {
  const WordCase cases[] = {
      {u"a", u"B", -1, -1},      // alphabetical, not by code
      {u"Z", u"a", 1, 1},
      {u"a", u"A", -1, 0},       // lower case first
      {u"Abc", u"abd", -1, -1},  // a letter outweighs case
      {u"abc", u"ab", 1, 1},
      {u"", u"a", -1, -1},
      {u"_x", u"a", -1, -1},     // symbols before letters
      {u"9", u"a", -1, -1},      // digits before letters
      {u"~", u"0", -1, -1},
      {u"HELLO", u"hello", 1, 0},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(lstrcmpW(c.a, c.b), c.cmp);
    EXPECT_EQ(lstrcmpW(c.b, c.a), -c.cmp);
    EXPECT_EQ(lstrcmpiW(c.a, c.b), c.cmpi);
  }
  // A null string compares as an empty one.
  EXPECT_EQ(lstrcmpW(nullptr, u""), 0);
  EXPECT_EQ(lstrcmpiW(nullptr, u"a"), -1);
}

TEST(Case, WcsicmpComparesLowerCase) {
  // '_' lies between the upper- and lower-case letters: the C runtime folds
  // to lower case, so it sorts before 'a'.
  EXPECT_LT(_wcsicmp(u"_", u"A"), 0);
  // Folding covers Latin letters beyond ASCII too.
  EXPECT_EQ(_wcsicmp(u"\u0178x", u"\u00FFX"), 0);
  EXPECT_LT(_wcsicmp(u"abc", u"ABD"), 0);
  EXPECT_EQ(_wcsnicmp(u"abcX", u"ABCY", 3), 0);
  EXPECT_NE(_wcsnicmp(u"abcX", u"ABCY", 4), 0);
  // U+00DF has no single upper-case character, so it stays and the length is unchanged. The
  // lower-casing then starts from the upper-cased text.
  WCHAR s[] = u"Stra\u00DFe \u0152";
  EXPECT_EQ(std::u16string(_wcsupr(s)), u"STRA\u00DFE \u0152");
  EXPECT_EQ(std::u16string(_wcslwr(s)), u"stra\u00DFe \u0153");
}

}  // namespace
