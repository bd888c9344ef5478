// \Windows\telshell.exe: the status bar at the top of the screen. Topmost,
// shown without activation: it never takes the foreground.
#include <windows.h>

#include <memory>

#include "phone/programs/programs.h"

namespace phone::programs {
namespace {

constexpr UINT_PTR kClockTimer = 1;

struct Tray {
  HWND hwnd = NULL;
  int width = 0;
  int height = 0;
};

LRESULT CALLBACK TrayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      // The clock in the tray changes every minute; a coarse tick is enough.
      SetTimer(hwnd, kClockTimer, 10000, NULL);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kClockTimer) InvalidateRect(hwnd, NULL, FALSE);
      return 0;
    case WM_PAINT: {
      // The strip, the signal bars, the icons and the time are drawn here
      // once the drawing code is in; for now the request is only ended.
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      KillTimer(hwnd, kClockTimer);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int TrayMain(HINSTANCE instance, LPWSTR) {
  // The program's state, freed however the process ends.
  auto tray = std::make_unique<Tray>();
  tray->width = GetSystemMetrics(SM_CXSCREEN);
  tray->height = GetSystemMetrics(SM_CYCAPTION);  // the tray's height

  WNDCLASSW wc = {};
  wc.lpfnWndProc = TrayProc;
  wc.hInstance = instance;
  wc.lpszClassName = kTrayClass;
  if (!RegisterClassW(&wc)) {
    return 1;
  }
  tray->hwnd = CreateWindowExW(WS_EX_TOPMOST, kTrayClass, TEXT("Tray"), WS_POPUP, 0, 0, tray->width,
                               tray->height, NULL, NULL, instance, tray.get());
  if (!tray->hwnd) {
    return 1;
  }
  SetWindowPos(tray->hwnd, HWND_TOPMOST, 0, 0, tray->width, tray->height,
               SWP_SHOWWINDOW | SWP_NOACTIVATE);

  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace phone::programs
