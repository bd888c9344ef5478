// The device the phone emulates: screen, tray, fonts, optional entry points,
// OS version and where its files live. Set by the front-end or a test before
// boot; read by every component.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kern {

struct DeviceConfig {
  int screenWidth = 240;
  int screenHeight = 320;
  int trayHeight = 26;
  int dpi = 96;
  int smallIcon = 16;
  bool alphaBlend = true;      // AlphaBlend exported by coredll.dll
  uint32_t osMajor = 4;
  uint32_t osMinor = 21;
  // Optional entry points this device's system modules lack although its
  // version would have them ("ExitWindowsEx", "SetSystemPowerState"), as
  // on a cut-down ROM.
  std::vector<std::string> missingEntries;
  std::string deviceDir;       // host folder: registry.reg and files/
  std::string FilesRoot() const { return deviceDir + "/files"; }
  std::string RegistryFile() const { return deviceDir + "/registry.reg"; }
};

// The current configuration (one per phone).
DeviceConfig& Config();

// The two profiles: "qvga" 240x320 with a 26-pixel tray, "sp176" 176x220
// with 20. Returns false for an unknown name.
bool ApplyProfile(const std::string& name, DeviceConfig* config);

}  // namespace kern
