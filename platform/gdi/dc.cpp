// Device contexts: creation, the objects selected into them, their modes
// and the device's capabilities.
#include "gdi/objects.h"
#include "kernel/config.h"

namespace gdi {
namespace {

// Creates and deletes device contexts, selects objects into them, and reads or changes their
// modes, colours and viewport origin. Calls that take a DC look its handle up again with FindDC,
// so a stale handle is noticed there. A DC holds its bitmap, brush, pen and font by handle, while
// each selected object counts its selections in `selected`; SelectObject moves that count from the
// old object to the new one, and DeleteObject refuses while it is above zero. A bitmap also
// remembers its DC in `selectedInto`. Changing the bitmap or the viewport must be followed by
// InvalidateTargets.
bool IsDisplay(LPCWSTR s) {
  if (!s) return false;
  const char16_t* want = u"DISPLAY";
  for (int i = 0;; ++i) {
    char16_t a = s[i], b = want[i];
    if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
    if (a != b) return false;
    if (!a) return true;
  }
}

// Moves one selection count from the object in the slot to `now`, which must not be null because
// its kind steers the lookup. Reselecting the same object is harmless: its count goes 1, 0, 1.
template <class T>
HGDIOBJ Swap(HANDLE* slot, T* now, HANDLE h, HGDIOBJ fallback) {
  HGDIOBJ previous = *slot;
  T* old = static_cast<T*>(kern::Lookup(previous, now->kind));
  if (!old) previous = fallback;  // deleted meanwhile: the DC was using the stock one
  if (old) --old->selected;
  ++now->selected;
  *slot = h;
  return previous;
}

constexpr UINT kGdiError = 0xFFFFFFFFu;  // GDI_ERROR

// The Set and Get calls of a DC's modes and colours. Set answers the old
// value; a stale DC answers `failed` (Set also says ERROR_INVALID_HANDLE).
template <class T>
T SetMode(HDC hdc, T DC::*mode, T value, T failed) {
  // The member pointer lets one body serve the int, UINT and COLORREF fields. The value is stored
  // unchecked, so a caller with a limited range tests it first, as SetBkMode does.
  DC* dc = FindDC(hdc);
  if (!dc) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return failed;
  }
  T old = dc->*mode;
  dc->*mode = value;
  return old;
}

template <class T>
T GetMode(HDC hdc, T DC::*mode, T failed) {
  // Unlike SetMode, a stale DC leaves the last error as it was.
  DC* dc = FindDC(hdc);
  return dc ? dc->*mode : failed;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* init) {
  Enter();
  // Accepts "DISPLAY" in any letter case as the driver, or as the device when the driver is null.
  // A non-null driver with another name fails whatever the device says.
  if (!IsDisplay(driver) && !(driver == nullptr && IsDisplay(device))) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return NewScreenDC(CallerPid());
}

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  Enter();
  // A null hdc is allowed, but a handle that is given must be live. This comes before the creation
  // check, so a stale handle reports ERROR_INVALID_HANDLE even when creation would fail too.
  if (hdc && !FindDC(hdc)) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (kern::CreationFails(kern::Kind::DC)) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return NewMemoryDC(CallerPid());
}

BOOL WINAPI DeleteDC(HDC hdc) {
  Enter();
  DC* dc = FindDC(hdc);
  if (!dc) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DestroyDC(dc);
  return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  Enter();
  DC* dc = FindDC(hdc);
  if (!dc) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  State& g = G();
  switch (kern::KindOf(h)) {
    case kern::Kind::Bitmap: {
      Bitmap* b = FindBitmap(h);
      if (dc->type != DCType::Memory) {
        kern::SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      // Stock bitmaps are shared and skip this test. Selecting a bitmap again into the DC that
      // already holds it is allowed.
      if (!b->stock && b->selectedInto && b->selectedInto != hdc) {
        kern::SetError(ERROR_INVALID_PARAMETER);  // one DC at a time
        return nullptr;
      }
      HGDIOBJ previous = dc->bitmap ? dc->bitmap : g.stockBitmap;
      Bitmap* old = FindBitmap(dc->bitmap);
      if (!old) previous = g.stockBitmap;
      if (old) {
        // The old bitmap is released before the new one is claimed. When both are the same,
        // `selectedInto` goes to null and then back to hdc; in the other order it would end as
        // null and a second DC could take the bitmap.
        --old->selected;
        if (old->selectedInto == hdc) old->selectedInto = nullptr;
      }
      ++b->selected;
      if (!b->stock) b->selectedInto = hdc;
      dc->bitmap = static_cast<HBITMAP>(h);
      InvalidateTargets();
      return previous;
    }
    case kern::Kind::Brush: {
      // The field is an HBRUSH but Swap writes through a HANDLE pointer, so a local copy goes in
      // and is cast back. Pens and fonts do the same.
      HANDLE slot = dc->brush;
      HGDIOBJ prev = Swap(&slot, FindBrush(h), h, g.stock[WHITE_BRUSH]);
      dc->brush = static_cast<HBRUSH>(slot);
      return prev;
    }
    case kern::Kind::Pen: {
      HANDLE slot = dc->pen;
      HGDIOBJ prev = Swap(&slot, FindPen(h), h, g.stock[BLACK_PEN]);
      dc->pen = static_cast<HPEN>(slot);
      return prev;
    }
    case kern::Kind::Font: {
      HANDLE slot = dc->font;
      HGDIOBJ prev = Swap(&slot, FindFont(h), h, g.stock[SYSTEM_FONT]);
      dc->font = static_cast<HFONT>(slot);
      return prev;
    }
    default:
      kern::SetError(ERROR_INVALID_HANDLE);
      return nullptr;
  }
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  Enter();
  DC* dc = FindDC(hdc);
  if (!dc) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  switch (type) {
    // The handle comes from the object the helper resolves, not straight from the DC's field.
    case OBJ_BITMAP: return DCBitmap(dc)->handle;
    case OBJ_BRUSH: return DCBrush(dc)->handle;
    case OBJ_PEN: return DCPen(dc)->handle;
    case OBJ_FONT: return DCFont(dc)->handle;
    default:
      kern::SetError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  Enter();
  if (!FindDC(hdc)) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const kern::DeviceConfig& c = kern::Config();
  // A missing or negative setting becomes 96, which also keeps the divisions below from dividing
  // by zero.
  int dpi = c.dpi > 0 ? c.dpi : 96;
  int w = G().screen.width, h = G().screen.height;
  switch (index) {
    case DRIVERVERSION: return 0x0400;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres from pixels at 25.4 mm an inch, in integers; dpi * 5 is half the divisor and
    // rounds to nearest. For 240 pixels at 96 dpi: (60960 + 480) / 960 = 64, from an exact 63.5.
    case HORZSIZE: return (w * 254 + dpi * 5) / (dpi * 10);
    case VERTSIZE: return (h * 254 + dpi * 5) / (dpi * 10);
    case HORZRES: return w;
    case VERTRES: return h;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMBRUSHES: return -1;
    case NUMPENS: return -1;
    case NUMCOLORS: return -1;
    case ASPECTX: return 36;
    case ASPECTY: return 36;
    // The diagonal of the two values above: 36 times the square root of 2 is about 50.9.
    case ASPECTXY: return 51;
    case LOGPIXELSX: return dpi;
    case LOGPIXELSY: return dpi;
    case COLORRES: return 24;
    case CLIPCAPS: return 1;  // CP_RECTANGLE
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    default: return 0;
  }
}

int WINAPI SetBkMode(HDC hdc, int mode) {
  Enter();
  // The mode is judged only for a live DC; a stale one falls through to SetMode, which reports the
  // handle error instead.
  if (FindDC(hdc) && mode != TRANSPARENT && mode != OPAQUE) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return SetMode(hdc, &DC::bkMode, mode, 0);
}

int WINAPI GetBkMode(HDC hdc) {
  Enter();
  return GetMode(hdc, &DC::bkMode, 0);
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  Enter();
  return SetMode(hdc, &DC::textColor, color, CLR_INVALID);
}

COLORREF WINAPI GetTextColor(HDC hdc) {
  Enter();
  return GetMode(hdc, &DC::textColor, CLR_INVALID);
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  Enter();
  return SetMode(hdc, &DC::bkColor, color, CLR_INVALID);
}

COLORREF WINAPI GetBkColor(HDC hdc) {
  Enter();
  return GetMode(hdc, &DC::bkColor, CLR_INVALID);
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  Enter();
  // Zero is a valid alignment, so failure needs a value of its own.
  return SetMode(hdc, &DC::textAlign, align, kGdiError);
}

UINT WINAPI GetTextAlign(HDC hdc) {
  Enter();
  return GetMode(hdc, &DC::textAlign, kGdiError);
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  Enter();
  DC* dc = FindDC(hdc);
  if (!dc) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Read before the overwrite below; callers that don't need the old origin pass null.
  if (old) *old = dc->viewport;
  dc->viewport = {x, y};
  InvalidateTargets();
  return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT origin) {
  Enter();
  DC* dc = FindDC(hdc);
  if (!dc || !origin) {
    // When both arguments are bad, the handle error wins.
    kern::SetError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *origin = dc->viewport;
  return TRUE;
}
