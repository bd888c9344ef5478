// The resource compiler's front end on scripts held in memory, and the
// halyard-rc program itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "rc/picture.h"
#include "rc/script.h"

using ::testing::HasSubstr;

namespace {

using Files = std::map<std::string, std::string>;

// The map is copied into the returned function, so the reader outlives the argument. Paths are
// matched as exact strings, which means the tests also pin how the compiler joins a directory and
// a file name. A missing path gives false and leaves data alone.
rc::FileReader Reader(const Files& files) {
  return [files](const std::string& path, std::string* data) {
    auto it = files.find(path);
    if (it == files.end()) return false;
    *data = it->second;
    return true;
  };
}

// Two by two pixels: the line for "." makes it transparent, the line for k makes it black, and the
// two rows put black on one diagonal.
const char kArt[] = "pxa 2 2\n. transparent\nk #000000\nk.\n.k\n";

// The outcome of one compilation: ok says whether script or err is the part to look at.
struct Compiled {
  bool ok;
  rc::Script script;
  rc::Diagnostic err;
};

Compiled Compile(Files files, const std::string& script = "main.rc") {
  Compiled c;
  c.ok = rc::CompileScript(script, Reader(files), &c.script, &c.err);
  return c;
}

std::u16string OnlyString(const Compiled& c) {
  EXPECT_TRUE(c.ok) << c.err.Format();
  if (!c.ok || c.script.resources.empty()) return u"<none>";
  return c.script.resources.back().text;
}

// ---------------------------------------------------------------- rejects

TEST(ResourceCompiler, RejectsMalformedScriptsWithFileLineAndReason) {
  // 14 bytes, a whole BMP file header with the info header missing.
  const std::string bmpCut = std::string("BM") + std::string(12, '\0');
  struct Case {
    Files files;
    std::string file;
    int line;
    std::string reason;
  } cases[] = {
      {{{"main.rc", "1 ICON \"a.pxa"}}, "main.rc", 1, "unterminated string"},
      {{{"main.rc", "\nSTRINGTABLE\nBEGIN\n 1 \"x\"\n"}}, "main.rc", 2, "STRINGTABLE without END"},
      {{{"main.rc", "STRINGTABLE\n 1 \"x\"\nEND"}}, "main.rc", 2, "expected BEGIN after STRINGTABLE"},
      {{{"main.rc", "\n\nIDI_X ICON \"a.pxa\""}}, "main.rc", 3, "'IDI_X' is not defined"},
      {{{"main.rc", "1 DIALOG 0, 0, 10, 10"}}, "main.rc", 1, "resource type DIALOG is not supported"},
      {{{"main.rc", "1 PICTURE \"a.pxa\""}}, "main.rc", 1, "unknown resource type 'PICTURE'"},
      {{{"main.rc", "ICON \"a.pxa\""}}, "main.rc", 1, "expected a resource id before ICON"},
      {{{"main.rc", "1 ICON\n"}}, "main.rc", 1, "expected a quoted file name"},
      {{{"main.rc", "STRINGTABLE BEGIN\n 1 \"\\q\"\nEND"}}, "main.rc", 2, "unknown escape \\q"},
      {{{"main.rc", "STRINGTABLE BEGIN 1 \"\\x\" END"}}, "main.rc", 1, "\\x without hex digits"},
      {{{"main.rc", "STRINGTABLE BEGIN 1 \"\xC3(\" END"}}, "main.rc", 1, "not valid UTF-8"},
      {{{"main.rc", "STRINGTABLE BEGIN \"x\" END"}}, "main.rc", 1, "expected a number, found a string"},
      {{{"main.rc", "STRINGTABLE BEGIN\n1 \"a\"\n1 \"b\"\nEND"}}, "main.rc", 3,
       "string 1 is defined twice (first at main.rc:2)"},
      {{{"main.rc", "7 ICON \"a.pxa\"\n7 ICON \"a.pxa\""}, {"a.pxa", kArt}}, "main.rc", 2,
       "ICON 7 is defined twice"},
      {{{"main.rc", "70000 ICON \"a.pxa\""}}, "main.rc", 1, "id 70000 out of range (1..65535)"},
      {{{"main.rc", "0 BITMAP \"a.pxa\""}}, "main.rc", 1, "id 0 out of range"},
      {{{"main.rc", "(2 / (1 - 1)) ICON \"a.pxa\""}}, "main.rc", 1, "division by zero"},
      {{{"main.rc", "1 ICON \"gone.pxa\""}}, "main.rc", 1, "cannot open 'gone.pxa'"},
      {{{"main.rc", "\n#include \"gone.h\""}}, "main.rc", 2, "cannot open include file 'gone.h'"},
      {{{"main.rc", "#include gone.h"}}, "main.rc", 1, "#include needs \"file\" or <file>"},
      {{{"main.rc", "#ifdef A\n\n"}}, "main.rc", 1, "#if without #endif"},
      {{{"main.rc", "\n#endif"}}, "main.rc", 2, "#endif without #if"},
      {{{"main.rc", "#if 1\n#else\n#else\n#endif"}}, "main.rc", 3, "#else after #else"},
      {{{"main.rc", "#define F(x) x"}}, "main.rc", 1, "function-like macros are not supported"},
      {{{"main.rc", "#if 1\n#error no \"go\"\n#endif"}}, "main.rc", 2, "#error no \"go\""},
      {{{"main.rc", "#include \"ids.h\""}, {"ids.h", "#define A 1\n\n#bogus"}}, "ids.h", 3,
       "unknown directive #bogus"},
      {{{"main.rc", "#define A B\n#define B A\nA ICON \"a.pxa\""}}, "main.rc", 3,
       "'A' is not defined"},
      {{{"main.rc", "/* one\ntwo\n"}}, "main.rc", 1, "unterminated comment"},
      {{{"main.rc", "1 ICON foo.pxa"}}, "main.rc", 1, "unexpected '.'"},
      {{{"main.rc", "1 BITMAP \"a.ico\""}, {"a.ico", std::string("\0\0\1\0", 4)}}, "main.rc", 1,
       "a BITMAP needs a .bmp or .pxa file"},
      {{{"main.rc", "1 ICON \"a.bmp\""}, {"a.bmp", "BM"}}, "main.rc", 1, "an ICON needs"},
      {{{"main.rc", "1 ICON \"a.txt\""}, {"a.txt", "hello"}}, "main.rc", 1,
       "'a.txt' is not a .pxa, .bmp or .ico picture"},
      {{{"main.rc", "1 BITMAP \"a.bmp\""}, {"a.bmp", bmpCut}}, "main.rc", 1, "a.bmp: header is cut short"},
      // Errors inside a picture point into the picture.
      {{{"main.rc", "1 ICON \"a.pxa\""}, {"a.pxa", "pxa 2 2\nk #000000\nkk\nkkk\n"}}, "a.pxa", 4,
       "row is 3 keys wide, expected 2"},
      {{{"main.rc", "1 ICON \"a.pxa\""}, {"a.pxa", "pxa 2 1\nk #000000\nkq\n"}}, "a.pxa", 3,
       "unknown key 'q'"},
      {{{"main.rc", "1 ICON \"a.pxa\""}, {"a.pxa", "pxa 2 2\nk #00000\nkk\nkk\n"}}, "a.pxa", 2,
       "bad colour"},
      {{{"main.rc", "1 ICON \"a.pxa\""}, {"a.pxa", "pxa 2 2\nk #000000\nkk\n"}}, "a.pxa", 4,
       "found 1 rows, expected 2"},
      {{{"main.rc", "1 ICON \"a.pxa\""}, {"a.pxa", "pxa 2000 2\n"}}, "a.pxa", 1, "size out of range"},
      {{{"main.rc", "1 ICON \"a.pxa\""}, {"a.pxa", "pxa 1 1\nk #000000\nk #FFFFFF\nk\n"}}, "a.pxa", 3,
       "key 'k' defined twice"},
  };
  for (const Case& c : cases) {
    // Every case has a main.rc, so at() does not throw, and its text labels any failure below.
    SCOPED_TRACE(c.files.at("main.rc"));
    Compiled got = Compile(c.files);
    ASSERT_FALSE(got.ok);
    EXPECT_EQ(got.err.file, c.file);
    EXPECT_EQ(got.err.line, c.line);
    EXPECT_THAT(got.err.reason, HasSubstr(c.reason)) << got.err.reason;
    // rfind with position 0 matches only at the start, so the formatted message has to begin like
    // "main.rc:3: error: ", the shape that editors and build tools can follow.
    EXPECT_EQ(got.err.Format().rfind(c.file + ":" + std::to_string(c.line) + ": error: ", 0), 0u)
        << got.err.Format();
  }
}

// ---------------------------------------------------------------- accepts

TEST(ResourceCompiler, IdsAreExpressionsOfDefinesFromHeaders) {
  // The ids come out as follows: IDI_A is 100 and IDI_A + 1 is 101; IDS_B is 0x200 | 1 = 0x201,
  // plus 2 * 3 gives 0x207; 0x10 is 16, 010L is octal 8, and -1 + 2 is 1. The brackets in IDS_B
  // and the multiplication before the addition both matter to that sum. The comma after an id is
  // optional, the struct in the header is passed over, and the backslash in the picture's path
  // works as a slash.
  Files files = {
      {"res/main.rc",
       "#include \"ids.h\"\n"
       "#include <windows.h>\n"
       "#pragma code_page(65001)\n"
       "IDI_A ICON \"a.pxa\"\n"
       "(IDI_A + 1) ICON PRELOAD DISCARDABLE \"pics\\\\a.pxa\"\n"
       "STRINGTABLE { IDS_B + 2 * 3, \"x\" 0x10 \"y\" 010L \"z\" -1 + 2 \"w\" }\n"},
      {"res/ids.h",
       "#pragma once\n"
       "#ifndef IDS_H\n#define IDS_H\n"
       "#define IDI_A 100 // the first\n"
       "#define IDS_BASE 0x200\n"
       "#define IDS_B (IDS_BASE | \\\n 1)\n"
       "struct NotForRc { int x; };\n"
       "#endif\n"},
      {"res/a.pxa", kArt},
      {"res/pics/a.pxa", kArt},
  };
  // The script lies in res, and the names inside it are taken relative to that directory, not to
  // where the compiler runs.
  Compiled c = Compile(files, "res/main.rc");
  ASSERT_TRUE(c.ok) << c.err.Format();
  std::vector<std::pair<rc::ResourceKind, int>> got;
  for (const rc::Resource& r : c.script.resources) got.push_back({r.kind, r.id});
  using K = rc::ResourceKind;
  // Order counts as well: resources are kept as the script lists them.
  std::vector<std::pair<rc::ResourceKind, int>> want = {
      {K::Icon, 100}, {K::Icon, 101}, {K::String, 0x207}, {K::String, 16}, {K::String, 8},
      {K::String, 1}};
  EXPECT_EQ(got, want);
  // Files are listed in the order they are read. The reader has no windows.h, yet including it
  // succeeds and leaves no entry here.
  std::vector<std::string> filesRead = {"res/main.rc", "res/ids.h", "res/a.pxa", "res/pics/a.pxa"};
  EXPECT_EQ(c.script.files, filesRead);
}

// Once a branch has been taken, the others are skipped even if, like #elif 1, they would hold.
// Skipped text is not split into tokens, or the stray quotes under #else would be an error. An
// #error counts only in a branch that is compiled, and a name with no definition is 0 in a
// condition.
TEST(ResourceCompiler, ConditionsChooseWhatIsCompiled) {
  Files files = {{"main.rc",
                  "#define ON 1\n"
                  "#if defined(ON) && ON > 0\n"
                  "STRINGTABLE BEGIN 1 \"yes\" END\n"
                  "#elif 1\n"
                  "STRINGTABLE BEGIN 1 \"elif\" END\n"
                  "#else\n"
                  "anything at all ' \" \n"
                  "#endif\n"
                  "#ifndef ON\n"
                  "#error not reached\n"
                  "#elif UNKNOWN_IS_ZERO\n"
                  "#error not reached either\n"
                  "#else\n"
                  "STRINGTABLE BEGIN 2 \"else\" END\n"
                  "#endif\n"
                  "#undef ON\n"
                  "#ifdef ON\n"
                  "#error undef failed\n"
                  "#endif\n"}};
  Compiled c = Compile(files);
  ASSERT_TRUE(c.ok) << c.err.Format();
  // Exactly two strings: "yes" from the first group and "else" from the second. A branch compiled
  // by mistake would add a third or repeat id 1.
  ASSERT_EQ(c.script.resources.size(), 2u);
  EXPECT_EQ(c.script.resources[0].text, u"yes");
  EXPECT_EQ(c.script.resources[1].text, u"else");
}

// The literals are raw strings, so what stands between the brackets is what the script contains.
// Narrow \x escapes go through the ANSI code page, where 80 is the euro sign U+20AC, while in an L
// string the digits are the UTF-16 unit itself.
TEST(ResourceCompiler, StringEscapes) {
  struct Case {
    std::string literal;
    std::u16string text;
  } cases[] = {
      {R"("a\nb\tc")", u"a\nb\tc"},
      {R"("say ""hi""")", u"say \"hi\""},
      {R"("\"q\"")", u"\"q\""},
      {R"("back\\slash")", u"back\\slash"},
      {R"("\x41\x4a\x4B")", u"AJK"},
      {R"("\x41BC")", u"\x41" u"BC"},         // two digits at most
      {R"("\x80\x9f\xe9")", u"\u20AC\u0178\u00E9"},  // the ANSI code page
      {R"(L"\x263A\x41")", u"\u263A\x41"},    // four in wide strings
      {R"("\101\0")", std::u16string(u"A\0", 2)},
      {R"("// not /* a comment */")", u"// not /* a comment */"},
      {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", u"caf\u00E9 \U0001F600"},
      {R"("joined " "here")", u"joined here"},
      {R"("")", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    // Each literal becomes string 5 of a table of its own, so one case cannot change the result of
    // another.
    EXPECT_EQ(OnlyString(Compile({{"main.rc", "STRINGTABLE\nBEGIN\n 5 " + c.literal + "\nEND\n"}})),
              c.text);
  }
}

TEST(ResourceCompiler, LimitsStopRunawayInput) {
  // Each macro names the next one twice, so M0 would grow to 2^40 copies of M40, over a million
  // million tokens from 40 short lines. No macro refers back to itself, so a check for recursion
  // does not help; the size of the expansion has to be limited.
  std::string bomb;
  for (int i = 0; i < 40; ++i)
    bomb += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + " M" +
            std::to_string(i + 1) + "\n";
  bomb += "STRINGTABLE BEGIN M0 \"x\" END\n";
  // The header that includes itself twice would double the work at each level, so the first
  // include that is too deep must end the whole compilation. The 100000 brackets would otherwise
  // use up the stack, and the 23-digit number does not fit in 64 bits.
  struct Case {
    Files files;
    std::string reason;
  } cases[] = {
      {{{"main.rc", bomb}}, "too large after macro expansion"},
      {{{"main.rc", "#include \"main.rc\"\n"}}, "#include nests too deeply"},
      {{{"main.rc", "#include \"a.h\"\n"}, {"a.h", "#include \"a.h\"\n#include \"a.h\"\n"}},
       "#include nests too deeply"},
      {{{"main.rc", std::string(100000, '(') + "1 ICON \"a\""}}, "nests too deeply"},
      {{{"main.rc", "99999999999999999999999 ICON \"a\""}}, "bad number"},
  };
  for (const Case& c : cases) {
    Compiled got = Compile(c.files);
    // A failure leaves the loop, as the reason of a compilation that succeeded says nothing.
    ASSERT_FALSE(got.ok);
    EXPECT_THAT(got.err.reason, HasSubstr(c.reason)) << got.err.Format();
  }
}

// ---------------------------------------------------------------- pictures

TEST(ResourceCompiler, BinaryPicturesAreCheckedBeforeUse) {
  // A 2x1 24-bit BMP, then corrupted copies of it.
  auto bmp = [](int32_t w, int32_t h, uint16_t bpp, uint32_t compression, size_t bits) {
    // Builds the file field by field with the low byte first. The pixel offset is fixed at 54,
    // right behind the two headers, so there is no room for a palette: that is what makes the
    // 8-bit case fail.
    std::string s = "BM";
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) s += char(v >> (8 * i)); };
    auto u16 = [&](uint16_t v) { s += char(v); s += char(v >> 8); };
    u32(0); u16(0); u16(0); u32(54);
    u32(40); u32(uint32_t(w)); u32(uint32_t(h)); u16(1); u16(bpp); u32(compression);
    u32(0); u32(0); u32(0); u32(0); u32(0);
    s += std::string(bits, '\x7F');
    return s;
  };
  rc::Picture p;
  rc::PictureError err;
  // Two pixels of three bytes are 6, and BMP rows are padded to a multiple of four, so 8 bytes are
  // exactly enough. The good file comes first to show that the failures below are due to the one
  // thing each changes.
  ASSERT_TRUE(rc::DecodeBmp(bmp(2, 1, 24, 0, 8), &p, &err)) << err.reason;
  EXPECT_EQ(p.bpp, 24);
  // The padding is dropped on decoding: 6 bytes remain of the row's 8.
  EXPECT_EQ(p.pixels.size(), 6u);
  // INT32_MIN is there because a negative height is normally turned positive, and this one has no
  // positive counterpart in 32 bits. It must be refused as out of range before it is negated.
  struct Case {
    std::string data;
    std::string reason;
  } cases[] = {
      {bmp(2, 1, 24, 0, 5), "pixel data is cut short"},
      {bmp(2, 1, 16, 0, 8), "unsupported depth of 16 bits"},
      {bmp(2, 1, 24, 1, 8), "compressed bitmaps are not supported"},
      {bmp(5000, 1, 24, 0, 8), "out of range"},
      {bmp(2, INT32_MIN, 24, 0, 8), "out of range"},
      {bmp(0, 1, 24, 0, 8), "out of range"},
      {bmp(2, 1, 8, 0, 8), "palette is cut short"},
      {"BM", "not a BMP file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_FALSE(rc::DecodeBmp(c.data, &p, &err));
    EXPECT_THAT(err.reason, HasSubstr(c.reason)) << err.reason;
  }
  std::vector<rc::Picture> images;
  // Type 1, an icon, with one entry: 16 by 16, 24 bits, 0xFFFF bytes of image at offset 0x16. The
  // file is just these 22 bytes long, so the image would start at its very end.
  std::string ico("\0\0\1\0\1\0", 6);
  ico += std::string("\x10\x10\0\0\1\0\x18\0", 8) + std::string("\xFF\xFF\0\0\x16\0\0\0", 8);
  EXPECT_FALSE(rc::DecodeIco(ico, &images, &err));
  EXPECT_THAT(err.reason, HasSubstr("lies outside the file")) << err.reason;
  // Type 2 in the header means a cursor, which shares the layout of an icon file but is refused by
  // name.
  EXPECT_FALSE(rc::DecodeIco(std::string("\0\0\2\0\1\0", 6), &images, &err));
  EXPECT_THAT(err.reason, HasSubstr("cursor"));
}

// ---------------------------------------------------------------- the program

std::string RunRc(const std::string& args, int* status) {
  std::string command = std::string(HALYARD_RC) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  *status = pclose(pipe);
  return out;
}

TEST(ResourceCompiler, ProgramWritesTheTableAndADepfileOfEveryInput) {
  // The process id in the name keeps test runs at the same time out of each other's files.
  auto dir = std::filesystem::temp_directory_path() /
             ("halyard-rc-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string out = (dir / "t.cpp").string(), dep = (dir / "t.d").string();
  int status;
  // FIXTURE_DIR is joined to its neighbours by the compiler, so it has to be defined as a string
  // literal.
  std::string log = RunRc("--symbol TestTable --depfile " + dep + " -o " + out + " " FIXTURE_DIR
                        "/fixture.rc",
                        &status);
  // Without success there are no files to read, so the log is shown and the test ends.
  ASSERT_EQ(status, 0) << log;
  std::ifstream source(out);
  std::stringstream text;
  text << source.rdbuf();
  EXPECT_THAT(text.str(), HasSubstr("const gdi::ResourceTable* TestTable()"));
  std::ifstream depfile(dep);
  std::stringstream deps;
  deps << depfile.rdbuf();
  // The list includes files reached indirectly, such as the picture named by the nested script
  // sub/more.rc. A build that did not learn of one would not run the program again when it
  // changes.
  for (const char* f : {"fixture.rc", "ids.h", "palette8.bmp", "sizes.ico", "flag.pxa",
                        "sub/more.rc", "sub/pics/tiny.pxa"})
    EXPECT_THAT(deps.str(), HasSubstr(std::string(FIXTURE_DIR) + "/" + f)) << f;

  // A bad script: file:line and a reason, a failing status, no output.
  std::string bad = (dir / "bad.rc").string();
  std::ofstream(bad) << "STRINGTABLE\nBEGIN\n  1 \"open\n";
  // The first run wrote this same path; if it stayed, the later check that no output exists would
  // see the old file.
  std::filesystem::remove(out);
  log = RunRc("--symbol T -o " + out + " " + bad, &status);
  EXPECT_NE(status, 0);
  EXPECT_THAT(log, HasSubstr(bad + ":3: error: unterminated string")) << log;
  EXPECT_FALSE(std::filesystem::exists(out));
  // A symbol starting with a digit cannot name a C++ function. The script is bad as well, but the
  // log must still complain about the symbol.
  log = RunRc("--symbol 9bad -o " + out + " " + bad, &status);
  EXPECT_NE(status, 0);
  EXPECT_THAT(log, HasSubstr("not a C++ identifier")) << log;
  std::filesystem::remove_all(dir);
}

}  // namespace
