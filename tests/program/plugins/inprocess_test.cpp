// The bar and the host with the program's code linked in: the modes that
// open a popup directly, the transitions, the frame, and the golden images
// of the bar and of every page at both profiles.
#include <functional>

#include "device/device.h"
#include "gdi/gdi.h"
#include "program_fixture.h"
#include "user/user.h"

// ---- LOCAL STAND-INS for the Start menu and the task menu ----------------
// These let a test look at the bar while its popup runs and choose the
// popup's answer. Defined here, they keep the library's own RunStartMenu
// (startmenu/root.cpp, which holds nothing else) and the task menu's
// placeholder (core/pending_menus.cpp) out of the link.
namespace plugtest {
std::function<BOOL(DrawSurface*)> g_startMenu;
std::function<BOOL(DrawSurface*)> g_taskMenu;
}  // namespace plugtest

BOOL RunStartMenu(DrawSurface* barSurface) {
  return plugtest::g_startMenu ? plugtest::g_startMenu(barSurface) : TRUE;
}

BOOL RunTaskMenu(DrawSurface* barSurface) {
  return plugtest::g_taskMenu ? plugtest::g_taskMenu(barSurface) : TRUE;
}

namespace plugtest {
namespace {

// Where the framed window stands, for a profile.
struct Frame {
  int h, b, width, height, left, top;
  explicit Frame(const Profile& p)
      : h(p.barHeight),
        b(h / 5),
        width(8 * h + 2 * b),
        height(7 * h),
        left((p.width - width) / 2),
        top(p.height - height - h) {}
};

class InProcessTest : public ProgramTest {
 protected:
  void TearDown() override {
    g_startMenu = nullptr;
    g_taskMenu = nullptr;
    ProgramTest::TearDown();
  }
};

// A fixed picture on the whole screen, so that the blended frame is the same
// on every run.
void PaintScreenPattern() {
  HDC screen = GetDC(nullptr);
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  for (int i = 0; i < 8; ++i) {
    HBRUSH brush = CreateSolidBrush(RGB(40 * i, 255 - 30 * i, (i & 1) ? 200 : 40));
    RECT band = {0, h * i / 8, w, h * (i + 1) / 8};
    FillRect(screen, &band, brush);
    DeleteObject(brush);
  }
  ReleaseDC(nullptr, screen);
}

// ---------------------------------------------------------------- modes

TEST_F(InProcessTest, StartMenuCommandShowsNoBar) {
  Boot();
  RECT during{};
  BOOL visible = FALSE;
  int width = 0, height = 0, timer = -1, opened = 0;
  std::vector<uint32_t> bottom;
  RunOnPhone([&] {
    SetUpDispatch();
    gdi::FillScreen(RGB(10, 20, 30));
    g_startMenu = [&](DrawSurface* bar) {
      ++opened;
      GetWindowRect(MainWindow, &during);
      visible = IsWindowVisible(MainWindow);
      width = bar->width;
      height = bar->height;
      timer = BarTimerRunning;
      bottom = ScreenArea(0, 320 - 26, 240, 26);
      return FALSE;
    };
    GrabKeys();
    RunMainBar(1);
    ReleaseKeys();
    TearDownDispatch();
  });
  EXPECT_EQ(opened, 1);
  // Below the screen, with no height: the Start menu stands alone.
  EXPECT_EQ(during.top, 320);
  EXPECT_EQ(during.bottom, 320);
  EXPECT_TRUE(visible);
  EXPECT_EQ(width, 240);
  EXPECT_EQ(height, 26);
  EXPECT_EQ(timer, 0);
  // Nothing of the bar was drawn.
  EXPECT_EQ(bottom, std::vector<uint32_t>(240 * 26, 0x0A141E));
}

TEST_F(InProcessTest, StartMenuBarCommandKeepsTheWindowAtTheBottom) {
  Boot("sp176");
  RECT during{}, after{};
  BOOL visibleAfter = TRUE;
  RunOnPhone([&] {
    SetUpDispatch();
    g_startMenu = [&](DrawSurface*) {
      GetWindowRect(MainWindow, &during);
      return TRUE;
    };
    GrabKeys();
    RunMainBar(10);
    ReleaseKeys();
    GetWindowRect(MainWindow, &after);
    visibleAfter = IsWindowVisible(MainWindow);
    TearDownDispatch();
  });
  EXPECT_EQ(during.top, 220 - 20);
  EXPECT_EQ(during.left, 0);
  EXPECT_EQ(during.right, 176);
  // Mode 10 has no key loop: the bar closes with the menu.
  EXPECT_FALSE(visibleAfter);
}

TEST_F(InProcessTest, ModesWithoutAPopupDoNothing) {
  Boot();
  for (int mode : {7, 11, 15, 20, 23}) {
    int popups = 0;
    BOOL visible = TRUE;
    std::vector<int> before, after;
    RunOnPhone([&] {
      SetUpDispatch();
      g_startMenu = g_taskMenu = [&](DrawSurface*) { return ++popups, TRUE; };
      before = ObjectCounts();
      GrabKeys();
      RunMainBar(mode);
      ReleaseKeys();
      Sleep(20);
      after = ObjectCounts();
      visible = IsWindowVisible(MainWindow);
      TearDownDispatch();
    });
    EXPECT_EQ(popups, 0) << mode;
    EXPECT_FALSE(visible) << mode;
    EXPECT_EQ(after, before) << mode;
  }
}

TEST_F(InProcessTest, ShiftIsReleasedFirst) {
  Boot();
  SHORT during = -1;
  RunOnPhone([&] {
    SetUpDispatch();
    keybd_event(VK_SHIFT, 0, 0, 0);
    g_taskMenu = [&](DrawSurface*) {
      during = GetAsyncKeyState(VK_SHIFT);
      return TRUE;
    };
    GrabKeys();
    RunMainBar(2);
    ReleaseKeys();
    TearDownDispatch();
  });
  EXPECT_EQ(during, 0);
}

TEST_F(InProcessTest, ShellHandBackKeepsTheBarPaintedWhileTheDesktopComesForward) {
  Boot();
  for (int binding : {1, 0}) {
    HWND foreground = nullptr, desktop = nullptr;
    short stored = -1;
    std::vector<uint32_t> bottom;
    RunOnPhone([&] {
      SetUpDispatch();
      desktop = CreateWindowExW(0, u"tray", u"", WS_POPUP, 0, 26, 240, 294, nullptr, nullptr,
                                StartupArgs.instance, nullptr);
      ShowWindow(desktop, SW_SHOW);
      user::SetDesktopWindow(desktop);
      WriteSettingDword(TEXT("_CFG_KEYBIND"), binding);
      gdi::FillScreen(RGB(0, 0, 0));
      // The menu draws into the bar surface it was lent.
      g_startMenu = [&](DrawSurface* bar) {
        HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
        RECT all = {0, 0, bar->width, bar->height};
        FillRect(bar->dc, &all, brush);
        DeleteObject(brush);
        return TRUE;
      };
      GrabKeys();
      RunMainBar(21);
      ReleaseKeys();
      foreground = GetForegroundWindow();
      stored = Settings.keyBinding;
      bottom = ScreenArea(0, 320 - 26, 240, 26);
      DestroyWindow(desktop);
      TearDownDispatch();
    });
    SCOPED_TRACE(binding);
    EXPECT_EQ(stored, binding);
    EXPECT_EQ(foreground, desktop);
    EXPECT_EQ(bottom == std::vector<uint32_t>(240 * 26, 0x123456), binding != 0);
  }
}

TEST_F(InProcessTest, ThePopupsAnswerDecidesWhetherTheBarGoesOn) {
  Boot();
  int starts = 0, timerDuringPopup = -1;
  DWORD closedAfter = 0;
  Start([&] {
    SetUpDispatch();
    g_startMenu = [&](DrawSurface*) {
      ++starts;
      timerDuringPopup = BarTimerRunning;
      return TRUE;  // Back in the Start menu
    };
    g_taskMenu = [&](DrawSurface*) { return FALSE; };  // Home in the task menu
    std::vector<int> before = ObjectCounts();
    GrabKeys();
    DWORD start = GetTickCount();
    RunMainBar(-1);
    closedAfter = GetTickCount() - start;
    ReleaseKeys();
    Sleep(20);
    EXPECT_EQ(ObjectCounts(), before);
    TearDownDispatch();
  });
  kern::RunFor(1000);
  Press(VK_F1);
  kern::RunFor(1000);
  Press(VK_F1);
  kern::RunFor(1000);
  EXPECT_TRUE(Alive());
  Press(VK_F2);
  ASSERT_TRUE(RunUntilDone(500));
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(timerDuringPopup, 0) << "the timer never runs while a popup is open";
  EXPECT_LT(closedAfter, 3500u);
}

TEST_F(InProcessTest, LosingTheKeyGrabEndsTheBar) {
  Boot();
  DWORD closedAfter = 0;
  Start([&] {
    SetUpDispatch();
    // As a screen capture does: the grab ends while the popup runs.
    g_taskMenu = [&](DrawSurface*) {
      ReleaseKeys();
      return TRUE;
    };
    GrabKeys();
    DWORD start = GetTickCount();
    RunMainBar(-1);
    closedAfter = GetTickCount() - start;
    TearDownDispatch();
  });
  kern::RunFor(600);
  Press(VK_F2);
  ASSERT_TRUE(RunUntilDone(300));
  EXPECT_LT(closedAfter, 900u);
}

// ---------------------------------------------------------------- host

TEST_F(InProcessTest, PagesOutsideTheTableExitAndTakeTheFirstTitle) {
  Boot();
  int answer = -1;
  std::u16string title;
  RunOnPhone([&] {
    PluginState state{};
    state.page = 7;
    CurrentPlugin = &state;
    answer = DispatchPluginPage(nullptr, nullptr, 26, PAGE_EVENT_TICK, 0);
    SetPluginTitle();
    title = state.title;
    state.page = -1;
    EXPECT_EQ(DispatchPluginPage(nullptr, nullptr, 26, PAGE_EVENT_TICK, 0), PAGE_EXIT);
    state.page = PAGE_VOLUME;
    SetPluginTitle();
    EXPECT_EQ(std::u16string(state.title), u"Volume Control");
    CurrentPlugin = nullptr;
  });
  EXPECT_EQ(answer, PAGE_EXIT);
  EXPECT_EQ(title, u"Resources");
}

struct OpenCase {
  bool alphaBlend;
  int fadeSetting;  // -1: no setting (on)
  bool fades;
};

TEST_F(InProcessTest, OpensWithAFadeWhereThePlatformBlendsAndTheSettingAllows) {
  const OpenCase cases[] = {{true, -1, true}, {true, 0, false}, {false, -1, false}};
  const Frame f(kProfiles[0]);
  const uint32_t red = 0xFF0000;
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.alphaBlend << " " << c.fadeSetting);
    Boot();
    Start([&] {
      SetUpDispatch(c.alphaBlend);
      if (c.fadeSetting >= 0) WriteSettingDword(TEXT("_CFG_FADE_ANIMATION"), c.fadeSetting);
      gdi::FillScreen(RGB(255, 0, 0));
      DrawSurface bar;
      CreateDrawSurface(ScreenDC, 240, 26, &bar);
      KeysGrabbed = 0;  // the page opens; the loop does not run
      RunPluginHost(&bar, 0, PAGE_ABOUT);
      DeleteDrawSurface(&bar);
      TearDownDispatch();
    });
    ASSERT_TRUE(kern::RunUntil([] { return CurrentPlugin != nullptr; }, 1000));
    kern::RunFor(5);
    uint32_t top = ScreenArea(f.left + 3, f.top + 3, 1, 1)[0];
    uint32_t low = ScreenArea(f.left + 3, 320 - 26 - 2, 1, 1)[0];
    if (c.fades) {
      // The whole window at its place, partly blended in.
      EXPECT_NE(top, red);
      EXPECT_NE(low, red);
      EXPECT_GT(top >> 16 & 0xFF, 0x80u);
    } else {
      // Rising from behind the bar: its top rows show just above the bar.
      EXPECT_EQ(top, red);
      EXPECT_NE(low, red);
    }
    ASSERT_TRUE(RunUntilDone(1000));
    // Blended or not, the frame shows a faint image of the screen only where
    // the platform blends.
    uint32_t margin = ScreenArea(f.left + 3, f.top + 3 * f.h, 1, 1)[0];
    EXPECT_EQ((margin >> 16 & 0xFF) > (margin & 0xFF) + 8, c.alphaBlend) << std::hex << margin;
  }
}

// ---------------------------------------------------------------- golden images

class GoldenTest : public InProcessTest, public testing::WithParamInterface<int> {
 protected:
  const Profile& P() const { return kProfiles[GetParam()]; }
  void SetUp() override {
    std::string why;
    if (!GoldenComparable(&why)) GTEST_SKIP() << why;
    Boot(P().name);
    ASSERT_TRUE(device::SetBattery(76, 1, 287));
    ASSERT_TRUE(device::SetMemory(32768, 8192));
    ASSERT_TRUE(device::SetVolume(DWORD(60 * 655.35)));
  }
  std::string Name(const char* what) const { return std::string(P().name) + "_" + what; }
  // The 7h rows above the bar: the framed window with the screen beside it
  // (the caption line below is the drawing kit's and has goldens of its own).
  std::vector<uint32_t> FrameArea() const {
    return ScreenArea(0, P().height - 8 * P().barHeight, P().width, 7 * P().barHeight);
  }
};

TEST_P(GoldenTest, Bar) {
  Start([] {
    SetUpDispatch();
    PaintScreenPattern();
    SetTime(10, 8, 42);
    GrabKeys();
    RunMainBar(-1);
    ReleaseKeys();
    TearDownDispatch();
  });
  kern::RunFor(800);
  ExpectGolden(Name("bar"), P().width, P().barHeight,
               ScreenArea(0, P().height - P().barHeight, P().width, P().barHeight));
  Press(VK_ESCAPE);
  ASSERT_TRUE(RunUntilDone());
}

TEST_P(GoldenTest, Pages) {
  const char* names[PLUGIN_PAGE_COUNT] = {"resources", "volume", "about", "clock"};
  for (int page = 0; page < PLUGIN_PAGE_COUNT; ++page) {
    std::vector<uint32_t> shown;
    RunOnPhone([&] {
      SetUpDispatch();
      WriteSettingString(TEXT("Version"), TEXT("1.2"));
      WriteSettingString(TEXT("Version Build"), TEXT("0520"));
      PaintScreenPattern();
      SetTime(10, 8, 42);
      DrawSurface bar;
      CreateDrawSurface(ScreenDC, ScreenMetrics.screenWidth, ScreenMetrics.barHeight, &bar);
      KeysGrabbed = 0;  // the page opens; the loop does not run
      RunPluginHost(&bar, 0, page);
      shown = FrameArea();
      DeleteDrawSurface(&bar);
      TearDownDispatch();
    });
    ExpectGolden(Name(names[page]), P().width, 7 * P().barHeight, shown);
  }
}

TEST_P(GoldenTest, PagingStep) {
  Start([] {
    SetUpDispatch();
    PaintScreenPattern();
    SetTime(10, 8, 42);
    DrawSurface bar;
    CreateDrawSurface(ScreenDC, ScreenMetrics.screenWidth, ScreenMetrics.barHeight, &bar);
    GrabKeys();
    RunPluginHost(&bar, 0, PAGE_RESOURCES);
    ReleaseKeys();
    DeleteDrawSurface(&bar);
    TearDownDispatch();
  });
  kern::RunFor(500);
  ASSERT_NE(CurrentPlugin, nullptr);
  KeyDown(VK_F2);
  ASSERT_TRUE(kern::RunUntil([] { return CurrentPlugin && CurrentPlugin->page == PAGE_VOLUME; },
                             500));
  // Half way through the slide to the next page: 25 of the 50 steps.
  kern::RunFor(125);
  ExpectGolden(Name("paging"), P().width, 7 * P().barHeight, FrameArea());
  KeyUp(VK_F2);
  kern::RunFor(500);
  Press(VK_ESCAPE);
  ASSERT_TRUE(RunUntilDone());
}

INSTANTIATE_TEST_SUITE_P(Profiles, GoldenTest, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& i) {
                           return std::string(kProfiles[i.param].name);
                         });

}  // namespace
}  // namespace plugtest
