// Raster operations: copies between surfaces of any format (1:1 and
// stretched), pattern operations, transparency, constant alpha, gradients,
// rectangle fills and single pixels. Every one is clipped to the
// destination's clip and to the source surface.
#include <algorithm>

#include "gdi/objects.h"
#include "kernel/config.h"

namespace gdi {
namespace {

// ---------------------------------------------------------------- raster codes

inline uint8_t RopCode(DWORD rop) { return static_cast<uint8_t>(rop >> 16); }
// Bit i and bit i+2 of the code differ only in the source input, so any difference means the
// source matters. For 0xCC the shifted code is 0x33, the XOR is 0xFF and the result is nonzero;
// for 0xF0 the XOR is 0xCC, which the mask 0x33 turns into 0.
inline bool UsesSource(uint8_t c) { return ((c >> 2) ^ c) & 0x33; }
// The same test for the pattern, whose input selects the upper or lower four bits: 0xF0 compares F
// with 0 and depends on it, 0xCC compares C with C and does not.
inline bool UsesPattern(uint8_t c) { return ((c >> 4) ^ c) & 0x0F; }
inline bool UsesDest(uint8_t c) { return ((c >> 1) ^ c) & 0x55; }

// The ternary raster operation: bit (P<<2 | S<<1 | D) of the code is the
// result for those input bits, applied to all 24 bits at once.
inline uint32_t Rop3(uint32_t p, uint32_t s, uint32_t d, uint8_t code) {
  // Shortcuts for single codes; each must give the colour bits that the general loop below would
  // give.
  switch (code) {
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    case 0xCC: return s & 0xFFFFFF;
    case 0xF0: return p;
    case 0x55: return ~d & 0xFFFFFF;
    case 0x5A: return (p ^ d) & 0xFFFFFF;
    case 0x66: return (s ^ d) & 0xFFFFFF;
    case 0x88: return s & d & 0xFFFFFF;
    case 0xEE: return (s | d) & 0xFFFFFF;
    case 0x33: return ~s & 0xFFFFFF;
    case 0xAA: return d;
    default: break;
  }
  uint32_t r = 0;
  // Each set bit adds one product term. Code 0x22 has bits 1 and 5 set, giving ~p & ~s & d and p &
  // ~s & d, which together are ~s & d.
  for (int i = 0; i < 8; ++i) {
    if (!((code >> i) & 1)) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  // The complements above also set bits in the top byte, which is not part of the colour.
  return r & 0xFFFFFF;
}

// ---------------------------------------------------------------- geometry

// Destination rectangle (in destination surface coordinates) and the source
// rectangle it shows, each pixel showing the source pixel nearest to it.
struct Map {
  // MakeMap leaves all four sizes positive, and Col and RowOf rely on that when they divide and
  // mirror.
  int64_t dx = 0, dy = 0, dw = 0, dh = 0;
  int64_t sx = 0, sy = 0, sw = 0, sh = 0;
  bool flipX = false, flipY = false;
  bool Identity() const { return dw == sw && dh == sh && !flipX && !flipY; }
  // Samples at the centre of destination column i. Two source columns stretched to four give 0, 0,
  // 1, 1; four shrunk to two give 1 and 3. The result may lie outside the surface, so Run checks
  // it.
  int64_t Col(int64_t i) const {
    int64_t m = dw == sw ? i : ((2 * i + 1) * sw) / (2 * dw);
    return sx + (flipX ? sw - 1 - m : m);
  }
  // The vertical counterpart of Col, with the same rounding and mirroring.
  int64_t RowOf(int64_t j) const {
    int64_t m = dh == sh ? j : ((2 * j + 1) * sh) / (2 * dh);
    return sy + (flipY ? sh - 1 - m : m);
  }
};

// Signed sizes as StretchBlt takes them: a negative size mirrors, covering
// x + w + 1 … x. False when a size is zero.
bool MakeMap(int64_t x, int64_t y, int64_t w, int64_t h, int64_t sx, int64_t sy, int64_t sw,
             int64_t sh, Map* m) {
  // Callers take false as nothing to draw and still report success.
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return false;
  bool fx = false, fy = false;
  // With x = 10 and w = -4 the span becomes 7 to 10. The flag is toggled rather than set, so a
  // negative size on both destination and source cancels out.
  if (w < 0) { x += w + 1; w = -w; fx = !fx; }
  if (h < 0) { y += h + 1; h = -h; fy = !fy; }
  if (sw < 0) { sx += sw + 1; sw = -sw; fx = !fx; }
  if (sh < 0) { sy += sh + 1; sh = -sh; fy = !fy; }
  *m = Map{x, y, w, h, sx, sy, sw, sh, fx, fy};
  return true;
}

// ---------------------------------------------------------------- sources

enum class Conv { None, MonoToColor, ColorToMono };
// How Run reads source pixels: the surface plus the conversion between monochrome and colour, if
// one is needed.
struct Source {
  const Surface* s = nullptr;
  Conv conv = Conv::None;
  uint32_t fg = 0, bg = 0xFFFFFF;  // mono to colour: 0 bits, 1 bits
  uint32_t srcBk = 0xFFFFFF;       // colour to mono: this colour is white
  bool alpha = false;              // keep the X byte (per-pixel alpha)
  uint32_t Fetch(int64_t x, int64_t y) const {
    uint32_t v;
    if (alpha) {
      // Only a 32-bit surface stores an alpha byte, so its pixel is copied raw; pixels of other
      // formats count as opaque.
      if (s->bpp == 32)
        std::memcpy(&v, s->Row(static_cast<int>(y)) + 4 * x, 4);
      else
        v = s->Get(static_cast<int>(x), static_cast<int>(y)) | 0xFF000000u;
      return v;
    }
    v = s->Get(static_cast<int>(x), static_cast<int>(y));
    switch (conv) {
      case Conv::None: return v;
      case Conv::MonoToColor: return v ? bg : fg;
      case Conv::ColorToMono: return v == srcBk ? 0xFFFFFF : 0;
    }
    return v;
  }
};

// Picks the conversion from the two surfaces' kinds. Monochrome to colour takes its colours from
// the destination DC, colour to monochrome takes the background of the source DC. A bare bitmap
// has no DC, so white stands for the background there.
Source MakeSource(const Surface* s, const Target& dst, const DC* srcDC) {
  Source src;
  src.s = s;
  if (s->mono && !dst.surface->mono) {
    src.conv = Conv::MonoToColor;
    src.fg = PixelOf(ResolveColor(dst.dc->textColor));
    src.bg = PixelOf(ResolveColor(dst.dc->bkColor));
  } else if (!s->mono && dst.surface->mono) {
    src.conv = Conv::ColorToMono;
    src.srcBk = srcDC ? PixelOf(ResolveColor(srcDC->bkColor)) : 0xFFFFFF;
  }
  return src;
}

// Runs op(dst, src, n) over every clipped row. Op::kReadsDst says whether
// the destination pixels must be read first (24-bit surfaces).
template <class Op>
void Run(Target& dst, Source src, Map m, const Op& op) {
  // A copy within one surface reads a snapshot, so overlapping areas work.
  Surface snapshot;
  if (src.s == dst.surface) {
    // Only the part of the source rectangle that lies on the surface is copied; if there is none,
    // nothing is drawn.
    IRect sr = IRect{m.sx, m.sy, m.sx + m.sw, m.sy + m.sh}.Intersect(src.s->Bounds());
    if (sr.Empty()) return;
    int w = static_cast<int>(sr.r - sr.l), h = static_cast<int>(sr.b - sr.t);
    snapshot.Allocate(w, h);
    snapshot.mono = src.s->mono;
    for (int y = 0; y < h; ++y) {
      const Surface& o = *src.s;
      uint32_t* d = snapshot.store.data() + static_cast<size_t>(y) * w;
      // The raw copy keeps the top byte, which a per-pixel alpha blend within one surface still
      // needs.
      if (o.bpp == 32)
        std::memcpy(d, o.Row(static_cast<int>(sr.t) + y) + 4 * sr.l, 4 * static_cast<size_t>(w));
      else
        for (int x = 0; x < w; ++x) d[x] = o.Get(static_cast<int>(sr.l) + x, static_cast<int>(sr.t) + y);
    }
    // The map now counts from the snapshot's corner. A source starting at -3 has sr.l = 0 and
    // stays at -3, so the range checks below still drop its first three columns.
    m.sx -= sr.l;
    m.sy -= sr.t;
    src.s = &snapshot;
  }
  const Surface& s = *src.s;
  const bool identity = m.Identity();
  // Pixels that need neither conversion nor alpha handling can be read straight from a 32-bit row;
  // if the sizes also match, the operation gets the surface row itself without a gather buffer.
  const bool plain = s.bpp == 32 && src.conv == Conv::None && !src.alpha;
  const bool direct = identity && plain;
  Scratch gather;
  std::vector<uint32_t> cols;
  RowIO io;
  for (size_t c = 0; c < dst.clips.size(); ++c) {
    IRect r = IRect{m.dx, m.dy, m.dx + m.dw, m.dy + m.dh}.Intersect(dst.clips[c]);
    if (r.Empty()) continue;
    // Offsets from the map's left edge, with i1 exclusive. They are narrowed until every remaining
    // column has a source pixel.
    int64_t i0 = r.l - m.dx, i1 = r.r - m.dx;
    if (identity) {
      // Solves 0 <= sx + i < width: with sx = -3 and a source 10 wide, i runs from 3 up to but not
      // including 13.
      i0 = std::max(i0, -m.sx);
      i1 = std::min(i1, s.width - m.sx);
    } else {
      while (i0 < i1 && (m.Col(i0) < 0 || m.Col(i0) >= s.width)) ++i0;
      while (i1 > i0 && (m.Col(i1 - 1) < 0 || m.Col(i1 - 1) >= s.width)) --i1;
    }
    if (i0 >= i1) continue;
    const int n = static_cast<int>(i1 - i0);
    const int x0 = static_cast<int>(m.dx + i0);
    // The column mapping is the same for every row of this clip, so its divisions are done once.
    // The trimming above guarantees that these indexes are inside the source.
    if (!identity) {
      cols.resize(n);
      for (int k = 0; k < n; ++k) cols[k] = static_cast<uint32_t>(m.Col(i0 + k));
    }
    bool any = false;
    for (int64_t y = r.t; y < r.b; ++y) {
      int64_t sy = m.RowOf(y - m.dy);
      // A row with no source pixel leaves the destination as it was.
      if (sy < 0 || sy >= s.height) continue;
      const uint32_t* sp;
      if (direct) {
        sp = reinterpret_cast<const uint32_t*>(s.Row(static_cast<int>(sy))) + (m.sx + i0);
      } else {
        // Collects the row's source pixels, converted where needed, so that each operation sees
        // plain 32-bit values.
        uint32_t* buf = gather.Get(n);
        if (plain) {  // a stretched 32-bit source
          const uint32_t* row = reinterpret_cast<const uint32_t*>(s.Row(static_cast<int>(sy)));
          for (int k = 0; k < n; ++k) buf[k] = row[cols[k]];
        } else if (identity) {
          for (int k = 0; k < n; ++k) buf[k] = src.Fetch(m.sx + i0 + k, sy);
        } else {
          for (int k = 0; k < n; ++k) buf[k] = src.Fetch(cols[k], sy);
        }
        sp = buf;
      }
      // An operation with kReadsDst false must write all n pixels, because what it finds in dp
      // need not be the destination's content.
      uint32_t* dp = io.Load(*dst.surface, x0, static_cast<int>(y), n, Op::kReadsDst);
      op(dp, sp, n);
      io.Store(*dst.surface, x0, static_cast<int>(y), n, dp);
      any = true;
    }
    // A clip in which no row had a source does not count as drawing.
    if (any) dst.Touch();
  }
}

// Overwrites every pixel of the run, which is why the destination need not be read.
struct CopyOp {
  static constexpr bool kReadsDst = false;
  void operator()(uint32_t* d, const uint32_t* s, int n) const {
    std::memmove(d, s, static_cast<size_t>(n) * 4);
  }
};

// Reads the destination for every code, even one that ignores it, since Rop3 takes it as an input
// in any case.
struct RopOp {
  static constexpr bool kReadsDst = true;
  uint8_t code;
  uint32_t pattern;
  void operator()(uint32_t* d, const uint32_t* s, int n) const {
    for (int i = 0; i < n; ++i) d[i] = Rop3(pattern, s[i], d[i], code);
  }
};

// Keeps the destination where the source equals the key. The comparison sees the pixel after any
// monochrome conversion and ignores the top byte. The __restrict promise relies on Run reading a
// snapshot when both surfaces are the same.
struct KeyOp {
  static constexpr bool kReadsDst = true;
  uint32_t key;
  void operator()(uint32_t* __restrict d, const uint32_t* __restrict s, int n) const {
    for (int i = 0; i < n; ++i) {
      uint32_t v = s[i] & 0xFFFFFF;
      d[i] = v == key ? d[i] : v;
    }
  }
};

struct AlphaOp {
  static constexpr bool kReadsDst = true;
  uint32_t a;
  // Four pixels at a time in 16-bit lanes (blue and red, then green and the
  // unused byte): the same arithmetic as Blend, lane by lane.
  void operator()(uint32_t* __restrict d, const uint32_t* __restrict s, int n) const {
    typedef uint32_t Quad __attribute__((vector_size(16)));
    typedef uint16_t Lanes __attribute__((vector_size(16)));
    const uint16_t sa = static_cast<uint16_t>(a), da = static_cast<uint16_t>(255 - a);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
      Quad sq, dq;
      std::memcpy(&sq, s + i, 16);
      std::memcpy(&dq, d + i, 16);
      // The two weights add up to 255, so a lane reaches at most 255 * 255 + 127 = 65152 and fits
      // in 16 bits. The 127 rounds the division that follows.
      Lanes lo = (Lanes)(sq & 0xFF00FF) * sa + (Lanes)(dq & 0xFF00FF) * da + 127;
      Lanes hi = (Lanes)((sq >> 8) & 0xFF00FF) * sa + (Lanes)((dq >> 8) & 0xFF00FF) * da + 127;
      // Division by 255 without dividing. Source 200 over destination 100 with a = 128 gives 25600
      // + 12700 + 127 = 38427; adding 1 and 150 makes 38578, and the shift yields 150, as 38427 /
      // 255 does.
      lo = (lo + 1 + (lo >> 8)) >> 8;
      hi = (hi + 1 + (hi >> 8)) >> 8;
      // Green returns to its place and the lane of the unused byte is dropped, so the top byte of
      // the result is 0.
      Quad out = ((Quad)lo & 0xFF00FF) | (((Quad)hi & 0xFF) << 8);
      std::memcpy(d + i, &out, 16);
    }
    // The up to three pixels left over when n is not a multiple of four.
    for (; i < n; ++i) d[i] = Blend(s[i], d[i], a);
  }
};

// Premultiplied source alpha (AC_SRC_ALPHA), scaled by the constant alpha.
struct SourceAlphaOp {
  static constexpr bool kReadsDst = true;
  uint32_t a;
  void operator()(uint32_t* d, const uint32_t* s, int n) const {
    for (int i = 0; i < n; ++i) {
      uint32_t sv = s[i], dv = d[i];
      uint32_t out = 0;
      // The pixel's alpha times the constant, rounded: 128 with a constant of 128 gives 16511 /
      // 255 = 64. What remains to 255 is the destination's weight.
      uint32_t sa = ((sv >> 24) * a + 127) / 255;
      for (int sh = 0; sh < 24; sh += 8) {
        // The colour channels already contain the pixel's alpha, so only the constant alpha is
        // applied to them.
        uint32_t sc = (((sv >> sh) & 0xFF) * a + 127) / 255;
        uint32_t dc = ((dv >> sh) & 0xFF) * (255 - sa);
        uint32_t v = sc + (dc + 127) / 255;
        // A channel larger than its alpha can push the sum past 255: alpha 0 and channel 200 over
        // 100 at full constant alpha make 300. Without the limit it would spill into the next
        // channel.
        out |= (v > 255 ? 255 : v) << sh;
      }
      d[i] = out;
    }
  }
};

// A pattern (brush) and destination operation over a rectangle.
void PatternRect(Target& t, const IRect& rect, uint8_t code, uint32_t pattern) {
  // This code leaves the destination unchanged, so nothing is marked as drawn either.
  if (code == 0xAA) return;
  // These three results do not depend on the destination, so a plain fill is enough.
  if (code == 0x00 || code == 0xFF || code == 0xF0) {
    FillArea(t, rect, code == 0x00 ? 0 : code == 0xFF ? 0xFFFFFF : pattern);
    return;
  }
  RowIO io;
  for (size_t c = 0; c < t.clips.size(); ++c) {
    IRect x = rect.Intersect(t.clips[c]);
    if (x.Empty()) continue;
    int n = static_cast<int>(x.r - x.l);
    for (int64_t y = x.t; y < x.b; ++y) {
      uint32_t* d = io.Load(*t.surface, static_cast<int>(x.l), static_cast<int>(y), n, true);
      // The source is passed as 0, so callers must only bring codes that ignore it: StretchCore
      // checks this with UsesSource, and InvertRect passes 0x55.
      for (int i = 0; i < n; ++i) d[i] = Rop3(pattern, 0, d[i], code);
      io.Store(*t.surface, static_cast<int>(x.l), static_cast<int>(y), n, d);
    }
    t.Touch();
  }
}

// The brush colour for pattern operations; false for a hollow brush.
bool PatternOf(DC* dc, uint32_t* pixel) {
  Brush* b = DCBrush(dc);
  if (b->style == BS_NULL) return false;
  *pixel = PixelOf(ResolveColor(b->Color()));
  return true;
}

// Source of TransparentImage: a DC or a bitmap.
bool SourceOf(HANDLE h, Target* t, const Surface** s) {
  // A bare bitmap is read from its own corner, with no DC origin. The null dc makes MakeSource
  // fall back to white as the background.
  if (kern::KindOf(h) == kern::Kind::Bitmap) {
    Bitmap* b = FindBitmap(h);
    t->dc = nullptr;
    t->ox = t->oy = 0;
    *s = &b->surface;
    return true;
  }
  if (!Resolve(static_cast<HDC>(h), t, true)) return false;
  *s = t->surface;
  return true;
}

// The common path of BitBlt, StretchBlt and PatBlt. The raster code decides which inputs are
// needed, and only those are looked up.
bool StretchCore(HDC dst, int x, int y, int w, int h, HANDLE src, int sx, int sy, int sw, int sh,
                 DWORD rop) {
  Target t;
  if (!Resolve(dst, &t)) return false;
  uint8_t code = RopCode(rop);
  uint32_t pattern = 0;
  // A hollow brush draws nothing when the code needs a pattern, even if it also uses the source;
  // the call still succeeds.
  if (UsesPattern(code) && !PatternOf(t.dc, &pattern)) return true;
  // Handled before the source DC is resolved, so src may be null here, as it is from PatBlt. There
  // is nothing to mirror, so a negative size just moves the corner: x = 10 and w = -4 fill columns
  // 6 to 9.
  if (!UsesSource(code)) {
    if (w < 0) { x += w; w = -w; }
    if (h < 0) { y += h; h = -h; }
    PatternRect(t, t.ToSurface(x, y, int64_t{x} + w, int64_t{y} + h), code, pattern);
    return true;
  }
  Target s;
  if (!Resolve(static_cast<HDC>(src), &s, true)) return false;
  Map m;
  if (!MakeMap(x + t.ox, y + t.oy, w, h, sx + s.ox, sy + s.oy, sw, sh, &m)) return true;
  Source so = MakeSource(s.surface, t, s.dc);
  // A plain copy gets its own operation, so the destination is not read.
  if (code == 0xCC)
    Run(t, so, m, CopyOp{});
  else
    Run(t, so, m, RopOp{code, pattern});
  return true;
}

// One channel of a gradient rectangle, (c0·(len − pos) + c1·pos) / len / 256
// at each position, stepped without dividing: that value is
// (c0·len + (c1 − c0)·pos) / (256·len), kept as quotient and remainder.
struct ChannelRamp {
  // The value is q + r / den with 0 <= r < den. From 0 to 0xFF00 over 4 pixels, den is 1024 and
  // the step is 63 remainder 768, giving 0, 63, 127 and 191.
  int64_t q = 0, r = 0, dq = 0, dr = 0, den = 1;
  ChannelRamp(uint32_t c0, uint32_t c1, int64_t len, int64_t pos) {
    den = 256 * len;
    // Needs pos between 0 and len, and len above 0, because den is a divisor.
    int64_t n = int64_t{c0} * (len - pos) + int64_t{c1} * pos;  // never negative
    q = n / den;
    r = n % den;
    int64_t d = int64_t{c1} - int64_t{c0};
    // C++ division rounds toward zero, so for a falling channel both step parts are zero or
    // negative.
    dq = d / den;
    dr = d % den;
  }
  void Next() {
    q += dq;
    r += dr;
    // Both r and dr are smaller than den in size, so one correction is enough to bring r back into
    // range. Falling from 0xFF00 over 4 pixels, the first step gives 192 and -768, corrected to
    // 191 and 256.
    if (r >= den) {
      r -= den;
      ++q;
    } else if (r < 0) {
      r += den;
      --q;
    }
  }
};

// The three channels of a gradient from v0 (position 0) to v1 (position len).
struct PixelRamp {
  // Vertex colours have 16 bits and the ramp divides by 256, so each quotient fits in a byte and
  // Pixel can join them without masking.
  ChannelRamp b, g, r;
  PixelRamp(const TRIVERTEX& v0, const TRIVERTEX& v1, int64_t len, int64_t pos)
      : b(v0.Blue, v1.Blue, len, pos), g(v0.Green, v1.Green, len, pos), r(v0.Red, v1.Red, len, pos) {}
  uint32_t Pixel() const {
    return static_cast<uint32_t>(b.q) | (static_cast<uint32_t>(g.q) << 8) |
           (static_cast<uint32_t>(r.q) << 16);
  }
  void Next() {
    b.Next();
    g.Next();
    r.Next();
  }
};

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                   DWORD rop) {
  Enter();
  // Unlike StretchBlt, negative sizes do not mirror here: they draw nothing, and the result only
  // tells whether the destination DC exists.
  if (width <= 0 || height <= 0) return FindDC(dst) ? TRUE : FALSE;
  return StretchCore(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX,
                       int srcY, int srcWidth, int srcHeight, DWORD rop) {
  Enter();
  return StretchCore(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop);
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  Enter();
  // There is no source DC to read, so a code that depends on one is refused before StretchCore
  // could try to resolve the null handle.
  if (UsesSource(RopCode(rop))) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return StretchCore(hdc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

BOOL WINAPI TransparentImage(HDC dst, LONG x, LONG y, LONG width, LONG height, HANDLE src,
                             LONG srcX, LONG srcY, LONG srcWidth, LONG srcHeight,
                             COLORREF transparent) {
  Enter();
  Target t;
  if (!Resolve(dst, &t)) return FALSE;
  Target s;
  const Surface* surface = nullptr;
  // The source may be a DC or a bitmap handle; for a bitmap, s.dc stays null in what follows.
  if (!SourceOf(src, &s, &surface)) return FALSE;
  Map m;
  if (!MakeMap(x + t.ox, y + t.oy, width, height, srcX + s.ox, srcY + s.oy, srcWidth, srcHeight,
               &m))
    return TRUE;
  Source so = MakeSource(surface, t, s.dc);
  Run(t, so, m, KeyOp{PixelOf(ResolveColor(transparent))});
  return TRUE;
}

BOOL WINAPI TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX,
                           int srcY, int srcWidth, int srcHeight, UINT transparent) {
  return TransparentImage(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight,
                          transparent);
}

BOOL WINAPI AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                       int srcWidth, int srcHeight, BLENDFUNCTION blend) {
  Enter();
  if (!kern::Config().alphaBlend) {  // a device without it: coredll does not export it
    kern::SetError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  Target t, s;
  if (!Resolve(dst, &t) || !Resolve(src, &s, true)) return FALSE;
  // Mirroring is refused here, while a zero size passes on to MakeMap and succeeds without
  // drawing.
  if (blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Map m;
  if (!MakeMap(x + t.ox, y + t.oy, width, height, srcX + s.ox, srcY + s.oy, srcWidth, srcHeight,
               &m))
    return TRUE;
  Source so = MakeSource(s.surface, t, s.dc);
  uint32_t a = blend.SourceConstantAlpha;
  if (blend.AlphaFormat & AC_SRC_ALPHA) {
    // With alpha set, Fetch returns the raw pixel before it reaches any conversion.
    so.alpha = true;
    so.conv = Conv::None;
    Run(t, so, m, SourceAlphaOp{a});
  } else if (a == 255) {
    Run(t, so, m, CopyOp{});
  } else if (a != 0) {
    Run(t, so, m, AlphaOp{a});
  }
  return TRUE;
}

BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh,
                         ULONG meshCount, ULONG mode) {
  Enter();
  Target t;
  if (!Resolve(hdc, &t)) return FALSE;
  if ((mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V) || !vertices ||
      (!mesh && meshCount)) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const GRADIENT_RECT* rects = static_cast<const GRADIENT_RECT*>(mesh);
  // All indexes are checked before the first rectangle is drawn, so a bad mesh leaves the surface
  // untouched.
  for (ULONG i = 0; i < meshCount; ++i) {
    if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount) {
      kern::SetError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  const bool horizontal = mode == GRADIENT_FILL_RECT_H;
  std::vector<uint32_t> row;
  RowIO io;
  for (ULONG i = 0; i < meshCount; ++i) {
    TRIVERTEX v0 = vertices[rects[i].UpperLeft], v1 = vertices[rects[i].LowerRight];
    // The colour runs from the vertex at the left (top) whichever is given first.
    if (horizontal ? v0.x > v1.x : v0.y > v1.y) std::swap(v0, v1);
    // The swap above ordered the vertices only along the gradient; the other axis can still be
    // reversed, hence min and max.
    IRect r = t.ToSurface(std::min(v0.x, v1.x), std::min(v0.y, v1.y), std::max(v0.x, v1.x),
                          std::max(v0.y, v1.y));
    // Also keeps len above 0, which the ramps divide by.
    if (r.Empty()) continue;
    // The length comes from the whole rectangle, and each ramp starts at the clip's offset within
    // it, so clipping does not shift the colours.
    const int64_t len = horizontal ? r.r - r.l : r.b - r.t;
    for (size_t c = 0; c < t.clips.size(); ++c) {
      IRect x = r.Intersect(t.clips[c]);
      if (x.Empty()) continue;
      int n = static_cast<int>(x.r - x.l);
      if (horizontal) {
        row.resize(n);
        // All rows are alike, so one is computed and then copied down the clip.
        PixelRamp ramp(v0, v1, len, x.l - r.l);
        for (int k = 0; k < n; ++k, ramp.Next()) row[k] = ramp.Pixel();
        for (int64_t y = x.t; y < x.b; ++y) {
          uint32_t* d = io.Load(*t.surface, static_cast<int>(x.l), static_cast<int>(y), n, false);
          std::memcpy(d, row.data(), static_cast<size_t>(n) * 4);
          io.Store(*t.surface, static_cast<int>(x.l), static_cast<int>(y), n, d);
        }
      } else {
        // Here each row has a single colour, and the ramp advances once per row.
        PixelRamp ramp(v0, v1, len, x.t - r.t);
        for (int64_t y = x.t; y < x.b; ++y, ramp.Next()) {
          uint32_t* d = io.Load(*t.surface, static_cast<int>(x.l), static_cast<int>(y), n, false);
          FillPixels(d, n, ramp.Pixel());
          io.Store(*t.surface, static_cast<int>(x.l), static_cast<int>(y), n, d);
        }
      }
      t.Touch();
    }
  }
  return TRUE;
}

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Enter();
  Target t;
  if (!Resolve(hdc, &t)) return 0;
  Brush* b = FindBrush(brush);
  if (!b || !rect) {
    // A bad brush is reported ahead of a missing rectangle.
    kern::SetError(b ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  // A hollow brush counts as success with nothing painted.
  if (b->style == BS_NULL) return 1;
  FillArea(t, t.ToSurface(rect->left, rect->top, rect->right, rect->bottom),
           PixelOf(ResolveColor(b->Color())));
  return 1;
}

BOOL WINAPI InvertRect(HDC hdc, const RECT* rect) {
  Enter();
  Target t;
  if (!Resolve(hdc, &t)) return FALSE;
  if (!rect) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Code 0x55 is the complement of the destination, so the pattern value 0 has no effect.
  PatternRect(t, t.ToSurface(rect->left, rect->top, rect->right, rect->bottom), 0x55, 0);
  return TRUE;
}

namespace gdi {
namespace {

// The kept target of a memory or screen DC (see PixelTarget), resolved anew
// when GDI's records changed since; null for a window DC or an invalid one,
// which take the full path.
PixelTarget* KeptPixelTarget(HDC hdc) {
  State& g = G();
  PixelTarget& k = g.pixelTarget;
  // One target is kept for the last DC used. Its surface pointer and origin hold only while the
  // epoch is unchanged, so whatever replaces a DC's bitmap or moves its viewport must advance the
  // epoch.
  if (k.hdc == hdc && k.epoch == g.epoch) return &k;
  EnsureBoot();
  DC* dc = FindDC(hdc);
  // Returns before the record is altered, so the target kept for another DC remains usable.
  if (!dc || dc->type == DCType::Window) return nullptr;
  k.hdc = hdc;
  k.epoch = g.epoch;
  k.surface = dc->type == DCType::Memory ? &DCBitmap(dc)->surface : &g.screen;
  k.screen = k.surface == &g.screen;
  k.ox = dc->viewport.x;
  k.oy = dc->viewport.y;
  return &k;
}

// Must be checked before a row is addressed on the fast path, which has no clip list to limit the
// coordinates.
bool Inside(const Surface& s, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < s.width && y < s.height;
}

}  // namespace
}  // namespace gdi

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  kern::Tick();
  if (PixelTarget* k = KeptPixelTarget(hdc)) {
    Surface& s = *k->surface;
    // Only a system-colour index needs the scheme.
    uint32_t p = PixelOf((color & 0xFF000000u) == SYS_COLOR_INDEX_FLAG ? ResolveColor(color)
                                                                        : color & 0xFFFFFF);
    // Reduced before it is stored, so the returned colour is the one the bitmap really holds.
    if (s.mono) p = MonoOf(p);
    int64_t sx = x + k->ox, sy = y + k->oy;
    if (!Inside(s, sx, sy)) return CLR_INVALID;
    uint8_t* d = s.Row(static_cast<int>(sy));
    if (s.bpp == 32) {
      std::memcpy(d + 4 * sx, &p, 4);
    } else {
      // Three bytes per pixel, lowest byte first, matching the order of the 32-bit value.
      d += 3 * sx;
      d[0] = static_cast<uint8_t>(p);
      d[1] = static_cast<uint8_t>(p >> 8);
      d[2] = static_cast<uint8_t>(p >> 16);
    }
    // The fast path bypasses Target, so it counts the screen change itself; drawing into a memory
    // bitmap does not count.
    if (k->screen) ++G().generation;
    return ColorOf(p);
  }
  EnsureBoot();
  Target t;
  if (!Resolve(hdc, &t)) return CLR_INVALID;
  uint32_t p = PixelOf(ResolveColor(color));
  if (t.surface->mono) p = MonoOf(p);
  PutPixel(t, x + t.ox, y + t.oy, p);
  // The drew flag tells whether the pixel was written; if it was not, the caller gets CLR_INVALID.
  return t.drew ? ColorOf(p) : CLR_INVALID;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  kern::Tick();
  if (PixelTarget* k = KeptPixelTarget(hdc)) {
    int64_t sx = x + k->ox, sy = y + k->oy;
    if (!Inside(*k->surface, sx, sy)) return CLR_INVALID;
    return ColorOf(k->surface->Get(static_cast<int>(sx), static_cast<int>(sy)));
  }
  EnsureBoot();
  Target t;
  if (!Resolve(hdc, &t)) return CLR_INVALID;
  int64_t sx = x + t.ox, sy = y + t.oy;
  // On the full path a pixel can be read only if it lies in one of the DC's clip rectangles, whose
  // right and bottom edges are exclusive.
  for (size_t i = 0; i < t.clips.size(); ++i) {
    const IRect& c = t.clips[i];
    if (sx >= c.l && sx < c.r && sy >= c.t && sy < c.b)
      return ColorOf(t.surface->Get(static_cast<int>(sx), static_cast<int>(sy)));
  }
  return CLR_INVALID;
}
