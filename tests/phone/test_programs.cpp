/*
 * Makes small windowed programs whose window titles are their only output. Apart from the
 * rebooter, each entry point builds its window through MakeWindow and then stays in Loop, which
 * feeds the window procedures until WM_QUIT. The two custom procedures keep their counts in the
 * window's GWL_USERDATA, so the state belongs to the window rather than to the module.
 */
#include "test_programs.h"

namespace phonetest {
namespace {

LRESULT CALLBACK CounterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == 49155) {
    LONG n = GetWindowLongW(hwnd, GWL_USERDATA) + 1;
    SetWindowLongW(hwnd, GWL_USERDATA, n);
    WCHAR title[32];
    wsprintfW(title, TEXT("settled %d"), static_cast<int>(n));
    SetWindowTextW(hwnd, title);
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Rebuilds the title from itself. A key press first gives "keys=1 ", and the WM_CHAR that
// TranslateMessage queued then makes it "keys=1 a". Swallowing WM_KEYDOWN here loses no character,
// because Loop translates before it dispatches.
LRESULT CALLBACK TypistProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR || msg == WM_KEYDOWN) {
    WCHAR title[256] = {};
    GetWindowTextW(hwnd, title, 200);
    LONG keys = GetWindowLongW(hwnd, GWL_USERDATA);
    // The typed text begins after the first space, so spaces typed later stay part of it.
    WCHAR* text = wcschr(title, ' ');
    text = text ? text + 1 : title + lstrlenW(title);
    WCHAR typed[200];
    // At most 189 characters are kept, which leaves room in typed for one more character and its
    // terminator, and in title for the "keys=" prefix.
    lstrcpynW(typed, text, 190);
    if (msg == WM_CHAR) {
      int n = lstrlenW(typed);
      typed[n] = static_cast<WCHAR>(wParam);
      typed[n + 1] = 0;
    } else {
      SetWindowLongW(hwnd, GWL_USERDATA, ++keys);
    }
    wsprintfW(title, TEXT("keys=%d %s"), static_cast<int>(keys), typed);
    SetWindowTextW(hwnd, title);
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Both WM_QUIT (0) and a GetMessageW failure (-1) end the loop, and the exit code is 0 either way.
int Loop() {
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

HWND MakeWindow(HINSTANCE instance, LPCWSTR cls, LPCWSTR title, WNDPROC proc, DWORD style) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.lpszClassName = cls;
  RegisterClassW(&wc);
  return CreateWindowExW(0, cls, title, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, instance, NULL);
}

}  // namespace

int EchoMain(HINSTANCE instance, LPWSTR cmdLine) {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(NULL, path, MAX_PATH);
  WCHAR* name = wcsrchr(path, '\\');
  name = name ? name + 1 : path;
  // Searching from name, not path, keeps a dot in a folder name from cutting the path.
  WCHAR* dot = wcsrchr(name, '.');
  if (dot) *dot = 0;
  WCHAR cls[MAX_PATH + 8] = TEXT("Echo_");
  wcscat(cls, name);
  MakeWindow(instance, cls, cmdLine, DefWindowProcW, WS_VISIBLE);
  return Loop();
}

int HalyardStandInMain(HINSTANCE instance, LPWSTR) {
  MakeWindow(instance, TEXT("QELVO_HALYARD"), TEXT("settled 0"), CounterProc, 0);
  return Loop();
}

int HotkeyProbeMain(HINSTANCE instance, LPWSTR cmdLine) {
  HWND hwnd = MakeWindow(instance, TEXT("HotkeyProbe"), TEXT(""), DefWindowProcW, 0);
  WCHAR title[128] = {};
  // The removal has to come before the registrations below, since it decides whether End is still
  // taken.
  if (cmdLine && lstrcmpW(cmdLine, TEXT("unregister-phone")) == 0) {
    HWND phone = FindWindowW(TEXT("MSCProg"), NULL);
    BOOL removed = UnregisterHotKey(phone, 0x73);
    wsprintfW(title, TEXT("unregistered=%d "), removed ? 1 : 0);
  }
  BOOL end = RegisterHotKey(hwnd, 1, MOD_KEYUP, VK_F4);
  // Read at once, because the next RegisterHotKey can overwrite the last error.
  DWORD endError = end ? 0 : GetLastError();
  BOOL home = RegisterHotKey(hwnd, 2, MOD_WIN, VK_LWIN);
  DWORD homeError = home ? 0 : GetLastError();
  WCHAR part[64];
  wsprintfW(part, TEXT("end=%d/%u home=%d/%u"), end ? 1 : 0, static_cast<unsigned>(endError),
            home ? 1 : 0, static_cast<unsigned>(homeError));
  wcscat(title, part);
  SetWindowTextW(hwnd, title);
  return Loop();
}

int TypistMain(HINSTANCE instance, LPWSTR) {
  HWND hwnd = MakeWindow(instance, TEXT("Typist"), TEXT("keys=0 "), TypistProc, WS_VISIBLE);
  SetFocus(hwnd);
  return Loop();
}

int EditorMain(HINSTANCE instance, LPWSTR) {
  HWND hwnd = MakeWindow(instance, TEXT("Editor"), TEXT("Editor"), DefWindowProcW, WS_VISIBLE);
  HWND edit = CreateWindowExW(0, TEXT("EDIT"), TEXT(""), WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, hwnd,
                              NULL, instance, NULL);
  SetFocus(edit);
  return Loop();
}

int RebooterMain(HINSTANCE, LPWSTR) {
  ExitWindowsEx(EWX_REBOOT, 0);
  // Never returns, whatever ExitWindowsEx reported.
  for (;;) Sleep(1000);
}

}  // namespace phonetest
