// Fuzz target for the formatter: a format and arguments from the input go
// to wsprintfW's and _snwprintf's engine with a small buffer of exactly
// the given size (so AddressSanitizer sees any write past it), and to the
// entries themselves with the format as an argument.
//
// Input: byte 0 the buffer size, byte 1 selects dialect and entries, then
// UTF-16LE code units of the format up to a 0xFFFF unit, then arguments as
// groups of 9 bytes (a type byte and 8 bytes of value).
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crt/format.h"

namespace {

// Checks that must hold for every input; a fuzzer stops at the first that
// fails.
int Problems(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t cap = data[0] % 48;
  uint8_t mode = data[1];
  size_t i = 2;
  std::u16string format;
  for (; i + 1 < size; i += 2) {
    char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0xFFFF) {
      i += 2;
      break;
    }
    if (c == 0) c = u' ';  // the format is a C string
    format.push_back(c);
  }
  if (format.size() > 4096) format.resize(4096);
  std::string narrowFormat;
  for (char16_t c : format) narrowFormat.push_back(static_cast<char>(c & 0x7F ? c & 0x7F : ' '));

  static const char16_t kWide[] = u"w\u00E9\U0001F600";
  static const char kNarrow[] = "n\xE9";
  std::vector<crt::FormatArg> args;
  for (; i + 9 <= size && args.size() < 32; i += 9) {
    crt::FormatArg a;
    uint64_t bits;
    std::memcpy(&bits, data + i + 1, 8);
    switch (data[i] % 4) {
      case 0: a.type = crt::FormatArg::Type::Int; a.i = static_cast<int64_t>(bits); break;
      case 1: a.type = crt::FormatArg::Type::Double; std::memcpy(&a.d, &bits, 8); break;
      case 2: a.type = crt::FormatArg::Type::Wide; a.ws = bits & 1 ? kWide : format.c_str(); break;
      default: a.type = crt::FormatArg::Type::Narrow; a.ns = bits & 1 ? kNarrow : narrowFormat.c_str(); break;
    }
    args.push_back(a);
  }

  int problems = 0;
  crt::Dialect dialect = mode & 1 ? crt::Dialect::Crt : crt::Dialect::Wsprintf;
  // The engine: exactly `cap` units, and the same output as an unbounded run.
  std::unique_ptr<char16_t[]> small(new char16_t[cap]);
  size_t need = crt::FormatWide(dialect, small.get(), cap, format.c_str(), args.data(), args.size());
  size_t counted = crt::FormatWide(dialect, nullptr, 0, format.c_str(), args.data(), args.size());
  if (need != counted) ++problems;
  if (need <= 1 << 16) {
    std::vector<char16_t> whole(need + 1);
    crt::FormatWide(dialect, whole.data(), whole.size(), format.c_str(), args.data(), args.size());
    if (std::memcmp(whole.data(), small.get(), std::min(need, cap) * sizeof(char16_t)) != 0)
      ++problems;
  }
  std::string narrowOut;
  size_t narrowNeed = crt::FormatNarrow(&narrowOut, cap, narrowFormat.c_str(), args.data(), args.size());
  if (narrowOut.size() != std::min(narrowNeed, cap)) ++problems;

  // The entries, with the untrusted text as an argument and fuzzed sizes.
  int width = args.empty() ? 0 : static_cast<int>(args[0].i % 3000);
  int precision = args.size() < 2 ? -1 : static_cast<int>(args[1].i % 3000);
  std::unique_ptr<WCHAR[]> buf(new WCHAR[cap + 1]);
  int n = _snwprintf(buf.get(), cap, u"%*.*s|%d", width, precision, format.c_str(), width);
  if (n > static_cast<int>(cap) || n < -1) ++problems;
  if (n >= 0 && static_cast<size_t>(n) < cap && buf[n] != 0) ++problems;
  if (cap > 0) {
    n = swprintf(buf.get(), cap, u"%.*s", precision, format.c_str());
    if (n >= static_cast<int>(cap)) ++problems;
  }
  if (mode & 2) {
    std::unique_ptr<WCHAR[]> wbuf(new WCHAR[1024]);
    n = wsprintfW(wbuf.get(), u"%-*.*s%S", width, precision, format.c_str(), narrowFormat.c_str());
    if (n < 0 || n > 1023 || wbuf[n] != 0) ++problems;
  }
  return problems;
}

}  // namespace

// The entry for the plain unit test (and the fuzzer below): the number of
// checks that failed for this input.
int HalyardFuzzFormat(const uint8_t* data, size_t size) { return Problems(data, size); }

#ifdef HALYARD_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (HalyardFuzzFormat(data, size) != 0) std::abort();
  return 0;
}
#endif
