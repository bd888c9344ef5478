// The device as a whole: a fresh start, what each boot reads from the
// registry, and the registry values the device keeps.
#include "device/device.h"

#include "device/parts.h"
#include "kernel/kernel.h"

namespace device {

void Reset() {
  ResetBattery();
  ResetMemory();
  ResetAudio();
  ResetBacklight();
  ResetPower();
  ResetModules();
}

void Boot() {
  LoadVolumeFromRegistry();
  WatchBacklight();
}

bool ReadUserDword(LPCWSTR key, LPCWSTR name, DWORD* value) {
  HKEY k;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, 0, &k) != ERROR_SUCCESS) return false;
  DWORD type = 0, v = 0, size = sizeof v;
  LONG r = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(&v), &size);
  RegCloseKey(k);
  if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof v) return false;
  *value = v;
  return true;
}

bool WriteUserDword(LPCWSTR key, LPCWSTR name, DWORD value) {
  HKEY k;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, 0, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LONG r =
      RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

}  // namespace device
