// The task menu's keys: the cursor, the pages, the focus and what closes it.
#include "task_scenario.h"

#include "kernel/kernel.h"
#include "shell/shell.h"
#include "user/user.h"

namespace tasktest {
namespace {

class MenuTest : public TaskScenario {
 protected:
  // qvga: ten list rows a page; twelve windows make two pages.
  void BootWithWindows(int count) {
    Boot();
    std::vector<hs::TestWindow> windows;
    for (int i = 0; i < count; ++i) {
      std::u16string t = u"Window ";
      t += char16_t(u'A' + i);
      windows.push_back({u"TestApp", t});
    }
    hs::RegisterWindowsProgram(u"\\Windows\\rows.exe", windows);
    Start(u"\\Windows\\rows.exe");
    OpenTaskMenu();
    ASSERT_NE(State(), nullptr);
    ASSERT_EQ(State()->rowCount, count);
  }
  int Top() { return State()->topRow; }
  int Cursor() { return State()->cursorRow; }
};

TEST_F(MenuTest, WithAnEmptyListSevenStillFocusesTheCloseButtonAndActionEndsTheMenu) {
  Boot();
  OpenTaskMenu();
  ASSERT_EQ(State()->focusButton, 1);
  Key(VK_LEFT);
  EXPECT_EQ(State()->focusButton, 0);
  Key(VK_LEFT);
  EXPECT_EQ(State()->focusButton, 1) << "the last reachable button without rows";
  Key(VK_RIGHT);
  EXPECT_EQ(State()->focusButton, 0) << "past the last reachable button";
  Key('7');
  EXPECT_EQ(State()->focusButton, 3);
  Key(VK_RETURN, 600);
  EXPECT_EQ(State(), nullptr);
  EXPECT_FALSE(PopupShown());
  EXPECT_TRUE(BarShown()) << "the bar goes on";
}

TEST_F(MenuTest, DownAndUpWrapAroundTheWholeList) {
  BootWithWindows(12);
  EXPECT_EQ(State()->pageRows, 10);
  // Up on the first row: the last row, with the last page shown.
  Key(VK_UP);
  EXPECT_EQ(Top(), 2);
  EXPECT_EQ(Cursor(), 9);
  EXPECT_EQ(State()->selectedEntry, 11);
  // Down on the last row: the first row of the first page.
  Key('8');
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(Cursor(), 0);
  EXPECT_EQ(State()->selectedEntry, 0);
  // Down through the page scrolls one row at a time at its bottom.
  for (int i = 0; i < 10; ++i) Key(VK_DOWN, 100);
  EXPECT_EQ(Top(), 1);
  EXPECT_EQ(Cursor(), 9);
  EXPECT_EQ(State()->selectedEntry, 10);
  Key('2');
  EXPECT_EQ(Top(), 1);
  EXPECT_EQ(Cursor(), 8);
}

TEST_F(MenuTest, PagesMoveByAPageLessOneRow) {
  BootWithWindows(12);
  Key('9');  // page down
  EXPECT_EQ(Top(), 2);
  EXPECT_EQ(Cursor(), 9);
  Key('3');  // page up from the second page: the first, the cursor on top
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(Cursor(), 0);
}

TEST_F(MenuTest, PageDownWithFewerRowsThanThePageGoesToTheLastRow) {
  BootWithWindows(3);
  Key('9');
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(Cursor(), 2);
  EXPECT_EQ(State()->selectedEntry, 2);
  Key(VK_DOWN);
  EXPECT_EQ(Cursor(), 0) << "wraps to the start";
  Key(VK_UP);
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(Cursor(), 2);
}

TEST_F(MenuTest, FocusKeys) {
  BootWithWindows(3);
  EXPECT_EQ(State()->focusButton, 2);
  Key(VK_RIGHT);
  EXPECT_EQ(State()->focusButton, 3);
  Key('6');
  EXPECT_EQ(State()->focusButton, 0);
  Key('4');
  EXPECT_EQ(State()->focusButton, 3);
  Key('1');
  EXPECT_EQ(State()->focusButton, 0);
  Key('7');
  EXPECT_EQ(State()->focusButton, 3);
}

TEST_F(MenuTest, KeysOutsideTheTableCloseOnlyTheMenu) {
  Boot();
  Start(u"\\Windows\\notes.exe");  // a row with an icon of its own
  std::vector<int> before = Counts();
  int icons = kern::ObjectCount(halyard, kern::Kind::Icon);
  for (BYTE vk : std::vector<BYTE>{VK_ESCAPE, VK_F1, VK_F2, VK_F3, BYTE('0'), VK_F8, VK_F9, VK_F6}) {
    OpenTaskMenu();
    ASSERT_NE(State(), nullptr) << int(vk);
    Key(vk, 400);
    EXPECT_EQ(State(), nullptr) << int(vk);
    EXPECT_FALSE(PopupShown()) << int(vk);
    EXPECT_TRUE(BarShown()) << int(vk);
    Key(VK_ESCAPE, 400);  // the bar's own Back
    ASSERT_FALSE(BarShown()) << int(vk);
  }
  hs::Wait(200);
  EXPECT_EQ(Counts(), before);
  EXPECT_EQ(kern::ObjectCount(halyard, kern::Kind::Icon), icons) << "every row's icon destroyed";
}

TEST_F(MenuTest, HomeAndEndCloseTheMenuAndTheBar) {
  Boot();
  std::vector<int> before = Counts();
  for (BYTE vk : std::vector<BYTE>{VK_LWIN, VK_F4}) {
    OpenTaskMenu();
    ASSERT_NE(State(), nullptr) << int(vk);
    Key(vk, 600);
    EXPECT_EQ(State(), nullptr) << int(vk);
    EXPECT_FALSE(PopupShown()) << int(vk);
    EXPECT_FALSE(BarShown()) << int(vk);
  }
  hs::Wait(200);
  EXPECT_EQ(Counts(), before);
}

TEST_F(MenuTest, SwitchingTheViewRebuildsInTheSamePopup) {
  BootWithWindows(3);
  Key(VK_DOWN);
  HWND popup = Popup();
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(Cursor(), 1);
  Key('1');
  Key(VK_RIGHT);
  EXPECT_EQ(State()->focusButton, 1);
  Key(VK_RETURN, 600);
  EXPECT_TRUE(user::MenuRunning());
  Key('1', 600);  // "Processes"
  TaskListState* s = State();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->view, VIEW_PROCESSES);
  EXPECT_EQ(Popup(), popup);
  EXPECT_TRUE(PopupShown());
  EXPECT_EQ(Cursor(), 0);
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(s->selectedWindow, -1);
  // Sized for the processes: the tray, the home screen, the phone, the
  // program itself and rows.exe (qvga: 26-pixel rows).
  int rows = s->rowCount < 10 ? s->rowCount : 10;
  EXPECT_EQ(s->pageRows, rows);
  EXPECT_EQ(s->localRect.bottom, (rows + 1) * 26 + 2);
  EXPECT_EQ(s->popupRect.top, 320 - 26 - s->localRect.bottom);
  // And back.
  Key('1');
  Key(VK_RIGHT);
  Key(VK_RETURN, 600);
  Key('1', 600);
  ASSERT_NE(State(), nullptr);
  EXPECT_EQ(State()->view, VIEW_APPLICATIONS);
  EXPECT_EQ(State()->rowCount, 3);
  EXPECT_EQ(Popup(), popup);
}

TEST_F(MenuTest, LosingTheForegroundEndsTheMenuAndTheBar) {
  Boot();
  OpenTaskMenu();
  ASSERT_NE(State(), nullptr);
  ASSERT_TRUE(hs::Launch(u"\\Windows\\alert.exe", u"Hello"));
  hs::Wait(600);
  EXPECT_EQ(State(), nullptr);
  EXPECT_FALSE(BarShown());
}

}  // namespace
}  // namespace tasktest
