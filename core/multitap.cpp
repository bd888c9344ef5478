// Multitap text entry for the text key mode: each digit opens a row of up
// to ten characters over the status bar, laid out like the keypad
// (1 2 3 | 4 5 6 | 7 8 9 | 0); the next digit types the character in that
// place into the window with the keyboard focus. Star switches the row's
// case (for the two symbol rows: their two halves); any other key closes
// the row without typing.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"

#define MULTITAP_ROW 21

// One row per digit key, zero-filled. Rows '0' and '1' hold twenty
// characters: a lower half (0-9) and an upper half (10-19).
static const WCHAR MultitapRows[10][MULTITAP_ROW] = {
    // '0'
    {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0',
     '!', '@', '#', '$', '%', '^', '&', '*', '(', ')'},
    // '1': punctuation
    {0x002E, 0x002C, 0x003F, 0x0021, 0x0026, 0x003A, 0x0027, 0x002D, 0x003B, 0x005F,
     0x003C, 0x003E, 0x002F, 0x007C, 0x005C, 0x003D, 0x0022, 0x002B, 0x005B, 0x005D},
    // '2': A B C À Á Â Ã Ä Å Æ
    {'A', 'B', 'C', 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6},
    // '3': D E F È É Ê Ë
    {'D', 'E', 'F', 0x00C8, 0x00C9, 0x00CA, 0x00CB},
    // '4': G H I Ì Í Î Ï
    {'G', 'H', 'I', 0x00CC, 0x00CD, 0x00CE, 0x00CF},
    // '5': J K L ` tab { } ~
    {'J', 'K', 'L', '`', 0x0009, '{', '}', '~'},
    // '6': M N O Ñ Ò Ó Ô Õ Ö
    {'M', 'N', 'O', 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6},
    // '7': P Q R S £
    {'P', 'Q', 'R', 'S', 0x00A3},
    // '8': T U V Ù Ú Û Ü
    {'T', 'U', 'V', 0x00D9, 0x00DA, 0x00DB, 0x00DC},
    // '9': W X Y Z Ý ¥ ¼ ½ ¾
    {'W', 'X', 'Y', 'Z', 0x00DD, 0x00A5, 0x00BC, 0x00BD, 0x00BE},
};

#define HIDE_FLAGS 0x93  // SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE
#define SHOW_FLAGS 0x53  // SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE

// CharUpperW and CharLowerW take a single character in the low word of
// their argument.
static WCHAR UpperOf(WCHAR c) { return (WCHAR)(UINT_PTR)CharUpperW((LPWSTR)(UINT_PTR)c); }
static WCHAR LowerOf(WCHAR c) { return (WCHAR)(UINT_PTR)CharLowerW((LPWSTR)(UINT_PTR)c); }

static int RowLength(const WCHAR* row) {
  int n = 0;
  while (n < MULTITAP_ROW - 1 && row[n] != 0) n++;
  return n;
}

// The character to the focus window, as the keyboard driver would send it:
// one key-down message with the character, no release.
static void TypeCharacter(WCHAR c) {
  UINT shiftState = KeyStateDownFlag;
  UINT character = c;
  PostKeybdMessage((HWND)-1, 0, KeyStateDownFlag, 1, &shiftState, &character);
}

void DrawMultitapBar(DrawSurface* surface, const WCHAR* row, BOOL upper, int selected) {
  int W = ScreenMetrics.screenWidth;
  int H = ScreenMetrics.barHeight;
  int cw = W / 10;
  RECT all = {0, 0, W, H};
  FillGradient(surface, &all, SysColor(COLOR_BTNFACE), SysColor(COLOR_WINDOWFRAME),
               GRADIENT_FILL_RECT_V);
  BOOL letters = RowLength(row) <= 10;
  HGDIOBJ oldFont = SelectObject(surface->dc, FontSet->font[3]);
  int g = -2;
  for (int i = 0; i < 10; i++) {
    WCHAR label;
    if (letters)
      label = upper ? UpperOf(row[i]) : LowerOf(row[i]);
    else
      label = upper ? row[i + 10] : row[i];

    // The key groups 1 2 3, 4 5 6, 7 8 9 and 0 stand 2 pixels apart.
    if (i == 0 || i == 3 || i == 6 || i == 9) {
      g = g + 2;
      RECT group;
      if (i == 9)
        SetRect(&group, 9 * cw + g, 0, W, H);
      else
        SetRect(&group, i * cw + g, 0, (i + 3) * cw + g + 1, H);
      FillGradient(surface, &group, SysColor(COLOR_WINDOWFRAME), SysColor(COLOR_ACTIVECAPTION),
                   GRADIENT_FILL_RECT_V);
    }

    RECT cell;
    if (i == 9)
      SetRect(&cell, 9 * cw + g + 1, 0, W - 1, H - 1);
    else
      SetRect(&cell, i * cw + g + 1, 0, (i + 1) * cw + g, H - 1);
    COLORREF textColour;
    if (i == selected) {
      FillRect(surface->dc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
      textColour = SysColor(COLOR_HIGHLIGHTTEXT);
    } else {
      FillRect(surface->dc, &cell, GetSysColorBrush(COLOR_WINDOW));
      FillGradient(surface, &cell, 0x00FFFFFF, SysColor(COLOR_BTNFACE), GRADIENT_FILL_RECT_V);
      textColour = SysColor(COLOR_WINDOWTEXT);
    }

    if (label != 0) {
      cell.top += 1;
      cell.right -= 2;
      WCHAR text[2] = {label, 0};
      DrawShadowText(surface, text, &cell, textColour, TEXT_SHADOWED,
                     DT_NOPREFIX | DT_VCENTER | DT_CENTER);
      DrawPixelDigit(surface, i < 9 ? i + 1 : 0, cell.right - 2, H - 7, textColour);
    }
  }
  SelectObject(surface->dc, oldFont);
  BitBlt(ScreenDC, 0, 0, W, H, surface->dc, 0, 0, SRCCOPY);
}

void RunMultitap(int key) {
  if (key < '0' || key > '9') return;
  const WCHAR* row = MultitapRows[key - '0'];
  DrawSurface surface;
  if (!CreateDrawSurface(ScreenDC, ScreenMetrics.screenWidth, ScreenMetrics.barHeight, &surface))
    return;
  SetBkMode(surface.dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(surface.dc, FontSet->font[3]);

  HWND tray = FindWindowW(TEXT("tray"), TEXT("tray"));
  HWND desktop = GetDesktopWindow();
  SetWindowPos(tray, tray, 0, 0, 0, 0, HIDE_FLAGS);
  SetWindowPos(desktop, desktop, 0, 0, 0, 0, HIDE_FLAGS);

  BOOL upper = UpperCase;
  FlushHotkeys();
  BOOL first = TRUE;
  for (;;) {
    DrawMultitapBar(&surface, row, upper, -1);
    if (first) {
      // The digit that opened the row, held past the key poll's first
      // repeat, would otherwise type its own place at once.
      WaitKeyRelease(key);
      FlushHotkeys();
    }
    first = FALSE;
    MSG msg;
    BOOL got = GetMessageW(&msg, MainWindow, 0x10, WM_HOTKEY);
    if (got == 0 || got == -1) break;  // MainWindow is gone
    int k = HotkeyToKey(msg);
    if (k == 0) {
      // A phone window in front (a call) closes the row.
      if (msg.message == WM_TIMER && IsPhoneForeground()) break;
      continue;
    }
    if (k >= '0' && k <= '9') {
      int p = k == '0' ? 9 : k - '1';
      if (RowLength(row) > 10) {
        WCHAR c = upper ? row[p + 10] : row[p];
        TypeCharacter(LowerOf(c));
      } else {
        WCHAR c = row[p];
        // A place past the row's end types nothing.
        if (c != 0) TypeCharacter(upper ? UpperOf(c) : LowerOf(c));
      }
      DrawMultitapBar(&surface, row, upper, p);
      WaitKeyRelease(k);
      FlushHotkeys();
      break;
    }
    if (k == VK_F8) {
      upper = !upper;
      WaitKeyRelease(VK_F8);
      FlushHotkeys();
      continue;
    }
    WaitKeyRelease(k);
    FlushHotkeys();
    break;
  }

  SelectObject(surface.dc, oldFont);
  DeleteDrawSurface(&surface);
  SetWindowPos(desktop, desktop, 0, 0, 0, 0, SHOW_FLAGS);
  SetWindowPos(tray, tray, 0, 0, 0, 0, SHOW_FLAGS);
}
