// The shell's Start menu: the user's order, digits and Action, folders,
// Back, and the second start.
#include "programs_fixture.h"

namespace progtest {
namespace {

constexpr const char16_t* kAppman = u"\\Windows\\appman.exe";
constexpr const char16_t* kLaunchArgs = u"-s BootApps :MSStart tpcutil.dll AMStart";

class StartMenuTest : public ProgramsTest {
 protected:
  DWORD OpenStart() {
    DWORD pid = Start(kAppman, kLaunchArgs);
    EXPECT_EQ(ForegroundClass(), "MSStart");
    HWND start = Find(u"MSStart");
    EXPECT_EQ(Title(start), "Start");
    return pid;
  }
  // The program the menu started, ended again so the next case starts clean.
  void ExpectLaunched(const std::u16string& path) {
    Run(200);
    EXPECT_EQ(Running(path), 1) << Utf8(path) << " was not started";
    EXPECT_FALSE(Find(u"MSStart")) << "the menu stays after a launch";
    for (DWORD pid : kern::Processes())
      if (lstrcmpiW(kern::ProcessPath(pid).c_str(), path.c_str()) == 0) {
        kern::Post([pid] { kern::EndProcess(pid, 0); });
        EXPECT_TRUE(Ended(pid));
      }
  }
};

// Order: IE, Contacts, Notes, Calculator, Games, Settings; the rest by
// name: Calendar, File Explorer, Messaging.
TEST_F(StartMenuTest, DigitsChooseInTheUsersOrderThenByName) {
  struct Case {
    BYTE digit;
    const char16_t* launched;
  } cases[] = {
      {'1', u"\\Windows\\iexplore.exe"}, {'4', u"\\Windows\\calc.exe"},
      {'6', u"\\Windows\\ctlpnl.exe"},   {'7', u"\\Windows\\calendar.exe"},
      {'8', u"\\Windows\\fexplore.exe"}, {'9', u"\\Windows\\tmail.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("digit ") + static_cast<char>(c.digit));
    DWORD pid = OpenStart();
    Press(c.digit);
    ExpectLaunched(c.launched);
    EXPECT_TRUE(Ended(pid));
  }
}

TEST_F(StartMenuTest, ArrowsMoveAndActionLaunches) {
  OpenStart();
  Press(VK_DOWN);
  Press(VK_DOWN);
  Press(VK_DOWN);
  Press(VK_RETURN);
  ExpectLaunched(u"\\Windows\\calc.exe");
  // Up from the first entry wraps to the last.
  OpenStart();
  Press(VK_UP);
  Press(VK_TSOFT1);
  ExpectLaunched(u"\\Windows\\tmail.exe");
}

TEST_F(StartMenuTest, AnotherOrderValueReordersTheMenu) {
  SetOrder({u"Settings", u"Messaging.lnk"});
  // Listed names match with or without the extension.
  OpenStart();
  Press('2');
  ExpectLaunched(u"\\Windows\\tmail.exe");
  OpenStart();
  Press('1');
  ExpectLaunched(u"\\Windows\\ctlpnl.exe");
  // Then by name: Calculator, Calendar, ...
  OpenStart();
  Press('4');
  ExpectLaunched(u"\\Windows\\calendar.exe");
}

TEST_F(StartMenuTest, WithoutAnOrderValueEverythingIsByName) {
  registry::DeleteValue(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Shell\\StartMenu", u"Order");
  // Calculator, Calendar, Contacts, File Explorer, Games, ...
  OpenStart();
  Press('3');
  ExpectLaunched(u"\\Windows\\poutlook.exe");
}

TEST_F(StartMenuTest, FoldersOpenAsListsAndBackLeavesThem) {
  DWORD pid = OpenStart();
  Press('5');  // Games
  EXPECT_EQ(ForegroundClass(), "MSStart");
  EXPECT_EQ(Running(u"\\Windows\\solitaire.exe"), 0);
  // Back returns to the menu, on Games: Action opens it again.
  Press(VK_ESCAPE);
  EXPECT_TRUE(kern::ProcessAlive(pid));
  Press(VK_RETURN);
  Press(VK_RETURN);  // the folder's first entry
  ExpectLaunched(u"\\Windows\\solitaire.exe");
}

TEST_F(StartMenuTest, BackClosesTheMenuAndTheHomeScreenIsInFront) {
  DWORD pid = OpenStart();
  Press(VK_ESCAPE);
  EXPECT_TRUE(Ended(pid));
  EXPECT_FALSE(Find(u"MSStart"));
  EXPECT_EQ(GetForegroundWindow(), home_);
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Free), 0);
}

TEST_F(StartMenuTest, ASecondStartBringsTheRunningMenuForward) {
  DWORD first = OpenStart();
  Start(u"\\Windows\\stubborn.exe");
  EXPECT_EQ(ForegroundClass(), "Stubborn");
  DWORD second = Start(kAppman, kLaunchArgs);
  EXPECT_TRUE(Ended(second));
  EXPECT_TRUE(kern::ProcessAlive(first));
  EXPECT_EQ(ForegroundClass(), "MSStart");
  EXPECT_EQ(Running(kAppman), 1);
  // Also when something hid it (Halyard hides the shell's Start window).
  HWND start = Find(u"MSStart");
  kern::Post([start] { ShowWindow(start, SW_HIDE); });
  Run(50);
  Start(kAppman, kLaunchArgs);
  EXPECT_TRUE(IsWindowVisible(start));
  EXPECT_EQ(GetForegroundWindow(), start);
}

TEST_F(StartMenuTest, TheMenuOwnsItsSoftKeyBar) {
  OpenStart();
  HWND start = Find(u"MSStart");
  HWND bar = Find(u"MS_SOFTKEY_CE_1.0");
  ASSERT_TRUE(bar);
  EXPECT_EQ(GetWindow(bar, GW_OWNER), start);
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_EQ(Title(bar), "");
  RECT r;
  GetWindowRect(bar, &r);
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMENU));
}

}  // namespace
}  // namespace progtest
