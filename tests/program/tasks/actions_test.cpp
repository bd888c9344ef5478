// What the task menu's buttons and options do on the phone.
#include "task_scenario.h"

#include "device/device.h"
#include "kernel/kernel.h"
#include "shell/shell.h"
#include "user/user.h"

namespace tasktest {
namespace {

// Drives the task menu with key presses on a booted phone and checks which programs, windows and
// boxes are left afterwards. A test starts programs, opens the task menu, goes through the options
// menu or straight to a button, and then looks at the result. State() is null once the task menu
// has ended, which tells a command that finishes it from a box that returns to it. The order of
// the starts matters, because the program started last takes the first row.
class ActionsTest : public TaskScenario {
 protected:
  // The options menu from the first focus of a list with rows.
  void OpenOptions() {
    // '1' puts the focus on button 0 from wherever it was, so one step right is button 1, the
    // options button.
    Key('1');
    Key(VK_RIGHT);
    Key(VK_RETURN, 600);
    // A failing ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_TRUE(user::MenuRunning());
  }
  void ToProcessView() {
    OpenOptions();
    // Item '1' of the options menu switches the list from windows to processes without ending the
    // task menu.
    Key('1', 600);
    ASSERT_NE(State(), nullptr);
    ASSERT_EQ(State()->view, VIEW_PROCESSES);
  }
  void StartThree() {
    // Started in this order the rows read Calendar, Calculator, Notes, so Calendar is the current
    // program.
    Start(u"\\Windows\\notes.exe");
    Start(u"\\Windows\\calc.exe");
    Start(u"\\Windows\\calendar.exe");
  }
};

TEST_F(ActionsTest, CloseAllExceptCurrentWithOneProgramClosesNothing) {
  Boot();
  Start(u"\\Windows\\calc.exe");
  OpenTaskMenu();
  ASSERT_EQ(Names().size(), 1u);
  OpenOptions();
  // Item '3' keeps the first row. Here that is the only row, so nothing is closed, yet the command
  // still ends the task menu.
  Key('3', 2000);
  EXPECT_EQ(State(), nullptr);
  EXPECT_TRUE(Running(u"calc.exe"));
}

TEST_F(ActionsTest, CloseAllExceptCurrentClosesTheSecondAndThirdEntries) {
  Boot();
  StartThree();
  OpenTaskMenu();
  std::vector<std::u16string> expected = {u"Calendar", u"Calculator", u"Notes"};
  ASSERT_EQ(Names(), expected);
  // Moves the highlight to Calculator. If the command kept the selected row instead of the first
  // one, Calculator would survive and Calendar would not.
  Key(VK_DOWN);  // the selection does not matter here
  OpenOptions();
  Key('3', 2000);
  EXPECT_TRUE(Running(u"calendar.exe"));
  EXPECT_FALSE(Running(u"calc.exe"));
  EXPECT_FALSE(Running(u"notes.exe"));
}

TEST_F(ActionsTest, CloseAllExceptSelectedLeavesTheHighlightedApplication) {
  Boot();
  StartThree();
  OpenTaskMenu();
  // The second of three rows, so that neither a command that keeps the first row nor one that
  // keeps the last would pass.
  Select(u"Calculator");
  OpenOptions();
  Key('2', 2000);
  EXPECT_TRUE(Running(u"calc.exe"));
  EXPECT_FALSE(Running(u"calendar.exe"));
  EXPECT_FALSE(Running(u"notes.exe"));
}

TEST_F(ActionsTest, CloseAllClosesEveryListedApplication) {
  Boot();
  StartThree();
  OpenTaskMenu();
  OpenOptions();
  Key('4', 2000);
  EXPECT_FALSE(Running(u"calc.exe"));
  EXPECT_FALSE(Running(u"calendar.exe"));
  EXPECT_FALSE(Running(u"notes.exe"));
  // The home screen runs without having a row in the list, so closing what is listed must not
  // reach it.
  EXPECT_TRUE(Running(u"home.exe"));
}

TEST_F(ActionsTest, TheCloseCommandsAreGreyInTheProcessView) {
  Boot();
  StartThree();
  OpenTaskMenu();
  ToProcessView();
  OpenOptions();
  // The same three items closed programs from the application view. Here a key for one of them
  // must leave the menu open, which is how the test sees that it is grey.
  for (BYTE item : std::vector<BYTE>{'2', '3', '4'}) {
    Key(item, 300);
    EXPECT_TRUE(user::MenuRunning()) << "a grey item cannot be chosen: " << char(item);
  }
  // Ends only the options menu; the task menu under it stays.
  Key(VK_ESCAPE, 1500);
  EXPECT_FALSE(user::MenuRunning());
  EXPECT_TRUE(Running(u"calc.exe"));
  EXPECT_TRUE(Running(u"calendar.exe"));
  EXPECT_TRUE(Running(u"notes.exe"));
  ASSERT_NE(State(), nullptr) << "a dismissed menu keeps the task menu";
}

TEST_F(ActionsTest, TheCloseButtonClosesTheSelectedApplication) {
  Boot();
  StartThree();
  OpenTaskMenu();
  Select(u"Calculator");
  // With rows in the list the focus starts on button 2, so one step right is the close button.
  Key(VK_RIGHT);
  ASSERT_EQ(State()->focusButton, 3);
  Key(VK_RETURN, 1500);
  EXPECT_EQ(State(), nullptr);
  EXPECT_TRUE(BarShown()) << "closing ends the task menu only";
  EXPECT_FALSE(Running(u"calc.exe"));
  EXPECT_TRUE(Running(u"notes.exe"));
}

TEST_F(ActionsTest, AProgramThatIgnoresCloseIsEndedSevenSecondsIntoItsBox) {
  Boot();
  Start(u"\\Windows\\stubborn.exe");
  HWND stubborn = WindowTitled(u"Stubborn");
  ASSERT_NE(stubborn, nullptr);
  // Taken before the task menu opens, so that whatever the menu, the box and the closing thread
  // allocate must be given back by the end.
  std::vector<int> before = Counts();
  OpenTaskMenu();
  // '7' moves the focus directly to the close button.
  Key('7');
  Key(VK_RETURN, 100);
  // About a second of asking, then the box.
  int64_t shown = WaitFor([&] { return WindowTitled(u"End Program - Stubborn") != nullptr; }, 3000);
  // WaitFor gives the elapsed milliseconds, or -1 on a time-out, so the lower bound also catches a
  // box that never came. The 100 ms spent in the key press before it are not counted.
  ASSERT_GE(shown, 800);
  EXPECT_LE(shown, 1300);
  EXPECT_TRUE(Visible(stubborn));
  // Stops half a second short of the seven, when the program must still be there. The next wait
  // allows 2000 ms more, so the end has to fall between 6.5 and about 8.5 seconds after the box.
  hs::Wait(6500);
  EXPECT_TRUE(IsAlive(stubborn)) << "still counting down";
  int64_t gone = WaitFor([&] { return !IsAlive(stubborn); }, 2000);
  EXPECT_GE(gone, 0);
  hs::Wait(500);
  EXPECT_EQ(WindowTitled(u"End Program - Stubborn"), nullptr);
  // The closing thread has ended; the program left nothing behind. (With
  // the home screen in front again the idle watcher may run: its thread
  // and handle outlive every menu.)
  Key(VK_ESCAPE);
  hs::Wait(500);
  std::vector<int> after = Counts();
  if (Global<HANDLE>("IdleWatcherHandle") != nullptr) {
    after[5]--;  // the watcher's thread handle
    after[7]--;  // and its thread
  }
  EXPECT_EQ(after, before);
}

TEST_F(ActionsTest, NothingMoreHappensWhenTheWindowGoesWhileItsBoxIsUp) {
  Boot();
  DWORD pid = 0;
  // Launched directly because the process identifier is needed later, to end the program from
  // outside.
  ASSERT_TRUE(hs::Launch(u"\\Windows\\stubborn.exe", u"", &pid));
  hs::Wait(500);
  Start(u"\\Windows\\notes.exe");
  OpenTaskMenu();
  // Notes was started later and has the first row, so Stubborn must be picked by name.
  Select(u"Stubborn");
  Key('7');
  Key(VK_RETURN, 100);
  ASSERT_GE(WaitFor([&] { return WindowTitled(u"End Program - Stubborn") != nullptr; }, 3000), 0);
  // Another program ends it meanwhile.
  phone::OnPhone([&] { kern::EndProcess(pid, 0); });
  hs::Wait(500);
  EXPECT_EQ(WindowTitled(u"End Program - Stubborn"), nullptr);
  // Together with the 500 ms before, this runs past the seven seconds of the countdown. A
  // countdown that went on after its window had gone would show its effect by now.
  hs::Wait(8000);
  EXPECT_TRUE(Running(u"notes.exe"));
  EXPECT_TRUE(Running(u"halyard.exe"));
}

TEST_F(ActionsTest, SystemProcessesAndTheProgramItselfAreNotEnded) {
  Boot();
  // An ordinary test program under a system process's file name; the name alone must be enough to
  // refuse.
  hs::RegisterWindowsProgram(u"\\Windows\\gwes.exe", {{u"TestApp", u"g"}});
  Start(u"\\Windows\\gwes.exe");
  for (const char16_t* name : {u"gwes.exe", u"halyard.exe"}) {
    OpenTaskMenu();
    ToProcessView();
    Select(name);
    Key('7');
    Key(VK_RETURN, 600);
    EXPECT_NE(WindowTitled(u"End Process Information"), nullptr) << hs::Utf8(name);
    // WindowTitled compares whole titles: the box above, whose title begins with the same words,
    // must not be found here.
    EXPECT_EQ(WindowTitled(u"End Process"), nullptr);
    Key(VK_F1, 600);  // "OK"
    EXPECT_EQ(WindowTitled(u"End Process Information"), nullptr);
    ASSERT_NE(State(), nullptr) << "the task menu goes on";
    // The first Escape ends the task menu and the second the bar, so the next round opens both
    // anew.
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
  }
  EXPECT_TRUE(Running(u"gwes.exe"));
  EXPECT_TRUE(Running(u"halyard.exe"));
}

TEST_F(ActionsTest, NoOrTheTimeOutEndsNothingYesEndsTheProcessAndItsWindows) {
  Boot();
  Start(u"\\Windows\\notes.exe");
  HWND notes = WindowTitled(u"Notes");
  OpenTaskMenu();
  ToProcessView();
  Select(u"notes.exe");
  Key('7');
  // "NO".
  Key(VK_RETURN, 600);
  ASSERT_NE(WindowTitled(u"End Process"), nullptr);
  // The focus stays on the end button after the box closes, so Return alone asks again further
  // down.
  Key(VK_F2, 600);
  EXPECT_EQ(WindowTitled(u"End Process"), nullptr);
  EXPECT_TRUE(Running(u"notes.exe"));
  ASSERT_NE(State(), nullptr);
  // Ten seconds without an answer: "NO".
  Key(VK_RETURN, 600);
  ASSERT_NE(WindowTitled(u"End Process"), nullptr);
  // The box has already been up for part of the 600 ms of the key press, which leaves about 9400
  // of its 10000 ms. That is why the lower bound is 9000 and not 10000.
  ASSERT_GE(WaitFor([&] { return WindowTitled(u"End Process") == nullptr; }, 11000, 50), 9000);
  EXPECT_TRUE(Running(u"notes.exe"));
  ASSERT_NE(State(), nullptr);
  // "YES": the process and its windows go; the bar ends too.
  Key(VK_RETURN, 600);
  Key(VK_F1, 1000);
  EXPECT_FALSE(Running(u"notes.exe"));
  EXPECT_FALSE(IsAlive(notes));
  EXPECT_EQ(State(), nullptr);
  EXPECT_FALSE(BarShown());
  // Ending a living process must leave no failure line in the trace; the next test expects exactly
  // one.
  EXPECT_EQ(CountLines("Failed"), 0);
}

TEST_F(ActionsTest, AProcessThatEndedMeanwhileIsOnlyTraced) {
  Boot();
  DWORD pid = 0;
  ASSERT_TRUE(hs::Launch(u"\\Windows\\calc.exe", u"", &pid));
  hs::Wait(500);
  OpenTaskMenu();
  ToProcessView();
  Select(u"calc.exe");
  Key('7');
  Key(VK_RETURN, 600);
  ASSERT_NE(WindowTitled(u"End Process"), nullptr);
  // Ends the process while the question is still up, so that "YES" acts on an identifier whose
  // process has gone.
  phone::OnPhone([&] { kern::EndProcess(pid, 0); });
  Key(VK_F1, 1000);
  EXPECT_FALSE(Running(u"calc.exe"));
  EXPECT_TRUE(Running(u"halyard.exe"));
  // It cannot be opened any more: the trace says so and nothing else ends.
  EXPECT_EQ(CountLines("Failed "), 1);
  EXPECT_TRUE(Running(u"home.exe"));
  EXPECT_TRUE(Running(u"telshell.exe"));
}

TEST_F(ActionsTest, ProcessInformationIsABoxAndTheMenuGoesOn) {
  Boot();
  Start(u"\\Windows\\notes.exe");
  OpenTaskMenu();
  ToProcessView();
  Select(u"notes.exe");
  ASSERT_EQ(State()->focusButton, 2);
  RECT r = State()->popupRect;
  // The popup's pixels before the box covers them, compared again once the box is closed.
  std::vector<uint32_t> popup = ScreenArea(r.left, r.top, r.right - r.left, r.bottom - r.top);
  Key(VK_RETURN, 600);
  EXPECT_NE(WindowTitled(u"Process Information"), nullptr);
  EXPECT_NE(ScreenArea(r.left, r.top, r.right - r.left, r.bottom - r.top), popup);
  Key(VK_F1, 600);
  EXPECT_EQ(WindowTitled(u"Process Information"), nullptr);
  ASSERT_NE(State(), nullptr);
  EXPECT_TRUE(PopupShown());
  EXPECT_EQ(State()->focusButton, 2);
  // Uncovered, the popup shows its picture again.
  EXPECT_EQ(ScreenArea(r.left, r.top, r.right - r.left, r.bottom - r.top), popup);
}

// Records, while a window is asked to hibernate, how much the program has
// taken from the heap.
DWORD g_halyard = 0;
// Zero means not asked yet. Only the first WM_HIBERNATE is recorded, so the value must be reset
// before each case.
SIZE_T g_heapWhileAsked = 0;
// Runs inside the watcher program but reads the heap of the process in g_halyard, at the very
// moment that process is asking windows to hibernate.
LRESULT CALLBACK WatcherProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_HIBERNATE && g_heapWhileAsked == 0) g_heapWhileAsked = device::LocalBytes(g_halyard);
  return DefWindowProcW(w, msg, wp, lp);
}
// A program with one visible window, there to be asked. Its loop ends on WM_QUIT, where
// GetMessageW gives 0, and also on an error, where it gives -1.
int WatcherMain(HINSTANCE instance, LPWSTR) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = WatcherProc;
  wc.hInstance = instance;
  wc.lpszClassName = u"Watcher";
  RegisterClassW(&wc);
  CreateWindowExW(0, u"Watcher", u"Watcher", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr,
                  instance, nullptr);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}

// One percent of 16384 KB is 167772 bytes. With 8192 KB free the block is the rest, at most
// 8388608 - 167772 = 8220836 bytes. With 100 KB free, 102400 bytes, the subtraction would go below
// zero, so one byte is taken instead.
TEST_F(ActionsTest, HibernateLeavesAboutOnePerCentFreeWhileTheWindowsAreAsked) {
  const struct {
    DWORD totalKB, availKB;
    bool plenty;  // else a single byte is taken
  } cases[] = {
      {16384, 8192, true},
      {16384, 100, false},  // less than 1 % free
  };
  for (const auto& c : cases) {
    Boot();
    hs::RegisterTestProgram(u"\\Windows\\watcher.exe", WatcherMain);
    // Set after Boot, since the process identifier belongs to this round's phone.
    g_halyard = halyard;
    g_heapWhileAsked = 0;
    DWORD calc = 0;
    ASSERT_TRUE(hs::Launch(u"\\Windows\\calc.exe", u"", &calc));
    hs::Wait(500);
    Start(u"\\Windows\\watcher.exe");
    ASSERT_TRUE(hs::SetMemory(c.totalKB, c.availKB));
    SIZE_T calcHeap = device::LocalBytes(calc);
    OpenTaskMenu();
    OpenOptions();
    // Measured with the options menu already open, so that what the menus allocated is part of the
    // base and only the block makes the difference.
    SIZE_T heap = device::LocalBytes(halyard);
    // All but 1 % of 16 MB (167772 bytes) of what is free then.
    SIZE_T taken = c.plenty ? device::AvailPhys() - 167772 : 1;
    Key('5', 1200);
    EXPECT_TRUE(IsAlive(WindowTitled(u"Watcher")));
    hs::Wait(2000);
    EXPECT_EQ(g_heapWhileAsked, heap + taken) << c.availKB;
    EXPECT_NE(WindowTitled(u"Hibernation Info"), nullptr);
    EXPECT_LT(device::LocalBytes(calc), calcHeap) << "Calculator gave its tape back";
    EXPECT_EQ(device::LocalBytes(halyard), heap) << "the block was freed";
    // The report counts down ten seconds; the bar has ended.
    ASSERT_GE(WaitFor([&] { return WindowTitled(u"Hibernation Info") == nullptr; }, 11000, 50), 9000);
    EXPECT_FALSE(BarShown());
    EXPECT_EQ(State(), nullptr);
    // Ends this round's phone, because the next case boots another with its own memory figures.
    phone::harness::Shutdown();
  }
}

TEST_F(ActionsTest, ShowDesktopBringsTheHomeScreenForward) {
  Boot();
  Start(u"\\Windows\\notes.exe");
  // Counted before the task menu opens; leaving by way of the desktop must return to the same
  // figures.
  std::vector<int> before = Counts();
  OpenTaskMenu();
  OpenOptions();
  Key('6', 600);
  EXPECT_TRUE(hs::ExpectForeground(u"DesktopExplorerWindow"));
  EXPECT_FALSE(BarShown());
  EXPECT_EQ(State(), nullptr);
  EXPECT_TRUE(Running(u"notes.exe"));
  hs::Wait(200);
  EXPECT_EQ(Counts(), before);
}

}  // namespace
}  // namespace tasktest
