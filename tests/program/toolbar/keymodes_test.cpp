// The navigation key mode over Notes: the digits' keys, a held digit's
// repeats, the Shift latch on star, the icons; what ends a key mode.
#include "toolbar_fixture.h"

#include "phone/phone.h"
#include "shell/shell.h"

namespace tbtest {
namespace {

using phone::script::InjectAction;

void InjectTap(uint8_t vk) { hs::Inject(vk, InjectAction::Tap); }

class KeyModeTest : public ToolbarTest {
 protected:
  // Notes with three lines and the caret on the line (0-2) two characters
  // in, then the navigation key mode through the toolbar's '6'.
  void StartNavigation(int line) {
    BootWithNotes(u"line1\rline2\rline3");
    hs::Inject(VK_CONTROL, InjectAction::Down);
    InjectTap(VK_HOME);
    hs::Inject(VK_CONTROL, InjectAction::Up);
    for (int i = 0; i < line; ++i) InjectTap(VK_DOWN);
    InjectTap(VK_RIGHT);
    InjectTap(VK_RIGHT);
    OpenToolbar();
    Tap('6');
    ASSERT_EQ(Global<int>("KeyModeActive"), 1);
    ASSERT_EQ(Global<int>("TextMode"), 0);
  }
};

TEST_F(KeyModeTest, EachDigitSendsItsKeyToNotes) {
  struct Case {
    uint8_t digit;
    int line;                // where the caret starts, two characters in
    const char16_t* marked;  // Notes' text with "|" typed at the caret after the key
  } cases[] = {
      {'0', 1, u"line1\r\nli\t|ne2\r\nline3"},   // Tab
      {'1', 1, u"line1\r\n|line2\r\nline3"},     // Home
      {'2', 1, u"li|ne1\r\nline2\r\nline3"},     // Up
      {'3', 0, u"|line1\r\nline2\r\nline3"},     // Page up, on the first line: the start
      {'4', 1, u"line1\r\nl|ine2\r\nline3"},     // Left
      {'5', 1, u"line1\r\nli\r\n|ne2\r\nline3"}, // Enter
      {'6', 1, u"line1\r\nlin|e2\r\nline3"},     // Right
      {'7', 1, u"line1\r\nline2|\r\nline3"},     // End
      {'8', 1, u"line1\r\nline2\r\nli|ne3"},     // Down
      {'9', 2, u"line1\r\nline2\r\nline3|"},     // Page down, on the last line: the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, char(c.digit)));
    StartNavigation(c.line);
    if (HasFatalFailure()) return;
    Tap(c.digit);
    hs::Type(u"|");
    EXPECT_EQ(NotesText(), c.marked);
    EXPECT_EQ(Global<int>("KeyModeActive"), 1);
    hs::Shutdown();
  }
}

TEST_F(KeyModeTest, PoundTypesASpaceAndOtherKeysReachNotesUnchanged) {
  StartNavigation(2);
  Tap(VK_F9);
  Tap(VK_RETURN);  // action: Notes gets Enter as it is
  EXPECT_EQ(NotesText(), u"line1\r\nline2\r\nli \r\nne3");
  Tap(VK_ESCAPE);  // Back: Notes deletes before the caret
  EXPECT_EQ(NotesText(), u"line1\r\nline2\r\nli ne3");
  EXPECT_EQ(Global<int>("KeyModeActive"), 1);
  EXPECT_EQ(Global<int>("KeysGrabbed"), 1);
}

TEST_F(KeyModeTest, AHeldDigitRepeatsAndNothingArrivesAfterItsRelease) {
  // Forty lines; the caret on the last.
  std::u16string text;
  for (int i = 0; i < 40; ++i) text += i ? u"\rx" : u"x";
  BootWithNotes(text);
  OpenToolbar();
  Tap('6');
  ASSERT_EQ(Global<int>("KeyModeActive"), 1);
  DWORD start = Selection().first;
  ASSERT_EQ(start, 40u * 3 - 2);

  std::vector<uint64_t> moves;
  DWORD caret = start;
  hs::Down('2');
  uint64_t down = NowMs();
  for (int ms = 0; ms < 300; ++ms) {
    hs::Wait(1);
    DWORD now = SelectionNow().first;
    if (now != caret) {
      moves.push_back(NowMs());
      caret = now;
    }
  }
  hs::Up('2');
  ASSERT_GE(moves.size(), 10u);
  EXPECT_LE(moves[0] - down, 5u) << "the first Up at once";
  // The second after 150 polls, then one every 8 polls: a poll sleeps 1 ms
  // after each look but the last.
  EXPECT_GE(moves[1] - moves[0], 149u);
  EXPECT_LE(moves[1] - moves[0], 151u);
  for (size_t i = 2; i < moves.size(); ++i) {
    EXPECT_GE(moves[i] - moves[i - 1], 7u) << i;
    EXPECT_LE(moves[i] - moves[i - 1], 8u) << i;
  }
  DWORD released = SelectionNow().first;
  hs::Wait(1000);
  EXPECT_EQ(Selection().first, released) << "no queued repeat injects one more Up";
  EXPECT_EQ(Global<int>("KeyModeActive"), 1);
}

TEST_F(KeyModeTest, StarLatchesShiftAndTheIconFollows) {
  StartNavigation(1);
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{148});
  Tap(VK_F8);
  EXPECT_TRUE(ShiftIsDown());
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{149});
  Tap('6');
  Tap('6');  // Shift+Right twice selects
  EXPECT_EQ(Selection(), std::make_pair(DWORD(9), DWORD(11)));
  Tap(VK_F8);
  EXPECT_FALSE(ShiftIsDown());
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{148});
  // Talk ends the mode.
  Tap(VK_F3);
  EXPECT_EQ(Global<int>("KeyModeActive"), 0);
  EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
  EXPECT_TRUE(TrayIcons().empty());
}

TEST_F(KeyModeTest, TextModeIconsFollowCaseAndShift) {
  BootWithNotes(u"");
  OpenToolbar();
  Tap('5');
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{153});
  Tap(VK_F8);  // upper case
  EXPECT_EQ(Global<int>("UpperCase"), 1);
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{151});
  // The toolbar's Shift latch inside the mode.
  OpenToolbar();
  Tap('1');
  EXPECT_TRUE(ShiftIsDown());
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{152});
  Tap(VK_F8);  // lower case again, Shift still down
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{150});
  // End, then the text mode's own button: the mode ends, Shift goes up.
  OpenToolbar();
  Tap('5');
  EXPECT_EQ(Global<int>("KeyModeActive"), 0);
  EXPECT_FALSE(ShiftIsDown());
  EXPECT_TRUE(TrayIcons().empty());
  EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
}

TEST_F(KeyModeTest, APhoneWindowComingForwardEndsTheModeWithShiftUp) {
  StartNavigation(1);
  Tap(VK_F8);
  ASSERT_TRUE(ShiftIsDown());
  ASSERT_TRUE(hs::Call(true));
  EXPECT_GE(WaitFor([&] { return Global<int>("KeyModeActive") == 0; }, 300, 5), 0);
  EXPECT_FALSE(ShiftIsDown());
  EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
  EXPECT_TRUE(TrayIcons().empty());
  EXPECT_TRUE(StatusBarShown());
  EXPECT_EQ(ForegroundClass(), "MSCProg");
}

TEST_F(KeyModeTest, HomeOpensTheBarAndTheModeGoesOnAfterIt) {
  StartNavigation(1);
  Tap(VK_LWIN, 1000);
  EXPECT_EQ(Foreground(), Global<HWND>("MainWindow")) << "the main bar";
  Tap(VK_ESCAPE, 300);
  EXPECT_EQ(ForegroundClass(), "Notes");
  EXPECT_EQ(Global<int>("KeyModeActive"), 1);
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{148});
  Tap('4');
  hs::Type(u"|");
  EXPECT_EQ(NotesText(), u"line1\r\nl|ine2\r\nline3");
}

TEST_F(KeyModeTest, ALongEndEndsTheMode) {
  StartNavigation(1);
  hs::Press(VK_F4, 400);
  hs::Wait(300);
  EXPECT_EQ(Global<int>("KeyModeActive"), 0);
  EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
  EXPECT_TRUE(StatusBarShown());
  EXPECT_TRUE(TrayIcons().empty());
}

TEST_F(KeyModeTest, TheCommandsSwitchTheModesOnAndOff) {
  BootWithNotes(u"");
  std::vector<int> before = Counts();
  // "-navigate", as a second start posts it.
  HWND main = Global<HWND>("MainWindow");
  phone::OnPhone([&] { PostMessageW(main, 785, 1008, 0); });
  hs::Wait(300);
  EXPECT_EQ(Global<int>("KeyModeActive"), 1);
  EXPECT_EQ(Global<int>("TextMode"), 0);
  EXPECT_EQ(Global<int>("KeysGrabbed"), 1);
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{148});
  Tap(VK_F3);
  EXPECT_EQ(Global<int>("KeyModeActive"), 0);
  // "-2p".
  phone::OnPhone([&] { PostMessageW(main, 785, 1009, 0); });
  hs::Wait(300);
  EXPECT_EQ(Global<int>("KeyModeActive"), 1);
  EXPECT_EQ(Global<int>("TextMode"), 1);
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{153});
  Tap(VK_F3);
  EXPECT_EQ(Global<int>("KeyModeActive"), 0);
  EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
  hs::Wait(100);
  EXPECT_EQ(Counts(), before);
}

// Star held past the key poll's first repeat toggles once, and the state
// stays so while it is held: Shift in the navigation key mode, the case in
// the text key mode.
TEST_F(KeyModeTest, AHeldStarTogglesOnce) {
  // Holds star for 400 ms; true when on() gave `expected` at every look
  // (each 10 ms while star is held, and 200 ms after its release).
  auto holdStar = [&](const std::function<bool()>& on, bool expected, WORD icon) {
    hs::Down(VK_F8);
    bool steady = true;
    for (int ms = 0; ms < 400; ms += 10) {
      hs::Wait(10);
      if (on() != expected) steady = false;
    }
    // The icon has followed while star is still down.
    std::vector<WORD> shown;
    phone::OnPhone([&] {
      for (const auto& i : shell::TrayIcons()) shown.push_back(i.resourceId);
    });
    EXPECT_EQ(shown, std::vector<WORD>{icon});
    hs::Up(VK_F8);
    hs::Wait(200);
    return steady && on() == expected;
  };
  StartNavigation(1);
  EXPECT_TRUE(holdStar([&] { return ShiftIsDown(); }, true, 149));
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{149});
  EXPECT_TRUE(holdStar([&] { return ShiftIsDown(); }, false, 148));
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{148});
  hs::Shutdown();

  BootWithNotes(u"");
  OpenToolbar();
  Tap('5');
  EXPECT_TRUE(holdStar([&] { return Global<int>("UpperCase") == 1; }, true, 151));
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{151});
  EXPECT_TRUE(holdStar([&] { return Global<int>("UpperCase") == 1; }, false, 153));
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{153});
  EXPECT_EQ(Global<int>("KeyModeActive"), 1);
}

}  // namespace
}  // namespace tbtest
