// The drawing kit: the primitives and renderers every bar, menu and page
// of the program draws with. Everything draws onto a DrawSurface (see
// core/halyard.h) that the caller owns and copies to the screen itself.
#pragma once
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"

// Magenta marks the transparent pixels of every bitmap of the program.
#define TRANSPARENT_KEY 0x00FF00FF

// ---------------------------------------------------------------- colour (color.cpp)
// GetSysColor of a system colour index, with the CE system-colour flag.
COLORREF SysColor(int index);
// Moves colour towards the grey level (low byte of grey) by (255 - weight)/255;
// weight 255 keeps the colour, 0 gives the grey. Weights are clamped to 0..255.
COLORREF MixColor(unsigned grey, COLORREF colour, int weight);
// A two-colour linear gradient over rect: GRADIENT_FILL_RECT_H (from at the
// left) or GRADIENT_FILL_RECT_V (from at the top).
BOOL FillGradient(DrawSurface* surface, const RECT* rect, COLORREF from, COLORREF to,
                  ULONG direction);
// Copies a block with constant opacity alpha where the platform can blend,
// opaquely where it cannot.
BOOL BlendBlt(HDC dstDC, int x, int y, int width, int height, HDC srcDC, int srcX, int srcY,
              int alpha);

// ---------------------------------------------------------------- text and icons (text.cpp)
// Styles of DrawShadowText: the one-pixel contrast copy under the text.
#define TEXT_PLAIN 0     // no copy
#define TEXT_SHADOWED 1  // copy moved by (+1, +1), text in place
#define TEXT_SUNKEN 2    // copy in place, text moved by (+1, +1): a pressed label

// The DrawTextW layouts the program uses: one line, vertically centred,
// left aligned (2052), centred (2053) or right aligned (2054); centred at
// the bottom (2057); word-wrapped (2064). None has DT_SINGLELINE.
#define LAYOUT_LEFT (DT_NOPREFIX | DT_VCENTER)
#define LAYOUT_CENTRE (DT_NOPREFIX | DT_VCENTER | DT_CENTER)
#define LAYOUT_RIGHT (DT_NOPREFIX | DT_VCENTER | DT_RIGHT)
#define LAYOUT_BOTTOM_CENTRE (DT_NOPREFIX | DT_BOTTOM | DT_CENTER)
#define LAYOUT_WRAP (DT_NOPREFIX | DT_WORDBREAK)

// Text with a transparent background in the font selected into the surface.
// format is passed to DrawTextW unchanged (one of the layouts above).
// Returns the height of the last DrawTextW.
int DrawShadowText(DrawSurface* surface, LPCWSTR text, const RECT* rect, COLORREF colour,
                   BYTE style, UINT format);
// Icon index (0-11) of the program's strip, centred in the H x H cell whose
// top-left corner is (x, y).
void DrawStripIcon(DrawSurface* surface, int index, int x, int y);

// ---------------------------------------------------------------- pixel fonts (pixelfont.cpp)
// Set the pixels of a 3 x 5 digit (0-9) or a 7 x 7 symbol (0-8) whose top-left
// pixel is (x, y); all other pixels stay as they are.
void DrawPixelDigit(DrawSurface* surface, int digit, int x, int y, COLORREF colour);
void DrawPixelGlyph(DrawSurface* surface, int glyph, int x, int y, COLORREF colour);

// ---------------------------------------------------------------- bar (bar.cpp)
// The cached bar background; keeps ScreenMetrics current and rebuilds or
// repaints the cache when the screen size or the caption colour changed.
DrawSurface* GetBarBackground();
// The MixColor weights of one pixel row of the bar background: edgeWeight
// towards black at both ends, centreWeight in the middle towards centreGrey:
// white (255) in the upper band, black (0) in the lower one.
void BarRowWeights(int row, int barHeight, int screenHeight, int* edgeWeight,
                   int* centreWeight, unsigned* centreGrey);
// The caption line (soft-key labels and the middle text) over the whole
// W x H surface.
void DrawCaption(DrawSurface* surface);
// The toolbar row: selected 0-5 a button, 6 "More", anything else none.
void DrawToolbar(DrawSurface* surface, int selected, BOOL pressed, BOOL firstOn);

// ---------------------------------------------------------------- surfaces (surface.cpp)
// A width x height surface compatible with dc; FALSE (and an empty surface)
// when the platform cannot make it.
BOOL CreateDrawSurface(HDC dc, int width, int height, DrawSurface* surface);
// Deletes the DC, then the bitmap, and empties the record.
void DeleteDrawSurface(DrawSurface* surface);

// ---------------------------------------------------------------- message box (msgbox.cpp)
// A custom-drawn question or notice with up to two buttons answered by the
// soft keys; returns ANSWER_NONE, ANSWER_FIRST or ANSWER_SECOND (halyard.h).
// seconds > 0 counts the default button down and answers with it.
int ShowMessageBox(HWND owner, LPCWSTR title, LPCWSTR text, LPCWSTR first, LPCWSTR second,
                   BOOL firstIsDefault, int seconds);
