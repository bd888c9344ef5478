// Icons: colour pixels with a transparency mask, drawn at any size by
// nearest pixel; the factory other platform parts make them with.
#include <algorithm>

#include "gdi/objects.h"

namespace gdi {

// Keeps icons as two row-by-row arrays of the same size, colours and a mask where 1 means
// transparent, and draws them scaled and clipped. NewIcon checks, copies and registers the data;
// CreateIconIndirect feeds it from bitmaps and GetIconInfo turns an icon back into two new
// bitmaps. DrawIcon goes through DrawIconEx, which settles target, size and background before
// DrawIconPixels samples the arrays.
HICON NewIcon(int width, int height, const uint32_t* pixels, const uint8_t* mask,
              DWORD ownerPid, HINSTANCE module, WORD resourceId) {
  EnsureBoot();
  // Widened before multiplying so the product can't overflow an int. The limit is 16777216 pixels:
  // 4096 x 4096 passes, 4097 x 4096 does not.
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > (1 << 24)) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Icon* icon = new Icon;
  size_t n = static_cast<size_t>(width) * height;
  icon->width = width;
  icon->height = height;
  icon->pixels.assign(n, 0);
  icon->mask.assign(n, 0);
  // Without pixels the icon stays black; the top byte of each given pixel is dropped.
  if (pixels)
    for (size_t i = 0; i < n; ++i) icon->pixels[i] = pixels[i] & 0xFFFFFF;
  // Without a mask every pixel is opaque. Any nonzero byte is stored as 1.
  if (mask)
    for (size_t i = 0; i < n; ++i) icon->mask[i] = mask[i] ? 1 : 0;
  icon->module = module;
  icon->resourceId = resourceId;
  // The hot spot starts at the centre, (16, 16) for a 32 x 32 icon. CreateIconIndirect replaces it
  // for cursors.
  icon->hotX = static_cast<DWORD>(width / 2);
  icon->hotY = static_cast<DWORD>(height / 2);
  return static_cast<HICON>(Register(icon, kern::Kind::Icon, ownerPid));
}

HICON CopyIconFor(HICON h, DWORD ownerPid) {
  EnsureBoot();
  Icon* icon = FindIcon(h);
  if (!icon) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Icon* copy = new Icon(*icon);
  // The copy took over the source's handle, selection count and stock mark along with its pixels.
  // These belong to the source alone and are cleared before the copy is registered under its own
  // handle.
  copy->handle = nullptr;
  copy->selected = 0;
  copy->stock = false;
  return static_cast<HICON>(Register(copy, kern::Kind::Icon, ownerPid));
}

WORD IconResourceId(HICON h) {
  Icon* icon = FindIcon(h);
  return icon ? icon->resourceId : 0;
}

HINSTANCE IconModule(HICON h) {
  Icon* icon = FindIcon(h);
  return icon ? icon->module : nullptr;
}

// Each output may be null. The arrays are copied out, so they outlive the icon; on a stale handle
// no output is written.
bool IconPixels(HICON h, int* width, int* height, std::vector<uint32_t>* pixels,
                std::vector<uint8_t>* mask) {
  Icon* icon = FindIcon(h);
  if (!icon) return false;
  if (width) *width = icon->width;
  if (height) *height = icon->height;
  if (pixels) *pixels = icon->pixels;
  if (mask) *mask = icon->mask;
  return true;
}

// At (x, y) in surface coordinates, w × h pixels. DI_IMAGE alone draws
// every pixel; DI_MASK alone blackens the opaque ones.
void DrawIconPixels(Target& t, const Icon* icon, int64_t x, int64_t y, int64_t w, int64_t h,
                    UINT flags) {
  const bool image = flags & DI_IMAGE, masked = flags & DI_MASK;
  if (!image && !masked) return;
  IRect area{x, y, x + w, y + h};
  RowIO io;
  for (size_t c = 0; c < t.clips.size(); ++c) {
    IRect r = area.Intersect(t.clips[c]);
    if (r.Empty()) continue;
    int n = static_cast<int>(r.r - r.l);
    for (int64_t yy = r.t; yy < r.b; ++yy) {
      // Samples at pixel centres. Shrinking 32 rows to 16, row 0 reads (1 * 32) / 32 = 1 and row
      // 15 reads (31 * 32) / 32 = 31. The result stays below the icon's height because 2 * (h - 1)
      // + 1 is less than 2 * h.
      int64_t sy = w == icon->width && h == icon->height
                       ? yy - y
                       : ((2 * (yy - y) + 1) * icon->height) / (2 * h);
      const uint32_t* srow = icon->pixels.data() + sy * icon->width;
      const uint8_t* mrow = icon->mask.data() + sy * icon->width;
      // The row is loaded first because masked drawing changes only some of its pixels, and the
      // whole run is stored back.
      uint32_t* d = io.Load(*t.surface, static_cast<int>(r.l), static_cast<int>(yy), n, true);
      for (int i = 0; i < n; ++i) {
        // Counted from the icon's left edge, not the clip's, so a partly covered icon shows the
        // same pixels as a whole one.
        int64_t dx = r.l + i - x;
        int64_t sx = w == icon->width ? dx : ((2 * dx + 1) * icon->width) / (2 * w);
        bool transparent = mrow[sx] != 0;
        if (image && masked) {
          if (!transparent) d[i] = srow[sx];
        } else if (image) {
          d[i] = srow[sx];
        } else if (!transparent) {
          d[i] = 0;
        }
      }
      io.Store(*t.surface, static_cast<int>(r.l), static_cast<int>(yy), n, d);
    }
    t.Touch();
  }
}

}  // namespace gdi

using namespace gdi;

BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON h, int width, int height, UINT step,
                       HBRUSH flickerFree, UINT flags) {
  Enter();
  Target t;
  if (!Resolve(hdc, &t)) return FALSE;
  Icon* icon = FindIcon(h);
  if (!icon) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (width < 0 || height < 0) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Zero asks for a default: 32 with DI_DEFAULTSIZE, otherwise the icon's own size. Width and
  // height are settled separately.
  if (width == 0) width = (flags & DI_DEFAULTSIZE) ? 32 : icon->width;
  if (height == 0) height = (flags & DI_DEFAULTSIZE) ? 32 : icon->height;
  // The far corner is computed in 64 bits, since x + width may exceed an int.
  IRect area = t.ToSurface(x, y, int64_t{x} + width, int64_t{y} + height);
  // Paints the whole rectangle first, so the brush shows through the transparent pixels. A
  // null-style brush or a handle that finds no brush paints nothing, and the icon is still drawn.
  if (flickerFree) {
    if (Brush* b = FindBrush(flickerFree))
      if (b->style != BS_NULL) FillArea(t, area, PixelOf(ResolveColor(b->Color())));
  }
  DrawIconPixels(t, icon, area.l, area.t, width, height, flags);
  return TRUE;
}

BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon) {
  // Two zero sizes without DI_DEFAULTSIZE select the icon's own size.
  return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL WINAPI DestroyIcon(HICON h) {
  Enter();
  Icon* icon = FindIcon(h);
  if (!icon) {
    kern::SetError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  Destroy(icon);
  return TRUE;
}

HICON WINAPI CreateIconIndirect(PICONINFO info) {
  Enter();
  if (!info) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Bitmap* mask = FindBitmap(info->hbmMask);
  Bitmap* color = info->hbmColor ? FindBitmap(info->hbmColor) : nullptr;
  // The mask is required. The colour bitmap may be absent, but a handle that finds no bitmap is an
  // error, not an absence.
  if (!mask || (info->hbmColor && !color)) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Without a colour bitmap the mask is twice as tall: the AND mask over
  // the picture (black and white).
  const Surface& ms = mask->surface;
  int w = color ? color->surface.width : ms.width;
  // A 32 x 64 mask alone gives a 32 x 32 icon. A mask one row tall gives height 0 and is refused
  // below.
  int h = color ? color->surface.height : ms.height / 2;
  if (w <= 0 || h <= 0) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0);
  std::vector<uint8_t> mk(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      size_t i = static_cast<size_t>(y) * w + x;
      if (color)
        px[i] = color->surface.Get(x, y);
      else if (y + h < ms.height)
        px[i] = ms.Get(x, y + h);
      // Where the mask is smaller than the picture, the uncovered pixels keep 0 and are opaque.
      if (x < ms.width && y < ms.height) mk[i] = ms.Get(x, y) != 0 ? 1 : 0;
    }
  }
  // NewIcon copies both arrays, so the icon doesn't depend on the caller's bitmaps afterwards. It
  // can still refuse the size, and then there is no record to adjust below.
  HICON icon = NewIcon(w, h, px.data(), mk.data(), CallerPid());
  if (Icon* rec = FindIcon(icon)) {
    rec->isIcon = info->fIcon != 0;
    if (!rec->isIcon) {
      rec->hotX = info->xHotspot;
      rec->hotY = info->yHotspot;
    }
  }
  return icon;
}

BOOL WINAPI GetIconInfo(HICON h, PICONINFO info) {
  Enter();
  Icon* icon = FindIcon(h);
  if (!icon || !info) {
    kern::SetError(icon ? ERROR_INVALID_PARAMETER : ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  std::vector<uint32_t> maskPixels(icon->mask.size());
  for (size_t i = 0; i < maskPixels.size(); ++i) maskPixels[i] = icon->mask[i] ? 0xFFFFFF : 0;
  // Both bitmaps are new, hold copies and belong to the calling process; deleting them doesn't
  // affect the icon.
  HBITMAP color = NewBitmap(icon->width, icon->height, icon->pixels.data(), CallerPid());
  HBITMAP mask = NewBitmap(icon->width, icon->height, maskPixels.data(), CallerPid());
  if (Bitmap* m = FindBitmap(mask)) {
    // NewBitmap makes 32-bit bitmaps. The mask holds only black and white by now, so it is marked
    // as one bit per pixel afterwards.
    m->bitsPixel = 1;
    m->surface.mono = true;
  }
  info->fIcon = icon->isIcon ? TRUE : FALSE;
  info->xHotspot = icon->hotX;
  info->yHotspot = icon->hotY;
  info->hbmMask = mask;
  info->hbmColor = color;
  return TRUE;
}
