// The format fuzz target's entry over inputs that have broken formatters.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

int HalyardFuzzFormat(const uint8_t* data, size_t size);

namespace {

// Packs one input: the cap and mode bytes, the format as little-endian 16-bit units, the unit
// 0xFFFF as its end mark, then nine bytes per argument (a type byte and a little-endian 64-bit
// value). A "%d" with one argument takes 2 + 4 + 2 + 9 = 17 bytes.
std::vector<uint8_t> Input(uint8_t cap, uint8_t mode, const std::u16string& format,
                           const std::vector<std::pair<uint8_t, uint64_t>>& args = {}) {
  std::vector<uint8_t> in{cap, mode};
  for (char16_t c : format) {
    in.push_back(static_cast<uint8_t>(c));
    in.push_back(static_cast<uint8_t>(c >> 8));
  }
  in.push_back(0xFF);
  in.push_back(0xFF);
  for (auto [type, value] : args) {
    in.push_back(type);
    for (int i = 0; i < 8; ++i) in.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  return in;
}

TEST(FuzzFormat, NastyInputs) {
  const uint64_t kHuge = 0x7FFFFFFF;
  // The low 32 bits are the smallest 32-bit integer, whose negation overflows when a negative
  // width is turned positive.
  const uint64_t kNegative = 0xFFFFFFFF80000000ull;
  const uint64_t kNan = 0x7FF8000000000001ull;
  // The largest finite double, which has over 300 digits before the point.
  const uint64_t kBigDouble = 0x7FEFFFFFFFFFFFFFull;
  // The first three rows bypass Input and are cut short: no bytes, one byte, and two bytes with no
  // format or end mark.
  const std::vector<std::vector<uint8_t>> inputs = {
      {},
      {7},
      {0, 0},
      Input(0, 3, u"%"),
      Input(1, 3, u"%-"),
      Input(5, 1, u"%0*.*", {{0, kHuge}}),
      Input(5, 1, u"%*d", {{0, kNegative}, {0, 1}}),
      Input(9, 3, u"%999999999999999999999d"),
      Input(9, 3, u"%.99999999999s", {{2, 0}}),
      Input(3, 3, u"%I6%I%I64%I32d%ll%hh%L%w%z%j%t"),
      Input(4, 3, u"%s%S%s%S%s%S%s%S%s%S%s%S%s%S%s%S"),   // more than the arguments
      Input(4, 3, u"%s%S%c%C%d", {{1, kNan}, {0, 5}, {2, 0}, {3, 1}, {1, kBigDouble}}),
      Input(40, 1, u"%.5000f|%e|%a|%g", {{1, kBigDouble}, {1, kNan}, {1, 1}, {1, 0}}),
      Input(40, 1, u"%*.*f", {{0, kHuge}, {0, kHuge}, {1, kBigDouble}}),
      Input(2, 3, u"%n%n%p%#o%#.0o", {{0, 0}, {0, 0}}),
      Input(6, 3, u"\xD800%s\xDC00%c", {{2, 1}, {0, 0xD800}}),
      Input(47, 3, std::u16string(3000, u'%')),
      Input(47, 2, std::u16string(1500, u'x') + u"%s", {{2, 0}}),
      Input(0, 2, u"%1023s%1023s", {{0, 1000}, {0, 0}}),
  };
  // Only the return value is compared. The index in the message identifies the failing row.
  for (size_t i = 0; i < inputs.size(); ++i)
    EXPECT_EQ(HalyardFuzzFormat(inputs[i].data(), inputs[i].size()), 0) << "input " << i;
}

}  // namespace
