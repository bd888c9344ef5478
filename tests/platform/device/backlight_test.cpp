/*
 * Checks when the backlight is on, dimmed or off. The state is worked out for a given time from
 * the last input, the power source and the timeout in the registry, so a test can ask about a
 * future moment without moving the virtual clock. Where a test does run the clock, it is to let a
 * program write the registry or report input.
 */
#include "device_fixture.h"

namespace {

using Backlight = DeviceTest;
using State = device::Backlight;

const WCHAR kKey[] = u"ControlPanel\\Backlight";

// Kernel times are in microseconds, while kern::RunFor and Sleep take milliseconds.
uint64_t Seconds(double s) { return static_cast<uint64_t>(s * 1e6); }

TEST_F(Backlight, DimsAfterTheBatteryTimeoutOfIdleAndInputLightsItAgain) {
  SetUserDword(kKey, u"BatteryTimeout", 10);
  SetUserDword(kKey, u"ACTimeout", 60);
  device::NoteInput();
  const uint64_t t0 = kern::NowUs();
  EXPECT_EQ(device::BacklightState(t0 + Seconds(9.999)), State::On);
  // The limit itself counts as idle: at exactly 10 s the light is already dim.
  EXPECT_EQ(device::BacklightState(t0 + Seconds(10)), State::Dim);
  kern::RunFor(15000);
  EXPECT_EQ(device::BacklightState(kern::NowUs()), State::Dim);
  device::NoteInput();
  EXPECT_EQ(device::BacklightState(kern::NowUs()), State::On);
  EXPECT_EQ(device::BacklightState(kern::NowUs() + Seconds(10)), State::Dim);
}

TEST_F(Backlight, PowerSourceChoosesTheTimeout) {
  SetUserDword(kKey, u"BatteryTimeout", 10);
  SetUserDword(kKey, u"ACTimeout", 120);
  device::NoteInput();
  // 30 s lies between the two timeouts, so changing the power source alone must change the answer
  // for the same moment.
  const uint64_t later = kern::NowUs() + Seconds(30);
  ASSERT_TRUE(device::SetBattery(50, AC_LINE_ONLINE));
  EXPECT_EQ(device::BacklightState(later), State::On);
  ASSERT_TRUE(device::SetBattery(50, AC_LINE_OFFLINE));
  EXPECT_EQ(device::BacklightState(later), State::Dim);
}

TEST_F(Backlight, FollowsTheRegistryValueAsItChanges) {
  // The idle check looks 100 s ahead, past a timeout of 5 and well short of 3600. Zero and
  // 0xFFFFFFFF are special: the first keeps the light on, the second keeps it off even directly
  // after input.
  struct Step {
    DWORD timeout;
    State afterIdle, rightAfterInput;
  } steps[] = {
      {5, State::Dim, State::On},
      {0, State::On, State::On},              // never dims
      {0xFFFFFFFFu, State::Off, State::Off},  // the program's power save
      {3600, State::On, State::On},
      {5, State::Dim, State::On},
  };
  for (const Step& s : steps) {
    SetUserDword(kKey, u"BatteryTimeout", s.timeout);
    device::NoteInput();
    EXPECT_EQ(device::BacklightState(kern::NowUs()), s.rightAfterInput) << s.timeout;
    EXPECT_EQ(device::BacklightState(kern::NowUs() + Seconds(100)), s.afterIdle) << s.timeout;
    // False asks for the battery timeout and true for the one on external power. The special
    // values come back unchanged.
    EXPECT_EQ(device::BacklightTimeout(false), s.timeout);
  }
}

TEST_F(Backlight, AProgramsPowerSaveValueTurnsItOffAndItsRestoreBack) {
  SetUserDword(kKey, u"BatteryTimeout", 20);
  EXPECT_EQ(device::BacklightState(kern::NowUs()), State::On);
  kern::RegisterProgram(
      u"\\Windows\\saver.exe", {[](HINSTANCE, LPWSTR) {
        HKEY k;
        RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Backlight", 0, 0, &k);
        DWORD off = 0xFFFFFFFFu, saved = 20;
        RegSetValueExW(k, u"BatteryTimeout", 0, REG_DWORD, reinterpret_cast<BYTE*>(&off), 4);
        // The pause leaves the power-save value in force for one second, so the look at 500 ms
        // falls inside it and the one at 1500 ms comes after the restore.
        Sleep(1000);
        RegSetValueExW(k, u"BatteryTimeout", 0, REG_DWORD, reinterpret_cast<BYTE*>(&saved), 4);
        RegCloseKey(k);
        return 0;
      }});
  kern::StartProcess(u"\\Windows\\saver.exe", u"");
  kern::RunFor(500);
  EXPECT_EQ(device::BacklightState(kern::NowUs()), State::Off);
  kern::RunFor(1000);
  device::NoteInput();
  EXPECT_EQ(device::BacklightState(kern::NowUs()), State::On);
  // A deleted value: the driver's default again.
  DeleteUserValue(kKey, u"BatteryTimeout");
  EXPECT_EQ(device::BacklightTimeout(false), 30u);
  // So is a value that went with a key above it.
  SetUserDword(kKey, u"ACTimeout", 5);
  EXPECT_EQ(device::BacklightTimeout(true), 5u);
  // Backlight lies below the deleted key, so its values vanish without being deleted by name. The
  // timeout of 5 seen just before must not linger.
  ASSERT_EQ(registry::DeleteKey(HKEY_CURRENT_USER, u"ControlPanel"), ERROR_SUCCESS);
  EXPECT_EQ(device::BacklightTimeout(true), 60u);
}

TEST_F(Backlight, WithoutValuesTheDriverDefaultsHold) {
  device::NoteInput();
  EXPECT_EQ(device::BacklightTimeout(false), 30u);
  EXPECT_EQ(device::BacklightTimeout(true), 60u);
  EXPECT_EQ(device::BacklightState(kern::NowUs() + Seconds(29)), State::On);
  EXPECT_EQ(device::BacklightState(kern::NowUs() + Seconds(30)), State::Dim);
}

TEST_F(Backlight, KeysOfAProgramCountAsInput) {
  SetUserDword(kKey, u"BatteryTimeout", 10);
  kern::RegisterProgram(u"\\Windows\\keys.exe", {[](HINSTANCE, LPWSTR) {
                          Sleep(20000);
                          device::NoteInput();  // as the key path does
                          return 0;
                        }});
  kern::StartProcess(u"\\Windows\\keys.exe", u"");
  kern::RunFor(15000);
  // 15 s have passed without input, beyond the 10 s timeout. The program then wakes at 20 s, so at
  // 21 s the light has been idle for only one second.
  EXPECT_EQ(device::BacklightState(kern::NowUs()), State::Dim);
  kern::RunFor(6000);
  EXPECT_GE(device::LastInputUs(), Seconds(20));
  EXPECT_LT(device::LastInputUs(), Seconds(20.01));
  EXPECT_EQ(device::BacklightState(kern::NowUs()), State::On);
}

}  // namespace
