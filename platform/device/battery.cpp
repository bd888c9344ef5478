// The battery and the power source: GetSystemPowerStatusEx2 and the setters
// behind the script's `battery` command.
#include <cstring>

#include "device/device.h"
#include "device/parts.h"
#include "kernel/kernel.h"

namespace device {
namespace {

// The device's record size; our own sizeof is accepted as well.
constexpr DWORD kDeviceEx2Size = 56;
static_assert(sizeof(SYSTEM_POWER_STATUS_EX2) == kDeviceEx2Size,
              "SYSTEM_POWER_STATUS_EX2 keeps the device's layout");
// GetSystemPowerStatusEx copies this many bytes from the front of the long record.
static_assert(sizeof(SYSTEM_POWER_STATUS_EX) == 24, "SYSTEM_POWER_STATUS_EX layout");

// The simulated state behind both status calls; the initial values are also what ResetBattery
// restores.
struct Battery {
  // 0 to 100, or BATTERY_PERCENTAGE_UNKNOWN.
  int percent = 100;
  int ac = AC_LINE_OFFLINE;
  // Tenths of a degree, so 250 is 25.0.
  int tempTenths = 250;
  // While set, both status calls fail with ERROR_GEN_FAILURE and leave the caller's record alone.
  bool fails = false;
};
Battery battery;

// A lithium-ion cell: 3.5 V empty, 4.2 V full.
DWORD VoltageFor(int percent) { return 3500 + static_cast<DWORD>(percent) * 7; }

BYTE FlagFor(int percent, int ac) {
  // Must come first: the unknown marker lies above 100 and would otherwise count as high.
  if (percent == BATTERY_PERCENTAGE_UNKNOWN) return BATTERY_FLAG_UNKNOWN;
  BYTE flag = 0;
  // From 33 to 66 no level flag is set; 5 to 32 is low, and below 5 is low and critical together.
  // At 50 percent on AC power, the result is just the charging flag.
  if (percent > 66)
    flag = BATTERY_FLAG_HIGH;
  else if (percent < 5)
    flag = BATTERY_FLAG_LOW | BATTERY_FLAG_CRITICAL;
  else if (percent < 33)
    flag = BATTERY_FLAG_LOW;
  if (ac == AC_LINE_ONLINE && percent < 100) flag |= BATTERY_FLAG_CHARGING;
  return flag;
}

void Fill(SYSTEM_POWER_STATUS_EX2* s) {
  // Clears the reserved fields and any padding, so no stack contents reach the caller.
  std::memset(s, 0, sizeof *s);
  const bool known = battery.percent != BATTERY_PERCENTAGE_UNKNOWN;
  s->ACLineStatus = static_cast<BYTE>(battery.ac);
  s->BatteryFlag = FlagFor(battery.percent, battery.ac);
  s->BatteryLifePercent = static_cast<BYTE>(battery.percent);
  s->BatteryLifeTime = BATTERY_LIFE_UNKNOWN;
  s->BatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
  // The phone has no backup battery.
  s->BackupBatteryFlag = BATTERY_FLAG_UNKNOWN;
  s->BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
  s->BackupBatteryLifeTime = BATTERY_LIFE_UNKNOWN;
  s->BackupBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
  // 50 percent gives 3850 millivolts. The unknown marker must not go through the formula, hence
  // the 0.
  s->BatteryVoltage = known ? VoltageFor(battery.percent) : 0;
  s->BatteryCurrent = 0;
  s->BatteryAverageCurrent = 0;
  s->BatteryAverageInterval = 0;
  s->BatterymAHourConsumed = 0;
  // A temperature below zero wraps in the unsigned field: -50 is stored as 0xFFFFFFCE, which a
  // caller gets back by reading it as signed.
  s->BatteryTemperature = static_cast<DWORD>(battery.tempTenths);
  s->BackupBatteryVoltage = 0;
  s->BatteryChemistry = known ? BATTERY_CHEMISTRY_LION : BATTERY_CHEMISTRY_UNKNOWN;
}

}  // namespace

// Also ends a simulated failure, since fails returns to false.
void ResetBattery() { battery = Battery{}; }

// All arguments are checked before anything is stored, so a refused call changes nothing. An empty
// optional keeps the current value, while percent is always replaced.
bool SetBattery(int percent, std::optional<int> ac, std::optional<int> tempTenths) {
  if ((percent < 0 || percent > 100) && percent != BATTERY_PERCENTAGE_UNKNOWN) return false;
  if (ac && *ac != AC_LINE_OFFLINE && *ac != AC_LINE_ONLINE && *ac != AC_LINE_BACKUP_POWER &&
      *ac != AC_LINE_UNKNOWN)
    return false;
  // Tenths of a degree: the driver's range is far wider than any phone's.
  if (tempTenths && (*tempTenths < -1000 || *tempTenths > 2000)) return false;
  battery.percent = percent;
  if (ac) battery.ac = *ac;
  if (tempTenths) battery.tempTenths = *tempTenths;
  return true;
}

int BatteryPercent() { return battery.percent; }
int AcLine() { return battery.ac; }
int BatteryTemperature() { return battery.tempTenths; }
void SetPowerStatusFails(bool fails) { battery.fails = fails; }

}  // namespace device

// The unnamed last parameter has no effect: the record is built from the current state on each
// call. Success returns the record's size in bytes, failure 0 with the last error set.
DWORD WINAPI GetSystemPowerStatusEx2(PSYSTEM_POWER_STATUS_EX2 status, DWORD length, BOOL) {
  kern::Tick();
  if (!status || (length != sizeof(SYSTEM_POWER_STATUS_EX2) && length != device::kDeviceEx2Size)) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (device::battery.fails) {
    kern::SetError(ERROR_GEN_FAILURE);
    return 0;
  }
  device::Fill(status);
  return sizeof(SYSTEM_POWER_STATUS_EX2);
}

BOOL WINAPI GetSystemPowerStatusEx(PSYSTEM_POWER_STATUS_EX status, BOOL) {
  kern::Tick();
  if (!status) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (device::battery.fails) {
    kern::SetError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  // Built in full on the stack because Fill writes the long record, for which the caller's short
  // one has no room.
  SYSTEM_POWER_STATUS_EX2 full;
  device::Fill(&full);
  // The short record is the long one's head.
  std::memcpy(status, &full, sizeof *status);
  return TRUE;
}
