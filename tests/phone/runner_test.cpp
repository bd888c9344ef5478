// Scripts run on the booted phone: their output, their result, and
// recordings that replay.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

#include "phone/harness.h"
#include "phone/options.h"
#include "phone/phone.h"
#include "phone/script/runner.h"
#include "test_programs.h"

using ::testing::HasSubstr;

namespace h = phone::harness;
namespace s = phone::script;

namespace {

// Runs scripts on a booted phone and checks what they print, how their checks are counted and what
// state they leave behind; it also checks how the command line becomes a device configuration.
// RunText is the path most script tests take: parse, run into a memory stream, return the text
// with the counts. The Runner fixture gives each of its tests a phone of its own, while the
// Options tests boot none. Recordings go the other way round: harness calls become script text,
// which is parsed or run again.
struct Output {
  std::string text;
  s::RunResult result;
};

// Runs a script's text and returns what it printed.
Output RunText(const std::string& text) {
  s::Script script;
  s::ParseError error;
  EXPECT_TRUE(s::Parse(text, &script, &error)) << "line " << error.line << ": " << error.reason;
  char* buf = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&buf, &len);
  s::RunOptions options;
  options.out = out;
  Output o;
  o.result = s::Run(script, options);
  // The stream is closed before buf and len are read, because open_memstream settles them on a
  // flush or close. Reading sooner could lose the end of the output.
  std::fclose(out);
  o.text.assign(buf, len);
  std::free(buf);
  return o;
}

// A dump without its handle and id values, which differ from boot to boot.
std::string WithoutIds(const std::string& dump) {
  // Group 1 keeps the key and colon and the value turns into #, so "pid": 12 becomes "pid": #.
  // Values may be quoted or plain digits. The pattern itself contains )", which would end a plain
  // raw string, hence the re delimiter.
  static const std::regex ids(R"re(("(hwnd|owner|process|thread|pid)"\s*:\s*)("[^"]*"|\d+))re");
  return std::regex_replace(dump, ids, "$1#");
}

// One closing newline is dropped first, or the result would be empty. With a single line
// find_last_of returns npos, and npos + 1 wraps to 0, so the whole text comes back.
std::string LastLine(const std::string& text) {
  std::string t = text;
  if (!t.empty() && t.back() == '\n') t.pop_back();
  return t.substr(t.find_last_of('\n') + 1);
}

class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    // Scripts see this program as a window of class Echo_other, titled with the argument it was
    // launched with.
    h::RegisterTestProgram(u"\\Windows\\other.exe", phonetest::EchoMain);
    std::string error;
    ASSERT_TRUE(h::Boot({}, &error)) << error;
  }
  void TearDown() override { h::Shutdown(); }
};

TEST_F(Runner, FindsTheTrayAndReadsAndWritesTheRegistry) {
  // The five expect lines make up the count; reg set and reg delete add nothing to it when they
  // succeed. 0x2A is written and read back as 42, so both number forms are accepted.
  Output o = RunText(
      "expect window class=tray title=\"Tray\" visible\n"
      "expect reg HKCU\\ControlPanel\\Backlight ACTimeout dword 60\n"
      "reg set HKCU\\Software\\Test Count dword 0x2A\n"
      "expect reg HKCU\\Software\\Test Count dword 42\n"
      "reg set HKCU\\Software\\Test Name sz \"a \\\"b\\\"\"\n"
      "expect reg HKCU\\Software\\Test Name sz \"a \\\"b\\\"\"\n"
      "reg delete HKCU\\Software\\Test Count\n"
      "expect reg HKCU\\Software\\Test Count absent\n");
  EXPECT_EQ(o.result.passed, 5) << o.text;
  EXPECT_EQ(o.result.failed, 0) << o.text;
  EXPECT_EQ(s::ExitCode(o.result), 0);
  EXPECT_EQ(LastLine(o.text), "5 passed, 0 failed");
  EXPECT_THAT(o.text, HasSubstr("ok: window class=tray title=\"Tray\" visible\n")) << o.text;
  // The changes reach the device's registry file.
  EXPECT_TRUE(h::ExpectRegString(HKEY_CURRENT_USER, u"Software\\Test", u"Name", u"a \"b\"").ok);
}

TEST_F(Runner, AFailedCheckSaysWhatItGotAndTheScriptGoesOn) {
  Output o = RunText(
      "expect window class=NoSuchWindow visible\n"
      "# a comment\n"
      "expect reg HKCU\\ControlPanel\\Backlight ACTimeout dword 61\n"
      "expect foreground class=DesktopExplorerWindow\n");
  EXPECT_EQ(o.result.passed, 1) << o.text;
  EXPECT_EQ(o.result.failed, 2) << o.text;
  EXPECT_EQ(s::ExitCode(o.result), 1);
  EXPECT_THAT(o.text,
              HasSubstr("FAIL line 1: expected window class=NoSuchWindow visible, got absent\n"))
      << o.text;
  EXPECT_THAT(
      o.text,
      HasSubstr("FAIL line 3: expected reg HKCU\\ControlPanel\\Backlight ACTimeout dword 61, "
                "got dword 60 (0x3c)"))
      << o.text;
  EXPECT_EQ(LastLine(o.text), "1 passed, 2 failed");
}

TEST_F(Runner, CommandsThatCannotBeCarriedOutCountAsFailed) {
  // All five lines fail, one for each count: a plain command adds to the failures when it cannot
  // be carried out, just as a check does. The attribute 2 is printed back as 0x2.
  Output o = RunText(
      "launch \"\\Windows\\nothing.exe\"\n"
      "file delete \"\\No Such Folder\"\n"
      "expect text class=Notes \"x\"\n"
      "file attrib \"\\Nothing\" 2\n"
      "wait-until window class=NeverThere visible timeout 300\n");
  EXPECT_EQ(o.result.passed, 0) << o.text;
  EXPECT_EQ(o.result.failed, 5) << o.text;
  EXPECT_THAT(
      o.text,
      HasSubstr("FAIL line 1: expected launch \"\\Windows\\nothing.exe\" to start, got error 2"))
      << o.text;
  EXPECT_THAT(
      o.text,
      HasSubstr("FAIL line 3: expected text class=Notes \"x\", got no window of that class"))
      << o.text;
  EXPECT_THAT(o.text, HasSubstr("FAIL line 4: expected file attrib \"\\Nothing\" 0x2 to succeed"))
      << o.text;
  EXPECT_THAT(
      o.text,
      HasSubstr(
          "FAIL line 5: expected window class=NeverThere visible, got absent (waited 300 ms)"))
      << o.text;
}

TEST_F(Runner, WaitUntilWaitsOnThePhonesClock) {
  // Read before the script so that the last check measures phone time alone. The final wait of
  // 60000 ms is 60000000 in the microseconds of NowUs.
  uint64_t before = kern::NowUs();
  Output o = RunText(
      "launch \"\\Windows\\other.exe\" \"hello there\"\n"
      "wait-until foreground class=Echo_other title=\"hello there\" timeout 1000\n"
      "press HOME\n"
      "wait-until foreground class=DesktopExplorerWindow\n"
      "expect process \"other.exe\" running\n"
      "file write \"\\My Documents\\new.txt\" \"12345\"\n"
      "expect file \"\\My Documents\\new.txt\" exists size=5\n"
      "file attrib \"\\My Documents\\new.txt\" 3\n"
      "file delete \"\\My Documents\\Personal\"\n"
      "expect file \"\\My Documents\\Personal\" absent\n"
      "wait 60000\n");
  EXPECT_EQ(o.result.failed, 0) << o.text;
  // Two wait-until lines and three expect lines; the launch, key press, file commands and wait are
  // not counted when they succeed.
  EXPECT_EQ(o.result.passed, 5) << o.text;
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\new.txt"), 3u);
  // A minute of phone time passed, in no time.
  EXPECT_GE(kern::NowUs() - before, 60000000u);
}

TEST_F(Runner, ClockSetsThePhonesWallClock) {
  // 61 seconds after 15:59:00 is 16:00:01, so the wait carries through both the minute and the
  // hour.
  Output o = RunText("clock 2004-03-15 15:59:00\nwait 61000\n");
  EXPECT_EQ(o.result.failed, 0) << o.text;
  SYSTEMTIME st;
  GetLocalTime(&st);
  EXPECT_EQ(st.wHour, 16);
  EXPECT_EQ(st.wMinute, 0);
  EXPECT_EQ(st.wSecond, 1);
  EXPECT_EQ(st.wDayOfWeek, 1);  // a Monday
}

TEST_F(Runner, DumpsAreJsonOnTheOutput) {
  Output o = RunText("dump processes\ndump windows\ndump reg\n");
  EXPECT_EQ(o.result.failed, 0) << o.text;
  // JSON doubles the backslashes of a path and the C++ literal doubles them again, so four here
  // stand for one in the real path.
  EXPECT_THAT(o.text, HasSubstr("\"path\": \"\\\\Windows\\\\home.exe\"")) << o.text;
  EXPECT_THAT(o.text, HasSubstr("MSCProg")) << o.text;
  EXPECT_THAT(o.text, HasSubstr("BatteryTimeout")) << o.text;
}

TEST_F(Runner, ARecordingReplaysTheSameInputsAtTheSamePhoneTimes) {
  h::StartRecording();
  h::Launch(u"\\Windows\\other.exe");
  h::Wait(250);
  // A press is recorded as its parts: down, a wait for the time held, up. The 80 given here
  // appears as wait 80, and the press of 5 without a time gets wait 60. A tap of an injected key
  // has no wait between down and up.
  h::Press(VK_LWIN, 80);
  h::Wait(40);
  h::Inject(0xC1, s::InjectAction::Tap);
  h::Press('5');
  h::Type(u"hi \"there\"");
  std::string recorded = h::RecordedScript();
  EXPECT_THAT(recorded,
              HasSubstr("down HOME\nwait 80\nup HOME\nwait 40\ninject 0xc1 down\ninject 0xc1 up\n"
                        "down 5\nwait 60\nup 5\ntype \"hi \\\"there\\\"\"\n"))
      << recorded;
  s::Script script;
  s::ParseError error;
  // An ASSERT, because front() below must not be called on an empty command list.
  ASSERT_TRUE(s::Parse(recorded, &script, &error)) << error.reason;
  EXPECT_EQ(script.commands.front().op, s::Op::Clock);
}

TEST_F(Runner, TypingKeepsItsPlaceAmongTheKeys) {
  h::RegisterTestProgram(u"\\Windows\\typist.exe", phonetest::TypistMain);
  ASSERT_TRUE(h::Launch(u"\\Windows\\typist.exe").ok);
  // The title holds both pieces of text in order and one counted key, so the UP press did not
  // disturb the typing around it. The bytes C3 A9 are one accented letter in UTF-8.
  Output o = RunText(
      "type \"ab\"\n"
      "press UP\n"
      "type \"\xC3\xA9 \\\"c\\\"\"\n"
      "expect foreground class=Typist title=\"keys=1 ab\xC3\xA9 \\\"c\\\"\"\n");
  EXPECT_EQ(o.result.failed, 0) << o.text;
}

TEST_F(Runner, TheShellsChecks) {
  h::RegisterTestProgram(u"\\Windows\\editor.exe", phonetest::EditorMain);
  Output o = RunText(
      "launch \"\\Windows\\editor.exe\"\n"
      "type \"typed\"\n"
      "expect text class=Editor \"typed\"\n"
      "expect text class=Editor \"type\"\n"
      "expect clipboard \"\"\n"
      "expect tray-icon none\n"
      "expect tray-icon 101\n"
      "dump tray\n");
  EXPECT_EQ(o.result.passed, 3) << o.text;
  EXPECT_EQ(o.result.failed, 2) << o.text;
  EXPECT_THAT(o.text, HasSubstr("FAIL line 4: expected text class=Editor \"type\", got \"typed\""))
      << o.text;
  EXPECT_THAT(o.text, HasSubstr("FAIL line 7: expected tray-icon 101, got none")) << o.text;
  EXPECT_THAT(o.text, HasSubstr("\n[]\n")) << o.text;
}

TEST_F(Runner, InjectedKeysTakeTheKeyPath) {
  Output o = RunText(
      "launch \"\\Windows\\other.exe\"\n"
      "expect foreground class=Echo_other\n"
      "inject VK_TEND tap\n"
      "expect foreground class=DesktopExplorerWindow\n");
  EXPECT_EQ(o.result.failed, 0) << o.text;
  EXPECT_EQ(o.result.passed, 2) << o.text;
}

TEST_F(Runner, TheDevicesState) {
  // The full path is needed because RunText sets no script folder. getenv gives null for an unset
  // variable, which must not reach std::string.
  std::string png = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/runner-shot.png";
  // 30000 is 0x7530, and the registry value holds it in both halves: 0x75307530. Row 400 lies
  // below the screen's last row, so that check fails while the other four pass.
  Output o = RunText(
      "volume 30000\n"
      "expect volume 30000\n"
      "expect reg HKCU\\ControlPanel\\Volume Volume dword 0x75307530\n"
      "battery 40 ac=1 temp=250\n"
      "memory 16384 8000\n"
      "syscolor 5 0x00FF00\n"
      "expect locked no\n"
      "expect pixel 0 400 0x000000\n"
      "screenshot \"" + png + "\"\n"
      "expect screen \"" + png + "\"\n");
  EXPECT_EQ(o.result.passed, 4) << o.text;
  EXPECT_EQ(o.result.failed, 1) << o.text;
  EXPECT_THAT(o.text,
              HasSubstr("FAIL line 8: expected pixel 0 400 0x000000, got a point off the screen"))
      << o.text;
  EXPECT_EQ(GetSysColor(5), 0x00FF00u);
  FILE* f = std::fopen(png.c_str(), "rb");
  ASSERT_TRUE(f);
  unsigned char magic[4] = {};
  EXPECT_EQ(std::fread(magic, 1, 4, f), 4u);
  std::fclose(f);
  std::remove(png.c_str());
  // A PNG file starts with a byte that is not text, followed by the letters PNG.
  EXPECT_EQ(magic[1], 'P');
}

TEST_F(Runner, ARecordedSessionReplaysToTheSameState) {
  h::StartRecording();
  h::Launch(u"\\Windows\\other.exe", u"first");
  h::Wait(120);
  h::Press(VK_LWIN);
  // The space in the name and the quotes in the value make the recording prove its quoting when it
  // is parsed again.
  h::RegSetString(HKEY_CURRENT_USER, u"Software\\Rec", u"A name", u"some \"text\"");
  h::FileWrite(u"\\My Documents\\rec.txt", "recorded");
  h::Call(true);
  h::Wait(500);
  h::Press(VK_TEND, 200);
  h::Launch(u"\\Windows\\other.exe", u"second");
  h::Wait(1000);
  std::string recorded = h::RecordedScript();
  // The state is taken before Shutdown, while this phone still exists to be asked.
  std::string windows = h::DumpWindows(), processes = h::DumpProcesses(), reg = h::DumpReg();
  uint64_t now = kern::NowUs();
  h::Shutdown();

  // Set up again as in SetUp, so that the launches in the recording find their program on the
  // second phone. TearDown shuts that one down.
  h::RegisterTestProgram(u"\\Windows\\other.exe", phonetest::EchoMain);
  std::string error;
  ASSERT_TRUE(h::Boot({}, &error)) << error;
  Output o = RunText(recorded);
  EXPECT_EQ(o.result.failed, 0) << o.text << recorded;
  EXPECT_EQ(WithoutIds(h::DumpWindows()), WithoutIds(windows)) << recorded;
  EXPECT_EQ(WithoutIds(h::DumpProcesses()), WithoutIds(processes));
  // Guards the comparisons above: if the pattern stopped matching the dump's keys, this would fail
  // and point to the cause.
  EXPECT_THAT(WithoutIds(windows), HasSubstr("\"hwnd\":#")) << WithoutIds(windows);
  EXPECT_EQ(h::DumpReg(), reg);
  // Inputs on whole milliseconds replay at the very same phone times.
  EXPECT_EQ(kern::NowUs() / 1000, now / 1000);
}

TEST(Options, ReadsTheCommandLine) {
  phone::Options o;
  std::string error;
  ASSERT_EQ(phone::ParseOptions({"--headless", "--profile", "sp176", "--screen", "200x300", "--tray", "24",
                                 "--dpi", "192", "--small-icon", "32", "--no-alphablend", "--os-version",
                                 "5.1", "--zoom", "3", "--script", "a.phone", "--real-time", "--record",
                                 "r.phone", "--device", "/tmp/d"},
                                &o, &error),
            phone::OptionsResult::Run)
      << error;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.profile, "sp176");
  EXPECT_EQ(o.screenWidth, 200);
  EXPECT_EQ(o.screenHeight, 300);
  EXPECT_EQ(o.tray, 24);
  EXPECT_EQ(o.osMajor, 5u);
  EXPECT_EQ(o.osMinor, 1u);
  EXPECT_EQ(o.zoom, 3);
  EXPECT_EQ(o.deviceDir, "/tmp/d");
  // Parsing and configuring are two steps. The profile sp176 alone gives a width of 176 and a tray
  // of 20, but the explicit 200 and 24 win over it.
  kern::DeviceConfig config;
  ASSERT_TRUE(phone::ConfigFromOptions(o, &config, &error)) << error;
  EXPECT_EQ(config.screenWidth, 200);
  EXPECT_EQ(config.trayHeight, 24);
  EXPECT_EQ(config.dpi, 192);
  EXPECT_EQ(config.smallIcon, 32);
  EXPECT_FALSE(config.alphaBlend);
  EXPECT_EQ(config.osMajor, 5u);

  phone::Options profile;
  ASSERT_EQ(phone::ParseOptions({"--profile", "sp176"}, &profile, &error), phone::OptionsResult::Run);
  // The config filled above is reused, so this also shows that the earlier 200 and 24 are
  // overwritten.
  ASSERT_TRUE(phone::ConfigFromOptions(profile, &config, &error));
  EXPECT_EQ(config.screenWidth, 176);
  EXPECT_EQ(config.trayHeight, 20);

  phone::Options help;
  EXPECT_EQ(phone::ParseOptions({"--help"}, &help, &error), phone::OptionsResult::Help);
}

TEST(Options, RefusesWhatItDoesNotKnow) {
  // Besides unknown names, the cases cover missing values, malformed or out-of-range numbers, a
  // tray as tall as the screen (100 of 100) and options that exclude each other, such as --fresh
  // with --device.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--frobnicate"}, {"-x"}, {"headless"}, {"--profile", "vga"}, {"--profile"}, {"--screen", "240"},
           {"--screen", "0x320"}, {"--tray", "-1"}, {"--screen", "100x100", "--tray", "100"},
           {"--os-version", "5"}, {"--zoom", "0"}, {"--dpi", "lots"}, {"--fresh", "--device", "/tmp/x"},
           {"--script"}}) {
    phone::Options o;
    std::string error;
    EXPECT_EQ(phone::ParseOptions(args, &o, &error), phone::OptionsResult::Error) << args[0];
    EXPECT_FALSE(error.empty());
  }
  phone::Options o;
  std::string error;
  phone::ParseOptions({"--bogus"}, &o, &error);
  EXPECT_EQ(error, "unknown option '--bogus' (see --help)");
}

TEST(Options, TheDefaultDeviceLivesInTheUsersDataFolder) {
  // Copied into a string at once, since setenv and unsetenv may invalidate the pointer that getenv
  // returned.
  std::string saved = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(phone::DefaultDeviceDir(), "/data/home/halyard-phone/device");
  // With this variable gone the folder is worked out from HOME instead, which the next check
  // relies on.
  unsetenv("XDG_DATA_HOME");
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(phone::DefaultDeviceDir(), "/home/someone/.local/share/halyard-phone/device");
  setenv("HOME", home.c_str(), 1);
  if (!saved.empty()) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
