// The registry fuzz target's entry over inputs that break .reg readers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Declared by hand with the arguments a fuzzer passes: a pointer and a length, with no terminator
// to rely on.
int HalyardFuzzRegistry(const uint8_t* data, size_t size);

namespace {

// Whether an input is accepted does not matter here. The test holds if the call comes back with 0,
// without a crash or an endless loop.
TEST(FuzzRegistry, NastyInputs) {
  // Inputs that start with this have a valid header and an open key, so the reader gets as far as
  // the value line that follows. The others break earlier, in the mark, the header or the key
  // line.
  const std::string head = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n";
  const std::vector<std::string> inputs = {
      "",
      "\xFF\xFE",
      "\xFF\xFE\x00",
      "\xEF\xBB",
      "REGEDIT4",
      "REGEDIT4\n[",
      "REGEDIT4\n[]",
      "REGEDIT4\n[\\]",
      "REGEDIT4\n[HKLM]",
      "REGEDIT4\n[HKLM\\\"]",
      "REGEDIT4\n[HKLM\\\"\\u00",
      "REGEDIT4\n[HKLM\\\"\\ud800\"]\n@=\"\\ud800\"",
      "REGEDIT4\n[HKLM\\a]]]]\n",
      "REGEDIT4\n[HKLM\\a\\b\\c\\d\\e\\f]\n[HKLM\\A\\B]\n\"x\"=hex(0):\n",
      head + "\"",
      head + "\"\\",
      head + "\"\\\"",
      head + "@",
      head + "@=",
      head + "@=\"",
      head + "@=hex",
      head + "@=hex(",
      head + "@=hex(ffffffff):",
      head + "@=hex(100000000):00",
      head + "@=hex:,",
      head + "@=hex:0,1,2,3,\\",
      head + "@=hex:0,1,\\\n\\\n\\\n",
      head + "@=dword:ffffffff\n@=DWORD:0\n@=dword:-1",
      head + "\"a\"=\"\\u0000\"\n",
      head + "\"\\u000a\\u000d\"=\"x\\u001f\"\n",
      head + "\"a\"=\"b\\\"\n",
      "REGEDIT4\r[HKLM\\x]\r\"a\"=dword:1\r\r\n",
      "REGEDIT4\n\\\n[HKLM\\x]\\\n",
      std::string("REGEDIT4\n[HKLM\\x\0y]\n", 21),
      "REGEDIT4\n[HKLM\\\xC0\x80]\n",
      "REGEDIT4\n[HKLM\\\xED\xA0\x80]\n",
      "REGEDIT4\n[HKLM\\\xF4\x90\x80\x80]\n",
      head + "\"" + std::string(20000, '\\') + "\"=\"\"\n",
      head + "@=hex:" + std::string(10000, ',') + "\n",
      "REGEDIT4\n[HKLM" + std::string(5000, '\\') + "]\n",
      [] {
        // A path of 200000 levels, far beyond the depth a registry key may have. Code that
        // recursed once for each level could run out of stack on it.
        std::string deep = "REGEDIT4\n[HKLM";
        for (int i = 0; i < 200000; ++i) deep += "\\k";
        return deep + "]\n";
      }(),
  };
  for (size_t i = 0; i < inputs.size(); ++i) {
    const auto* p = reinterpret_cast<const uint8_t*>(inputs[i].data());
    // The length comes from the string object, so zero bytes inside an input are passed on. The
    // message is cut to 80 characters because some inputs are huge.
    EXPECT_EQ(HalyardFuzzRegistry(p, inputs[i].size()), 0) << "input " << i << ": " << inputs[i].substr(0, 80);
  }
}

}  // namespace
