// Antialiased drawing for the clock face. The arithmetic follows the
// device's library exactly (the precision of each step, the order of the
// operations and the slightly-off degree constant), since the pixels of the
// clock depend on every rounding.
#include <windows.h>
#include <cesys.h>
#include <math.h>

#include "core/halyard.h"
#include "draw/antialias.h"

// 3.14159265359 / 180: a little larger than pi / 180.
static const double DegreeToRadian = 0.017453292519944444;

// Rounds half up: ceil when the fraction is at least one half.
static double HalfUp(double v) {
  double down = floor(v);
  return v - down >= 0.5 ? ceil(v) : down;
}

POINT* DialPoint(POINT* out, int cx, int cy, int width, int height, double angle) {
  double a = (floor(angle) + 90.0) * DegreeToRadian;
  float halfWidth = (float)width * 0.5f;
  float halfHeight = (float)height * 0.5f;
  // The cosine and sine go through a thousandfold and back, as on the device.
  double dx = (double)halfWidth * ((cos(a) * 1000.0) * 0.001);
  double dy = (double)halfHeight * ((sin(a) * 1000.0) * 0.001);
  out->x = cx - (int)HalfUp(dx);
  out->y = cy - (int)HalfUp(dy);
  return out;
}

static unsigned BlendChannel(unsigned colour, unsigned background, double keep, double cover) {
  double v = HalfUp((double)colour * cover + (double)background * keep);
  if (v >= 255.0) v = 255.0;
  // The weights are never negative, so neither is v.
  return (unsigned)(int)v & 0xFF;
}

void BlendPixel(DrawSurface* surface, double x, double y, double keep, double cover,
                COLORREF colour) {
  int px = (int)x;
  int py = (int)y;
  COLORREF background = GetPixel(surface->dc, px, py);
  unsigned red = BlendChannel(GetRValue(colour), GetRValue(background), keep, cover);
  unsigned green = BlendChannel(GetGValue(colour), GetGValue(background), keep, cover);
  unsigned blue = BlendChannel(GetBValue(colour), GetBValue(background), keep, cover);
  SetPixel(surface->dc, px, py, RGB(red, green, blue));
}

void PlotPointAA(DrawSurface* surface, double x, double y, COLORREF colour) {
  double fx = floor(x);
  double cx = ceil(x);
  double fy = floor(y);
  double cy = ceil(y);
  double dx0 = x - fx;
  double dx1 = cx - x;
  double dy0 = y - fy;
  double dy1 = cy - y;
  if (cx == fx && cy == fy) {
    BlendPixel(surface, fx, fy, 0.0, 1.0, colour);
    return;
  }
  // Sums of the per-axis fractions, not products: with both coordinates
  // fractional the weights add up to 2 and bright channels clamp.
  BlendPixel(surface, fx, fy, dx0 + dy0, dx1 + dy1, colour);
  if (cy != fy) BlendPixel(surface, fx, cy, dx0 + dy1, dx1 + dy0, colour);
  if (cx != fx) BlendPixel(surface, cx, fy, dx1 + dy0, dx0 + dy1, colour);
  if (cx != fx && cy != fy) BlendPixel(surface, cx, cy, dx1 + dy1, dx0 + dy0, colour);
}

void DrawLineAA(DrawSurface* surface, int x0, int y0, int x1, int y1, COLORREF colour) {
  int spanX = x0 > x1 ? x0 - x1 : x1 - x0;
  int spanY = y0 > y1 ? y0 - y1 : y1 - y0;
  if (spanX > spanY) {
    // Mostly horizontal: one point per column.
    float slope = (float)(y1 - y0) / (float)(x1 - x0);
    float intercept = (float)y0 - (float)x0 * slope;
    int from = x0 < x1 ? x0 : x1;
    int to = x0 < x1 ? x1 : x0;
    for (int x = from; x <= to; x++) {
      float y = (float)x * slope + intercept;
      PlotPointAA(surface, (double)x, (double)y, colour);
    }
    return;
  }
  if (spanY == 0) {
    // Both ends coincide: the one pixel, fully covered (the slope would be
    // 0 / 0).
    PlotPointAA(surface, (double)x0, (double)y0, colour);
    return;
  }
  // Mostly vertical, or exactly diagonal: one point per row.
  float slope = (float)(x1 - x0) / (float)(y1 - y0);
  float intercept = (float)x0 - (float)y0 * slope;
  int from = y0 < y1 ? y0 : y1;
  int to = y0 < y1 ? y1 : y0;
  for (int y = from; y <= to; y++) {
    float x = (float)y * slope + intercept;
    PlotPointAA(surface, (double)x, (double)y, colour);
  }
}

void DrawQuadAA(DrawSurface* surface, const POINT* points, COLORREF colour) {
  for (int i = 0; i < 4; i++) {
    const POINT& from = points[i];
    const POINT& to = points[(i + 1) % 4];
    DrawLineAA(surface, from.x, from.y, to.x, to.y, colour);
  }
}
