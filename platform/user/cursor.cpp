// SetCursor. The phone has no pointer; what the wait cursor shows is the
// phone's wait symbol: a small hourglass box in the middle of the screen.
// It is a window of the caller's thread in the band above every other (never
// activated), drawn as soon as it is shown, because a program that sets the
// wait cursor is busy and does not pump messages. Setting any other cursor
// (or NULL) takes it away, and so does the end of the process that set it:
// either way the window goes and the window manager exposes what it covered.
#include "gdi/objects_factory.h"
#include "kernel/kernel.h"
#include "user/families.h"
#include "user/user.h"

namespace user {
namespace {

const char16_t kWaitClass[] = u"ShellWaitSymbol";
constexpr WORD kWaitCursorId = 32514;  // IDC_WAIT
constexpr int kBox = 28;

struct Cursor {
  HCURSOR current = nullptr;
  HWND wait = nullptr;
  DWORD waitPid = 0;
};
Cursor& CursorState() {
  static Cursor k;
  return k;
}

void DrawWait(HWND hwnd, HDC dc) {
  RECT r{0, 0, kBox, kBox};
  HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
  FillRect(dc, &r, frame);
  RECT inner{1, 1, kBox - 1, kBox - 1};
  FillRect(dc, &inner, GetSysColorBrush(COLOR_WINDOW));
  HCURSOR hourglass = LoadCursorW(nullptr, IDC_WAIT);
  if (hourglass) DrawIconEx(dc, (kBox - 16) / 2, (kBox - 16) / 2, hourglass, 16, 16, 0, nullptr, DI_NORMAL);
}

LRESULT CALLBACK WaitProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      DrawWait(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool IsWaitCursor(HCURSOR c) {
  return c && gdi::IconResourceId(c) == kWaitCursorId && !gdi::IconModule(c);
}

void ShowWait() {
  Cursor& k = CursorState();
  if (WindowAlive(k.wait)) return;
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kWaitClass, u"", WS_POPUP,
                              (w - kBox) / 2, (h - kBox) / 2, kBox, kBox, nullptr, nullptr,
                              nullptr, nullptr);
  if (!hwnd) return;
  user::SetWindowBand(hwnd, user::Band::Menu);
  ShowWindow(hwnd, SW_SHOWNA);
  k.wait = hwnd;
  k.waitPid = kern::CurrentProcess();
  HDC dc = GetDC(hwnd);
  DrawWait(hwnd, dc);
  ReleaseDC(hwnd, dc);
  ValidateRect(hwnd, nullptr);
}

void HideWait() {
  Cursor& k = CursorState();
  HWND hwnd = k.wait;
  k.wait = nullptr;
  k.waitPid = 0;
  if (WindowAlive(hwnd)) DestroyWindow(hwnd);
}

}  // namespace

void RegisterCursorClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = WaitProc;
  wc.lpszClassName = kWaitClass;
  user::RegisterSystemClass(wc);
}

void ResetCursor() { CursorState() = Cursor(); }

void CursorProcessGone(DWORD pid) {
  // Its windows, the wait symbol among them, are gone already.
  if (CursorState().waitPid == pid) {
    CursorState().wait = nullptr;
    CursorState().waitPid = 0;
    CursorState().current = nullptr;
  }
}

bool WaitCursorShown() {
  return WindowAlive(CursorState().wait) && IsWaitCursor(CursorState().current);
}

}  // namespace user

using namespace user;

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  kern::Tick();
  Cursor& k = CursorState();
  HCURSOR previous = k.current;
  k.current = cursor;
  if (IsWaitCursor(cursor))
    ShowWait();
  else
    HideWait();
  return previous;
}

HCURSOR WINAPI GetCursor(void) {
  kern::Tick();
  return CursorState().current;
}
