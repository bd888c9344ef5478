// The power menu on the whole phone: where it opens, its questions, and
// locking, restarting, switching off and ending the program.
#include "power_fixture.h"
#include "phone/phone.h"
#include "tests/program/common/program_test.h"
#include "user/user.h"

namespace powertest {
namespace {

// Drives the power menu of the linked-in program on a booted phone and checks both what the screen
// shows and what the device logs. A typical test boots, opens the Start menu, opens the menu with
// 9 and picks an item by digit; F1 then answers YES to the question box and F2 answers NO. The
// outcome is read from g_startMenu.lastResult, from the Start menu and bar state, and from debug
// lines containing "requested by". Tests that loop over OS versions or profiles boot a new phone
// for each case and tear it down before the next.
class PowerMenu : public PowerPhone {
 protected:
  bool BoxInFront() { return ForegroundClass().rfind(u"HYD_UNIQUE_", 0) == 0; }
  // The box's window title (the question's title).
  std::u16string BoxTitle() {
    std::u16string title;
    // The text is fetched on the phone and copied out through the captured string. The buffer
    // takes at most 63 characters and a terminator, and starts zeroed, so a window without a title
    // gives an empty string.
    phone::OnPhone([&] {
      WCHAR text[64] = {};
      GetWindowTextW(GetForegroundWindow(), text, 64);
      title = text;
    });
    return title;
  }
};

TEST_F(PowerMenu, OpensAtThePowerCellAndBackKeepsTheStartMenu) {
  Boot();
  auto counts = Counts();
  OpenStartMenu();
  OpenMenu('9');
  RECT r{};
  auto items = Items(0, &r);
  ASSERT_EQ(items.size(), 6u);
  // A null text stands for a separator, for which only the flag is checked; the 0 in ids at that
  // place is a filler. Digits count the commands and skip separators, so '2' picks Restart at
  // index 2 and '4' picks the last item at index 5.
  const char16_t* texts[] = {u"Lock Keypad", nullptr, u"Restart", u"Shutdown", nullptr,
                             u"Terminate HYD"};
  const UINT ids[] = {1, 0, 2, 3, 0, 4};
  for (size_t i = 0; i < items.size(); ++i) {
    if (texts[i]) {
      EXPECT_EQ(items[i].text, texts[i]);
      EXPECT_EQ(items[i].id, ids[i]);
    } else {
      EXPECT_TRUE(items[i].flags & MF_SEPARATOR) << i;
    }
  }
  // Right edge 182 (the frame's), bottom at the power cell's top: 95 + 6H + 11.
  EXPECT_EQ(r.right, 182);
  EXPECT_EQ(r.bottom, 262);
  Key(VK_ESCAPE);
  EXPECT_FALSE(MenuOpen());
  // OpenStartMenu set lastResult to -1, so 0 proves that the menu ran and returned, and was not
  // merely hidden.
  EXPECT_EQ(g_startMenu.lastResult, 0);
  EXPECT_TRUE(StartMenuOpen());
  Key(VK_ESCAPE);
  EXPECT_TRUE(BarShown());
  Key(VK_ESCAPE);
  EXPECT_FALSE(BarShown());
  h::Settle();
  // The first counts were taken before the Start menu was opened, so they can be compared only
  // once menu, Start menu and bar have all gone.
  EXPECT_EQ(Counts(), counts) << "the menus free what they made";
}

TEST_F(PowerMenu, BothMenusOpenAtTheirCellsOnEitherScreen) {
  // Right edge Wm - S = 7H; bottoms at window top + 5H + 8 and + 6H + 11,
  // the window top being Hs - H - (7H + 17).
  const struct {
    // The sp176 row follows from H = 20: the right edge is 7 * 20 = 140, the window top is 220 -
    // 20 - 157 = 43, and the bottoms are 43 + 108 = 151 and 43 + 131 = 174.
    const char* profile;
    LONG right, settingsBottom, powerBottom;
  } cases[] = {{"qvga", 182, 233, 262}, {"sp176", 140, 151, 174}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    Boot(c.profile);
    OpenStartMenu();
    RECT r{};
    OpenMenu('6');
    Items(0, &r);
    EXPECT_EQ(r.right, c.right);
    EXPECT_EQ(r.bottom, c.settingsBottom);
    Key(VK_ESCAPE);
    OpenMenu('9');
    Items(0, &r);
    EXPECT_EQ(r.right, c.right);
    EXPECT_EQ(r.bottom, c.powerBottom);
    Key(VK_ESCAPE);
    // Each profile needs its own boot, so the phone is torn down here. The test framework calls
    // TearDown once more after the body, so it must cope with a phone that is already down.
    TearDown();
  }
}

TEST_F(PowerMenu, LockKeypadClosesEverythingAndLocksWithoutAQuestion) {
  Boot();
  OpenStartMenu();
  OpenMenu('9');
  h::Press('1');
  h::Wait(100);
  EXPECT_FALSE(BoxInFront());
  // 1 is the id of Lock Keypad; unlike a dismissal with 0, it closes the Start menu and the bar.
  EXPECT_EQ(g_startMenu.lastResult, 1);
  EXPECT_FALSE(StartMenuOpen());
  EXPECT_FALSE(BarShown());
  EXPECT_TRUE(h::ExpectLocked(true));
  EXPECT_TRUE(h::ExpectForeground(u"KeyLock"));
  EXPECT_EQ(CountLines("Lock On Get"), 1);
}

TEST_F(PowerMenu, NoToTheRestartQuestionReturnsToTheStartMenu) {
  Boot();
  OpenStartMenu();
  OpenMenu('9');
  Key('2');
  ASSERT_TRUE(BoxInFront());
  EXPECT_EQ(BoxTitle(), u"Halyard Softreset");
  Key(VK_F2);  // NO
  // NO gives the same 0 as Back, which is why the Start menu stays open behind the box.
  EXPECT_EQ(g_startMenu.lastResult, 0);
  EXPECT_TRUE(StartMenuOpen());
  EXPECT_EQ(KeysGrabbed, 1);
  // Every reboot and power-off line these tests look for contains this text, so a count of 0 rules
  // out a request by any of those mechanisms.
  EXPECT_EQ(CountLines("requested by"), 0);
  // Its keys work: the power menu opens again, Back, Back to the bar.
  OpenMenu('9');
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  EXPECT_FALSE(StartMenuOpen());
  EXPECT_TRUE(BarShown());
}

TEST_F(PowerMenu, ConfirmedRestartUsesTheVersionsMechanismAndHalyardComesBack) {
  // The three versions cover one mechanism each. Together with the missing-entry test they give
  // the order ExitWindowsEx, SetSystemPowerState, KernelIoControl, with older versions starting
  // further down it.
  const struct {
    uint32_t major, minor;
    const char* line;
  } cases[] = {
      {4, 20, "device: reboot requested by SetSystemPowerState(POWER_STATE_RESET)"},
      {4, 10, "device: reboot requested by KernelIoControl(IOCTL_HAL_REBOOT)"},
      {5, 1, "device: reboot requested by ExitWindowsEx(EWX_REBOOT)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    Boot("qvga", [&](kern::DeviceConfig* d) {
      d->osMajor = c.major;
      d->osMinor = c.minor;
    });
    DWORD before = Resident();
    OpenStartMenu();
    OpenMenu('9');
    Key('2');
    ASSERT_TRUE(BoxInFront());
    Key(VK_F1, 2000);  // YES
    EXPECT_EQ(CountLines(c.line), 1);
    // The exact line alone would not reveal a second mechanism tried after the first. The total
    // has to be 1 in each case, so lines from an earlier boot must not be counted.
    EXPECT_EQ(CountLines("requested by"), 1) << "one mechanism only";
    h::Wait(1000);
    h::Settle();
    // Both checks are needed: Resident() gives 0 when nothing runs, which would also differ from
    // the old process id.
    EXPECT_NE(Resident(), 0u) << "resident again from StartUp";
    EXPECT_NE(Resident(), before);
    TearDown();
  }
}

TEST_F(PowerMenu, AMissingEntryPointIsSkippedForTheNextMechanism) {
  // Each row removes entry points before the boot and expects the next mechanism. On 5.1 without
  // ExitWindowsEx a restart falls to SetSystemPowerState; with that gone too it falls to
  // KernelIoControl. The last row does the same for Shutdown, item '3'.
  const struct {
    uint32_t major, minor;
    std::vector<std::string> missing;
    BYTE item;
    const char* line;
  } cases[] = {
      {5, 1, {"ExitWindowsEx"}, '2',
       "device: reboot requested by SetSystemPowerState(POWER_STATE_RESET)"},
      {5, 1, {"ExitWindowsEx", "SetSystemPowerState"}, '2',
       "device: reboot requested by KernelIoControl(IOCTL_HAL_REBOOT)"},
      {4, 21, {"SetSystemPowerState"}, '2',
       "device: reboot requested by KernelIoControl(IOCTL_HAL_REBOOT)"},
      {5, 1, {"ExitWindowsEx"}, '3', "device: power off requested by Power"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Boot("qvga", [&](kern::DeviceConfig* d) {
      d->osMajor = c.major;
      d->osMinor = c.minor;
      d->missingEntries = c.missing;
    });
    OpenStartMenu();
    OpenMenu('9');
    Key(c.item);
    ASSERT_TRUE(BoxInFront());
    Key(VK_F1, 3000);  // YES
    EXPECT_EQ(CountLines(c.line), 1);
    EXPECT_EQ(CountLines("requested by"), 1);
    TearDown();
  }
}

TEST_F(PowerMenu, ConfirmedShutdownSwitchesThePhoneOff) {
  const struct {
    uint32_t major, minor;
    const char* line;
  } cases[] = {
      {4, 21, "device: power off requested by Power"},
      {5, 1, "device: power off requested by ExitWindowsEx(EWX_POWEROFF)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    Boot("qvga", [&](kern::DeviceConfig* d) {
      d->osMajor = c.major;
      d->osMinor = c.minor;
    });
    OpenStartMenu();
    OpenMenu('9');
    Key('3');
    ASSERT_TRUE(BoxInFront());
    EXPECT_EQ(BoxTitle(), u"Halyard Shutdown");
    Key(VK_F1, 3000);  // YES
    EXPECT_EQ(CountLines(c.line), 1);
    EXPECT_EQ(CountLines("requested by"), 1) << "one mechanism only";
    EXPECT_EQ(Resident(), 0u) << "every process has ended";
    EXPECT_TRUE(h::ExpectProcess(u"home.exe", false));
    TearDown();
  }
}

TEST_F(PowerMenu, TheRestartPausesAFifthOfASecondAfterTheAnswerTheShutdownDoesNot) {
  const struct {
    BYTE item;
    const char* line;
    uint64_t atLeast, below;
  } cases[] = {
      {'2', "device: reboot requested by ExitWindowsEx(EWX_REBOOT)", 200, 300},
      {'3', "device: power off requested by ExitWindowsEx(EWX_POWEROFF)", 0, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Boot("qvga", [](kern::DeviceConfig* d) {
      d->osMajor = 5;
      d->osMinor = 1;
    });
    // When the request reached the device, on the phone's clock.
    uint64_t requested = 0;
    // The sink goes on filling debugLines and also takes the time of the first matching line; the
    // test for 0 ignores repeats. It refers to locals of this iteration, so it must not be called
    // once they are gone.
    kern::SetDebugSink([&](const std::string& line) {
      debugLines.push_back(line);
      if (line.find(c.line) != std::string::npos && requested == 0) requested = NowMs();
    });
    OpenStartMenu();
    OpenMenu('9');
    Key(c.item);
    ASSERT_TRUE(BoxInFront());
    // The box answers at the key's release.
    h::Press(VK_F1);
    // The time is taken before any wait, since the delay is measured from here. An answer at 5000
    // and a restart request at 5200 give 200, inside the accepted 200 to 299.
    uint64_t answered = NowMs();
    h::Wait(2000);
    // The times are unsigned, so subtracting from a request time still at 0 would wrap to a huge
    // number; this stops the test first.
    ASSERT_NE(requested, 0u);
    EXPECT_GE(requested - answered, c.atLeast);
    EXPECT_LT(requested - answered, c.below);
    TearDown();
  }
}

TEST_F(PowerMenu, ConfirmedTerminateEndsTheProgramAndGivesEndBack) {
  Boot();
  OpenStartMenu();
  OpenMenu('9');
  Key('4');
  ASSERT_TRUE(BoxInFront());
  EXPECT_EQ(BoxTitle(), u"Halyard");
  Key(VK_F1, 2000);  // YES
  EXPECT_EQ(Resident(), 0u) << "the program has ended";
  EXPECT_TRUE(h::ExpectForeground(u"DesktopExplorerWindow"));
  // End belongs to the phone again; Home brings up no bar.
  std::vector<std::pair<HWND, int>> fired;
  // The listener writes into the local vector by reference, so it is removed before the results
  // are read and long before the vector goes away.
  int listener = user::AddHotkeyListener(
      [&](HWND hwnd, int id, UINT, UINT vk) { if (vk == VK_F4) fired.push_back({hwnd, id}); });
  Key(VK_F4);
  user::RemoveHotkeyListener(listener);
  ASSERT_EQ(fired.size(), 2u) << "End's press and release";
  // 0x73 is the key code of VK_F4 itself, here used as the hotkey's id.
  EXPECT_EQ(fired[0].second, 0x73);
  Key(VK_LWIN, 1000);
  EXPECT_TRUE(h::ExpectWindow(u"QELVO_HALYARD", std::nullopt, h::WindowState::Absent));
}

TEST_F(PowerMenu, AHeldShiftIsLetGoForTheMenuAndHeldAgainAfterIt) {
  Boot();
  auto shiftDown = [] {
    bool down = false;
    // The mask keeps the 16 bits of the returned SHORT without its sign extension, and any set bit
    // counts as held.
    phone::OnPhone([&] { down = (GetAsyncKeyState(VK_SHIFT) & 0xFFFF) != 0; });
    return down;
  };
  OpenStartMenu();
  // Shift goes down only after the Start menu is open, so the release seen below belongs to the
  // power menu.
  h::Inject(VK_SHIFT, phone::script::InjectAction::Down);
  h::Wait(50);
  ASSERT_TRUE(shiftDown());
  OpenMenu('9');
  EXPECT_FALSE(shiftDown()) << "released while the menu runs";
  Key(VK_ESCAPE);
  EXPECT_TRUE(shiftDown()) << "pressed again after it";
  h::Inject(VK_SHIFT, phone::script::InjectAction::Up);
}

// ---------------------------------------------------------------- golden images
class PowerMenuGolden : public PowerMenu, public ::testing::WithParamInterface<int> {};

TEST_P(PowerMenuGolden, Open) {
  const programtest::Profile& p = programtest::kProfiles[GetParam()];
  std::string why;
  if (!programtest::GoldenComparable("power", &why)) GTEST_SKIP() << why;
  Boot(p.name);
  OpenStartMenu();
  OpenMenu('9');
  RECT r{};
  Items(0, &r);
  // The open menu's own rectangle gives both the size of the image and the part of the screen to
  // compare, so a golden image holds the menu without its surroundings.
  programtest::ExpectGolden("power", std::string(p.name) + "_power", r.right - r.left,
                            r.bottom - r.top,
                            programtest::ScreenArea(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

// The values are indexes into kProfiles. The generator names each test after its profile, so those
// names must be unique and fit for a test name.
INSTANTIATE_TEST_SUITE_P(Profiles, PowerMenuGolden, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(programtest::kProfiles[info.param].name); });

}  // namespace
}  // namespace powertest
