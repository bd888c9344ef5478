// The folder list in a walk: the cursor and page keys, entering and
// leaving folders, launching, and the folder selected on the way back.
#include "phone/phone.h"
#include "startmenu_fixture.h"

namespace smtest {
namespace {

namespace hs = phone::harness;

// A screen 230 pixels high gives the list 7 rows at the qvga bar height.
void SevenRows(kern::DeviceConfig* c) { c->screenHeight = 230; }

// Positions are read back as Pos(top, cursor): the index of the first visible entry and the row of
// the cursor below it. The selected entry is therefore top + cursor. Boot comes first in each
// test, since the files and pins are made on the running phone.
class FolderListTest : public MenuScenario {
 protected:
  // n files "f01"... in folder; slot 0 pinned to it.
  void FilesIn(const std::u16string& folder, int n) {
    ASSERT_TRUE(hs::FileMkdir(folder));
    for (int i = 1; i <= n; ++i) {
      // Two digits keep name order equal to number order: f02 sorts before f10, so entry 0 is f01
      // and entry 19 is f20. The scheme holds for n up to 99.
      std::u16string name = u"f";
      name += char16_t(u'0' + i / 10);
      name += char16_t(u'0' + i % 10);
      ASSERT_TRUE(hs::FileWrite(folder + u"\\" + name + u".txt", "text"));
    }
  }
  void PinSlot0(const std::u16string& path) {
    ASSERT_TRUE(hs::RegSetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qelvo\\Halyard", u"_CFG_QL0", path));
  }
  // Opens the menu and walks slot 0.
  void WalkSlot0(const std::u16string& path) {
    // Down moves the selection to slot 0's cell and Return starts the walk. The key itself waits
    // only 100 ms, because WaitForList does the waiting for the listing. The path must be the one
    // given to PinSlot0, or the wait fails.
    OpenMenu();
    Key(VK_DOWN);
    Key(VK_RETURN, 100);
    ASSERT_TRUE(WaitForList(path));
  }
  std::pair<int, int> At() {
    // One List() snapshot supplies both numbers, so top and cursor belong to the same moment.
    FolderListing l = List();
    return {l.top, l.cursor};
  }
};

using Pos = std::pair<int, int>;

TEST_F(FolderListTest, TwentyEntriesInSevenRowsWrapAndPage) {
  Boot("qvga", SevenRows);
  FilesIn(u"\\T", 20);
  PinSlot0(u"\\T");
  WalkSlot0(u"\\T");
  // Every position below rests on these two numbers: the last full page starts at 20 - 7 = 13, so
  // Pos(13, 6) is entry 19, the last.
  ASSERT_EQ(List().rows, 7);
  ASSERT_EQ(List().total, 20);
  EXPECT_EQ(At(), Pos(0, 0));
  Key(VK_UP);
  EXPECT_EQ(At(), Pos(13, 6)) << "Up from the first wraps to the last";
  Key(VK_DOWN);
  EXPECT_EQ(At(), Pos(0, 0)) << "Down from the last wraps to the first";
  // Page down moves top by rows - 1 = 6 and puts the cursor on the last row, so one row stays in
  // view between pages. Top goes 0, 6, 12 and then stops at 13 instead of 18.
  Key('9');
  EXPECT_EQ(At(), Pos(6, 6));
  Key('9');
  EXPECT_EQ(At(), Pos(12, 6));
  Key('9');
  EXPECT_EQ(At(), Pos(13, 6));
  // Page up mirrors it: top goes from 13 to 7 and the cursor to the first row. After that '1'
  // jumps to the first entry and '7' to the last.
  Key('3');
  EXPECT_EQ(At(), Pos(7, 0));
  Key('1');
  EXPECT_EQ(At(), Pos(0, 0));
  Key('7');
  EXPECT_EQ(At(), Pos(13, 6));
  // Scrolling one row at a time.
  Key(VK_UP);
  // Six Ups in all take the cursor from row 6 to row 0 while top stays at 13. Only the seventh,
  // with no row left above, scrolls the list.
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_UP);
  EXPECT_EQ(At(), Pos(13, 0));
  Key(VK_UP);
  EXPECT_EQ(At(), Pos(12, 0));
  Key('8');
  EXPECT_EQ(At(), Pos(12, 1));
}

TEST_F(FolderListTest, FiveEntriesPageToTheirEnds) {
  Boot("qvga", SevenRows);
  FilesIn(u"\\T", 5);
  PinSlot0(u"\\T");
  WalkSlot0(u"\\T");
  // With fewer entries than rows there is nothing to scroll: top stays 0 and a page key moves the
  // cursor to entry 4 or back to entry 0.
  Key('9');
  EXPECT_EQ(At(), Pos(0, 4)) << "the fifth";
  Key('3');
  EXPECT_EQ(At(), Pos(0, 0)) << "the first";
  Key(VK_UP);
  EXPECT_EQ(At(), Pos(0, 4));
  Key(VK_DOWN);
  EXPECT_EQ(At(), Pos(0, 0));
}

TEST_F(FolderListTest, RightOpensFoldersOnlyAndActionLaunchesFiles) {
  Boot();
  ASSERT_TRUE(hs::FileMkdir(u"\\W\\Sub"));
  ASSERT_TRUE(hs::FileWrite(u"\\W\\memo.txt", "memo"));
  PinSlot0(u"\\W");
  WalkSlot0(u"\\W");
  Key(VK_DOWN);  // memo.txt
  Key(VK_RIGHT, 500);
  EXPECT_EQ(std::u16string(List().path), u"\\W") << "Right on a file does nothing";
  EXPECT_EQ(At(), Pos(0, 1));
  Key(VK_UP);
  Key(VK_RETURN, 100);
  ASSERT_TRUE(WaitForList(u"\\W\\Sub")) << "Action on a folder enters it";
  Key(VK_ESCAPE, 100);
  ASSERT_TRUE(WaitForList(u"\\W"));
  // No cursor key is needed first: coming back up selected Sub again.
  Key(VK_RIGHT, 100);
  ASSERT_TRUE(WaitForList(u"\\W\\Sub")) << "Right on a folder enters it";
  Key(VK_ESCAPE, 100);
  ASSERT_TRUE(WaitForList(u"\\W"));
  Key(VK_DOWN);
  Key(VK_RETURN, 1500);
  EXPECT_TRUE(hs::ExpectForeground(u"Notes")) << "Action on a file launches it";
  EXPECT_FALSE(MenuOpen());
}

TEST_F(FolderListTest, SoftKeyReturnsToTheRootAndBackGoesUpOneLevel) {
  Boot();
  ASSERT_TRUE(hs::FileMkdir(u"\\W\\A\\B\\C"));
  PinSlot0(u"\\W");
  // Counted before the menu opens, so the comparison at the end must also be made with the menu
  // closed.
  std::vector<int> before = AllCounts();
  WalkSlot0(u"\\W");
  // Each level holds a single folder, which is selected on entry, so Return alone goes one level
  // deeper each time.
  for (const char16_t* p : {u"\\W\\A", u"\\W\\A\\B", u"\\W\\A\\B\\C"}) {
    Key(VK_RETURN, 100);
    ASSERT_TRUE(WaitForList(p));
  }
  Key(VK_ESCAPE, 100);
  EXPECT_TRUE(WaitForList(u"\\W\\A\\B")) << "Back goes up one level";
  Key(VK_RETURN, 100);
  ASSERT_TRUE(WaitForList(u"\\W\\A\\B\\C"));
  Key(VK_F1, 500);
  EXPECT_FALSE(Walking()) << "the left soft key: straight back to the root";
  EXPECT_TRUE(MenuOpen());
  // The walk's first folder again, after going back up into it (mode 10):
  // Back returns to the root too.
  EXPECT_EQ(Menu().selectedRow, 0) << "the cell that started the walk";
  Key(VK_RETURN, 100);
  ASSERT_TRUE(WaitForList(u"\\W"));
  Key(VK_RETURN, 100);
  ASSERT_TRUE(WaitForList(u"\\W\\A"));
  Key(VK_ESCAPE, 100);
  ASSERT_TRUE(WaitForList(u"\\W"));
  Key(VK_ESCAPE, 500);
  EXPECT_FALSE(Walking());
  EXPECT_TRUE(MenuOpen());
  Key(VK_ESCAPE, 500);
  Key(VK_ESCAPE, 500);
  // Closing gets time to finish before the counts are compared.
  hs::Wait(200);
  EXPECT_EQ(AllCounts(), before) << "walks and lists leave nothing behind";
}

TEST_F(FolderListTest, GamesIsSelectedAgainOnTheWayBackUp) {
  Boot("qvga", SevenRows);
  // Folders A01...A10 and Games: Games is index 10, beyond the 7 rows.
  for (int i = 1; i <= 10; ++i) {
    std::u16string name = u"\\S\\A";
    name += char16_t(u'0' + i / 10);
    name += char16_t(u'0' + i % 10);
    ASSERT_TRUE(hs::FileMkdir(name));
  }
  ASSERT_TRUE(hs::FileMkdir(u"\\S\\Games\\Deeper"));
  PinSlot0(u"\\S");
  WalkSlot0(u"\\S");
  Key('7');
  // Eleven entries in seven rows: the last is 4 + 6 = 10, which is Games.
  EXPECT_EQ(Entry(List().top + List().cursor), u"Games");
  Key(VK_RETURN, 100);
  ASSERT_TRUE(WaitForList(u"\\S\\Games"));
  Key(VK_ESCAPE, 100);
  ASSERT_TRUE(WaitForList(u"\\S"));
  // Index 10 needs a top of at least 10 - 6 = 4 to be visible, which leaves Games on row 6.
  EXPECT_EQ(At(), Pos(4, 6)) << "scrolled into the last row";
  // From deeper: the intermediate folder opens at its first entry.
  Key(VK_RETURN, 100);
  ASSERT_TRUE(WaitForList(u"\\S\\Games"));
  Key(VK_RETURN, 100);
  ASSERT_TRUE(WaitForList(u"\\S\\Games\\Deeper"));
  Key(VK_ESCAPE, 100);
  ASSERT_TRUE(WaitForList(u"\\S\\Games"));
  EXPECT_EQ(At(), Pos(0, 0));

  // The device's own Start Menu: Games is within the first rows.
  Key(VK_F1, 500);
  // This walk starts from the '0' key instead of slot 0, after F1 has returned to the root menu.
  Key('0', 100);
  ASSERT_TRUE(WaitForList(u"\\Windows\\Start Menu"));
  ASSERT_EQ(Entry(0), u"Games");
  Key(VK_DOWN);
  Key(VK_UP);
  Key(VK_RETURN, 100);
  ASSERT_TRUE(WaitForList(u"\\Windows\\Start Menu\\Games"));
  Key(VK_ESCAPE, 100);
  ASSERT_TRUE(WaitForList(u"\\Windows\\Start Menu"));
  EXPECT_EQ(At(), Pos(0, 0));
  EXPECT_EQ(Entry(List().top + List().cursor), u"Games");
}

TEST_F(FolderListTest, AnEmptyOrVanishedFolderListsEmptyAndTheWalkGoesOn) {
  Boot();
  ASSERT_TRUE(hs::FileMkdir(u"\\W\\Gone"));
  PinSlot0(u"\\W");
  WalkSlot0(u"\\W");
  // Deleted while \W is still on screen, so the row for Gone remains and can be entered although
  // the folder no longer exists.
  ASSERT_TRUE(hs::FileDelete(u"\\W\\Gone"));
  Key(VK_RETURN, 100);
  ASSERT_TRUE(WaitForList(u"\\W\\Gone"));
  EXPECT_EQ(List().total, 0);
  Key(VK_RIGHT, 300);
  EXPECT_TRUE(ListOpen()) << "Right does nothing";
  Key(VK_DOWN, 100);  // leaves: up to \W
  EXPECT_TRUE(WaitForList(u"\\W"));
  // \W is read again on the way up, so the stale row is gone too and the parent is now empty
  // itself.
  EXPECT_EQ(List().total, 0);
  Key(VK_ESCAPE, 500);
  EXPECT_FALSE(Walking());
  EXPECT_TRUE(MenuOpen());
}

TEST_F(FolderListTest, TheCaptionNamesTheFolderAndHomeEndsEverything) {
  Boot();
  OpenMenu();
  Key('4', 100);
  ASSERT_TRUE(WaitForList(u""));
  EXPECT_EQ(Walk().active, 1);
  EXPECT_EQ(std::u16string(Walk().currentPath), u"");
  // Home during a walk closes the list, the menu and the bar together, whereas End, pressed
  // further down, leaves the bar shown.
  Key(VK_LWIN, 800);
  EXPECT_FALSE(Walking());
  EXPECT_FALSE(MenuOpen());
  EXPECT_FALSE(BarShown());
  // End: the root ends and the bar goes on.
  OpenMenu();
  Key('4', 100);
  ASSERT_TRUE(WaitForList(u""));
  Key(VK_F4, 800);
  EXPECT_FALSE(MenuOpen());
  EXPECT_TRUE(BarShown());
}

}  // namespace
}  // namespace smtest
