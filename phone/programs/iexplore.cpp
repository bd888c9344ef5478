// \Windows\iexplore.exe: Internet Explorer. The shell starts it for :MSPIE
// (the home page) and for .url and .htm documents (their path in quotes). It
// shows the address it was given: a .url file's URL= line, a page's file
// address, or what the command line names. The phone has no network, so the
// page itself says it cannot be shown offline. One browser runs: a second
// start hands its address to the first (handover::ToRunning). Back
// closes; the left soft key goes to the home page.
#include <memory>
#include <vector>

#include <windows.h>

#include "phone/programs/builtin.h"
#include "phone/programs/handover.h"
#include "phone/programs/look.h"

namespace phone::programs {
namespace {

constexpr const char16_t* kClass = u"IExplore";
constexpr const char16_t* kHomePage = u"http://www.msn.com/";
constexpr int kAddressChars = 1024;

struct Browser {
  HWND hwnd = NULL;
  WCHAR address[kAddressChars] = {};
  look::KeyPresses keys = {};
};

Browser* BrowserOf(HWND hwnd) { return reinterpret_cast<Browser*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

bool EndsWith(LPCWSTR s, LPCWSTR tail) {
  int n = lstrlenW(s), m = lstrlenW(tail);
  return n >= m && lstrcmpiW(s + n - m, tail) == 0;
}

// The URL= line of an Internet shortcut ([InternetShortcut] URL=...).
bool ReadUrlFile(LPCWSTR path, LPWSTR out, int size) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  char bytes[4096];
  DWORD got = 0;
  BOOL ok = ReadFile(file, bytes, sizeof(bytes) - 1, &got, NULL);
  CloseHandle(file);
  if (!ok) return false;
  bytes[got] = 0;
  for (DWORD i = 0; i + 4 <= got; ++i) {
    bool lineStart = i == 0 || bytes[i - 1] == '\n' || bytes[i - 1] == '\r';
    if (!lineStart) continue;
    if ((bytes[i] == 'U' || bytes[i] == 'u') && (bytes[i + 1] == 'R' || bytes[i + 1] == 'r') &&
        (bytes[i + 2] == 'L' || bytes[i + 2] == 'l') && bytes[i + 3] == '=') {
      DWORD start = i + 4, end = start;
      while (end < got && bytes[end] != '\r' && bytes[end] != '\n') ++end;
      int chars = MultiByteToWideChar(CP_UTF8, 0, bytes + start, static_cast<int>(end - start), out, size - 1);
      if (chars <= 0) chars = 0;
      out[chars] = 0;
      return chars > 0;
    }
  }
  return false;
}

void Navigate(Browser* b, LPCWSTR what) {
  WCHAR target[kAddressChars];
  look::UnquoteArgument(what, target, kAddressChars);
  if (!target[0] || lstrcmpiW(target, TEXT(":MSPIE")) == 0) {
    lstrcpynW(b->address, kHomePage, kAddressChars);
  } else if (EndsWith(target, TEXT(".url"))) {
    if (!ReadUrlFile(target, b->address, kAddressChars)) lstrcpynW(b->address, target, kAddressChars);
  } else if (target[0] == '\\') {
    wsprintfW(b->address, TEXT("file://%s"), target);
  } else {
    lstrcpynW(b->address, target, kAddressChars);
  }
  if (b->hwnd) InvalidateRect(b->hwnd, NULL, FALSE);
}

void Paint(Browser* b, HDC hdc) {
  look::PaintFrame(hdc, b->hwnd, TEXT("Internet Explorer"));
  RECT area = look::ContentRect(b->hwnd);
  FillRect(hdc, &area, GetSysColorBrush(COLOR_WINDOW));
  // The address bar.
  int barH = look::ListRowHeight();
  RECT bar = {area.left + 3, area.top + 3, area.right - 3, area.top + 3 + barH};
  HPEN edge = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ oldPen = SelectObject(hdc, edge);
  HGDIOBJ oldBrush = SelectObject(hdc, GetSysColorBrush(COLOR_WINDOW));
  Rectangle(hdc, bar.left, bar.top, bar.right, bar.bottom);
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(edge);
  HFONT font = look::MakeFont(look::BodyFontHeight() - 1, false);
  HGDIOBJ old = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  RECT text = {bar.left + 4, bar.top, bar.right - 4, bar.bottom};
  DrawTextW(hdc, b->address, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(hdc, old);
  DeleteObject(font);
  RECT page = {area.left + 8, bar.bottom + 8, area.right - 8, area.bottom - 8};
  look::PaintCenteredText(hdc, page, TEXT("The page cannot be shown: the phone is not connected."),
                          look::BodyFontHeight(), false);
}

LRESULT CALLBACK BrowserProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Browser* b = BrowserOf(hwnd);
  if (b && msg == handover::Message()) {
    WCHAR target[kAddressChars];
    if (handover::Take(kClass, wParam, target, kAddressChars)) Navigate(b, target);
    SetForegroundWindow(hwnd);
    return 0;
  }
  switch (msg) {
    case WM_CREATE:
      b = look::KeepCreateParams<Browser>(hwnd, lParam);
      b->hwnd = hwnd;
      return 0;
    case WM_KEYDOWN:
      if (b) look::NotePress(&b->keys, wParam);
      return 0;
    case WM_KEYUP:
      if (!b || !look::TakeRelease(&b->keys, wParam)) return 0;
      if (wParam == VK_TBACK)
        DestroyWindow(hwnd);
      else if (wParam == VK_TSOFT1)
        Navigate(b, kHomePage);
      return 0;
    case WM_PAINT:
      look::PaintWindow(hwnd, b, Paint);
      return 0;
  }
  return look::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int BrowserMain(HINSTANCE instance, LPWSTR cmdLine) {
  // The address travels whole (a .url path, :MSPIE or a web address).
  WCHAR given[kAddressChars];
  lstrcpynW(given, cmdLine ? cmdLine : TEXT(""), kAddressChars);
  if (handover::ToRunning(kClass, given[0] ? given : TEXT(":MSPIE"))) return 0;
  handover::Clear(kClass);
  if (!look::RegisterAppClass(instance, kClass, BrowserProc)) return 1;
  // Freed also when the process is ended: its thread unwinds.
  std::unique_ptr<Browser> state(new Browser);
  Browser* b = state.get();
  Navigate(b, given);
  HWND hwnd = look::CreateAppWindow(instance, kClass, TEXT("Internet Explorer"), TEXT("Home"), TEXT(""), b);
  int code = 1;
  if (hwnd) code = look::RunMessageLoop();
  return code;
}

}  // namespace phone::programs
