// The key lock, power save and the idle watcher on the whole phone, on the
// virtual clock.
#include "power_fixture.h"
#include "phone/phone.h"
#include "user/user.h"

namespace powertest {
namespace {

class KeyLock : public PowerPhone {
 protected:
  void BootWithBacklight(DWORD battery, DWORD ac) {
    Boot();
    ASSERT_TRUE(h::RegSetDword(HKEY_CURRENT_USER, kBacklightKey, u"BatteryTimeout", battery));
    ASSERT_TRUE(h::RegSetDword(HKEY_CURRENT_USER, kBacklightKey, u"ACTimeout", ac));
    h::RegisterTestProgram(u"\\Windows\\lockpost.exe", [](HINSTANCE, LPWSTR) -> int {
      PostMessageW(FindWindowW(TEXT("QELVO_HALYARD"), NULL), LockMessage, 1004, 0);
      return 0;
    });
  }
  static void PostLock() { ASSERT_TRUE(h::Launch(u"\\Windows\\lockpost.exe")); }
  static int64_t Battery() { return Dword(HKEY_CURRENT_USER, kBacklightKey, u"BatteryTimeout"); }
  static int64_t Ac() { return Dword(HKEY_CURRENT_USER, kBacklightKey, u"ACTimeout"); }
  static void Unlock() {
    Key(VK_F1);
    Key(VK_F8);
  }
  static bool Locked() { return h::ExpectLocked(true).ok; }
  int MainPriority() { return kern::ThreadPriority(kern::ProcessMainThread(Resident())); }
  // Phone time until check holds, -1 after timeoutMs.
  int64_t WaitFor(const std::function<bool()>& check, uint32_t timeoutMs, uint32_t stepMs = 50) {
    uint64_t start = NowMs();
    while (!check()) {
      if (NowMs() - start > timeoutMs) return -1;
      h::Wait(stepMs);
    }
    return int64_t(NowMs() - start);
  }
  // The writes of one value, in order.
  std::vector<DWORD> Writes(const std::u16string& name) const {
    std::vector<DWORD> v;
    for (const auto& w : backlightWrites)
      if (w.name == name) v.push_back(w.value);
    return v;
  }
};

TEST_F(KeyLock, WithoutPowerSaveOnlyTheLockKeyIsInjected) {
  BootWithBacklight(30, 60);
  ASSERT_TRUE(h::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, u"_CFG_POWERSAVE", 0));
  WatchBacklight();
  PostLock();
  h::Wait(200);
  EXPECT_TRUE(h::ExpectLocked(true));
  EXPECT_TRUE(h::ExpectForeground(u"KeyLock"));
  h::Wait(5000);
  EXPECT_TRUE(backlightWrites.empty());
  EXPECT_EQ(Battery(), 30);
  EXPECT_EQ(Ac(), 60);
  // The message loop was never held: Home still works once unlocked.
  Unlock();
  EXPECT_FALSE(Locked());
  Key(VK_LWIN, 1000);
  EXPECT_TRUE(BarShown());
}

TEST_F(KeyLock, PowerSaveDimsUntilUnlockedThenRestoresBothValues) {
  BootWithBacklight(30, 60);
  WatchBacklight();
  auto counts = Counts();
  PostLock();
  h::Wait(500);
  EXPECT_TRUE(h::ExpectLocked(true));
  EXPECT_EQ(Battery(), 1) << "settling";
  EXPECT_EQ(Ac(), 1);
  h::Wait(2500);
  EXPECT_EQ(Battery(), 0xFFFFFFFF) << "off while locked";
  EXPECT_EQ(Ac(), 0xFFFFFFFF);
  EXPECT_EQ(MainPriority(), THREAD_PRIORITY_IDLE);
  h::Wait(60000);
  EXPECT_EQ(Battery(), 0xFFFFFFFF);
  Unlock();
  EXPECT_FALSE(Locked());
  EXPECT_GE(WaitFor([] { return Battery() == 30 && Ac() == 60; }, 2500), 0);
  EXPECT_EQ(Writes(u"BatteryTimeout"), (std::vector<DWORD>{1, 0xFFFFFFFF, 30}));
  EXPECT_EQ(Writes(u"ACTimeout"), (std::vector<DWORD>{1, 0xFFFFFFFF, 60}));
  h::Wait(100);
  EXPECT_EQ(MainPriority(), THREAD_PRIORITY_NORMAL);
  // The message loop runs again.
  Key(VK_LWIN, 1000);
  EXPECT_TRUE(BarShown());
  Key(VK_ESCAPE, 500);
  h::Settle();
  EXPECT_EQ(Counts(), counts);
}

TEST_F(KeyLock, TheKeyboardIsOffOnlyWhileTheLockSettles) {
  BootWithBacklight(30, 60);
  PostLock();
  h::Wait(500);
  ASSERT_TRUE(Locked());
  // The left soft key does not reach the lock window yet: star alone
  // then does not unlock.
  Key(VK_F1, 100);
  h::Wait(2000);
  Key(VK_F8);
  EXPECT_TRUE(Locked()) << "the first press was held back";
  Unlock();
  EXPECT_FALSE(Locked());
}

TEST_F(KeyLock, ArmingMessagesOfTheSettlingAreDropped) {
  BootWithBacklight(30, 60);
  h::RegisterTestProgram(u"\\Windows\\lockarm.exe", [](HINSTANCE, LPWSTR) -> int {
    HWND main = FindWindowW(TEXT("QELVO_HALYARD"), NULL);
    PostMessageW(main, LockMessage, 1004, 0);
    PostMessageW(main, IdleArmMessage, 0, 0);
    return 0;
  });
  ASSERT_TRUE(h::Launch(u"\\Windows\\lockarm.exe"));
  h::Wait(10000);
  ASSERT_TRUE(Locked());
  Key(VK_F1);
  h::Press(VK_F8);  // the lock window goes at the release
  uint64_t unlocked = NowMs();
  // The next watcher comes from the home screen's own message, a second
  // after it came to the front, not from the one queued with the lock.
  ASSERT_GE(WaitFor([] { return IdleWatcherHandle != NULL; }, 3000, 5), 0);
  EXPECT_TRUE(h::ExpectForeground(u"DesktopExplorerWindow"));
  EXPECT_GE(NowMs() - unlocked, 950u);
}

TEST_F(KeyLock, AMissingValueIsNeverWritten) {
  Boot();
  ASSERT_TRUE(h::RegSetDword(HKEY_CURRENT_USER, kBacklightKey, u"BatteryTimeout", 45));
  h::RegDelete(HKEY_CURRENT_USER, kBacklightKey, u"ACTimeout");
  h::RegisterTestProgram(u"\\Windows\\lockpost.exe", [](HINSTANCE, LPWSTR) -> int {
    PostMessageW(FindWindowW(TEXT("QELVO_HALYARD"), NULL), LockMessage, 1004, 0);
    return 0;
  });
  WatchBacklight();
  PostLock();
  h::Wait(4000);
  EXPECT_EQ(Battery(), 0xFFFFFFFF);
  EXPECT_EQ(Ac(), -1) << "absent";
  Unlock();
  h::Wait(2500);
  EXPECT_EQ(Battery(), 45);
  EXPECT_EQ(Ac(), -1) << "still absent";
  EXPECT_TRUE(Writes(u"ACTimeout").empty());
}

TEST_F(KeyLock, AnIncomingCallGetsTheLightAndTheLockDimsOnePassAfterIt) {
  BootWithBacklight(30, 60);
  WatchBacklight();
  PostLock();
  h::Wait(5000);
  ASSERT_EQ(Battery(), 0xFFFFFFFF);
  ASSERT_TRUE(h::Call(true));
  EXPECT_GE(WaitFor([] { return Battery() == 30 && Ac() == 60; }, 2100), 0)
      << "the saved values during the call";
  h::Wait(3000);
  EXPECT_EQ(Battery(), 30) << "for as long as the call lasts";
  ASSERT_TRUE(h::Call(false));
  uint64_t ended = NowMs();
  ASSERT_TRUE(h::ExpectForeground(u"KeyLock"));
  int64_t dark = WaitFor([] { return Battery() == 0xFFFFFFFF && Ac() == 0xFFFFFFFF; }, 3000, 10);
  ASSERT_GE(dark, 0);
  // The pass that finds the lock window back arms the dimming; the next one
  // writes it, at most a pass of one second later.
  EXPECT_LE(NowMs() - ended, 1100u);
  EXPECT_TRUE(Locked());
  Unlock();
  EXPECT_GE(WaitFor([] { return Battery() == 30 && Ac() == 60; }, 2500), 0);
}

TEST_F(KeyLock, TheProgramsEndGivesBackTheLightAndTheKeyboard) {
  BootWithBacklight(30, 60);
  h::RegisterTestProgram(u"\\Windows\\terminate.exe", [](HINSTANCE, LPWSTR) -> int {
    DestroyWindow(FindWindowW(TEXT("QELVO_HALYARD"), NULL));
    return 0;
  });
  PostLock();
  h::Wait(4000);
  ASSERT_EQ(Battery(), 0xFFFFFFFF);
  // The main window destroyed from outside while locked: the program ends.
  ASSERT_TRUE(h::Launch(u"\\Windows\\terminate.exe"));
  EXPECT_GE(WaitFor([] { return Battery() == 30 && Ac() == 60; }, 2500), 0);
  EXPECT_GE(WaitFor([] { return Resident() == 0; }, 3000), 0);
  EXPECT_TRUE(Locked()) << "the phone's own lock stays";
  Unlock();
  EXPECT_FALSE(Locked());
}

TEST_F(KeyLock, AProgramKilledWhileTheLockSettlesLeavesTheKeyboardOn) {
  BootWithBacklight(30, 60);
  PostLock();
  h::Wait(500);
  ASSERT_TRUE(Locked());
  DWORD pid = Resident();
  phone::OnPhone([&] {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    TerminateProcess(process, 1);
    CloseHandle(process);
  });
  h::Wait(500);
  ASSERT_EQ(Resident(), 0u);
  Unlock();
  EXPECT_FALSE(Locked()) << "the keys reach the lock window";
}

// ---------------------------------------------------------------- the idle watcher
class IdleWatcher : public KeyLock {
 protected:
  // The watcher the home screen's arming message started (the home screen
  // is in front after the boot); its start time.
  uint64_t WatcherStarted() {
    EXPECT_GE(WaitFor([] { return IdleWatcherHandle != NULL; }, 3000, 5), 0) << "a watcher runs";
    return NowMs();
  }
};

TEST_F(IdleWatcher, LocksAfterThirtyIdleSecondsOnTheHomeScreen) {
  Boot();
  uint64_t started = WatcherStarted();
  h::Wait(29800 - (NowMs() - started));
  EXPECT_FALSE(Locked());
  h::Wait(500);
  EXPECT_TRUE(Locked()) << "30 s after the watcher started";
  EXPECT_EQ(CountLines("Lock On Get"), 1);
  EXPECT_EQ(IdleWatcherHandle, nullptr) << "the watcher has ended and cleared its handle";
}

TEST_F(IdleWatcher, AKeyAtSecondTwentyNineStartsTheCountAgain) {
  Boot();
  uint64_t started = WatcherStarted();
  h::Wait(29000 - (NowMs() - started));
  h::Press(VK_DOWN);  // the home screen does nothing with it
  uint64_t pressed = NowMs();
  h::Wait(29800 - 60);
  EXPECT_FALSE(Locked()) << "30 s after the watcher started, but not after the key";
  EXPECT_NE(IdleWatcherHandle, nullptr);
  h::Wait(500);
  EXPECT_TRUE(Locked()) << "30 s after the key's release";
  EXPECT_LE(NowMs() - pressed, 30500u);
}

TEST_F(IdleWatcher, OnlyTheKeysEightToOneHundredEightyNineCountAsActivity) {
  // A key pressed at second 29: one of the range starts the count again,
  // one just outside it leaves the lock at second 30.
  const struct {
    BYTE vk;
    bool counts;
  } cases[] = {{0x08, true}, {0xBD, true}, {0x07, false}, {0xBE, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.vk));
    Boot();
    uint64_t started = WatcherStarted();
    h::Wait(29000 - (NowMs() - started));
    h::Inject(c.vk, phone::script::InjectAction::Down);
    h::Wait(100);
    h::Inject(c.vk, phone::script::InjectAction::Up);
    h::Wait(30300 - (NowMs() - started));
    EXPECT_EQ(Locked(), !c.counts);
    TearDown();
  }
}

TEST_F(IdleWatcher, AnotherProgramInFrontStopsTheWatcherWithoutALock) {
  Boot();
  WatcherStarted();
  h::Wait(10000);
  ASSERT_TRUE(h::Launch(u"\\Windows\\notes.exe"));
  EXPECT_GE(WaitFor([] { return IdleWatcherHandle == NULL; }, 100, 5), 0);
  h::Wait(40000);
  EXPECT_FALSE(Locked());
  EXPECT_EQ(CountLines("Lock On Get"), 0);
}

TEST_F(IdleWatcher, NoWatcherWhileChargingWithDisableWhenCharging) {
  Boot();
  ASSERT_TRUE(h::SetBattery(80, 1));
  // A new arming: Notes in front and back to the home screen.
  ASSERT_TRUE(h::Launch(u"\\Windows\\notes.exe"));
  ASSERT_GE(WaitFor([] { return IdleWatcherHandle == NULL; }, 1000, 5), 0);
  Key(VK_ESCAPE, 500);
  ASSERT_TRUE(h::ExpectForeground(u"DesktopExplorerWindow"));
  h::Wait(40000);
  EXPECT_EQ(IdleWatcherHandle, nullptr);
  EXPECT_FALSE(Locked());
  // Off the charger the next arming starts one.
  ASSERT_TRUE(h::SetBattery(80, 0));
  ASSERT_TRUE(h::Launch(u"\\Windows\\notes.exe"));
  h::Wait(300);
  Key(VK_ESCAPE, 500);
  EXPECT_GE(WaitFor([] { return IdleWatcherHandle != NULL; }, 3000, 5), 0);
}

}  // namespace
}  // namespace powertest
