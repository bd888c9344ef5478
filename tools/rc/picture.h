// Pictures as the resource compiler reads them: the reviewable pixel-art text
// form (.pxa) and standard .bmp / .ico files. Every decoder takes untrusted
// bytes: it never reads past them and reports a reason instead of failing
// hard.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

// One picture, kept in the depth it came in (the loader converts to 32 bits).
// Pixels are top-down, rows packed without padding: bpp 8 holds one palette
// index a pixel, 24 holds B,G,R and 32 holds B,G,R,X. Palette entries are
// 0x00RRGGBB. The mask (icons only) has one byte a pixel, 1 = transparent;
// empty means opaque.
struct Picture {
  int width = 0;
  int height = 0;
  int bpp = 0;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> mask;
};

// Largest side accepted, so that a corrupt header cannot ask for gigabytes.
constexpr int kMaxSide = 1024;

// The transparent key of every bitmap, by convention.
constexpr uint32_t kMagenta = 0xFF00FF;

struct PictureError {
  int line = 0;  // line in a .pxa file; 0 for binary formats
  std::string reason;
};

enum class PictureUse { Bitmap, Icon };

// What kind of picture the bytes are, by their first bytes.
enum class PictureFormat { Unknown, Pxa, Bmp, Ico };
PictureFormat SniffPicture(std::string_view data);

// Pixel art. A bitmap maps the transparent key to magenta; an icon
// records it in the mask (the colour there is black).
bool DecodePxa(std::string_view text, PictureUse use, Picture* out, PictureError* err);
// A BMP file (BITMAPINFOHEADER or later, 8, 24 or 32 bits, uncompressed).
bool DecodeBmp(std::string_view data, Picture* out, PictureError* err);
// An ICO file: every image it holds (8, 24 or 32 bits, AND mask).
bool DecodeIco(std::string_view data, std::vector<Picture>* out, PictureError* err);

}  // namespace rc
