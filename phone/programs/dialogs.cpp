// \Windows\dialogs.exe: a test fixture outside the Start menu. Started with
// "-dialog" it shows an owned dialog window (class DialogsBox) in front of
// its main window, as a program waiting on a question; the left soft key
// shows one too. The box closes on Action, the left soft key or Back; Back
// on the main window closes the program.
#include <memory>

#include <windows.h>

#include "phone/programs/builtin.h"
#include "phone/programs/look.h"

namespace phone::programs {
namespace {

constexpr const char16_t* kClass = u"Dialogs";
constexpr const char16_t* kBoxClass = u"DialogsBox";

// Shared by both windows. Each has its own record of key presses, so a press noted by one is not
// paired with a release that reaches the other.
struct Dialogs {
  HWND hwnd = NULL;
  HWND box = NULL;
  look::KeyPresses keys = {};
  look::KeyPresses boxKeys = {};
};

Dialogs* DialogsOf(HWND hwnd) { return reinterpret_cast<Dialogs*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// Keeps to one box at a time: a second request only brings the open one forward. If creation
// fails, box stays NULL and the next request tries again.
void ShowBox(Dialogs* d) {
  if (d->box && IsWindow(d->box)) {
    SetForegroundWindow(d->box);
    return;
  }
  // The box spans the screen less 8 pixels on either side and is centred vertically: a screen 176
  // wide gives a box 160 wide at x = 8.
  int w = GetSystemMetrics(SM_CXSCREEN);
  int h = GetSystemMetrics(SM_CYSCREEN);
  int boxH = look::TrayHeight() * 4;
  int top = (h - boxH) / 2;
  // Owned by the main window: it stays above it and goes with it.
  d->box = CreateWindowExW(0, kBoxClass, TEXT("Question"), WS_POPUP | WS_VISIBLE, 8, top, w - 16, boxH,
                           d->hwnd, NULL, reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(d->hwnd, GWLP_HINSTANCE)),
                           d);
  // boxKeys outlives each box, so presses left over from the previous one are dropped before the
  // new one handles keys.
  look::ForgetPresses(&d->boxKeys);
}

void PaintBox(HWND box, HDC hdc) {
  RECT r;
  GetClientRect(box, &r);
  HPEN edge = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
  HGDIOBJ oldPen = SelectObject(hdc, edge);
  HGDIOBJ oldBrush = SelectObject(hdc, GetSysColorBrush(COLOR_WINDOW));
  // One call draws both the one-pixel border, with the pen, and the white or themed inside, with
  // the brush.
  Rectangle(hdc, r.left, r.top, r.right, r.bottom);
  // The old pen must be back in place before edge is deleted, since GDI does not free an object
  // properly while it is selected. The system colour brush belongs to the system and is not
  // deleted.
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(edge);
  // Inset by one pixel so that the caption band leaves the border visible.
  RECT band = {r.left + 1, r.top + 1, r.right - 1, r.top + 1 + look::TitleHeight()};
  FillRect(hdc, &band, GetSysColorBrush(COLOR_ACTIVECAPTION));
  HFONT bold = look::MakeFont(look::TitleFontHeight(), true);
  HGDIOBJ old = SelectObject(hdc, bold);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_CAPTIONTEXT));
  RECT title = {band.left + 5, band.top, band.right - 5, band.bottom};
  DrawTextW(hdc, TEXT("Question"), -1, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(hdc, old);
  DeleteObject(bold);
  RECT body = {r.left + 6, band.bottom + 4, r.right - 6, r.bottom - 4};
  look::PaintCenteredText(hdc, body, TEXT("A dialog of Dialogs.\nPress Action to close it."),
                          look::BodyFontHeight(), false);
}

// Handles WM_DESTROY itself and passes the rest to DefWindowProcW, not to look::DefAppWindowProc,
// which ends the program when its window is destroyed. Closing the box therefore leaves the main
// window running.
LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Dialogs* d = reinterpret_cast<Dialogs*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_CREATE:
      look::KeepCreateParams(hwnd, lParam);
      return 0;
    case WM_KEYDOWN:
      if (d) look::NotePress(&d->boxKeys, wParam);
      return 0;
    case WM_KEYUP:
      if (d && look::TakeRelease(&d->boxKeys, wParam) &&
          (wParam == VK_TACTION || wParam == VK_TSOFT1 || wParam == VK_TBACK))
        DestroyWindow(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased: PaintBox covers the whole client area, and erasing first
      // would only flicker.
      return 1;
    case WM_PAINT:
      look::PaintWindow(hwnd, [hwnd](HDC hdc) { PaintBox(hwnd, hdc); });
      return 0;
    case WM_DESTROY:
      // Lets ShowBox create a new box next time. This also runs when the main window takes its
      // owned box down with it; the state is still alive then, as DialogsMain holds it until the
      // loop has ended.
      if (d && d->box == hwnd) d->box = NULL;
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK DialogsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Dialogs* d = DialogsOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      d = look::KeepCreateParams<Dialogs>(hwnd, lParam);
      d->hwnd = hwnd;
      return 0;
    case WM_KEYDOWN:
      if (d) look::NotePress(&d->keys, wParam);
      return 0;
    case WM_KEYUP:
      if (!d || !look::TakeRelease(&d->keys, wParam)) return 0;
      if (wParam == VK_TBACK)
        DestroyWindow(hwnd);
      else if (wParam == VK_TSOFT1)
        ShowBox(d);
      return 0;
    case WM_PAINT:
      // Painting needs nothing but the window handle, so the lambda captures that and not the
      // state.
      look::PaintWindow(hwnd, [hwnd](HDC hdc) {
        look::PaintFrame(hdc, hwnd, TEXT("Dialogs"));
        look::PaintCenteredText(hdc, look::ContentRect(hwnd), TEXT("Dialogs"), look::BodyFontHeight(), false);
      });
      return 0;
  }
  return look::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int DialogsMain(HINSTANCE instance, LPWSTR cmdLine) {
  // Both classes are registered up front, because the box may be wanted before the message loop
  // starts.
  if (!look::RegisterAppClass(instance, kClass, DialogsProc) ||
      !look::RegisterAppClass(instance, kBoxClass, BoxProc))
    return 1;
  // Freed also when the process is ended: its thread unwinds.
  std::unique_ptr<Dialogs> state(new Dialogs);
  Dialogs* d = state.get();
  HWND hwnd = look::CreateAppWindow(instance, kClass, TEXT("Dialogs"), TEXT("Dialog"), TEXT(""), d);
  int code = 1;
  if (hwnd) {
    // The option is found anywhere in the command line, even inside a longer word. This must
    // follow the creation of the main window, whose handle ShowBox uses as the owner.
    if (cmdLine && wcsstr(cmdLine, TEXT("-dialog"))) ShowBox(d);
    code = look::RunMessageLoop();
  }
  return code;
}

}  // namespace phone::programs
