// Text with a one-pixel contrast copy, and the icons of the program's strip.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "res/resource.h"

int DrawShadowText(DrawSurface* surface, LPCWSTR text, const RECT* rect, COLORREF colour,
                   BYTE style, UINT format) {
  HDC dc = surface->dc;
  SetBkMode(dc, TRANSPARENT);
  // DrawTextW may change the rectangle it is given; the caller's stays.
  RECT moved = {rect->left + 1, rect->top + 1, rect->right + 1, rect->bottom + 1};
  RECT place = *rect;

  if (style != TEXT_PLAIN) {
    // Black under light text, white under dark: 382 is half of 3 x 255.
    DWORD sum = GetRValue(colour) + GetGValue(colour) + GetBValue(colour);
    SetTextColor(dc, sum > 382 ? 0x00000000 : 0x00FFFFFF);
    if (style == TEXT_SUNKEN) {
      DrawTextW(dc, text, -1, &place, format);
      place = moved;
    } else {
      DrawTextW(dc, text, -1, &moved, format);
    }
  }
  SetTextColor(dc, colour);
  return DrawTextW(dc, text, -1, &place, format);
}

void DrawStripIcon(DrawSurface* surface, int index, int x, int y) {
  int iconWidth = GetSystemMetrics(SM_CXSMICON);
  int iconHeight = GetSystemMetrics(SM_CYSMICON);
  int side = iconWidth > 16 ? 22 : 16;
  HBITMAP strip = LoadBitmapW(StartupArgs.instance,
                              MAKEINTRESOURCEW(side == 22 ? IDB_STRIP22 : IDB_STRIP16));
  int cell = ScreenMetrics.barHeight;
  TransparentImage(surface->dc, x + (cell - iconWidth) / 2, y + (cell - iconHeight) / 2,
                   iconWidth, iconHeight, strip, side * index, 0, side, side, TRANSPARENT_KEY);
  if (strip != NULL) DeleteObject(strip);
}
