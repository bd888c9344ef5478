// Golden screenshots of the applications' look: the shell's Start menu,
// Notes with text, and the lock window. HALYARD_UPDATE_GOLDEN=1 writes them
// (and the font fingerprint beside them) instead of comparing; under other
// fonts they are reported as not comparable.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "programs_fixture.h"

namespace progtest {
namespace {

std::string GoldenDir() { return std::string(HALYARD_SOURCE_DIR) + "/tests/golden/programs/"; }

bool Updating() {
  const char* v = std::getenv("HALYARD_UPDATE_GOLDEN");
  return v && std::string(v) == "1";
}

std::string Recorded() {
  std::ifstream in(GoldenDir() + "fonts.txt");
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

class GoldenTest : public ProgramsTest {
 protected:
  void ExpectScreen(const std::string& name) {
    std::string png = GoldenDir() + name + ".png", error, detail;
    if (Updating()) {
      std::filesystem::create_directories(GoldenDir());
      ASSERT_TRUE(gdi::SavePng(png, &error)) << error;
      std::ofstream(GoldenDir() + "fonts.txt") << gdi::FontFingerprint() << "\n";
      return;
    }
    if (Recorded() != gdi::FontFingerprint())
      GTEST_SKIP() << "not comparable: " << name << " was made with \"" << Recorded() << "\", this build has \""
                   << gdi::FontFingerprint() << "\"";
    EXPECT_TRUE(gdi::ComparePng(png, &detail)) << name << ": " << detail;
  }
};

TEST_F(GoldenTest, StartMenu) {
  Start(u"\\Windows\\appman.exe", u"-s BootApps :MSStart tpcutil.dll AMStart");
  Press(VK_DOWN);
  Press(VK_DOWN);
  ExpectScreen("start_menu");
}

TEST_F(GoldenTest, NotesWithText) {
  ASSERT_TRUE(files::WriteText(u"\\My Documents\\Notes.txt",
                               "Call the garage about the brakes.\r\nBuy batteries.\r\n"));
  Start(u"\\Windows\\notes.exe", u"\"\\My Documents\\Notes.txt\"");
  Type(u"Today: ");
  // Shift+Right selects the next word, drawn on the highlight.
  Key(VK_SHIFT, true);
  for (int i = 0; i < 4; ++i) Press(VK_RIGHT);
  Key(VK_SHIFT, false);
  Run(100);
  ExpectScreen("notes");
}

TEST_F(GoldenTest, LockWindow) {
  InjectTap(0xC6);
  Run(200);
  ASSERT_EQ(ForegroundClass(), "KeyLock");
  ExpectScreen("keylock");
  Press(VK_TSOFT1);
  ExpectScreen("keylock_armed");
}

}  // namespace
}  // namespace progtest
