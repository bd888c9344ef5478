// The fuzz target's entry over inputs chosen to hurt, in each of its modes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// libFuzzer calls its entry by this name and ships no header that declares it, so the test
// declares it by hand. C linkage has to match the definition, or the test does not link.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Writes each unit low byte first, so u"A" becomes the bytes 41 00. Nothing is converted or
// checked, which lets lone surrogates and NULs reach the entry unchanged.
std::string Utf16Bytes(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

TEST(FuzzPaths, NastyInputs) {
  std::vector<std::string> inputs = {
      "",
      std::string(1, '\0'),
      std::string("\xff\xfe\xfd", 3),
      std::string("\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80", 9),
      "halyard-attributes 1\n1 00000002 a.txt\n99999999999999999999999 - x\n2 - %zz\n"
      "3 - a/../b\n4 - /abs\n5 - a//b\n6 0000000 x\n7 - %41%00\n\r\n\n",
      "halyard-attributes 1\n18446744073709551615 FFFFFFFF " + std::string(5000, 'a') + "\n",
  };
  // Two entries hold a NUL in the middle and so are built with a length, 9 and 23 units; without
  // it the string would end at the NUL and the rest would never be tested.
  const std::u16string paths[] = {
      u"\\..\\outside\\secret.txt",
      u"\\out\\secret.txt",
      u"\\OUT\\secret.txt",
      u"\\Docs\\s.txt",
      u"\\Docs\\up\\outside\\secret.txt",
      u"\\Docs\\up\\*",
      u"\\out\\*",
      u"\\Docs\\*",
      u"\\docs\\a.txt",
      u"\\Docs\\Sub\\..\\..\\..",
      u"/tmp/../etc/passwd",
      u"\\\\?\\C:\\Windows",
      u"\\Docs\\a.txt\\..",
      u"\\Docs\\a.txt\\x",
      u"\\Docs\\\xD800",
      u"\\Docs\\\xDC00\xD800",
      std::u16string(u"\\Docs\0\\..", 9),
      u"*",
      u"\\*\\*",
      u"\\Docs\\" + std::u16string(300, u'*'),
      u"\\" + std::u16string(70000, u'\\'),
      std::u16string(100000, u'a'),
      u"\\" + std::u16string(255, u'x'),
      u"\\" + std::u16string(256, u'x'),
      u"\\" + std::u16string(120, u'\u00e9'),
      std::u16string(u"*a*a*a*a*a*a*a*a*a*a*b\0", 23) + std::u16string(5000, u'a'),
      u"?????????????????????????????????????",
      u"...\\....\\.....",
      u"CON",
      u"\\Docs\\a.txt:stream",
  };
  for (const auto& p : paths) inputs.push_back(Utf16Bytes(p));
  for (const auto& in : inputs) {
    // The mode travels as the first byte, 0 to 4, so even the empty input arrives as one byte.
    // Each input meets each mode, including those its bytes were not shaped for.
    for (uint8_t mode = 0; mode < 5; ++mode) {
      std::string data = std::string(1, static_cast<char>(mode)) + in;
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
  }
  // Only reaching here counts: the entry aborts on any broken rule.
  SUCCEED();
}

}  // namespace
