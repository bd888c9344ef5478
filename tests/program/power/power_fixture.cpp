#include "power_fixture.h"

#include "gdi/resource_table.h"
#include "phone/phone.h"
#include "registry/registry.h"
#include "tests/program/common/program_test.h"
#include "user/user.h"

extern "C++" const gdi::ResourceTable* HalyardResources();

namespace powertest {

const char16_t kHalyard[] = u"\\Program Files\\Halyard\\halyard.exe";
const char16_t kSettingsKey[] = u"SOFTWARE\\Qelvo\\Halyard";
const char16_t kBacklightKey[] = u"ControlPanel\\Backlight";

StartMenuLog g_startMenu;

namespace {

std::vector<BacklightWrite>* g_backlightWrites = nullptr;

// The resident start (no switch): the program itself, with its process-wide
// values as at a process start. A later start with a switch stands for the
// program's messenger: it hands the command to the resident window and
// ends (the program's own messenger would share this test's values).
int HalyardEntry(HINSTANCE instance, LPWSTR commandLine) {
  std::u16string args = commandLine ? commandLine : u"";
  if (!args.empty()) {
    HWND resident = FindWindowW(TEXT("QELVO_HALYARD"), NULL);
    if (resident && args == u"-mainbar") PostMessageW(resident, CommandMessage, CMD_MAIN_BAR, 0);
    if (resident && args == u"-startmenu") PostMessageW(resident, CommandMessage, CMD_START_MENU, 0);
    if (resident && args == u"-startmenu-bar")
      PostMessageW(resident, CommandMessage, CMD_START_MENU_BAR, 0);
    return 0;
  }
  programtest::ResetProgramState();
  CurrentStartMenu = NULL;
  g_startMenu = StartMenuLog{};
  return WinMain(instance, NULL, commandLine, SW_SHOW);
}

}  // namespace

}  // namespace powertest

// ---------------------------------------------------------------- the menus' results
// The link wraps the two menus (CMakeLists.txt): every call, from the test
// Start menu below or the program's own, comes through here.
extern "C" int __real__Z16ShowSettingsMenuv();
extern "C" int __real__Z13ShowPowerMenuv();
extern "C" int __wrap__Z16ShowSettingsMenuv() {
  int result = __real__Z16ShowSettingsMenuv();
  powertest::g_startMenu.lastResult = result;
  ++powertest::g_startMenu.menuRuns;
  return result;
}
extern "C" int __wrap__Z13ShowPowerMenuv() {
  int result = __real__Z13ShowPowerMenuv();
  powertest::g_startMenu.lastResult = result;
  ++powertest::g_startMenu.menuRuns;
  return result;
}


namespace powertest {

const programtest::Kinds PowerPhone::kPowerKinds = {
    kern::Kind::DC,   kern::Kind::Bitmap,       kern::Kind::Brush,  kern::Kind::Pen,
    kern::Kind::Font, kern::Kind::ThreadHandle, kern::Kind::Window, kern::Kind::Menu};

void PowerPhone::Boot(const char* profile, std::function<void(kern::DeviceConfig*)> configure) {
  phone::RegisterExtraProgram(kHalyard, {HalyardEntry, {}, HalyardResources()});
  programtest::ScenarioSetup setup;
  setup.profile = profile;
  setup.configure = std::move(configure);
  setup.builtModule = false;  // \Windows\StartUp starts the program linked in
  setup.resident = kHalyard;
  setup.linesFromBoot = true;
  setup.afterBoot = [] {
    h::SetClock(phone::script::ClockTime{2007, 5, 21, 15, 59, 0});
    h::Wait(200);
  };
  PhoneScenario::Boot(setup);
}

void PowerPhone::TearDown() {
  g_backlightWrites = nullptr;
  PhoneScenario::TearDown();
}

DWORD PowerPhone::Resident() { return phone::FindProcess(kHalyard); }

void PowerPhone::OpenStartMenu() {
  if (Settings.keyBinding == KEYBIND_HOME_AND_END || Settings.keyBinding == KEYBIND_HOME) {
    Key(VK_LWIN, 1000);
  } else {
    // Home is not the program's: the bar comes from a second start.
    ASSERT_TRUE(h::Launch(kHalyard, u"-mainbar"));
    h::Wait(1000);
  }
  ASSERT_TRUE(BarShown()) << "the bar is up";
  g_startMenu.lastResult = -1;
  Key(VK_F1, 400);
  ASSERT_TRUE(StartMenuOpen()) << "the left soft key opens the Start menu";
}

void PowerPhone::OpenMenu(BYTE digit) {
  Key(digit, 400);
  ASSERT_TRUE(MenuOpen()) << "the menu of cell " << digit << " opens";
}

std::vector<user::OpenMenuItem> PowerPhone::Items(int depth, RECT* rect) {
  std::vector<user::OpenMenuItem> items;
  phone::OnPhone([&] { items = user::OpenMenuItems(depth, rect); });
  return items;
}

const user::OpenMenuItem* PowerPhone::Item(const std::vector<user::OpenMenuItem>& items,
                                            const std::u16string& text) {
  for (const auto& item : items)
    if (item.text == text) return &item;
  return nullptr;
}

int64_t PowerPhone::Dword(HKEY root, const std::u16string& key, const std::u16string& name) {
  int64_t result = -1;
  phone::OnPhone([&] { result = programtest::RegistryDword(root, key, name); });
  return result;
}

void PowerPhone::WatchBacklight() {
  backlightWrites.clear();
  g_backlightWrites = &backlightWrites;
  phone::OnPhone([] {
    registry::OnChange([](HKEY root, const std::u16string& keyPath, const std::u16string& name) {
      if (!g_backlightWrites || root != HKEY_CURRENT_USER || name.empty()) return;
      std::u16string lower;
      for (char16_t c : keyPath) lower += (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
      if (lower != u"controlpanel\\backlight") return;
      int64_t v = programtest::RegistryDword(HKEY_CURRENT_USER, kBacklightKey, name);
      g_backlightWrites->push_back({NowMs(), name, DWORD(v)});
    });
  });
}

bool PowerPhone::BarShown() {
  bool shown = false;
  phone::OnPhone([&] { shown = MainWindow && IsWindowVisible(MainWindow); });
  return shown;
}

}  // namespace powertest
