// \Windows\cprog.exe: the phone application. Hidden until a call; it owns
// End from boot on: End hangs up a call, or brings the home screen forward.
//
// Its window, in the look of the phone's applications, shows the call: the
// caller, and "Calling…" until the other side answers (an emulated network
// answers after a few seconds), then the time the call has lasted. An
// incoming call rings until Talk or the left soft key answers it. Without a
// call (Talk on the home screen) it shows the calls made since boot; Talk
// calls the one selected. The dialer and the contact cards hand a number
// over (handover::Message): that starts an outgoing call.
#include <windows.h>

#include <memory>

#include "phone/programs/handover.h"
#include "phone/programs/look.h"
#include "phone/programs/programs.h"

namespace phone::programs {
namespace {

namespace lk = look;

constexpr UINT_PTR kCallTimer = 1;
// How long the emulated network lets an outgoing call ring.
constexpr DWORD kAnswerMs = 3000;
constexpr int kMaxNumber = 64;
constexpr int kHistory = 9;

enum class Call { None, Ringing, Dialling, Connected };

struct Recent {
  WCHAR number[kMaxNumber];
  bool incoming;
};

struct PhoneApp {
  HWND hwnd = NULL;
  HWND bar = NULL;
  Call call = Call::None;
  bool incoming = false;
  WCHAR caller[kMaxNumber] = {};
  DWORD startTick = 0;    // when it rang or was dialled
  DWORD connectTick = 0;  // when it was answered
  // End arrives as a hotkey at the press and (MOD_KEYUP) at the release; the
  // phone acts once per press, whichever of the two it is handed.
  bool actedOnPress = false;
  lk::KeyPresses keys = {};
  Recent recent[kHistory] = {};  // the newest first
  int recentCount = 0;
  int selected = 0;
};

PhoneApp* AppOf(HWND hwnd) { return reinterpret_cast<PhoneApp*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// A caller that did not show a number cannot be called back.
bool Dialable(LPCWSTR number) {
  WCHAR c = number[0];
  return (c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#';
}

bool InCall(const PhoneApp* app) { return app->call != Call::None; }

void UpdateSoftKeys(PhoneApp* app) {
  switch (app->call) {
    case Call::Ringing: lk::SetSoftKeys(app->hwnd, TEXT("Answer"), TEXT("Ignore")); break;
    case Call::Dialling:
    case Call::Connected: lk::SetSoftKeys(app->hwnd, TEXT(""), TEXT("End")); break;
    case Call::None: {
      bool again = app->recentCount && Dialable(app->recent[app->selected].number);
      lk::SetSoftKeys(app->hwnd, again ? TEXT("Call") : TEXT(""), TEXT(""));
      break;
    }
  }
}

void Show(PhoneApp* app) {
  lk::ForgetPresses(&app->keys);
  UpdateSoftKeys(app);
  ShowWindow(app->hwnd, SW_SHOW);
  if (app->bar) ShowWindow(app->bar, SW_SHOWNA);
  SetForegroundWindow(app->hwnd);
  InvalidateRect(app->hwnd, NULL, FALSE);
}

void Hide(PhoneApp* app) {
  // The bar first: the window that was in front before the phone comes back.
  if (app->bar) ShowWindow(app->bar, SW_HIDE);
  ShowWindow(app->hwnd, SW_HIDE);
}

void Remember(PhoneApp* app, LPCWSTR number, bool incoming) {
  for (int i = (app->recentCount < kHistory ? app->recentCount : kHistory - 1); i > 0; --i)
    app->recent[i] = app->recent[i - 1];
  lstrcpynW(app->recent[0].number, number, kMaxNumber);
  app->recent[0].incoming = incoming;
  if (app->recentCount < kHistory) ++app->recentCount;
  app->selected = 0;
}

void BeginCall(PhoneApp* app, LPCWSTR number, bool incoming) {
  app->call = incoming ? Call::Ringing : Call::Dialling;
  app->incoming = incoming;
  lstrcpynW(app->caller, number && number[0] ? number : TEXT("Unknown"), kMaxNumber);
  app->startTick = GetTickCount();
  app->connectTick = 0;
  Remember(app, app->caller, incoming);
  SetWindowTextW(app->hwnd, incoming ? TEXT("Incoming call") : TEXT("Phone"));
  // The timer runs only while a call is on, so an idle phone stays idle: an
  // outgoing call waits for the other side with it, a connected call counts
  // its seconds. A ringing call needs none.
  if (incoming)
    KillTimer(app->hwnd, kCallTimer);
  else
    SetTimer(app->hwnd, kCallTimer, 1000, NULL);
  Show(app);
}

void Answer(PhoneApp* app) {
  app->call = Call::Connected;
  app->connectTick = GetTickCount();
  // The duration's seconds count from here.
  SetTimer(app->hwnd, kCallTimer, 1000, NULL);
  UpdateSoftKeys(app);
  InvalidateRect(app->hwnd, NULL, FALSE);
}

void HangUp(PhoneApp* app) {
  app->call = Call::None;
  KillTimer(app->hwnd, kCallTimer);
  SetWindowTextW(app->hwnd, TEXT("Phone"));
  Hide(app);
}

void OnEnd(PhoneApp* app) {
  if (InCall(app)) {
    HangUp(app);
    return;
  }
  if (IsWindowVisible(app->hwnd)) Hide(app);
  HWND desktop = GetDesktopWindow();
  if (desktop) SetForegroundWindow(desktop);
}

// ---------------------------------------------------------------- drawing

// A portrait: a rounded square with a head and shoulders, in the scheme's
// colours. The shoulders run past its lower edge; the caller paints the
// window's white under it.
void PaintPortrait(HDC hdc, int cx, int top, int size) {
  COLORREF cap = GetSysColor(COLOR_ACTIVECAPTION);
  HBRUSH frame = CreateSolidBrush(lk::Lighter(cap, 3, 5));
  HBRUSH figure = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = SelectObject(hdc, frame);
  RoundRect(hdc, cx - size / 2, top, cx + size / 2, top + size, size / 4, size / 4);
  SelectObject(hdc, figure);
  int head = size * 3 / 8;
  int headTop = top + size / 6;
  Ellipse(hdc, cx - head / 2, headTop, cx + head / 2, headTop + head);
  int shoulders = size * 9 / 16;
  int shouldersTop = headTop + head + size / 24;
  Ellipse(hdc, cx - shoulders / 2, shouldersTop, cx + shoulders / 2, shouldersTop + size / 2);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  DeleteObject(frame);
  DeleteObject(figure);
}

void Duration(DWORD ms, LPWSTR out) {
  DWORD s = ms / 1000;
  if (s >= 3600)
    wsprintfW(out, TEXT("%u:%02u:%02u"), s / 3600, s / 60 % 60, s % 60);
  else
    wsprintfW(out, TEXT("%u:%02u"), s / 60, s % 60);
}

void PaintCall(PhoneApp* app, HDC hdc) {
  RECT area = lk::ContentRect(app->hwnd);
  int tray = lk::TrayHeight();
  int size = tray * 2;
  int top = area.top + tray / 2;
  int cx = (area.left + area.right) / 2;
  PaintPortrait(hdc, cx, top, size);
  RECT below = {cx - size / 2, top + size, cx + size / 2, top + size + size / 2};
  FillRect(hdc, &below, GetSysColorBrush(COLOR_WINDOW));

  SetBkMode(hdc, TRANSPARENT);
  HFONT name = lk::MakeFont(lk::BodyFontHeight() + 4, true);
  HFONT body = lk::MakeFont(lk::BodyFontHeight(), false);
  HGDIOBJ old = SelectObject(hdc, name);
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  int y = top + size + tray / 3;
  RECT line = {area.left + 6, y, area.right - 6, y + tray};
  DrawTextW(hdc, app->caller, -1, &line, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);

  WCHAR status[32];
  DWORD now = GetTickCount();
  switch (app->call) {
    case Call::Ringing: lstrcpynW(status, TEXT("Incoming call\x2026"), 32); break;
    case Call::Dialling: lstrcpynW(status, TEXT("Calling\x2026"), 32); break;
    default: Duration(now - app->connectTick, status); break;
  }
  SelectObject(hdc, body);
  SetTextColor(hdc, app->call == Call::Connected ? GetSysColor(COLOR_ACTIVECAPTION) : GetSysColor(COLOR_GRAYTEXT));
  RECT statusLine = {line.left, line.bottom, line.right, line.bottom + tray};
  DrawTextW(hdc, status, -1, &statusLine, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(hdc, old);
  DeleteObject(name);
  DeleteObject(body);
}

void PaintHistory(PhoneApp* app, HDC hdc) {
  RECT area = lk::ContentRect(app->hwnd);
  if (!app->recentCount) {
    lk::PaintCenteredText(hdc, area, TEXT("No calls"), lk::BodyFontHeight(), false);
    return;
  }
  WCHAR lines[kHistory][kMaxNumber + 16];
  lk::ListRow rows[kHistory];
  for (int i = 0; i < app->recentCount; ++i) {
    wsprintfW(lines[i], TEXT("%s %s"), app->recent[i].incoming ? TEXT("From") : TEXT("To"),
              app->recent[i].number);
    rows[i].text = lines[i];
    rows[i].icon = NULL;
    rows[i].folder = false;
  }
  lk::PaintList(hdc, area, rows, app->recentCount, app->selected, 0, true, false);
}

void Paint(PhoneApp* app, HDC hdc) {
  lk::PaintFrame(hdc, app->hwnd, InCall(app) ? TEXT("Phone") : TEXT("Call History"));
  if (InCall(app))
    PaintCall(app, hdc);
  else
    PaintHistory(app, hdc);
}

// ---------------------------------------------------------------- keys

void OnKeyUp(PhoneApp* app, WPARAM vk) {
  switch (app->call) {
    case Call::Ringing:
      if (vk == VK_TTALK || vk == VK_TSOFT1) Answer(app);
      else if (vk == VK_TSOFT2 || vk == VK_TEND) HangUp(app);
      return;
    case Call::Dialling:
    case Call::Connected:
      // While the keypad is locked End comes as a key, not as the hotkey.
      if (vk == VK_TSOFT2 || vk == VK_TEND) HangUp(app);
      return;
    case Call::None:
      if (vk == VK_TBACK) {
        Hide(app);
      } else if ((vk == VK_TTALK || vk == VK_TSOFT1) && app->recentCount &&
                 Dialable(app->recent[app->selected].number)) {
        WCHAR number[kMaxNumber];
        lstrcpynW(number, app->recent[app->selected].number, kMaxNumber);
        BeginCall(app, number, false);
      }
      return;
  }
}

LRESULT CALLBACK PhoneProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PhoneApp* app = AppOf(hwnd);
  if (app && msg == handover::Message()) {
    // The dialer or a contact card calls a number.
    WCHAR number[kMaxNumber];
    if (handover::Take(kPhoneClass, wParam, number, kMaxNumber) && number[0])
      BeginCall(app, number, false);
    else if (IsWindowVisible(hwnd))
      Show(app);
    return 0;
  }
  switch (msg) {
    case WM_CREATE: {
      lk::KeepCreateParams(hwnd, lParam);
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
      if (wParam == kCallIncoming)
        BeginCall(app, NULL, true);
      else if (InCall(app))
        HangUp(app);
      return 0;
    case kShowPhone:
      if (app) Show(app);
      return 0;
    case WM_TIMER:
      if (app && wParam == kCallTimer) {
        if (app->call == Call::Dialling && GetTickCount() - app->startTick >= kAnswerMs)
          Answer(app);
        else if (app->call == Call::Connected && IsWindowVisible(hwnd))
          InvalidateRect(hwnd, NULL, FALSE);
      }
      return 0;
    case WM_KEYDOWN:
      if (!app) return 0;
      lk::NotePress(&app->keys, wParam);
      if (app->call == Call::None && app->recentCount) {
        int moved = app->selected;
        if (wParam == VK_UP) moved = (app->selected + app->recentCount - 1) % app->recentCount;
        if (wParam == VK_DOWN) moved = (app->selected + 1) % app->recentCount;
        if (moved != app->selected) {
          app->selected = moved;
          UpdateSoftKeys(app);
          InvalidateRect(hwnd, NULL, FALSE);
        }
      }
      return 0;
    case WM_KEYUP:
      if (app && lk::TakeRelease(&app->keys, wParam)) OnKeyUp(app, wParam);
      return 0;
    case WM_PAINT:
      lk::PaintWindowBuffered(hwnd, app, Paint);
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, kCallTimer);
      UnregisterHotKey(hwnd, kEndHotkeyId);
      break;  // and the program ends (DefAppWindowProc)
  }
  return lk::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int PhoneMain(HINSTANCE instance, LPWSTR) {
  // A second start (Talk on the home screen) brings the running phone forward.
  HWND running = FindWindowW(kPhoneClass, NULL);
  if (running) {
    PostMessageW(running, kShowPhone, 0, 0);
    return 0;
  }
  // What an earlier run was handed and never took.
  handover::Clear(kPhoneClass);
  // The program's state, freed however the process ends.
  auto app = std::make_unique<PhoneApp>();
  if (!lk::RegisterAppClass(instance, kPhoneClass, PhoneProc)) return 1;
  RECT r = lk::AppRect();
  app->hwnd = CreateWindowExW(0, kPhoneClass, TEXT("Phone"), WS_POPUP, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, NULL, NULL, instance, app.get());
  if (!app->hwnd) {
    return 1;
  }
  // Hidden with its window until a call.
  app->bar = lk::CreateSoftKeyBar(app->hwnd, TEXT(""), TEXT(""));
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
