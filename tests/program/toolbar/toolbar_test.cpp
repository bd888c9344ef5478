// The End toolbar over Notes: its items, the More menu, the selection mode,
// its time-out, long End, and what it leaves behind.
#include "toolbar_fixture.h"

#include "phone/phone.h"

namespace tbtest {
namespace {

using phone::script::InjectAction;

void InjectTap(uint8_t vk) { hs::Inject(vk, InjectAction::Tap); }
void InjectChord(uint8_t modifier, uint8_t vk) {
  hs::Inject(modifier, InjectAction::Down);
  hs::Inject(vk, InjectAction::Tap);
  hs::Inject(modifier, InjectAction::Up);
}

TEST_F(ToolbarTest, EndThenTwoCopiesTheSelectionAndTheToolbarCloses) {
  BootWithNotes(u"hello world");
  // "world" selected: Shift held over five Lefts.
  hs::Inject(VK_SHIFT, InjectAction::Down);
  for (int i = 0; i < 5; ++i) InjectTap(VK_LEFT);
  hs::Inject(VK_SHIFT, InjectAction::Up);
  ASSERT_EQ(Selection(), std::make_pair(DWORD(6), DWORD(11)));
  std::vector<int> before = Counts();

  OpenToolbar();
  EXPECT_FALSE(StatusBarShown()) << "the toolbar stands in the status bar's place";
  EXPECT_EQ(Global<int>("KeysGrabbed"), 1);
  EXPECT_EQ(ForegroundClass(), "Notes") << "the application stays in front";
  Tap('2');
  EXPECT_EQ(Clipboard(), u"world");
  EXPECT_EQ(NotesText(), u"hello world");
  EXPECT_EQ(Selection(), std::make_pair(DWORD(6), DWORD(11)));
  EXPECT_TRUE(StatusBarShown());
  EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
  EXPECT_FALSE(ShiftIsDown());
  EXPECT_TRUE(TrayIcons().empty());
  EXPECT_EQ(Counts(), before) << "the toolbar's surface, timer and key grab leave nothing";
  // Keys reach Notes again.
  hs::Type(u"!");
  EXPECT_EQ(NotesText(), u"hello !");
}

TEST_F(ToolbarTest, CutAndPasteThroughTheToolbar) {
  BootWithNotes(u"abc");
  hs::Inject(VK_SHIFT, InjectAction::Down);
  InjectTap(VK_LEFT);
  hs::Inject(VK_SHIFT, InjectAction::Up);
  OpenToolbar();
  Tap('3');  // cut
  EXPECT_EQ(NotesText(), u"ab");
  EXPECT_EQ(Clipboard(), u"c");
  InjectChord(VK_CONTROL, VK_HOME);
  OpenToolbar();
  Tap('4');  // paste
  EXPECT_EQ(NotesText(), u"cab");
}

TEST_F(ToolbarTest, TheShiftLatchSelectsWithTheArrowsAndCopiesAroundIt) {
  BootWithNotes(u"hello world");
  InjectChord(VK_CONTROL, VK_HOME);
  const int W = 240, H = 26;
  OpenToolbar();
  std::vector<uint32_t> plain = ScreenTop(W, H);
  Tap('1');  // the Shift latch: the selection mode
  EXPECT_TRUE(ShiftIsDown());
  EXPECT_EQ(Global<int>("SelectionActive"), 1);
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{147});
  EXPECT_TRUE(StatusBarShown());
  EXPECT_EQ(Global<int>("KeysGrabbed"), 1) << "the selection mode keeps the grab";
  for (int i = 0; i < 3; ++i) Tap(VK_RIGHT, 100);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(0), DWORD(3)));
  EXPECT_EQ(NotesText(), u"hello world");

  // End again: the toolbar with button 0 latched; its own keys do not select.
  OpenToolbar();
  std::vector<uint32_t> latched = ScreenTop(W, H);
  EXPECT_FALSE(ShiftIsDown()) << "Shift is taken away while the toolbar runs";
  ASSERT_EQ(latched.size(), plain.size());
  bool buttonDiffers = false, restSame = true;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      bool differ = latched[y * W + x] != plain[y * W + x];
      if (x < H) buttonDiffers = buttonDiffers || differ;
      else if (differ) restSame = false;
    }
  EXPECT_TRUE(buttonDiffers) << "button 0 is drawn latched";
  EXPECT_TRUE(restSame);

  Tap('2');  // copy: Shift let go around Ctrl+C and pressed again after it
  EXPECT_EQ(Clipboard(), u"hel");
  EXPECT_TRUE(ShiftIsDown());
  EXPECT_EQ(Selection(), std::make_pair(DWORD(0), DWORD(3)));
  EXPECT_EQ(Global<int>("SelectionActive"), 1);
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{147});
  Tap(VK_RIGHT, 100);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(0), DWORD(4)));

  OpenToolbar();
  Tap('1');  // the latch off: the selection mode ends
  EXPECT_FALSE(ShiftIsDown());
  EXPECT_EQ(Global<int>("SelectionActive"), 0);
  EXPECT_TRUE(TrayIcons().empty());
  EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
  // An arrow now moves the caret without selecting: to the selection's end.
  InjectTap(VK_RIGHT);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(4), DWORD(4)));
  InjectTap(VK_RIGHT);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(5), DWORD(5)));
}

TEST_F(ToolbarTest, TheMoreMenuSelectsClearsUndoesAndRedoes) {
  BootWithNotes(u"one two");
  std::vector<int> before = Counts();
  struct Step {
    uint8_t open;     // '7' or the right soft key
    uint8_t choice;   // the menu's item by its number
    const char16_t* text;
    std::pair<DWORD, DWORD> selection;
  } steps[] = {
      {'7', '1', u"one two", {0, 7}},    // Select All
      {VK_F2, '2', u"", {0, 0}},         // Clear All
      {'7', '3', u"one two", {0, 7}},    // Undo
      {VK_F2, '4', u"", {0, 0}},         // Redo
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(int(s.choice));
    OpenToolbar();
    Tap(s.open, 300);
    EXPECT_EQ(Global<int>("KeysGrabbed"), 0) << "the menu reads the keys itself";
    Tap(s.choice, 300);
    EXPECT_EQ(NotesText(), s.text);
    EXPECT_EQ(Selection(), s.selection);
    EXPECT_TRUE(StatusBarShown());
    EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
  }
  EXPECT_EQ(Counts(), before);
}

TEST_F(ToolbarTest, ADismissedMoreMenuKeepsTheToolbarOpen) {
  BootWithNotes(u"keep");
  OpenToolbar();
  Tap('7', 300);
  Tap(VK_ESCAPE, 300);  // Back dismisses the menu
  EXPECT_FALSE(StatusBarShown()) << "the toolbar is still up";
  EXPECT_EQ(Global<int>("KeysGrabbed"), 1);
  EXPECT_EQ(NotesText(), u"keep");
  // Its timer runs again from the menu's end; Back now closes it.
  Tap(VK_ESCAPE);
  EXPECT_TRUE(StatusBarShown());
  EXPECT_EQ(NotesText(), u"keep") << "Back closing the toolbar deletes nothing";
  EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
}

TEST_F(ToolbarTest, LeftAloneForTenSecondsItClosesWithNoAction) {
  BootWithNotes(u"quiet");
  std::vector<int> before = Counts();
  hs::Press(VK_F4);
  ASSERT_GE(WaitFor([&] { return Global<int>("BarTimerRunning") != 0; }, 1000, 1), 0);
  uint64_t shown = NowMs();
  EXPECT_FALSE(StatusBarShown());
  int64_t closed = WaitFor([&] { return StatusBarShown(); }, 12000, 10);
  ASSERT_GE(closed, 0);
  // 2001 steps of 5 ms of the bar timer.
  EXPECT_GE(NowMs() - shown, 10000u);
  EXPECT_LE(NowMs() - shown, 10300u);
  EXPECT_EQ(NotesText(), u"quiet");
  EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
  EXPECT_TRUE(TrayIcons().empty());
  hs::Wait(100);
  EXPECT_EQ(Counts(), before);
}

TEST_F(ToolbarTest, ArrowsMoveTheSelectionAndActionChoosesIt) {
  BootWithNotes(u"xy");
  hs::Inject(VK_SHIFT, InjectAction::Down);
  InjectTap(VK_LEFT);
  hs::Inject(VK_SHIFT, InjectAction::Up);
  OpenToolbar();
  // From Copy (1): left to 0, again to "More" (6) by wrapping, right to 0,
  // 1, 2 (Cut).
  for (uint8_t k : {VK_LEFT, VK_LEFT, VK_RIGHT, VK_RIGHT, VK_RIGHT}) Tap(k, 100);
  EXPECT_FALSE(StatusBarShown());
  Tap(VK_RETURN);
  EXPECT_EQ(NotesText(), u"x");
  EXPECT_EQ(Clipboard(), u"y");
}

TEST_F(ToolbarTest, ZeroAndPoundChooseTheKeyModeNotUsedLast) {
  BootWithNotes(u"");
  // The text key mode, on and off again: TextMode stays 1.
  OpenToolbar();
  Tap('5');
  EXPECT_EQ(Global<int>("KeyModeActive"), 1);
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{153});
  OpenToolbar();
  Tap('5');
  EXPECT_EQ(Global<int>("KeyModeActive"), 0);
  EXPECT_EQ(Global<int>("TextMode"), 1);
  EXPECT_TRUE(TrayIcons().empty());
  // '0' now chooses the navigation key mode.
  OpenToolbar();
  Tap('0');
  EXPECT_EQ(Global<int>("KeyModeActive"), 1);
  EXPECT_EQ(Global<int>("TextMode"), 0);
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{148});
  Tap(VK_F3);  // Talk ends the mode
  EXPECT_EQ(Global<int>("KeyModeActive"), 0);
  // With TextMode 0, pound chooses the navigation key mode again, '0' the text mode.
  OpenToolbar();
  Tap(VK_F9);
  EXPECT_EQ(Global<int>("KeyModeActive"), 1);
  EXPECT_EQ(Global<int>("TextMode"), 0);
  OpenToolbar();
  Tap('0');  // switches over to the text mode
  EXPECT_EQ(Global<int>("KeyModeActive"), 1);
  EXPECT_EQ(Global<int>("TextMode"), 1);
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{153});
  // Pound, with TextMode 1, chooses the text mode: it goes off.
  OpenToolbar();
  Tap(VK_F9);
  EXPECT_EQ(Global<int>("KeyModeActive"), 0);
  EXPECT_TRUE(TrayIcons().empty());
  EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
  EXPECT_TRUE(StatusBarShown());
}

TEST_F(ToolbarTest, ALongEndGoesToThePhone) {
  BootWithNotes(u"call");
  hs::Down(VK_F4);
  hs::Wait(100);
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{131});
  hs::Wait(200);
  EXPECT_EQ(TrayIcons(), std::vector<WORD>{130});
  hs::Up(VK_F4);
  hs::Wait(300);
  EXPECT_TRUE(StatusBarShown()) << "no toolbar";
  EXPECT_TRUE(TrayIcons().empty());
  // The phone application took End: it brings the home screen forward.
  HWND desktop = nullptr;
  phone::OnPhone([&] { desktop = GetDesktopWindow(); });
  EXPECT_EQ(Foreground(), desktop);
  EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
}

TEST_F(ToolbarTest, ACallComingInClosesTheToolbarAndEndsTheSelectionMode) {
  BootWithNotes(u"ring");
  OpenToolbar();
  ASSERT_FALSE(StatusBarShown());
  ASSERT_TRUE(hs::Call(true));
  EXPECT_GE(WaitFor([&] { return StatusBarShown(); }, 300, 5), 0);
  EXPECT_EQ(ForegroundClass(), "MSCProg");
  EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
  EXPECT_FALSE(ShiftIsDown());
  ASSERT_TRUE(hs::Call(false));
  hs::Wait(300);

  // The selection mode sees the phone in front at its next key, and lets
  // Shift go.
  ASSERT_TRUE(hs::Launch(u"\\Windows\\notes.exe"));
  hs::Wait(300);
  OpenToolbar();
  Tap('1');
  ASSERT_TRUE(ShiftIsDown());
  ASSERT_TRUE(hs::Call(true));
  hs::Wait(200);
  Tap(VK_DOWN);
  EXPECT_FALSE(ShiftIsDown());
  EXPECT_EQ(Global<int>("SelectionActive"), 0);
  EXPECT_TRUE(TrayIcons().empty());
  EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
  EXPECT_TRUE(StatusBarShown());
}

TEST_F(ToolbarTest, HomeInTheSelectionModeOpensTheBarAndEndsTheModeWithShiftUp) {
  BootWithNotes(u"home");
  OpenToolbar();
  Tap('1');
  ASSERT_TRUE(ShiftIsDown());
  Tap(VK_LWIN, 1000);
  EXPECT_EQ(Foreground(), Global<HWND>("MainWindow")) << "the main bar";
  EXPECT_FALSE(ShiftIsDown());
  Tap(VK_ESCAPE, 300);
  EXPECT_EQ(ForegroundClass(), "Notes");
  EXPECT_EQ(Global<int>("SelectionActive"), 0);
  EXPECT_FALSE(ShiftIsDown());
  EXPECT_TRUE(TrayIcons().empty());
  EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
  EXPECT_EQ(NotesText(), u"home");
}

TEST_F(ToolbarTest, TheToolbarFadesInInStepsOfFiveMilliseconds) {
  BootWithNotes(u"fade");
  const int W = 240, H = 26;
  std::vector<std::vector<uint32_t>> frames;
  std::vector<uint64_t> times;
  std::vector<uint32_t> last = ScreenTop(W, H);
  hs::Down(VK_F4);
  for (int ms = 0; ms < 400; ++ms) {
    if (ms == 60) hs::Up(VK_F4);
    hs::Wait(1);
    std::vector<uint32_t> now = ScreenTop(W, H);
    if (now != last) {
      frames.push_back(now);
      times.push_back(NowMs());
      last = now;
    }
  }
  // Each step blends the picture with alpha 17, 34, ... over what the last
  // one left, so the screen reaches the toolbar exactly before alpha 255;
  // the first change is the tray's End icon.
  ASSERT_GE(frames.size(), 11u);
  for (size_t i = 2; i < frames.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 5u) << i;
  EXPECT_NE(frames[1], frames.back());
  EXPECT_NE(frames[frames.size() - 2], frames.back());
  // The last step shows the toolbar as its key loop draws it.
  hs::Wait(100);
  EXPECT_EQ(frames.back(), ScreenTop(W, H));
  EXPECT_FALSE(StatusBarShown());
}

TEST_F(ToolbarTest, WithoutFadingTheToolbarSlidesDownInFiveMillisecondSteps) {
  BootWithNotes(u"slide", "sp176");
  ASSERT_TRUE(hs::RegSetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qelvo\\Halyard",
                              u"_CFG_FADE_ANIMATION", 0));
  const int W = 176, H = 20;
  std::vector<std::vector<uint32_t>> frames;
  std::vector<uint64_t> times;
  std::vector<uint32_t> last = ScreenTop(W, H);
  hs::Down(VK_F4);
  for (int ms = 0; ms < 400; ++ms) {
    if (ms == 60) hs::Up(VK_F4);
    hs::Wait(1);
    std::vector<uint32_t> now = ScreenTop(W, H);
    if (now != last) {
      frames.push_back(now);
      times.push_back(NowMs());
      last = now;
    }
  }
  // Hiding the status bar leaves it on the screen; then H + 1 steps, the
  // l-th showing the toolbar's rows l ... H - 1 at the top.
  ASSERT_GE(frames.size(), size_t(H));
  const std::vector<uint32_t>& whole = frames.back();
  size_t first = frames.size() - H;  // the frame with one row showing
  for (int rows = 1; rows <= H; ++rows) {
    const std::vector<uint32_t>& f = frames[first + rows - 1];
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < W; x += 5)
        ASSERT_EQ(f[y * W + x], whole[(H - rows + y) * W + x]) << rows << " rows, y " << y;
    if (rows > 1) {
      EXPECT_EQ(times[first + rows - 1] - times[first + rows - 2], 5u) << rows;
    }
  }
}

// A toolbar key held past the key poll's first repeat (150 polls) chooses
// its item once: the repeats queued while it was held do not reach the
// selection mode or the key mode that runs after the toolbar.
TEST_F(ToolbarTest, AToolbarKeyHeldLongActsOnceAndNothingFollowsIt) {
  struct Case {
    const char* what;
    uint8_t mode;  // the key mode the toolbar is opened from: 0 none, '5' text, '6' navigation
    uint8_t key;   // held in the toolbar for 300 ms
    bool shift, selecting, keyMode;
  } cases[] = {
      {"the Shift latch", 0, '1', true, true, false},
      {"the text key mode", 0, '5', false, false, true},
      // Pound chooses the navigation key mode, where pound types a space.
      {"the navigation key mode", 0, VK_F9, false, false, true},
      {"Back in the text key mode", '5', VK_ESCAPE, false, false, true},
      {"the Shift latch in the navigation key mode", '6', '1', true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BootWithNotes(u"hold");
    if (c.mode) {
      OpenToolbar();
      Tap(c.mode);
    }
    OpenToolbar();
    hs::Press(c.key, 300);
    hs::Wait(300);
    EXPECT_EQ(NotesText(), u"hold");
    EXPECT_EQ(Selection(), std::make_pair(DWORD(4), DWORD(4)));
    EXPECT_EQ(ShiftIsDown(), c.shift);
    EXPECT_EQ(Global<int>("SelectionActive"), c.selecting ? 1 : 0);
    EXPECT_EQ(Global<int>("KeyModeActive"), c.keyMode ? 1 : 0);
    EXPECT_TRUE(StatusBarShown()) << "no toolbar or multitap row left up";
    hs::Shutdown();
  }
}

// End held past the key poll's first repeat in the selection mode still
// brings the toolbar back, and it stays up.
TEST_F(ToolbarTest, AnEndHeldInTheSelectionModeShowsTheToolbar) {
  BootWithNotes(u"held");
  OpenToolbar();
  Tap('1');
  ASSERT_EQ(Global<int>("SelectionActive"), 1);
  hs::Press(VK_F4, 300);
  hs::Wait(400);
  EXPECT_FALSE(StatusBarShown()) << "the toolbar is up";
  EXPECT_FALSE(ShiftIsDown()) << "Shift is taken away while the toolbar runs";
  Tap('1');  // the latch off
  EXPECT_FALSE(ShiftIsDown());
  EXPECT_EQ(Global<int>("SelectionActive"), 0);
  EXPECT_TRUE(StatusBarShown());
  EXPECT_EQ(NotesText(), u"held");
}

// Left or Right held in the toolbar moves its selection while held and
// stops when it is let go: at most the step the release ends is drawn.
TEST_F(ToolbarTest, AHeldArrowStopsMovingTheSelectionWhenLetGo) {
  BootWithNotes(u"arrows");
  const int W = 240, H = 26;
  OpenToolbar();
  std::vector<uint32_t> last = ScreenTop(W, H);
  // The screen's changes within ms milliseconds.
  auto changesIn = [&](int ms) {
    int changes = 0;
    for (int i = 0; i < ms; ++i) {
      hs::Wait(1);
      std::vector<uint32_t> now = ScreenTop(W, H);
      if (now != last) {
        ++changes;
        last = now;
      }
    }
    return changes;
  };
  hs::Down(VK_RIGHT);
  EXPECT_GE(changesIn(400), 3) << "the selection repeats while Right is held";
  hs::Up(VK_RIGHT);
  EXPECT_LE(changesIn(300), 1);
  EXPECT_FALSE(StatusBarShown()) << "the toolbar is still up";
  Tap(VK_ESCAPE);
  EXPECT_EQ(NotesText(), u"arrows");
}

}  // namespace
}  // namespace tbtest
