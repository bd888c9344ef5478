// \Windows\home.exe: the home screen, the phone's desktop window. It holds
// Home as a hotkey (the shell itself brings it forward at Home's release),
// runs the Start launch line on the left soft key, opens Contacts on the
// right one, the dialer on a digit and the phone on Talk, and tells Halyard
// when it has been in front for a second.
//
// It shows a quiet background (a soft gradient from the scheme's caption
// colour), a large clock with the date under it, and its soft-key bar
// "Start" / "Contacts". Like the tray it looks at the clock and the scheme
// once a second and repaints only when what it shows changed.
#include <windows.h>

#include <memory>

#include "phone/programs/look.h"
#include "phone/programs/programs.h"

namespace phone::programs {
namespace {

namespace lk = look;

constexpr UINT_PTR kSettledTimer = 1;
constexpr UINT_PTR kClockTimer = 2;
constexpr int kHomeHotkeyId = 1;

// What a paint showed; the clock timer compares it with the present.
struct Shown {
  WCHAR time[16];   // "3:59"
  WCHAR marker[8];  // "PM"
  WCHAR date[64];   // "Thursday, June 5"
  COLORREF caption;
  COLORREF window;
};

struct Home {
  HWND hwnd = NULL;
  Shown shown = {};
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

void Observe(Shown* s) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  if (!GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, TEXT("h:mm"), s->time, 16)) s->time[0] = 0;
  if (!GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, TEXT("tt"), s->marker, 8)) s->marker[0] = 0;
  if (!GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, TEXT("dddd, MMMM d"), s->date, 64)) s->date[0] = 0;
  s->caption = GetSysColor(COLOR_ACTIVECAPTION);
  s->window = GetSysColor(COLOR_WINDOW);
}

bool Same(const Shown& a, const Shown& b) {
  return lstrcmpW(a.time, b.time) == 0 && lstrcmpW(a.marker, b.marker) == 0 &&
         lstrcmpW(a.date, b.date) == 0 && a.caption == b.caption && a.window == b.window;
}

// Just after the wall clock's next second, so the minute shows as it turns.
void ArmClock(HWND hwnd) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  SetTimer(hwnd, kClockTimer, 1000 - st.wMilliseconds + 1, NULL);
}

COLORREF Mix(COLORREF a, COLORREF b, int num, int den) {
  auto m = [num, den](int x, int y) { return x + (y - x) * num / den; };
  return RGB(m(GetRValue(a), GetRValue(b)), m(GetGValue(a), GetGValue(b)), m(GetBValue(a), GetBValue(b)));
}

int TextWidth(HDC hdc, LPCWSTR text) {
  RECT r = {0, 0, 4096, 256};
  DrawTextW(hdc, text, -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  return r.right - r.left;
}

void PaintHome(Home* home, HDC hdc) {
  Shown s;
  Observe(&s);
  home->shown = s;
  RECT r;
  GetClientRect(home->hwnd, &r);
  int tray = lk::TrayHeight();
  // A pale wash of the caption colour, a little deeper towards the bottom.
  COLORREF top = Mix(s.window, s.caption, 1, 10);
  COLORREF bottom = Mix(s.window, s.caption, 2, 5);
  lk::VerticalGradient(hdc, r, top, bottom);
  COLORREF ink = lk::Darker(s.caption, 3, 4);
  SetBkMode(hdc, TRANSPARENT);

  // The clock: the hours and minutes large, the marker small beside them.
  int clockPx = tray * 7 / 4;
  int markPx = lk::BodyFontHeight();
  HFONT big = lk::MakeFont(clockPx, true);
  HFONT small = lk::MakeFont(markPx, true);
  HFONT date = lk::MakeFont(lk::BodyFontHeight(), false);
  HGDIOBJ old = SelectObject(hdc, big);
  int timeW = TextWidth(hdc, s.time);
  SelectObject(hdc, small);
  int markW = s.marker[0] ? TextWidth(hdc, s.marker) : 0;
  int gap = s.marker[0] ? tray / 6 + 1 : 0;
  int x = (r.right - r.left - timeW - gap - markW) / 2;
  int y = r.top + tray * 3 / 4;
  SetTextColor(hdc, ink);
  SelectObject(hdc, big);
  TEXTMETRICW tm = {};
  GetTextMetricsW(hdc, &tm);
  RECT timeRect = {x, y, x + timeW, y + tm.tmHeight};
  DrawTextW(hdc, s.time, -1, &timeRect, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(hdc, small);
  // The marker sits on the digits' cap line.
  int capTop = y + tm.tmAscent - clockPx * 3 / 4;
  RECT markRect = {x + timeW + gap, capTop - markPx / 4, r.right, capTop + markPx * 2};
  DrawTextW(hdc, s.marker, -1, &markRect, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);

  // A thin rule, then the date.
  int ruleY = y + tm.tmHeight + tray / 5;
  RECT rule = {r.left + tray, ruleY, r.right - tray, ruleY + 1};
  lk::FillSolid(hdc, rule, Mix(top, ink, 1, 4));
  SelectObject(hdc, date);
  SetTextColor(hdc, Mix(ink, s.window, 1, 4));
  RECT dateRect = {r.left + 4, ruleY + tray / 4, r.right - 4, ruleY + tray / 4 + tray};
  DrawTextW(hdc, s.date, -1, &dateRect, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(hdc, old);
  DeleteObject(big);
  DeleteObject(small);
  DeleteObject(date);
}

LRESULT CALLBACK HomeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Home* home = HomeOf(hwnd);
  switch (msg) {
    case WM_CREATE: {
      lk::KeepCreateParams(hwnd, lParam);
      RegisterHotKey(hwnd, kHomeHotkeyId, MOD_WIN, VK_LWIN);
      ArmClock(hwnd);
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
        if (home) {
          Shown now;
          Observe(&now);
          if (!Same(now, home->shown)) {
            InvalidateRect(hwnd, NULL, FALSE);
            // A new scheme: the soft-key bar follows it too.
            if (now.caption != home->shown.caption) {
              HWND bar = lk::SoftKeyBarOf(hwnd);
              if (bar) InvalidateRect(bar, NULL, FALSE);
            }
          }
        }
        ArmClock(hwnd);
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
    case WM_PAINT:
      lk::PaintWindowBuffered(hwnd, home, PaintHome);
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, kSettledTimer);
      KillTimer(hwnd, kClockTimer);
      UnregisterHotKey(hwnd, kHomeHotkeyId);
      break;  // and the program ends (DefAppWindowProc)
  }
  return lk::DefAppWindowProc(hwnd, msg, wParam, lParam);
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
  if (!lk::RegisterAppClass(instance, kHomeClass, HomeProc)) return 1;
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  int tray = GetSystemMetrics(SM_CYCAPTION);
  // Untitled, full screen under the tray.
  home->hwnd = CreateWindowExW(0, kHomeClass, TEXT(""), WS_POPUP | WS_VISIBLE, 0, tray, width,
                               height - tray, NULL, NULL, instance, home.get());
  if (!home->hwnd) {
    return 1;
  }
  // Its soft keys are its own keys (it acts on them itself); the bar only
  // shows what they do.
  lk::CreateSoftKeyBar(home->hwnd, TEXT("Start"), TEXT("Contacts"));
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace phone::programs
