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
