// Runs the fuzz target's entry over inputs that have hurt parsers before:
// it must return on each (the sanitizer build checks that it also stays
// inside its buffers).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// The entry point libFuzzer calls, declared here by hand. It needs C linkage to match the fuzz
// target's definition.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Makes a BMP from a 14-byte file header, a 40-byte info header and extra bytes of FF that serve
// as palette and pixels. Nothing is checked, so offBits and colours can contradict the real size.
// The pixels start right behind the headers at 54; 58 leaves room for one palette entry of four
// bytes, 62 for two and 118 for sixteen.
std::string Bmp(int32_t w, int32_t h, uint16_t bpp, uint32_t offBits, uint32_t colours,
                size_t extra) {
  std::string s = "BM";
  // Both helpers write the low byte first, as BMP files do, whatever the machine's own order.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) s += char(v >> (8 * i)); };
  auto u16 = [&](uint16_t v) { s += char(v); s += char(v >> 8); };
  u32(0); u16(0); u16(0); u32(offBits);
  // Header size, width, height, one plane, depth, and 0 for no compression. A negative height such
  // as -3 means rows stored from the top down.
  u32(40); u32(uint32_t(w)); u32(uint32_t(h)); u16(1); u16(bpp); u32(0);
  u32(0); u32(0); u32(0); u32(colours); u32(0);
  return s + std::string(extra, '\xFF');
}

// Writes just one directory entry whatever count says, so 0xFFFF promises entries that are not
// there. Header and entry take 6 + 16 bytes, which is why the callers pass 22 as the offset of the
// image.
std::string Ico(uint16_t count, uint32_t bytes, uint32_t offset, const std::string& image) {
  std::string s("\0\0\1\0", 4);
  s += char(count);
  s += char(count >> 8);
  for (int i = 0; i < 1; ++i) {
    s += std::string("\x10\x10\0\0\1\0\x20\0", 8);
    for (int k = 0; k < 4; ++k) s += char(bytes >> (8 * k));
    for (int k = 0; k < 4; ++k) s += char(offset >> (8 * k));
  }
  return s + image;
}

TEST(FuzzRc, NastyInputsReturn) {
  const std::string nul(1, '\0');
  // Without a limit, each bracket would cost a parser that calls itself another stack frame.
  std::string deep(5000, '(');
  std::string longLine(200000, 'A');
  std::string manyIncludes;
  for (int i = 0; i < 50; ++i) manyIncludes += "#include \"x.h\"\n";
  // A complete 40-byte image header for 16 pixels across at 32 bits, with no pixels behind it. Its
  // height is 32 because icons count the picture and its mask together.
  std::string icoHeader = std::string("\x28\0\0\0\x10\0\0\0\x20\0\0\0\1\0\x20\0", 16) +
                          std::string(24, '\0');
  // Mostly scripts cut off one token too early, then text that is not valid UTF-8, then arithmetic
  // that C++ leaves undefined: a product too large for 64 bits, the smallest number divided by -1,
  // a shift by 64, a remainder by 0. The pictures that follow lie about their size: 0xFFFFFFFF
  // colours at four bytes each do not fit in 32 bits.
  const std::string inputs[] = {
      "",
      nul,
      "\"",
      "L",
      "L\"",
      "\\",
      "\\\n",
      "/*",
      "/",
      "#",
      "#if",
      "#if (",
      "#if defined",
      "#if defined(",
      "#if 1 +",
      "#if 1 ? 2 : 3\n#endif",
      "#elif 1",
      "#define",
      "#define 1",
      "#define A\n#if A\n#endif",
      "#define A A A\nA",
      "#include",
      "#include \"",
      "#include \"\"",
      "#include <",
      "#include \"missing.h\"",
      "#include \"fuzz.rc\"",
      manyIncludes,
      "STRINGTABLE",
      "STRINGTABLE BEGIN",
      "STRINGTABLE BEGIN 1",
      "STRINGTABLE BEGIN 1,",
      "STRINGTABLE BEGIN 1 \"\\",
      "STRINGTABLE BEGIN 1 \"\\x",
      "STRINGTABLE BEGIN 1 \"\xF0\x9F\" END",
      "STRINGTABLE BEGIN 1 \"\xED\xA0\x80\" END",
      "STRINGTABLE BEGIN 1 \"\xF4\x90\x80\x80\" END",
      "STRINGTABLE BEGIN 1 L\"\\xFFFF\\0\" END",
      "STRINGTABLE BEGIN -1 \"x\" END",
      "STRINGTABLE BEGIN 0x7FFFFFFFFFFFFFFF * 2 \"x\" END",
      "STRINGTABLE BEGIN (-9223372036854775807 - 1) / -1 \"x\" END",
      "STRINGTABLE BEGIN 1 << 64 \"x\" END",
      "STRINGTABLE BEGIN 1 % 0 \"x\" END",
      "LANGUAGE",
      "LANGUAGE 1",
      "LANGUAGE 1,",
      "1",
      "1 ICON",
      "1 ICON \"\"",
      "1 ICON \"missing.pxa\"",
      deep,
      deep + "1" + std::string(5000, ')') + " ICON \"a\"",
      std::string(5000, '-') + "1 ICON \"a\"",
      std::string(5000, '!') + "1 ICON \"a\"",
      longLine,
      "\xEF\xBB\xBF",
      "\xEF\xBB",
      "\x01\x02\x03\xFF",
      // Pictures after the NUL.
      "1 ICON \"a\"" + nul + "pxa",
      "1 ICON \"a\"" + nul + "pxa 1",
      "1 ICON \"a\"" + nul + "pxa 1 1",
      "1 ICON \"a\"" + nul + "pxa 1 1\n",
      "1 ICON \"a\"" + nul + "pxa 1 1\nk",
      "1 ICON \"a\"" + nul + "pxa 1 1\nk \nk",
      "1 ICON \"a\"" + nul + "pxa 1 1\nk #\nk",
      "1 ICON \"a\"" + nul + "pxa 1024 1024\nk #000000\n",
      "1 ICON \"a\"" + nul + "pxa 99999999999 1\n",
      "1 ICON \"a\"" + nul + "pxa -1 -1\n",
      "1 BITMAP \"a\"" + nul + "BM",
      "1 BITMAP \"a\"" + nul + Bmp(1, 1, 8, 0xFFFFFFFF, 0, 0),
      "1 BITMAP \"a\"" + nul + Bmp(1, 1, 8, 54, 0xFFFFFFFF, 8),
      "1 BITMAP \"a\"" + nul + Bmp(1, 1, 8, 58, 1, 8),
      "1 BITMAP \"a\"" + nul + Bmp(1024, 1024, 32, 54, 0, 16),
      "1 BITMAP \"a\"" + nul + Bmp(-1, -1, 24, 54, 0, 16),
      "1 BITMAP \"a\"" + nul + Bmp(7, -3, 1, 62, 2, 64),
      "1 BITMAP \"a\"" + nul + Bmp(3, 3, 4, 118, 16, 64),
      "1 ICON \"a\"" + nul + std::string("\0\0\1\0", 4),
      "1 ICON \"a\"" + nul + Ico(0xFFFF, 0, 0, ""),
      "1 ICON \"a\"" + nul + Ico(1, 0xFFFFFFFF, 22, icoHeader),
      "1 ICON \"a\"" + nul + Ico(1, uint32_t(icoHeader.size()), 22, icoHeader),
      "1 ICON \"a\"" + nul + Ico(1, 8, 22, "\x89PNG\r\n\x1A\n"),
  };
  // The size is passed separately because inputs may contain NULs; the empty one arrives with size
  // 0.
  for (const std::string& in : inputs) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(in.data()), in.size());
  }
  // No result is compared: getting this far is the pass.
  SUCCEED();
}

}  // namespace
