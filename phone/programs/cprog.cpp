// \Windows\cprog.exe: the phone application. Hidden until a call; it owns
// End from boot on: End hangs up a call, or brings the home screen forward.
#include <windows.h>

#include <memory>

#include "phone/programs/programs.h"

namespace phone::programs {
namespace {

struct PhoneApp {
  HWND hwnd = NULL;
  bool inCall = false;
  // End arrives as a hotkey at the press and (MOD_KEYUP) at the release; the
  // phone acts once per press, whichever of the two it is handed.
  bool actedOnPress = false;
};

PhoneApp* AppOf(HWND hwnd) { return reinterpret_cast<PhoneApp*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void Show(PhoneApp* app) {
  ShowWindow(app->hwnd, SW_SHOW);
  SetForegroundWindow(app->hwnd);
}

void Hide(PhoneApp* app) { ShowWindow(app->hwnd, SW_HIDE); }

void OnEnd(PhoneApp* app) {
  if (app->inCall) {
    app->inCall = false;
    SetWindowTextW(app->hwnd, TEXT("Phone"));
    Hide(app);
    return;
  }
  if (IsWindowVisible(app->hwnd)) Hide(app);
  HWND desktop = GetDesktopWindow();
  if (desktop) SetForegroundWindow(desktop);
}

LRESULT CALLBACK PhoneProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PhoneApp* app = AppOf(hwnd);
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      return 0;
    }
    case WM_HOTKEY:
      if (app && HIWORD(lParam) == VK_TEND) {
        bool release = (LOWORD(lParam) & MOD_KEYUP) != 0;
        if (!release) {
          app->actedOnPress = true;
          OnEnd(app);
        } else if (app->actedOnPress) {
          app->actedOnPress = false;
        } else {
          OnEnd(app);
        }
      }
      return 0;
    case kCallMessage:
      if (!app) return 0;
      if (wParam == kCallIncoming) {
        app->inCall = true;
        SetWindowTextW(hwnd, TEXT("Incoming call"));
        Show(app);
      } else if (app->inCall) {
        app->inCall = false;
        SetWindowTextW(hwnd, TEXT("Phone"));
        Hide(app);
      }
      return 0;
    case kShowPhone:
      if (app) Show(app);
      return 0;
    case WM_KEYUP:
      // Back closes the call history; during a call only End hangs up.
      if (app && wParam == VK_TBACK && !app->inCall) Hide(app);
      return 0;
    case WM_PAINT: {
      // The call screen is drawn here once the drawing code is in.
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      UnregisterHotKey(hwnd, kEndHotkeyId);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int PhoneMain(HINSTANCE instance, LPWSTR) {
  // A second start (Talk on the home screen) brings the running phone forward.
  HWND running = FindWindowW(kPhoneClass, NULL);
  if (running) {
    PostMessageW(running, kShowPhone, 0, 0);
    return 0;
  }
  // The program's state, freed however the process ends.
  auto app = std::make_unique<PhoneApp>();
  WNDCLASSW wc = {};
  wc.lpfnWndProc = PhoneProc;
  wc.hInstance = instance;
  wc.lpszClassName = kPhoneClass;
  if (!RegisterClassW(&wc)) {
    return 1;
  }
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  int tray = GetSystemMetrics(SM_CYCAPTION);
  app->hwnd = CreateWindowExW(0, kPhoneClass, TEXT("Phone"), WS_POPUP, 0, tray, width, height - tray,
                              NULL, NULL, instance, app.get());
  if (!app->hwnd) {
    return 1;
  }
  // End belongs to the phone from boot on, released or not.
  if (!RegisterHotKey(app->hwnd, kEndHotkeyId, MOD_KEYUP, VK_TEND))
    DebugPrintf("cprog: End is taken (error %u)\n", static_cast<unsigned>(GetLastError()));
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace phone::programs
