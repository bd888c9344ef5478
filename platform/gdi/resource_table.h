// The resource table a module carries: what the resource compiler
// (tools/rc) generates from a resource script, and what the loader
// (gdi/resource.cpp) reads through the instance handle. Plain constant data
// with no dependencies, so the generated source needs only this header.
//
// A module's accessor is `extern "C++" const gdi::ResourceTable* <Symbol>()`.
#pragma once
#include <cstdint>

namespace gdi {

constexpr uint32_t kResourceTableMagic = 0x53455248;  // "HRES"
constexpr uint32_t kResourceTableVersion = 1;

// The Win32 resource type numbers (RT_BITMAP, RT_ICON, RT_STRING).
enum ResourceType : uint16_t {
  kResourceBitmap = 2,
  kResourceIcon = 3,
  kResourceString = 6,
};

// One picture in the depth it was drawn in. Pixels are top-down, rows packed
// without padding: bpp 8 is one palette index a pixel, 24 is B,G,R and 32
// is B,G,R,X. Palette entries are 0x00RRGGBB. The mask (icons) has one byte
// a pixel, non-zero = transparent; null means opaque.
struct ResourceImage {
  uint16_t width;
  uint16_t height;
  uint16_t bpp;
  uint16_t paletteSize;
  const uint32_t* palette;
  const uint8_t* pixels;
  const uint8_t* mask;
};

struct ResourceEntry {
  uint16_t type;  // ResourceType
  uint16_t id;
  // Pictures: how many images (a bitmap has one, an icon one per size).
  // Strings: the length in UTF-16 code units, without the terminator.
  uint32_t count;
  const ResourceImage* images;  // pictures, else null
  const char16_t* text;         // strings (NUL-terminated), else null
};

struct ResourceTable {
  uint32_t magic;    // kResourceTableMagic
  uint32_t version;  // kResourceTableVersion
  uint32_t count;
  const ResourceEntry* entries;  // sorted by type, then id
};

}  // namespace gdi
