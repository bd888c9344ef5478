// \Windows\home.exe: the home screen, the phone's desktop window. It holds
// Home as a hotkey (the shell itself brings it forward at Home's release),
// runs the Start launch line on the left soft key, opens Contacts on the
// right one, the dialer on a digit and the phone on Talk, and tells Halyard
// when it has been in front for a second.
#include <windows.h>

#include <memory>

#include "phone/programs/programs.h"

namespace phone::programs {
namespace {

constexpr UINT_PTR kSettledTimer = 1;
constexpr UINT_PTR kClockTimer = 2;
constexpr int kHomeHotkeyId = 1;

struct Home {
  HWND hwnd = NULL;
  // Keys whose press this window saw: it acts at the release, so that the
  // program it starts does not get half a key.
  bool pressed[256] = {};
};

Home* HomeOf(HWND hwnd) { return reinterpret_cast<Home*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void Start(LPCWSTR program, LPCWSTR params) {
  WCHAR args[1024];
  lstrcpynW(args, params ? params : TEXT(""), 1024);
  PROCESS_INFORMATION pi = {};
  if (CreateProcessW(program, args, NULL, NULL, FALSE, 0, NULL, NULL, NULL, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  } else {
    DebugPrintf("home: cannot start %S (error %u)\n", program, static_cast<unsigned>(GetLastError()));
  }
}

void RunStartLine() {
  WCHAR line[1024];
  lstrcpynW(line, kStartDefault, 1024);
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kStartKey, 0, 0, &key) == ERROR_SUCCESS) {
    WCHAR value[1024];
    DWORD type = 0, size = sizeof(value) - sizeof(WCHAR);
    if (RegQueryValueExW(key, TEXT("1"), NULL, &type, reinterpret_cast<LPBYTE>(value), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
      value[size / sizeof(WCHAR)] = 0;
      lstrcpynW(line, value, 1024);
    }
    RegCloseKey(key);
  }
  WCHAR program[MAX_PATH], params[1024];
  if (SplitLaunchLine(line, program, MAX_PATH, params, 1024)) Start(program, params);
}

void OnKeyUp(HWND hwnd, UINT vk) {
  if (vk == VK_TSOFT1) {
    RunStartLine();
  } else if (vk == VK_TSOFT2) {
    Start(TEXT("\\Windows\\poutlook.exe"), NULL);
  } else if ((vk >= '0' && vk <= '9') || vk == VK_TSTAR || vk == VK_TPOUND) {
    WCHAR digit[2] = {static_cast<WCHAR>(vk == VK_TSTAR ? '*' : vk == VK_TPOUND ? '#' : vk), 0};
    Start(TEXT("\\Windows\\cdial.exe"), digit);
  } else if (vk == VK_TTALK) {
    Start(TEXT("\\Windows\\cprog.exe"), NULL);
  }
}

LRESULT CALLBACK HomeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Home* home = HomeOf(hwnd);
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      RegisterHotKey(hwnd, kHomeHotkeyId, MOD_WIN, VK_LWIN);
      SetTimer(hwnd, kClockTimer, 10000, NULL);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        // Each time it comes to the front: tell Halyard once it stayed a second.
        SetTimer(hwnd, kSettledTimer, 1000, NULL);
      } else {
        KillTimer(hwnd, kSettledTimer);
        if (home)
          for (bool& p : home->pressed) p = false;
      }
      return 0;
    case WM_TIMER:
      if (wParam == kSettledTimer) {
        KillTimer(hwnd, kSettledTimer);
        if (GetForegroundWindow() == hwnd) {
          HWND halyard = FindWindowW(kHalyardClass, NULL);
          if (halyard) PostMessageW(halyard, kHomeSettledMessage, 0, 0);
        }
      } else if (wParam == kClockTimer) {
        InvalidateRect(hwnd, NULL, FALSE);
      }
      return 0;
    case WM_KEYDOWN:
      if (home && wParam < 256) home->pressed[wParam] = true;
      return 0;
    case WM_KEYUP:
      if (home && wParam < 256 && home->pressed[wParam]) {
        home->pressed[wParam] = false;
        OnKeyUp(hwnd, static_cast<UINT>(wParam));
      }
      return 0;
    case WM_HOTKEY:
      // Home: the shell brings this window forward at the key's release.
      return 0;
    case WM_PAINT: {
      // The background, the date, the large clock and the soft-key bar are
      // drawn here once the drawing code is in.
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      KillTimer(hwnd, kSettledTimer);
      KillTimer(hwnd, kClockTimer);
      UnregisterHotKey(hwnd, kHomeHotkeyId);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

BOOL SplitLaunchLine(LPCWSTR line, LPWSTR program, int programSize, LPWSTR params, int paramsSize) {
  if (!line || !program || !params || programSize < 1 || paramsSize < 1) return FALSE;
  program[0] = 0;
  params[0] = 0;
  LPCWSTR name = line, nameEnd, rest;
  if (line[0] == '"') {
    name = line + 1;
    nameEnd = wcschr(name, '"');
    if (!nameEnd) nameEnd = name + lstrlenW(name);
    rest = *nameEnd ? nameEnd + 1 : nameEnd;
  } else {
    nameEnd = wcschr(line, ' ');
    if (!nameEnd) nameEnd = line + lstrlenW(line);
    rest = nameEnd;
  }
  if (*rest == ' ') ++rest;  // one blank; the rest goes verbatim
  int nameLen = static_cast<int>(nameEnd - name);
  if (nameLen == 0) return FALSE;
  int at = 0;
  bool bare = true;
  for (int i = 0; i < nameLen; ++i)
    if (name[i] == '\\') bare = false;
  if (bare) {
    // A bare name lives in \Windows.
    LPCWSTR folder = TEXT("\\Windows\\");
    for (; folder[at] && at < programSize - 1; ++at) program[at] = folder[at];
  }
  for (int i = 0; i < nameLen && at < programSize - 1; ++i) program[at++] = name[i];
  program[at] = 0;
  lstrcpynW(params, rest, paramsSize);
  return TRUE;
}

int HomeMain(HINSTANCE instance, LPWSTR) {
  // The program's state, freed however the process ends.
  auto home = std::make_unique<Home>();
  WNDCLASSW wc = {};
  wc.lpfnWndProc = HomeProc;
  wc.hInstance = instance;
  wc.lpszClassName = kHomeClass;
  if (!RegisterClassW(&wc)) {
    return 1;
  }
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  int tray = GetSystemMetrics(SM_CYCAPTION);
  // Untitled, full screen under the tray.
  home->hwnd = CreateWindowExW(0, kHomeClass, TEXT(""), WS_POPUP | WS_VISIBLE, 0, tray, width,
                               height - tray, NULL, NULL, instance, home.get());
  if (!home->hwnd) {
    return 1;
  }
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace phone::programs
