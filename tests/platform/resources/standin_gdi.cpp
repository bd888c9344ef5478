// STAND-IN for GDI's object factory (gdi/objects_factory.h), built into this
// test only while the gdi component does not carry the resource loader. It
// registers handles as the real factory does and keeps the pixels it was
// given, so that the tests can read them back. Objects are kept until the
// test program ends; nothing here draws.
#include <deque>
#include <memory>

#include "gdi/objects_factory.h"
#include "kernel/kernel.h"
#include "readback.h"

namespace {

struct StandinBitmap {
  int width, height;
  std::vector<uint32_t> pixels;
};
struct StandinIcon {
  int width, height;
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> mask;
  HINSTANCE module;
  WORD id;
};
std::deque<std::unique_ptr<StandinBitmap>> bitmaps;
std::deque<std::unique_ptr<StandinIcon>> icons;

}  // namespace

namespace gdi {

HBITMAP NewBitmap(int width, int height, const uint32_t* pixels, DWORD ownerPid) {
  bitmaps.push_back(std::make_unique<StandinBitmap>(
      StandinBitmap{width, height, std::vector<uint32_t>(pixels, pixels + width * height)}));
  return static_cast<HBITMAP>(kern::NewHandle(kern::Kind::Bitmap, bitmaps.back().get(), ownerPid));
}

HICON NewIcon(int width, int height, const uint32_t* pixels, const uint8_t* mask, DWORD ownerPid,
              HINSTANCE module, WORD resourceId) {
  icons.push_back(std::make_unique<StandinIcon>(
      StandinIcon{width, height, std::vector<uint32_t>(pixels, pixels + width * height),
                  std::vector<uint8_t>(mask, mask + width * height), module, resourceId}));
  return static_cast<HICON>(kern::NewHandle(kern::Kind::Icon, icons.back().get(), ownerPid));
}

HICON CopyIconFor(HICON icon, DWORD ownerPid) {
  auto* i = kern::Get<StandinIcon>(icon, kern::Kind::Icon);
  return i ? NewIcon(i->width, i->height, i->pixels.data(), i->mask.data(), ownerPid, i->module, i->id)
           : nullptr;
}

WORD IconResourceId(HICON icon) {
  auto* i = kern::Get<StandinIcon>(icon, kern::Kind::Icon);
  return i ? i->id : 0;
}

HINSTANCE IconModule(HICON icon) {
  auto* i = kern::Get<StandinIcon>(icon, kern::Kind::Icon);
  return i ? i->module : nullptr;
}

bool IconPixels(HICON icon, int* width, int* height, std::vector<uint32_t>* pixels,
                std::vector<uint8_t>* mask) {
  auto* i = kern::Get<StandinIcon>(icon, kern::Kind::Icon);
  if (!i) return false;
  *width = i->width;
  *height = i->height;
  *pixels = i->pixels;
  *mask = i->mask;
  return true;
}

}  // namespace gdi

namespace readback {

void Boot() {}

bool Bitmap(HBITMAP bitmap, int* width, int* height, std::vector<uint32_t>* pixels) {
  auto* b = kern::Get<StandinBitmap>(bitmap, kern::Kind::Bitmap);
  if (!b) return false;
  *width = b->width;
  *height = b->height;
  *pixels = b->pixels;
  return true;
}

void Destroy(HANDLE object) { kern::FreeHandle(object); }

}  // namespace readback
