/*
 * Holds the one device configuration and fills in its display fields from a named preset, leaving
 * them untouched for an unknown name.
 */
#include "kernel/config.h"

namespace kern {

DeviceConfig& Config() {
  // Built on first use, so static initialisers elsewhere can call this.
  static DeviceConfig config;
  return config;
}

bool ApplyProfile(const std::string& name, DeviceConfig* config) {
  if (name == "qvga") {
    config->screenWidth = 240;
    config->screenHeight = 320;
    config->trayHeight = 26;
  } else if (name == "sp176") {
    config->screenWidth = 176;
    config->screenHeight = 220;
    config->trayHeight = 20;
  } else {
    return false;
  }
  config->dpi = 96;
  config->smallIcon = 16;
  return true;
}

}  // namespace kern
