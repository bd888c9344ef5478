// The resident core on the whole phone, on the virtual clock: the phone
// boots with the program module, starts Halyard from \Windows\StartUp, and
// every later start of \Program Files\Halyard\halyard.exe is a second
// process. What these tests look at is what a user (or the phone's own
// programs) can see: the bar coming up, the tray icon of a held End, who
// gets End, the registry, the processes.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/halyard.h"
#include "phone/harness.h"
#include "phone/phone.h"
#include "shell/shell.h"
#include "tests/program/common/objects.h"
#include "user/user.h"

namespace {

namespace h = phone::harness;

const char16_t kHalyard[] = u"\\Program Files\\Halyard\\halyard.exe";
const char16_t kSettingsKey[] = u"SOFTWARE\\Qelvo\\Halyard";
const char16_t kStartKey[] = u"SOFTWARE\\Microsoft\\Shell\\Rai\\:MSStart";
const char16_t kDefaultLine[] = u"appman.exe -s BootApps :MSStart tpcutil.dll AMStart";
const char16_t kHome[] = u"DesktopExplorerWindow";
const int kPhoneEndId = 0x73;

// ---------------------------------------------------------------- a stand-in resident
// A window of the class "QELVO_HALYARD" in a program of its own: every start
// of Halyard finds it and hands its command over to it.
std::vector<WPARAM> g_commands;

LRESULT CALLBACK StandInProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == CommandMessage) {
    g_commands.push_back(wParam);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int StandInMain(HINSTANCE instance, LPWSTR) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = StandInProc;
  wc.hInstance = instance;
  wc.lpszClassName = TEXT("QELVO_HALYARD");
  RegisterClassW(&wc);
  CreateWindowExW(0, TEXT("QELVO_HALYARD"), TEXT(""), WS_POPUP, 0, 0, 0, 0, NULL, NULL, instance,
                  NULL);
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

struct Fired {
  HWND hwnd;
  int id;
  UINT modifiers;
  UINT vk;
};

class CoreScenario : public ::testing::Test {
 protected:
  void TearDown() override {
    StopListening();
    if (h::Booted()) h::Shutdown();
    programtest::StopCollecting();
  }

  void BootPhone(bool startUp) {
    fired.clear();
    g_commands.clear();
    programtest::CollectDebugLines(&lines);
    h::BootOptions options;
    options.moduleFile = h::BuiltModule();
    ASSERT_FALSE(options.moduleFile.empty()) << "the program module was not built";
    options.startUp = startUp;
    std::string error;
    ASSERT_TRUE(h::Boot(options, &error)) << error;
    h::RegisterWindowsProgram(u"\\Windows\\testapp.exe", {{u"TestApp", u"Test App", true}});
    h::RegisterTestProgram(u"\\Windows\\standin.exe", StandInMain);
    h::RegisterTestProgram(u"\\Windows\\terminate.exe", [](HINSTANCE, LPWSTR) -> int {
      DestroyWindow(FindWindowW(TEXT("QELVO_HALYARD"), NULL));
      return 0;
    });
    h::RegisterTestProgram(u"\\Windows\\idlearm.exe", [](HINSTANCE, LPWSTR) -> int {
      PostMessageW(FindWindowW(TEXT("QELVO_HALYARD"), NULL), IdleArmMessage, 0, 0);
      return 0;
    });
  }

  // Starts Halyard (a first start is resident; any later one a messenger)
  // and lets it settle.
  static DWORD StartHalyard(const std::u16string& args = u"") {
    DWORD pid = 0;
    auto c = h::Launch(kHalyard, args, &pid);
    EXPECT_TRUE(c) << c.message;
    h::Wait(100);
    return pid;
  }
  static DWORD Resident() { return phone::FindProcess(kHalyard); }
  static int HalyardProcesses() {
    int n = 0;
    for (DWORD pid : kern::Processes())
      if (kern::ProcessPath(pid) == kHalyard) ++n;
    return n;
  }
  template <class T>
  static T Global(DWORD pid, const char* name) {
    T* p = programtest::ProcessGlobal<T>(pid, name);
    EXPECT_NE(p, nullptr) << name;
    return p ? *p : T{};
  }

  // A plain application in front: End there belongs to the program.
  static void ShowApp() {
    auto c = h::Launch(u"\\Windows\\testapp.exe");
    ASSERT_TRUE(c) << c.message;
    h::Wait(50);
    auto f = h::ExpectForeground(u"TestApp");
    ASSERT_TRUE(f) << f.message;
  }

  // Home pressed: true when the main bar came up (then Back closes it).
  static bool HomeOpensTheBar() {
    h::Press(VK_LWIN);
    return BarIsUpThenClose();
  }
  // The bar is up (it has slid in and waits for a key); Back closes it.
  static bool BarIsUpThenClose() {
    h::Wait(700);
    bool up = h::ExpectForeground(u"QELVO_HALYARD") &&
              h::ExpectWindow(u"QELVO_HALYARD", u"", h::WindowState::Visible);
    if (up) {
      h::Press(VK_ESCAPE);
      h::Wait(100);
      auto hidden = h::ExpectWindow(u"QELVO_HALYARD", u"", h::WindowState::Hidden);
      EXPECT_TRUE(hidden) << "Back closes the bar: " << hidden.message;
    }
    h::Settle();
    return up;
  }

  // The resource id of the program's notification icon; 0 when none.
  static int TrayIconOf(DWORD pid) {
    HWND main = Global<HWND>(pid, "MainWindow");
    for (const auto& icon : shell::TrayIcons())
      if (icon.window == main) return icon.resourceId;
    return 0;
  }

  // End tapped with an application in front: true when the program took it
  // (its held-key icon shows while End is down); the phone then gets none.
  bool EndIsTheProgramsTap(DWORD pid) {
    Listen();
    h::Down(VK_F4);
    h::Wait(40);
    bool taken = TrayIconOf(pid) == 131;
    h::Up(VK_F4);
    h::Wait(50);
    h::Settle();
    EXPECT_EQ(TrayIconOf(pid), 0) << "the icon goes with the release";
    if (taken) {
      EXPECT_FALSE(PhoneGotEnd());
      // Back closes whatever the tap opened over the application.
      h::Press(VK_ESCAPE);
      h::Wait(100);
      h::Settle();
    }
    return taken;
  }

  // Notes every hotkey that fires from now on. (After the boot: a boot
  // forgets every listener.)
  void Listen() {
    StopListening();
    fired.clear();
    listener = user::AddHotkeyListener([this](HWND hwnd, int id, UINT mods, UINT vk) {
      fired.push_back({hwnd, id, mods, vk});
    });
  }
  void StopListening() {
    if (listener) user::RemoveHotkeyListener(listener);
    listener = 0;
  }

  int Lines(const std::string& text) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
  }
  bool PhoneGotEnd() const {
    return std::any_of(fired.begin(), fired.end(),
                       [](const Fired& f) { return f.id == kPhoneEndId && f.vk == VK_F4; });
  }

  static std::map<kern::Kind, int> Counts(DWORD pid) {
    std::map<kern::Kind, int> counts = programtest::ObjectCountMap(
        pid, {kern::Kind::Window, kern::Kind::DC, kern::Kind::Bitmap, kern::Kind::Brush,
              kern::Kind::Pen, kern::Kind::Font, kern::Kind::Icon, kern::Kind::Menu,
              kern::Kind::Region, kern::Kind::RegKey, kern::Kind::File, kern::Kind::Find,
              kern::Kind::Module, kern::Kind::ThreadHandle, kern::Kind::ProcessHandle,
              kern::Kind::Event});
    // The idle watcher comes and goes with the window in front, beside any
    // menu: its thread handle is not one a menu made.
    if (Global<HANDLE>(pid, "IdleWatcherHandle") != NULL) counts[kern::Kind::ThreadHandle] -= 1;
    return counts;
  }
  // The counts once start-up, with the home screen's first idle-arm message,
  // is over.
  static std::map<kern::Kind, int> Baseline(DWORD pid) {
    h::Wait(1500);
    h::Settle();
    return Counts(pid);
  }

  std::vector<std::string> lines;
  std::vector<Fired> fired;
  int listener = 0;  // the hotkey listener of Listen (0: none)
};

// ---------------------------------------------------------------- start-up

TEST_F(CoreScenario, BootOnACleanRegistryWritesTheDefaultsAndTakesHomeAndEnd) {
  BootPhone(true);
  DWORD pid = Resident();
  ASSERT_NE(pid, 0u) << "Halyard starts from \\Windows\\StartUp";
  EXPECT_EQ(Lines("Param: "), 1);
  EXPECT_EQ(Lines("Ready..."), 1);
  for (auto c : {h::ExpectRegDword(HKEY_LOCAL_MACHINE, kSettingsKey, u"_CFG_KEYBIND", 0),
                 h::ExpectRegDword(HKEY_LOCAL_MACHINE, kSettingsKey, u"_CFG_RSTARTMENU", 0),
                 h::ExpectRegString(HKEY_LOCAL_MACHINE, kSettingsKey, u"Version", u"0.0.1"),
                 h::ExpectRegString(HKEY_LOCAL_MACHINE, kSettingsKey, u"Version Build",
                                    u"ALPHA 4 (20070521)"),
                 h::ExpectRegString(HKEY_LOCAL_MACHINE, kStartKey, u"1", kDefaultLine)})
    EXPECT_TRUE(c) << c.message;
  auto hidden = h::ExpectWindow(u"QELVO_HALYARD", u"", h::WindowState::Hidden);
  EXPECT_TRUE(hidden) << hidden.message;
  auto home = h::ExpectForeground(kHome);
  EXPECT_TRUE(home) << "start-up leaves the home screen in front: " << home.message;
  auto before = Baseline(pid);

  EXPECT_TRUE(HomeOpensTheBar());
  ShowApp();
  EXPECT_TRUE(EndIsTheProgramsTap(pid));
  h::Wait(100);
  h::Settle();
  EXPECT_EQ(Counts(pid), before);
}

TEST_F(CoreScenario, KeyBindingsTakeTheirKeysAndGiveEndToThePhone) {
  struct Case {
    DWORD binding;
    bool home, end;
  };
  for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{3, false, false}}) {
    SCOPED_TRACE(c.binding);
    BootPhone(false);
    ASSERT_TRUE(h::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, u"_CFG_KEYBIND", c.binding));
    DWORD pid = StartHalyard();
    ASSERT_NE(pid, 0u);
    auto stored = h::ExpectRegDword(HKEY_LOCAL_MACHINE, kSettingsKey, u"_CFG_KEYBIND", c.binding);
    EXPECT_TRUE(stored) << stored.message;
    auto before = Baseline(pid);

    ShowApp();
    EXPECT_EQ(HomeOpensTheBar(), c.home);

    ShowApp();
    EXPECT_EQ(EndIsTheProgramsTap(pid), c.end);
    EXPECT_EQ(PhoneGotEnd(), !c.end);
    if (!c.end) {
      // The phone application acts on End: the home screen comes forward.
      auto f = h::ExpectForeground(kHome);
      EXPECT_TRUE(f) << f.message;
    }
    h::Wait(100);
    h::Settle();
    EXPECT_EQ(Counts(pid), before);
    h::Shutdown();
  }
}

TEST_F(CoreScenario, StartMenuModeSetsTheLaunchLineTheHomeScreenRuns) {
  struct Case {
    DWORD mode;
    std::u16string line;
    const char* param;  // the second start's trace line, nullptr: none
  };
  const std::vector<Case> cases = {
      {1, u"\"\\Program Files\\Halyard\\halyard.exe\" -startmenu", "Param: -startmenu"},
      {5, u"\"\\Program Files\\Halyard\\halyard.exe\" -startmenu-bar", "Param: -startmenu-bar"},
      {0xFFFFFFFF, kDefaultLine, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    BootPhone(false);
    ASSERT_TRUE(h::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, u"_CFG_RSTARTMENU", c.mode));
    DWORD pid = StartHalyard();
    ASSERT_NE(pid, 0u);
    auto line = h::ExpectRegString(HKEY_LOCAL_MACHINE, kStartKey, u"1", c.line);
    EXPECT_TRUE(line) << line.message;
    auto mode = h::ExpectRegDword(HKEY_LOCAL_MACHINE, kSettingsKey, u"_CFG_RSTARTMENU", c.mode);
    EXPECT_TRUE(mode) << mode.message;
    h::Wait(1500);
    h::Settle();
    EXPECT_EQ(Global<HWND>(pid, "PreviousForeground"), nullptr) << "no command so far";

    auto home = h::ExpectForeground(kHome);
    ASSERT_TRUE(home) << home.message;
    h::Press(VK_F1);  // the home screen runs its Start launch line
    h::Wait(300);
    h::Settle();
    if (c.param) {
      EXPECT_EQ(Lines(c.param), 1) << "the shell started Halyard with the switch";
      EXPECT_EQ(HalyardProcesses(), 1) << "the second start only handed the command over";
      EXPECT_NE(Global<HWND>(pid, "PreviousForeground"), nullptr)
          << "the resident instance carried the command out";
    } else {
      EXPECT_EQ(Lines("Param: "), 1) << "only the resident start ran Halyard";
      auto start = h::ExpectProcess(u"appman.exe", true);
      EXPECT_TRUE(start) << start.message;
    }
    h::Shutdown();
  }
}

TEST_F(CoreScenario, StoredSettingsAreReadThroughTheirRules) {
  BootPhone(false);
  ASSERT_TRUE(h::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, u"_CFG_POWERSAVE", 7));
  ASSERT_TRUE(h::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, u"_CFG_AUTOKEYLOCK", 60));
  ASSERT_TRUE(h::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, u"_CFG_FONTSIZE", 2));
  // Longer than a DWORD: read as missing, so the default stands.
  ASSERT_TRUE(h::RegSetString(HKEY_LOCAL_MACHINE, kSettingsKey, u"_CFG_AUTOKEYLOCK_DWCHARGE",
                              u"not a number"));
  // Four bytes, but a string: missing too, so both keys are taken and the
  // default is written back (taken as a DWORD it would be 50: neither key).
  ASSERT_TRUE(h::RegSetString(HKEY_LOCAL_MACHINE, kSettingsKey, u"_CFG_KEYBIND", u"2"));
  DWORD pid = StartHalyard();
  ASSERT_NE(pid, 0u);
  auto settings = Global<SettingsRecord>(pid, "Settings");
  EXPECT_EQ(settings.powerSave, 1) << "any non-zero value is on";
  EXPECT_EQ(settings.autoKeyLockSeconds, 60);
  EXPECT_EQ(settings.fontSize, 2);
  EXPECT_EQ(settings.notWhenCharging, 1);
  EXPECT_EQ(settings.keyBinding, 0);
  auto binding = h::ExpectRegDword(HKEY_LOCAL_MACHINE, kSettingsKey, u"_CFG_KEYBIND", 0);
  EXPECT_TRUE(binding) << binding.message;
  EXPECT_TRUE(HomeOpensTheBar()) << "Home is taken";
}

// ---------------------------------------------------------------- second starts

TEST_F(CoreScenario, SecondStartsHandTheWholeCommandLineOverAsACommand) {
  BootPhone(false);
  ASSERT_TRUE(h::Launch(u"\\Windows\\standin.exe"));
  struct Case {
    std::u16string args;
    int command;  // 0: nothing is posted
  };
  const std::vector<Case> cases = {
      {u"", 1000},  // no switch opens the main bar
      {u"-mainbar", 1000},       {u"-startmenu", 1001},      {u"-taskmenu", 1002},
      {u"-plugin=resource", 1003}, {u"-plugin=volume", 1004}, {u"-plugin=about", 1005},
      {u"-plugin=clock", 1006},  {u"-toolbar", 1007},        {u"-navigate", 1008},
      {u"-2p", 1009},            {u"-startmenu-bar", 1010},
      {u"-PLUGIN=CLOCK", 0},     {u"-plugin=clock ", 0},     {u" -plugin=clock", 0},
      {u"-plugin=", 0},          {u"\"-mainbar\"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(h::Utf8(c.args));
    g_commands.clear();
    DWORD second = StartHalyard(c.args);
    ASSERT_NE(second, 0u);
    h::Settle();
    EXPECT_FALSE(kern::ProcessAlive(second)) << "a messenger ends";
    if (c.command)
      EXPECT_EQ(g_commands, (std::vector<WPARAM>{static_cast<WPARAM>(c.command)}));
    else
      EXPECT_TRUE(g_commands.empty());
    EXPECT_EQ(kern::ObjectCount(second, kern::Kind::Window), 0) << "a messenger makes no window";
  }
  auto none = h::ExpectRegAbsent(HKEY_LOCAL_MACHINE, kSettingsKey, u"Version");
  EXPECT_TRUE(none) << "a messenger reads and writes no settings: " << none.message;
}

TEST_F(CoreScenario, ASecondStartWithoutASwitchOpensTheResidentsBar) {
  BootPhone(true);
  DWORD pid = Resident();
  ASSERT_NE(pid, 0u);
  auto before = Baseline(pid);
  DWORD second = StartHalyard();
  ASSERT_NE(second, pid);
  h::Wait(300);
  auto bar = h::ExpectForeground(u"QELVO_HALYARD");
  EXPECT_TRUE(bar) << bar.message;
  EXPECT_FALSE(kern::ProcessAlive(second));
  EXPECT_EQ(Resident(), pid);
  h::Press(VK_ESCAPE);
  h::Wait(100);
  h::Settle();
  auto hidden = h::ExpectWindow(u"QELVO_HALYARD", u"", h::WindowState::Hidden);
  EXPECT_TRUE(hidden) << hidden.message;
  EXPECT_EQ(Counts(pid), before);
}

TEST_F(CoreScenario, AFirstStartCarriesOutItsOwnSwitch) {
  struct Case {
    std::u16string args;
    bool dispatched;
  };
  for (const auto& c : {Case{u"-plugin=clock", true}, Case{u"", false}, Case{u"-clock", false}}) {
    SCOPED_TRACE(h::Utf8(c.args));
    BootPhone(false);
    DWORD pid = StartHalyard(c.args);
    ASSERT_NE(pid, 0u);
    h::Settle();
    EXPECT_TRUE(kern::ProcessAlive(pid)) << "it is the resident instance";
    // A command of the bar remembers the window that was in front.
    HWND previous = Global<HWND>(pid, "PreviousForeground");
    if (c.dispatched)
      EXPECT_NE(previous, nullptr);
    else
      EXPECT_EQ(previous, nullptr);
    h::Shutdown();
  }
}

TEST_F(CoreScenario, AfterTheMainWindowIsGoneEndIsThePhonesAgainAndANewStartIsResident) {
  BootPhone(true);
  DWORD pid = Resident();
  ASSERT_NE(pid, 0u);
  ASSERT_TRUE(h::Launch(u"\\Windows\\terminate.exe"));
  h::Wait(500);
  EXPECT_TRUE(kern::ProcessAlive(pid)) << "a second's pause before the end";
  h::Wait(1000);
  EXPECT_FALSE(kern::ProcessAlive(pid));

  ShowApp();
  Listen();
  h::Press(VK_F4);
  h::Settle();
  EXPECT_TRUE(PhoneGotEnd());
  auto f = h::ExpectForeground(kHome);
  EXPECT_TRUE(f) << f.message;

  DWORD again = StartHalyard();
  ASSERT_NE(again, 0u);
  EXPECT_TRUE(kern::ProcessAlive(again)) << "a new start is resident";
  EXPECT_EQ(Lines("Ready..."), 2);
  EXPECT_TRUE(HomeOpensTheBar());
}

// ---------------------------------------------------------------- the dispatch

TEST_F(CoreScenario, HomeWithAParentlessSystemDialogInFrontDoesNothing) {
  BootPhone(true);
  DWORD pid = Resident();
  ASSERT_NE(pid, 0u);
  auto before = Baseline(pid);
  h::RegisterWindowsProgram(u"\\Windows\\alert.exe", {{u"Dialog", u"", true}});
  ASSERT_TRUE(h::Launch(u"\\Windows\\alert.exe"));
  auto d = h::ExpectForeground(u"Dialog");
  ASSERT_TRUE(d) << d.message;
  EXPECT_FALSE(HomeOpensTheBar());
  d = h::ExpectForeground(u"Dialog");
  EXPECT_TRUE(d) << "the dialog keeps the key: " << d.message;
  EXPECT_EQ(Global<HWND>(pid, "PreviousForeground"), nullptr);
  EXPECT_EQ(Counts(pid), before);
}

// An application with a dialog of its own in front: a "Dialog" window that
// it owns (a top-level window created with a parent).
int OwnedDialogMain(HINSTANCE instance, LPWSTR) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = TEXT("OwnerApp");
  RegisterClassW(&wc);
  wc.lpszClassName = TEXT("Dialog");
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, TEXT("OwnerApp"), TEXT("Owner App"), WS_VISIBLE, 0, 26, 240,
                               294, NULL, NULL, instance, NULL);
  CreateWindowExW(0, TEXT("Dialog"), TEXT(""), WS_POPUP | WS_VISIBLE, 20, 100, 200, 100, owner,
                  NULL, instance, NULL);
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

TEST_F(CoreScenario, HomeWithAnOwnedDialogInFrontOpensTheBar) {
  BootPhone(true);
  DWORD pid = Resident();
  ASSERT_NE(pid, 0u);
  auto before = Baseline(pid);
  h::RegisterTestProgram(u"\\Windows\\owned.exe", OwnedDialogMain);
  ASSERT_TRUE(h::Launch(u"\\Windows\\owned.exe"));
  h::Wait(50);
  auto d = h::ExpectForeground(u"Dialog");
  ASSERT_TRUE(d) << d.message;
  EXPECT_TRUE(HomeOpensTheBar()) << "only a parentless dialog keeps Home";
  EXPECT_NE(Global<HWND>(pid, "PreviousForeground"), nullptr);
  d = h::ExpectForeground(u"Dialog");
  EXPECT_TRUE(d) << "the dialog is back in front after the bar: " << d.message;
  EXPECT_EQ(Counts(pid), before);
}

TEST_F(CoreScenario, HotkeysFireOnlyWithTheirModifiers) {
  BootPhone(true);
  DWORD pid = Resident();
  ASSERT_NE(pid, 0u);
  auto before = Baseline(pid);
  for (BYTE modifier : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
    SCOPED_TRACE(int(modifier));
    // End is taken without Win, Alt, Ctrl or Shift: with one held it stays
    // the application's key.
    ShowApp();
    h::Down(modifier);
    h::Wait(20);
    EXPECT_FALSE(EndIsTheProgramsTap(pid));
    h::Up(modifier);
    h::Wait(20);
    h::Settle();
    // Home is taken with Win, whatever else is held.
    ShowApp();
    h::Down(modifier);
    h::Wait(20);
    EXPECT_TRUE(HomeOpensTheBar());
    h::Up(modifier);
    h::Wait(20);
    h::Settle();
  }
  ShowApp();
  EXPECT_TRUE(EndIsTheProgramsTap(pid)) << "and End alone is the program's";
  h::Wait(100);
  h::Settle();
  EXPECT_EQ(Counts(pid), before);
}

TEST_F(CoreScenario, EndWithThePhonesOwnWindowsInFrontGoesToThePhone) {
  BootPhone(true);
  DWORD pid = Resident();
  ASSERT_NE(pid, 0u);
  auto before = Baseline(pid);
  h::RegisterWindowsProgram(u"\\Windows\\fakedial.exe", {{u"MSCDial", u"Dialer", true}});
  h::RegisterWindowsProgram(u"\\Windows\\fakecontacts.exe", {{u"MSContactsUI", u"Contacts", true}});
  h::RegisterWindowsProgram(u"\\Windows\\fakecard.exe",
                            {{u"CONTACTS_SUMMARY_CARD", u"Card", true}});
  struct Case {
    const char* what;
    std::function<void()> bringForward;
    std::u16string frontClass;
  };
  const std::vector<Case> cases = {
      {"phone", [] { ASSERT_TRUE(h::Call(true)); }, u"MSCProg"},
      {"dialer", [] { ASSERT_TRUE(h::Launch(u"\\Windows\\fakedial.exe")); }, u"MSCDial"},
      {"contacts", [] { ASSERT_TRUE(h::Launch(u"\\Windows\\fakecontacts.exe")); }, u"MSContactsUI"},
      {"card", [] { ASSERT_TRUE(h::Launch(u"\\Windows\\fakecard.exe")); },
       u"CONTACTS_SUMMARY_CARD"},
      {"home screen", [] {}, kHome},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.bringForward();
    h::Wait(50);
    auto front = h::ExpectForeground(c.frontClass);
    ASSERT_TRUE(front) << front.message;
    Listen();
    h::Down(VK_F4);
    h::Wait(40);
    EXPECT_EQ(TrayIconOf(pid), 0) << "no long-press test here";
    h::Up(VK_F4);
    h::Wait(50);
    h::Settle();
    EXPECT_TRUE(PhoneGotEnd());
    // The phone hangs up, or brings the home screen forward.
    auto home = h::ExpectForeground(kHome);
    EXPECT_TRUE(home) << home.message;
  }
  auto call = h::ExpectWindow(u"MSCProg", u"Phone", h::WindowState::Hidden);
  EXPECT_TRUE(call) << "the call was ended: " << call.message;
  // The program has End back for the next press.
  ShowApp();
  EXPECT_TRUE(EndIsTheProgramsTap(pid));
  h::Wait(100);
  h::Settle();
  EXPECT_EQ(Counts(pid), before);
}

TEST_F(CoreScenario, HotkeysQueuedDuringADispatchAreDiscardedButCommandsWait) {
  BootPhone(true);
  DWORD pid = Resident();
  ASSERT_NE(pid, 0u);
  auto before = Baseline(pid);
  ShowApp();
  Listen();
  h::Down(VK_F4);  // a long End: the dispatch waits for its release
  h::Wait(60);
  h::Press(VK_LWIN, 20);  // queued while the dispatch runs
  h::Wait(40);
  h::Press(VK_LWIN, 20);
  h::Wait(60);
  EXPECT_EQ(TrayIconOf(pid), 130);
  h::Up(VK_F4);
  h::Wait(50);
  h::Settle();
  EXPECT_TRUE(PhoneGotEnd()) << "the long press went to the phone";
  h::Wait(700);
  EXPECT_FALSE(h::ExpectForeground(u"QELVO_HALYARD")) << "no bar for the Home presses";
  EXPECT_TRUE(h::ExpectWindow(u"QELVO_HALYARD", u"", h::WindowState::Hidden));

  // End passed through to the phone lasts until its release; Home pressed
  // meanwhile is dropped when the dispatch ends.
  h::RegisterWindowsProgram(u"\\Windows\\fakedial.exe", {{u"MSCDial", u"Dialer", true}});
  ASSERT_TRUE(h::Launch(u"\\Windows\\fakedial.exe"));
  ASSERT_TRUE(h::ExpectForeground(u"MSCDial"));
  Listen();
  h::Down(VK_F4);
  h::Wait(40);
  h::Press(VK_LWIN, 20);
  h::Wait(40);
  h::Up(VK_F4);
  h::Wait(700);
  h::Settle();
  EXPECT_TRUE(PhoneGotEnd());
  EXPECT_FALSE(h::ExpectForeground(u"QELVO_HALYARD")) << "no bar for the Home press";

  // A command that arrives while the bar waits for a key stays queued and
  // opens the bar again once it has closed.
  h::Press(VK_LWIN);
  h::Wait(700);
  ASSERT_TRUE(h::ExpectForeground(u"QELVO_HALYARD"));
  DWORD second = 0;
  ASSERT_TRUE(h::Launch(kHalyard, u"-mainbar", &second));
  h::Wait(100);
  h::Press(VK_ESCAPE);
  EXPECT_TRUE(BarIsUpThenClose()) << "the command ran after the bar had closed";
  EXPECT_EQ(Counts(pid), before);
}

TEST_F(CoreScenario, IdleArmStartsTheWatcherOnlyWhenTheSettingsAllowIt) {
  struct Case {
    const char* what;
    DWORD seconds;
    int ac;
    DWORD notWhenCharging;
    bool starts;
  };
  const std::vector<Case> cases = {
      {"off", 0, 0, 1, false},
      {"5 seconds", 5, 0, 1, false},
      {"30 seconds while charging", 30, 1, 1, false},
      {"30 seconds on battery", 30, 0, 1, true},
      {"30 seconds while charging, armed anyway", 30, 1, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BootPhone(false);
    ASSERT_TRUE(h::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, u"_CFG_AUTOKEYLOCK", c.seconds));
    ASSERT_TRUE(h::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, u"_CFG_AUTOKEYLOCK_DWCHARGE",
                               c.notWhenCharging));
    ASSERT_TRUE(h::SetBattery(80, c.ac));
    DWORD pid = StartHalyard();
    ASSERT_NE(pid, 0u);
    ASSERT_TRUE(h::Launch(u"\\Windows\\idlearm.exe"));
    h::Wait(1500);  // the home screen sends its own as well
    h::Settle();
    // A watcher that ran and ended leaves its trace line (while the watcher
    // is a stand-in); one that still runs holds its handle.
    bool started = Lines("Pending: IdleWatcherThread") > 0 ||
                   Global<HANDLE>(pid, "IdleWatcherHandle") != nullptr;
    EXPECT_EQ(started, c.starts);
    h::Shutdown();
  }
}

// ---------------------------------------------------------------- End held

TEST_F(CoreScenario, EndHeldLongShowsItsIconsAndThenBelongsToThePhone) {
  BootPhone(true);
  DWORD pid = Resident();
  ASSERT_NE(pid, 0u);
  auto before = Baseline(pid);
  ShowApp();
  Listen();
  h::Down(VK_F4);
  h::Wait(50);
  EXPECT_EQ(TrayIconOf(pid), 131);
  h::Wait(100);
  EXPECT_EQ(TrayIconOf(pid), 131) << "still short at 150 polls";
  h::Wait(50);  // 200 polls in all
  EXPECT_EQ(TrayIconOf(pid), 130);
  EXPECT_FALSE(PhoneGotEnd()) << "nothing is passed on before the release";
  h::Up(VK_F4);
  h::Wait(50);
  h::Settle();
  EXPECT_EQ(TrayIconOf(pid), 0);
  EXPECT_TRUE(PhoneGotEnd());
  auto f = h::ExpectForeground(kHome);
  EXPECT_TRUE(f) << "the phone application acted on End: " << f.message;
  EXPECT_EQ(Counts(pid), before);
}

}  // namespace
