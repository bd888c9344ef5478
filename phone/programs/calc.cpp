// \Windows\calc.exe: Calculator, worked with the keypad: digits enter a
// number, # the decimal point, * picks the operator (each further * in a row
// turns + into -, x and / and round again), Action gives the result, Back
// deletes the last digit (and closes once there is nothing left), the left
// soft key clears. It keeps a tape of its results in memory, which it gives
// back on WM_HIBERNATE.
#include <memory>

#include <windows.h>

#include "phone/programs/builtin.h"
#include "phone/programs/look.h"

namespace phone::programs {
namespace {

// Runs a four-function calculator in one window, whose whole state is a Calculator owned by
// CalculatorMain and reached from the window procedure through the window's user data. Presses go
// to Digit and Star, releases to Equals, Clear and Erase, and the window is then repainted from
// the state. Sums are worked strictly left to right: acc holds the value so far, op what to do
// next, and entry the right-hand number as text until Apply folds it in. An error blocks Star and
// Equals until Digit, Clear or Erase resets the state.
constexpr const char16_t* kClass = u"Calculator";
constexpr SIZE_T kTapeBytes = 64 * 1024;
// Counts digits only: the longest typed entry is 12 digits, a point and the terminator, 14
// characters, which fits entry[32].
constexpr int kMaxDigits = 12;

struct Calculator {
  HWND hwnd = NULL;
  // The left-hand side of op. While op is 0 its value does not matter, because the next *
  // overwrites it with the entry.
  double acc = 0;
  WCHAR op = 0;           // pending operator: + - x /, 0 for none
  WCHAR entry[32] = {};   // the number being typed
  bool shown = false;     // entry holds a result: a digit starts a new number
  bool starRun = false;   // the last key was *: another * changes the operator
  bool error = false;
  HLOCAL tape = NULL;
  look::KeyPresses keys = {};
};

Calculator* CalcOf(HWND hwnd) { return reinterpret_cast<Calculator*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// A small parser of what the entry holds: digits and one point.
double ValueOf(LPCWSTR s) {
  // scale stays 0 until the point and then shrinks tenfold per digit: "2.75" gives 2, then 2 + 7 *
  // 0.1, then 2.7 + 5 * 0.01.
  double v = 0, scale = 0;
  // No key types a minus sign; it comes from a negative result that Format put into the entry.
  bool negative = *s == '-';
  if (negative) ++s;
  for (; *s; ++s) {
    if (*s == '.') {
      scale = 1;
    } else if (*s >= '0' && *s <= '9') {
      if (scale) {
        scale /= 10;
        v += (*s - '0') * scale;
      } else {
        v = v * 10 + (*s - '0');
      }
    }
  }
  return negative ? -v : v;
}

// Ten significant digits hide binary rounding, so 0.1 + 0.2 shows as 0.3. NaN, the one value that
// differs from itself, and anything beyond 1e15 either way become the word Error.
void Format(double v, LPWSTR out, int size) {
  if (v != v || v > 1e15 || v < -1e15) {
    lstrcpynW(out, TEXT("Error"), size);
    return;
  }
  _snwprintf(out, static_cast<size_t>(size), TEXT("%.10g"), v);
  // _snwprintf leaves out the terminator when the text fills the buffer.
  out[size - 1] = 0;
}

// False means a division by zero, with acc untouched, or a result beyond 1e15, with acc already
// changed. Callers must then set error, so that acc is not used again before Clear resets it.
bool Apply(Calculator* c) {
  double rhs = ValueOf(c->entry);
  switch (c->op) {
    case '+': c->acc += rhs; break;
    case '-': c->acc -= rhs; break;
    case 'x': c->acc *= rhs; break;
    case '/':
      if (rhs == 0) return false;
      c->acc /= rhs;
      break;
    default: c->acc = rhs; break;
  }
  return !(c->acc > 1e15 || c->acc < -1e15);
}

void Clear(Calculator* c) {
  c->acc = 0;
  c->op = 0;
  c->entry[0] = 0;
  c->shown = false;
  c->starRun = false;
  c->error = false;
}

void Digit(Calculator* c, WCHAR d) {
  if (c->error) Clear(c);
  if (c->shown) {
    c->entry[0] = 0;
    c->shown = false;
  }
  int len = lstrlenW(c->entry);
  int digits = 0;
  for (int i = 0; i < len; ++i) digits += c->entry[i] >= '0' && c->entry[i] <= '9';
  // The point is accepted once, even after twelve digits, and typed first it gives "0.". A lone 0
  // is replaced by the next digit, while "0." has length 2 and is kept.
  if (d == '.') {
    if (wcschr(c->entry, '.')) return;
    if (len == 0) c->entry[len++] = '0';
  } else if (digits >= kMaxDigits) {
    return;
  } else if (len == 1 && c->entry[0] == '0') {
    len = 0;  // no leading zeros
  }
  c->entry[len++] = d;
  c->entry[len] = 0;
  c->starRun = false;
}

// The first * after a number folds that number in and sets +; further ones only step the operator.
// For 2 + 3 x 4: 2 * makes acc 2; 3 * makes it 5 with op +, two more * turn that into x, and after
// 4 Action gives 20.
void Star(Calculator* c) {
  if (c->error) return;
  if (c->starRun) {
    static const WCHAR kNext[] = {'+', '-', 'x', '/'};
    for (int i = 0; i < 4; ++i)
      if (c->op == kNext[i]) {
        c->op = kNext[(i + 1) % 4];
        return;
      }
    c->op = '+';
    return;
  }
  // The entry is empty here at the very start or when its digits were deleted; then there is
  // nothing to fold in and only the operator is set.
  if (c->entry[0]) {
    if (c->shown && c->op == 0) {
      c->acc = ValueOf(c->entry);
    } else if (!Apply(c)) {
      c->error = true;
      return;
    }
  }
  c->op = '+';
  c->entry[0] = 0;
  c->shown = false;
  c->starRun = true;
}

void Equals(Calculator* c) {
  if (c->error || !c->op || !c->entry[0]) return;
  if (!Apply(c)) {
    c->error = true;
    return;
  }
  c->op = 0;
  // A following * reads the result back from this text, so the sum goes on from the digits shown:
  // 1 / 3 continues as 0.3333333333.
  Format(c->acc, c->entry, 32);
  c->shown = true;
  c->starRun = false;
}

// False when there was nothing to take back: Back then closes.
bool Erase(Calculator* c) {
  c->starRun = false;
  if (c->error) {
    Clear(c);
    return true;
  }
  int len = lstrlenW(c->entry);
  if (len > 0) {
    c->entry[len - 1] = 0;
    c->shown = false;
    return true;
  }
  // With the number gone, Back takes away the operator and puts the left-hand side back as a
  // result: "12 +" becomes 12, which a digit replaces and a further Back shortens to 1.
  if (c->op) {
    c->op = 0;
    Format(c->acc, c->entry, 32);
    c->shown = true;
    return true;
  }
  return false;
}

void Paint(Calculator* c, HDC hdc) {
  look::PaintFrame(hdc, c->hwnd, TEXT("Calculator"));
  RECT area = look::ContentRect(c->hwnd);
  int pad = 8;
  RECT display = {area.left + pad, area.top + pad, area.right - pad, area.top + pad + 3 * look::TrayHeight()};
  HBRUSH face = CreateSolidBrush(RGB(236, 242, 236));
  HPEN edge = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ oldBrush = SelectObject(hdc, face);
  HGDIOBJ oldPen = SelectObject(hdc, edge);
  RoundRect(hdc, display.left, display.top, display.right, display.bottom, 6, 6);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  DeleteObject(face);
  DeleteObject(edge);

  WCHAR upper[64] = {};
  if (c->op && !c->error) {
    WCHAR acc[32];
    Format(c->acc, acc, 32);
    wsprintfW(upper, TEXT("%s %c"), acc, c->op);
  }
  WCHAR lower[32];
  if (c->error)
    lstrcpynW(lower, TEXT("Error"), 32);
  else if (c->entry[0])
    lstrcpynW(lower, c->entry, 32);
  else
    lstrcpynW(lower, TEXT("0"), 32);

  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  HFONT small = look::MakeFont(look::BodyFontHeight(), false);
  HFONT big = look::MakeFont(look::TrayHeight(), true);
  HGDIOBJ old = SelectObject(hdc, small);
  RECT top = {display.left + 6, display.top + 3, display.right - 6, display.top + look::TrayHeight()};
  DrawTextW(hdc, upper, -1, &top, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(hdc, big);
  RECT bottom = {display.left + 6, top.bottom, display.right - 6, display.bottom - 3};
  DrawTextW(hdc, lower, -1, &bottom, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(hdc, small);
  SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  RECT help = {area.left + pad, display.bottom + pad, area.right - pad, area.bottom - pad};
  DrawTextW(hdc, TEXT("* operator (again: + - x /)\n# decimal point\nAction: result"), -1, &help,
            DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
  // GDI objects must not be deleted while selected, so the original font goes back in first.
  SelectObject(hdc, old);
  DeleteObject(small);
  DeleteObject(big);
}

LRESULT CALLBACK CalcProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Calculator* c = CalcOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      c = look::KeepCreateParams<Calculator>(hwnd, lParam);
      c->hwnd = hwnd;
      return 0;
    case WM_HIBERNATE:
      if (c && c->tape) {
        LocalFree(c->tape);
        // The NULL keeps a second WM_HIBERNATE, and the cleanup in CalculatorMain, from freeing
        // the block twice.
        c->tape = NULL;
      }
      return 0;
    case WM_KEYDOWN:
      if (!c) return 0;
      look::NotePress(&c->keys, wParam);
      if (lParam & (LPARAM(1) << 30)) return 0;  // held: one digit per press
      if (wParam >= '0' && wParam <= '9') {
        Digit(c, static_cast<WCHAR>(wParam));
      } else if (wParam == VK_TPOUND) {
        Digit(c, '.');
      } else if (wParam == VK_TSTAR) {
        Star(c);
      } else {
        return 0;
      }
      InvalidateRect(hwnd, NULL, FALSE);
      return 0;
    case WM_KEYUP:
      // These keys act on release: closing on the press would leave Back's release to whichever
      // window comes to the front next.
      if (!c || !look::TakeRelease(&c->keys, wParam)) return 0;
      if (wParam == VK_TACTION) {
        Equals(c);
      } else if (wParam == VK_TSOFT1) {
        Clear(c);
      } else if (wParam == VK_TBACK) {
        if (!Erase(c)) {
          DestroyWindow(hwnd);
          return 0;
        }
      } else {
        return 0;
      }
      InvalidateRect(hwnd, NULL, FALSE);
      return 0;
    case WM_PAINT:
      look::PaintWindow(hwnd, c, Paint);
      return 0;
  }
  return look::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int CalculatorMain(HINSTANCE instance, LPWSTR) {
  if (!look::RegisterAppClass(instance, kClass, CalcProc)) return 1;
  // Freed also when the process is ended: its thread unwinds.
  std::unique_ptr<Calculator> state(new Calculator);
  Calculator* c = state.get();
  c->tape = LocalAlloc(LPTR, kTapeBytes);
  HWND hwnd = look::CreateAppWindow(instance, kClass, TEXT("Calculator"), TEXT("Clear"), TEXT(""), c);
  int code = 1;
  if (hwnd) code = look::RunMessageLoop();
  if (c->tape) LocalFree(c->tape);
  return code;
}

}  // namespace phone::programs
