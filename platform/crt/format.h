// The formatter behind wsprintfW, _snwprintf, swprintf and DebugPrintf.
// Format strings may come from outside (resources, the registry, scripts):
// any format is safe, a truncated conversion at the end is dropped, an
// unknown one is written as its character, and nothing is written past the
// given capacity.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace crt {

enum class Dialect : uint8_t {
  Wsprintf,  // user32's wsprintfW: %s wide, no floating point
  Crt,       // the C runtime's wide formatters: %s wide, %f %e %g too
  Narrow,    // narrow printf (DebugPrintf): %s narrow, %S wide (as UTF-8)
};

// A prepared argument, for formats whose arguments are not known at
// compile time (tests, fuzzing). Each conversion takes the next argument
// converted to what it asks for: a number asked for as a string is NULL
// ("(null)"), a list that runs out gives 0 and NULL. So no format can read
// what was not passed.
struct FormatArg {
  enum class Type : uint8_t { Int, Double, Wide, Narrow };
  Type type = Type::Int;
  int64_t i = 0;
  double d = 0;
  const char16_t* ws = nullptr;
  const char* ns = nullptr;
};

// Wide output into buf[0..capacity). Returns the length the whole output
// needs, which may exceed capacity; no terminator is written.
size_t FormatWide(Dialect dialect, char16_t* buf, size_t capacity, const char16_t* format,
                  va_list args);
size_t FormatWide(Dialect dialect, char16_t* buf, size_t capacity, const char16_t* format,
                  const FormatArg* args, size_t count);

// Narrow output (UTF-8) appended to *out, keeping at most maxBytes of it.
// Returns the length the whole output needs.
size_t FormatNarrow(std::string* out, size_t maxBytes, const char* format, va_list args);
size_t FormatNarrow(std::string* out, size_t maxBytes, const char* format, const FormatArg* args,
                    size_t count);

}  // namespace crt
