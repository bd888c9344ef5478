// Reads back the loader's objects through GDI's own calls (the gdi component
// carries the loader).
#include "gdi/gdi.h"
#include "kernel/kernel.h"
#include "readback.h"

namespace readback {

void Boot() { gdi::InitScreen(); }

// Fills pixels row by row from the top as 0xRRGGBB. If GetObjectW does not return a whole BITMAP
// it gives false and leaves the outputs alone.
bool Bitmap(HBITMAP bitmap, int* width, int* height, std::vector<uint32_t>* pixels) {
  BITMAP info{};
  if (GetObjectW(bitmap, sizeof info, &info) != sizeof info) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  *width = info.bmWidth;
  *height = info.bmHeight;
  pixels->clear();
  for (int y = 0; y < info.bmHeight; ++y)
    for (int x = 0; x < info.bmWidth; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      // A COLORREF keeps red in its low byte, so 0x332211 is turned round to 0x112233.
      pixels->push_back(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
    }
  // The bitmap must leave the DC before the DC is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  return true;
}

void Destroy(HANDLE object) {
  // The handle's type does not tell icons from other objects, and DeleteObject is not the call for
  // icons.
  if (kern::KindOf(object) == kern::Kind::Icon)
    DestroyIcon(static_cast<HICON>(object));
  else
    DeleteObject(object);
}

}  // namespace readback
