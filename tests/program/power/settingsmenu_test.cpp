// The settings menu on the whole phone: its tree and marks, where it opens,
// what each choice stores, and that the choices survive a reboot.
#include "power_fixture.h"
#include "phone/phone.h"
#include "tests/program/common/program_test.h"

namespace powertest {
namespace {

// Drives the settings menu of the linked-in program on a booted phone and compares three things:
// the marks on screen, the values in the registry and the running Settings. Choose takes the whole
// path from the Start menu to an item, while tests that inspect a level open it by hand and read
// it with Items. A choice reports its id through g_startMenu.lastResult and closes the Start menu
// and bar, so the next Choose can begin again in the same boot. Several tests write the registry
// directly after the boot, which separates what is stored from what the program already holds. The
// Start menu tests also follow the shell's own Start window and its command string.
class SettingsMenu : public PowerPhone {
 protected:
  // Opens the Start menu, the settings menu, then chooses by digits.
  void Choose(std::initializer_list<BYTE> digits) {
    OpenStartMenu();
    OpenMenu('6');
    // One digit goes to each level: {'2', '3'} opens Autokeylock and then picks its third item, 60
    // Seconds. A single digit picks straight from the main level.
    for (BYTE d : digits) Key(d);
    h::Wait(300);
  }
  static bool Checked(const user::OpenMenuItem* item) {
    return item && (item->flags & MF_CHECKED) != 0;
  }
};

// What a level shows: each text and whether it is marked.
struct Mark {
  const char16_t* text;
  bool marked;
};

// Only the listed texts are checked, so a caller may name part of a level. A missing text ends
// this function but not the calling test; the level name in the message tells which list failed.
void ExpectMarks(const std::vector<user::OpenMenuItem>& items, std::initializer_list<Mark> marks,
                 const char* level) {
  for (const Mark& m : marks) {
    const user::OpenMenuItem* item = PowerPhone::Item(items, m.text);
    ASSERT_NE(item, nullptr) << level << ": " << h::Utf8(m.text);
    EXPECT_EQ((item->flags & MF_CHECKED) != 0, m.marked) << level << ": " << h::Utf8(m.text);
  }
}

TEST_F(SettingsMenu, WithNothingStoredShowsTheDefaultsAndOpensAtTheSettingsCell) {
  Boot();
  OpenStartMenu();
  OpenMenu('6');
  RECT r{};
  auto main = Items(0, &r);
  // Five commands and two separators. The digits skip the separators, so '2' opens Autokeylock at
  // index 2 and '5' opens Misc at index 6.
  ASSERT_EQ(main.size(), 7u);
  EXPECT_EQ(main[0].text, u"System Settings");
  EXPECT_EQ(main[0].id, 1u);
  EXPECT_TRUE(main[1].flags & MF_SEPARATOR);
  EXPECT_TRUE(main[5].flags & MF_SEPARATOR);
  ExpectMarks(main, {{u"Autokeylock", true}, {u"Hotkey", false}, {u"Start Menu", false},
                     {u"Misc", false}},
              "main");
  // Right edge at the frame's right edge (S + 7H - S = 182), bottom at the
  // top of the settings cell: window top 95, + 5H + 8.
  EXPECT_EQ(r.right, 182);
  EXPECT_EQ(r.bottom, 233);

  Key('2');
  // Level 1 is the submenu just opened. Its time items exclude each other, while Power Save and
  // Disable when charging carry marks of their own.
  ExpectMarks(Items(1),
              {{u"10 Seconds", false}, {u"30 Seconds", true}, {u"60 Seconds", false},
               {u"90 Seconds", false}, {u"2  Minutes", false}, {u"Power Save", true},
               {u"Disable when charging", true}, {u"Off", false}},
              "Autokeylock");
  // Back closes the submenu alone, so the next digit is again meant for the main level.
  Key(VK_ESCAPE);
  Key('3');
  ExpectMarks(Items(1), {{u"Home Key for Mainbar", true}, {u"Red Key for Clipboard", true}},
              "Hotkey");
  Key(VK_ESCAPE);
  Key('4');
  // The text is compared as the menu stores it: the doubled ampersand is drawn as a single one.
  ExpectMarks(Items(1),
              {{u"HYD Start Menu", false}, {u"HYD Start Menu && Bar", false}, {u"Default", true},
               {u"Reset QuickLaunch", false}},
              "Start Menu");
  Key(VK_ESCAPE);
  Key('5');
  // Item returns a pointer into the vector it is given, so the level is kept in a variable for the
  // look at the flags below.
  auto misc = Items(1);
  ExpectMarks(misc,
              {{u"Fade Animation", true}, {u"Temperature in Fahrenheit", false},
               {u"Small Font Size", true}, {u"Medium Font Size", false},
               {u"Large Font Size", false}},
              "Misc");
  EXPECT_FALSE(Item(misc, u"Fade Animation")->flags & MF_GRAYED);
  Key(VK_ESCAPE);
  // Back dismisses: result 0, the Start menu stays with its keys.
  Key(VK_ESCAPE);
  EXPECT_FALSE(MenuOpen());
  // The -1 set by OpenStartMenu has been replaced, so the menu has returned.
  EXPECT_EQ(g_startMenu.lastResult, 0);
  EXPECT_TRUE(StartMenuOpen());
  Key(VK_ESCAPE);
  EXPECT_FALSE(StartMenuOpen());
  EXPECT_TRUE(BarShown());
}

TEST_F(SettingsMenu, MarksAreReadAfreshFromTheRegistry) {
  Boot();
  // Values another program wrote after the start.
  const struct {
    // The odd values test how stored numbers are read: a power save of 7 counts as on, and a Start
    // menu mode of 5 is shown as the bar mode. A lock time of 0 marks Off and clears the mark on
    // Autokeylock itself.
    const char16_t* name;
    DWORD value;
  } stored[] = {{u"_CFG_AUTOKEYLOCK", 0},    {u"_CFG_POWERSAVE", 7},
                {u"_CFG_AUTOKEYLOCK_DWCHARGE", 0}, {u"_CFG_KEYBIND", 1},
                {u"_CFG_RSTARTMENU", 5},     {u"_CFG_FADE_ANIMATION", 0},
                {u"_CFG_TEMPERATURE", 1},    {u"_CFG_FONTSIZE", 2}};
  for (const auto& v : stored)
    ASSERT_TRUE(h::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, v.name, v.value));
  OpenStartMenu();
  OpenMenu('6');
  ExpectMarks(Items(0), {{u"Autokeylock", false}}, "main");
  Key('2');
  ExpectMarks(Items(1),
              {{u"30 Seconds", false}, {u"Power Save", true}, {u"Disable when charging", false},
               {u"Off", true}},
              "Autokeylock");
  Key(VK_ESCAPE);
  Key('3');
  ExpectMarks(Items(1), {{u"Home Key for Mainbar", true}, {u"Red Key for Clipboard", false}},
              "Hotkey");
  Key(VK_ESCAPE);
  Key('4');
  ExpectMarks(Items(1),
              {{u"HYD Start Menu", false}, {u"HYD Start Menu && Bar", true}, {u"Default", false}},
              "Start Menu");
  Key(VK_ESCAPE);
  Key('5');
  ExpectMarks(Items(1),
              {{u"Fade Animation", false}, {u"Temperature in Fahrenheit", true},
               {u"Small Font Size", false}, {u"Large Font Size", true}},
              "Misc");
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  // The loaders refreshed the running values as they went.
  EXPECT_EQ(Settings.autoKeyLockSeconds, 0);
  // The stored 7 has become 1 in the running value, so on is held as 1 whatever non-zero number
  // was read.
  EXPECT_EQ(Settings.powerSave, 1);
  EXPECT_EQ(Settings.keyBinding, 1);
  EXPECT_EQ(Settings.fontSize, 2);
}

TEST_F(SettingsMenu, EachChoiceIsStoredAtOnceAndSurvivesAReboot) {
  Boot();
  struct Case {
    std::initializer_list<BYTE> keys;
    int id;
    const char16_t* value;
    int64_t stored;
  };
  // The ids are not positions: Disable when charging is the seventh item of its level but has id
  // 10, and Off after it has id 9. The key binding row turns Home off, so the row after it and the
  // menu opened after the reboot reach the bar through a second start with "-mainbar".
  const Case cases[] = {
      {{'2', '3'}, 5, u"_CFG_AUTOKEYLOCK", 60},
      {{'2', '6'}, 8, u"_CFG_POWERSAVE", 0},
      {{'2', '7'}, 10, u"_CFG_AUTOKEYLOCK_DWCHARGE", 0},
      {{'5', '1'}, 2, u"_CFG_FADE_ANIMATION", 0},
      {{'5', '2'}, 17, u"_CFG_TEMPERATURE", 1},
      {{'5', '5'}, 20, u"_CFG_FONTSIZE", 2},
      {{'3', '1'}, 15, u"_CFG_KEYBIND", 2},
      {{'4', '2'}, 13, u"_CFG_RSTARTMENU", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(h::Utf8(c.value));
    Choose(c.keys);
    // The id shows which item ran and the next line what it stored; either could be right without
    // the other.
    EXPECT_EQ(g_startMenu.lastResult, c.id);
    EXPECT_EQ(Setting(c.value), c.stored);
    // A choice closes the Start menu and the bar.
    EXPECT_FALSE(StartMenuOpen());
    EXPECT_FALSE(BarShown());
    if (c.id == 5) {
      EXPECT_EQ(Settings.autoKeyLockSeconds, 60) << "the running value at once";
    }
    if (c.id == 20) {
      EXPECT_EQ(Settings.fontSize, 2);
    }
  }
  // Mode 2 also replaces the shell's start command with the program's own and the -startmenu-bar
  // switch.
  EXPECT_TRUE(h::ExpectRegString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Shell\\Rai\\:MSStart",
                                 u"1", u"\"\\Program Files\\Halyard\\halyard.exe\" -startmenu-bar"));

  DWORD before = Resident();
  ASSERT_TRUE(h::Reboot("test"));
  h::Wait(500);
  h::Settle();
  ASSERT_NE(Resident(), 0u);
  EXPECT_NE(Resident(), before);
  for (const Case& c : cases) EXPECT_EQ(Setting(c.value), c.stored) << h::Utf8(c.value);
  // HalyardEntry resets the process-wide values when the program starts, so the 60 seen here must
  // have been loaded from the registry again.
  EXPECT_EQ(Settings.autoKeyLockSeconds, 60);
  EXPECT_EQ(Settings.fontSize, 2);
  // And the menu shows them.
  OpenStartMenu();
  OpenMenu('6');
  Key('2');
  ExpectMarks(Items(1),
              {{u"30 Seconds", false}, {u"60 Seconds", true}, {u"Power Save", false},
               {u"Disable when charging", false}},
              "Autokeylock after the reboot");
}

TEST_F(SettingsMenu, EveryAutoKeyLockTimeIsStoredAndRunsAtOnce) {
  Boot();
  // The items of "Autokeylock" by their digits; "Off" is the eighth.
  const struct {
    BYTE item;
    int id;
    // The order starts from the default of 30 and changes the stored value at each step, so a
    // choice that stored nothing would be noticed. The last step sets a time again after Off.
    int seconds;
  } cases[] = {{'1', 3, 10}, {'4', 6, 90}, {'5', 7, 120}, {'2', 4, 30}, {'8', 9, 0}, {'3', 5, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    Choose({'2', c.item});
    EXPECT_EQ(g_startMenu.lastResult, c.id);
    EXPECT_EQ(Setting(u"_CFG_AUTOKEYLOCK"), c.seconds);
    EXPECT_EQ(Settings.autoKeyLockSeconds, c.seconds);
    EXPECT_FALSE(StartMenuOpen());
  }
}

TEST_F(SettingsMenu, TheOnOffChoicesFlipWhatIsStored) {
  Boot();
  // What is stored before, the keys, and what the choice stores; any
  // non-zero power save or fading counts as on.
  const struct {
    // The rows for 7 and 3 show the difference: a power save of 7 is on and flips to 0, but a
    // temperature of 3 does not count as Fahrenheit and flips to 1.
    const char16_t* name;
    DWORD before;
    std::initializer_list<BYTE> keys;
    int id;
    int64_t after;
  } cases[] = {
      {u"_CFG_POWERSAVE", 0, {'2', '6'}, 8, 1},
      {u"_CFG_POWERSAVE", 7, {'2', '6'}, 8, 0},
      {u"_CFG_AUTOKEYLOCK_DWCHARGE", 0, {'2', '7'}, 10, 1},
      {u"_CFG_TEMPERATURE", 1, {'5', '2'}, 17, 0},
      {u"_CFG_TEMPERATURE", 3, {'5', '2'}, 17, 1},
      {u"_CFG_FADE_ANIMATION", 0, {'5', '1'}, 2, 1},
      {u"_CFG_FADE_ANIMATION", 5, {'5', '1'}, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(h::Utf8(c.name) + " " + std::to_string(c.before));
    // Writing behind the running program shows which value is flipped. In the first row the
    // program starts with power save on; flipping that would store 0, while flipping the stored 0
    // gives the expected 1.
    ASSERT_TRUE(h::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, c.name, c.before));
    Choose(c.keys);
    EXPECT_EQ(g_startMenu.lastResult, c.id);
    EXPECT_EQ(Setting(c.name), c.after);
    if (c.id == 8) {
      EXPECT_EQ(Settings.powerSave, c.after);
    }
    if (c.id == 10) {
      EXPECT_EQ(Settings.notWhenCharging, c.after);
    }
    if (c.id == 2) {
      EXPECT_EQ(Settings.fadeAnimation, c.after);
    }
  }
}

TEST_F(SettingsMenu, TheRedKeyItemFlipsOnlyTheRedKey) {
  Boot();
  // Both taken, Red off (Home alone), Red on again (both).
  const int64_t steps[] = {1, 0};
  for (int64_t stored : steps) {
    Choose({'3', '2'});
    EXPECT_EQ(g_startMenu.lastResult, 16);
    EXPECT_EQ(Setting(u"_CFG_KEYBIND"), stored);
    EXPECT_EQ(Settings.keyBinding, stored);
  }
}

TEST_F(SettingsMenu, BetweenItsOwnStartMenusTheShellsStartWindowIsLeftAlone) {
  Boot();
  ASSERT_TRUE(h::Launch(u":MSStart"));
  h::Wait(300);
  ASSERT_TRUE(h::ExpectWindow(u"MSStart", u"Start", h::WindowState::Visible));
  // Stored by another program: mode 1 is already one of Halyard's.
  ASSERT_TRUE(h::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, u"_CFG_RSTARTMENU", 1));
  Choose({'4', '2'});
  EXPECT_EQ(g_startMenu.lastResult, 13);
  EXPECT_EQ(Setting(u"_CFG_RSTARTMENU"), 2);
  EXPECT_TRUE(h::ExpectRegString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Shell\\Rai\\:MSStart",
                                 u"1", u"\"\\Program Files\\Halyard\\halyard.exe\" -startmenu-bar"));
  // Only the stored mode and the command string change between the two own modes; the window keeps
  // its state.
  EXPECT_TRUE(h::ExpectWindow(u"MSStart", u"Start", h::WindowState::Visible));
  Choose({'4', '1'});
  EXPECT_EQ(g_startMenu.lastResult, 12);
  EXPECT_EQ(Setting(u"_CFG_RSTARTMENU"), 1);
  EXPECT_TRUE(h::ExpectRegString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Shell\\Rai\\:MSStart",
                                 u"1", u"\"\\Program Files\\Halyard\\halyard.exe\" -startmenu"));
  EXPECT_TRUE(h::ExpectWindow(u"MSStart", u"Start", h::WindowState::Visible));
  // Neither switch may leave the wait cursor on the screen.
  EXPECT_FALSE(user::WaitCursorShown());
}

TEST_F(SettingsMenu, TheShellsStartWindowIsPutBetweenTheStatusBarAndTheSoftKeys) {
  Boot();
  ASSERT_TRUE(h::Launch(u":MSStart"));
  h::Wait(300);
  auto place = [](int x, int y, int w, int hgt) {
    phone::OnPhone([&] {
      HWND start = FindWindowW(TEXT("MSStart"), TEXT("Start"));
      // The flags keep the stacking order and the active window as they are, and none of them
      // shows the window, so it can also be moved while hidden.
      SetWindowPos(start, NULL, x, y, w, hgt, SWP_NOZORDER | SWP_NOACTIVATE);
    });
  };
  auto rect = [] {
    RECT r{};
    phone::OnPhone([&] { GetWindowRect(FindWindowW(TEXT("MSStart"), TEXT("Start")), &r); });
    return r;
  };
  // Somewhere else first, so that both moves show.
  place(10, 40, 100, 100);
  Choose({'4', '1'});
  ASSERT_TRUE(h::ExpectWindow(u"MSStart", u"Start", h::WindowState::Hidden));
  // 0, H, W, Hs - 2H with H 26 on the 240 x 320 screen.
  RECT hidden = rect();
  // With H = 26 the top is 26 and the height 320 - 52 = 268, which puts the bottom at 26 + 268 =
  // 294.
  EXPECT_EQ(hidden.left, 0);
  EXPECT_EQ(hidden.top, 26);
  EXPECT_EQ(hidden.right, 240);
  EXPECT_EQ(hidden.bottom, 294);
  // Moved away again while hidden, so the position checked below must come from the choice of
  // Default and not from the earlier hide.
  place(10, 40, 100, 100);
  Choose({'4', '3'});
  ASSERT_TRUE(h::ExpectWindow(u"MSStart", u"Start", h::WindowState::Visible));
  RECT shown = rect();
  EXPECT_EQ(shown.left, 0);
  EXPECT_EQ(shown.top, 26);
  EXPECT_EQ(shown.right, 240);
  EXPECT_EQ(shown.bottom, 294);
}

TEST_F(SettingsMenu, SystemSettingsOpensThePhonesSettingsAndReturnsZero) {
  Boot();
  Choose({'1'});
  // System Settings has id 1 in the menu, yet the call returns 0 as a dismissal does, so this
  // result does not tell the two apart.
  EXPECT_EQ(g_startMenu.lastResult, 0);
  EXPECT_TRUE(h::ExpectForeground(u"Settings", u"Settings"));
  // The Start menu and the bar close because they lost the foreground.
  EXPECT_FALSE(StartMenuOpen());
  EXPECT_FALSE(BarShown());
}

TEST_F(SettingsMenu, HotkeyMarksNeverLetBothKeysGo) {
  Boot();
  // Home off (Red alone), Home on (both), Home off, then Red off while it
  // is the last one: it stays.
  const struct {
    BYTE item;
    int64_t stored;
  } steps[] = {{'1', 2}, {'1', 0}, {'1', 2}, {'2', 2}};
  for (const auto& s : steps) {
    // From the first step on, the stored 2 takes Home away, so Choose then gets to the bar by a
    // second start; after the step back to 0 it uses the Home key again.
    Choose({'3', s.item});
    EXPECT_EQ(Setting(u"_CFG_KEYBIND"), s.stored);
  }
  // Home is no longer the program's: it does not bring up the bar.
  Key(VK_LWIN, 1000);
  EXPECT_FALSE(BarShown());
  // KEYBIND_END is the running form of the stored 2, so the refused last step has left both sides
  // in agreement.
  EXPECT_EQ(Settings.keyBinding, KEYBIND_END);
}

TEST_F(SettingsMenu, DefaultWhileAlreadyDefaultChangesNothingButCloses) {
  Boot();
  Choose({'4', '3'});
  // The choice still returns its own id, and that is what closes the Start menu, although the mode
  // does not change.
  EXPECT_EQ(g_startMenu.lastResult, 14);
  EXPECT_FALSE(StartMenuOpen());
  EXPECT_FALSE(BarShown());
  // Setting gives -1 for a missing value, so 0 means that the default mode is really there.
  EXPECT_EQ(Setting(u"_CFG_RSTARTMENU"), 0);
  EXPECT_TRUE(h::ExpectRegString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Shell\\Rai\\:MSStart",
                                 u"1", u"appman.exe -s BootApps :MSStart tpcutil.dll AMStart"));
  // No shell Start window was started for it.
  EXPECT_TRUE(h::ExpectWindow(u"MSStart", u"Start", h::WindowState::Absent));
}

TEST_F(SettingsMenu, ResetAnsweredNoKeepsTheStartMenuYesDeletesTheSlots) {
  Boot();
  const char16_t* names[] = {u"_CFG_QL0", u"_CFG_QL1", u"_CFG_QL2",
                             u"_CFG_QL3", u"_CFG_QL4", u"_CFG_QL5"};
  for (const char16_t* n : names)
    ASSERT_TRUE(h::RegSetString(HKEY_LOCAL_MACHINE, kSettingsKey, n, u"\\Windows\\notes.exe"));
  Choose({'4', '4'});
  // rfind with position 0 can match only at the start, so 0 means that the class name begins with
  // this prefix.
  EXPECT_EQ(ForegroundClass().rfind(u"HYD_UNIQUE_", 0), 0u) << "the question is in front";
  Key(VK_F2);  // NO
  EXPECT_EQ(g_startMenu.lastResult, 0);
  EXPECT_TRUE(StartMenuOpen());
  for (const char16_t* n : names)
    EXPECT_TRUE(h::ExpectRegString(HKEY_LOCAL_MACHINE, kSettingsKey, n, u"\\Windows\\notes.exe"));
  // The Start menu's keys work: the settings menu opens again.
  OpenMenu('6');
  Key('4');
  Key('4');
  Key(VK_F1);  // YES
  EXPECT_EQ(g_startMenu.lastResult, 21);
  EXPECT_FALSE(StartMenuOpen());
  for (const char16_t* n : names)
    EXPECT_TRUE(h::ExpectRegAbsent(HKEY_LOCAL_MACHINE, kSettingsKey, n)) << h::Utf8(n);
}

TEST_F(SettingsMenu, FadeIsGreyAndCannotBeChosenWithoutBlending) {
  // Blending is switched off in the device's configuration before the boot, so the program finds
  // it missing from its first moment.
  Boot("qvga", [](kern::DeviceConfig* c) { c->alphaBlend = false; });
  OpenStartMenu();
  OpenMenu('6');
  Key('5');
  auto misc = Items(1);
  const user::OpenMenuItem* fade = Item(misc, u"Fade Animation");
  ASSERT_NE(fade, nullptr);
  EXPECT_TRUE(fade->flags & MF_GRAYED);
  // Fading is marked by default where blending exists; without it the item is both grey and
  // unmarked.
  EXPECT_FALSE(fade->flags & MF_CHECKED);
  Key('1');
  Key(VK_RETURN);
  EXPECT_TRUE(MenuOpen()) << "a grey item is not chosen";
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  EXPECT_EQ(g_startMenu.lastResult, 0);
  // -1 means the value does not exist, so neither key press stored anything.
  EXPECT_EQ(Setting(u"_CFG_FADE_ANIMATION"), -1);
}

TEST_F(SettingsMenu, ANewFontSizeShowsInTheNextPopup) {
  Boot();
  // Font 1 of the set at 96 dpi: -(size + 12) * 96 / 100, truncated.
  const struct {
    // Small is size 0: 12 * 96 / 100 = 11.52 gives -11. Medium is 13 * 0.96 = 12.48, so -12, and
    // large 14 * 0.96 = 13.44, so -13. Small is the default and comes last, so that every step
    // changes the size.
    BYTE item;
    LONG height;
  } cases[] = {{'4', -12}, {'5', -13}, {'3', -11}};
  for (const auto& c : cases) {
    Choose({'5', c.item});
    // The choice closed everything, so a new Start menu is opened before the font is read.
    OpenStartMenu();
    LONG height = 0;
    phone::OnPhone([&] {
      LOGFONTW lf{};
      // Without a font set, or if the font cannot be read, the height stays 0, which matches none
      // of the expected values.
      if (FontSet && GetObjectW(FontSet->font[1], sizeof lf, &lf)) height = lf.lfHeight;
    });
    EXPECT_EQ(height, c.height);
    // One Back leaves the Start menu and one the bar, so the next Choose starts with nothing open.
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
  }
}

TEST_F(SettingsMenu, OwnModeGivesTheHomeScreensStartToHalyardDefaultBringsTheShellBack) {
  Boot();
  // The shell's Start window runs.
  ASSERT_TRUE(h::Launch(u":MSStart"));
  h::Wait(300);
  ASSERT_TRUE(h::ExpectWindow(u"MSStart", u"Start", h::WindowState::Visible));
  Choose({'4', '1'});
  EXPECT_EQ(g_startMenu.lastResult, 12);
  EXPECT_EQ(Setting(u"_CFG_RSTARTMENU"), 1);
  EXPECT_TRUE(h::ExpectWindow(u"MSStart", u"Start", h::WindowState::Hidden));
  EXPECT_TRUE(h::ExpectRegString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Shell\\Rai\\:MSStart",
                                 u"1", u"\"\\Program Files\\Halyard\\halyard.exe\" -startmenu"));
  EXPECT_FALSE(user::WaitCursorShown()) << "the cursor is back";

  // The home screen's Start now opens Halyard's Start menu.
  ASSERT_TRUE(h::ExpectForeground(u"DesktopExplorerWindow"));
  // The command stored above carries -startmenu, which HalyardEntry passes on to the resident
  // window as CMD_START_MENU.
  Key(VK_F1, 1000);
  EXPECT_TRUE(StartMenuOpen());

  // Default from there: the shell's window is shown again.
  OpenMenu('6');
  Key('4');
  Key('3');
  // OpenStartMenu was not used this time, so lastResult still held the 12 of the first choice
  // until this one returned 14.
  EXPECT_EQ(g_startMenu.lastResult, 14);
  EXPECT_EQ(Setting(u"_CFG_RSTARTMENU"), 0);
  EXPECT_TRUE(h::ExpectWindow(u"MSStart", u"Start", h::WindowState::Visible));
  EXPECT_TRUE(h::ExpectRegString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Shell\\Rai\\:MSStart",
                                 u"1", u"appman.exe -s BootApps :MSStart tpcutil.dll AMStart"));
}

TEST_F(SettingsMenu, DefaultStartsTheShellsStartWindowWhenItIsNotRunning) {
  Boot();
  Choose({'4', '2'});
  EXPECT_EQ(Setting(u"_CFG_RSTARTMENU"), 2);
  // The shell's window must not exist beforehand; otherwise Default could just show it and there
  // would be no wait to observe.
  ASSERT_TRUE(h::ExpectWindow(u"MSStart", u"Start", h::WindowState::Absent));
  OpenStartMenu();
  OpenMenu('6');
  // The keys are sent by hand because the waits in Choose would use up part of the two seconds.
  // Here no time is added after the '4', and the clock is moved on in measured steps after the
  // '3'.
  Key('4', 0);
  h::Press('3');
  // The menu waits two seconds for the window with the wait cursor up.
  h::Wait(1000);
  EXPECT_TRUE(user::WaitCursorShown());
  // The result is recorded after ShowSettingsMenu returns, so -1 shows that the call is still
  // running 1000 ms after the key. The next 1500 ms bring the total to 2500, past the two seconds.
  EXPECT_EQ(g_startMenu.lastResult, -1) << "still waiting";
  h::Wait(1500);
  EXPECT_EQ(g_startMenu.lastResult, 14);
  EXPECT_FALSE(user::WaitCursorShown());
  EXPECT_TRUE(h::ExpectWindow(u"MSStart", u"Start", h::WindowState::Visible));
}

TEST_F(SettingsMenu, AHeldShiftIsLetGoForTheMenuAndHeldAgainAfterIt) {
  Boot();
  auto shiftDown = [] {
    bool down = false;
    phone::OnPhone([&] { down = (GetAsyncKeyState(VK_SHIFT) & 0xFFFF) != 0; });
    return down;
  };
  OpenStartMenu();
  // Shift is pressed after the Start menu has opened and checked as held, so the release below can
  // be put down to the settings menu.
  h::Inject(VK_SHIFT, phone::script::InjectAction::Down);
  h::Wait(50);
  ASSERT_TRUE(shiftDown());
  OpenMenu('6');
  EXPECT_FALSE(shiftDown()) << "released while the menu runs";
  Key(VK_ESCAPE);
  EXPECT_FALSE(MenuOpen());
  EXPECT_TRUE(shiftDown()) << "pressed again after it";
  // The injected key stays down until it is let go, so the test ends by releasing it.
  h::Inject(VK_SHIFT, phone::script::InjectAction::Up);
}

// ---------------------------------------------------------------- golden images
class SettingsMenuGolden : public SettingsMenu, public ::testing::WithParamInterface<int> {};

TEST_P(SettingsMenuGolden, AutokeylockOpen) {
  const programtest::Profile& p = programtest::kProfiles[GetParam()];
  std::string why;
  if (!programtest::GoldenComparable("power", &why)) GTEST_SKIP() << why;
  Boot(p.name);
  OpenStartMenu();
  OpenMenu('6');
  Key('2');
  RECT a{}, b{};
  Items(0, &a);
  Items(1, &b);
  // The smallest rectangle around both levels is compared, so the image also shows how the submenu
  // lies against its parent. Screen parts inside it that neither menu covers belong to the image
  // too.
  RECT u{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
         std::max(a.bottom, b.bottom)};
  programtest::ExpectGolden("power", std::string(p.name) + "_settings_autokeylock", u.right - u.left,
                            u.bottom - u.top,
                            programtest::ScreenArea(u.left, u.top, u.right - u.left, u.bottom - u.top));
}

// Runs the image test for the first two entries of kProfiles and names each run after its profile,
// in the same way as the golden file's name begins.
INSTANTIATE_TEST_SUITE_P(Profiles, SettingsMenuGolden, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(programtest::kProfiles[info.param].name); });

}  // namespace
}  // namespace powertest
