// What scripts tell a tester: pictures found and written beside the script,
// the pictures a failing screen check leaves, trace lines, and the causes
// of file and registry commands that fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "kernel/kernel.h"
#include "phone/harness.h"
#include "phone/input.h"
#include "phone/script/runner.h"

using ::testing::HasSubstr;

namespace h = phone::harness;
namespace s = phone::script;
namespace fs = std::filesystem;

namespace {

// Runs short scripts on a freshly booted phone and checks the exact text they print and the files
// they leave. RunIn parses a script, runs it against a given script folder and returns the printed
// text with the pass and fail counts. The fixture boots the phone while the process stands in a
// different folder from the script's, so a picture written to the wrong place shows up.
struct Output {
  std::string text;
  s::RunResult result;
};

Output RunIn(const std::string& dir, const std::string& text) {
  s::Script script;
  s::ParseError error;
  // An EXPECT, since ASSERT macros need a function that returns void. After a parse error the run
  // still goes ahead with whatever Parse left in the script.
  EXPECT_TRUE(s::Parse(text, &script, &error)) << "line " << error.line << ": " << error.reason;
  char* buf = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&buf, &len);
  s::RunOptions options;
  options.out = out;
  options.scriptDir = dir;
  Output o;
  o.result = s::Run(script, options);
  // The close must come first: open_memstream brings buf and len up to date on a flush or close.
  // The buffer is malloc'd and belongs to the caller, hence the free after the copy.
  std::fclose(out);
  o.text.assign(buf, len);
  std::free(buf);
  return o;
}

bool Exists(const std::string& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0;
}

class RunnerOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/halyard-runner-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    dir_ = tmpl;
    fs::create_directory(dir_ + "/elsewhere");
    char cwd[4096];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    cwd_ = cwd;
    // The current folder is not the script's.
    ASSERT_EQ(::chdir((dir_ + "/elsewhere").c_str()), 0);
    std::string error;
    ASSERT_TRUE(h::Boot({}, &error)) << error;
  }
  // The process returns to its first folder before the temporary tree goes, or later tests would
  // start in a folder that no longer exists.
  void TearDown() override {
    h::Shutdown();
    kern::SetDebugSink(nullptr);
    ASSERT_EQ(::chdir(cwd_.c_str()), 0);
    fs::remove_all(dir_);
  }
  std::string dir_, cwd_;
};

TEST_F(RunnerOutput, RelativePicturesAreBesideTheScript) {
  Output o = RunIn(dir_, "screenshot \"shot.png\"\nexpect screen \"shot.png\"\n");
  EXPECT_EQ(o.result.failed, 0) << o.text;
  EXPECT_TRUE(Exists(dir_ + "/shot.png"));
  EXPECT_FALSE(Exists(dir_ + "/elsewhere/shot.png"));
  // The check names the whole path of what it read.
  EXPECT_THAT(o.text, HasSubstr("ok: screen \"" + dir_ + "/shot.png\"")) << o.text;
  // A script run from its own folder by a relative name finds the same.
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  o = RunIn(".", "expect screen \"shot.png\"\n");
  EXPECT_EQ(o.result.failed, 0) << o.text;
}

TEST_F(RunnerOutput, AFailingScreenCheckLeavesTheActualPictureAndTheDifference) {
  // The expected picture: the screen as it is, but for one pixel.
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  // The local int h does not get in the way here: a name before :: is looked up among namespaces,
  // types and templates, so h still means the harness.
  h::Settle();
  w = gdi::ScreenWidth();
  h = gdi::ScreenHeight();
  pixels.assign(gdi::ScreenPixels(), gdi::ScreenPixels() + static_cast<size_t>(w) * h);
  uint32_t original = pixels[10 * w + 20] & 0xFFFFFF;
  // Flipping all 24 colour bits makes the pixel differ whatever it was: 0x102030 becomes 0xEFDFCF.
  // At a width of 240, column 20 of row 10 is index 2420.
  pixels[10 * w + 20] = original ^ 0x00FFFFFF;
  std::string why;
  ASSERT_TRUE(gdi::SavePixelsPng(dir_ + "/home.png", w, h, pixels.data(), &why)) << why;

  Output o = RunIn(dir_, "expect screen \"home.png\"\n");
  EXPECT_EQ(o.result.failed, 1) << o.text;
  std::string actual = dir_ + "/home.actual.png", diff = dir_ + "/home.diff.png";
  EXPECT_THAT(o.text, HasSubstr("FAIL line 1: expected screen \"" + dir_ +
                                "/home.png\", got 1 pixels differ; first at (20, 10)"))
      << o.text;
  EXPECT_THAT(o.text, HasSubstr("actual: " + actual + ", difference: " + diff)) << o.text;

  int aw = 0, ah = 0, dw = 0, dh = 0;
  std::vector<uint32_t> got, difference;
  ASSERT_TRUE(gdi::LoadPng(actual, &aw, &ah, &got, &why)) << why;
  ASSERT_EQ(aw, 240);
  ASSERT_EQ(ah, 320);
  EXPECT_EQ(got[10 * 240 + 20] & 0xFFFFFF, original);
  ASSERT_TRUE(gdi::LoadPng(diff, &dw, &dh, &difference, &why)) << why;
  ASSERT_EQ(dw, 240);
  // The differing pixel red (B,G,R,X in memory), the rest faint.
  EXPECT_EQ(difference[10 * 240 + 20] & 0xFFFFFF, 0xFF0000u);
  // The pixel at (100, 200) stands for the unchanged rest; a low byte of 192 or more means its
  // blue is light.
  uint32_t other = difference[200 * 240 + 100] & 0xFFFFFF;
  EXPECT_NE(other, 0xFF0000u);
  EXPECT_GE(other & 0xFF, 192u);
}

TEST_F(RunnerOutput, TheScreenshotKeyIsRecordedAsAScreenshot) {
  h::StartRecording();
  h::Wait(100);
  phone::input::Screenshot();  // F12 in the window
  h::Wait(50);
  phone::input::Screenshot();
  std::string recorded = h::RecordedScript();
  EXPECT_THAT(
      recorded,
      HasSubstr(
          "wait 100\nscreenshot \"screenshot-1.png\"\nwait 50\nscreenshot \"screenshot-2.png\"\n"))
      << recorded;
  // In the current folder, the first numbers not taken.
  EXPECT_TRUE(Exists(dir_ + "/elsewhere/screenshot-1.png"));
  EXPECT_TRUE(Exists(dir_ + "/elsewhere/screenshot-2.png"));
}

TEST_F(RunnerOutput, ExpectDebugLooksAtTheLinesSinceTheLastOne) {
  h::CaptureDebug();
  kern::DebugLine("Param: -mainbar");
  kern::DebugLine("Ready...");
  // A passing check uses up the line it matched, a failing one uses up nothing. Check 2 therefore
  // sees "Ready..." alone and fails, yet check 3 still finds that line.
  Output o = RunIn(dir_,
                   "expect debug \"Param:\"\n"
                   "expect debug \"Param:\"\n"   // that line was taken
                   "expect debug \"Ready\"\n"    // a later line still counts
                   "expect debug \"Ready\"\n");  // nothing new since
  EXPECT_EQ(o.result.passed, 2) << o.text;
  EXPECT_THAT(
      o.text,
      HasSubstr("ok: debug \"Param:\"\nFAIL line 2: expected debug \"Param:\", got 1 other line, "
                "the last "
                "\"Ready...\"\nok: debug \"Ready\"\n"
                "FAIL line 4: expected debug \"Ready\", got no trace line since the last check\n"))
      << o.text;
}

TEST_F(RunnerOutput, FailedFileAndRegistryCommandsNameTheCause) {
  // Long enough to be shortened in the messages, which keep the first 40 characters, three dots
  // and the last 17.
  std::string longName(90, 'x');
  Output o = RunIn(dir_,
                   "file write \"\\My Documents\" \"text\"\n"
                   "file delete \"\\Nothing Here\"\n"
                   "file delete \"\\Nowhere\\" + longName + ".txt\"\n"
                   "file write \"\\My Documents\\a.txt\" \"x\"\n"
                   "file mkdir \"\\My Documents\\a.txt\"\n"
                   "file write \"\\My Documents\\a.txt\\b.txt\" \"x\"\n"
                   "reg delete HKCU\\Software\\Nothing\\" + longName + "\n");
  const char* expected[] = {
      "FAIL line 1: expected file write \"\\My Documents\" to succeed, got access denied (5)\n",
      "FAIL line 2: expected file delete \"\\Nothing Here\" to succeed, got file not found (2)\n",
      "FAIL line 3: expected file delete \"\\Nowhere\\xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...xxxxxxxxxxxxx.txt\" to "
      "succeed, got path not found (3)\n",
      "FAIL line 5: expected file mkdir \"\\My Documents\\a.txt\" to succeed, got already exists (183)\n",
      "FAIL line 6: expected file write \"\\My Documents\\a.txt\\b.txt\" to succeed, got path not found (3)\n",
      // A long argument keeps its start and its end.
      "FAIL line 7: expected reg delete HKCU\\Software\\Nothing\\xxxxxxxxxxxxxxxxxx..."
      "xxxxxxxxxxxxxxxxx to succeed, got file not found (2)\n",
  };
  for (const char* line : expected) EXPECT_THAT(o.text, HasSubstr(line)) << line << "\n" << o.text;
}

}  // namespace
