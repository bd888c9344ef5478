// \Windows\telshell.exe: the status bar at the top of the screen. Topmost,
// shown without activation: it never takes the foreground.
//
// A dark caption-coloured strip: signal bars at the left, then the
// notification icons, the battery and the time at the right. The tray
// looks at the clock, the battery and the colour scheme once a second and
// repaints only when what it shows changed (the minute turned, the battery
// moved, the scheme was changed), so a phone at rest stays at rest; the
// shell tells it when the notification icons change.
#include <windows.h>

#include <memory>

#include "phone/programs/look.h"
#include "phone/programs/programs.h"
#include "shell/shell.h"

namespace phone::programs {
namespace {

namespace lk = look;

constexpr UINT_PTR kLookTimer = 1;

// What a paint showed; the timer compares it with the present.
struct Shown {
  WCHAR time[32];
  int battery;  // per cent, 255 unknown
  int ac;       // ACLineStatus
  COLORREF caption;
  COLORREF ink;
};

struct Tray {
  HWND hwnd = NULL;
  int width = 0;
  int height = 0;
  UINT iconsChanged = 0;  // the shell's registered message
  Shown shown = {};
};

Tray* TrayOf(HWND hwnd) { return reinterpret_cast<Tray*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void Observe(Shown* s) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  if (!GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, NULL, s->time, 32)) s->time[0] = 0;
  SYSTEM_POWER_STATUS_EX2 power = {};
  if (GetSystemPowerStatusEx2(&power, sizeof power, FALSE)) {
    s->battery = power.BatteryLifePercent;
    s->ac = power.ACLineStatus;
  } else {
    s->battery = 255;
    s->ac = 255;
  }
  s->caption = GetSysColor(COLOR_ACTIVECAPTION);
  s->ink = GetSysColor(COLOR_CAPTIONTEXT);
}

bool Same(const Shown& a, const Shown& b) {
  return lstrcmpW(a.time, b.time) == 0 && a.battery == b.battery && a.ac == b.ac &&
         a.caption == b.caption && a.ink == b.ink;
}

// Next look just after the wall clock's next second, so the minute shows
// as it turns.
void ArmTimer(HWND hwnd) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  SetTimer(hwnd, kLookTimer, 1000 - st.wMilliseconds + 1, NULL);
}

// Four bars rising to the right, the full signal of an emulated network.
int PaintSignal(HDC hdc, int h, COLORREF ink) {
  int unit = h >= 24 ? 3 : 2;
  int bottom = h - h / 4;
  int top = h / 4;
  int x = 4;
  // The antenna: a mast with a small V on top.
  HPEN pen = CreatePen(PS_SOLID, 1, ink);
  HGDIOBJ old = SelectObject(hdc, pen);
  MoveToEx(hdc, x + unit, top, NULL);
  LineTo(hdc, x + unit, bottom);
  MoveToEx(hdc, x, top, NULL);
  LineTo(hdc, x + unit, top + unit);
  MoveToEx(hdc, x + 2 * unit, top, NULL);
  LineTo(hdc, x + unit, top + unit);
  SelectObject(hdc, old);
  DeleteObject(pen);
  x += 2 * unit + 3;
  for (int i = 0; i < 4; ++i) {
    int barTop = bottom - (bottom - top) * (i + 1) / 4;
    RECT bar = {x, barTop, x + unit - (unit > 2 ? 1 : 0), bottom};
    lk::FillSolid(hdc, bar, ink);
    x += unit + (unit > 2 ? 0 : 1);
  }
  return x;
}

// The battery, its right edge at `right`; returns its left edge.
int PaintBattery(HDC hdc, int right, int h, const Shown& s, COLORREF ink, COLORREF strip) {
  int bodyH = h * 9 / 26;
  if (bodyH < 7) bodyH = 7;
  int bodyW = bodyH * 2 + 2;
  int nub = bodyH > 8 ? 2 : 1;
  int top = (h - bodyH) / 2;
  int left = right - bodyW - nub;
  RECT body = {left, top, left + bodyW, top + bodyH};
  lk::FillSolid(hdc, body, ink);
  RECT inside = {body.left + 1, body.top + 1, body.right - 1, body.bottom - 1};
  lk::FillSolid(hdc, inside, strip);
  RECT tip = {body.right, top + bodyH / 4, body.right + nub, body.bottom - bodyH / 4};
  lk::FillSolid(hdc, tip, ink);
  if (s.battery <= 100) {
    // The charge, with a dark gap inside the outline.
    RECT charge = {inside.left + 1, inside.top + 1, inside.right - 1, inside.bottom - 1};
    int full = charge.right - charge.left;
    charge.right = charge.left + (full * s.battery + 50) / 100;
    if (s.battery > 0 && charge.right == charge.left) charge.right = charge.left + 1;
    COLORREF fill = s.battery <= 10 ? RGB(255, 96, 64) : ink;
    if (charge.right > charge.left) lk::FillSolid(hdc, charge, fill);
  }
  if (s.ac == AC_LINE_ONLINE) {
    // On the charger: a bolt to the battery's left.
    int bh = bodyH + 5;
    int by = (h - bh) / 2;
    int bw = bh / 2 + 1;
    int bx = left - bw - 3;
    int upper = by + bh * 2 / 5, lower = by + bh * 3 / 5;
    POINT bolt[6] = {{bx + bw * 2 / 3, by}, {bx, lower},           {bx + bw / 2, lower},
                     {bx + bw / 3, by + bh}, {bx + bw, upper}, {bx + bw / 2, upper}};
    HBRUSH brush = CreateSolidBrush(ink);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    Polygon(hdc, bolt, 6);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(brush);
    left = bx;
  }
  return left;
}

void PaintTray(Tray* tray, HDC hdc) {
  Shown s;
  Observe(&s);
  tray->shown = s;
  int w = tray->width, h = tray->height;
  RECT r = {0, 0, w, h};
  COLORREF dark = lk::Darker(s.caption, 1, 2);
  COLORREF darker = lk::Darker(s.caption, 1, 4);
  lk::VerticalGradient(hdc, r, dark, darker);
  RECT rule = {0, h - 1, w, h};
  lk::FillSolid(hdc, rule, lk::Darker(s.caption, 1, 6));

  int left = PaintSignal(hdc, h, s.ink);

  // The time at the right.
  HFONT font = lk::MakeFont(lk::TitleFontHeight(), true);
  HGDIOBJ oldFont = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, s.ink);
  RECT measure = {0, 0, w, h};
  DrawTextW(hdc, s.time, -1, &measure, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  int timeW = measure.right - measure.left;
  RECT time = {w - 4 - timeW, 0, w - 4, h - 1};
  DrawTextW(hdc, s.time, -1, &time, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(hdc, oldFont);
  DeleteObject(font);

  int right = PaintBattery(hdc, time.left - 6, h, s, s.ink, darker);

  // The notification icons, in the order they came, as many as fit.
  int size = GetSystemMetrics(SM_CXSMICON);
  int x = left + 6;
  for (const shell::TrayIcon& icon : shell::TrayIcons()) {
    if (x + size > right - 4) break;
    if (!icon.icon) continue;
    DrawIconEx(hdc, x, (h - size) / 2, icon.icon, size, size, 0, NULL, DI_NORMAL);
    x += size + 2;
  }
}

LRESULT CALLBACK TrayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Tray* tray = TrayOf(hwnd);
  if (tray && tray->iconsChanged && msg == tray->iconsChanged) {
    InvalidateRect(hwnd, NULL, FALSE);
    return 0;
  }
  switch (msg) {
    case WM_CREATE: {
      lk::KeepCreateParams(hwnd, lParam);
      ArmTimer(hwnd);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kLookTimer && tray) {
        Shown now;
        Observe(&now);
        if (!Same(now, tray->shown)) InvalidateRect(hwnd, NULL, FALSE);
        ArmTimer(hwnd);
      }
      return 0;
    case WM_PAINT:
      lk::PaintWindowBuffered(hwnd, tray, PaintTray);
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, kLookTimer);
      break;  // and the program ends (DefAppWindowProc)
  }
  return lk::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int TrayMain(HINSTANCE instance, LPWSTR) {
  // The program's state, freed however the process ends.
  auto tray = std::make_unique<Tray>();
  tray->width = GetSystemMetrics(SM_CXSCREEN);
  tray->height = GetSystemMetrics(SM_CYCAPTION);  // the tray's height
  tray->iconsChanged = RegisterWindowMessageW(shell::kTrayChangedMessage);

  if (!lk::RegisterAppClass(instance, kTrayClass, TrayProc)) return 1;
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
