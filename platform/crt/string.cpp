// The C runtime's WCHAR string and number functions, and the Win32 lstr*
// family (which, unlike the C ones, accept NULL).
#include "crt/case.h"
#include "kernel/kernel.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Works on zero-terminated WCHAR strings in place, for the C runtime names and the lstr* calls.
// Number reading goes through ParseNumber, whose 64-bit magnitude ToLong and wcstoul narrow to the
// device's 32 bits, setting errno when it does not fit; number writing ends in ToText. The lstr*
// functions call kern::Tick and test for null before they use the string routines. Destination
// sizes are not known to the copying functions, so the caller must provide the room.
bool IsBlank(WCHAR c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int DigitValue(WCHAR c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Larger than any base, so every other character, the terminator included, ends a number.
  return 99;
}

// Parses like strtoul: blanks, a sign, an optional 0x / 0 prefix by base.
// The magnitude saturates at `limit`; *overflow tells.
const WCHAR* ParseNumber(const WCHAR* s, int base, uint64_t limit, bool* negative,
                         uint64_t* magnitude, bool* overflow, bool* any) {
  *negative = false;
  *magnitude = 0;
  *overflow = false;
  *any = false;
  // A base that cannot be used leaves *any false: callers return 0 and set the end pointer to the
  // start of the string.
  if (base < 0 || base == 1 || base > 36) return s;
  const WCHAR* p = s;
  while (IsBlank(*p)) ++p;
  if (*p == '+' || *p == '-') *negative = *p++ == '-';
  // The prefix counts only when a hex digit follows. "0xg" is therefore read as 0 and stops at the
  // x. Each character is looked at only if the one before it matched, which keeps the lookahead
  // within the string.
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
      DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    // The leading 0 is not skipped: it is an octal digit itself, so a lone "0" still counts as a
    // number.
    base = p[0] == '0' ? 8 : 10;
  }
  const WCHAR* start = p;
  uint64_t v = 0;
  // Digits are consumed even after an overflow, so that the end pointer lands behind the whole
  // number. The product cannot wrap, as v stays within limit, at most 2^32 - 1 here, and base
  // within 36.
  for (; DigitValue(*p) < base; ++p) {
    if (!*overflow) {
      v = v * base + DigitValue(*p);
      if (v > limit) {
        *overflow = true;
        v = limit;
      }
    }
  }
  // Without digits the original start is returned, not the place after the blanks and sign.
  if (p == start) return s;
  *any = true;
  *magnitude = v;
  return p;
}

// The device's long is 32 bits.
constexpr int64_t kLongMax = INT32_MAX;
constexpr int64_t kLongMin = INT32_MIN;

long ToLong(const WCHAR* s, WCHAR** end, int base) {
  bool neg, overflow, any;
  uint64_t mag;
  // The limit is one above the largest positive value so that "-2147483648" parses without
  // overflow. The same magnitude without the sign is caught by the range test below.
  const WCHAR* stop = s ? ParseNumber(s, base, uint64_t(kLongMax) + 1, &neg, &mag, &overflow, &any)
                        : s;
  if (end) *end = const_cast<WCHAR*>(stop);
  if (!s || !any) return 0;
  int64_t v = neg ? -static_cast<int64_t>(mag) : static_cast<int64_t>(mag);
  if (v > kLongMax || v < kLongMin || overflow) {
    errno = ERANGE;
    return neg ? kLongMin : kLongMax;
  }
  return static_cast<long>(v);
}

// Takes the magnitude and the sign apart, so the smallest integer needs no special case. buf must
// hold the sign, the digits and the terminator.
WCHAR* ToText(uint64_t value, bool negative, WCHAR* buf, int radix) {
  if (!buf) return buf;
  if (radix < 2 || radix > 36) {
    buf[0] = 0;
    return buf;
  }
  WCHAR tmp[72];
  int n = 0;
  // Digits come out lowest first and are copied back in reverse. A value of 64 binary digits fits
  // in tmp, and zero still yields one digit.
  do {
    int d = static_cast<int>(value % radix);
    tmp[n++] = static_cast<WCHAR>(d < 10 ? '0' + d : 'a' + d - 10);
    value /= radix;
  } while (value);
  WCHAR* p = buf;
  if (negative) *p++ = '-';
  while (n) *p++ = tmp[--n];
  *p = 0;
  return buf;
}

}  // namespace

size_t wcslen(const WCHAR* s) {
  const WCHAR* p = s;
  while (*p) ++p;
  return static_cast<size_t>(p - s);
}

size_t wcsnlen(const WCHAR* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

// Compares 16-bit units, not code points: a surrogate pair sorts below U+E000.
int wcscmp(const WCHAR* a, const WCHAR* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (!*a) return 0;
  }
}

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (!*a) return 0;
  }
  return 0;
}

// As the C runtime does, both sides are compared in lower case.
int _wcsicmp(const WCHAR* a, const WCHAR* b) { return _wcsnicmp(a, b, SIZE_MAX); }

// Reaching n without a difference counts as equal. _wcsicmp passes SIZE_MAX, which leaves the
// terminator to end the loop.
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    WCHAR x = crt::ToLower(*a), y = crt::ToLower(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
  return 0;
}

WCHAR* wcscpy(WCHAR* dst, const WCHAR* src) {
  WCHAR* d = dst;
  while ((*d++ = *src++)) {
  }
  return dst;
}

// Fills exactly n units: "ab" with n = 4 is padded with two zeros, but "abcd" with n = 4 gets no
// terminator.
WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t n) {
  size_t i = 0;
  for (; i < n && src[i]; ++i) dst[i] = src[i];
  for (; i < n; ++i) dst[i] = 0;
  return dst;
}

// The strings must not overlap: appending a string to itself would overwrite the terminator that
// the copy is looking for.
WCHAR* wcscat(WCHAR* dst, const WCHAR* src) {
  wcscpy(dst + wcslen(dst), src);
  return dst;
}

// n does not include the terminator, so up to n + 1 units are written after the old text.
WCHAR* wcsncat(WCHAR* dst, const WCHAR* src, size_t n) {
  WCHAR* d = dst + wcslen(dst);
  size_t i = 0;
  for (; i < n && src[i]; ++i) d[i] = src[i];
  d[i] = 0;
  return dst;
}

const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
  for (;; ++s) {
    // Tested before the end check, so searching for 0 finds the terminator.
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}
WCHAR* wcschr(WCHAR* s, WCHAR c) {
  // The cast selects the const overload; without it this function would call itself forever.
  return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(s), c));
}

const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
  const WCHAR* last = nullptr;
  for (;; ++s) {
    if (*s == c) last = s;
    if (!*s) return last;
  }
}
WCHAR* wcsrchr(WCHAR* s, WCHAR c) {
  return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(s), c));
}

const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find) {
  if (!*find) return s;
  for (; *s; ++s) {
    size_t i = 0;
    while (find[i] && s[i] == find[i]) ++i;
    if (!find[i]) return s;
  }
  return nullptr;
}
WCHAR* wcsstr(WCHAR* s, const WCHAR* find) {
  return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(s), find));
}

size_t wcsspn(const WCHAR* s, const WCHAR* set) {
  // s[n] is tested first because wcschr finds 0 in any set, and the scan would run past the end.
  size_t n = 0;
  while (s[n] && wcschr(set, s[n])) ++n;
  return n;
}

size_t wcscspn(const WCHAR* s, const WCHAR* set) {
  size_t n = 0;
  while (s[n] && !wcschr(set, s[n])) ++n;
  return n;
}

const WCHAR* wcspbrk(const WCHAR* s, const WCHAR* set) {
  s += wcscspn(s, set);
  return *s ? s : nullptr;
}
WCHAR* wcspbrk(WCHAR* s, const WCHAR* set) {
  return const_cast<WCHAR*>(wcspbrk(static_cast<const WCHAR*>(s), set));
}

// The caller owns the copy and releases it with free; null comes back when the allocation fails.
WCHAR* _wcsdup(const WCHAR* s) {
  if (!s) return nullptr;
  size_t bytes = (wcslen(s) + 1) * sizeof(WCHAR);
  WCHAR* d = static_cast<WCHAR*>(std::malloc(bytes));
  if (d) std::memcpy(d, s, bytes);
  return d;
}

// ---------------------------------------------------------------- numbers

long wcstol(const WCHAR* s, WCHAR** end, int base) { return ToLong(s, end, base); }

unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base) {
  bool neg, overflow, any;
  uint64_t mag;
  const WCHAR* stop = s ? ParseNumber(s, base, UINT32_MAX, &neg, &mag, &overflow, &any) : s;
  if (end) *end = const_cast<WCHAR*>(stop);
  if (!s || !any) return 0;
  if (overflow) {
    errno = ERANGE;
    return UINT32_MAX;
  }
  uint32_t v = static_cast<uint32_t>(mag);
  // A minus sign wraps as in C: "-1" gives 4294967295 without an error.
  return neg ? static_cast<uint32_t>(0u - v) : v;
}

int _wtoi(const WCHAR* s) { return static_cast<int>(ToLong(s, nullptr, 10)); }
long _wtol(const WCHAR* s) { return ToLong(s, nullptr, 10); }

WCHAR* _itow(int value, WCHAR* buf, int radix) {
  // Only radix 10 shows a sign. Elsewhere the 32-bit pattern is printed, so -1 in radix 16 is
  // "ffffffff".
  bool neg = radix == 10 && value < 0;
  uint64_t mag = neg ? uint64_t(0) - static_cast<int64_t>(value) : static_cast<uint32_t>(value);
  return ToText(mag, neg, buf, radix);
}

WCHAR* _ltow(long value, WCHAR* buf, int radix) {
  // Cut to 32 bits first, since long may be wider where this is built.
  return _itow(static_cast<int32_t>(value), buf, radix);
}

WCHAR* _ultow(unsigned long value, WCHAR* buf, int radix) {
  return ToText(static_cast<uint32_t>(value), false, buf, radix);
}

// ---------------------------------------------------------------- Win32

int WINAPI lstrlenW(LPCWSTR s) {
  kern::Tick();
  return s ? static_cast<int>(wcslen(s)) : 0;
}

LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src) {
  kern::Tick();
  if (!dst || !src) return nullptr;
  return wcscpy(dst, src);
}

LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max) {
  kern::Tick();
  if (!dst || !src) return nullptr;
  if (max <= 0) return dst;
  int i = 0;
  // max includes the terminator: "hello" with max = 4 is stored as "hel".
  for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src) {
  kern::Tick();
  if (!dst || !src) return nullptr;
  return wcscat(dst, src);
}
