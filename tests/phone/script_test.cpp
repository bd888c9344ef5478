// The script language's parser, and the fuzz target's entry on nasty input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "phone/script/script.h"

using ::testing::HasSubstr;

// Checks the script parser from the outside: each test hands it text and compares the fields of
// the commands it fills in, or the line and reason of the error. No command is carried out, so no
// phone has to be booted. Most tests go through two helpers, one for a line that must give exactly
// one command and one for text that must be refused. The fuzz target's entry, declared here and
// defined elsewhere, has to be linked in, because the nasty-input test calls it directly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace s = phone::script;

namespace {

// Parses a line that must hold exactly one command. Failures are reported with EXPECT, so the test
// goes on; if nothing was parsed, a default Command comes back instead of an index into an empty
// vector.
s::Command One(const std::string& line) {
  s::Script script;
  s::ParseError error;
  EXPECT_TRUE(s::Parse(line, &script, &error)) << line << ": line " << error.line << ": " << error.reason;
  EXPECT_EQ(script.commands.size(), 1u) << line;
  return script.commands.empty() ? s::Command{} : script.commands[0];
}

// Parses text that must be refused and returns the reason; line may be null when the caller
// doesn't care where the error is. If the text parses after all, the failure is reported and the
// reason is whatever the parser left in the error.
std::string ErrorOf(const std::string& text, int* line = nullptr) {
  s::Script script;
  s::ParseError error;
  EXPECT_FALSE(s::Parse(text, &script, &error)) << text;
  if (line) *line = error.line;
  return error.reason;
}

TEST(ScriptParser, KeysAndTime) {
  auto c = One("press LSOFT");
  EXPECT_EQ(c.op, s::Op::Press);
  EXPECT_EQ(c.vk, 0x70);
  // Without a duration the key is held for 60 ms.
  EXPECT_EQ(c.ms, 60u);
  // Key names match in any case, and blanks and a trailing comment are dropped: source below keeps
  // "press star 250", as typed but trimmed.
  c = One("  press star 250   # held a while");
  EXPECT_EQ(c.vk, 0x77);
  EXPECT_EQ(c.ms, 250u);
  EXPECT_EQ(c.source, "press star 250");
  struct {
    const char* name;
    uint8_t vk;
  } keys[] = {{"0", '0'},     {"9", '9'},       {"POUND", 0x78}, {"UP", 0x26},    {"DOWN", 0x28},
              {"LEFT", 0x25}, {"RIGHT", 0x27},  {"ACTION", 0x0D}, {"BACK", 0x1B}, {"RSOFT", 0x71},
              {"TALK", 0x72}, {"END", 0x73},    {"HOME", 0x5B},  {"VOLUP", 0x75}, {"VOLDOWN", 0x76},
              {"POWER", 0xDF}};
  // Each name is checked both ways, name to code and code to name, so a key whose two mappings
  // disagree shows up here.
  for (const auto& k : keys) {
    EXPECT_EQ(One(std::string("down ") + k.name).vk, k.vk) << k.name;
    EXPECT_STREQ(s::KeyName(k.vk), k.name);
  }
  EXPECT_EQ(One("wait 1500").ms, 1500u);
  // inject takes VK_ names as well as numbers; VK_LWIN gives 0x5B, the same code that HOME has
  // above.
  c = One("inject VK_LWIN down");
  EXPECT_EQ(c.vk, 0x5B);
  EXPECT_EQ(c.inject, s::InjectAction::Down);
  EXPECT_EQ(One("inject 0xC6 tap").vk, 0xC6);
  // Decimal works as well as hex: 198 is 0xC6.
  EXPECT_EQ(One("inject 198 up").vk, 198);
  EXPECT_EQ(One("inject VK_F24 tap").vk, 0x87);
  EXPECT_EQ(One("inject VK_TSTAR tap").vk, 0x77);
  EXPECT_EQ(One("inject vk_a tap").vk, 'A');
  // 2004 is a leap year, so 29 February is accepted; the error cases below refuse the same day in
  // 2003.
  c = One("clock 2004-02-29 23:59:00");
  EXPECT_EQ(c.time.year, 2004);
  EXPECT_EQ(c.time.day, 29);
  EXPECT_EQ(c.time.minute, 59);
}

TEST(ScriptParser, StringsKeepBackslashes) {
  // A backslash before an ordinary character is kept, so paths can be written without doubling it.
  auto c = One(R"(launch "\Windows\notes.exe" "\My Documents\a.txt")");
  EXPECT_EQ(c.path, u"\\Windows\\notes.exe");
  EXPECT_TRUE(c.hasText);
  EXPECT_EQ(c.text, u"\\My Documents\\a.txt");
  // Only two pairs are escapes: backslash and quote give a quote, and two backslashes give one.
  // The text becomes say "hi" \o/.
  EXPECT_EQ(One(R"(type "say \"hi\" \\o/")").text, u"say \"hi\" \\o/");
  // No line break here: backslash and n stay two characters, so the text has four.
  EXPECT_EQ(One(R"(type "a\nb")").text, u"a\\nb");
  EXPECT_EQ(One(R"(type "#not a comment")").text, u"#not a comment");
  // The script is UTF-8 and the text UTF-16. The last character, U+1F4F1, takes four bytes in the
  // script and two units, D83D DCF1, in the text.
  EXPECT_EQ(One("type \"\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\xB1\"").text, u"\u00e9t\u00e9 \U0001F4F1");
  EXPECT_EQ(One(R"(file write "\a.txt" "")").text, u"");
  EXPECT_EQ(One(R"(launch \Windows\x.exe)").path, u"\\Windows\\x.exe");
  // hasText tells a launch without an argument from one whose argument is empty.
  EXPECT_FALSE(One(R"(launch "\Windows\x.exe")").hasText);
}

TEST(ScriptParser, RegistryCommands) {
  auto c = One(R"(reg set HKCU\ControlPanel\Volume Volume dword 0xFFFFFFFF)");
  EXPECT_EQ(c.op, s::Op::RegSet);
  EXPECT_EQ(c.reg.root, s::RegRoot::CurrentUser);
  EXPECT_EQ(c.reg.key, u"ControlPanel\\Volume");
  EXPECT_EQ(c.reg.name, u"Volume");
  EXPECT_EQ(c.reg.kind, s::RegKind::Dword);
  EXPECT_EQ(c.reg.dword, 0xFFFFFFFFu);
  // Negative values wrap to 32 bits, so -1 equals 0xFFFFFFFF; 0x100000000 is refused in the error
  // cases.
  EXPECT_EQ(One("reg set HKLM\\A N dword -1").reg.dword, 0xFFFFFFFFu);
  c = One(R"(reg set HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Shell\Rai\:MSStart "1" sz "appman.exe -s")");
  EXPECT_EQ(c.reg.root, s::RegRoot::LocalMachine);
  EXPECT_EQ(c.reg.key, u"SOFTWARE\\Microsoft\\Shell\\Rai\\:MSStart");
  EXPECT_EQ(c.reg.text, u"appman.exe -s");
  // multi takes the rest of the line as its strings, quoted or bare. An empty string counts as an
  // element, so there are three here, and the empty value name is kept as such.
  c = One(R"(reg set "HKCU\My Key" "" multi "A b" C "")");
  EXPECT_EQ(c.reg.key, u"My Key");
  EXPECT_EQ(c.reg.name, u"");
  ASSERT_EQ(c.reg.multi.size(), 3u);
  EXPECT_EQ(c.reg.multi[0], u"A b");
  EXPECT_EQ(c.reg.multi[2], u"");
  // With nothing after multi the list is empty, which is not the same as a list holding one empty
  // string.
  EXPECT_TRUE(One("reg set HKCU\\K Empty multi").reg.multi.empty());
  c = One(R"(reg delete HKCU\K)");
  EXPECT_FALSE(c.reg.hasName);
  // A backslash at the end of the key is dropped, giving K. An empty part in the middle of a key
  // is an error instead.
  c = One(R"(reg delete HKCU\K\ Name)");
  EXPECT_TRUE(c.reg.hasName);
  EXPECT_EQ(c.reg.key, u"K");
  EXPECT_EQ(One(R"(expect reg HKCU\K N absent)").reg.kind, s::RegKind::Absent);
  EXPECT_EQ(One(R"(expect reg HKCU\K N sz "x")").reg.text, u"x");
}

TEST(ScriptParser, Checks) {
  auto c = One(R"(expect window class=MSStart title="Start" visible)");
  EXPECT_EQ(c.op, s::Op::ExpectWindow);
  EXPECT_EQ(c.window.className, u"MSStart");
  EXPECT_TRUE(c.window.hasTitle);
  EXPECT_EQ(c.window.title, u"Start");
  EXPECT_EQ(c.state, s::State::Visible);
  // An empty title is still a condition; hasTitle is what separates it from a check that names no
  // title.
  c = One(R"(expect foreground class=DesktopExplorerWindow title="")");
  EXPECT_TRUE(c.window.hasTitle);
  EXPECT_EQ(c.window.title, u"");
  EXPECT_FALSE(One("expect foreground class=tray").window.hasTitle);
  c = One(R"(expect file "\My Documents\Notes.txt" exists size=42)");
  EXPECT_TRUE(c.hasSize);
  EXPECT_EQ(c.size, 42u);
  EXPECT_EQ(One(R"(expect process "home.exe" running)").text, u"home.exe");
  // none is stored as -1, apart from the icon numbers.
  EXPECT_EQ(One("expect tray-icon none").number, -1);
  EXPECT_EQ(One("expect tray-icon 101").number, 101);
  c = One("expect pixel 10 20 0x00FF00");
  EXPECT_EQ(c.x, 10);
  EXPECT_EQ(c.number, 0x00FF00);
  EXPECT_EQ(One("expect locked yes").state, s::State::Yes);
  EXPECT_EQ(One(R"(expect text class=Notes "hello")").text, u"hello");
  // wait-until wraps another check: the outer command carries the time-out, and the inner one, in
  // check, says what to wait for.
  c = One("wait-until window class=MSStart visible timeout 2000");
  EXPECT_EQ(c.op, s::Op::WaitUntil);
  EXPECT_EQ(c.ms, 2000u);
  ASSERT_TRUE(c.check);
  EXPECT_EQ(c.check->op, s::Op::ExpectWindow);
  // The word expect may stand before the inner check, and without a timeout the wait is 5000 ms.
  c = One("wait-until expect foreground class=Notes");
  EXPECT_EQ(c.ms, 5000u);
  EXPECT_EQ(c.check->op, s::Op::ExpectForeground);
  // These only have to parse into one command each; their fields aren't compared. Note battery
  // 255, which is accepted although 101 and 256 are refused.
  for (const char* later : {"screenshot \"a.png\"", "expect screen \"a.png\"", "expect clipboard \"x\"",
                            "expect volume 65535", "syscolor 5 0xFFFFFF", "battery 50 ac=1 temp=-15", "battery 255",
                            "memory 32768 16000", "volume 100", "call incoming", "call end",
                            "alert \"Hello\"", "dump tray", "dump windows"})
    One(later);
}

TEST(ScriptParser, ErrorsNameTheLineAndTheReason) {
  struct {
    const char* text;
    int line;
    const char* reason;  // a part of the reason
  } cases[] = {
      {"frobnicate", 1, "unknown command 'frobnicate'"},
      {"press\n", 1, "expected a key name"},
      {"# fine\npress NOKEY", 2, "unknown key 'NOKEY'"},
      {"press LSOFT 10 20", 1, "unexpected '20'"},
      {"wait", 1, "expected duration"},
      {"wait -5", 1, "not a valid duration"},
      {"wait 99999999999999999999", 1, "not a valid"},
      {"type \"unterminated", 1, "unterminated string"},
      {"type \"a\"b", 1, "blank after the closing quote"},
      {"type ab\"c\"", 1, "unexpected quote"},
      {"inject VK_NOPE tap", 1, "not a virtual key"},
      {"inject 0 tap", 1, "not a virtual key"},
      {"inject 255 tap", 1, "not a virtual key"},
      {"inject 0x41 sideways", 1, "expected down, up or tap"},
      {"clock 2003-02-29 10:00:00", 1, "no such date"},
      {"clock 2004-01-01 24:00:00", 1, "no such time"},
      {"clock 2004-1-1 10:00:00", 1, "expected a date"},
      {"reg set HKXX\\A N dword 1", 1, "unknown registry root"},
      {"reg set HKCU\\A\\\\B N dword 1", 1, "empty key name"},
      {"reg set HKCU\\A N qword 1", 1, "expected dword, sz or multi"},
      {"reg set HKCU\\A N dword 0x100000000", 1, "not a valid dword"},
      {"reg frob HKCU\\A", 1, "expected reg set or reg delete"},
      {"file attrib \"\\a\" xyz", 1, "not a valid attribute"},
      {"expect window title=\"x\" visible", 1, "expected class=NAME"},
      {"expect window class=x shown", 1, "expected visible|hidden|absent"},
      {"expect file \"\\a\" absent size=3", 1, "size= goes with exists"},
      {"expect nothing", 1, "unknown check 'nothing'"},
      {"expect", 1, "expected what to check"},
      {"wait-until press LSOFT", 1, "unknown check 'press'"},
      {"wait-until window class=x visible timeout soon", 1, "not a valid time-out"},
      {"dump everything", 1, "expected windows|tray|reg|processes"},
      {"call maybe", 1, "expected incoming|end"},
      {"battery 101", 1, "not a valid battery"},
      {"battery 256", 1, "not a valid battery"},
      {"memory 10 20", 1, "exceeds the total"},
      {"ok\n\nwait 1\nwait x", 1, "unknown command 'ok'"},
      {"wait 1\n\nwait x", 3, "not a valid"},
      {"type \"\xC3\x28\"", 1, "not valid UTF-8"},
      {"type \"a\x01" "b\"", 1, "control character"},
  };
  for (const auto& c : cases) {
    int line = 0;
    std::string reason = ErrorOf(c.text, &line);
    EXPECT_EQ(line, c.line) << c.text;
    // Only a part of the reason is compared, so the wording around it can change without breaking
    // the case.
    EXPECT_THAT(reason, HasSubstr(c.reason)) << c.text << " -> " << reason;
  }
}

TEST(ScriptParser, AScriptIsParsedWhole) {
  s::Script script;
  s::ParseError error;
  ASSERT_TRUE(s::Parse("# header\n\npress 1\r\nwait 10\n  # indented comment\nexpect locked no\n", &script, &error));
  // ASSERT, not EXPECT: the lines below index the commands and must not run if there are fewer.
  ASSERT_EQ(script.commands.size(), 3u);
  EXPECT_EQ(script.commands[0].line, 3);
  EXPECT_EQ(script.commands[1].line, 4);
  EXPECT_EQ(script.commands[2].line, 6);
  EXPECT_TRUE(s::IsCheck(script.commands[2].op));
  EXPECT_FALSE(s::IsCheck(script.commands[0].op));
  // The same Script is used again on purpose: parsing must drop the three commands from before,
  // and empty text is a valid script.
  EXPECT_TRUE(s::Parse("", &script, &error));
  EXPECT_TRUE(script.commands.empty());
}

TEST(ScriptParser, QuoteReadsBackAsTheSameText) {
  for (std::string text : {"plain", "", "\\", "\\\\", "a\\", "\"", "\\\"", "\\Windows\\notes.exe",
                           "end with \\\\", "mixed \\\" and \\\\\" ", "#x"}) {
    auto c = One("type " + s::Quote(text));
    EXPECT_EQ(s::Utf16ToUtf8(c.text), text);
  }
  // Reading back isn't enough here: a path must also stay readable, with its backslashes single.
  EXPECT_EQ(s::Quote("\\Windows\\a.exe"), "\"\\Windows\\a.exe\"");
}

TEST(ScriptParser, SurvivesNastyInput) {
  // The input with a zero byte inside is given its length, 11, since a plain literal would end at
  // that byte and leave just "press".
  std::vector<std::string> inputs = {
      "",
      "\n\n\n",
      std::string(1, '\0'),
      std::string("press\0LSOFT", 11),
      "\"",
      "\"\\",
      "type \"\\\"",
      "type \"\\",
      "=",
      "a=",
      "class=",
      "expect window class=\"",
      "expect window class= visible",
      "wait-until",
      "wait-until timeout 5",
      "wait-until timeout=5",
      "wait-until window class=a visible timeout=",
      "reg set",
      "reg set HKCU",
      "reg set HKCU\\",
      "reg set \\ N dword 1",
      "reg set HKCU\\a \"\" multi \"",
      std::string(100000, 'x'),
      std::string(100000, '"'),
      std::string(100000, '\\'),
      std::string(50000, '\n'),
      "type \"" + std::string(70000, 'a') + "\"",
      "\xFF\xFE\xFD",
      "\xEF\xBB\xBFpress 1",
      "type \"\xED\xA0\x80\"",
      "type \"\xF4\x90\x80\x80\"",
      "type \"\xC0\x80\"",
      "type \"\xE2\x82\"",
      "press 1 \xE2",
      "clock 9999-99-99 99:99:99",
      "clock 1600-12-31 00:00:00",
      "inject 0x tap",
      "inject 0xFFFFFFFFFFFFFFFFFF tap",
      "press 1 18446744073709551616",
      "expect pixel 1 2 0x1000000",
      "file attrib \"\\a\" 0x",
      "battery 50 ac=256",
      "battery 50 temp=99999999999999999999",
      "battery 50 ac=\"1\"",
      "expect file \"\\a\" exists size=-1",
      "expect file \"\\a\" exists size=99999999999999999999",
  };
  for (const auto& in : inputs) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(in.data()), in.size());
    s::Script script;
    s::ParseError error;
    // Which inputs fail is left open; what counts is that parsing returns, and that a failure
    // names a real line.
    if (!s::Parse(in, &script, &error)) {
      // The cut at 40 characters keeps the inputs of 100000 out of the message.
      EXPECT_GE(error.line, 1) << in.substr(0, 40);
    }
  }
}

}  // namespace

namespace {

TEST(ScriptParser, AByteOrderMarkFirstIsSkipped) {
  s::Script script;
  s::ParseError error;
  ASSERT_TRUE(s::Parse("\xEF\xBB\xBFpress HOME\nwait 10\n", &script, &error)) << error.reason;
  ASSERT_EQ(script.commands.size(), 2u);
  EXPECT_EQ(script.commands[0].vk, 0x5B);
  // The mark is gone from source as well, not just skipped when the key is read.
  EXPECT_EQ(script.commands[0].source, "press HOME");
  // Only at the very start: further in, it is a character of the line.
  int line = 0;
  EXPECT_FALSE(ErrorOf("wait 10\n\xEF\xBB\xBFpress HOME\n", &line).empty());
  EXPECT_EQ(line, 2);
}

TEST(ScriptParser, ExpectDebugTakesTheTextOfATraceLine) {
  s::Command c = One("expect debug \"Param: -mainbar\"");
  EXPECT_EQ(c.op, s::Op::ExpectDebug);
  EXPECT_EQ(c.text, u"Param: -mainbar");
  EXPECT_TRUE(s::IsCheck(c.op));
  // A text without blanks needs no quotes, and the timeout after it isn't taken as part of it.
  c = One("wait-until debug Ready... timeout 200");
  ASSERT_TRUE(c.check);
  EXPECT_EQ(c.check->op, s::Op::ExpectDebug);
  EXPECT_EQ(c.check->text, u"Ready...");
  EXPECT_THAT(ErrorOf("expect debug"), HasSubstr("the text of a trace line"));
}

}  // namespace
