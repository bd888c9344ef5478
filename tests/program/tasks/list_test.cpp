// The window and process list as the task menu shows it on the phone.
#include "task_scenario.h"

namespace tasktest {
namespace {

// Checks which windows and processes the task menu lists, in what order, and how large the popup
// becomes for them. Tests register small programs with chosen window titles, start them, open the
// task menu and read the rows and rectangles from State(), Names() and Entry(). New windows go in
// front of older ones, so the expected names run backwards from the order of creation. The list is
// checked against a state fetched after the menu opened or changed its view.
class ListTest : public TaskScenario {};

// The windows share one class and differ only in title. Visibility is left at its default, which
// the hidden window in the skip test sets to false.
std::vector<hs::TestWindow> Titled(const std::vector<std::u16string>& titles) {
  std::vector<hs::TestWindow> windows;
  for (const auto& t : titles) windows.push_back({u"TestApp", t});
  return windows;
}

TEST_F(ListTest, AnIdlePhoneListsNothingAndShowsOnlyTheFirstTwoButtons) {
  Boot();
  OpenTaskMenu();
  TaskListState* s = State();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->rowCount, 0);
  EXPECT_EQ(s->entryCount, 0);
  EXPECT_EQ(s->pageRows, 0);
  // With no rows there is nothing to switch to, so the focus starts on button 1 instead of 2.
  EXPECT_EQ(s->focusButton, 1);
  // qvga: a 26-pixel bar; the popup is the button row and one pixel.
  EXPECT_EQ(s->localRect.right, 8 * 26 + 2);
  EXPECT_EQ(s->localRect.bottom, 27);
  // The popup sits at the right edge, 8 x 26 + 2 = 210 pixels wide, and stands directly on the
  // bar.
  EXPECT_EQ(s->popupRect.left, 240 - 210);
  EXPECT_EQ(s->popupRect.top, 320 - 26 - 27);
}

TEST_F(ListTest, TheFirst127WindowsInZOrderAreListed) {
  std::vector<std::u16string> titles;
  for (int i = 0; i < 200; ++i) {
    char buf[8];
    snprintf(buf, sizeof buf, "W%03d", i);
    // Copies the four characters one by one, which is enough for plain ASCII such as W007.
    titles.push_back(std::u16string(buf, buf + 4));
  }
  Boot();
  hs::RegisterWindowsProgram(u"\\Windows\\many.exe", Titled(titles));
  Start(u"\\Windows\\many.exe");
  OpenTaskMenu();
  TaskListState* s = State();
  ASSERT_NE(s, nullptr);
  // The list stops at 127 entries and drops the rest. From W199 downwards the last one that fits
  // is 199 - 126 = 73.
  ASSERT_EQ(s->entryCount, 127);
  EXPECT_EQ(s->rowCount, 127);
  // Each new window went in front of the others: the last made is first.
  EXPECT_EQ(Names().front(), u"W199");
  EXPECT_EQ(Names().back(), u"W073");
}

TEST_F(ListTest, TheSkipRulesAndTitlesShownAsTheyStand) {
  Boot();
  std::vector<hs::TestWindow> windows = {
      {u"TestApp", u"start"},       {u"TestApp", u"Start"},
      {u"TestApp", u"Tray"},        {u"TestApp", u"100%s done %d"},
      {u"TestApp", u""},            {u"TestApp", u"Hidden", false},
      {u"TestApp", u"tray "},
  };
  hs::RegisterWindowsProgram(u"\\Windows\\skips.exe", windows);
  Start(u"\\Windows\\skips.exe");
  OpenTaskMenu();
  std::vector<std::u16string> names = Names();
  // "Start" and "Tray" are skipped only when the whole title matches, with its case and spaces, so
  // "start" and "tray " stay. Empty and hidden windows are left out, and the percent signs must
  // come through as text, not as a format.
  std::vector<std::u16string> expected = {u"tray ", u"100%s done %d", u"start"};
  EXPECT_EQ(names, expected);
}

TEST_F(ListTest, AProcessWithFiveWindowsIsListedOnceInTheProcessView) {
  Boot();
  hs::RegisterWindowsProgram(u"\\Windows\\five.exe",
                             Titled({u"One", u"Two", u"Three", u"Four", u"Five"}));
  Start(u"\\Windows\\five.exe");
  OpenTaskMenu();
  ASSERT_EQ(Names().size(), 5u);
  // Options, then "Processes".
  Key('1');
  Key(VK_RIGHT);
  Key(VK_RETURN, 600);
  Key('1', 600);
  TaskListState* s = State();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->view, VIEW_PROCESSES);
  int fives = 0;
  // The comparison adds one for each matching row, so a process listed once for each window would
  // give five.
  for (const auto& n : Names()) fives += n == u"five.exe";
  EXPECT_EQ(fives, 1);
  TaskEntry* e = Entry(u"five.exe");
  ASSERT_NE(e, nullptr);
  // A process row stands for no window, unlike a row of the application view.
  EXPECT_EQ(e->windowCount, 0);
  EXPECT_EQ(e->window, nullptr);
  EXPECT_EQ(std::u16string(e->path), u"\\Windows\\five.exe");
}

TEST_F(ListTest, AnOwnedDialogIsNotListedAndSwitchingBringsItForward) {
  Boot();
  Start(u"\\Windows\\dialogs.exe", u"-dialog");
  ASSERT_TRUE(hs::ExpectForeground(u"DialogsBox"));
  Start(u"\\Windows\\notes.exe");
  OpenTaskMenu();
  std::vector<std::u16string> names = Names();
  ASSERT_EQ(names.size(), 2u);
  // The dialog itself has no row; only its owner appears, under the owner's title.
  EXPECT_EQ(names[0], u"Notes");
  EXPECT_EQ(names[1], u"Dialogs");
  // The second row, then the switch-to button (focused at the start).
  Key(VK_DOWN);
  ASSERT_EQ(State()->focusButton, 2);
  Key(VK_RETURN, 800);
  // Switching to the owner must bring the dialog it owns to the front, not the window behind it.
  EXPECT_TRUE(hs::ExpectForeground(u"DialogsBox"));
  EXPECT_FALSE(BarShown());
  EXPECT_EQ(State(), nullptr);
}

TEST_F(ListTest, SystemNamesAndTheProgramItselfAreProtected) {
  Boot();
  // The last two are near misses: gwes2.exe must not count as gwes.exe, so the whole name has to
  // match and not just its beginning.
  for (const char16_t* path : {u"\\Windows\\gwes.exe", u"\\Windows\\s.exe", u"\\Windows\\dev.exe",
                               u"\\Windows\\gwes2.exe", u"\\Windows\\Ordinary.exe"}) {
    hs::RegisterWindowsProgram(path, Titled({u"x"}));
    Start(path);
  }
  Start(u"\\Windows\\notes.exe");
  OpenTaskMenu();
  Key('1');
  Key(VK_RIGHT);
  Key(VK_RETURN, 600);
  Key('1', 600);
  ASSERT_EQ(State()->view, VIEW_PROCESSES);
  const struct {
    const char16_t* name;
    BOOL isProtected;
  } cases[] = {
      {u"gwes.exe", TRUE},     {u"s.exe", TRUE},      {u"dev.exe", TRUE},
      {u"home.exe", TRUE},     {u"telshell.exe", TRUE}, {u"cprog.exe", TRUE},
      {u"halyard.exe", TRUE},  // the program's own process
      {u"gwes2.exe", FALSE},   {u"Ordinary.exe", FALSE}, {u"notes.exe", FALSE},
  };
  for (const auto& c : cases) {
    TaskEntry* e = Entry(c.name);
    ASSERT_NE(e, nullptr) << hs::Utf8(c.name);
    EXPECT_EQ(e->isProtected, c.isProtected) << hs::Utf8(c.name);
  }
}

TEST_F(ListTest, TheSmallScreenExample) {
  Boot("sp176");
  hs::RegisterWindowsProgram(u"\\Windows\\three.exe", Titled({u"A", u"B", u"C"}));
  Start(u"\\Windows\\three.exe");
  OpenTaskMenu();
  TaskListState* s = State();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->rowCount, 3);
  EXPECT_EQ(s->pageRows, 3);
  EXPECT_EQ(s->localRect.right, 162);
  // The bar is 20 pixels high here and so is a row: 3 x 20 rows, 20 for the buttons and 2 more
  // make 82. The top is then 220 - 20 - 82 = 118.
  EXPECT_EQ(s->localRect.bottom, 82);
  EXPECT_EQ(s->popupRect.left, 14);
  EXPECT_EQ(s->popupRect.top, 118);
  EXPECT_EQ(s->popupRect.right, 176);
  EXPECT_EQ(s->popupRect.bottom, 200);
  EXPECT_EQ(s->focusButton, 2);
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);

  hs::RegisterWindowsProgram(u"\\Windows\\eight.exe",
                             Titled({u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8"}));
  Start(u"\\Windows\\eight.exe");
  OpenTaskMenu();
  // Fetched again because the two Escapes ended the menu that the earlier pointer belonged to.
  s = State();
  ASSERT_NE(s, nullptr);
  // The three windows from before are still open and count with the eight new ones.
  ASSERT_EQ(s->rowCount, 11);
  // Eight rows make 8 x 20 + 22 = 182 pixels and leave 18 above the popup. A ninth would need 202,
  // more than the 200 above the bar.
  EXPECT_EQ(s->pageRows, 8);
  EXPECT_EQ(s->localRect.bottom, 182);
  EXPECT_EQ(s->popupRect.top, 18);
}

TEST_F(ListTest, ProgramsWithAnIconOfTheirOwnShowItTheOthersNone) {
  Boot();
  Start(u"\\Windows\\stubborn.exe");
  Start(u"\\Windows\\notes.exe");
  OpenTaskMenu();
  TaskEntry* notes = Entry(u"Notes");
  TaskEntry* stubborn = Entry(u"Stubborn");
  ASSERT_NE(notes, nullptr);
  ASSERT_NE(stubborn, nullptr);
  EXPECT_NE(notes->icon, nullptr);
  EXPECT_EQ(stubborn->icon, nullptr) << "the generic program picture, index 2";
  EXPECT_EQ(std::u16string(notes->path), u"\\Windows\\notes.exe");
  // In the application view a row carries its own window count; in the process view the same field
  // is 0.
  EXPECT_EQ(notes->windowCount, 1);
  EXPECT_EQ(notes->isProtected, FALSE);
}

}  // namespace
}  // namespace tasktest
