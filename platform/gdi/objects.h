// GDI's own records: surfaces, the objects behind handles, and the drawing
// target a DC resolves to at each call. Only files of platform/gdi see this.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "gdi/gdi.h"
#include "kernel/kernel.h"

namespace gdi {

// ---------------------------------------------------------------- pixels
// A pixel is 0x00RRGGBB in memory order B,G,R,X; a COLORREF is 0x00BBGGRR.
inline uint32_t PixelOf(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF ColorOf(uint32_t p) {
  return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}
// A COLORREF as the program passes it: a CE system-colour index with
// SYS_COLOR_INDEX_FLAG, or an RGB value whose high byte is ignored.
COLORREF ResolveColor(COLORREF c);

// ---------------------------------------------------------------- rectangles
// 64-bit so that far-off coordinates cannot overflow; right/bottom exclusive.
struct IRect {
  int64_t l = 0, t = 0, r = 0, b = 0;
  bool Empty() const { return r <= l || b <= t; }
  IRect Intersect(const IRect& o) const {
    IRect x{l > o.l ? l : o.l, t > o.t ? t : o.t, r < o.r ? r : o.r, b < o.b ? b : o.b};
    return x;
  }
};

// ---------------------------------------------------------------- surfaces
// One surface type for the screen, bitmaps and DIB sections. 32-bit surfaces
// may own their pixels; DIB sections point at their bits in BMP row order.
struct Surface {
  int width = 0, height = 0;
  int bpp = 32;            // storage: 32 or 24 bits a pixel
  bool mono = false;       // a 1-bit bitmap, kept as black and white pixels
  uint8_t* top = nullptr;  // the top row
  ptrdiff_t stride = 0;    // bytes from one row to the one below it
  std::vector<uint32_t> store;

  uint8_t* Row(int y) const { return top + y * stride; }
  IRect Bounds() const { return {0, 0, width, height}; }
  void Allocate(int w, int h);  // own 32-bit top-down pixels, black
  uint32_t Get(int x, int y) const {
    const uint8_t* p = Row(y);
    if (bpp == 32) {
      uint32_t v;
      std::memcpy(&v, p + 4 * x, 4);
      return v & 0xFFFFFF;
    }
    p += 3 * x;
    return p[0] | (p[1] << 8) | (p[2] << 16);
  }
};

// Rows of a surface as 32-bit pixels: direct for 32-bit surfaces, a copy
// written back on Store for 24-bit ones. Store also keeps mono surfaces
// black and white.
class RowIO {
 public:
  uint32_t* Load(const Surface& s, int x, int y, int n, bool read);
  void Store(Surface& s, int x, int y, int n, uint32_t* pixels);

 private:
  std::vector<uint32_t> scratch_;
};

// Small scratch buffer on the stack with a heap fallback.
class Scratch {
 public:
  uint32_t* Get(size_t n) {
    if (n <= kInline) return inline_;
    if (heap_.size() < n) heap_.resize(n);
    return heap_.data();
  }

 private:
  static constexpr size_t kInline = 1024;
  uint32_t inline_[kInline];
  std::vector<uint32_t> heap_;
};

uint32_t MonoOf(uint32_t pixel);  // nearest of black and white

// Each channel (s·a + d·(255 − a) + 127) / 255, exactly, with red and blue
// side by side in 16-bit lanes: a lane never exceeds 255·255 + 127, and
// (v + 1 + (v >> 8)) >> 8 is v / 255 for every v below 65535.
inline uint32_t Blend(uint32_t s, uint32_t d, uint32_t a) {
  const uint32_t na = 255 - a;
  uint32_t rb = (s & 0xFF00FF) * a + (d & 0xFF00FF) * na + 0x7F007F;
  uint32_t g = ((s >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * na + 0x7F;
  rb = ((rb + 0x10001 + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
  g = ((g + 1 + (g >> 8)) >> 8) & 0xFF;
  return rb | (g << 8);
}

// ---------------------------------------------------------------- objects
struct Object {
  kern::Kind kind = kern::Kind::Free;
  HANDLE handle = nullptr;
  bool stock = false;  // never deleted (stock objects, system brushes)
  int selected = 0;    // DCs it is selected into
  virtual ~Object() = default;
};

struct Bitmap : Object {
  Surface surface;
  int bitsPixel = 32;  // as reported: 1, 24 or 32
  bool dib = false;
  std::vector<uint8_t> dibBits;  // a DIB section's pixels (the bits pointer)
  BITMAPINFOHEADER dibHeader{};
  HDC selectedInto = nullptr;
};

struct Brush : Object {
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int sysIndex = -1;  // a system-colour brush follows the scheme
  COLORREF Color() const;
};

struct Pen : Object {
  UINT style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct Strike;
struct Font : Object {
  LOGFONTW lf{};
  Strike* strike = nullptr;  // resolved on first use
};

struct Icon : Object {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // B,G,R,X top-down
  std::vector<uint8_t> mask;     // non-zero: transparent
  HINSTANCE module = nullptr;
  WORD resourceId = 0;
  bool isIcon = true;
  DWORD hotX = 0, hotY = 0;
};

enum class DCType { Memory, Screen, Window };
struct DC : Object {
  DCType type = DCType::Memory;
  HWND window = nullptr;
  HBITMAP bitmap = nullptr;
  HBRUSH brush = nullptr;
  HPEN pen = nullptr;
  HFONT font = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  UINT textAlign = 0;
  POINT pos{0, 0};
  POINT viewport{0, 0};
};

// ---------------------------------------------------------------- state
// Where the last memory or screen DC of a per-pixel call draws. Antialiased
// drawing reads and writes thousands of single pixels on one DC, so the
// handle, the bitmap and the clip are resolved once and kept while `epoch`
// equals State::epoch. Window DCs are never kept: their origin and clip are
// asked of the window manager at every call.
struct PixelTarget {
  HDC hdc = nullptr;
  uint64_t epoch = 0;  // 0: empty
  Surface* surface = nullptr;
  bool screen = false;  // the surface is the screen (its changes are counted)
  int64_t ox = 0, oy = 0;
};

struct State {
  Surface screen;
  uint64_t generation = 0;
  // Bumped whenever what a DC resolves to may change: a record destroyed
  // (DCs, bitmaps), a bitmap selected, a viewport moved, the screen
  // reallocated, a process ended, GDI booted again.
  uint64_t epoch = 1;
  PixelTarget pixelTarget;
  std::unordered_set<Object*> objects;  // every live record
  HGDIOBJ stock[18] = {};
  HBITMAP stockBitmap = nullptr;
  HBRUSH sysBrushes[31] = {};
  GeometryProvider provider = nullptr;
};
State& G();
// Rebuilds GDI after a kernel boot (its handles died with the old one).
// Every entry calls it; it costs one handle lookup when nothing changed.
void EnsureBoot();
// The start of every public entry.
inline void Enter() {
  kern::Tick();
  EnsureBoot();
}

// Drops every resolved target kept for per-pixel calls.
inline void InvalidateTargets() { ++G().epoch; }

HANDLE Register(Object* object, kern::Kind kind, DWORD owner);
void Destroy(Object* object);  // frees the handle and the record
DWORD CallerPid();

DC* FindDC(HDC hdc);
Bitmap* FindBitmap(HANDLE h);
Brush* FindBrush(HANDLE h);  // also (HBRUSH)(COLOR_x + 1)
Pen* FindPen(HANDLE h);
Font* FindFont(HANDLE h);
Icon* FindIcon(HANDLE h);

// The objects a DC uses now (stock ones when its own were deleted).
Bitmap* DCBitmap(DC* dc);
Brush* DCBrush(DC* dc);
Pen* DCPen(DC* dc);
Font* DCFont(DC* dc);

HDC NewMemoryDC(DWORD ownerPid);
void DestroyDC(DC* dc);

// ---------------------------------------------------------------- targets
// Clip rectangles in surface coordinates (inline storage for the usual few).
class ClipList {
 public:
  void Clear() { n_ = 0; heap_.clear(); }
  void Add(const IRect& r);
  size_t size() const { return n_ <= kInline ? n_ : heap_.size(); }
  bool empty() const { return size() == 0; }
  const IRect& operator[](size_t i) const { return n_ <= kInline ? inline_[i] : heap_[i]; }

 private:
  static constexpr size_t kInline = 8;
  IRect inline_[kInline];
  size_t n_ = 0;
  std::vector<IRect> heap_;
};

// Where a DC draws now: the surface, the logical origin in surface
// coordinates and the clip.
struct Target {
  DC* dc = nullptr;
  Surface* surface = nullptr;
  int64_t ox = 0, oy = 0;
  ClipList clips;
  bool drew = false;
  void Touch();  // marks screen pixels changed
  IRect ToSurface(int64_t l, int64_t t, int64_t r, int64_t b) const {
    return {l + ox, t + oy, r + ox, b + oy};
  }
};
// False (and ERROR_INVALID_HANDLE) when hdc is not a DC. With forReading the
// clip is the surface bounds only (a source is not clipped by windows above).
bool Resolve(HDC hdc, Target* target, bool forReading = false);

// Filling spans and rectangles of one colour, clipped.
void FillSpan(Target& t, int64_t y, int64_t x0, int64_t x1, uint32_t pixel);
void FillArea(Target& t, const IRect& r, uint32_t pixel);
void PutPixel(Target& t, int64_t x, int64_t y, uint32_t pixel);
// n pixels of one value, stored 16 bytes at a time.
void FillPixels(uint32_t* d, size_t n, uint32_t pixel);

// ---------------------------------------------------------------- internals of other files
void InitSysColors();
COLORREF SysColor(int index);  // 0 for an unknown index
HBRUSH MakeSysBrush(int index);
void InitStockFonts();
void DrawIconPixels(Target& t, const Icon* icon, int64_t x, int64_t y, int64_t w, int64_t h,
                    UINT flags);

}  // namespace gdi
