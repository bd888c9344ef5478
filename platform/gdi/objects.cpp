// Bitmaps, DIB sections, brushes and pens, and the calls common to every
// GDI object (DeleteObject, GetObjectW, stock objects).
#include <algorithm>

#include "gdi/objects.h"

namespace gdi {
namespace {

// Creates bitmaps, DIB sections, brushes and pens, and describes or deletes GDI objects by handle.
// Creation calls check their input, fill a record and hand it to Register, which gives the handle
// and ties it to the owning process. Plain bitmaps keep their pixels in the surface's own store,
// while a DIB section's surface points into `dibBits`, the memory the program also writes to.
// DeleteObject depends on the `selected` counts that SelectObject keeps.
constexpr int64_t kMaxPixels = int64_t{1} << 26;  // 256 MB of 32-bit pixels

// Sets the error itself, so callers just return null. A side of zero or less is a bad parameter,
// while too many pixels count as lack of memory: 8192 x 8192 is exactly the limit and passes.
bool SizeOk(int w, int h) {
  if (w <= 0 || h <= 0) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (static_cast<int64_t>(w) * h > kMaxPixels) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

// Does no checks of its own; the size must have passed SizeOk.
HBITMAP NewPlainBitmap(int w, int h, int bitsPixel, DWORD owner) {
  Bitmap* b = new Bitmap;
  b->surface.Allocate(w, h);
  b->bitsPixel = bitsPixel;
  b->surface.mono = bitsPixel == 1;
  return static_cast<HBITMAP>(Register(b, kern::Kind::Bitmap, owner));
}

}  // namespace

COLORREF Brush::Color() const {
  // A system brush asks for its colour at each call, so it follows a changed scheme without being
  // made again.
  return sysIndex >= 0 ? SysColor(sysIndex) : color;
}

HBITMAP NewBitmap(int width, int height, const uint32_t* pixels, DWORD ownerPid) {
  EnsureBoot();
  if (!SizeOk(width, height)) return nullptr;
  HBITMAP h = NewPlainBitmap(width, height, 32, ownerPid);
  if (h && pixels) {
    Bitmap* b = FindBitmap(h);
    // The caller must supply width * height pixels. Their top byte is cleared.
    for (size_t i = 0; i < b->surface.store.size(); ++i) b->surface.store[i] = pixels[i] & 0xFFFFFF;
  }
  return h;
}

}  // namespace gdi

using namespace gdi;

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) {
  Enter();
  if (!FindDC(hdc)) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Must come before SizeOk, which would refuse a zero. The handle is the shared stock one, and
  // DeleteObject leaves it alive. Negative sizes go on to SizeOk and fail.
  if (width == 0 || height == 0) return G().stockBitmap;  // as Windows: the 1x1 stock bitmap
  if (!SizeOk(width, height)) return nullptr;
  if (kern::CreationFails(kern::Kind::Bitmap)) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return NewPlainBitmap(width, height, 32, CallerPid());
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                            const VOID* bits) {
  Enter();
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!SizeOk(width, height)) return nullptr;
  HBITMAP h = NewPlainBitmap(width, height, static_cast<int>(bitsPerPixel), CallerPid());
  if (!h || !bits) return h;
  Surface& s = FindBitmap(h)->surface;
  // Device-dependent bitmap rows are padded to 16 bits.
  const uint8_t* src = static_cast<const uint8_t*>(bits);
  // Rounds the row's bits up to whole 16-bit words. Three pixels at 24 bits are 72 bits: (72 + 15)
  // / 16 = 5 words, so 10 bytes a row, of which 9 are used.
  size_t rowBytes = ((static_cast<size_t>(width) * bitsPerPixel + 15) / 16) * 2;
  for (int y = 0; y < height; ++y, src += rowBytes) {
    uint32_t* d = s.store.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      // In one-bit rows the leftmost pixel is the highest bit: x = 0 shifts by 7, x = 7 by 0. The
      // other depths hold B,G,R bytes, packed here into 0xRRGGBB; a fourth byte is ignored.
      if (bitsPerPixel == 1)
        d[x] = (src[x >> 3] >> (7 - (x & 7))) & 1 ? 0xFFFFFF : 0;
      else if (bitsPerPixel == 24)
        d[x] = src[3 * x] | (src[3 * x + 1] << 8) | (src[3 * x + 2] << 16);
      else
        d[x] = (src[4 * x] | (src[4 * x + 1] << 8) | (src[4 * x + 2] << 16));
    }
  }
  return h;
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, VOID** bits,
                                HANDLE section, DWORD offset) {
  Enter();
  // Cleared before any check, so every failure leaves the caller with a null pointer.
  if (bits) *bits = nullptr;
  // Longer headers are accepted, though only the BITMAPINFOHEADER part is used. A file mapping as
  // the pixel memory is refused.
  if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || section) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (kern::CreationFails(kern::Kind::Bitmap)) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const BITMAPINFOHEADER& bi = info->bmiHeader;
  int bpp = bi.biBitCount;
  bool fields = bi.biCompression == BI_BITFIELDS;
  if (fields) {
    // Only the layout we store: B,G,R bytes.
    const DWORD* m = reinterpret_cast<const DWORD*>(info->bmiColors);
    // The three masks follow the header. From here on `fields` means that the masks were accepted,
    // which the compression test below relies on.
    fields = bpp == 32 && m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF;
    if (!fields) {
      kern::SetError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  // The INT32_MIN test must precede the negation of the height below: that value has no positive
  // counterpart in an int.
  if ((bpp != 24 && bpp != 32) || bi.biPlanes != 1 || (bi.biCompression != BI_RGB && !fields) ||
      bi.biHeight == INT32_MIN) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int w = bi.biWidth, h = bi.biHeight < 0 ? -bi.biHeight : bi.biHeight;
  if (!SizeOk(w, h)) return nullptr;
  Bitmap* b = new Bitmap;
  // DIB rows are padded to 32 bits. Three pixels at 24 bits: (72 + 31) / 32 = 3, times 4 is 12
  // bytes.
  size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  // The pixels start out black. The vector must not be resized later, because the surface and the
  // program's pointer both point into it.
  b->dibBits.assign(stride * h, 0);
  b->dib = true;
  b->bitsPixel = bpp;
  b->dibHeader = bi;
  // The stored header is always the plain one, even if the caller passed a longer one. Its height
  // keeps the sign, and with it the row order.
  b->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
  b->dibHeader.biSizeImage = static_cast<DWORD>(stride * h);
  Surface& s = b->surface;
  s.width = w;
  s.height = h;
  s.bpp = bpp;
  if (bi.biHeight > 0) {  // bottom-up: the first row in memory is the bottom one
    // Starting at the last row in memory and stepping backwards lets drawing code count rows from
    // the top. With 3 rows of 12 bytes, row 0 is at byte 24 and row 2 at byte 0.
    s.top = b->dibBits.data() + stride * (h - 1);
    s.stride = -static_cast<ptrdiff_t>(stride);
  } else {
    s.top = b->dibBits.data();
    s.stride = static_cast<ptrdiff_t>(stride);
  }
  uint8_t* data = b->dibBits.data();
  HBITMAP handle = static_cast<HBITMAP>(Register(b, kern::Kind::Bitmap, CallerPid()));
  if (handle && bits) *bits = data;
  return handle;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  Enter();
  if (kern::CreationFails(kern::Kind::Brush)) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Brush* b = new Brush;
  b->style = BS_SOLID;
  // With the flag set, the low 16 bits are a system colour index, valid from 0 to 30. The index is
  // what Brush::Color uses. Anything else is a plain colour cut to 24 bits.
  if (color & SYS_COLOR_INDEX_FLAG && (color & 0xFFFF) < 31) {
    b->sysIndex = static_cast<int>(color & 0xFFFF);
    b->color = SysColor(b->sysIndex);
  } else {
    b->color = color & 0xFFFFFF;
  }
  return static_cast<HBRUSH>(Register(b, kern::Kind::Brush, CallerPid()));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb) {
  Enter();
  if (!lb) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A null brush needs no colour, so lbColor is not read.
  if (lb->lbStyle == BS_NULL) {
    Brush* b = new Brush;
    b->style = BS_NULL;
    return static_cast<HBRUSH>(Register(b, kern::Kind::Brush, CallerPid()));
  }
  // Hatches and patterns are not part of the phone: they paint solid.
  return CreateSolidBrush(lb->lbColor);
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  Enter();
  if (kern::CreationFails(kern::Kind::Pen)) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Pen* p = new Pen;
  // The low four bits hold the line style; the bits above them, such as end caps and joins, are
  // dropped.
  int kind = style & 0x0F;
  if (kind > PS_INSIDEFRAME) {
    delete p;
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Dashed styles draw solid: the phone's programs use none.
  p->style = kind == PS_NULL ? PS_NULL : kind == PS_INSIDEFRAME ? PS_INSIDEFRAME : PS_SOLID;
  // Width is kept between 1 and 4096, so a width of 0 gives a one-pixel pen.
  p->width = width < 1 ? 1 : std::min(width, 4096);
  // Resolved once, here. A pen has no counterpart to a brush's `sysIndex`, so it keeps this colour
  // when the system colours change.
  p->color = ResolveColor(color);
  return static_cast<HPEN>(Register(p, kern::Kind::Pen, CallerPid()));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* lp) {
  Enter();
  if (!lp) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only the x part of the width point counts.
  return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

BOOL WINAPI DeleteObject(HGDIOBJ h) {
  Enter();
  kern::Kind kind = kern::KindOf(h);
  // DCs and icons are refused here; they go through DeleteDC and DestroyIcon.
  if (kind != kern::Kind::Bitmap && kind != kern::Kind::Brush && kind != kern::Kind::Pen &&
      kind != kern::Kind::Font) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Object* o = static_cast<Object*>(kern::Lookup(h, kind));
  if (o->stock) return TRUE;  // stock objects and system brushes stay
  // No error code is set. The program has to select another object into the DC first, which lowers
  // the count.
  if (o->selected > 0) return FALSE;  // still selected into a DC
  Destroy(o);
  return TRUE;
}

int WINAPI GetObjectW(HGDIOBJ h, int size, LPVOID buffer) {
  Enter();
  kern::Kind kind = kern::KindOf(h);
  // Shared by the fixed-size records: a null buffer asks for the size, and one too small gets an
  // error and no partial copy.
  auto put = [&](const void* record, int bytes) -> int {
    if (!buffer) return bytes;
    if (size < bytes) {
      kern::SetError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(buffer, record, bytes);
    return bytes;
  };
  switch (kind) {
    case kern::Kind::Bitmap: {
      Bitmap* b = FindBitmap(h);
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = b->surface.width;
      bm.bmHeight = b->surface.height;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = static_cast<WORD>(b->bitsPixel);
      if (b->dib) {
        bm.bmWidthBytes = static_cast<LONG>(((b->surface.width * b->bitsPixel + 31) / 32) * 4);
        // Points at the live pixels, not a copy, so it is good only as long as the bitmap exists.
        bm.bmBits = b->dibBits.data();
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih = b->dibHeader;
        if (ds.dsBmih.biCompression == BI_BITFIELDS) {
          ds.dsBitfields[0] = 0xFF0000;
          ds.dsBitfields[1] = 0xFF00;
          ds.dsBitfields[2] = 0xFF;
        }
        // A size query names the larger record. A caller with room for a DIBSECTION gets all of
        // it; one with less gets just the BITMAP, if that fits.
        if (!buffer) return sizeof(DIBSECTION);
        if (size >= static_cast<int>(sizeof(DIBSECTION))) return put(&ds, sizeof(DIBSECTION));
        return put(&bm, sizeof(BITMAP));
      }
      // Padded to 16 bits, unlike the DIB case: 3 pixels at 24 bits report 10 bytes here and 12
      // there.
      bm.bmWidthBytes = static_cast<LONG>(((b->surface.width * b->bitsPixel + 15) / 16) * 2);
      return put(&bm, sizeof(BITMAP));
    }
    case kern::Kind::Brush: {
      Brush* b = FindBrush(h);
      LOGBRUSH lb{b->style, b->style == BS_NULL ? 0 : b->Color(), 0};
      return put(&lb, sizeof(LOGBRUSH));
    }
    case kern::Kind::Pen: {
      Pen* p = FindPen(h);
      LOGPEN lp{p->style, {p->width, 0}, p->color};
      return put(&lp, sizeof(LOGPEN));
    }
    case kern::Kind::Font: {
      Font* f = FindFont(h);
      if (!buffer) return sizeof(LOGFONTW);
      // Fonts may be read in part: a short buffer gets the first bytes of the LOGFONTW and the
      // count copied, without an error.
      int n = std::min(size, static_cast<int>(sizeof(LOGFONTW)));
      if (n <= 0) return 0;
      std::memcpy(buffer, &f->lf, n);
      return n;
    }
    default:
      kern::SetError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  Enter();
  switch (kern::KindOf(h)) {
    case kern::Kind::Bitmap: return OBJ_BITMAP;
    case kern::Kind::Brush: return OBJ_BRUSH;
    case kern::Kind::Pen: return OBJ_PEN;
    case kern::Kind::Font: return OBJ_FONT;
    case kern::Kind::DC:
      return FindDC(static_cast<HDC>(h))->type == DCType::Memory ? OBJ_MEMDC : OBJ_DC;
    default:
      kern::SetError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

HGDIOBJ WINAPI GetStockObject(int index) {
  Enter();
  // The bound comes from the array itself, so it follows a change of its size.
  if (index < 0 || index >= static_cast<int>(sizeof(G().stock) / sizeof(G().stock[0]))) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return G().stock[index];
}
