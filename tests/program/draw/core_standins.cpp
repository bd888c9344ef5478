// ---- LOCAL STAND-INS for the resident core's key functions ----------------
// The message box calls ReleaseKeys, FlushKeyMessages and FlushHotkeys of the
// key unit, which the resident core has not built yet. These weak stand-ins
// do what that unit describes; once the core's own definitions are linked
// they take over and these can go.
#include <windows.h>

#include "core/halyard.h"

__attribute__((weak)) void GrabKeys() { KeysGrabbed = 1; }

__attribute__((weak)) void ReleaseKeys() {
  KeysGrabbed = 0;
}

__attribute__((weak)) void FlushHotkeys() {
  MSG msg;
  while (PeekMessageW(&msg, MainWindow, 0x312, 0x312, PM_REMOVE)) {
  }
  while (PeekMessageW(&msg, MainWindow, 40000, 40000, PM_REMOVE)) {
  }
}

__attribute__((weak)) void FlushKeyMessages(HWND window) {
  MSG msg;
  while (PeekMessageW(&msg, window, WM_KEYDOWN, WM_KEYUP, PM_REMOVE)) {
  }
}
