// Case mapping (Latin-1, Latin Extended-A) and the locale's word order, with
// the Win32 entries that expose them.
#include "crt/case.h"

#include "kernel/kernel.h"

#include <array>
#include <cstdint>

namespace crt {
namespace {

// Two tables built at compile time drive the case mapping here: ToUpper and ToLower look a
// character up below U+0180 and return any other unchanged. CompareNoCase and EqualNoCase compare
// upper-case forms, while CompareWords ranks characters by Primary, which works on lower-case
// forms. The Win32 entries call kern::Tick and then go through the shared templates or View;
// _wcsupr and _wcslwr map in place without a tick.
constexpr char16_t kTableEnd = 0x180;

struct CaseTables {
  std::array<char16_t, kTableEnd> upper{};
  std::array<char16_t, kTableEnd> lower{};
};

// Pairs in Latin Extended-A alternate upper/lower; which of the two comes
// first changes at U+0139 and again at U+014A and U+0179.
constexpr CaseTables MakeTables() {
  CaseTables t;
  // The identity fill must come first: the pairs below overwrite only letters, so signs, digits
  // and unpaired characters keep mapping to themselves.
  for (unsigned c = 0; c < kTableEnd; ++c) {
    t.upper[c] = static_cast<char16_t>(c);
    t.lower[c] = static_cast<char16_t>(c);
  }
  auto pair = [&t](unsigned up, unsigned low) {
    t.upper[low] = static_cast<char16_t>(up);
    t.lower[up] = static_cast<char16_t>(low);
  };
  for (unsigned c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
  for (unsigned c = 0xC0; c <= 0xDE; ++c)
    if (c != 0xD7) pair(c, c + 32);  // U+00D7 and U+00F7 are signs
  pair(0x178, 0xFF);                 // Ÿ ÿ
  // Stops at U+012E/U+012F, because U+0130 and U+0131 are no pair and get one-way entries below.
  for (unsigned c = 0x100; c <= 0x12E; c += 2) pair(c, c + 1);
  // The last pair is U+0136/U+0137; U+0138 has no partner and maps to itself, which is why the
  // next run starts on an odd code.
  for (unsigned c = 0x132; c <= 0x136; c += 2) pair(c, c + 1);
  for (unsigned c = 0x139; c <= 0x147; c += 2) pair(c, c + 1);
  for (unsigned c = 0x14A; c <= 0x176; c += 2) pair(c, c + 1);
  for (unsigned c = 0x179; c <= 0x17D; c += 2) pair(c, c + 1);
  // One-way mappings of the Turkish i's and the long s.
  t.lower[0x130] = u'i';  // İ
  // Since upper['i'] stays 'I', EqualNoCase matches U+0131 with i but not U+0130 with i.
  t.upper[0x131] = u'I';  // ı
  t.upper[0x17F] = u'S';  // ſ
  return t;
}

constexpr CaseTables kTables = MakeTables();

// Primary weight: symbols < digits < letters (alphabetical).
uint32_t Primary(char16_t c) {
  // Folding first gives both cases one weight: 'A' and 'a' are both 0x20061, so case cannot decide
  // at this level.
  char16_t l = ToLower(c);
  if (l < 0x80) {
    if (l >= '0' && l <= '9') return 0x10000 + l;
    if (l >= 'a' && l <= 'z') return 0x20000 + l;
    return l;  // controls, blanks and punctuation keep their ASCII order
  }
  // Everything from U+0080 up sorts after z by its lower-case code: é gets 0x200E9, z 0x2007A.
  return 0x20000 + l;
}

}  // namespace

char16_t ToUpper(char16_t c) { return c < kTableEnd ? kTables.upper[c] : c; }
char16_t ToLower(char16_t c) { return c < kTableEnd ? kTables.lower[c] : c; }

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t x = ToUpper(a[i]), y = ToUpper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && ToUpper(a[i]) != ToUpper(b[i])) return false;
  return true;
}

// A difference in weight decides first, then length, then case: "ab" precedes "AC" although its
// first letters differ in case.
int CompareWords(std::u16string_view a, std::u16string_view b, bool ignoreCase) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int caseOrder = 0;  // the first difference of case only, lower first
  for (size_t i = 0; i < n; ++i) {
    uint32_t x = Primary(a[i]), y = Primary(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (caseOrder == 0 && a[i] != b[i]) caseOrder = a[i] == ToLower(a[i]) ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return ignoreCase ? 0 : caseOrder;
}

}  // namespace crt

namespace {

// Win32 lets a caller pass one character in place of a pointer; a value below 0x10000 is taken as
// such and must not be dereferenced.
bool IsSingleChar(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }

template <char16_t (*Map)(char16_t)>
LPWSTR MapString(LPWSTR s) {
  kern::Tick();
  if (!s) return s;
  if (IsSingleChar(s)) {
    char16_t c = static_cast<char16_t>(reinterpret_cast<uintptr_t>(s));
    return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(Map(c)));
  }
  for (WCHAR* p = s; *p; ++p) *p = Map(*p);
  return s;
}

// Goes by length alone, so zero characters inside the buffer do not stop it.
template <char16_t (*Map)(char16_t)>
DWORD MapBuffer(LPWSTR s, DWORD length) {
  kern::Tick();
  if (!s) return 0;
  for (DWORD i = 0; i < length; ++i) s[i] = Map(s[i]);
  return length;
}

// A null string becomes an empty view, so lstrcmpW and lstrcmpiW find null equal to "" and less
// than any longer string.
std::u16string_view View(LPCWSTR s) {
  if (!s) return {};
  size_t n = 0;
  while (s[n]) ++n;
  return {s, n};
}

}  // namespace

LPWSTR WINAPI CharUpperW(LPWSTR s) { return MapString<crt::ToUpper>(s); }
LPWSTR WINAPI CharLowerW(LPWSTR s) { return MapString<crt::ToLower>(s); }
DWORD WINAPI CharUpperBuffW(LPWSTR s, DWORD length) { return MapBuffer<crt::ToUpper>(s, length); }
DWORD WINAPI CharLowerBuffW(LPWSTR s, DWORD length) { return MapBuffer<crt::ToLower>(s, length); }

LPWSTR WINAPI CharNextW(LPCWSTR s) {
  kern::Tick();
  if (!s) return nullptr;
  // At the terminator the pointer stays put, so a loop cannot step past the end.
  return const_cast<LPWSTR>(*s ? s + 1 : s);
}

LPWSTR WINAPI CharPrevW(LPCWSTR start, LPCWSTR s) {
  kern::Tick();
  if (!s) return nullptr;
  return const_cast<LPWSTR>(start && s > start ? s - 1 : s);
}

int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) {
  kern::Tick();
  return crt::CompareWords(View(a), View(b), false);
}

int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  kern::Tick();
  return crt::CompareWords(View(a), View(b), true);
}

WCHAR* _wcsupr(WCHAR* s) {
  if (s)
    for (WCHAR* p = s; *p; ++p) *p = crt::ToUpper(*p);
  return s;
}

WCHAR* _wcslwr(WCHAR* s) {
  if (s)
    for (WCHAR* p = s; *p; ++p) *p = crt::ToLower(*p);
  return s;
}
