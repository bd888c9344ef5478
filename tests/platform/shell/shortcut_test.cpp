// The CE shortcut form and the home screen's launch line: tables of good
// and malformed lines, and the fuzz target's entry over nasty inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/internal.h"
#include "shell/shell.h"

// Runs tables of lines through the shell's shortcut and launch line parsers and compares every
// output, including those of refused lines, which must come back empty. Made shortcuts are parsed
// again to show that target and arguments survive the round trip, and file bytes are decoded from
// three encodings. The last test passes raw bytes to the fuzz target, declared here with C
// linkage, and asks that it return 0 on each of them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

struct ShortcutCase {
  std::u16string text;
  bool ok;
  std::u16string target, args, icon;
};

TEST(Shortcut, ParsesTheCeForm) {
  const ShortcutCase cases[] = {
      {u"22#\"\\Windows\\notes.exe\"", true, u"\\Windows\\notes.exe", u"", u""},
      {u"20#\\Windows\\notes.exe", true, u"\\Windows\\notes.exe", u"", u""},
      // N is not checked.
      {u"1#\\Windows\\notes.exe", true, u"\\Windows\\notes.exe", u"", u""},
      {u"999999999999999999999#x.exe", true, u"x.exe", u"", u""},
      // Blanks need quotes; the arguments are the rest after one blank, verbatim.
      {u"40#\"\\Program Files\\Halyard\\halyard.exe\" -a  \"b c\" ", true,
       u"\\Program Files\\Halyard\\halyard.exe", u"-a  \"b c\" ", u""},
      {u"9#a.exe  two", true, u"a.exe", u" two", u""},
      {u"9#\\Program Files\\x.exe", true, u"\\Program", u"Files\\x.exe", u""},
      // The icon part follows the target, before the arguments.
      {u"40#\"\\Windows\\calc.exe\"?\\Windows\\calc.exe,-101 -s", true, u"\\Windows\\calc.exe",
       u"-s", u"\\Windows\\calc.exe,-101"},
      {u"30#\\Windows\\calc.exe?calc.exe,2", true, u"\\Windows\\calc.exe", u"", u"calc.exe,2"},
      // Shell names.
      {u"6#:MSPIE", true, u":MSPIE", u"", u""},
      {u"21#:MSPIE http://a.b/?c d", true, u":MSPIE", u"http://a.b/?c d", u""},
      // Only the first line counts; a byte order mark is no part of it.
      {u"5#a.exe\r\n9#b.exe", true, u"a.exe", u"", u""},
      {u"\xFEFF" u"5#a.exe", true, u"a.exe", u"", u""},
      {u"5#  a.exe x", true, u"a.exe", u"x", u""},
      // An unclosed quote runs to the end of the line.
      {u"9#\"a b.exe", true, u"a b.exe", u"", u""},
      // Malformed: no digits#, or an empty target.
      {u"", false, u"", u"", u""},
      {u"#\\Windows\\notes.exe", false, u"", u"", u""},
      {u"22\\Windows\\notes.exe", false, u"", u"", u""},
      {u"x22#\\Windows\\notes.exe", false, u"", u"", u""},
      {u" 22#\\Windows\\notes.exe", false, u"", u"", u""},
      {u"22#", false, u"", u"", u""},
      {u"22#\"\"", false, u"", u"", u""},
      {u"22#\"\" -x", false, u"", u"", u""},
      {u"22#   ", false, u"", u"", u""},
      {u"22#?icon,1 args", false, u"", u"", u""},
      {u"\r\n22#a.exe", false, u"", u"", u""},
      {u"12", false, u"", u"", u""},
  };
  for (const auto& c : cases) {
    // The outputs start as junk, so a refused line passes only if the parser clears all three.
    std::u16string target = u"junk", args = u"junk", icon = u"junk";
    // Cuts each character to one byte, which is enough for a readable trace.
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(shell::ParseShortcut(c.text, &target, &args, &icon), c.ok);
    EXPECT_EQ(target, c.target);
    EXPECT_EQ(args, c.args);
    EXPECT_EQ(icon, c.icon);
  }
}

TEST(Shortcut, MadeShortcutsParseBack) {
  // The targets hold what would end an unquoted target: "a b.txt" has a blank and "x?y" a question
  // mark, so quotes are needed for them to come back whole.
  for (std::u16string target : {u"\\Windows\\notes.exe", u"\\My Documents\\a b.txt", u":MSStart", u"x?y"}) {
    std::u16string t, a, i;
    ASSERT_TRUE(shell::ParseShortcut(shell::MakeShortcut(target, u"  -v \"q\""), &t, &a, &i));
    EXPECT_EQ(t, target);
    // Both leading blanks survive, since the parser drops just the one blank that separates target
    // and arguments.
    EXPECT_EQ(a, u"  -v \"q\"");
  }
  // 18 characters of path and two quotes make the 20.
  EXPECT_EQ(shell::MakeShortcut(u"\\Windows\\notes.exe"), u"20#\"\\Windows\\notes.exe\"");
}

TEST(Shortcut, DecodesUtf16Utf8AndLatin1) {
  std::u16string out;
  // The length 8 is given because the text holds zero bytes, at which a plain C string would end.
  // The byte order mark takes two bytes and the three characters two each.
  ASSERT_TRUE(shell::DecodeText(std::string("\xFF\xFE" "5\0#\0a\0", 8), &out));
  EXPECT_EQ(out, u"5#a");
  // The literal is split after the mark because the hex escape would otherwise take in the digit
  // 3. C3 A9 is the UTF-8 form of U+00E9.
  ASSERT_TRUE(shell::DecodeText("\xEF\xBB\xBF" "3#\xC3\xA9", &out));
  EXPECT_EQ(out, u"3#\u00E9");
  ASSERT_TRUE(shell::DecodeText("3#\xE9", &out));  // not UTF-8: Latin-1
  EXPECT_EQ(out, u"3#\u00E9");
}

struct LaunchCase {
  std::u16string line;
  bool ok;
  std::u16string program, args;
};

// A program name without a folder is looked for in \Windows, while one that starts with a
// backslash stays as it is. As in a shortcut, an unclosed quote runs to the end of the line.
TEST(LaunchLine, SplitsProgramAndParameters) {
  const LaunchCase cases[] = {
      {u"appman.exe -s BootApps :MSStart tpcutil.dll AMStart", true, u"\\Windows\\appman.exe",
       u"-s BootApps :MSStart tpcutil.dll AMStart"},
      {u"\"\\Program Files\\Halyard\\halyard.exe\" -start", true,
       u"\\Program Files\\Halyard\\halyard.exe", u"-start"},
      {u"\"\\Program Files\\Halyard\\halyard.exe\"", true, u"\\Program Files\\Halyard\\halyard.exe", u""},
      // The parameters are the rest after one blank, verbatim.
      {u"\\Windows\\a.exe  two  \"three\" ", true, u"\\Windows\\a.exe", u" two  \"three\" "},
      {u"\"notes.exe\" x", true, u"\\Windows\\notes.exe", u"x"},
      {u"  a.exe b", true, u"\\Windows\\a.exe", u"b"},
      {u"\"\\My Documents\\a b", true, u"\\My Documents\\a b", u""},
      {u"", false, u"", u""},
      {u"   ", false, u"", u""},
      {u"\"\" args", false, u"", u""},
  };
  for (const auto& c : cases) {
    std::u16string program = u"junk", args = u"junk";
    SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
    EXPECT_EQ(shell::ParseLaunchLine(c.line, &program, &args), c.ok);
    EXPECT_EQ(program, c.program);
    EXPECT_EQ(args, c.args);
  }
}

// Writes the low byte first and adds no byte order mark, so U+D800 becomes 00 D8.
std::string Utf16Bytes(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

TEST(FuzzShortcut, NastyInputs) {
  // Covers cut-off and doubled marks, unclosed quotes, very long digits and targets, and bytes
  // that are not valid UTF-8. Inputs with zero bytes are built with a length, or they would end
  // early.
  std::vector<std::string> inputs = {
      "",
      std::string(1, '\0'),
      "#",
      "0#",
      "1#\"",
      "1#?",
      "1#\"?\"?",
      "1#\"a\"?",
      "1#a? ",
      "99#\"" + std::string(100000, 'a'),
      std::string(5000, '9') + "#x",
      "3#a\xff\xfe\xc0\xaf",
      std::string("\xFF\xFE", 2),
      std::string("\xFF\xFE\x00", 3),
      std::string("\xFF\xFE\x00\xD8\x00\xDC", 6),
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBF\xEF\xBB\xBF" "1#a",
      "12#\"a\r\nb\" c",
      "\"",
      "\"\" \"",
      " \" ",
  };
  // U+D800 and U+DFFF stand here without their partners, which is not valid UTF-16.
  inputs.push_back(Utf16Bytes(u"22#\"\\Windows\\notes.exe\"?\xD800,1 \xDFFF"));
  inputs.push_back(Utf16Bytes(std::u16string(3000, u'"')));
  for (const auto& in : inputs) {
    // Some inputs are 100000 characters long, so the trace shows the first 40.
    SCOPED_TRACE(in.substr(0, 40));
    // The entry gets a pointer and a size and must go by the size, since inputs may hold zero
    // bytes or be empty.
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(in.data()), in.size()), 0);
  }
}

}  // namespace
