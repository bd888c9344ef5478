// \Windows\cdial.exe: the dialer (class MSCDial). The home screen starts it
// with the digit that was pressed; it shows the number typed so far. Digits,
// star and pound add to it, Back deletes the last one (and closes once the
// number is empty), Talk (or the left soft key) calls: the number goes to
// the phone application (class MSCProg) through the shell's hand-over (see
// look.h: the registry value "MSCProg.<pid>" and the registered message
// "PhoneShellHandOver", wParam the dialer's process id), the phone comes to
// the front with the call and the dialer closes. A second start adds its
// digits to the running dialer.
#include <memory>

#include <windows.h>

#include "phone/programs/builtin.h"
#include "phone/programs/handover.h"
#include "phone/programs/look.h"

namespace phone::programs {
namespace {

constexpr const char16_t* kPhoneClass = u"MSCProg";
constexpr int kMaxDigits = 40;

struct Dialer {
  HWND hwnd = NULL;
  WCHAR number[kMaxDigits + 1] = {};
  look::KeyPresses keys = {};
};

Dialer* DialerOf(HWND hwnd) { return reinterpret_cast<Dialer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

bool Dialable(WCHAR c) { return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+'; }

// The character a keypad key dials, 0 for other keys.
WCHAR DigitChar(WPARAM vk) {
  if (vk >= '0' && vk <= '9') return static_cast<WCHAR>(vk);
  if (vk == VK_TSTAR) return '*';
  if (vk == VK_TPOUND) return '#';
  return 0;
}

void Add(Dialer* d, LPCWSTR digits) {
  int len = lstrlenW(d->number);
  for (LPCWSTR p = digits; p && *p && len < kMaxDigits; ++p)
    if (Dialable(*p)) d->number[len++] = *p;
  d->number[len] = 0;
  if (d->hwnd) InvalidateRect(d->hwnd, NULL, FALSE);
}

void Talk(Dialer* d) {
  if (!d->number[0]) return;
  if (!handover::ToRunning(kPhoneClass, d->number)) {
    MessageBeep(MB_ICONHAND);
    return;
  }
  DestroyWindow(d->hwnd);
}

void Paint(Dialer* d, HDC hdc) {
  look::PaintFrame(hdc, d->hwnd, TEXT("Phone"));
  RECT area = look::ContentRect(d->hwnd);
  int h = look::TrayHeight() * 2;
  RECT field = {area.left + 6, area.top + 10, area.right - 6, area.top + 10 + h};
  HPEN edge = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ oldPen = SelectObject(hdc, edge);
  HGDIOBJ oldBrush = SelectObject(hdc, GetSysColorBrush(COLOR_WINDOW));
  RoundRect(hdc, field.left, field.top, field.right, field.bottom, 6, 6);
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(edge);
  // The number, smaller when it grows long.
  int len = lstrlenW(d->number);
  int px = len > 14 ? look::BodyFontHeight() + 2 : look::TrayHeight();
  HFONT font = look::MakeFont(px, true);
  HGDIOBJ old = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  RECT text = {field.left + 6, field.top, field.right - 6, field.bottom};
  DrawTextW(hdc, d->number, -1, &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(hdc, old);
  DeleteObject(font);
  RECT hint = {area.left + 6, field.bottom + 8, area.right - 6, area.bottom - 4};
  look::PaintCenteredText(hdc, hint, TEXT("Press Talk to call"), look::BodyFontHeight(), false);
}

LRESULT CALLBACK DialerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Dialer* d = DialerOf(hwnd);
  if (d && msg == handover::Message()) {
    WCHAR more[kMaxDigits + 1];
    if (handover::Take(kDialerClass, wParam, more, kMaxDigits + 1)) Add(d, more);
    SetForegroundWindow(hwnd);
    return 0;
  }
  switch (msg) {
    case WM_CREATE:
      d = look::KeepCreateParams<Dialer>(hwnd, lParam);
      d->hwnd = hwnd;
      return 0;
    case WM_KEYDOWN: {
      if (!d) return 0;
      look::NotePress(&d->keys, wParam);
      WCHAR c[2] = {DigitChar(wParam), 0};
      if (c[0] && !(lParam & (LPARAM(1) << 30))) Add(d, c);
      return 0;
    }
    case WM_KEYUP:
      if (!d) return 0;
      if (!look::TakeRelease(&d->keys, wParam)) {
        // A digit pressed while the dialer was starting: its press went to
        // the home screen, which forgot it when this window came in front.
        // The release is all that reaches here, and the digit counts.
        WCHAR c[2] = {DigitChar(wParam), 0};
        if (c[0]) Add(d, c);
        return 0;
      }
      if (wParam == VK_TBACK) {
        int len = lstrlenW(d->number);
        if (len == 0) {
          DestroyWindow(hwnd);
        } else {
          d->number[len - 1] = 0;
          InvalidateRect(hwnd, NULL, FALSE);
        }
      } else if (wParam == VK_TTALK || wParam == VK_TSOFT1) {
        Talk(d);
      }
      return 0;
    case WM_PAINT:
      look::PaintWindow(hwnd, d, Paint);
      return 0;
  }
  return look::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int DialerMain(HINSTANCE instance, LPWSTR cmdLine) {
  if (handover::ToRunning(kDialerClass, cmdLine)) return 0;
  handover::Clear(kDialerClass);
  if (!look::RegisterAppClass(instance, kDialerClass, DialerProc)) return 1;
  // Freed also when the process is ended: its thread unwinds.
  std::unique_ptr<Dialer> state(new Dialer);
  Dialer* d = state.get();
  Add(d, cmdLine);
  HWND hwnd = look::CreateAppWindow(instance, kDialerClass, TEXT("Phone"), TEXT("Call"), TEXT(""), d);
  int code = 1;
  if (hwnd) code = look::RunMessageLoop();
  return code;
}

}  // namespace phone::programs
