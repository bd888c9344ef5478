// \Windows\calendar.exe: Calendar. Shows the month of today's date with the
// day marked; Left and Right move by a day, Up and Down by a week, Back
// closes. It keeps a cache of the month's appointments in memory, which it
// gives back on WM_HIBERNATE.
#include <memory>

#include <windows.h>

#include "phone/programs/builtin.h"
#include "phone/programs/look.h"

namespace phone::programs {
namespace {

// Draws a month grid around one marked day and moves that day with the arrow keys. The SYSTEMTIME
// in Calendar is the only date kept: CalendarProc changes it through MoveDays or reloads it from
// the clock, and Paint works out the heading, first weekday and month length from it each time.
// Stepping over a month's end therefore switches the month shown with no further bookkeeping.
// CalendarMain owns the state and must fill in the date before the window exists.
constexpr const char16_t* kClass = u"Calendar";
constexpr SIZE_T kCacheBytes = 192 * 1024;

struct Calendar {
  HWND hwnd = NULL;
  SYSTEMTIME day = {};  // the marked day
  HLOCAL cache = NULL;
  look::KeyPresses keys = {};
};

Calendar* CalendarOf(HWND hwnd) { return reinterpret_cast<Calendar*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be at least 1; a 0 would index before the table.
int DaysIn(int y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : days[(m - 1) % 12];
}

// 0 = Sunday (Zeller's congruence, Gregorian calendar).
int Weekday(int y, int m, int d) {
  // The formula counts January and February as months 13 and 14 of the year before, which puts the
  // leap day at the end of its year.
  if (m < 3) {
    m += 12;
    --y;
  }
  int k = y % 100, j = y / 100;
  // Adding 5 * j, equal to -2 * j modulo 7, keeps the sum from going negative. For 1 March 2024: 1
  // + 10 + 24 + 6 + 5 + 100 = 146, h is 6, and the shift below makes it 5, Friday.
  int h = (d + 13 * (m + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 = Saturday
  return (h + 6) % 7;
}

// Backwards, the month steps first and then lends its length: 3 March 2024 less 7 is day -4, plus
// February's 29 gives the 25th. Forwards, the current month's length comes off before the step: 28
// December plus 7 is 35, less 31 gives 4 January of the next year.
void MoveDays(SYSTEMTIME* t, int delta) {
  int y = t->wYear, m = t->wMonth, d = t->wDay + delta;
  while (d < 1) {
    if (--m < 1) {
      m = 12;
      --y;
    }
    d += DaysIn(y, m);
  }
  while (d > DaysIn(y, m)) {
    d -= DaysIn(y, m);
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
  t->wYear = static_cast<WORD>(y);
  t->wMonth = static_cast<WORD>(m);
  t->wDay = static_cast<WORD>(d);
  t->wDayOfWeek = static_cast<WORD>(Weekday(y, m, d));
}

void Paint(Calendar* cal, HDC hdc) {
  look::PaintFrame(hdc, cal->hwnd, TEXT("Calendar"));
  RECT area = look::ContentRect(cal->hwnd);
  static const LPCWSTR kMonths[12] = {TEXT("January"), TEXT("February"), TEXT("March"),
                                      TEXT("April"),   TEXT("May"),      TEXT("June"),
                                      TEXT("July"),    TEXT("August"),   TEXT("September"),
                                      TEXT("October"), TEXT("November"), TEXT("December")};
  static const LPCWSTR kDays[7] = {TEXT("S"), TEXT("M"), TEXT("T"), TEXT("W"), TEXT("T"), TEXT("F"), TEXT("S")};
  WCHAR heading[64];
  wsprintfW(heading, TEXT("%s %d"), kMonths[(cal->day.wMonth + 11) % 12], cal->day.wYear);
  int rowH = look::ListRowHeight() - 2;
  HFONT bold = look::MakeFont(look::BodyFontHeight(), true);
  HFONT font = look::MakeFont(look::BodyFontHeight() - 1, false);
  HGDIOBJ old = SelectObject(hdc, bold);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  RECT h = {area.left, area.top + 2, area.right, area.top + 2 + rowH};
  DrawTextW(hdc, heading, -1, &h, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  int width = area.right - area.left;
  int cellW = (width - 8) / 7;
  // The pixels left over by the division are split between both sides: a width of 240 gives cells
  // of 33 and a left margin of 4.
  int left = area.left + (width - cellW * 7) / 2;
  int y = h.bottom + 2;
  SelectObject(hdc, font);
  SetTextColor(hdc, GetSysColor(COLOR_ACTIVECAPTION));
  for (int c = 0; c < 7; ++c) {
    RECT cell = {left + c * cellW, y, left + (c + 1) * cellW, y + rowH};
    DrawTextW(hdc, kDays[c], -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  y += rowH;
  RECT rule = {left, y, left + 7 * cellW, y + 1};
  FillRect(hdc, &rule, GetSysColorBrush(COLOR_BTNSHADOW));
  y += 2;
  int first = Weekday(cal->day.wYear, cal->day.wMonth, 1);
  int days = DaysIn(cal->day.wYear, cal->day.wMonth);
  for (int d = 1; d <= days; ++d) {
    // Slots count from the Sunday of the first row. In March 2024 first is 5, so the 1st falls in
    // column 5 and the 3rd, slot 7, starts the second row. The highest possible slot is 36, so a
    // month can need six rows.
    int slot = first + d - 1;
    RECT cell = {left + (slot % 7) * cellW, y + (slot / 7) * rowH, left + (slot % 7 + 1) * cellW,
                 y + (slot / 7 + 1) * rowH};
    bool marked = d == cal->day.wDay;
    if (marked) {
      RECT mark = {cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
      FillRect(hdc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    SetTextColor(hdc, marked ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
    WCHAR num[4];
    wsprintfW(num, TEXT("%d"), d);
    DrawTextW(hdc, num, -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(hdc, old);
  DeleteObject(bold);
  DeleteObject(font);
}

LRESULT CALLBACK CalendarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Calendar* cal = CalendarOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      cal = look::KeepCreateParams<Calendar>(hwnd, lParam);
      cal->hwnd = hwnd;
      return 0;
    case WM_HIBERNATE:
      if (cal && cal->cache) {
        LocalFree(cal->cache);
        cal->cache = NULL;
      }
      return 0;
    case WM_KEYDOWN: {
      if (!cal) return 0;
      look::NotePress(&cal->keys, wParam);
      // Auto-repeat is not filtered out, so holding an arrow key keeps the day moving.
      int delta = wParam == VK_TLEFT ? -1 : wParam == VK_TRIGHT ? 1 : wParam == VK_TUP ? -7 : wParam == VK_TDOWN ? 7 : 0;
      if (delta) {
        MoveDays(&cal->day, delta);
        InvalidateRect(hwnd, NULL, FALSE);
      }
      return 0;
    }
    case WM_KEYUP:
      if (!cal || !look::TakeRelease(&cal->keys, wParam)) return 0;
      if (wParam == VK_TBACK) {
        DestroyWindow(hwnd);
      } else if (wParam == VK_TSOFT1) {
        GetLocalTime(&cal->day);
        InvalidateRect(hwnd, NULL, FALSE);
      }
      return 0;
    case WM_PAINT:
      look::PaintWindow(hwnd, cal, Paint);
      return 0;
  }
  return look::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int CalendarMain(HINSTANCE instance, LPWSTR) {
  if (!look::RegisterAppClass(instance, kClass, CalendarProc)) return 1;
  // Freed also when the process is ended: its thread unwinds.
  std::unique_ptr<Calendar> state(new Calendar);
  Calendar* cal = state.get();
  // Must come before the window is created: painting a zeroed date would ask DaysIn for month 0.
  GetLocalTime(&cal->day);
  cal->cache = LocalAlloc(LPTR, kCacheBytes);
  HWND hwnd = look::CreateAppWindow(instance, kClass, TEXT("Calendar"), TEXT("Today"), TEXT(""), cal);
  int code = 1;
  if (hwnd) code = look::RunMessageLoop();
  // Still set only if no WM_HIBERNATE has freed the cache; a failed allocation also leaves NULL
  // here.
  if (cal->cache) LocalFree(cal->cache);
  return code;
}

}  // namespace phone::programs
