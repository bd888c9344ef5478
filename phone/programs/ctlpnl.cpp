// \Windows\ctlpnl.exe: Settings (the shell starts it for :MSSettings). A
// numbered list of setting pages; Action or a digit opens one, which shows
// its name; Back returns to the list and then closes.
#include <memory>

#include <windows.h>

#include "phone/programs/builtin.h"
#include "phone/programs/look.h"

namespace phone::programs {
namespace {

constexpr const char16_t* kClass = u"Settings";

const LPCWSTR kPages[] = {
    TEXT("Phone"),           TEXT("Sounds"),           TEXT("Profiles"),
    TEXT("Home Screen"),     TEXT("Date and Time"),    TEXT("Power Management"),
    TEXT("Regional Settings"), TEXT("Owner Information"), TEXT("Security"),
    TEXT("Data Connections"), TEXT("Remove Programs"),  TEXT("Accessibility"),
    TEXT("About"),
};
// Counted from the array, so a page added to or taken from kPages changes the wrap-around, the
// digit check and the painted list with it.
constexpr int kPageCount = sizeof(kPages) / sizeof(kPages[0]);

// The state of one run, owned by SettingsMain. The sign of page is the mode: Paint and the key
// handling both branch on it. selected is left alone while a page is open, so closing the page
// returns to the same row.
struct Settings {
  HWND hwnd = NULL;
  int selected = 0;
  int first = 0;
  int page = -1;  // the page shown, -1: the list
  look::KeyPresses keys = {};
};

Settings* SettingsOf(HWND hwnd) { return reinterpret_cast<Settings*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// Switches between the list (-1) and a page. page is used unchecked as an index into kPages when
// painting, so a caller must pass -1 or 0 to kPageCount - 1. Only the labels are set here; what
// the soft keys do is decided in SettingsProc, and the two must be changed together.
void Open(Settings* s, int page) {
  s->page = page;
  if (page >= 0)
    look::SetSoftKeys(s->hwnd, TEXT("Done"), TEXT("Cancel"));
  else
    look::SetSoftKeys(s->hwnd, TEXT("Select"), TEXT("Done"));
  InvalidateRect(s->hwnd, NULL, FALSE);
}

void Paint(Settings* s, HDC hdc) {
  look::PaintFrame(hdc, s->hwnd, s->page < 0 ? TEXT("Settings") : kPages[s->page]);
  RECT area = look::ContentRect(s->hwnd);
  if (s->page >= 0) {
    FillRect(hdc, &area, GetSysColorBrush(COLOR_WINDOW));
    look::PaintCenteredText(hdc, area, kPages[s->page], look::BodyFontHeight() + 2, true);
    return;
  }
  look::ListRow rows[kPageCount];
  for (int i = 0; i < kPageCount; ++i) rows[i] = {kPages[i], NULL, false};
  // Scrolling is settled at paint time because the number of rows that fit depends on the content
  // area. The result is kept in first as the starting point for the next paint.
  s->first = look::ListScrollTo(s->selected, s->first, kPageCount, look::ListRowsVisible(area));
  look::PaintList(hdc, area, rows, kPageCount, s->selected, s->first, true, false);
}

LRESULT CALLBACK SettingsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Settings* s = SettingsOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      s = look::KeepCreateParams<Settings>(hwnd, lParam);
      s->hwnd = hwnd;
      return 0;
    case WM_KEYDOWN:
      if (!s) return 0;
      look::NotePress(&s->keys, wParam);
      if (s->page < 0 && (wParam == VK_TUP || wParam == VK_TDOWN)) {
        // Up adds kPageCount - 1 instead of subtracting 1, so the value never goes negative. With
        // 13 pages, Up on row 0 gives 12 % 13 = 12, and Down on row 12 gives 13 % 13 = 0.
        s->selected = (s->selected + (wParam == VK_TUP ? kPageCount - 1 : 1)) % kPageCount;
        InvalidateRect(hwnd, NULL, FALSE);
      }
      return 0;
    case WM_KEYUP:
      if (!s || !look::TakeRelease(&s->keys, wParam)) return 0;
      if (s->page >= 0) {
        if (wParam == VK_TBACK || wParam == VK_TSOFT1 || wParam == VK_TSOFT2) Open(s, -1);
      } else if (wParam == VK_TBACK || wParam == VK_TSOFT2) {
        DestroyWindow(hwnd);
      } else if (wParam == VK_TACTION || wParam == VK_TSOFT1) {
        Open(s, s->selected);
      } else if (int d = look::DigitOf(wParam)) {
        // Digits count from 1 and rows from 0: 3 opens kPages[2], "Profiles". A result of 0 from
        // DigitOf does not get here.
        if (d <= kPageCount) {
          s->selected = d - 1;
          Open(s, d - 1);
        }
      }
      return 0;
    case WM_PAINT:
      look::PaintWindow(hwnd, s, Paint);
      return 0;
  }
  return look::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int SettingsMain(HINSTANCE instance, LPWSTR) {
  if (!look::RegisterAppClass(instance, kClass, SettingsProc)) return 1;
  // Freed also when the process is ended: its thread unwinds.
  std::unique_ptr<Settings> state(new Settings);
  Settings* s = state.get();
  // The state travels as the creation parameter and is picked up in WM_CREATE. It has to outlive
  // the window, which is why the message loop runs inside its scope.
  HWND hwnd = look::CreateAppWindow(instance, kClass, TEXT("Settings"), TEXT("Select"), TEXT("Done"), s);
  int code = 1;
  if (hwnd) code = look::RunMessageLoop();
  return code;
}

}  // namespace phone::programs
