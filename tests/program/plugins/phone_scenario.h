// The plugins' scenarios on the whole phone with Halyard resident (the kit's
// PhoneScenario), with what only the bar and the plugin host are asked:
// the bar's place, the host's page and the volume the pages change.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/program/common/phone_scenario.h"

namespace plugtest {

class PhoneScenario : public programtest::PhoneScenario {
 protected:
  RECT BarRect();
  // The plugin host's current page, -1 while no host runs.
  int Page();
  // The device level ChangeVolume writes for a per cent.
  static DWORD Level(int percent) { return DWORD(percent * 655.35); }
  DWORD Volume();
};

}  // namespace plugtest
