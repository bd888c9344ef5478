// Loading resources: bitmaps, icons and strings from the table a module
// carries (made by halyard-rc from its resource script), found through the
// instance handle, which is the process id. GDI objects are made through the
// factory only, so this file knows no GDI records.
//
// As on Windows, a failed look-up tells why: no table for the instance
// (ERROR_RESOURCE_DATA_NOT_FOUND), none of that type in it
// (ERROR_RESOURCE_TYPE_NOT_FOUND), or no such id (ERROR_RESOURCE_NAME_NOT_FOUND).
// LoadIconW picks the icon's image nearest the large icon size and keeps it
// at its own size (a 16-pixel class icon stays 16 pixels); LoadImageW scales
// to the size asked. Loaded pixels have X = 0 whatever the picture stored.
#include "gdi/resource.h"

#include <win/resource.h>  // until windows.h includes it

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gdi/objects_factory.h"
#include "kernel/config.h"
#include "kernel/kernel.h"

namespace gdi {
namespace {

// ---------------------------------------------------------------- shared objects
// LoadIconW and LR_SHARED hand out one object per caller, module and
// picture for as long as it lives; a handle that died (deleted, its owner
// ended, a new boot) is simply made again.
struct SharedKey {
  DWORD owner;
  HINSTANCE module;
  UINT type;
  uint16_t id;
  int cx, cy;
  bool operator==(const SharedKey& o) const {
    return owner == o.owner && module == o.module && type == o.type && id == o.id && cx == o.cx &&
           cy == o.cy;
  }
};
struct SharedObject {
  SharedKey key;
  HANDLE handle;
  kern::Kind kind;  // what the handle was made as
};
std::vector<SharedObject>& Shared() {
  static std::vector<SharedObject> shared;
  return shared;
}

bool Alive(HANDLE handle, kern::Kind kind) { return kind != kern::Kind::Free && kern::KindOf(handle) == kind; }

HANDLE FindShared(const SharedKey& key) {
  auto& shared = Shared();
  shared.erase(std::remove_if(shared.begin(), shared.end(),
                              [](const SharedObject& s) { return !Alive(s.handle, s.kind); }),
               shared.end());
  for (const SharedObject& s : shared)
    if (s.key == key) return s.handle;
  return nullptr;
}

void RememberShared(const SharedKey& key, HANDLE handle) {
  Shared().push_back({key, handle, kern::KindOf(handle)});
}

// The large icon size (SM_CXICON): twice the small one.
int LargeIcon() { return 2 * kern::Config().smallIcon; }

bool Fail(DWORD code) {
  kern::SetError(code);
  return false;
}

// The entry of a module's resource, or null with the error set.
const ResourceEntry* Lookup(HINSTANCE instance, uint16_t type, LPCWSTR name) {
  uint16_t id;
  // A NULL instance names the system's pictures, of which the phone has
  // none but its cursors.
  if (!instance || !ResourceId(name, &id)) {
    Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  ResourceFault fault = ResourceFault::None;
  const ResourceEntry* entry = FindResourceEntry(ModuleResources(instance), type, id, &fault);
  if (!entry) Fail(static_cast<DWORD>(fault));
  return entry;
}

HBITMAP MakeBitmap(const ResourceEntry& entry, int cx, int cy) {
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> none;
  if (entry.count < 1 || !entry.images || !ImagePixels(entry.images[0], &pixels, &none)) {
    Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  const ResourceImage& image = entry.images[0];
  int w = cx > 0 ? cx : image.width, h = cy > 0 ? cy : image.height;
  ScaleImage(image.width, image.height, w, h, &pixels, &none);
  HBITMAP bitmap = NewBitmap(w, h, pixels.data(), kern::CurrentProcess());
  if (!bitmap) Fail(ERROR_NOT_ENOUGH_MEMORY);
  return bitmap;
}

// cx, cy: the size to pick; scale: make it exactly that size.
HICON MakeIcon(HINSTANCE instance, const ResourceEntry& entry, int cx, int cy, bool scale) {
  const ResourceImage* image = BestImage(entry, cx, cy);
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> mask;
  if (!image || !ImagePixels(*image, &pixels, &mask)) {
    Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  int w = image->width, h = image->height;
  if (scale) {
    ScaleImage(w, h, cx, cy, &pixels, &mask);
    w = cx;
    h = cy;
  }
  HICON icon = NewIcon(w, h, pixels.data(), mask.data(), kern::CurrentProcess(), instance, entry.id);
  if (!icon) Fail(ERROR_NOT_ENOUGH_MEMORY);
  return icon;
}

// ---------------------------------------------------------------- system cursors
// The phone's own pointers, drawn here as pixel art: '.' is transparent,
// 'k' the outline, 'w' white, 's' the sand of the hourglass.
const char* const kArrow[16] = {
    "k...............", "kk..............", "kwk.............", "kwwk............",
    "kwwwk...........", "kwwwwk..........", "kwwwwwk.........", "kwwwwwwk........",
    "kwwwwwwwk.......", "kwwwwwkkkk......", "kwwkwwk.........", "kwk.kwwk........",
    "kk..kwwk........", "k....kwwk.......", ".....kwwk.......", "......kk........",
};
const char* const kWait[16] = {
    "kkkkkkkkkkkkkkkk", ".kwwwwwwwwwwwwk.", ".kwssssssssssswk", "..kwssssssssswk.",
    "...kwssssssswk..", "....kwssssswk...", ".....kwssswk....", "......kwswk.....",
    "......kwswk.....", ".....kwwswwk....", "....kwwwswwwk...", "...kwwwsssswwk..",
    "..kwwssssssswwk.", ".kwsssssssssssk.", ".kwwwwwwwwwwwwk.", "kkkkkkkkkkkkkkkk",
};

HCURSOR SystemCursor(uint16_t id) {
  static HCURSOR arrow, wait;
  static kern::Kind arrowKind, waitKind;
  HCURSOR& slot = id == 32514 ? wait : arrow;
  kern::Kind& kind = id == 32514 ? waitKind : arrowKind;
  if (slot && Alive(slot, kind)) return slot;
  const char* const* rows = id == 32514 ? kWait : kArrow;
  std::vector<uint32_t> pixels(16 * 16);
  std::vector<uint8_t> mask(16 * 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      char c = rows[y][x];
      pixels[y * 16 + x] = c == 'w' ? 0xFFFFFF : c == 's' ? 0xE0B050 : 0x000000;
      mask[y * 16 + x] = c == '.' ? 1 : 0;
    }
  }
  slot = NewIcon(16, 16, pixels.data(), mask.data(), 0, nullptr, id);
  kind = kern::KindOf(slot);
  return slot;
}

}  // namespace

// ---------------------------------------------------------------- look-ups

const ResourceTable* ModuleResources(HINSTANCE instance) {
  uintptr_t pid = reinterpret_cast<uintptr_t>(instance);
  if (pid == 0 || pid > 0xFFFFFFFFu) return nullptr;
  auto table = static_cast<const ResourceTable*>(kern::ProcessResources(static_cast<DWORD>(pid)));
  if (!table || table->magic != kResourceTableMagic || table->version != kResourceTableVersion)
    return nullptr;
  return table;
}

const ResourceEntry* FindResourceEntry(const ResourceTable* table, uint16_t type, uint16_t id,
                                       ResourceFault* fault) {
  if (!table || (table->count > 0 && !table->entries)) {
    *fault = ResourceFault::NoTable;
    return nullptr;
  }
  bool typeSeen = false;
  for (uint32_t i = 0; i < table->count; ++i) {
    const ResourceEntry& e = table->entries[i];
    if (e.type != type) continue;
    typeSeen = true;
    if (e.id == id) return &e;
  }
  *fault = typeSeen ? ResourceFault::NoName : ResourceFault::NoType;
  return nullptr;
}

bool ResourceId(LPCWSTR name, uint16_t* id) {
  if (IS_INTRESOURCE(name)) {
    *id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
    return *id != 0;
  }
  if (name[0] != u'#' || name[1] == 0) return false;
  uint32_t v = 0;
  for (LPCWSTR p = name + 1; *p; ++p) {
    if (*p < u'0' || *p > u'9') return false;
    v = v * 10 + (*p - u'0');
    if (v > 0xFFFF) return false;
  }
  *id = static_cast<uint16_t>(v);
  return v != 0;
}

const ResourceImage* BestImage(const ResourceEntry& entry, int cx, int cy) {
  if (!entry.images) return nullptr;
  const ResourceImage* best = nullptr;
  long bestScore = 0;
  for (uint32_t i = 0; i < entry.count; ++i) {
    const ResourceImage& image = entry.images[i];
    long score = std::labs(long(image.width) - cx) + std::labs(long(image.height) - cy);
    if (!best || score < bestScore || (score == bestScore && image.bpp > best->bpp)) {
      best = &image;
      bestScore = score;
    }
  }
  return best;
}

bool ImagePixels(const ResourceImage& image, std::vector<uint32_t>* pixels,
                 std::vector<uint8_t>* mask) {
  int w = image.width, h = image.height;
  if (w == 0 || h == 0 || !image.pixels) return false;
  if (image.bpp == 8 && (!image.palette || image.paletteSize == 0)) return false;
  if (image.bpp != 8 && image.bpp != 24 && image.bpp != 32) return false;
  size_t n = size_t(w) * h;
  pixels->resize(n);
  const uint8_t* p = image.pixels;
  for (size_t i = 0; i < n; ++i) {
    switch (image.bpp) {
      case 8: {
        uint8_t index = p[i];
        (*pixels)[i] = index < image.paletteSize ? image.palette[index] & 0xFFFFFF : 0;
        break;
      }
      case 24:
        (*pixels)[i] = p[3 * i] | p[3 * i + 1] << 8 | p[3 * i + 2] << 16;
        break;
      default:
        (*pixels)[i] = p[4 * i] | p[4 * i + 1] << 8 | p[4 * i + 2] << 16;
        break;
    }
  }
  mask->assign(n, 0);
  if (image.mask)
    for (size_t i = 0; i < n; ++i) (*mask)[i] = image.mask[i] ? 1 : 0;
  return true;
}

void ScaleImage(int srcW, int srcH, int w, int h, std::vector<uint32_t>* pixels,
                std::vector<uint8_t>* mask) {
  if (srcW == w && srcH == h) return;
  std::vector<uint32_t> out(size_t(w) * h);
  std::vector<uint8_t> outMask(mask->empty() ? 0 : size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    int sy = int(int64_t(y) * srcH / h);
    for (int x = 0; x < w; ++x) {
      int sx = int(int64_t(x) * srcW / w);
      out[size_t(y) * w + x] = (*pixels)[size_t(sy) * srcW + sx];
      if (!outMask.empty()) outMask[size_t(y) * w + x] = (*mask)[size_t(sy) * srcW + sx];
    }
  }
  pixels->swap(out);
  mask->swap(outMask);
}

}  // namespace gdi

// ---------------------------------------------------------------- the API

HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  kern::Tick();
  const gdi::ResourceEntry* entry = gdi::Lookup(instance, gdi::kResourceBitmap, name);
  return entry ? gdi::MakeBitmap(*entry, 0, 0) : nullptr;
}

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
  kern::Tick();
  const gdi::ResourceEntry* entry = gdi::Lookup(instance, gdi::kResourceIcon, name);
  if (!entry) return nullptr;
  gdi::SharedKey key{kern::CurrentProcess(), instance, IMAGE_ICON, entry->id, 0, 0};
  if (HANDLE shared = gdi::FindShared(key)) return static_cast<HICON>(shared);
  int large = gdi::LargeIcon();
  HICON icon = gdi::MakeIcon(instance, *entry, large, large, false);
  if (icon) gdi::RememberShared(key, icon);
  return icon;
}

HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy,
                         UINT flags) {
  kern::Tick();
  if (flags & LR_LOADFROMFILE) {
    kern::SetError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (cx < 0 || cy < 0 || cx > 4096 || cy > 4096 || (type != IMAGE_BITMAP && type != IMAGE_ICON &&
                                                     type != IMAGE_CURSOR)) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (type == IMAGE_CURSOR) {  // a module has no cursors here
    kern::SetError(instance ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  uint16_t resType = type == IMAGE_BITMAP ? gdi::kResourceBitmap : gdi::kResourceIcon;
  const gdi::ResourceEntry* entry = gdi::Lookup(instance, resType, name);
  if (!entry) return nullptr;
  bool shared = (flags & LR_SHARED) != 0;
  gdi::SharedKey key{kern::CurrentProcess(), instance, type, entry->id, cx, cy};
  if (type == IMAGE_ICON && (flags & LR_DEFAULTSIZE)) {
    // Zero sizes stand for the system's icon size.
    if (cx == 0) cx = gdi::LargeIcon();
    if (cy == 0) cy = gdi::LargeIcon();
    key.cx = cx;
    key.cy = cy;
  }
  if (shared)
    if (HANDLE h = gdi::FindShared(key)) return h;
  HANDLE made;
  if (type == IMAGE_BITMAP) {
    made = gdi::MakeBitmap(*entry, cx, cy);
  } else {
    if (cx == 0 && cy == 0) {
      int large = gdi::LargeIcon();
      made = gdi::MakeIcon(instance, *entry, large, large, false);
    } else {
      // One size given: the other follows it, as for a square icon.
      if (cx == 0) cx = cy;
      if (cy == 0) cy = cx;
      made = gdi::MakeIcon(instance, *entry, cx, cy, true);
    }
  }
  if (made && shared) gdi::RememberShared(key, made);
  return made;
}

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
  kern::Tick();
  if (!buffer || size < 0) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A NULL instance is the calling process's own module.
  if (!instance)
    instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(kern::CurrentProcess()));
  const gdi::ResourceEntry* entry = nullptr;
  gdi::ResourceFault fault = gdi::ResourceFault::NoName;
  if (id <= 0xFFFF)
    entry = gdi::FindResourceEntry(gdi::ModuleResources(instance), gdi::kResourceString,
                                   static_cast<uint16_t>(id), &fault);
  if (!entry) kern::SetError(static_cast<DWORD>(fault));
  if (!entry || !entry->text) {
    if (size > 0) buffer[0] = 0;
    return 0;
  }
  int length = static_cast<int>(entry->count);
  if (size == 0) {
    // The caller gets a read-only pointer to the string itself.
    *reinterpret_cast<LPCWSTR*>(buffer) = entry->text;
    return length;
  }
  int n = std::min(length, size - 1);
  std::copy(entry->text, entry->text + n, buffer);
  buffer[n] = 0;
  return n;
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  kern::Tick();
  if (instance) {  // a module has no cursors here
    kern::SetError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  if (name != IDC_ARROW && name != IDC_WAIT) {
    kern::SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HCURSOR cursor = gdi::SystemCursor(static_cast<uint16_t>(id));
  if (!cursor) kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
  return cursor;
}
