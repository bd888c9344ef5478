// The settings menu of the Start menu's settings cell: a system popup menu
// whose choices write the program's settings at once. Every mark is read
// from the registry when the menu is built, so the menu always shows what
// is stored.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "res/resource.h"
#include "startmenu/startmenu.h"

// Puts the stored settings into a popup with checkmarks, waits for one choice and carries it out.
// ShowSettingsMenu drives this: BuildSettingsMenu reads the values and assembles the menu, the
// tracking call yields an id, and the switch passes that id to a handler. Handlers work from
// freshly read values, and several also update the shared Settings record so that the running
// program and the registry agree. The caller ends the Start menu on a nonzero result and keeps it
// open on 0, so CurrentStartMenu must be set throughout.
#define ID_SYSTEM_SETTINGS 1
#define ID_FADE 2
#define ID_LOCK_10 3
#define ID_LOCK_30 4
#define ID_LOCK_60 5
#define ID_LOCK_90 6
#define ID_LOCK_120 7
#define ID_POWER_SAVE 8
#define ID_LOCK_OFF 9
#define ID_NOT_WHEN_CHARGING 10
#define ID_MODE_OWN 12
#define ID_MODE_OWN_BAR 13
#define ID_MODE_SHELL 14
#define ID_HOME_KEY 15
#define ID_RED_KEY 16
#define ID_FAHRENHEIT 17
// The three font ids must stay consecutive and in this order, because the stored size is the
// chosen id minus this one.
#define ID_FONT_SMALL 18
#define ID_FONT_MEDIUM 19
#define ID_FONT_LARGE 20
#define ID_RESET_QUICKLAUNCH 21

// Menu texts from the string table hold at most 75 characters.
#define MENU_TEXT_LENGTH 76

static UINT Mark(BOOL on) { return on ? MF_CHECKED : MF_UNCHECKED; }

static void AddItem(HMENU menu, UINT id, LPCWSTR text, UINT flags) {
  AppendMenuW(menu, MF_STRING | flags, id, text);
}

static void AddSeparator(HMENU menu) { AppendMenuW(menu, MF_SEPARATOR, 0, NULL); }

// Besides returning the binding, this refreshes Settings.keyBinding, narrowed to a short. The 0
// set beforehand stands if the read leaves the variable untouched.
static int ReadKeyBinding() {
  int value = 0;
  ReadSettingDword(TEXT("_CFG_KEYBIND"), value);
  Settings.keyBinding = (short)value;
  return Settings.keyBinding;
}

static int ReadFontSize() {
  int value = 0;
  ReadSettingDword(TEXT("_CFG_FONTSIZE"), value);
  Settings.fontSize = (short)value;
  return Settings.fontSize;
}

// Unlike the two readers above, this one keeps no copy in Settings.
static int ReadTemperatureUnit() {
  int value = 0;
  ReadSettingDword(TEXT("_CFG_TEMPERATURE"), value);
  return value;
}

// The main menu with its four submenus; destroying the main menu destroys
// them with it.
static HMENU BuildSettingsMenu() {
  HMENU main = CreatePopupMenu();
  HMENU lock = CreatePopupMenu();
  HMENU hotkey = CreatePopupMenu();
  HMENU start = CreatePopupMenu();
  HMENU misc = CreatePopupMenu();

  // A stored time that is not offered checks none of these entries: 45 leaves all five and Off
  // bare, while the Autokeylock entry of the main menu is still checked because 45 > 0.
  int seconds = LoadAutoKeyLock();
  AddItem(lock, ID_LOCK_10, TEXT("10 Seconds"), Mark(seconds == 10));
  AddItem(lock, ID_LOCK_30, TEXT("30 Seconds"), Mark(seconds == 30));
  AddItem(lock, ID_LOCK_60, TEXT("60 Seconds"), Mark(seconds == 60));
  AddItem(lock, ID_LOCK_90, TEXT("90 Seconds"), Mark(seconds == 90));
  AddItem(lock, ID_LOCK_120, TEXT("2  Minutes"), Mark(seconds == 120));
  AddSeparator(lock);
  AddItem(lock, ID_POWER_SAVE, TEXT("Power Save"), Mark(LoadPowerSave() == 1));
  AddItem(lock, ID_NOT_WHEN_CHARGING, TEXT("Disable when charging"),
          Mark(LoadNotWhenCharging() == 1));
  AddSeparator(lock);
  AddItem(lock, ID_LOCK_OFF, TEXT("Off"), Mark(seconds == 0));

  int binding = ReadKeyBinding();
  AddItem(hotkey, ID_HOME_KEY, TEXT("Home Key for Mainbar"),
          Mark(binding == KEYBIND_HOME_AND_END || binding == KEYBIND_HOME));
  AddItem(hotkey, ID_RED_KEY, TEXT("Red Key for Clipboard"),
          Mark(binding == KEYBIND_HOME_AND_END || binding == KEYBIND_END));

  int mode = LoadStartMenuMode();
  AddItem(start, ID_MODE_OWN, TEXT("HYD Start Menu"), Mark(mode == STARTMENU_OWN));
  // The doubled ampersand shows as a single one; alone it would be taken as a mnemonic prefix.
  // Every mode above STARTMENU_OWN counts as this choice.
  AddItem(start, ID_MODE_OWN_BAR, TEXT("HYD Start Menu && Bar"), Mark(mode > STARTMENU_OWN));
  AddSeparator(start);
  AddItem(start, ID_MODE_SHELL, TEXT("Default"), Mark(LoadStartMenuMode() == STARTMENU_SHELL));
  AddSeparator(start);
  AddItem(start, ID_RESET_QUICKLAUNCH, TEXT("Reset QuickLaunch"), 0);

  // Without the blend function the entry is greyed, so ID_FADE cannot be chosen and its stored
  // value stays as it is.
  if (AlphaBlendProc == NULL) {
    AddItem(misc, ID_FADE, TEXT("Fade Animation"), MF_GRAYED);
  } else {
    AddItem(misc, ID_FADE, TEXT("Fade Animation"), Mark(LoadFadeAnimation()));
  }
  AddItem(misc, ID_FAHRENHEIT, TEXT("Temperature in Fahrenheit"), Mark(ReadTemperatureUnit() == 1));
  AddSeparator(misc);
  AddItem(misc, ID_FONT_SMALL, TEXT("Small Font Size"), Mark(ReadFontSize() == FONT_SMALL));
  AddItem(misc, ID_FONT_MEDIUM, TEXT("Medium Font Size"), Mark(ReadFontSize() == FONT_MEDIUM));
  AddItem(misc, ID_FONT_LARGE, TEXT("Large Font Size"), Mark(ReadFontSize() == FONT_LARGE));

  WCHAR text[MENU_TEXT_LENGTH];
  text[0] = 0;
  LoadStringW(StartupArgs.instance, IDS_SYSTEM_SETTINGS, text, MENU_TEXT_LENGTH);
  AddItem(main, ID_SYSTEM_SETTINGS, text, 0);
  AddSeparator(main);
  // With MF_POPUP the id argument carries the submenu handle, and from here on the main menu owns
  // that submenu.
  AppendMenuW(main, MF_POPUP | Mark(LoadAutoKeyLock() > 0), (UINT_PTR)lock, TEXT("Autokeylock"));
  AppendMenuW(main, MF_POPUP, (UINT_PTR)hotkey, TEXT("Hotkey"));
  AppendMenuW(main, MF_POPUP, (UINT_PTR)start, TEXT("Start Menu"));
  AddSeparator(main);
  AppendMenuW(main, MF_POPUP, (UINT_PTR)misc, TEXT("Misc"));
  return main;
}

static void SetAutoKeyLock(int seconds) {
  Settings.autoKeyLockSeconds = seconds;
  WriteSettingDword(TEXT("_CFG_AUTOKEYLOCK"), seconds);
}

// The two Hotkey marks after one of them was flipped; switching off the
// last one leaves the Red key taken.
static void FlipHotkey(int id) {
  int binding = ReadKeyBinding();
  BOOL home = binding == KEYBIND_HOME_AND_END || binding == KEYBIND_HOME;
  BOOL red = binding == KEYBIND_HOME_AND_END || binding == KEYBIND_END;
  if (id == ID_HOME_KEY) {
    home = !home;
  } else {
    red = !red;
  }
  // With KEYBIND_HOME stored, choosing the Red key gives home and red both true, hence
  // KEYBIND_HOME_AND_END. Choosing the Home key instead leaves both false, and this initial value
  // stands.
  int value = KEYBIND_END;
  if (home && red) {
    value = KEYBIND_HOME_AND_END;
  } else if (home) {
    value = KEYBIND_HOME;
  }
  ApplyKeyBinding(value);
}

// Moves the shell's own Start window out of sight or back under the tray.
static HWND ShellStartWindow() {
  HWND window = FindWindowW(TEXT("MSStart"), TEXT("Start"));
  return IsWindow(window) ? window : NULL;
}

// Leaves one bar height free above and below: with a screen height of 320 and a bar of 26, the
// window starts at 26 and is 268 high. The caller's flags decide whether it is shown or hidden.
static void PlaceShellStartWindow(HWND window, UINT flags) {
  int w = ScreenMetrics.screenWidth;
  int h = ScreenMetrics.barHeight;
  int hs = ScreenMetrics.screenHeight;
  SetWindowPos(window, window, 0, h, w, hs - 2 * h, flags | SWP_FRAMECHANGED);
}

static void ChangeStartMenuMode(int target) {
  int current = LoadStartMenuMode();
  // Any positive mode is one of the program's own Start menus, anything
  // else the shell's.
  BOOL currentOwn = current > 0;
  if (current == target) return;
  SetCursor(LoadCursorW(NULL, IDC_WAIT));
  if (target != STARTMENU_SHELL) {
    // A switch between two of the program's own modes skips this, since the shell's window was
    // dealt with when the shell mode was left.
    if (!currentOwn) {
      HWND shellStart = ShellStartWindow();
      if (shellStart != NULL) PlaceShellStartWindow(shellStart, SWP_HIDEWINDOW);
    }
    InstallStartMenu(target);
  } else {
    InstallStartMenu(STARTMENU_SHELL);
    // The shell's window may not exist yet. It is then launched and given two seconds to appear,
    // and looked up again below; if it is still absent, nothing is placed.
    if (ShellStartWindow() == NULL) {
      LaunchPath(TEXT(":MSStart"));
      Sleep(2000);
    }
    HWND shellStart = ShellStartWindow();
    if (shellStart != NULL) PlaceShellStartWindow(shellStart, SWP_SHOWWINDOW);
  }
  SetCursor(NULL);
}

// The reset question; TRUE when it was answered YES and the slots reset.
static BOOL ConfirmResetQuickLaunch(HWND owner) {
  ReleaseKeys();
  int answer = ShowMessageBox(owner, TEXT("Halyard"), TEXT("Reset The QuickLaunch ?"), TEXT("YES"),
                              TEXT("NO"), TRUE, 0);
  // The keys are grabbed again before the answer is examined, so both ways out return with the
  // grab requested.
  GrabKeys();
  if (answer != ANSWER_FIRST) return FALSE;
  ResetQuickLaunch();
  return TRUE;
}

int ShowSettingsMenu() {
  StartMenuState* state = CurrentStartMenu;
  if (state == NULL) return 0;

  HMENU menu = BuildSettingsMenu();
  int h = ScreenMetrics.barHeight;
  int s = h / 5;
  // The two align flags make the point the menu's bottom right corner, so it grows up and to the
  // left. With h = 25, s is 5 and windowWidth 180, which puts the corner at x = 175 and 133 below
  // windowTop.
  int id = TrackMenuOutsideGrab(menu, TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_RIGHTALIGN,
                                state->windowWidth - s, state->windowTop + 5 * h + 8,
                                state->window);
  DestroyMenu(menu);

  switch (id) {
    case ID_SYSTEM_SETTINGS:
      // The Start menu closes by itself once the platform's settings are
      // in front.
      LaunchPath(TEXT(":MSSettings"));
      // Here 0 does not mean that nothing was done: it leaves the root loop running, which ends by
      // itself when it finds another window in the foreground.
      return 0;
    case ID_FADE: {
      int value = LoadFadeAnimation() ? 0 : 1;
      Settings.fadeAnimation = value;
      WriteSettingDword(TEXT("_CFG_FADE_ANIMATION"), value);
      break;
    }
    case ID_LOCK_10:
      SetAutoKeyLock(10);
      break;
    case ID_LOCK_30:
      SetAutoKeyLock(30);
      break;
    case ID_LOCK_60:
      SetAutoKeyLock(60);
      break;
    case ID_LOCK_90:
      SetAutoKeyLock(90);
      break;
    case ID_LOCK_120:
      SetAutoKeyLock(120);
      break;
    case ID_LOCK_OFF:
      SetAutoKeyLock(0);
      break;
    case ID_POWER_SAVE: {
      // Only a stored 1 counts as on, so any other value is switched to 1.
      int value = LoadPowerSave() == 1 ? 0 : 1;
      Settings.powerSave = value;
      WriteSettingDword(TEXT("_CFG_POWERSAVE"), value);
      break;
    }
    case ID_NOT_WHEN_CHARGING: {
      int value = LoadNotWhenCharging() == 1 ? 0 : 1;
      Settings.notWhenCharging = value;
      WriteSettingDword(TEXT("_CFG_AUTOKEYLOCK_DWCHARGE"), value);
      break;
    }
    case ID_HOME_KEY:
    case ID_RED_KEY:
      FlipHotkey(id);
      break;
    case ID_MODE_OWN:
      ChangeStartMenuMode(STARTMENU_OWN);
      break;
    case ID_MODE_OWN_BAR:
      ChangeStartMenuMode(STARTMENU_OWN_BAR);
      break;
    case ID_MODE_SHELL:
      ChangeStartMenuMode(STARTMENU_SHELL);
      break;
    case ID_FAHRENHEIT: {
      int value = ReadTemperatureUnit() == 1 ? 0 : 1;
      WriteSettingDword(TEXT("_CFG_TEMPERATURE"), value);
      break;
    }
    case ID_FONT_SMALL:
    case ID_FONT_MEDIUM:
    case ID_FONT_LARGE:
      // ID_FONT_LARGE stores 20 - 18 = 2. These numbers must match the FONT_ constants that
      // BuildSettingsMenu compares with, or the wrong size gets the mark.
      Settings.fontSize = (short)(id - ID_FONT_SMALL);
      WriteSettingDword(TEXT("_CFG_FONTSIZE"), id - ID_FONT_SMALL);
      break;
    case ID_RESET_QUICKLAUNCH:
      // A declined question returns 0 and the Start menu stays. After a reset the id is returned
      // and the menu closes; the slots already loaded are not refreshed here, but the next opening
      // reads them anew.
      if (!ConfirmResetQuickLaunch(state->window)) return 0;
      break;
    // A menu dismissed without a choice yields 0 and ends here.
    default:
      return 0;
  }
  return id;
}
