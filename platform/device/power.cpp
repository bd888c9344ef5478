// Reboot and power-off: ExitWindowsEx, SetSystemPowerState and
// KernelIoControl(IOCTL_HAL_REBOOT). Each writes a line to the debug output
// naming the call, then hands the action to the phone through the inbox:
// the phone ends every process, so the work must not run on the stack of the
// thread that asked.
#include <string>

#include "device/device.h"
#include "device/parts.h"
#include "kernel/kernel.h"

namespace device {
namespace {

struct Power {
  PowerHandler handler;
  bool pending = false;
  // Bumped by a reset, so that work posted before it does nothing.
  uint64_t generation = 0;
};
Power power;

void Request(PowerAction action, const char* cause, const char* detail) {
  kern::DebugLine(std::string("device: ") + PowerActionName(action) + " requested by " +
                  (detail ? detail : cause));
  if (power.pending) return;
  power.pending = true;
  const uint64_t generation = power.generation;
  kern::Post([action, cause, generation] {
    if (generation != power.generation) return;
    power.pending = false;
    if (power.handler) power.handler(action, cause);
  });
}

bool SameName(LPCWSTR a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    WCHAR ca = *a >= u'A' && *a <= u'Z' ? static_cast<WCHAR>(*a - u'A' + u'a') : *a;
    char cb = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (ca != static_cast<WCHAR>(cb)) return false;
  }
  return *a == 0 && *b == 0;
}

}  // namespace

void ResetPower() {
  power.handler = nullptr;
  power.pending = false;
  ++power.generation;
}

const char* PowerActionName(PowerAction action) {
  switch (action) {
    case PowerAction::Reboot:
      return "reboot";
    case PowerAction::PowerOff:
      return "power off";
    case PowerAction::Suspend:
      return "suspend";
  }
  return "?";
}

void SetPowerHandler(PowerHandler handler) { power.handler = std::move(handler); }

void RequestPower(PowerAction action, const char* cause) { Request(action, cause, nullptr); }

}  // namespace device

BOOL WINAPI ExitWindowsEx(UINT flags, DWORD) {
  kern::Tick();
  using device::PowerAction;
  if (flags & EWX_REBOOT) {
    device::Request(PowerAction::Reboot, "ExitWindowsEx", "ExitWindowsEx(EWX_REBOOT)");
  } else if (flags & EWX_POWEROFF) {
    device::Request(PowerAction::PowerOff, "ExitWindowsEx", "ExitWindowsEx(EWX_POWEROFF)");
  } else if (flags & EWX_SHUTDOWN) {
    device::Request(PowerAction::PowerOff, "ExitWindowsEx", "ExitWindowsEx(EWX_SHUTDOWN)");
  } else {
    // The phone has no one to log off.
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI SetSystemPowerState(LPCWSTR state, DWORD flags, DWORD) {
  kern::Tick();
  using device::PowerAction;
  // Without flags the state is named: the power manager's system states.
  if (flags == 0 && state) {
    if (device::SameName(state, "reboot") || device::SameName(state, "coldreboot"))
      flags = POWER_STATE_RESET;
    else if (device::SameName(state, "off") || device::SameName(state, "shutdown"))
      flags = POWER_STATE_OFF;
    else if (device::SameName(state, "suspend"))
      flags = POWER_STATE_SUSPEND;
    else if (device::SameName(state, "on") || device::SameName(state, "useridle") ||
             device::SameName(state, "backlightoff"))
      flags = POWER_STATE_ON;
  }
  if (flags & POWER_STATE_RESET) {
    device::Request(PowerAction::Reboot, "SetSystemPowerState",
                    "SetSystemPowerState(POWER_STATE_RESET)");
  } else if (flags & (POWER_STATE_OFF | POWER_STATE_CRITICAL)) {
    device::Request(PowerAction::PowerOff, "SetSystemPowerState",
                    "SetSystemPowerState(POWER_STATE_OFF)");
  } else if (flags & POWER_STATE_SUSPEND) {
    device::Request(PowerAction::Suspend, "SetSystemPowerState",
                    "SetSystemPowerState(POWER_STATE_SUSPEND)");
  } else if (!(flags & (POWER_STATE_ON | POWER_STATE_IDLE | POWER_STATE_BOOT))) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return ERROR_INVALID_PARAMETER;
  }
  // The phone is on already; nothing to do for on, idle or boot.
  return ERROR_SUCCESS;
}

BOOL WINAPI KernelIoControl(DWORD code, LPVOID, DWORD, LPVOID, DWORD, LPDWORD returned) {
  kern::Tick();
  if (code == IOCTL_HAL_REBOOT) {
    if (returned) *returned = 0;
    device::Request(device::PowerAction::Reboot, "KernelIoControl",
                    "KernelIoControl(IOCTL_HAL_REBOOT)");
    return TRUE;
  }
  kern::SetError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
