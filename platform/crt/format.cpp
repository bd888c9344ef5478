// The printf-family engine and its Win32 / C runtime entries.
#include "crt/format.h"

#include "crt/utf.h"
#include "kernel/kernel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace crt {
namespace {

// Widths and precisions saturate here; padding beyond the capacity is only
// counted, so a huge width costs nothing.
constexpr size_t kMaxField = 0x7FFFFFFF;
// snprintf makes the digits of %f; a precision this large is already more
// than a double holds.
constexpr int kMaxFloatPrecision = 4096;
// wsprintf callers give no buffer size, so wvsprintfW allows the engine 1023 characters and keeps
// the last one for the terminator.
constexpr size_t kWsprintfLimit = 1024;  // characters, terminator included

// ---------------------------------------------------------------- arguments

struct VaArgs {
  // Reading advances the list, so each read must have the type the caller passed; a wrong one
  // would shift the arguments after it.
  va_list ap;
  int32_t I32() { return va_arg(ap, int); }
  int64_t I64() { return va_arg(ap, long long); }
  double F() { return va_arg(ap, double); }
  long double LF() { return va_arg(ap, long double); }
  const char16_t* WS() { return va_arg(ap, const char16_t*); }
  const char* NS() { return va_arg(ap, const char*); }
  const void* P() { return va_arg(ap, const void*); }
};

// Offers the same members as VaArgs, so Run works with either. Here the types are known: a missing
// or unsuitable argument reads as 0 or null instead of as stray memory.
struct ListArgs {
  const FormatArg* list;
  size_t count;
  size_t next = 0;
  const FormatArg* Take() { return next < count ? &list[next++] : nullptr; }
  int64_t Int() {
    const FormatArg* a = Take();
    if (!a) return 0;
    if (a->type == FormatArg::Type::Int) return a->i;
    // The bound lies below 2^63 (about 9.22e18), since casting a double outside the range of
    // int64_t is undefined; NaN and infinities give 0.
    if (a->type == FormatArg::Type::Double && std::isfinite(a->d) && std::fabs(a->d) < 9e18)
      return static_cast<int64_t>(a->d);
    return 0;
  }
  int32_t I32() { return static_cast<int32_t>(Int()); }
  int64_t I64() { return Int(); }
  double F() {
    const FormatArg* a = Take();
    if (!a) return 0;
    if (a->type == FormatArg::Type::Double) return a->d;
    if (a->type == FormatArg::Type::Int) return static_cast<double>(a->i);
    return 0;
  }
  long double LF() { return F(); }
  const char16_t* WS() {
    const FormatArg* a = Take();
    // An argument of another type is still used up, and the null returned here prints as "(null)".
    return a && a->type == FormatArg::Type::Wide ? a->ws : nullptr;
  }
  const char* NS() {
    const FormatArg* a = Take();
    return a && a->type == FormatArg::Type::Narrow ? a->ns : nullptr;
  }
  const void* P() { return reinterpret_cast<const void*>(static_cast<uintptr_t>(Int())); }
};

// ---------------------------------------------------------------- sinks

// A fixed buffer: writes what fits, counts everything.
template <class C>
struct BufferSink {
  using Unit = C;
  C* buf;
  size_t cap;
  // Runs on past cap, which lets callers learn the full length of a cut result.
  size_t len = 0;
  void Put(C c) {
    if (len < cap) buf[len] = c;
    ++len;
  }
  void Fill(C c, size_t n) {
    // Only the part that fits is written: with cap 4 and len 3, filling 10 stores one unit and
    // moves len to 13.
    if (len < cap) std::fill_n(buf + len, std::min(n, cap - len), c);
    len += n;
  }
  void Append(const C* s, size_t n) {
    if (len < cap) std::copy_n(s, std::min(n, cap - len), buf + len);
    len += n;
  }
};

// A string that keeps at most `max` bytes.
struct StringSink {
  using Unit = char;
  std::string* out;
  // A limit on the whole string, including text that was there before; FormatNarrow starts len at
  // the old size to match.
  size_t max;
  size_t len = 0;
  // Once len has passed max the subtraction would wrap to a huge number, hence the test.
  size_t Room() const { return len < max ? max - len : 0; }
  void Put(char c) {
    if (len < max) out->push_back(c);
    ++len;
  }
  void Fill(char c, size_t n) {
    out->append(std::min(n, Room()), c);
    len += n;
  }
  void Append(const char* s, size_t n) {
    out->append(s, std::min(n, Room()));
    len += n;
  }
};

// ---------------------------------------------------------------- conversions

enum class Size : uint8_t { Default, Short, Char, Long, LongLong, LongDouble, Pointer, Wide };

struct Spec {
  bool left = false, plus = false, blank = false, alt = false, zero = false;
  size_t width = 0;
  // Kept apart from the value because a precision of 0 differs from none: %.0f prints no decimals,
  // %f prints six.
  bool hasPrecision = false;
  size_t precision = 0;
  Size size = Size::Default;
};

template <class C>
size_t Digits(C c) {
  // 10 stands for "no digit", which ends the number loop in readField.
  return c >= '0' && c <= '9' ? static_cast<size_t>(c - '0') : 10;
}

template <class Sink>
void Pad(Sink& out, size_t width, size_t body, typename Sink::Unit c) {
  // Text longer than the width is never cut; the test also keeps the unsigned difference from
  // wrapping.
  if (width > body) out.Fill(c, width - body);
}

// Text already in the output's units, with width and the '0' flag.
template <class Sink>
void EmitText(Sink& out, const Spec& s, const typename Sink::Unit* text, size_t n) {
  using C = typename Sink::Unit;
  if (s.left) {
    out.Append(text, n);
    Pad(out, s.width, n, C(' '));
  } else {
    Pad(out, s.width, n, C(s.zero ? '0' : ' '));
    out.Append(text, n);
  }
}

// The order is sign or 0x prefix, precision zeros, digits, with the width padding placed by the
// flags. For %+06d and 42 the prefix is '+', the body is 3 long, and three zeros go between:
// "+00042".
template <class Sink>
void EmitInt(Sink& out, const Spec& s, bool negative, bool isSigned, uint64_t mag, unsigned base,
             bool upper) {
  using C = typename Sink::Unit;
  // The longest case is a 64-bit value in octal, 22 digits.
  char digits[24];
  size_t nd = 0;
  // Zero with an explicit precision of 0 prints no digits at all, as in C.
  if (!(mag == 0 && s.hasPrecision && s.precision == 0)) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
      // Digits come out lowest first; emitDigits walks the array backwards.
      digits[nd++] = set[mag % base];
      mag /= base;
    } while (mag);
  }
  size_t zeros = s.hasPrecision && s.precision > nd ? s.precision - nd : 0;
  char prefix[3];
  size_t np = 0;
  if (isSigned) {
    if (negative)
      prefix[np++] = '-';
    else if (s.plus)
      prefix[np++] = '+';
    else if (s.blank)
      prefix[np++] = ' ';
  }
  // Zero gets no 0x, whether it has one digit or none.
  if (s.alt && base == 16 && nd > 0 && !(nd == 1 && digits[0] == '0')) {
    prefix[np++] = '0';
    prefix[np++] = upper ? 'X' : 'x';
  }
  // Octal # ensures one leading zero without doubling it: 8 gives "010", %#.3o of 8 is also "010"
  // because the precision already added the zero, and %#.0o of 0 gives "0".
  if (s.alt && base == 8 && zeros == 0 && (nd == 0 || digits[nd - 1] != '0')) zeros = 1;
  size_t body = np + zeros + nd;
  auto emitPrefix = [&] {
    for (size_t i = 0; i < np; ++i) out.Put(C(prefix[i]));
  };
  auto emitDigits = [&] {
    out.Fill(C('0'), zeros);
    for (size_t i = nd; i > 0; --i) out.Put(C(digits[i - 1]));
  };
  if (s.left) {
    emitPrefix();
    emitDigits();
    Pad(out, s.width, body, C(' '));
  } else if (s.zero && !s.hasPrecision) {
    // The sign and 0x must precede the padding zeros. A given precision switches the '0' flag off,
    // so that case is padded with blanks below.
    emitPrefix();
    Pad(out, s.width, body, C('0'));
    emitDigits();
  } else {
    Pad(out, s.width, body, C(' '));
    emitPrefix();
    emitDigits();
  }
}

// Strings convert to the output's units first: wide to narrow as UTF-8,
// narrow to wide as Latin-1 (the phone's ANSI code page). The precision
// counts characters of the source and bounds how far it is read.
template <class Sink>
void EmitWide(Sink& out, const Spec& s, const char16_t* str) {
  // The precision applies to the substitute too: %.3s of null prints "(nu".
  if (!str) str = u"(null)";
  size_t n = 0;
  // The count is tested before the character, so with a precision the source needs no terminator.
  size_t max = s.hasPrecision ? s.precision : SIZE_MAX;
  while (n < max && str[n]) ++n;
  if constexpr (sizeof(typename Sink::Unit) == 1) {
    std::string u8 = Utf8FromWide({str, n});
    // The width counts UTF-8 bytes here: %5s with "é" gets three blanks, not four.
    EmitText(out, s, u8.data(), u8.size());
  } else {
    EmitText(out, s, str, n);
  }
}

template <class Sink>
void EmitNarrow(Sink& out, const Spec& s, const char* str) {
  if (!str) str = "(null)";
  size_t n = 0;
  size_t max = s.hasPrecision ? s.precision : SIZE_MAX;
  while (n < max && str[n]) ++n;
  if constexpr (sizeof(typename Sink::Unit) == 1) {
    EmitText(out, s, str, n);
  } else {
    std::u16string w(n, u'\0');
    for (size_t i = 0; i < n; ++i) w[i] = static_cast<unsigned char>(str[i]);
    EmitText(out, s, w.data(), n);
  }
}

template <class Sink>
void EmitChar(Sink& out, const Spec& s, char32_t c, bool wideSource) {
  using C = typename Sink::Unit;
  if constexpr (sizeof(C) == 1) {
    std::string u8;
    // A wide character may become several bytes, while a narrow one is passed on as the raw byte,
    // whatever its value.
    if (wideSource)
      AppendUtf8(&u8, c);
    else
      u8.push_back(static_cast<char>(c));
    EmitText(out, s, u8.data(), u8.size());
  } else {
    C unit = static_cast<C>(c);
    EmitText(out, s, &unit, 1);
  }
}

// snprintf produces only the bare number; width, '-' and '0' are left out of its format and
// applied here, so that huge widths stay with the sink.
template <class Sink>
void EmitFloat(Sink& out, const Spec& s, long double value, char conv) {
  using C = typename Sink::Unit;
  char f[16];
  size_t k = 0;
  f[k++] = '%';
  if (s.plus) f[k++] = '+';
  if (s.blank) f[k++] = ' ';
  if (s.alt) f[k++] = '#';
  f[k++] = '.';
  f[k++] = '*';
  f[k++] = conv;
  f[k] = 0;
  // A negative precision counts as omitted for snprintf, which lets %a choose as many digits as
  // the value needs; the other conversions default to 6.
  int precision = s.hasPrecision ? static_cast<int>(std::min<size_t>(s.precision, kMaxFloatPrecision))
                                 : (conv == 'a' || conv == 'A' ? -1 : 6);
  double v = static_cast<double>(value);
  // The first call only measures. The second needs one more byte for its terminator, which the
  // resize then drops.
  int n = std::snprintf(nullptr, 0, f, precision, v);
  if (n < 0) return;
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), f, precision, v);
  text.resize(static_cast<size_t>(n));
  // Zero padding goes between the sign (and a 0x of %a) and the digits.
  size_t lead = 0;
  if (!text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == ' ')) lead = 1;
  // The test for '0' keeps inf and nan out, as they have no 0x. For "-0x1p+0" lead becomes 3.
  if ((conv == 'a' || conv == 'A') && text.size() >= lead + 2 && text[lead] == '0') lead += 2;
  // Infinities and NaN are padded with blanks, since zeros in front of "inf" would make no number.
  bool zero = s.zero && !s.left && std::isfinite(v);
  size_t body = text.size();
  auto emit = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) out.Put(C(static_cast<unsigned char>(text[i])));
  };
  if (s.left) {
    emit(0, body);
    Pad(out, s.width, body, C(' '));
  } else if (zero) {
    // For %08.2f and -3.14159 the text is "-3.14": the sign goes first, then three zeros, then
    // "3.14", giving "-0003.14".
    emit(0, lead);
    Pad(out, s.width, body, C('0'));
    emit(lead, body);
  } else {
    Pad(out, s.width, body, C(' '));
    emit(0, body);
  }
}

// Each '%' is read as flags, width, precision, size and conversion. Arguments are taken in that
// order too, a * width, a * precision, then the value, and a va_list allows no other.
template <class Sink, class Args>
void Run(Dialect dialect, const typename Sink::Unit* f, Sink& out, Args& args) {
  using C = typename Sink::Unit;
  const bool narrow = dialect == Dialect::Narrow;
  const bool floats = dialect != Dialect::Wsprintf;
  auto readField = [&](size_t* value) {
    if (*f == '*') {
      ++f;
      int32_t v = args.I32();
      return v;  // the caller decides what a negative one means
    }
    size_t v = 0;
    // Clamping at every step keeps a long run of digits from overflowing. No digits at all yield
    // 0, so "%.f" means precision 0.
    for (size_t d; (d = Digits(*f)) < 10; ++f) v = std::min(v * 10 + d, kMaxField);
    *value = v;
    return INT32_MAX;  // not from an argument
  };
  while (*f) {
    if (*f != '%') {
      out.Put(*f++);
      continue;
    }
    ++f;
    Spec s;
    // Flags may come in any order and repeat. A leading 0 is taken here, so in %05d the width read
    // afterwards is 5.
    for (;; ++f) {
      if (*f == '-') s.left = true;
      else if (*f == '+') s.plus = true;
      else if (*f == ' ') s.blank = true;
      else if (*f == '#') s.alt = true;
      else if (*f == '0') s.zero = true;
      else break;
    }
    if (*f == '*') {
      int32_t w = readField(&s.width);
      if (w < 0) {
        s.left = true;
        // Negated in 64 bits, because the smallest int32_t has no positive counterpart in 32.
        s.width = static_cast<size_t>(-static_cast<int64_t>(w));
      } else {
        s.width = static_cast<size_t>(w);
      }
    } else {
      readField(&s.width);
    }
    if (*f == '.') {
      ++f;
      s.hasPrecision = true;
      if (*f == '*') {
        int32_t p = readField(&s.precision);
        if (p < 0)
          s.hasPrecision = false;  // as if omitted
        else
          s.precision = static_cast<size_t>(p);
      } else {
        readField(&s.precision);
      }
    }
    switch (*f) {
      case 'h':
        ++f;
        s.size = Size::Short;
        if (*f == 'h') {
          ++f;
          s.size = Size::Char;
        }
        break;
      case 'l':
        ++f;
        s.size = Size::Long;
        if (*f == 'l') {
          ++f;
          s.size = Size::LongLong;
        }
        break;
      case 'L':
        ++f;
        s.size = Size::LongDouble;
        break;
      case 'w':
        ++f;
        s.size = Size::Wide;
        break;
      case 'j':
        ++f;
        s.size = Size::LongLong;
        break;
      case 'z':
      case 't':
        ++f;
        s.size = Size::Pointer;
        break;
      case 'I':
        ++f;
        if (f[0] == '6' && f[1] == '4') {
          f += 2;
          s.size = Size::LongLong;
        } else if (f[0] == '3' && f[1] == '2') {
          f += 2;
          s.size = Size::Long;
        } else {
          s.size = Size::Pointer;
        }
        break;
      default:
        break;
    }
    // Whatever followed the '%' is dropped: "50%" prints as "50".
    if (!*f) break;  // a conversion cut off by the end of the format
    C conv = *f++;
    // Small types arrive promoted to int and are narrowed again here: %hd of 70000 prints 4464,
    // %hhd of 200 prints -56.
    auto readSigned = [&]() -> int64_t {
      switch (s.size) {
        case Size::Short: return static_cast<int16_t>(args.I32());
        case Size::Char: return static_cast<int8_t>(args.I32());
        case Size::LongLong:
        case Size::Pointer: return args.I64();
        default: return args.I32();  // int and the device's 32-bit long
      }
    };
    // Narrowing to the unsigned type first avoids sign extension: -1 prints as 255 with %hhu and
    // as 4294967295 with %u.
    auto readUnsigned = [&]() -> uint64_t {
      switch (s.size) {
        case Size::Short: return static_cast<uint16_t>(args.I32());
        case Size::Char: return static_cast<uint8_t>(args.I32());
        case Size::LongLong:
        case Size::Pointer: return static_cast<uint64_t>(args.I64());
        default: return static_cast<uint32_t>(args.I32());
      }
    };
    // Which kind of string or character a conversion takes: %s is the
    // dialect's own kind, %S the other one; h and l/w name it outright.
    auto wideArg = [&](bool upperCase) {
      if (s.size == Size::Short) return false;
      if (s.size == Size::Long || s.size == Size::Wide) return true;
      // In the narrow dialect %s gives false (narrow) and %S true (wide); in the wide dialects
      // both come out the other way round.
      return narrow == upperCase;
    };
    switch (conv) {
      case 'd':
      case 'i': {
        int64_t v = readSigned();
        // Subtracting as unsigned also handles INT64_MIN, whose magnitude 2^63 does not fit
        // int64_t.
        uint64_t mag = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        EmitInt(out, s, v < 0, true, mag, 10, false);
        break;
      }
      case 'u': EmitInt(out, s, false, false, readUnsigned(), 10, false); break;
      case 'x': EmitInt(out, s, false, false, readUnsigned(), 16, false); break;
      case 'X': EmitInt(out, s, false, false, readUnsigned(), 16, true); break;
      case 'o': EmitInt(out, s, false, false, readUnsigned(), 8, false); break;
      case 'p': {
        Spec p = s;
        p.hasPrecision = true;
        // Pads to the full pointer size, 16 digits for 8-byte pointers; having a precision also
        // disables the '0' flag.
        p.precision = sizeof(void*) * 2;
        p.alt = false;
        EmitInt(out, p, false, false, reinterpret_cast<uintptr_t>(args.P()), 16, true);
        break;
      }
      case 'c':
      case 'C': {
        bool wide = wideArg(conv == 'C');
        int32_t v = args.I32();
        // The casts discard the sign extension of a promoted char, so byte 0xE9 stays 0xE9.
        EmitChar(out, s, wide ? char32_t(static_cast<uint16_t>(v)) : char32_t(static_cast<uint8_t>(v)),
                 wide);
        break;
      }
      case 's':
      case 'S':
        if (wideArg(conv == 'S'))
          EmitWide(out, s, args.WS());
        else
          EmitNarrow(out, s, args.NS());
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (!floats) {
          // Only the letter is printed and no argument is taken.
          out.Put(conv);  // wsprintf knows no floating point
          break;
        }
        // The L size decides which type is read, because long double and double may be passed
        // differently.
        EmitFloat(out, s, s.size == Size::LongDouble ? args.LF() : args.F(),
                  static_cast<char>(conv));
        break;
      case 'n':
        // Never stores: a format from outside must not write memory.
        if (floats)
          args.P();
        else
          out.Put(conv);
        break;
      case '%': out.Put(conv); break;
      default: out.Put(conv); break;  // unknown: the character itself
    }
  }
}

template <class C, class Args>
size_t RunInto(Dialect dialect, C* buf, size_t cap, const C* format, Args& args) {
  // A null buffer gets capacity 0, which turns the run into pure counting.
  BufferSink<C> sink{buf, buf ? cap : 0};
  if (format) Run(dialect, format, sink, args);
  return sink.len;
}

}  // namespace

size_t FormatWide(Dialect dialect, char16_t* buf, size_t capacity, const char16_t* format,
                  va_list args) {
  VaArgs a;
  // Works on a copy, so the caller's list is not advanced.
  va_copy(a.ap, args);
  size_t n = RunInto(dialect, buf, capacity, format, a);
  va_end(a.ap);
  return n;
}

size_t FormatWide(Dialect dialect, char16_t* buf, size_t capacity, const char16_t* format,
                  const FormatArg* args, size_t count) {
  ListArgs a{args, args ? count : 0};
  return RunInto(dialect, buf, capacity, format, a);
}

size_t FormatNarrow(std::string* out, size_t maxBytes, const char* format, va_list args) {
  VaArgs a;
  va_copy(a.ap, args);
  // Output is appended: the limit and the count both start from the string's present size.
  StringSink sink{out, out->size() + maxBytes, out->size()};
  if (format) Run(Dialect::Narrow, format, sink, a);
  va_end(a.ap);
  // sink.max - maxBytes is the old size, so the result is the length of the new text alone,
  // counted in full even when it was cut.
  return sink.len - (sink.max - maxBytes);
}

size_t FormatNarrow(std::string* out, size_t maxBytes, const char* format, const FormatArg* args,
                    size_t count) {
  ListArgs a{args, args ? count : 0};
  StringSink sink{out, out->size() + maxBytes, out->size()};
  if (format) Run(Dialect::Narrow, format, sink, a);
  return sink.len - (sink.max - maxBytes);
}

}  // namespace crt

// ---------------------------------------------------------------- entries

namespace {

// The C runtime's rule: the length when it fits (terminated if there is
// room), -1 when it does not. NULL with count 0 asks for the length.
int Bounded(WCHAR* buf, size_t count, const WCHAR* format, va_list args) {
  if (!format || (!buf && count != 0)) return -1;
  size_t n = crt::FormatWide(crt::Dialect::Crt, buf, buf ? count : 0, format, args);
  if (n > INT_MAX) return -1;
  if (!buf) return static_cast<int>(n);
  // With count 4, "abc" returns 3 and is terminated, "abcd" returns 4 without a terminator, and
  // "abcde" returns -1 with four characters stored.
  if (n < count) buf[n] = 0;
  return n <= count ? static_cast<int>(n) : -1;
}

// One line end is removed, "\n" or "\r\n"; of two newlines the first stays in the line.
void SendDebugLine(std::string line) {
  if (!line.empty() && line.back() == '\n') {
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  kern::DebugLine(line);
}

// A debug line longer than this is cut; the program's lines are short.
constexpr size_t kMaxDebugLine = 64 * 1024;

}  // namespace

int WINAPI wvsprintfW(LPWSTR buf, LPCWSTR format, va_list args) {
  kern::Tick();
  if (!buf) return 0;
  if (!format) {
    buf[0] = 0;
    return 0;
  }
  size_t n = crt::FormatWide(crt::Dialect::Wsprintf, buf, crt::kWsprintfLimit - 1, format, args);
  // The engine returns the untruncated length, so it is capped before it serves as index and
  // result; a cut text returns 1023, not -1.
  n = std::min(n, crt::kWsprintfLimit - 1);
  buf[n] = 0;
  return static_cast<int>(n);
}

int WINAPIV wsprintfW(LPWSTR buf, LPCWSTR format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = wvsprintfW(buf, format, ap);
  va_end(ap);
  return n;
}

int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* format, va_list args) {
  return Bounded(buf, count, format, args);
}

int _snwprintf(WCHAR* buf, size_t count, const WCHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = Bounded(buf, count, format, ap);
  va_end(ap);
  return n;
}

// Unlike _vsnwprintf it leaves the buffer terminated whenever it writes: with count 4, "abcd"
// stores "abc" and returns -1.
int vswprintf(WCHAR* buf, size_t count, const WCHAR* format, va_list args) {
  if (!buf || count == 0 || !format) return -1;
  size_t n = crt::FormatWide(crt::Dialect::Crt, buf, count - 1, format, args);
  if (n <= count - 1) {
    buf[n] = 0;
    return static_cast<int>(n);
  }
  buf[count - 1] = 0;
  return -1;
}

int swprintf(WCHAR* buf, size_t count, const WCHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = vswprintf(buf, count, format, ap);
  va_end(ap);
  return n;
}

int DebugPrintf(const char* format, ...) {
  kern::Tick();
  if (!format) return 0;
  std::string line;
  va_list ap;
  va_start(ap, format);
  size_t n = crt::FormatNarrow(&line, kMaxDebugLine, format, ap);
  va_end(ap);
  SendDebugLine(std::move(line));
  // Reports the formatted length, including a line end that is stripped and text beyond the limit.
  return static_cast<int>(std::min<size_t>(n, INT_MAX));
}

void WINAPI OutputDebugStringW(LPCWSTR text) {
  kern::Tick();
  if (!text) return;
  // The text is passed on as it is, so a '%' in it has no special meaning.
  SendDebugLine(crt::Utf8FromWide(text));
}
