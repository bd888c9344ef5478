// The glyph cache: FreeType faces, strikes and the glyphs they render (see
// glyphs.h), and the fingerprint of the font files for golden images.
#include "gdi/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace gdi {

// ---------------------------------------------------------------- faces

namespace {

struct FaceFile {
  const char* candidates[2];
  std::string path;  // the file in use, empty when none was found
  FT_Face face = nullptr;
  int currentPpem = 0;
  bool currentItalic = false;
};

struct Library {
  FT_Library ft = nullptr;
  bool thinBold = false;  // the bold file's outlines are of regular weight
  FaceFile faces[2] = {
      {{"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}},
      {{"/usr/share/wine/fonts/tahomabd.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}}};
  bool opened = false;
};

// Wine's Tahoma Bold is bold only in its pixel strikes; its outlines are
// the regular ones spaced wider. Compare the stem of "l" in both files.
bool ThinBold(FT_Face regular, FT_Face bold) {
  if (!regular || !bold || regular == bold) return regular == bold && regular;
  auto stem = [](FT_Face f) -> double {
    FT_UInt g = FT_Get_Char_Index(f, 'l');
    if (!g || FT_Load_Glyph(f, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return 0;
    FT_BBox box;
    FT_Outline_Get_CBox(&f->glyph->outline, &box);
    return static_cast<double>(box.xMax - box.xMin) / f->units_per_EM;
  };
  double r = stem(regular), b = stem(bold);
  return r > 0 && b > 0 && b < r * 1.2;
}

Library& Lib() {
  static Library* lib = new Library;
  if (!lib->opened) {
    lib->opened = true;
    if (FT_Init_FreeType(&lib->ft) != 0) lib->ft = nullptr;
    for (FaceFile& f : lib->faces) {
      if (!lib->ft) break;
      for (const char* c : f.candidates) {
        if (FT_New_Face(lib->ft, c, 0, &f.face) == 0) {
          f.path = c;
          break;
        }
        f.face = nullptr;
      }
    }
    // Without a bold file the regular one serves.
    if (!lib->faces[1].face && lib->faces[0].face) {
      FT_New_Face(lib->ft, lib->faces[0].path.c_str(), 0, &lib->faces[1].face);
      lib->faces[1].path = lib->faces[0].path;
    }
    lib->thinBold = ThinBold(lib->faces[0].face, lib->faces[1].face);
  }
  return *lib;
}

uint32_t Crc32(const std::string& path) {
  static uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    made = true;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  uint32_t crc = 0xFFFFFFFFu;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ buf[i]) & 0xFF] ^ (crc >> 8);
  std::fclose(f);
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace

std::string FontFingerprint() {
  Library& lib = Lib();
  std::string out = "freetype ";
  if (lib.ft) {
    FT_Int major, minor, patch;
    FT_Library_Version(lib.ft, &major, &minor, &patch);
    out += std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  } else {
    out += "none";
  }
  for (const FaceFile& f : lib.faces) {
    std::string name = f.path.empty() ? "none" : f.path.substr(f.path.rfind('/') + 1);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", f.path.empty() ? 0u : Crc32(f.path));
    out += "; " + name + " " + crc;
  }
  return out;
}

// ---------------------------------------------------------------- strikes

namespace {

FT_Face Activate(const Strike& s) {
  FaceFile& f = Lib().faces[s.face];
  if (!f.face) return nullptr;
  if (f.currentPpem != s.ppem) {
    if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(s.ppem)) != 0) return nullptr;
    f.currentPpem = s.ppem;
  }
  if (f.currentItalic != s.italic) {
    if (s.italic) {
      FT_Matrix m{0x10000, 0x0366A, 0, 0x10000};  // slanted about 12 degrees
      FT_Set_Transform(f.face, &m, nullptr);
    } else {
      FT_Set_Transform(f.face, nullptr, nullptr);
    }
    f.currentItalic = s.italic;
  }
  return f.face;
}

int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }

std::map<std::tuple<int, int, bool, bool>, std::unique_ptr<Strike>>& Strikes() {
  static auto* m = new std::map<std::tuple<int, int, bool, bool>, std::unique_ptr<Strike>>;
  return *m;
}

// The ascent and descent lines of a face, in font units.
void WinMetrics(FT_Face face, int* asc, int* desc, int* gap) {
  TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  TT_HoriHeader* hh = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    *asc = os2->usWinAscent;
    *desc = os2->usWinDescent;
  } else {
    *asc = face->ascender;
    *desc = -face->descender;
  }
  *gap = 0;
  if (hh) {
    int hhHeight = hh->Ascender - hh->Descender;
    *gap = std::max(0, hh->Line_Gap - ((*asc + *desc) - hhHeight));
  }
}

// Whether the bold file's pixel strike at ppem is really bolder than the
// regular one ("l" is wider); Wine's Tahoma Bold is not from 13 pixels on.
bool BoldStrike(int ppem) {
  FT_Face faces[2] = {Lib().faces[0].face, Lib().faces[1].face};
  unsigned width[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    FT_Face f = faces[i];
    if (!f || FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(ppem)) != 0) return false;
    Lib().faces[i].currentPpem = ppem;
    FT_UInt g = FT_Get_Char_Index(f, 'l');
    if (!g || FT_Load_Glyph(f, g, FT_LOAD_TARGET_MONO) != 0) return false;
    if (f->glyph->format != FT_GLYPH_FORMAT_BITMAP) return false;  // no strike here
    width[i] = f->glyph->bitmap.width;
  }
  return width[1] > width[0];
}

Strike* MakeStrike(int face, int ppem, bool aa, bool italic) {
  auto key = std::make_tuple(face, ppem, aa, italic);
  auto& all = Strikes();
  auto it = all.find(key);
  if (it != all.end()) return it->second.get();
  auto s = std::make_unique<Strike>();
  s->face = face;
  s->ppem = ppem;
  s->aa = aa;
  s->italic = italic;
  FT_Face f = Lib().faces[face].face;
  if (f) {
    int asc, desc, gap;
    WinMetrics(f, &asc, &desc, &gap);
    double scale = static_cast<double>(ppem) / f->units_per_EM;
    s->ascent = Round(asc * scale);
    s->descent = Round(desc * scale);
    s->externalLeading = Round(gap * scale);
    s->maxWidth = Round(f->max_advance_width * scale);
    TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    s->aveWidth = os2 && os2->xAvgCharWidth > 0 ? Round(os2->xAvgCharWidth * scale)
                                               : Round(ppem * 0.5);
    s->underlinePos = std::max(1, Round(-f->underline_position * scale));
    s->underlineThickness = std::max(1, Round(f->underline_thickness * scale));
    s->strikePos = std::max(1, Round(s->ascent * 0.3));
  } else {
    // No font file at all: text takes room but shows no ink.
    s->ascent = Round(ppem * 0.8);
    s->descent = ppem - s->ascent + 1;
    s->aveWidth = s->maxWidth = ppem / 2;
  }
  if (face == 1 && !aa && Lib().thinBold) s->useStrikes = BoldStrike(ppem);
  Strike* raw = s.get();
  all.emplace(key, std::move(s));
  return raw;
}

}  // namespace

void Strike::Render(uint32_t cp, Glyph* g) {
  g->ready = true;
  FT_Face f = Activate(*this);
  if (!f) {
    g->advance = cp < 0x20 ? 0 : ppem / 2;
    return;
  }
  FT_UInt index = FT_Get_Char_Index(f, cp);
  // Antialiased text comes from the outlines; without antialiasing the
  // font's own pixel strikes (Tahoma has them at 8-16 pixels) are crisper.
  FT_Int32 flags = aa ? FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
  if (!useStrikes) flags |= FT_LOAD_NO_BITMAP;
  if (FT_Load_Glyph(f, index, flags) != 0) return;
  FT_GlyphSlot slot = f->glyph;
  g->advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (face == 1 && Lib().thinBold && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // Bold from regular outlines: thicker stems (about 1/14 em), the
    // advance as the bold file has it.
    FT_Pos strength = static_cast<FT_Pos>(ppem) * 64 / 14;
    FT_Outline_EmboldenXY(&slot->outline, strength, strength / 2);
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, aa ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
    return;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return;
  g->left = slot->bitmap_left;
  g->top = slot->bitmap_top;
  g->width = static_cast<int>(bm.width);
  g->height = static_cast<int>(bm.rows);
  g->offset = pool.size();
  pool.resize(pool.size() + static_cast<size_t>(g->width) * g->height);
  uint8_t* out = pool.data() + g->offset;
  for (int y = 0; y < g->height; ++y) {
    const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    for (int x = 0; x < g->width; ++x) {
      uint8_t v;
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
        v = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
      else
        v = bm.num_grays == 256 ? row[x] : static_cast<uint8_t>(row[x] * 255 / (bm.num_grays - 1));
      out[static_cast<size_t>(y) * g->width + x] = v;
    }
  }
}

Strike* StrikeOf(Font* font) {
  if (font->strike) return font->strike;
  const LOGFONTW& lf = font->lf;
  int face = lf.lfWeight >= FW_SEMIBOLD ? 1 : 0;
  bool aa = lf.lfQuality != NONANTIALIASED_QUALITY;
  bool italic = lf.lfItalic != 0;
  int64_t h = lf.lfHeight;
  int ppem;
  if (h < 0) {
    ppem = static_cast<int>(std::min<int64_t>(-h, 512));
  } else if (h > 0) {
    // A cell height: the em is the part of it inside the ascent and descent lines.
    FT_Face f = Lib().faces[face].face;
    int asc = 1, desc = 0, gap;
    if (f) WinMetrics(f, &asc, &desc, &gap);
    double em = f ? static_cast<double>(std::min<int64_t>(h, 1024)) * f->units_per_EM / (asc + desc)
                  : static_cast<double>(h);
    ppem = std::clamp(Round(em), 1, 512);
  } else {
    ppem = 12;
  }
  font->strike = MakeStrike(face, ppem, aa, italic);
  return font->strike;
}

}  // namespace gdi
