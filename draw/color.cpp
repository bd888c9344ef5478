// Colour mixing, gradients and blended copies: the colour work of every
// picture the program composes. No state, no GDI objects of its own.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"

COLORREF SysColor(int index) {
  return GetSysColor(index | SYS_COLOR_INDEX_FLAG);
}

// Single precision, as the device's library arithmetic does it; the
// truncations are part of the colours the program shows.
COLORREF MixColor(unsigned grey, COLORREF colour, int weight) {
  // 1/255 as the single-precision constant 0x3B808081.
  const float oneOver255 = 0x1.010102p-8f;
  float w = (float)weight;
  if (w > 255.0f) w = 255.0f;
  if (w < 0.0f) w = 0.0f;
  float f = w * oneOver255;
  float base = (1.0f - f) * (float)(grey & 0xFF);

  DWORD blue = (DWORD)((float)((colour >> 16) & 0xFF) * f + base) & 0xFF;
  DWORD green = (DWORD)((float)((colour >> 8) & 0xFF) * f + base) & 0xFF;
  DWORD red = (DWORD)((float)(colour & 0xFF) * f + base) & 0xFF;
  return (blue << 16) | (green << 8) | red;
}

BOOL FillGradient(DrawSurface* surface, const RECT* rect, COLORREF from, COLORREF to,
                  ULONG direction) {
  // GradientFill takes 16-bit channels; c * 255 puts 255 at 0xFE01.
  TRIVERTEX vertex[2];
  vertex[0].x = rect->left;
  vertex[0].y = rect->top;
  vertex[0].Red = (COLOR16)(GetRValue(from) * 255);
  vertex[0].Green = (COLOR16)(GetGValue(from) * 255);
  vertex[0].Blue = (COLOR16)(GetBValue(from) * 255);
  vertex[0].Alpha = 0;
  vertex[1].x = rect->right;
  vertex[1].y = rect->bottom;
  vertex[1].Red = (COLOR16)(GetRValue(to) * 255);
  vertex[1].Green = (COLOR16)(GetGValue(to) * 255);
  vertex[1].Blue = (COLOR16)(GetBValue(to) * 255);
  vertex[1].Alpha = 0;

  GRADIENT_RECT mesh;
  mesh.UpperLeft = 0;
  mesh.LowerRight = 1;
  return GradientFill(surface->dc, vertex, 2, &mesh, 1, direction);
}

BOOL BlendBlt(HDC dstDC, int x, int y, int width, int height, HDC srcDC, int srcX, int srcY,
              int alpha) {
  if (AlphaBlendProc != NULL) {
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.BlendFlags = 0;
    blend.SourceConstantAlpha = (BYTE)(alpha & 0xFF);
    blend.AlphaFormat = 0;
    BOOL done =
        AlphaBlendProc(dstDC, x, y, width, height, srcDC, srcX, srcY, width, height, blend);
    if (done) return done;
  }
  // No blending on this platform, or it failed: an opaque copy.
  return BitBlt(dstDC, x, y, width, height, srcDC, srcX, srcY, SRCCOPY);
}
