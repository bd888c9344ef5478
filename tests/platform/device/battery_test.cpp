/*
 * Checks the battery and power-line status that programs read through GetSystemPowerStatusEx2 and
 * its shorter sibling. device::SetBattery sets charge, line state and temperature, and the calls
 * turn these into a record with derived flags. The tests also cover refused record sizes, refused
 * settings and a simulated failure of the call.
 */
#include "device_fixture.h"

namespace {

using Battery = DeviceTest;

// Success returns the number of bytes filled, 56, and failure returns 0. The length must match
// exactly: 52 and 60 are refused, and so is the size of the short record.
TEST_F(Battery, RecordIsFilledForOurSizeAndTheDevicesAndRefusedOtherwise) {
  struct Case {
    DWORD length;
    DWORD filled;
  } cases[] = {{sizeof(SYSTEM_POWER_STATUS_EX2), 56}, {56, 56}, {0, 0}, {52, 0}, {60, 0},
               {sizeof(SYSTEM_POWER_STATUS_EX), 0}};
  for (const Case& c : cases) {
    SYSTEM_POWER_STATUS_EX2 s;
    // The pattern shows whether a refused call wrote to the record, which zeroed memory would not
    // reveal as clearly.
    std::memset(&s, 0xAB, sizeof s);
    SetLastError(0);
    EXPECT_EQ(GetSystemPowerStatusEx2(&s, c.length, TRUE), c.filled) << c.length;
    if (c.filled == 0) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.length;
      EXPECT_EQ(s.BatteryLifePercent, 0xAB) << "a refused call leaves the record alone";
    }
  }
  EXPECT_EQ(GetSystemPowerStatusEx2(nullptr, 56, TRUE), 0u);
}

// The flags follow from the charge: 70 and 100 are high, 50 sets none, 20 is low, and 3 is both
// low and critical. Charging is added at 20 percent on external power but not at 100.
TEST_F(Battery, ScriptSettingsReachTheRecord) {
  struct Case {
    int percent, ac, temp;
    BYTE acLine, flag;
  } cases[] = {
      {100, 0, 250, AC_LINE_OFFLINE, BATTERY_FLAG_HIGH},
      {50, 0, 312, AC_LINE_OFFLINE, 0},
      {20, 1, 400, AC_LINE_ONLINE, BATTERY_FLAG_LOW | BATTERY_FLAG_CHARGING},
      {3, 0, -50, AC_LINE_OFFLINE, BATTERY_FLAG_LOW | BATTERY_FLAG_CRITICAL},
      {100, 1, 250, AC_LINE_ONLINE, BATTERY_FLAG_HIGH},  // full: not charging
      {70, 255, 250, AC_LINE_UNKNOWN, BATTERY_FLAG_HIGH},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(device::SetBattery(c.percent, c.ac, c.temp));
    SYSTEM_POWER_STATUS_EX2 s{};
    ASSERT_EQ(GetSystemPowerStatusEx2(&s, sizeof s, FALSE), 56u);
    EXPECT_EQ(s.BatteryLifePercent, c.percent);
    EXPECT_EQ(s.ACLineStatus, c.acLine) << c.percent;
    EXPECT_EQ(s.BatteryFlag, c.flag) << c.percent;
    // The field is an unsigned 32-bit number, so -50 is held as 0xFFFFFFCE and the cast brings the
    // sign back.
    EXPECT_EQ(static_cast<int>(s.BatteryTemperature), c.temp);
    EXPECT_GT(s.BatteryVoltage, 3000u);
  }
}

TEST_F(Battery, OmittedPartsKeepTheirValues) {
  ASSERT_TRUE(device::SetBattery(40, 1, 333));
  ASSERT_TRUE(device::SetBattery(60));
  SYSTEM_POWER_STATUS_EX2 s{};
  ASSERT_EQ(GetSystemPowerStatusEx2(&s, 56, TRUE), 56u);
  EXPECT_EQ(s.BatteryLifePercent, 60);
  EXPECT_EQ(s.ACLineStatus, AC_LINE_ONLINE);
  EXPECT_EQ(s.BatteryTemperature, 333u);
}

TEST_F(Battery, NoReadingIs255) {
  // 255 is the one charge above 100 accepted here, and it stands for no reading; 254 is refused in
  // the next test.
  ASSERT_TRUE(device::SetBattery(255, 0));
  SYSTEM_POWER_STATUS_EX2 s{};
  ASSERT_EQ(GetSystemPowerStatusEx2(&s, 56, TRUE), 56u);
  EXPECT_EQ(s.BatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);
  EXPECT_EQ(s.BatteryFlag, BATTERY_FLAG_UNKNOWN);
  EXPECT_EQ(s.BatteryLifeTime, BATTERY_LIFE_UNKNOWN);
  EXPECT_EQ(s.BatteryVoltage, 0u);
}

TEST_F(Battery, OutOfRangeSettingsChangeNothing) {
  ASSERT_TRUE(device::SetBattery(80, 0, 250));
  EXPECT_FALSE(device::SetBattery(101));
  EXPECT_FALSE(device::SetBattery(-1));
  EXPECT_FALSE(device::SetBattery(254));
  // The charge of 50 is valid by itself, but a bad line state or temperature must reject the whole
  // call. The 80 read back below shows that no part was applied.
  EXPECT_FALSE(device::SetBattery(50, 3));
  EXPECT_FALSE(device::SetBattery(50, 0, 5000));
  EXPECT_EQ(device::BatteryPercent(), 80);
  EXPECT_EQ(device::AcLine(), 0);
  EXPECT_EQ(device::BatteryTemperature(), 250);
}

TEST_F(Battery, AFailedPowerCallReturnsZero) {
  device::SetPowerStatusFails(true);
  SYSTEM_POWER_STATUS_EX2 s{};
  SetLastError(0);
  EXPECT_EQ(GetSystemPowerStatusEx2(&s, sizeof s, TRUE), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  SYSTEM_POWER_STATUS_EX shortRecord{};
  EXPECT_FALSE(GetSystemPowerStatusEx(&shortRecord, TRUE));
  // Clearing the switch must be enough for the same call to work again, without a reset or a new
  // boot.
  device::SetPowerStatusFails(false);
  EXPECT_EQ(GetSystemPowerStatusEx2(&s, sizeof s, TRUE), 56u);
}

TEST_F(Battery, ShortRecordIsTheHeadOfTheLongOne) {
  ASSERT_TRUE(device::SetBattery(42, 1));
  SYSTEM_POWER_STATUS_EX s{};
  ASSERT_TRUE(GetSystemPowerStatusEx(&s, TRUE));
  EXPECT_EQ(s.BatteryLifePercent, 42);
  EXPECT_EQ(s.ACLineStatus, AC_LINE_ONLINE);
  EXPECT_EQ(s.BackupBatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);
}

}  // namespace
