// \Windows\stubborn.exe: a test fixture outside the Start menu. Its window
// ignores WM_CLOSE, as a program that will not be asked to go; only Back
// (its own user) or a forced close ends it.
#include <memory>

#include <windows.h>

#include "phone/programs/builtin.h"
#include "phone/programs/look.h"

namespace phone::programs {
namespace {

constexpr const char16_t* kClass = u"Stubborn";

struct Stubborn {
  HWND hwnd = NULL;
  int closesIgnored = 0;
  look::KeyPresses keys = {};
};

Stubborn* StubbornOf(HWND hwnd) { return reinterpret_cast<Stubborn*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

LRESULT CALLBACK StubbornProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Stubborn* s = StubbornOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      s = look::KeepCreateParams<Stubborn>(hwnd, lParam);
      s->hwnd = hwnd;
      return 0;
    case WM_CLOSE:
      if (s) {
        ++s->closesIgnored;
        InvalidateRect(hwnd, NULL, FALSE);
      }
      return 0;
    case WM_KEYDOWN:
      if (s) look::NotePress(&s->keys, wParam);
      return 0;
    case WM_KEYUP:
      if (s && look::TakeRelease(&s->keys, wParam) && wParam == VK_TBACK) DestroyWindow(hwnd);
      return 0;
    case WM_PAINT:
      look::PaintWindow(hwnd, s, [hwnd](Stubborn* s, HDC hdc) {
        look::PaintFrame(hdc, hwnd, TEXT("Stubborn"));
        WCHAR text[96];
        wsprintfW(text, TEXT("Stubborn\n\nClose requests ignored: %d"), s->closesIgnored);
        look::PaintCenteredText(hdc, look::ContentRect(hwnd), text, look::BodyFontHeight(), false);
      });
      return 0;
  }
  // WM_CLOSE never gets here: it is ignored above.
  return look::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int StubbornMain(HINSTANCE instance, LPWSTR) {
  if (!look::RegisterAppClass(instance, kClass, StubbornProc)) return 1;
  // Freed also when the process is ended: its thread unwinds.
  std::unique_ptr<Stubborn> state(new Stubborn);
  Stubborn* s = state.get();
  HWND hwnd = look::CreateAppWindow(instance, kClass, TEXT("Stubborn"), TEXT(""), TEXT(""), s);
  int code = 1;
  if (hwnd) code = look::RunMessageLoop();
  return code;
}

}  // namespace phone::programs
