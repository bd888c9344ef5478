// The root menu on the whole phone: its keys and cells, the quick-launch
// slots, the ways it closes, its animation, and the shell's own Start key.
#include "gdi/gdi.h"
#include "phone/phone.h"
#include "startmenu_fixture.h"

namespace smtest {
namespace {

namespace hs = phone::harness;

class RootTest : public MenuScenario {
 protected:
  HWND Window(const char16_t* title) {
    HWND w = nullptr;
    phone::OnPhone([&] { w = FindWindowW(nullptr, title); });
    return w;
  }
  std::pair<int, int> Cell() {
    StartMenuState m = Menu();
    return {m.column, m.selectedRow};
  }
};

using CellAt = std::pair<int, int>;

TEST_F(RootTest, ArrowsMoveOverBothColumnsAndWrap) {
  Boot();
  std::vector<int> before = AllCounts();
  OpenMenu();
  EXPECT_EQ(Cell(), CellAt(0, 6)) << "All Programs";
  EXPECT_EQ(Global<CaptionStateRecord>("CaptionState").startOpen, 1);
  Key(VK_UP);
  EXPECT_EQ(Cell(), CellAt(0, 5));
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(Cell(), CellAt(0, 0)) << "after row 6 comes row 0";
  Key(VK_UP);
  Key(VK_RIGHT);
  EXPECT_EQ(Cell(), CellAt(1, 6));
  Key(VK_DOWN);
  EXPECT_EQ(Cell(), CellAt(1, 0));
  Key(VK_LEFT);
  EXPECT_EQ(Cell(), CellAt(0, 0));
  // Back returns to the bar, which goes on.
  Key(VK_ESCAPE, 500);
  EXPECT_FALSE(MenuOpen());
  EXPECT_TRUE(BarShown());
  EXPECT_EQ(Foreground(), Global<HWND>("MainWindow"));
  EXPECT_EQ(Global<CaptionStateRecord>("CaptionState").startOpen, 0);
  Key(VK_ESCAPE, 500);
  EXPECT_FALSE(BarShown());
  hs::Wait(200);
  EXPECT_EQ(AllCounts(), before) << "the menu, its surfaces and icons leave nothing";
}

TEST_F(RootTest, KeysThatOpenThePowerMenuAndLeaveTheMenuOpen) {
  Boot();
  OpenMenu();
  // The menus of cells 6 and 9: their stand-ins write a trace line and
  // return at once; the menus themselves stay open until Back, with the
  // cell pressed.
  auto opened = [&](const char* trace, int before) {
    if (CountLines(trace) > before) return true;
    if (Menu().pressed != 1) return false;
    Key(VK_ESCAPE, 500);
    return true;
  };
  const BYTE keys[] = {'9', VK_F2, VK_F8, VK_F6, VK_F7, VK_F9, VK_F3};
  for (BYTE k : keys) {
    int before = CountLines("Pending: ShowPowerMenu");
    Key(k, 500);
    EXPECT_EQ(Cell(), CellAt(1, 6)) << int(k);
    EXPECT_TRUE(opened("Pending: ShowPowerMenu", before)) << int(k);
    EXPECT_TRUE(MenuOpen());
    Key(VK_UP);  // away from the power cell again
    EXPECT_EQ(Cell(), CellAt(1, 5)) << "dismissed, the menu answers keys";
  }
  int before = CountLines("Pending: ShowSettingsMenu");
  Key('6', 500);
  EXPECT_TRUE(opened("Pending: ShowSettingsMenu", before));
  EXPECT_TRUE(MenuOpen());
}

TEST_F(RootTest, DigitsWalkTheirFolders) {
  Boot();
  OpenMenu();
  struct Case {
    BYTE key;
    const char16_t* path;
  } cases[] = {{'0', u"\\Windows\\Start Menu"}, {'7', u"\\Windows\\Start Menu"},
               {'8', u"\\Windows\\Start Menu"}, {'1', u"\\My Documents"},
               {'4', u""},                      {'5', u"\\Storage Card"}};
  for (const Case& c : cases) {
    Key(c.key, 100);
    ASSERT_TRUE(WaitForList(c.path)) << int(c.key);
    EXPECT_TRUE(Walking());
    EXPECT_EQ(Global<int>("BrowseActive"), 1);
    // Back in the walk's first folder: the root again.
    Key(VK_ESCAPE, 500);
    EXPECT_FALSE(Walking()) << int(c.key);
    EXPECT_TRUE(MenuOpen());
    EXPECT_EQ(Global<int>("BrowseActive"), 0);
  }
}

TEST_F(RootTest, PreviewOnlyLeavesTheMenuAnsweringKeys) {
  Boot();
  OpenMenu();
  for (BYTE k : {'2', '3'}) {
    Key(k, 500);
    HWND box = Window(u"Halyard");
    ASSERT_NE(box, nullptr) << int(k);
    EXPECT_EQ(Foreground(), box);
    Key(VK_F1, 500);  // OK
    EXPECT_EQ(Window(u"Halyard"), nullptr);
    ASSERT_TRUE(MenuOpen());
    EXPECT_EQ(Foreground(), MenuWindow());
    EXPECT_EQ(Global<int>("KeysGrabbed"), 1) << "the grab is taken again";
    Key(VK_DOWN);
    EXPECT_EQ(Cell(), CellAt(1, k - '1' + 1)) << "the menu answers keys";
  }
}

TEST_F(RootTest, AProgramSlotLaunchesAndClosesMenuAndBar) {
  Boot();
  OpenMenu();
  // Slot 4 of the device's order is Notes.
  Key(VK_UP);
  Key(VK_UP);
  EXPECT_EQ(Cell(), CellAt(0, 4));
  Key(VK_RETURN, 1000);
  EXPECT_FALSE(MenuOpen());
  EXPECT_TRUE(hs::ExpectForeground(u"Notes"));
  EXPECT_FALSE(BarShown());
}

TEST_F(RootTest, HomeAndEndCloseMenuAndBar) {
  Boot();
  for (BYTE k : {VK_LWIN, VK_F4}) {
    OpenMenu();
    Key(k, 600);
    EXPECT_FALSE(MenuOpen()) << int(k);
    EXPECT_FALSE(BarShown()) << int(k);
    hs::Wait(1500);
  }
  // The left soft key returns to the bar like Back.
  OpenMenu();
  Key(VK_F1, 500);
  EXPECT_FALSE(MenuOpen());
  EXPECT_TRUE(BarShown());
}

TEST_F(RootTest, AReadmeUrlInAWalkOpensTheBrowser) {
  Boot();
  ASSERT_TRUE(hs::FileWrite(u"\\My Documents\\Readme.URL", "[InternetShortcut]\r\n"));
  OpenMenu();
  Key('1', 100);
  ASSERT_TRUE(WaitForList(u"\\My Documents"));
  FolderListing l = List();
  int index = -1;
  for (int i = 0; i < l.total; ++i)
    if (Entry(i) == u"Readme.URL") index = i;
  ASSERT_GE(index, 0);
  Key('1');
  for (int i = 0; i < index; ++i) Key(VK_DOWN, 100);
  Key(VK_RETURN, 1500);
  EXPECT_TRUE(hs::ExpectForeground(u"IExplore"));
  // The browser itself, not the link file.
  DWORD browser = phone::FindProcess(u"iexplore.exe");
  ASSERT_NE(browser, 0u);
  EXPECT_EQ(kern::ProcessCommandLine(browser).find(u"Readme"), std::u16string::npos);
  EXPECT_FALSE(MenuOpen());
  EXPECT_FALSE(BarShown());
}

TEST_F(RootTest, FadesInWithTheSettingAndSlidesWithout) {
  Boot();
  struct Case {
    DWORD fade;
    uint64_t least, most;  // copies to the screen while opening
  } cases[] = {{1, 7, 20}, {0, 50, 65}};
  for (const Case& c : cases) {
    ASSERT_TRUE(hs::RegSetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qelvo\\Halyard",
                                u"_CFG_FADE_ANIMATION", c.fade));
    hs::Press(VK_LWIN);
    hs::Wait(800);
    uint64_t start = gdi::ScreenGeneration();
    hs::Press(VK_F1, 20);
    ASSERT_GE(WaitFor([&] { return MenuOpen(); }, 1000, 1), 0);
    // Until the loop waits for a key.
    hs::Wait(300);
    uint64_t copies = gdi::ScreenGeneration() - start;
    EXPECT_GE(copies, c.least) << c.fade;
    EXPECT_LE(copies, c.most) << c.fade;
    Key(VK_LWIN, 1500);
  }
}

TEST_F(RootTest, TheShellsStartKeyOpensTheMenuWhenInstalled) {
  for (DWORD mode : {1u, 2u}) {
    Boot();
    ASSERT_TRUE(hs::RegSetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qelvo\\Halyard",
                                u"_CFG_RSTARTMENU", mode));
    ASSERT_TRUE(hs::Reboot());
    halyard = phone::FindProcess(u"halyard.exe");
    ASSERT_NE(halyard, 0u);
    hs::Settle();
    hs::Wait(1500);
    ASSERT_TRUE(hs::ExpectForeground(u"DesktopExplorerWindow"));
    hs::Press(VK_F1);  // the home screen's Start
    EXPECT_GE(WaitFor([&] { return MenuOpen(); }, 2000), 0) << mode;
    hs::Wait(300);
    Key(VK_ESCAPE, 500);
    EXPECT_FALSE(MenuOpen());
    hs::Shutdown();
  }
}

// A walk hides the system tray and enlarges the menu's window to
// (0, 0)-(8H + 2S, Hs - H), at a raised thread priority; back at the root the
// window is (0, Hs - H - Hm) and Wm x Hm again and the tray is back.
TEST_F(RootTest, AWalkHidesTheTrayAndEnlargesTheMenuWindow) {
  struct Case {
    const char* profile;
    RECT root, walk;
  } cases[] = {{"qvga", {0, 95, 187, 294}, {0, 0, 218, 294}},
               {"sp176", {0, 43, 144, 200}, {0, 0, 168, 200}}};
  for (const Case& c : cases) {
    Boot(c.profile);
    auto rectOf = [&](HWND w) {
      RECT r{};
      phone::OnPhone([&] { GetWindowRect(w, &r); });
      return std::vector<LONG>{r.left, r.top, r.right, r.bottom};
    };
    auto trayShown = [&] {
      bool shown = false;
      phone::OnPhone([&] { shown = IsWindowVisible(FindWindowW(u"tray", u"tray")) != FALSE; });
      return shown;
    };
    auto lit = [](const RECT& r) { return std::vector<LONG>{r.left, r.top, r.right, r.bottom}; };
    OpenMenu();
    EXPECT_EQ(rectOf(MenuWindow()), lit(c.root)) << c.profile;
    EXPECT_TRUE(trayShown());
    Key('0', 100);
    ASSERT_TRUE(WaitForList(u"\\Windows\\Start Menu"));
    EXPECT_EQ(rectOf(MenuWindow()), lit(c.walk)) << c.profile;
    EXPECT_FALSE(trayShown()) << c.profile;
    EXPECT_EQ(MainThreadPriority(), THREAD_PRIORITY_ABOVE_NORMAL);
    Key(VK_ESCAPE, 500);
    ASSERT_FALSE(Walking());
    EXPECT_EQ(rectOf(MenuWindow()), lit(c.root)) << c.profile;
    EXPECT_TRUE(trayShown()) << c.profile;
    Key(VK_ESCAPE, 500);
    Key(VK_ESCAPE, 500);
    hs::Shutdown();
  }
}

// Another window coming to the front: at the root the menu and the bar end
// with it; during a walk the walk and the menu end and the bar goes on.
TEST_F(RootTest, LosingTheForegroundEndsTheRootWithTheBarAndAWalkWithoutIt) {
  Boot();
  // One call first: whatever a call itself starts is there before the
  // menu opens.
  ASSERT_TRUE(hs::Call(true));
  hs::Wait(500);
  ASSERT_TRUE(hs::Call(false));
  hs::Wait(1500);
  std::vector<int> before = AllCounts();
  OpenMenu();
  ASSERT_TRUE(hs::Call(true));
  hs::Wait(500);
  EXPECT_FALSE(MenuOpen());
  EXPECT_FALSE(BarShown()) << "at the root the bar ends too";
  EXPECT_EQ(Global<CaptionStateRecord>("CaptionState").startOpen, 0);
  ASSERT_TRUE(hs::Call(false));
  hs::Wait(1500);
  EXPECT_EQ(AllCounts(), before) << "nothing left behind";

  OpenMenu();
  Key('0', 100);
  ASSERT_TRUE(WaitForList(u"\\Windows\\Start Menu"));
  ASSERT_TRUE(hs::Call(true));
  hs::Wait(500);
  EXPECT_FALSE(Walking());
  EXPECT_FALSE(ListOpen());
  EXPECT_FALSE(MenuOpen());
  EXPECT_TRUE(BarShown()) << "a walk that loses the foreground returns to the bar";
  EXPECT_EQ(Global<int>("BrowseActive"), 0);
  Key(VK_ESCAPE, 500);
  ASSERT_TRUE(hs::Call(false));
  hs::Wait(1500);
  EXPECT_FALSE(BarShown());
  EXPECT_EQ(AllCounts(), before) << "nothing left behind";
}

// What lay on the screen before the menu opened shows in its rounded top
// corners and under its right-hand shadow (darkened there, column by
// column, with opacities 120, 90, 60, 30 and 0 at qvga, 113, 76, 39 and 2
// at sp176).
TEST_F(RootTest, TheScreenUnderTheMenuShowsThroughCornersAndShadow) {
  struct Case {
    const char* profile;
    int wm, s, top;  // S + 7H, H / 5, Hs - H - (7H + 17)
    int alpha[5];
  } cases[] = {{"qvga", 187, 5, 95, {120, 90, 60, 30, 0}},
               {"sp176", 144, 4, 43, {113, 76, 39, 2}}};
  for (const Case& c : cases) {
    Boot(c.profile);
    ASSERT_TRUE(hs::SetClock({2026, 12, 18, 15, 59, 0}));
    hs::Press(VK_LWIN);
    hs::Wait(800);
    std::vector<uint32_t> under = programtest::ScreenArea(0, c.top, c.wm, 40);
    hs::Press(VK_F1);
    ASSERT_GE(WaitFor([&] { return MenuOpen(); }, 1000), 0);
    hs::Wait(300);
    std::vector<uint32_t> now = programtest::ScreenArea(0, c.top, c.wm, 40);
    auto at = [&](const std::vector<uint32_t>& p, int x, int y) { return p[y * c.wm + x]; };
    EXPECT_EQ(at(now, 0, 0), at(under, 0, 0)) << c.profile << ": the top left corner";
    EXPECT_EQ(at(now, c.wm - 1, 0), at(under, c.wm - 1, 0)) << c.profile << ": above the shadow";
    for (int i = 1; i <= c.s; ++i) {
      int x = c.wm - c.s + i - 1, y = 30;
      uint32_t was = at(under, x, y), is = at(now, x, y);
      for (int shift : {0, 8, 16}) {
        int before = int((was >> shift) & 0xFF), after = int((is >> shift) & 0xFF);
        int expected = before * (255 - c.alpha[i - 1]) / 255;  // black over the screen
        EXPECT_NEAR(after, expected, 1) << c.profile << ": shadow column " << i;
      }
    }
    Key(VK_LWIN, 1500);
    hs::Shutdown();
  }
}

TEST_F(RootTest, AWindowOrSurfaceThatCannotBeMadeLeavesNothingBehind) {
  Boot();
  hs::Press(VK_LWIN);
  hs::Wait(800);
  std::vector<int> before = AllCounts();
  struct Case {
    kern::Kind kind;
    int skip;
  } cases[] = {{kern::Kind::Window, 0}, {kern::Kind::Bitmap, 0}, {kern::Kind::Bitmap, 1},
               {kern::Kind::Bitmap, 2}, {kern::Kind::DC, 1},     {kern::Kind::Brush, 0},
               {kern::Kind::Pen, 1}};
  for (const Case& c : cases) {
    phone::OnPhone([&] { kern::FailNextCreation(c.kind, c.skip); });
    hs::Press(VK_F1);
    hs::Wait(600);
    if (MenuOpen()) {
      Key(VK_DOWN);  // still answers keys
      Key('0', 100);  // and walks
      WaitForList(u"\\Windows\\Start Menu");
      Key(VK_ESCAPE, 500);
      Key(VK_ESCAPE, 500);
    }
    EXPECT_FALSE(MenuOpen()) << kern::KindName(c.kind) << " " << c.skip;
    EXPECT_TRUE(BarShown()) << kern::KindName(c.kind) << " " << c.skip;
    EXPECT_EQ(AllCounts(), before) << kern::KindName(c.kind) << " " << c.skip;
  }
}

}  // namespace
}  // namespace smtest
