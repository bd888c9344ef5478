// Between the device's own files: each keeps its state and resets it here.
#pragma once
#include <windows.h>

namespace device {
void ResetBattery();
void ResetMemory();
void ResetAudio();
void ResetBacklight();
void ResetPower();
void ResetModules();
// Re-reads what the registry holds for the device.
void LoadVolumeFromRegistry();
void LoadBacklightFromRegistry();
}  // namespace device

namespace device {
// A REG_DWORD value of HKEY_CURRENT_USER\key; false when absent or not a DWORD.
bool ReadUserDword(LPCWSTR key, LPCWSTR name, DWORD* value);
bool WriteUserDword(LPCWSTR key, LPCWSTR name, DWORD value);
}  // namespace device

namespace device {
// Follows the registry's changes of the backlight values from now on, and
// counts the idle time from now.
void WatchBacklight();
}  // namespace device
