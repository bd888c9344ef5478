// The keypad lock. The lock key 0xC6 locks the keypad (the device's own
// reaction, OnSystemKey, installed as the window manager's system-key
// handler): the home screen is raised and \Windows\keylock.exe puts its
// untitled KeyLock window in front of it. While locked, every key goes to
// the foreground window: this one, or the phone application during a call
// (when the call ends the phone hides and this window is in front again).
// The left soft key ("Unlock") and then star unlock: the lock window goes and
// the home screen is in front again. Any other key between the two starts
// the sequence over.
//
// The lock state itself belongs to the window manager; this file is the
// one place outside the platform that sets it (user::SetKeypadLocked), as
// the real shell does through its private interface.
#include <memory>

#include <windows.h>

#include "kernel/kernel.h"
#include "phone/programs/builtin.h"
#include "phone/programs/look.h"
#include "user/user.h"

namespace phone::programs {
namespace {

struct KeyLock {
  HWND hwnd = NULL;
  bool armed = false;  // the left soft key was pressed: star unlocks
  look::KeyPresses keys = {};
};

KeyLock* LockOf(HWND hwnd) { return reinterpret_cast<KeyLock*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void BringHomeForward() {
  HWND home = GetDesktopWindow();
  if (home && IsWindowVisible(home)) SetForegroundWindow(home);
}

void Unlock(KeyLock* lock) {
  user::SetKeypadLocked(false);
  BringHomeForward();
  DestroyWindow(lock->hwnd);
}

void Arm(KeyLock* lock, bool armed) {
  if (lock->armed == armed) return;
  lock->armed = armed;
  look::SetSoftKeys(lock->hwnd, armed ? TEXT("") : TEXT("Unlock"), TEXT(""));
  InvalidateRect(lock->hwnd, NULL, FALSE);
}

// While locked the lock window stays in front of every program: one that
// comes forward (started by the system, or by a script) would otherwise
// take the keys while the hotkeys are off, and the phone could be neither
// used nor unlocked. The phone application during a call and a system
// alert may stand above it; when they go, the lock window is in front again.
constexpr UINT_PTR kReassertTimer = 1;
constexpr UINT kReassertMs = 250;

bool MayStandAboveTheLock(HWND hwnd) {
  WCHAR cls[32] = {};
  if (!hwnd || !GetClassNameW(hwnd, cls, 32)) return true;
  if (lstrcmpiW(cls, TEXT("MSCProg")) == 0) return true;
  return lstrcmpiW(cls, TEXT("Dialog")) == 0 && GetParent(hwnd) == NULL;
}

void Reassert(KeyLock* lock) {
  if (!user::KeypadLocked()) return;
  HWND front = GetForegroundWindow();
  if (front == lock->hwnd || MayStandAboveTheLock(front)) return;
  SetForegroundWindow(lock->hwnd);
}

void PaintPadlock(HDC hdc, int cx, int top, int size) {
  COLORREF ink = RGB(255, 255, 255);
  // The shackle: a thick rounded arch, then the body over its lower half.
  HPEN thick = CreatePen(PS_SOLID, size / 8 > 1 ? size / 8 : 2, ink);
  HGDIOBJ oldPen = SelectObject(hdc, thick);
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
  int half = size * 3 / 10;
  RoundRect(hdc, cx - half, top, cx + half, top + size * 7 / 10, half * 2, half * 2);
  SelectObject(hdc, oldPen);
  DeleteObject(thick);
  HBRUSH body = CreateSolidBrush(ink);
  HPEN none = static_cast<HPEN>(GetStockObject(NULL_PEN));
  SelectObject(hdc, none);
  SelectObject(hdc, body);
  int bodyTop = top + size * 4 / 10;
  RoundRect(hdc, cx - size / 2, bodyTop, cx + size / 2, top + size, 6, 6);
  // The keyhole.
  HBRUSH hole = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
  SelectObject(hdc, hole);
  int hy = bodyTop + (top + size - bodyTop) / 3;
  Ellipse(hdc, cx - size / 12 - 1, hy, cx + size / 12 + 1, hy + size / 6);
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(body);
  DeleteObject(hole);
}

void Paint(KeyLock* lock, HDC hdc) {
  RECT r;
  GetClientRect(lock->hwnd, &r);
  COLORREF cap = GetSysColor(COLOR_ACTIVECAPTION);
  COLORREF deep = RGB(GetRValue(cap) / 3, GetGValue(cap) / 3, GetBValue(cap) / 3);
  TRIVERTEX v[2] = {};
  v[0].x = r.left;
  v[0].y = r.top;
  v[0].Red = static_cast<COLOR16>(GetRValue(cap) << 8);
  v[0].Green = static_cast<COLOR16>(GetGValue(cap) << 8);
  v[0].Blue = static_cast<COLOR16>(GetBValue(cap) << 8);
  v[1].x = r.right;
  v[1].y = r.bottom;
  v[1].Red = static_cast<COLOR16>(GetRValue(deep) << 8);
  v[1].Green = static_cast<COLOR16>(GetGValue(deep) << 8);
  v[1].Blue = static_cast<COLOR16>(GetBValue(deep) << 8);
  GRADIENT_RECT g = {0, 1};
  GradientFill(hdc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);

  int width = r.right - r.left;
  int size = width / 5;
  int top = r.top + (r.bottom - r.top) / 5;
  PaintPadlock(hdc, width / 2, top, size);

  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, RGB(255, 255, 255));
  HFONT big = look::MakeFont(look::BodyFontHeight() + 3, true);
  HGDIOBJ old = SelectObject(hdc, big);
  RECT line = {r.left + 8, top + size + 12, r.right - 8, top + size + 12 + look::TrayHeight()};
  DrawTextW(hdc, TEXT("Keypad locked"), -1, &line, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  HFONT small = look::MakeFont(look::BodyFontHeight(), false);
  SelectObject(hdc, small);
  RECT hint = {r.left + 8, line.bottom + 2, r.right - 8, line.bottom + 2 + 2 * look::TrayHeight()};
  DrawTextW(hdc, lock->armed ? TEXT("Now press * to unlock") : TEXT("Press Unlock, then *"), -1, &hint,
            DT_CENTER | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(hdc, old);
  DeleteObject(big);
  DeleteObject(small);
}

LRESULT CALLBACK KeyLockProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  KeyLock* lock = LockOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      lock = look::KeepCreateParams<KeyLock>(hwnd, lParam);
      lock->hwnd = hwnd;
      return 0;
    case WM_KEYDOWN:
      if (!lock) return 0;
      look::NotePress(&lock->keys, wParam);
      if (wParam != VK_TSOFT1 && !(wParam == VK_TSTAR && lock->armed)) Arm(lock, false);
      return 0;
    case WM_KEYUP:
      if (!lock || !look::TakeRelease(&lock->keys, wParam)) return 0;
      if (wParam == VK_TSOFT1)
        Arm(lock, true);
      else if (wParam == VK_TSTAR && lock->armed)
        Unlock(lock);
      return 0;
    case WM_ACTIVATE:
      // Looked at a moment later: the window in front then is the one that
      // took the foreground, not one on its way.
      if (lock && LOWORD(wParam) == WA_INACTIVE) SetTimer(hwnd, kReassertTimer, kReassertMs, NULL);
      break;
    case WM_TIMER:
      if (wParam == kReassertTimer) {
        KillTimer(hwnd, kReassertTimer);
        if (lock) Reassert(lock);
        // Something that may stand above the lock is in front: look again,
        // for whatever comes forward once it has gone.
        if (lock && user::KeypadLocked() && GetForegroundWindow() != hwnd)
          SetTimer(hwnd, kReassertTimer, kReassertMs, NULL);
      }
      return 0;
    case WM_CLOSE:
      return 0;  // only the keys unlock
    case WM_PAINT:
      look::PaintWindow(hwnd, lock, Paint);
      return 0;
  }
  return look::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

bool LockKeypad() {
  if (user::KeypadLocked()) return false;
  user::SetKeypadLocked(true);
  BringHomeForward();
  HWND running = FindWindowW(kKeyLockClass, NULL);
  if (running) {
    SetForegroundWindow(running);
  } else {
    DWORD err = 0;
    if (!kern::StartProcess(kKeyLockPath, u"", &err))
      kern::DebugLine("keylock: cannot start the lock window (error " + std::to_string(err) + ")");
  }
  return true;
}

bool OnSystemKey(BYTE vk, bool down, bool physical) {
  if (vk != 0xC6) return false;
  if (down) LockKeypad();
  return true;
}

void InstallKeypadLock() { user::SetSystemKeyHandler(OnSystemKey); }

int KeyLockMain(HINSTANCE instance, LPWSTR) {
  HWND running = FindWindowW(kKeyLockClass, NULL);
  if (running) {
    SetForegroundWindow(running);
    return 0;
  }
  // Started by itself (not by the lock key): it locks all the same.
  if (!user::KeypadLocked()) {
    user::SetKeypadLocked(true);
    BringHomeForward();
  }
  if (!look::RegisterAppClass(instance, kKeyLockClass, KeyLockProc)) return 1;
  // Freed also when the process is ended: its thread unwinds.
  std::unique_ptr<KeyLock> state(new KeyLock);
  KeyLock* lock = state.get();
  HWND hwnd = look::CreateAppWindow(instance, kKeyLockClass, TEXT(""), TEXT("Unlock"), TEXT(""), lock);
  int code = 1;
  if (hwnd) code = look::RunMessageLoop();
  // Ended some other way than by the keys (a reboot ends it with the rest).
  if (user::KeypadLocked() && !FindWindowW(kKeyLockClass, NULL)) user::SetKeypadLocked(false);
  return code;
}

}  // namespace phone::programs
