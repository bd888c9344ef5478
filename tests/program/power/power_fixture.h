// The whole phone with the program's own code resident: the phone boots,
// \Windows\StartUp starts \Program Files\Halyard\halyard.exe, and that is
// the program linked into this test (WinMain), so the test reads its
// process-wide values directly. In place of the Start menu runs a small
// test Start menu of the real one's size and place: 6 opens the settings
// menu, 9 the power menu, Back returns to the bar. Everything runs on the
// virtual clock; the host presses keys and lets time pass.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "kernel/config.h"
#include "kernel/kernel.h"
#include "phone/harness.h"
#include "tests/program/common/phone_scenario.h"
#include "shell/shell.h"
#include "user/user.h"

#include "core/halyard.h"
#include "startmenu/startmenu.h"

namespace powertest {

namespace h = phone::harness;

extern const char16_t kHalyard[];
extern const char16_t kSettingsKey[];
extern const char16_t kBacklightKey[];

// What the settings and power menus returned, whoever opened them: the
// result of the last run (-1 before any) and how many ran.
struct StartMenuLog {
  int lastResult = -1;
  int menuRuns = 0;
};
extern StartMenuLog g_startMenu;
// The Start menu runs (its record exists).
inline bool StartMenuOpen() { return CurrentStartMenu != NULL; }

// One write under HKCU\ControlPanel\Backlight.
struct BacklightWrite {
  uint64_t ms;  // phone time
  std::u16string name;
  DWORD value;
};

class PowerPhone : public programtest::PhoneScenario {
 public:
  void TearDown() override;

  // Boots the phone with the program resident; configure changes the
  // device (version, AlphaBlend, profile size).
  void Boot(const char* profile = "qvga",
            std::function<void(kern::DeviceConfig*)> configure = nullptr);
  // The resident program's process, 0 when it is not running.
  static DWORD Resident();

  // Home (or a second start with "-mainbar" while Home is not the
  // program's): the bar comes up; then the left soft key opens the test
  // Start menu.
  void OpenStartMenu();
  // 6 or 9 in the Start menu: the settings or the power menu is open.
  void OpenMenu(BYTE digit);
  // The items and rectangle of an open menu level (0 the top).
  static std::vector<user::OpenMenuItem> Items(int depth, RECT* rect = nullptr);
  // The item of that text in the level, or null.
  static const user::OpenMenuItem* Item(const std::vector<user::OpenMenuItem>& items,
                                         const std::u16string& text);
  static bool MenuOpen() { return !Items(0).empty(); }

  // The registry value as a DWORD; -1 when it is missing.
  static int64_t Dword(HKEY root, const std::u16string& key, const std::u16string& name);
  static int64_t Setting(const std::u16string& name) {
    return Dword(HKEY_LOCAL_MACHINE, kSettingsKey, name);
  }
  // Notes every write of the backlight values from now on.
  void WatchBacklight();

  // The program's MainWindow is shown (read in this process: the program
  // is linked in).
  bool BarShown();
  // The resident's objects: DC, bitmap, brush, pen, font, thread handle,
  // window, menu.
  std::vector<int> Counts() { return programtest::ObjectCounts(Resident(), kPowerKinds); }
  static const programtest::Kinds kPowerKinds;

  std::vector<BacklightWrite> backlightWrites;
};

}  // namespace powertest
