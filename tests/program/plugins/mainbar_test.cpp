// The main bar on the whole phone: Home, its slide, its timer and its keys.
#include "gdi/gdi.h"
#include "phone/phone.h"
#include "phone_scenario.h"

namespace plugtest {
namespace {

namespace hs = phone::harness;

class MainBarTest : public PhoneScenario {
 protected:
  bool StartMenuOpen() { return Global<void*>("CurrentStartMenu") != nullptr; }
};

TEST_F(MainBarTest, HomeThenNothingClosesTheBarAfterAboutTenSeconds) {
  Boot();
  std::vector<int> before = Counts();
  hs::Press(VK_LWIN);
  // The timer starts once the bar has slid in and waits for a key.
  ASSERT_GE(WaitFor([&] { return Global<int>("BarTimerRunning") != 0; }, 2000, 1), 0);
  EXPECT_TRUE(BarShown());
  EXPECT_EQ(Foreground(), Global<HWND>("MainWindow"));
  int64_t closed = WaitFor([&] { return !BarShown(); }, 12000, 10);
  // 2001 steps of 5 ms, plus scheduling.
  EXPECT_GE(closed, 10000);
  EXPECT_LE(closed, 10300);
  EXPECT_EQ(Global<int>("BarTimerRunning"), 0);
  // The bar, its surface, its timer thread and the key grab leave nothing.
  hs::Wait(100);
  EXPECT_EQ(Counts(), before);
  EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
  EXPECT_EQ(MainThreadPriority(), THREAD_PRIORITY_NORMAL);
}

TEST_F(MainBarTest, APageOpenedAndClosedRestartsTheTimer) {
  Boot();
  hs::Press(VK_LWIN);
  hs::Wait(5000);
  ASSERT_TRUE(BarShown());
  hs::Press(VK_RIGHT);  // the About page
  hs::Wait(500);
  ASSERT_EQ(Page(), 2);
  EXPECT_EQ(Global<int>("BarTimerRunning"), 0) << "no timer while a page is open";
  hs::Wait(8000);  // longer than the bar's time left when the page opened
  ASSERT_EQ(Page(), 2);
  hs::Press(VK_ESCAPE);  // Back closes the page only
  ASSERT_GE(WaitFor([&] { return Page() == -1; }, 500), 0);
  ASSERT_GE(WaitFor([&] { return Global<int>("BarTimerRunning") != 0; }, 500, 1), 0);
  EXPECT_TRUE(BarShown());
  int64_t closed = WaitFor([&] { return !BarShown(); }, 12000, 10);
  EXPECT_GE(closed, 10000);
  EXPECT_LE(closed, 10300);
}

TEST_F(MainBarTest, StartMenuReturningKeepsTheBarWithItsTimerRestarted) {
  Boot();
  hs::Press(VK_LWIN);
  hs::Wait(5000);
  hs::Press(VK_F1);  // the left soft key opens the Start menu
  ASSERT_GE(WaitFor([&] { return StartMenuOpen(); }, 1000, 1), 0);
  hs::Wait(3000);  // longer than the bar's time left, had its timer run on
  hs::Press(VK_ESCAPE);  // Back returns to the bar
  ASSERT_GE(WaitFor([&] { return !StartMenuOpen(); }, 1000, 1), 0);
  // Ten seconds from the return, not from Home.
  hs::Wait(9500);
  EXPECT_TRUE(BarShown());
  EXPECT_GE(WaitFor([&] { return !BarShown(); }, 1500, 10), 0);
}

TEST_F(MainBarTest, UpThreeTimesChangesTheVolumeOnceAndThenGoesToThePage) {
  Boot();
  DWORD start = Volume();
  ASSERT_EQ(start, Level(60));
  hs::Press(VK_LWIN);
  hs::Wait(1000);
  for (int i = 0; i < 3; ++i) {
    hs::Press(VK_UP);
    hs::Wait(300);
    EXPECT_EQ(Page(), 1);
  }
  // The bar's 2 points, then the page's 5 and 5: one page run took them.
  EXPECT_EQ(Volume(), Level(72));
  hs::Press(VK_DOWN);
  hs::Wait(300);
  EXPECT_EQ(Volume(), Level(67));
  EXPECT_EQ(Page(), 1);
  // Down from the bar itself: 2 points, the page opens again.
  hs::Press(VK_ESCAPE);
  hs::Wait(300);
  ASSERT_EQ(Page(), -1);
  hs::Press(VK_DOWN);
  hs::Wait(300);
  EXPECT_EQ(Volume(), Level(65));
  EXPECT_EQ(Page(), 1);
}

TEST_F(MainBarTest, VolumeKeysOfTheBarChangeByTen) {
  Boot();
  hs::Press(VK_LWIN);
  hs::Wait(1000);
  hs::Press(VK_F6);
  hs::Wait(500);
  EXPECT_EQ(Volume(), Level(70));
  EXPECT_EQ(Page(), 1);
  hs::Press(VK_ESCAPE);
  hs::Wait(300);
  hs::Press(VK_F7);
  hs::Wait(500);
  EXPECT_EQ(Volume(), Level(60));
  EXPECT_EQ(Page(), 1);
}

TEST_F(MainBarTest, HomeOverAnApplicationPutsItBackBehindTheBar) {
  Boot();
  ASSERT_TRUE(hs::Launch(u"\\Windows\\notes.exe"));
  ASSERT_TRUE(hs::ExpectForeground(u"Notes"));
  hs::Press(VK_LWIN);  // the shell brings the desktop forward at the release
  hs::Wait(1000);
  EXPECT_TRUE(BarShown());
  EXPECT_EQ(Foreground(), Global<HWND>("MainWindow"));
  hs::Press(VK_ESCAPE);
  hs::Wait(300);
  EXPECT_FALSE(BarShown());
  EXPECT_TRUE(hs::ExpectForeground(u"Notes"));
}

TEST_F(MainBarTest, OtherKeysCloseTheBar) {
  Boot();
  for (BYTE key : {BYTE(VK_ESCAPE), BYTE(VK_F3), BYTE('7'), BYTE(VK_F8), BYTE(VK_F9)}) {
    hs::Press(VK_LWIN);
    hs::Wait(1000);
    ASSERT_TRUE(BarShown());
    hs::Press(key);
    hs::Wait(200);
    EXPECT_FALSE(BarShown()) << int(key);
  }
  // Home while the bar is up closes it too.
  hs::Press(VK_LWIN);
  hs::Wait(1000);
  hs::Press(VK_LWIN);
  hs::Wait(300);
  EXPECT_FALSE(BarShown());
}

TEST_F(MainBarTest, LosingTheForegroundEndsTheBar) {
  Boot();
  hs::Press(VK_LWIN);
  hs::Wait(1000);
  ASSERT_TRUE(BarShown());
  ASSERT_TRUE(hs::Call(true));
  EXPECT_GE(WaitFor([&] { return !BarShown(); }, 100, 1), 0);
  EXPECT_TRUE(hs::ExpectForeground(u"MSCProg"));
}

TEST_F(MainBarTest, WithoutAPollThreadOrASurfaceTheBarClosesAndLeavesNothing) {
  struct Case {
    const char* what;
    kern::Kind kind;
    bool slidesIn;  // the bar is drawn before it finds it cannot go on
  } cases[] = {
      {"no poll thread", kern::Kind::Thread, true},
      {"no bar surface", kern::Kind::Bitmap, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Boot();
    std::vector<int> before = Counts();
    kern::FailNextCreation(c.kind);
    hs::Press(VK_LWIN);
    hs::Wait(700);
    kern::ClearCreationFailures();
    EXPECT_FALSE(BarShown());
    EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
    EXPECT_EQ(Global<int>("BarTimerRunning"), 0);
    hs::Wait(100);
    EXPECT_EQ(Counts(), before);
    if (!c.slidesIn) {
      EXPECT_FALSE(hs::ExpectForeground(u"QELVO_HALYARD"));
    }
    // The next Home finds everything as before.
    hs::Press(VK_LWIN);
    EXPECT_GE(WaitFor([&] { return Global<int>("BarTimerRunning") != 0; }, 2000, 1), 0);
    EXPECT_TRUE(BarShown());
    hs::Press(VK_ESCAPE);
    EXPECT_GE(WaitFor([&] { return !BarShown(); }, 500, 5), 0);
    hs::Wait(100);
    EXPECT_EQ(Counts(), before);
    hs::Shutdown();
  }
}

TEST_F(MainBarTest, SlidesInTwoRowsEvery16Milliseconds) {
  // 220 rows with a 26-pixel bar: 13 steps.
  Boot("sp176", [](kern::DeviceConfig* c) { c->trayHeight = 26; });
  ASSERT_TRUE(hs::SetClock(phone::script::ClockTime{2007, 5, 21, 10, 0, 0}));
  const int width = 176, height = 220, bar = 26;
  std::vector<std::vector<uint32_t>> frames;
  std::vector<uint64_t> times;
  std::vector<int> priorities;
  auto bottom = [&] {
    const uint32_t* s = gdi::ScreenPixels();
    return std::vector<uint32_t>(s + (height - bar) * width, s + height * width);
  };
  std::vector<uint32_t> last = bottom();
  hs::Down(VK_LWIN);
  for (int ms = 0; ms < 1500; ++ms) {
    if (ms == 60) hs::Up(VK_LWIN);
    hs::Wait(1);
    std::vector<uint32_t> now = bottom();
    if (now != last) {
      frames.push_back(now);
      times.push_back(NowMs());
      priorities.push_back(MainThreadPriority());
      last = now;
    }
  }
  ASSERT_GE(frames.size(), 14u);
  // Step i shows the bar's top i rows in the screen's bottom i rows.
  const std::vector<uint32_t>& whole = frames[13];
  for (int step = 0; step < 13; ++step) {
    int rows = 2 * step + 1;
    for (int y = 0; y < bar; ++y) {
      bool barRow = y >= bar - rows;
      for (int x = 0; x < width; x += 7) {
        uint32_t px = frames[step][y * width + x];
        if (barRow) {
          ASSERT_EQ(px, whole[(y - (bar - rows)) * width + x]) << "step " << step << " y " << y;
        }
      }
    }
    if (step > 0) {
      EXPECT_EQ(times[step] - times[step - 1], 16u) << "step " << step;
    }
    EXPECT_EQ(priorities[step], THREAD_PRIORITY_ABOVE_NORMAL);
  }
  EXPECT_EQ(times[13] - times[12], 16u);
  // After the slide the caption is redrawn without change; priority normal.
  EXPECT_EQ(frames.size(), 14u);
  EXPECT_EQ(MainThreadPriority(), THREAD_PRIORITY_NORMAL);
}

TEST_F(MainBarTest, CaptionIsRedrawnWhileTheBarWaits) {
  Boot();
  ASSERT_TRUE(hs::SetClock(phone::script::ClockTime{2007, 5, 21, 10, 0, 58}));
  hs::Press(VK_LWIN);
  hs::Wait(1000);
  const uint32_t* s = gdi::ScreenPixels();
  std::vector<uint32_t> before(s + 294 * 240, s + 320 * 240);
  // The minute turns: the time in the middle of the caption follows at once.
  hs::Wait(1500);
  std::vector<uint32_t> after(s + 294 * 240, s + 320 * 240);
  EXPECT_NE(before, after);
  EXPECT_TRUE(BarShown());
  // About every 10 ms: one copy of the bar to the screen per pass.
  uint64_t generation = gdi::ScreenGeneration();
  hs::Wait(1000);
  uint64_t copies = gdi::ScreenGeneration() - generation;
  EXPECT_GE(copies, 85u);
  EXPECT_LE(copies, 101u);
}

TEST_F(MainBarTest, CommandsOpenTheirPopupWithoutTheBar) {
  Boot();
  std::vector<int> before = Counts();
  const char16_t* lines[] = {u"-startmenu", u"-taskmenu", u"-startmenu-bar"};
  for (const char16_t* line : lines) {
    debugLines.clear();
    ASSERT_TRUE(hs::Launch(u"\\Program Files\\Halyard\\halyard.exe", line));
    hs::Wait(300);
    if (line == std::u16string(u"-taskmenu")) {
      // The task menu stays open with its caption line in the bar's place
      // (CaptionState's second word is taskOpen); Back closes it, and the
      // bar's key loop does not run after it.
      int* caption = &Global<int>("CaptionState");
      EXPECT_EQ(caption[1], 1) << hs::Utf8(line);
      hs::Press(VK_ESCAPE);
      hs::Wait(300);
      EXPECT_EQ(caption[1], 0) << hs::Utf8(line);
    } else {
      EXPECT_TRUE(StartMenuOpen()) << hs::Utf8(line);
      if (line == std::u16string(u"-startmenu")) {
        // The menu stands alone above the bar's place: the bar lies below
        // the screen.
        RECT bar = BarRect();
        EXPECT_TRUE(!BarShown() || bar.top >= 320 || bar.bottom <= bar.top);
      }
      hs::Press(VK_ESCAPE);
      EXPECT_GE(WaitFor([&] { return !StartMenuOpen(); }, 1000, 1), 0) << hs::Utf8(line);
      hs::Wait(300);
    }
    EXPECT_FALSE(BarShown());
  }
  hs::Wait(100);
  EXPECT_EQ(Counts(), before);
}

}  // namespace
}  // namespace plugtest
