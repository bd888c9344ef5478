// Lines and filled shapes with the pen and brush of the DC.
//
// Conventions (as Windows draws them):
// - a line leaves out its last pixel;
// - Rectangle, RoundRect and Ellipse cover left … right-1, top … bottom-1
//   with a one-pixel pen; without a pen the figure is one pixel smaller;
// - Polygon fills the pixels whose positions lie inside (alternate rule; a
//   pixel exactly on an edge belongs to the figure on its left / top side),
//   then strokes its outline through the vertices;
// - a pen of width w paints a w × w square at each point of the path (the
//   extra pixels above/left for even widths).
#include <algorithm>
#include <cmath>

#include "gdi/objects.h"

namespace gdi {
namespace {

struct Ink {
  bool pen = false, brush = false;
  uint32_t penPixel = 0, brushPixel = 0;
  int width = 1;
  bool insideFrame = false;
};

Ink InkOf(DC* dc) {
  Ink k;
  Pen* p = DCPen(dc);
  if (p->style != PS_NULL) {
    k.pen = true;
    k.penPixel = PixelOf(ResolveColor(p->color));
    k.width = p->width;
    k.insideFrame = p->style == PS_INSIDEFRAME;
  }
  Brush* b = DCBrush(dc);
  if (b->style != BS_NULL) {
    k.brush = true;
    k.brushPixel = PixelOf(ResolveColor(b->Color()));
  }
  return k;
}

void Dot(Target& t, int64_t x, int64_t y, const Ink& k) {
  if (k.width == 1) {
    PutPixel(t, x, y, k.penPixel);
    return;
  }
  int64_t lo = k.width / 2;
  FillArea(t, {x - lo, y - lo, x - lo + k.width, y - lo + k.width}, k.penPixel);
}

// From (x0,y0) towards (x1,y1), the last point left out.
void Line(Target& t, int64_t x0, int64_t y0, int64_t x1, int64_t y1, const Ink& k) {
  if (!k.pen) return;
  int64_t dx = x1 - x0, dy = y1 - y0;
  int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  if (adx == 0 && ady == 0) return;
  int64_t lo = k.width / 2;
  if (dy == 0) {  // horizontal: one span
    int64_t a = dx > 0 ? x0 : x1 + 1, b = dx > 0 ? x1 : x0 + 1;
    FillArea(t, {a - lo, y0 - lo, b - lo + k.width - 1, y0 - lo + k.width}, k.penPixel);
    return;
  }
  if (dx == 0) {
    int64_t a = dy > 0 ? y0 : y1 + 1, b = dy > 0 ? y1 : y0 + 1;
    FillArea(t, {x0 - lo, a - lo, x0 - lo + k.width, b - lo + k.width - 1}, k.penPixel);
    return;
  }
  // Long lines far off the surface: draw only the steps that can land on it.
  const int64_t steps = std::max(adx, ady);
  const int64_t sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  if (steps > (int64_t{1} << 24)) return;
  for (int64_t i = 0; i < steps; ++i) {
    int64_t x, y;
    if (adx >= ady) {
      x = x0 + i * sx;
      y = y0 + sy * ((2 * i * ady + adx) / (2 * adx));
    } else {
      y = y0 + i * sy;
      x = x0 + sx * ((2 * i * adx + ady) / (2 * ady));
    }
    Dot(t, x, y, k);
  }
}

// ---------------------------------------------------------------- convex figures

// Rows of a figure given as one span [xl, xr] (inclusive) a row.
struct Spans {
  int64_t top = 0;
  std::vector<int64_t> xl, xr;  // xl > xr: empty row
  int64_t Rows() const { return static_cast<int64_t>(xl.size()); }
};

// A rectangle with elliptic corners of ew × eh pixels over the pixel box
// [l, r) × [t, b); ew = r - l and eh = b - t make an ellipse.
Spans RoundSpans(int64_t l, int64_t t, int64_t r, int64_t b, int64_t ew, int64_t eh) {
  Spans s;
  s.top = t;
  int64_t w = r - l, h = b - t;
  if (w <= 0 || h <= 0 || h > (int64_t{1} << 16) || w > (int64_t{1} << 24)) return s;
  ew = std::min(std::max<int64_t>(ew, 0), w);
  eh = std::min(std::max<int64_t>(eh, 0), h);
  s.xl.resize(h);
  s.xr.resize(h);
  const bool square = ew < 2 || eh < 2;
  const double ax = (ew - 1) / 2.0, ay = (eh - 1) / 2.0;
  const double cxl = l + ax, cxr = (r - 1) - ax, cyt = t + ay, cyb = (b - 1) - ay;
  // The corner curve passes a little outside the outermost pixel centres,
  // so that the figure touches every side of its box.
  const double rx = ax + 0.4, ry = ay + 0.4;
  for (int64_t i = 0; i < h; ++i) {
    int64_t y = t + i;
    double dy = y < cyt ? cyt - y : y > cyb ? y - cyb : 0.0;
    if (square || dy <= 0.0) {
      s.xl[i] = l;
      s.xr[i] = r - 1;
      continue;
    }
    double q = 1.0 - (dy / ry) * (dy / ry);
    double dx = q > 0 ? rx * std::sqrt(q) : 0.0;
    s.xl[i] = std::max<int64_t>(l, static_cast<int64_t>(std::ceil(cxl - dx - 1e-9)));
    s.xr[i] = std::min<int64_t>(r - 1, static_cast<int64_t>(std::floor(cxr + dx + 1e-9)));
  }
  return s;
}

void FillSpans(Target& t, const Spans& s, uint32_t pixel) {
  for (int64_t i = 0; i < s.Rows(); ++i)
    if (s.xl[i] <= s.xr[i]) FillSpan(t, s.top + i, s.xl[i], s.xr[i] + 1, pixel);
}

// Outline (pixels of the figure next to a pixel outside it) with the pen,
// the rest with the brush.
void OutlineSpans(Target& t, const Spans& s, const Ink& k) {
  const int64_t n = s.Rows();
  auto rowL = [&](int64_t i) { return i < 0 || i >= n ? INT64_MAX : s.xl[i]; };
  auto rowR = [&](int64_t i) { return i < 0 || i >= n ? INT64_MIN : s.xr[i]; };
  for (int64_t i = 0; i < n; ++i) {
    int64_t xl = s.xl[i], xr = s.xr[i];
    if (xl > xr) continue;
    int64_t y = s.top + i;
    int64_t upL = rowL(i - 1), dnL = rowL(i + 1), upR = rowR(i - 1), dnR = rowR(i + 1);
    bool edgeRow = upL > upR || dnL > dnR;  // a row next to nothing
    int64_t leftEnd = edgeRow ? xr : std::max(xl, std::max(upL, dnL) - 1);
    int64_t rightStart = edgeRow ? xl : std::min(xr, std::min(upR, dnR) + 1);
    if (leftEnd + 1 >= rightStart) {
      FillSpan(t, y, xl, xr + 1, k.penPixel);
      continue;
    }
    FillSpan(t, y, xl, leftEnd + 1, k.penPixel);
    FillSpan(t, y, rightStart, xr + 1, k.penPixel);
    if (k.brush) FillSpan(t, y, leftEnd + 1, rightStart, k.brushPixel);
  }
}

// A figure whose outline is a band: outer figure minus inner figure.
void BandSpans(Target& t, const Spans& outer, const Spans& inner, const Ink& k) {
  for (int64_t i = 0; i < outer.Rows(); ++i) {
    int64_t xl = outer.xl[i], xr = outer.xr[i];
    if (xl > xr) continue;
    int64_t y = outer.top + i;
    int64_t j = y - inner.top;
    if (j < 0 || j >= inner.Rows() || inner.xl[j] > inner.xr[j]) {
      FillSpan(t, y, xl, xr + 1, k.penPixel);
      continue;
    }
    FillSpan(t, y, xl, inner.xl[j], k.penPixel);
    FillSpan(t, y, inner.xr[j] + 1, xr + 1, k.penPixel);
    if (k.brush) FillSpan(t, y, inner.xl[j], inner.xr[j] + 1, k.brushPixel);
  }
}

bool Figure(HDC hdc, int64_t l, int64_t t0, int64_t r, int64_t b, int64_t ew, int64_t eh,
            bool ellipse) {
  Target t;
  if (!Resolve(hdc, &t)) return false;
  if (r < l) std::swap(l, r);
  if (b < t0) std::swap(t0, b);
  IRect box = t.ToSurface(l, t0, r, b);
  Ink k = InkOf(t.dc);
  if (ellipse) {
    ew = box.r - box.l;
    eh = box.b - box.t;
  }
  if (!k.pen) {
    if (k.brush) {
      if (ellipse) {
        ew -= 1;
        eh -= 1;
      }
      FillSpans(t, RoundSpans(box.l, box.t, box.r - 1, box.b - 1, ew, eh), k.brushPixel);
    }
    return true;
  }
  if (k.width == 1) {
    OutlineSpans(t, RoundSpans(box.l, box.t, box.r, box.b, ew, eh), k);
    return true;
  }
  int64_t w = k.width;
  IRect outer = box, inner;
  if (k.insideFrame) {
    inner = {box.l + w, box.t + w, box.r - w, box.b - w};
  } else {
    int64_t lo = w / 2;
    outer = {box.l - lo, box.t - lo, box.r - 1 - lo + w, box.b - 1 - lo + w};
    inner = {outer.l + w, outer.t + w, outer.r - w, outer.b - w};
  }
  int64_t oew = ellipse ? outer.r - outer.l : ew + (outer.r - outer.l) - (box.r - box.l);
  int64_t oeh = ellipse ? outer.b - outer.t : eh + (outer.b - outer.t) - (box.b - box.t);
  int64_t iew = ellipse ? inner.r - inner.l : std::max<int64_t>(0, ew - w);
  int64_t ieh = ellipse ? inner.b - inner.t : std::max<int64_t>(0, eh - w);
  if (ew < 2 || eh < 2) oew = oeh = iew = ieh = 0;
  BandSpans(t, RoundSpans(outer.l, outer.t, outer.r, outer.b, oew, oeh),
            RoundSpans(inner.l, inner.t, inner.r, inner.b, iew, ieh), k);
  return true;
}

inline int64_t CeilDiv(int64_t a, int64_t b) {  // b > 0
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// ---------------------------------------------------------------- paths

// Polyline and Polygon: a DC to draw on and at least two points.
bool ResolvePath(HDC hdc, const POINT* points, int count, Target* t) {
  if (!Resolve(hdc, t)) return false;
  if (!points || count < 2) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

enum class Path { Open, Closed };

// The pen's line through the points; a closed path goes back to the first.
void Stroke(Target& t, const POINT* points, int count, const Ink& k, Path path) {
  int segments = path == Path::Closed ? count : count - 1;
  for (int i = 0; i < segments; ++i) {
    const POINT& p = points[i];
    const POINT& q = points[(i + 1) % count];
    Line(t, p.x + t.ox, p.y + t.oy, q.x + t.ox, q.y + t.oy, k);
  }
}

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  Enter();
  DC* dc = FindDC(hdc);
  if (!dc) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (old) *old = dc->pos;
  dc->pos = {x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  Enter();
  Target t;
  if (!Resolve(hdc, &t)) return FALSE;
  Ink k = InkOf(t.dc);
  Line(t, t.dc->pos.x + t.ox, t.dc->pos.y + t.oy, x + t.ox, y + t.oy, k);
  t.dc->pos = {x, y};
  return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count) {
  Enter();
  Target t;
  if (!ResolvePath(hdc, points, count, &t)) return FALSE;
  Stroke(t, points, count, InkOf(t.dc), Path::Open);
  return TRUE;
}

BOOL WINAPI Polygon(HDC hdc, const POINT* points, int count) {
  Enter();
  Target t;
  if (!ResolvePath(hdc, points, count, &t)) return FALSE;
  Ink k = InkOf(t.dc);
  if (k.brush && count >= 3) {
    int64_t ymin = INT64_MAX, ymax = INT64_MIN;
    for (int i = 0; i < count; ++i) {
      ymin = std::min<int64_t>(ymin, points[i].y + t.oy);
      ymax = std::max<int64_t>(ymax, points[i].y + t.oy);
    }
    // Only rows that can be seen.
    int64_t clipTop = INT64_MAX, clipBottom = INT64_MIN;
    for (size_t i = 0; i < t.clips.size(); ++i) {
      clipTop = std::min(clipTop, t.clips[i].t);
      clipBottom = std::max(clipBottom, t.clips[i].b);
    }
    ymin = std::max(ymin, clipTop);
    ymax = std::min(ymax, clipBottom);
    std::vector<int64_t> xs;
    for (int64_t y = ymin; y < ymax; ++y) {
      xs.clear();
      // A pixel belongs to the figure when its position (x, y) lies inside;
      // edges are half-open in y so that a vertex is counted once, and a
      // span takes the pixel on its left end but not on its right end.
      for (int i = 0; i < count; ++i) {
        const POINT& p = points[i];
        const POINT& q = points[(i + 1) % count];
        int64_t ya = p.y + t.oy, yb = q.y + t.oy, xa = p.x + t.ox, xb = q.x + t.ox;
        if (ya == yb) continue;
        if (ya > yb) {
          std::swap(ya, yb);
          std::swap(xa, xb);
        }
        if (y < ya || y >= yb) continue;
        int64_t den = yb - ya;
        xs.push_back(CeilDiv(xa * den + (y - ya) * (xb - xa), den));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2)
        if (xs[i] < xs[i + 1]) FillSpan(t, y, xs[i], xs[i + 1], k.brushPixel);
    }
  }
  Stroke(t, points, count, k, Path::Closed);
  return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Enter();
  return Figure(hdc, left, top, right, bottom, 0, 0, false);
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  Enter();
  return Figure(hdc, left, top, right, bottom, width, height, false);
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  Enter();
  return Figure(hdc, left, top, right, bottom, 0, 0, true);
}
