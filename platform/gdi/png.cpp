// Screenshots and golden images: the screen to and from PNG files (libpng).
// LoadPng reads files from outside (scripts name them), so it checks sizes
// and turns every libpng error into a false result.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include "gdi/objects.h"

namespace gdi {
namespace {

// Largest width or height accepted when reading. At this limit the RGB rows take 16384 * 3 * 16384
// = 805306368 bytes, and both sides still fit an int.
constexpr uint32_t kMaxSide = 16384;

// Closes the file on whichever return path is taken; f stays null when fopen failed, and then
// nothing is closed.
struct File {
  FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

void SetError(std::string* error, const std::string& what) {
  if (error) *error = what;
}

// libpng's complaints go into the result, not to standard error.
void OnPngError(png_structp png, png_const_charp message) {
  // The message is copied before the jump, into a string that belongs to the function that created
  // the png struct and so outlives it. libpng requires that an error handler does not return,
  // hence the longjmp.
  if (auto* last = static_cast<std::string*>(png_get_error_ptr(png))) *last = message;
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// The libpng calls that may longjmp live in these helpers, which hold no
// C++ objects of their own: every container belongs to the caller.
bool WriteRows(png_structp png, png_infop info, FILE* f, int width, int height,
               const uint32_t* pixels, png_byte* row) {
  // Each helper arms the jump buffer again, because a jump is valid only while the function that
  // called setjmp is still running. On false the caller still has to destroy the structs.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* p = pixels + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      // PNG wants R, G, B while a pixel is 0x00RRGGBB, so 0x00123456 is written as 12 34 56; the
      // casts drop the higher bits.
      row[3 * x] = static_cast<png_byte>(p[x] >> 16);
      row[3 * x + 1] = static_cast<png_byte>(p[x] >> 8);
      row[3 * x + 2] = static_cast<png_byte>(p[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

// Reads the header and sets up conversion to 8-bit RGB.
bool ReadHeader(png_structp png, png_infop info, FILE* f, png_uint_32* w, png_uint_32* h,
                size_t* rowBytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  // LoadPng has already read the 8 signature bytes from the file, so libpng must not expect them
  // again.
  png_set_sig_bytes(png, 8);
  // Set before png_read_info, so that an oversized header fails there as a libpng error.
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  *w = png_get_image_width(png, info);
  *h = png_get_image_height(png, info);
  int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (depth == 16) png_set_strip_16(png);
  // Alpha is dropped, not blended: a transparent pixel keeps its stored colour.
  png_set_strip_alpha(png);
  png_set_interlace_handling(png);
  // Must follow all the conversions above, since only then does png_get_rowbytes give the
  // converted size: a row of 100 8-bit palette pixels grows from 100 to 300 bytes.
  png_read_update_info(png, info);
  *rowBytes = png_get_rowbytes(png, info);
  return true;
}

// Separate from ReadHeader because the caller sizes the buffers from the header in between; rows
// must hold one pointer for each image row.
bool ReadRows(png_structp png, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  // Reads on to the end of the file's chunks, so an error after the pixel data also fails the
  // load.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool SavePixelsPng(const std::string& file, int width, int height, const uint32_t* pixels,
                   std::string* error) {
  if (width <= 0 || height <= 0 || !pixels) {
    SetError(error, "empty picture");
    return false;
  }
  File out;
  out.f = std::fopen(file.c_str(), "wb");
  if (!out.f) {
    SetError(error, "cannot write " + file);
    return false;
  }
  std::string libpngSays;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &libpngSays, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    SetError(error, "libpng failed");
    return false;
  }
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  bool ok = WriteRows(png, info, out.f, width, height, pixels, row.data());
  png_destroy_write_struct(&png, &info);
  if (!ok) SetError(error, "cannot write " + file + " (" + libpngSays + ")");
  return ok;
}

bool SavePng(const std::string& file, std::string* error) {
  EnsureBoot();
  const Surface& s = G().screen;
  return SavePixelsPng(file, s.width, s.height, s.store.data(), error);
}

bool LoadPng(const std::string& file, int* width, int* height, std::vector<uint32_t>* pixels,
             std::string* error) {
  File in;
  in.f = std::fopen(file.c_str(), "rb");
  if (!in.f) {
    SetError(error, "cannot read " + file);
    return false;
  }
  unsigned char sig[8];
  // A file shorter than 8 bytes counts as not being a PNG.
  if (std::fread(sig, 1, 8, in.f) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
    SetError(error, file + " is not a PNG file");
    return false;
  }
  std::string libpngSays;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &libpngSays, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(&png, &info, nullptr);
    SetError(error, "libpng failed");
    return false;
  }
  png_uint_32 w = 0, h = 0;
  size_t rowBytes = 0;
  std::vector<png_byte> all;
  std::vector<png_bytep> rows;
  bool ok = ReadHeader(png, info, in.f, &w, &h, &rowBytes);
  // Checked before any pixel memory is allocated. The copy loop below reads three bytes for each
  // pixel, so a shorter row would be overrun.
  if (ok && (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || rowBytes < size_t{w} * 3)) {
    png_destroy_read_struct(&png, &info, nullptr);
    SetError(error, file + " has an unusable size or format");
    return false;
  }
  if (ok) {
    all.resize(rowBytes * h);
    rows.resize(h);
    // The row pointers point into all, which must not be resized from here on.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = all.data() + rowBytes * y;
    ok = ReadRows(png, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) {
    SetError(error, file + " is damaged (" + libpngSays + ")");
    return false;
  }
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  for (png_uint_32 y = 0; y < h; ++y) {
    const png_byte* p = rows[y];
    for (png_uint_32 x = 0; x < w; ++x, p += 3)
      out[static_cast<size_t>(y) * w + x] = (p[0] << 16) | (p[1] << 8) | p[2];
  }
  // The results are written only after everything succeeded, so a failed load leaves them
  // untouched; each may be null.
  if (width) *width = static_cast<int>(w);
  if (height) *height = static_cast<int>(h);
  if (pixels) *pixels = std::move(out);
  return true;
}

bool ComparePng(const std::string& file, std::string* detail) {
  EnsureBoot();
  int w = 0, h = 0;
  std::vector<uint32_t> expected;
  std::string err;
  if (!LoadPng(file, &w, &h, &expected, &err)) {
    if (detail) *detail = err;
    return false;
  }
  const Surface& s = G().screen;
  // Equal sizes let one index address the same pixel in both pictures in the loop below.
  if (w != s.width || h != s.height) {
    if (detail)
      *detail = file + " is " + std::to_string(w) + "x" + std::to_string(h) + ", the screen " +
                std::to_string(s.width) + "x" + std::to_string(s.height);
    return false;
  }
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    // The high byte of a screen pixel is ignored; LoadPng leaves it 0 in the expected ones.
    if ((s.store[i] & 0xFFFFFF) != expected[i]) {
      if (differing == 0) first = i;
      ++differing;
    }
  }
  if (differing == 0) return true;
  if (detail) {
    char buf[160];
    // The index becomes x and y by row: with a width of 240, index 500 is (20, 2). ColorOf swaps
    // red and blue, so the colours print as COLORREF values: a pure red pixel 0xFF0000 shows as
    // 0x0000FF.
    std::snprintf(buf, sizeof buf, "%zu pixels differ; first at (%zu, %zu): 0x%06X, expected 0x%06X",
                  differing, first % w, first / w, ColorOf(s.store[first] & 0xFFFFFF),
                  ColorOf(expected[first]));
    *detail = buf;
  }
  return false;
}

}  // namespace gdi
