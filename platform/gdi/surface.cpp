// Surfaces, the screen, GDI's object records and where a DC draws.
//
// GDI's records live as long as their kernel handles. A kernel boot kills
// every handle, so the first GDI call after one (or InitScreen) drops the
// old records and builds the stock objects anew.
#include <algorithm>

#include "gdi/objects.h"
#include "kernel/config.h"

namespace gdi {

// Holds the drawing state shared by the whole module and turns a DC handle into pixels written on
// a surface. EnsureBoot builds the records when the stock brush handle is dead, Register ties each
// record to a kernel handle, and Destroy undoes both. To draw, Resolve fills a Target with
// surface, origin and clip rectangles; FillSpan and FillArea then cut their work to those clips
// and write rows through RowIO. Drawing on the screen raises a generation counter, so a reader can
// tell that the picture changed.
State& G() {
  static State* s = new State;  // reachable for the life of the host process
  return *s;
}

namespace {

// Boot calls this each time, but the static flag lets only the first call register the hook;
// otherwise one process exit would run ReleaseProcess several times.
void InstallExitHook() {
  static bool installed = false;  // the kernel keeps its hooks across boots
  if (installed) return;
  installed = true;
  kern::OnProcessExit(30, [](DWORD pid) { ReleaseProcess(pid); });
}

// Allocate zeroes the pixels and may move them, so the old picture is lost and earlier pointers
// into the screen are stale. Hence both the new generation and the InvalidateTargets call.
void AllocateScreen() {
  const kern::DeviceConfig& c = kern::Config();
  int w = std::clamp(c.screenWidth, 1, 4096);
  int h = std::clamp(c.screenHeight, 1, 4096);
  G().screen.Allocate(w, h);
  ++G().generation;
  InvalidateTargets();
}

Brush* NewStockBrush(UINT style, COLORREF color) {
  Brush* b = new Brush;
  b->style = style;
  b->color = color;
  b->stock = true;
  Register(b, kern::Kind::Brush, 0);
  return b;
}

Pen* NewStockPen(UINT style, COLORREF color) {
  Pen* p = new Pen;
  p->style = style;
  p->color = color;
  p->stock = true;
  Register(p, kern::Kind::Pen, 0);
  return p;
}

// A Target keeps raw pointers to a DC and a surface, so InvalidateTargets runs before the records
// are deleted. The loop deletes by hand instead of calling Destroy, which would erase from the set
// being walked.
void Boot() {
  State& g = G();
  InvalidateTargets();
  for (Object* o : g.objects) {
    kern::FreeHandle(o->handle);  // a no-op for handles of an earlier boot
    delete o;
  }
  g.objects.clear();
  std::fill(std::begin(g.stock), std::end(g.stock), nullptr);
  std::fill(std::begin(g.sysBrushes), std::end(g.sysBrushes), nullptr);

  g.stock[WHITE_BRUSH] = NewStockBrush(BS_SOLID, RGB(255, 255, 255))->handle;
  g.stock[LTGRAY_BRUSH] = NewStockBrush(BS_SOLID, RGB(192, 192, 192))->handle;
  g.stock[GRAY_BRUSH] = NewStockBrush(BS_SOLID, RGB(128, 128, 128))->handle;
  g.stock[DKGRAY_BRUSH] = NewStockBrush(BS_SOLID, RGB(64, 64, 64))->handle;
  g.stock[BLACK_BRUSH] = NewStockBrush(BS_SOLID, RGB(0, 0, 0))->handle;
  g.stock[NULL_BRUSH] = NewStockBrush(BS_NULL, 0)->handle;
  g.stock[WHITE_PEN] = NewStockPen(PS_SOLID, RGB(255, 255, 255))->handle;
  g.stock[BLACK_PEN] = NewStockPen(PS_SOLID, RGB(0, 0, 0))->handle;
  g.stock[NULL_PEN] = NewStockPen(PS_NULL, 0)->handle;
  InitStockFonts();

  Bitmap* one = new Bitmap;
  one->surface.Allocate(1, 1);
  one->stock = true;
  Register(one, kern::Kind::Bitmap, 0);
  g.stockBitmap = static_cast<HBITMAP>(one->handle);

  InitSysColors();
  // The 31 entries match the range 1 to 31 that FindBrush accepts as colour numbers plus one.
  for (int i = 0; i < 31; ++i) g.sysBrushes[i] = MakeSysBrush(i);
  AllocateScreen();
  InstallExitHook();
}

}  // namespace

void EnsureBoot() {
  HGDIOBJ probe = G().stock[WHITE_BRUSH];
  if (!probe || !kern::Lookup(probe, kern::Kind::Brush)) Boot();
}

// ---------------------------------------------------------------- records

HANDLE Register(Object* o, kern::Kind kind, DWORD owner) {
  // The record belongs to the object set from here on. If no handle can be had, the record is
  // deleted and null returned, so the caller's pointer is dead too. Owner 0 marks objects of no
  // process, which ReleaseProcess leaves alone.
  o->kind = kind;
  o->handle = kern::NewHandle(kind, o, owner);
  if (!o->handle) {
    delete o;
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  G().objects.insert(o);
  return o->handle;
}

void Destroy(Object* o) {
  InvalidateTargets();
  kern::FreeHandle(o->handle);
  G().objects.erase(o);
  delete o;
}

DWORD CallerPid() { return kern::CurrentProcess(); }

DC* FindDC(HDC h) { return kern::Get<DC>(h, kern::Kind::DC); }
Bitmap* FindBitmap(HANDLE h) { return kern::Get<Bitmap>(h, kern::Kind::Bitmap); }
Pen* FindPen(HANDLE h) { return kern::Get<Pen>(h, kern::Kind::Pen); }
Font* FindFont(HANDLE h) { return kern::Get<Font>(h, kern::Kind::Font); }
Icon* FindIcon(HANDLE h) { return kern::Get<Icon>(h, kern::Kind::Icon); }
Brush* FindBrush(HANDLE h) {
  // As in a window class, (HBRUSH)(COLOR_x + 1) names a system colour.
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  // For example, COLOR_WINDOW is 5, so a handle value of 6 reads sysBrushes[5]. Zero is not in the
  // range and goes to the ordinary look-up.
  if (v >= 1 && v <= 31) return kern::Get<Brush>(G().sysBrushes[v - 1], kern::Kind::Brush);
  return kern::Get<Brush>(h, kern::Kind::Brush);
}

// A DC stores handles, not pointers, so a selected object can die while the DC lives. This and the
// three functions below then give a stock object instead of null.
Bitmap* DCBitmap(DC* dc) {
  Bitmap* b = FindBitmap(dc->bitmap);
  return b ? b : FindBitmap(G().stockBitmap);
}
Brush* DCBrush(DC* dc) {
  Brush* b = FindBrush(dc->brush);
  return b ? b : FindBrush(G().stock[WHITE_BRUSH]);
}
Pen* DCPen(DC* dc) {
  Pen* p = FindPen(dc->pen);
  return p ? p : FindPen(G().stock[BLACK_PEN]);
}
Font* DCFont(DC* dc) {
  Font* f = FindFont(dc->font);
  return f ? f : FindFont(G().stock[SYSTEM_FONT]);
}

void DestroyDC(DC* dc) {
  if (Brush* b = FindBrush(dc->brush)) --b->selected;
  if (Pen* p = FindPen(dc->pen)) --p->selected;
  if (Font* f = FindFont(dc->font)) --f->selected;
  if (Bitmap* b = FindBitmap(dc->bitmap)) {
    --b->selected;
    if (b->selectedInto == dc->handle) b->selectedInto = nullptr;
  }
  Destroy(dc);
}

// ---------------------------------------------------------------- surfaces

void Surface::Allocate(int w, int h) {
  width = w;
  height = h;
  bpp = 32;
  // The cast comes before the product so that it is computed in size_t, not int.
  store.assign(static_cast<size_t>(w) * h, 0);
  top = reinterpret_cast<uint8_t*>(store.data());
  stride = static_cast<ptrdiff_t>(w) * 4;
}

uint32_t MonoOf(uint32_t p) {
  // The threshold is half of 3 × 255 = 765. Grey 128 sums to 384, doubled 768, and turns white;
  // grey 127 gives 762 and turns black.
  int sum = (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
  return sum * 2 > 765 ? 0xFFFFFF : 0;
}

// Gives n pixels to work on. At 32 bits this points into the surface itself, so writes land at
// once; otherwise it is the scratch row, which reaches the surface only through Store and is
// overwritten by the next Load. With read false the scratch contents are leftovers, so the caller
// must set all n pixels.
uint32_t* RowIO::Load(const Surface& s, int x, int y, int n, bool read) {
  if (s.bpp == 32) return reinterpret_cast<uint32_t*>(s.Row(y)) + x;
  if (scratch_.size() < static_cast<size_t>(n)) scratch_.resize(n);
  if (read) {
    const uint8_t* p = s.Row(y) + 3 * x;
    for (int i = 0; i < n; ++i, p += 3) scratch_[i] = p[0] | (p[1] << 8) | (p[2] << 16);
  }
  return scratch_.data();
}

void RowIO::Store(Surface& s, int x, int y, int n, uint32_t* px) {
  if (s.mono)
    for (int i = 0; i < n; ++i) px[i] = MonoOf(px[i]);
  // px is the surface's own memory here, as Load returned it, so the mono conversion above has
  // already been done in place.
  if (s.bpp == 32) return;
  uint8_t* p = s.Row(y) + 3 * x;
  for (int i = 0; i < n; ++i, p += 3) {
    p[0] = static_cast<uint8_t>(px[i]);
    p[1] = static_cast<uint8_t>(px[i] >> 8);
    p[2] = static_cast<uint8_t>(px[i] >> 16);
  }
}

// ---------------------------------------------------------------- targets

void ClipList::Add(const IRect& r) {
  if (r.Empty()) return;
  if (n_ < kInline) {
    inline_[n_++] = r;
    return;
  }
  // The first rectangle that does not fit inline moves the whole list to the heap; assign also
  // drops anything left there from earlier use. After that n_ exceeds kInline and later calls only
  // append.
  if (n_ == kInline) heap_.assign(inline_, inline_ + kInline);
  ++n_;
  heap_.push_back(r);
}

void Target::Touch() {
  drew = true;
  if (surface == &G().screen) ++G().generation;
}

// Clips are in surface coordinates, while ox and oy take the caller's coordinates there. A window
// at left 100 with viewport x 5 gives ox 105, so x 10 lands on 115. The viewport moves the origin
// but not the clips. False means a bad handle; a target with no clips still returns true, and
// drawing on it changes nothing.
bool Resolve(HDC hdc, Target* t, bool forReading) {
  DC* dc = FindDC(hdc);
  if (!dc) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return false;
  }
  State& g = G();
  t->dc = dc;
  t->clips.Clear();
  t->drew = false;
  t->ox = t->oy = 0;
  switch (dc->type) {
    case DCType::Memory:
      t->surface = &DCBitmap(dc)->surface;
      t->clips.Add(t->surface->Bounds());
      break;
    case DCType::Screen:
      t->surface = &g.screen;
      t->clips.Add(g.screen.Bounds());
      break;
    case DCType::Window: {
      t->surface = &g.screen;
      WindowGeometry geo;
      if (!g.provider || !g.provider(dc->window, &geo)) break;  // gone: draws nothing
      IRect wr{geo.rect.left, geo.rect.top, geo.rect.right, geo.rect.bottom};
      t->ox = geo.rect.left;
      t->oy = geo.rect.top;
      IRect onScreen = wr.Intersect(g.screen.Bounds());
      // Reading takes the window's whole on-screen rectangle, even where it is covered or hidden;
      // drawing is limited to the visible parts.
      if (forReading) {
        t->clips.Add(onScreen);
      } else if (geo.visible) {
        for (const RECT& p : geo.visibleParts)
          t->clips.Add(IRect{p.left, p.top, p.right, p.bottom}.Intersect(onScreen));
      }
      break;
    }
  }
  t->ox += dc->viewport.x;
  t->oy += dc->viewport.y;
  return true;
}

void FillPixels(uint32_t* d, size_t n, uint32_t pixel) {
  // Four pixels a store (a plain loop compiles to one at a time here).
  typedef uint32_t Quad __attribute__((vector_size(16)));
  const Quad q = {pixel, pixel, pixel, pixel};
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    // memcpy lets d start at any pixel, without 16-byte alignment. For n = 23 this loop writes 16
    // pixels, the next one 4, and the last one 3.
    std::memcpy(d + i, &q, 16);
    std::memcpy(d + i + 4, &q, 16);
    std::memcpy(d + i + 8, &q, 16);
    std::memcpy(d + i + 12, &q, 16);
  }
  for (; i + 4 <= n; i += 4) std::memcpy(d + i, &q, 16);
  for (; i < n; ++i) d[i] = pixel;
}

// Covers x0 up to but not including x1. Coordinates stay 64-bit until they are clipped, so far-off
// values cannot overflow the casts to int: -5 to 10 against a clip 0 to 100 becomes a = 0, n = 10.
void FillSpan(Target& t, int64_t y, int64_t x0, int64_t x1, uint32_t pixel) {
  RowIO io;
  for (size_t i = 0; i < t.clips.size(); ++i) {
    const IRect& c = t.clips[i];
    if (y < c.t || y >= c.b) continue;
    int64_t a = std::max(x0, c.l), b = std::min(x1, c.r);
    if (a >= b) continue;
    int n = static_cast<int>(b - a);
    uint32_t* d = io.Load(*t.surface, static_cast<int>(a), static_cast<int>(y), n, false);
    FillPixels(d, n, pixel);
    io.Store(*t.surface, static_cast<int>(a), static_cast<int>(y), n, d);
    t.Touch();
  }
}

void FillArea(Target& t, const IRect& r, uint32_t pixel) {
  RowIO io;
  for (size_t i = 0; i < t.clips.size(); ++i) {
    IRect x = r.Intersect(t.clips[i]);
    if (x.Empty()) continue;
    int n = static_cast<int>(x.r - x.l);
    for (int64_t y = x.t; y < x.b; ++y) {
      uint32_t* d = io.Load(*t.surface, static_cast<int>(x.l), static_cast<int>(y), n, false);
      FillPixels(d, n, pixel);
      io.Store(*t.surface, static_cast<int>(x.l), static_cast<int>(y), n, d);
    }
    // Once per clip rectangle, not per row, so the generation says that something changed, not how
    // much.
    t.Touch();
  }
}

void PutPixel(Target& t, int64_t x, int64_t y, uint32_t pixel) {
  FillSpan(t, y, x, x + 1, pixel);
}

// ---------------------------------------------------------------- the screen

void InitScreen() {
  HGDIOBJ probe = G().stock[WHITE_BRUSH];
  if (probe && kern::Lookup(probe, kern::Kind::Brush))
    AllocateScreen();  // same boot: a new screen size only
  else
    Boot();
}

// The pointer holds until the screen is next allocated, by InitScreen or a new boot.
const uint32_t* ScreenPixels() {
  EnsureBoot();
  return G().screen.store.data();
}
int ScreenWidth() {
  EnsureBoot();
  return G().screen.width;
}
int ScreenHeight() {
  EnsureBoot();
  return G().screen.height;
}
uint64_t ScreenGeneration() { return G().generation; }

void FillScreen(COLORREF color) {
  EnsureBoot();
  // Writes straight to the store without a Target, so no clips apply and the generation must be
  // raised by hand.
  FillPixels(G().screen.store.data(), G().screen.store.size(), PixelOf(ResolveColor(color)));
  ++G().generation;
}

// ---------------------------------------------------------------- window and screen DCs

void SetGeometryProvider(GeometryProvider provider) { G().provider = provider; }

namespace {
HDC NewDC(DCType type, HWND window, DWORD owner) {
  // Must come before the record is made: a boot after Register would delete the new DC along with
  // the old records.
  EnsureBoot();
  DC* dc = new DC;
  dc->type = type;
  dc->window = window;
  return static_cast<HDC>(Register(dc, kern::Kind::DC, owner));
}
}  // namespace

HDC NewWindowDC(HWND window, DWORD ownerPid) { return NewDC(DCType::Window, window, ownerPid); }
HDC NewScreenDC(DWORD ownerPid) { return NewDC(DCType::Screen, nullptr, ownerPid); }
HDC NewMemoryDC(DWORD ownerPid) { return NewDC(DCType::Memory, nullptr, ownerPid); }

HWND WindowOfDC(HDC hdc) {
  DC* dc = FindDC(hdc);
  return dc && dc->type == DCType::Window ? dc->window : nullptr;
}

// ---------------------------------------------------------------- process end

void ReleaseProcess(DWORD pid) {
  InvalidateTargets();
  // Stock objects are registered with owner 0 and must outlive every process.
  if (pid == 0) return;
  // DCs first, so that what they hold is no longer selected.
  for (HANDLE h : kern::HandlesOf(pid, kern::Kind::DC))
    if (DC* dc = FindDC(static_cast<HDC>(h))) DestroyDC(dc);
  const kern::Kind kinds[] = {kern::Kind::Icon, kern::Kind::Font, kern::Kind::Pen,
                              kern::Kind::Brush, kern::Kind::Bitmap};
  for (kern::Kind kind : kinds) {
    // Each handle is looked up again before use, so one that no longer resolves is skipped.
    for (HANDLE h : kern::HandlesOf(pid, kind)) {
      // Selected into another process's DC: that DC falls back to the
      // stock object when it finds the handle dead.
      if (Object* o = static_cast<Object*>(kern::Lookup(h, kind))) Destroy(o);
    }
  }
}

}  // namespace gdi
