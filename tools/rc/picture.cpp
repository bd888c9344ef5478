/*
 * Turns BMP files, ICO files and pxa text pictures into Picture values, or stops at the first
 * thing it cannot read and says why in a PictureError. SniffPicture picks the format from the
 * leading bytes, and each decoder still checks its own header. BMP and ICO share a path:
 * ReadInfoHeader fills a DibLayout, then ReadDibPixels unpacks the rows it describes, so the
 * header must be read first. Pixels come out top row first without padding, as 8-bit palette
 * indices or as 3 or 4 bytes each. No state survives a call, and after a failure the output may be
 * partly filled, so callers must test the result.
 */
#include "rc/picture.h"

#include <algorithm>
#include <cstring>

namespace rc {
namespace {

// ---------------------------------------------------------------- bytes
// Little-endian reads that fail (return false) instead of reading past the end.
struct Bytes {
  // A view only: the bytes stay with the caller and must outlive this object.
  std::string_view data;
  bool U8(uint64_t at, uint32_t* v) const {
    if (at >= data.size()) return false;
    *v = static_cast<uint8_t>(data[at]);
    return true;
  }
  bool U16(uint64_t at, uint32_t* v) const {
    if (at + 2 > data.size()) return false;
    *v = static_cast<uint8_t>(data[at]) | static_cast<uint8_t>(data[at + 1]) << 8;
    return true;
  }
  bool U32(uint64_t at, uint32_t* v) const {
    if (at + 4 > data.size()) return false;
    *v = 0;
    // Starts at the highest byte, so 28 00 00 00 in the file reads as 0x28, which is 40.
    for (int i = 3; i >= 0; --i) *v = (*v << 8) | static_cast<uint8_t>(data[at + i]);
    return true;
  }
  // Has no bounds check of its own. Callers first prove that the whole block of rows fits, then
  // read inside it.
  uint8_t At(uint64_t at) const { return static_cast<uint8_t>(data[at]); }
};

bool Fail(PictureError* err, std::string reason, int line = 0) {
  err->line = line;
  err->reason = std::move(reason);
  return false;
}

// ---------------------------------------------------------------- DIB rows
// The pixel rows of a device-independent bitmap (as in .bmp and .ico):
// bottom-up unless topDown, each row padded to 4 bytes. Palette depths
// (1, 4, 8) become 8-bit indices.
struct DibLayout {
  int width = 0, height = 0, bpp = 0;
  bool topDown = false;
  // Counted from the start of the Bytes being read. ReadInfoHeader points it just past the header
  // and palette.
  uint64_t bitsAt = 0;
  // Entries are 0xRRGGBB; it stays empty for 24 and 32 bits.
  std::vector<uint32_t> palette;
};

// Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
// = 3 words, so 12 bytes.
uint64_t RowBytes(int width, int bpp) { return (uint64_t(width) * bpp + 31) / 32 * 4; }

bool ReadDibPixels(const Bytes& b, const DibLayout& d, Picture* out, PictureError* err) {
  uint64_t row = RowBytes(d.width, d.bpp);
  // The last row in the file may lack its padding, so only its real pixel bytes are demanded.
  uint64_t lastRow = (uint64_t(d.width) * d.bpp + 7) / 8;
  // The first test must come first: the subtraction is unsigned and would wrap if bitsAt lay past
  // the end. The height is at least 1 by now, so height - 1 is not negative.
  if (d.bitsAt > b.data.size() || row * (d.height - 1) + lastRow > b.data.size() - d.bitsAt)
    return Fail(err, "pixel data is cut short");
  out->width = d.width;
  out->height = d.height;
  out->bpp = d.bpp <= 8 ? 8 : d.bpp;
  out->palette = d.palette;
  int bytesPer = out->bpp / 8;
  out->pixels.assign(size_t(d.width) * d.height * bytesPer, 0);
  for (int y = 0; y < d.height; ++y) {
    // In a bottom-up file of 10 rows, output row 0 comes from stored row 9.
    int srcRow = d.topDown ? y : d.height - 1 - y;
    uint64_t at = d.bitsAt + row * srcRow;
    uint8_t* dst = &out->pixels[size_t(y) * d.width * bytesPer];
    for (int x = 0; x < d.width; ++x) {
      if (d.bpp <= 8) {
        uint64_t bit = uint64_t(x) * d.bpp;
        uint8_t byte = b.At(at + bit / 8);
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 gives shift 4 and x = 1
        // gives shift 0; at 1 bit, x = 10 reads byte 1 with shift 5.
        int shift = 8 - d.bpp - int(bit % 8);
        uint32_t index = (byte >> shift) & ((1u << d.bpp) - 1);
        // A palette may be shorter than the depth allows, so an index can fit its bits and still
        // name no colour.
        if (index >= d.palette.size()) return Fail(err, "palette index out of range");
        dst[x] = static_cast<uint8_t>(index);
      } else {
        std::memcpy(dst + x * bytesPer, b.data.data() + at + uint64_t(x) * bytesPer, bytesPer);
      }
    }
  }
  return true;
}

// Reads a BITMAPINFOHEADER (or a later, longer one) at `at` and its palette.
// heightScale is 2 for icon images (colour rows and mask rows together).
bool ReadInfoHeader(const Bytes& b, uint64_t at, int heightScale, DibLayout* d,
                    PictureError* err) {
  uint32_t size, w, h, planes, bpp, compression, used;
  if (!b.U32(at, &size) || !b.U32(at + 4, &w) || !b.U32(at + 8, &h) || !b.U16(at + 12, &planes) ||
      !b.U16(at + 14, &bpp) || !b.U32(at + 16, &compression) || !b.U32(at + 32, &used))
    return Fail(err, "header is cut short");
  if (size < 40) return Fail(err, "unsupported bitmap header (size " + std::to_string(size) + ")");
  if (planes != 1) return Fail(err, "bitmap has " + std::to_string(planes) + " planes");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
    return Fail(err, "unsupported depth of " + std::to_string(bpp) + " bits");
  // The fields are signed 32-bit values, widened to 64 bits so that negating the lowest possible
  // height below cannot overflow.
  int64_t width = int32_t(w), height = int32_t(h);
  if (compression == 3 && bpp == 32) {
    // BI_BITFIELDS with the standard layout is plain B,G,R,X.
    uint32_t r, g, bl;
    if (!b.U32(at + 40, &r) || !b.U32(at + 44, &g) || !b.U32(at + 48, &bl))
      return Fail(err, "bit masks are cut short");
    if (r != 0xFF0000 || g != 0xFF00 || bl != 0xFF)
      return Fail(err, "unsupported bit masks (only B,G,R,X is read)");
    // A longer header already contains the masks at the same offset, so only the 40-byte one needs
    // the extra 12 to reach the pixels.
    if (size == 40) size += 12;  // the masks follow a short header
  } else if (compression != 0) {
    return Fail(err, "compressed bitmaps are not supported");
  }
  d->topDown = height < 0;
  if (height < 0) height = -height;
  // A 32x32 icon image states a height of 64. An odd height could not be split evenly between
  // colour and mask rows.
  if (heightScale == 2) {
    if (d->topDown || height % 2 != 0) return Fail(err, "icon image height is not doubled");
    height /= 2;
  }
  // Checked after the sign and the doubling are removed, so the limit applies to the visible size.
  // Later size products rely on it.
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide)
    return Fail(err, "size " + std::to_string(width) + "x" + std::to_string(height) +
                         " out of range (1.." + std::to_string(kMaxSide) + ")");
  d->width = int(width);
  d->height = int(height);
  d->bpp = int(bpp);
  d->palette.clear();
  if (bpp <= 8) {
    // Zero means a full palette: 16 entries at 4 bits, 256 at 8.
    uint32_t count = used ? used : 1u << bpp;
    if (count > (1u << bpp)) return Fail(err, "palette has too many colours");
    uint64_t p = at + size;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t q;
      if (!b.U32(p + 4ull * i, &q)) return Fail(err, "palette is cut short");
      // Stored as B, G, R and a spare byte, which a little-endian read turns into 0xRRGGBB with
      // the spare byte on top; the mask drops it.
      d->palette.push_back(q & 0xFFFFFF);
    }
    d->bitsAt = p + 4ull * count;
  } else {
    d->bitsAt = at + size;
  }
  return true;
}

// ---------------------------------------------------------------- pxa
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// Takes unsigned decimal digits only. The limit of six keeps the value at 999999 or less, so n
// cannot overflow. v is untouched on failure.
bool ParseInt(std::string_view s, int* v) {
  if (s.empty() || s.size() > 6) return false;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *v = n;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Printable(char c) {
  if (c > ' ' && c < 127) return std::string("'") + c + "'";
  static const char* hex = "0123456789ABCDEF";
  uint8_t u = static_cast<uint8_t>(c);
  return std::string("\\x") + hex[u >> 4] + hex[u & 15];
}

}  // namespace

PictureFormat SniffPicture(std::string_view data) {
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return PictureFormat::Bmp;
  if (data.size() >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0)
    return PictureFormat::Ico;
  // Pixel art: comments and blank lines, then "pxa".
  size_t at = 0;
  if (data.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
  while (at < data.size()) {
    size_t end = data.find('\n', at);
    std::string_view line = Trim(data.substr(at, end == std::string_view::npos ? data.npos : end - at));
    // The first line that is neither blank nor a comment decides; later lines are not looked at.
    if (!line.empty() && line[0] != '#')
      return line.substr(0, 4) == "pxa " || line.substr(0, 4) == "pxa\t" ? PictureFormat::Pxa
                                                                          : PictureFormat::Unknown;
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return PictureFormat::Unknown;
}

// The format:
//   # comment lines and blank lines (before the rows only)
//   pxa <width> <height>
//   <key> #RRGGBB [note]      one line per colour; a key is one printable
//   <key> transparent [note]  character other than '#'
//   <height rows of <width> keys>
bool DecodePxa(std::string_view text, PictureUse use, Picture* out, PictureError* err) {
  *out = Picture();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int lineNo = 0;
  size_t at = 0;
  bool haveHeader = false;
  int keyIndex[256];
  // -1 marks a key with no colour yet, since 0 is a valid palette index.
  std::fill(std::begin(keyIndex), std::end(keyIndex), -1);
  // Runs parallel to the palette: entry i tells whether colour i is transparent.
  std::vector<bool> transparent;
  int rows = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    std::string_view raw = text.substr(at, end == std::string_view::npos ? text.npos : end - at);
    at = end == std::string_view::npos ? text.size() + 1 : end + 1;
    ++lineNo;
    std::string_view line = Trim(raw);
    // Once the rows have begun, '#' no longer starts a comment and a blank line has to pass the
    // check below.
    if (rows == 0 && (line.empty() || line[0] == '#')) continue;
    if (!haveHeader) {
      if (line.substr(0, 3) != "pxa")
        return Fail(err, "expected 'pxa <width> <height>'", lineNo);
      std::string_view rest = Trim(line.substr(3));
      size_t sp = rest.find_first_of(" \t");
      int w, h;
      if (sp == rest.npos || !ParseInt(rest.substr(0, sp), &w) ||
          !ParseInt(Trim(rest.substr(sp)), &h))
        return Fail(err, "expected 'pxa <width> <height>'", lineNo);
      if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide)
        return Fail(err, "size out of range (1.." + std::to_string(kMaxSide) + ")", lineNo);
      out->width = w;
      out->height = h;
      out->bpp = 8;
      out->pixels.reserve(size_t(w) * h);
      haveHeader = true;
      continue;
    }
    // A space or tab is never a key, so one in second place cannot belong to a valid row. A
    // one-character line is a row of a picture one pixel wide.
    bool paletteLine = rows == 0 && line.size() >= 2 && (line[1] == ' ' || line[1] == '\t');
    if (paletteLine) {
      char key = line[0];
      // Where char is signed, bytes above 127 are negative and fall under key <= ' '.
      if (key == '#' || key <= ' ' || key >= 127)
        return Fail(err, "key " + Printable(key) + " cannot be used", lineNo);
      uint8_t k = static_cast<uint8_t>(key);
      if (keyIndex[k] >= 0) return Fail(err, "key " + Printable(key) + " defined twice", lineNo);
      std::string_view value = Trim(line.substr(2));
      std::string_view word = value.substr(0, value.find_first_of(" \t"));
      uint32_t colour = 0;
      bool clear = false;
      if (word == "transparent") {
        clear = true;
        // A bitmap has no mask, so transparency has to be a colour there. An icon records it in
        // the mask and uses black.
        colour = use == PictureUse::Bitmap ? kMagenta : 0;
      } else if (word.size() == 7 && word[0] == '#') {
        for (int i = 1; i < 7; ++i) {
          int d = HexDigit(word[i]);
          if (d < 0) return Fail(err, "bad colour (expected #RRGGBB or transparent)", lineNo);
          colour = colour << 4 | uint32_t(d);
        }
      } else {
        return Fail(err, "bad colour (expected #RRGGBB or transparent)", lineNo);
      }
      // At most 93 keys are possible (33 to 126 without '#'), so every index fits the 8-bit
      // pixels.
      keyIndex[k] = int(out->palette.size());
      out->palette.push_back(colour);
      transparent.push_back(clear);
      continue;
    }
    // at already points past this line and may be size + 1, hence the min: substr throws when it
    // starts beyond the end.
    if (line.empty() && rows > 0) {
      // Blank lines may end the file, but not split the rows.
      if (Trim(text.substr(std::min(at, text.size()))).find_first_not_of("\r\n\t ") ==
          std::string_view::npos)
        break;
      if (rows < out->height) return Fail(err, "blank line among the rows", lineNo);
    }
    if (rows == out->height) {
      return Fail(err, "more rows than the height of " + std::to_string(out->height), lineNo);
    }
    if (out->palette.empty()) return Fail(err, "no colours defined before the rows", lineNo);
    // Trim moved the start of the line, so the row was indented. Spaces after a row are accepted.
    if (line.data() != raw.data()) return Fail(err, "row starts with a space", lineNo);
    if (int(line.size()) != out->width)
      return Fail(err, "row is " + std::to_string(line.size()) + " keys wide, expected " +
                           std::to_string(out->width),
                  lineNo);
    for (char c : line) {
      int index = keyIndex[static_cast<uint8_t>(c)];
      if (index < 0) return Fail(err, "unknown key " + Printable(c), lineNo);
      out->pixels.push_back(static_cast<uint8_t>(index));
      if (use == PictureUse::Icon) out->mask.push_back(transparent[index] ? 1 : 0);
    }
    ++rows;
  }
  if (!haveHeader) return Fail(err, "expected 'pxa <width> <height>'", lineNo);
  // Catches a file that ends early; surplus rows were refused inside the loop.
  if (rows != out->height)
    return Fail(err, "found " + std::to_string(rows) + " rows, expected " +
                         std::to_string(out->height),
                lineNo);
  return true;
}

bool DecodeBmp(std::string_view data, Picture* out, PictureError* err) {
  *out = Picture();
  Bytes b{data};
  uint32_t offBits;
  if (data.size() < 14 || data[0] != 'B' || data[1] != 'M' || !b.U32(10, &offBits))
    return Fail(err, "not a BMP file");
  DibLayout d;
  if (!ReadInfoHeader(b, 14, 1, &d, err)) return false;
  // The file header says where the pixels start, and that replaces the position worked out from
  // the palette, as a gap may lie between.
  d.bitsAt = offBits;
  return ReadDibPixels(b, d, out, err);
}

// Gives one Picture per directory entry, in file order. Size and depth come from each image's own
// header, not from the directory. If an image fails, those decoded before it remain in out.
bool DecodeIco(std::string_view data, std::vector<Picture>* out, PictureError* err) {
  out->clear();
  Bytes b{data};
  uint32_t reserved, type, count;
  if (!b.U16(0, &reserved) || !b.U16(2, &type) || !b.U16(4, &count) || reserved != 0)
    return Fail(err, "not an ICO file");
  if (type != 1) return Fail(err, "not an icon file (a cursor?)");
  if (count < 1 || count > 64) return Fail(err, "icon holds " + std::to_string(count) + " images");
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t e = 6 + 16ull * i;
    uint32_t bytes, offset;
    if (!b.U32(e + 8, &bytes) || !b.U32(e + 12, &offset))
      return Fail(err, "icon directory is cut short");
    if (offset > data.size() || bytes > data.size() - offset)
      return Fail(err, "icon image " + std::to_string(i + 1) + " lies outside the file");
    // Offsets from here on count from this image's start, and reads cannot run into its
    // neighbours.
    Bytes img{data.substr(offset, bytes)};
    if (img.data.substr(0, 4) == "\x89PNG")
      return Fail(err, "PNG icon images are not supported");
    DibLayout d;
    std::string prefix = "icon image " + std::to_string(i + 1) + ": ";
    if (!ReadInfoHeader(img, 0, 2, &d, err)) {
      err->reason = prefix + err->reason;
      return false;
    }
    Picture p;
    if (!ReadDibPixels(img, d, &p, err)) {
      err->reason = prefix + err->reason;
      return false;
    }
    // The 1-bit mask follows the colour rows, each counted with its padding.
    uint64_t maskAt = d.bitsAt + RowBytes(d.width, d.bpp) * d.height;
    uint64_t maskRow = RowBytes(d.width, 1);
    bool haveAnd = maskAt <= img.data.size() && maskRow * d.height <= img.data.size() - maskAt;
    bool alpha = false;
    // Some 32-bit icons leave the fourth byte zero throughout. Taking that as alpha would hide the
    // whole picture, so alpha counts only if some pixel has a nonzero value.
    if (d.bpp == 32)
      for (size_t k = 3; k < p.pixels.size(); k += 4) alpha |= p.pixels[k] != 0;
    // A missing mask is tolerated only when alpha can take its place.
    if (!haveAnd && !alpha) return Fail(err, prefix + "mask is cut short");
    p.mask.assign(size_t(d.width) * d.height, 0);
    for (int y = 0; y < d.height; ++y) {
      for (int x = 0; x < d.width; ++x) {
        bool clear = false;
        if (haveAnd) {
          // Mask rows are bottom-up like the colour rows; top-down icon images were refused with
          // the header.
          uint8_t byte = img.At(maskAt + maskRow * (d.height - 1 - y) + x / 8);
          clear = (byte >> (7 - x % 8)) & 1;
        }
        // The mask holds one bit per pixel, so partial alpha is cut at half: 127 becomes
        // transparent, 128 opaque. A pixel set in the stored mask stays transparent whatever its
        // alpha.
        if (alpha) clear = clear || p.pixels[(size_t(y) * d.width + x) * 4 + 3] < 128;
        p.mask[size_t(y) * d.width + x] = clear ? 1 : 0;
      }
    }
    out->push_back(std::move(p));
  }
  return true;
}

}  // namespace rc
