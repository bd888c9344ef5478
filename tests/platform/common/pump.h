// What the platform's component tests share inside and outside the phone:
// message pumps for test programs, and physical key events as the
// front-end hands them over. Header only (this folder builds no test).
#pragma once
#include <cstdint>

#include <windows.h>

#include "kernel/kernel.h"
#include "user/user.h"

namespace testkit {

// Pumps messages (dispatching them) for ms of phone time.
inline void PumpFor(DWORD ms) {
  DWORD end = GetTickCount() + ms;
  for (;;) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    DWORD now = GetTickCount();
    if (static_cast<int32_t>(end - now) <= 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
  }
}

// Pumps until WM_QUIT: its exit code, or -1 when GetMessageW fails.
inline int PumpUntilQuit() {
  MSG m;
  BOOL r;
  while ((r = GetMessageW(&m, nullptr, 0, 0)) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return r == 0 ? static_cast<int>(m.wParam) : -1;
}

// A physical key event, as the front-end hands it to the phone (host side).
inline void Key(BYTE vk, bool down) {
  kern::Post([vk, down] { user::KeyEvent(vk, down, true); });
}

}  // namespace testkit
