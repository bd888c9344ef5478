/*
 * Program globals are read directly, while window and device calls run inside phone::OnPhone and
 * fill a local captured by reference.
 */
#include "phone_scenario.h"

#include "device/device.h"
#include "phone/phone.h"
#include "plugins/plugins.h"

namespace plugtest {

RECT PhoneScenario::BarRect() {
  // Zeroed so a failed GetWindowRect gives an empty rectangle.
  RECT r{};
  HWND w = Global<HWND>("MainWindow");
  phone::OnPhone([&] { GetWindowRect(w, &r); });
  return r;
}

int PhoneScenario::Page() {
  PluginState* state = Global<PluginState*>("CurrentPlugin");
  return state ? state->page : -1;
}

DWORD PhoneScenario::Volume() {
  DWORD v = 0;
  phone::OnPhone([&] { v = device::Volume(); });
  return v;
}

}  // namespace plugtest
