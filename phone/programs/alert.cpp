// \Windows\alert.exe: a system alert, the box the script's `alert "TEXT"`
// shows. A parentless window of class "Dialog" with an empty title, in
// front of everything of the normal band, covering the screen below the
// tray: a warning sign, the text (its command line, verbatim) and the
// soft keys "OK" / "Dismiss". Action or either soft key closes it, at the
// key's release; other keys do nothing (while it is in front the shell's
// Home rule leaves it alone too). Every start is an alert of its own.
#include <windows.h>

#include <memory>

#include "phone/programs/builtin.h"
#include "phone/programs/look.h"

namespace phone::programs {
namespace {

namespace lk = look;

constexpr int kMaxText = 512;

struct Alert {
  HWND hwnd = NULL;
  WCHAR text[kMaxText] = {};
  lk::KeyPresses keys = {};
};

Alert* AlertOf(HWND hwnd) { return reinterpret_cast<Alert*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// A rounded triangle with an exclamation mark, centred on cx.
void PaintSign(HDC hdc, int cx, int top, int size) {
  POINT p[3] = {{cx, top}, {cx + size / 2 + 1, top + size}, {cx - size / 2 - 1, top + size}};
  HBRUSH fill = CreateSolidBrush(RGB(250, 196, 48));
  HPEN edge = CreatePen(PS_SOLID, 1, RGB(176, 120, 0));
  HGDIOBJ oldBrush = SelectObject(hdc, fill);
  HGDIOBJ oldPen = SelectObject(hdc, edge);
  Polygon(hdc, p, 3);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  DeleteObject(fill);
  DeleteObject(edge);
  int bar = size / 9 > 1 ? size / 9 : 2;
  RECT stem = {cx - bar / 2, top + size * 3 / 8, cx - bar / 2 + bar, top + size * 3 / 4};
  lk::FillSolid(hdc, stem, RGB(40, 32, 0));
  RECT dot = {stem.left, top + size * 13 / 16, stem.right, top + size * 13 / 16 + bar};
  lk::FillSolid(hdc, dot, RGB(40, 32, 0));
}

void Paint(Alert* alert, HDC hdc) {
  RECT r;
  GetClientRect(alert->hwnd, &r);
  FillRect(hdc, &r, GetSysColorBrush(COLOR_WINDOW));
  // A caption-coloured rule along the top sets it apart from the window
  // it stands over.
  RECT rule = {r.left, r.top, r.right, r.top + 2};
  FillRect(hdc, &rule, GetSysColorBrush(COLOR_ACTIVECAPTION));
  RECT area = lk::ContentRect(alert->hwnd);
  area.top = r.top + 2;
  int tray = lk::TrayHeight();
  int size = tray + tray / 3;
  int top = area.top + tray * 2 / 3;
  PaintSign(hdc, (area.left + area.right) / 2, top, size);

  HFONT font = lk::MakeFont(lk::BodyFontHeight(), false);
  HGDIOBJ old = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  RECT text = {area.left + 10, top + size + tray / 2, area.right - 10, area.bottom - 4};
  DrawTextW(hdc, alert->text, -1, &text, DT_CENTER | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(hdc, old);
  DeleteObject(font);
}

LRESULT CALLBACK AlertProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Alert* alert = AlertOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      lk::KeepCreateParams(hwnd, lParam);
      return 0;
    case WM_KEYDOWN:
      if (alert) lk::NotePress(&alert->keys, wParam);
      return 0;
    case WM_KEYUP:
      if (alert && lk::TakeRelease(&alert->keys, wParam) &&
          (wParam == VK_RETURN || wParam == VK_TSOFT1 || wParam == VK_TSOFT2))
        DestroyWindow(hwnd);
      return 0;
    case WM_PAINT:
      lk::PaintWindowBuffered(hwnd, alert, Paint);
      return 0;
  }
  return lk::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int AlertMain(HINSTANCE instance, LPWSTR cmdLine) {
  // The class is this process's own "Dialog" (the platform's save dialog
  // has one of that name too; a process's own class comes first).
  if (!lk::RegisterAppClass(instance, kAlertClass, AlertProc)) return 1;
  // Freed also when the process is ended: its thread unwinds.
  auto alert = std::make_unique<Alert>();
  lstrcpynW(alert->text, cmdLine ? cmdLine : TEXT(""), kMaxText);
  alert->hwnd = lk::CreateAppWindow(instance, kAlertClass, TEXT(""), TEXT("OK"), TEXT("Dismiss"), alert.get());
  if (!alert->hwnd) return 1;
  return lk::RunMessageLoop();
}

}  // namespace phone::programs
