// Fonts and text through FreeType.
//
// A font resolves to a strike: one face (regular or bold) at one pixel size,
// antialiased or not. A strike renders each glyph once and keeps its
// coverage; drawing blends the coverage in the text colour. Strikes live for
// the life of the host process (fonts do not change between boots).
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
#include <unordered_map>

#include "gdi/objects.h"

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

struct Glyph {
  int left = 0, top = 0;  // bitmap origin relative to the pen on the baseline
  int width = 0, height = 0;
  int advance = 0;
  size_t offset = 0;  // coverage in Strike::pool, width * height bytes
  bool ready = false;
};

struct Strike {
  int face = 0;
  int ppem = 12;
  bool aa = true;
  bool italic = false;
  int ascent = 0, descent = 0, externalLeading = 0, aveWidth = 0, maxWidth = 0;
  int underlinePos = 1, underlineThickness = 1, strikePos = 3;
  Glyph ascii[128];
  std::unordered_map<uint32_t, Glyph> others;
  std::vector<uint8_t> pool;

  bool useStrikes = true;  // the font's own pixel strikes, where it has them
  int Height() const { return ascent + descent; }
  const Glyph& Get(uint32_t cp) {
    Glyph* g;
    if (cp < 128) {
      g = &ascii[cp];
    } else {
      g = &others[cp];
    }
    if (!g->ready) Render(cp, g);
    return *g;
  }
  void Render(uint32_t cp, Glyph* g);
};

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

namespace {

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

// ---------------------------------------------------------------- drawing

// Code points of UTF-16 text, each with the index of its first unit.
template <class Fn>
void ForEachChar(const char16_t* s, int n, Fn fn) {
  for (int i = 0; i < n; ++i) {
    uint32_t c = s[i];
    int first = i;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    fn(c, first, i);
  }
}

// Control characters take no room and show nothing.
inline bool Invisible(uint32_t c) { return c < 0x20 || c == 0x7F; }

int AdvanceOf(Strike* s, uint32_t c) { return Invisible(c) ? 0 : s->Get(c).advance; }

int64_t Extent(Strike* s, const char16_t* text, int n) {
  int64_t w = 0;
  ForEachChar(text, n, [&](uint32_t c, int, int) { w += AdvanceOf(s, c); });
  return w;
}

void BlendGlyph(Target& t, const Strike& s, const Glyph& g, int64_t x, int64_t y,
                const IRect* clip, uint32_t color) {
  if (g.width == 0 || g.height == 0) return;
  IRect gr{x, y, x + g.width, y + g.height};
  if (clip) gr = gr.Intersect(*clip);
  if (gr.Empty()) return;
  RowIO io;
  for (size_t c = 0; c < t.clips.size(); ++c) {
    IRect r = gr.Intersect(t.clips[c]);
    if (r.Empty()) continue;
    int n = static_cast<int>(r.r - r.l);
    for (int64_t yy = r.t; yy < r.b; ++yy) {
      const uint8_t* cov = s.pool.data() + g.offset +
                           static_cast<size_t>(yy - y) * g.width + static_cast<size_t>(r.l - x);
      uint32_t* d = io.Load(*t.surface, static_cast<int>(r.l), static_cast<int>(yy), n, true);
      for (int i = 0; i < n; ++i) {
        uint32_t a = cov[i];
        if (a == 0) continue;
        if (a == 255) {
          d[i] = color;
          continue;
        }
        d[i] = Blend(color, d[i], a);
      }
      io.Store(*t.surface, static_cast<int>(r.l), static_cast<int>(yy), n, d);
    }
    t.Touch();
  }
}

void ClippedFill(Target& t, IRect r, const IRect* clip, uint32_t pixel) {
  if (clip) r = r.Intersect(*clip);
  if (!r.Empty()) FillArea(t, r, pixel);
}

// One line of text with its top-left corner at (x, y) in surface
// coordinates. underline: per code unit, whether that character carries the
// mnemonic underline (may be null). dx: advances per code unit (may be null).
void DrawLine(Target& t, Strike* s, const Font* font, const char16_t* text, int n, int64_t x,
              int64_t y, const IRect* clip, const std::vector<bool>* underline, const INT* dx) {
  DC* dc = t.dc;
  uint32_t color = PixelOf(ResolveColor(dc->textColor));
  int64_t width = 0;
  if (dx) {
    for (int i = 0; i < n; ++i) width += dx[i];
  } else {
    width = Extent(s, text, n);
  }
  if (dc->bkMode == OPAQUE)
    ClippedFill(t, {x, y, x + width, y + s->Height()}, clip, PixelOf(ResolveColor(dc->bkColor)));
  const int64_t baseline = y + s->ascent;
  int64_t pen = x;
  ForEachChar(text, n, [&](uint32_t c, int first, int last) {
    int adv;
    if (dx) {
      adv = 0;
      for (int k = first; k <= last; ++k) adv += dx[k];
    } else {
      adv = AdvanceOf(s, c);
    }
    if (!Invisible(c)) {
      const Glyph& g = s->Get(c);
      BlendGlyph(t, *s, g, pen + g.left, baseline - g.top, clip, color);
      if (underline && (*underline)[first])
        ClippedFill(t, {pen, baseline + s->underlinePos, pen + adv,
                        baseline + s->underlinePos + s->underlineThickness},
                    clip, color);
    }
    pen += adv;
  });
  if (font->lf.lfUnderline)
    ClippedFill(t, {x, baseline + s->underlinePos, x + width,
                    baseline + s->underlinePos + s->underlineThickness},
                clip, color);
  if (font->lf.lfStrikeOut)
    ClippedFill(t, {x, baseline - s->strikePos, x + width,
                    baseline - s->strikePos + s->underlineThickness},
                clip, color);
}

int Length(const char16_t* s) {
  int n = 0;
  while (s[n] && n < 0x7FFFFFFF) ++n;
  return n;
}

inline int64_t FloorDiv2(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

struct TextLine {
  int start = 0, length = 0;  // in the display string
  int64_t width = 0;
  std::u16string ellipsized;  // the line's text when DT_END_ELLIPSIS shortened it
};

}  // namespace

// ---------------------------------------------------------------- fonts

void InitStockFonts() {
  auto make = [](LONG height, LONG weight) {
    Font* f = new Font;
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfQuality = DEFAULT_QUALITY;
    f->lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    const char16_t name[] = u"Tahoma";
    std::copy(std::begin(name), std::end(name), f->lf.lfFaceName);
    f->stock = true;
    return Register(f, kern::Kind::Font, 0);
  };
  State& g = G();
  // The system font is Tahoma at 9 points (12 pixels at 96 dpi); the GUI
  // font 8 points.
  g.stock[SYSTEM_FONT] = make(-12, FW_NORMAL);
  g.stock[DEFAULT_GUI_FONT] = make(-11, FW_NORMAL);
  g.stock[DEVICE_DEFAULT_FONT] = g.stock[SYSTEM_FONT];
  g.stock[ANSI_VAR_FONT] = g.stock[DEFAULT_GUI_FONT];
  g.stock[OEM_FIXED_FONT] = g.stock[SYSTEM_FONT];
  g.stock[ANSI_FIXED_FONT] = g.stock[SYSTEM_FONT];
  g.stock[SYSTEM_FIXED_FONT] = g.stock[SYSTEM_FONT];
}

}  // namespace gdi

using namespace gdi;

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf) {
  Enter();
  if (!lf) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (kern::CreationFails(kern::Kind::Font)) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Font* f = new Font;
  f->lf = *lf;
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(Register(f, kern::Kind::Font, CallerPid()));
}

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm) {
  Enter();
  DC* dc = FindDC(hdc);
  if (!dc || !tm) {
    kern::SetError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Font* font = DCFont(dc);
  Strike* s = StrikeOf(font);
  *tm = TEXTMETRICW{};
  tm->tmHeight = s->Height();
  tm->tmAscent = s->ascent;
  tm->tmDescent = s->descent;
  tm->tmInternalLeading = std::max(0, s->Height() - s->ppem);
  tm->tmExternalLeading = s->externalLeading;
  tm->tmAveCharWidth = s->aveWidth;
  tm->tmMaxCharWidth = s->maxWidth;
  tm->tmWeight = font->lf.lfWeight ? font->lf.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFFFC;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = font->lf.lfItalic ? 1 : 0;
  tm->tmUnderlined = font->lf.lfUnderline ? 1 : 0;
  tm->tmStruckOut = font->lf.lfStrikeOut ? 1 : 0;
  tm->tmPitchAndFamily = TMPF_VECTOR | TMPF_TRUETYPE | VARIABLE_PITCH | FF_SWISS;
  tm->tmCharSet = font->lf.lfCharSet;
  return TRUE;
}

BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit,
                                  LPINT dx, LPSIZE size) {
  Enter();
  DC* dc = FindDC(hdc);
  if (!dc) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (count < 0 || (!text && count > 0)) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Strike* s = StrikeOf(DCFont(dc));
  int64_t w = 0;
  int fitted = 0;
  bool stop = false;
  ForEachChar(text, count, [&](uint32_t c, int first, int last) {
    w += AdvanceOf(s, c);
    int clamped = static_cast<int>(std::min<int64_t>(w, INT32_MAX));
    for (int k = first; k <= last; ++k) {
      if (dx) dx[k] = clamped;
      if (!stop && w <= maxExtent) fitted = k + 1;
    }
    if (w > maxExtent) stop = true;
  });
  if (fit) *fit = fitted;
  if (size) {
    size->cx = static_cast<LONG>(std::min<int64_t>(w, INT32_MAX));
    size->cy = s->Height();
  }
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
  Enter();
  DC* dc = FindDC(hdc);
  if (!dc) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (count < 0 || !size || (!text && count > 0)) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Strike* s = StrikeOf(DCFont(dc));
  size->cx = static_cast<LONG>(std::min<int64_t>(Extent(s, text, count), INT32_MAX));
  size->cy = s->Height();
  return TRUE;
}

BOOL WINAPI GetTextExtentPointW(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
  return GetTextExtentPoint32W(hdc, text, count, size);
}

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                        UINT count, const INT* dx) {
  Enter();
  Target t;
  if (!Resolve(hdc, &t)) return FALSE;
  if (count > 0 && !text) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
  DC* dc = t.dc;
  Font* font = DCFont(dc);
  Strike* s = StrikeOf(font);
  IRect box;
  if (rect) box = t.ToSurface(rect->left, rect->top, rect->right, rect->bottom);
  if (rect && (options & ETO_OPAQUE)) FillArea(t, box, PixelOf(ResolveColor(dc->bkColor)));
  if (count == 0) return TRUE;
  int n = static_cast<int>(count);
  int64_t width = 0;
  if (dx)
    for (int i = 0; i < n; ++i) width += dx[i];
  else
    width = Extent(s, text, n);
  UINT align = dc->textAlign;
  int64_t px = (align & TA_UPDATECP) ? dc->pos.x : x;
  int64_t py = (align & TA_UPDATECP) ? dc->pos.y : y;
  int64_t left = px;
  if ((align & TA_CENTER) == TA_CENTER)
    left = px - width / 2;
  else if (align & TA_RIGHT)
    left = px - width;
  int64_t top = py;
  if ((align & TA_BASELINE) == TA_BASELINE)
    top = py - s->ascent;
  else if (align & TA_BOTTOM)
    top = py - s->Height();
  if (align & TA_UPDATECP) {
    int64_t next = (align & TA_CENTER) == TA_CENTER ? px : (align & TA_RIGHT) ? left : left + width;
    dc->pos.x = static_cast<LONG>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
  }
  DrawLine(t, s, font, text, n, left + t.ox, top + t.oy,
           rect && (options & ETO_CLIPPED) ? &box : nullptr, nullptr, dx);
  return TRUE;
}

int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  Enter();
  Target t;
  if (!Resolve(hdc, &t)) return 0;
  if (!text || !rect) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int n = count < 0 ? Length(text) : count;
  DC* dc = t.dc;
  Font* font = DCFont(dc);
  Strike* s = StrikeOf(font);

  // Mnemonic prefixes: "&x" underlines x, "&&" is "&".
  std::u16string shown;
  std::vector<bool> marks;
  bool anyMark = false;
  if (format & DT_NOPREFIX) {
    shown.assign(text, text + n);
  } else {
    shown.reserve(n);
    marks.reserve(n);
    for (int i = 0; i < n; ++i) {
      bool mark = false;
      if (text[i] == u'&') {
        if (i + 1 >= n) break;  // a lone trailing '&' shows nothing
        ++i;
        mark = text[i] != u'&';
      }
      shown.push_back(text[i]);
      marks.push_back(mark);
      anyMark = anyMark || mark;
    }
  }
  const char16_t* str = shown.data();
  const int len = static_cast<int>(shown.size());
  const int64_t boxWidth = int64_t{rect->right} - rect->left;

  // Lines: hard breaks at \n and \r\n, then word wrapping.
  std::vector<TextLine> lines;
  auto addLine = [&](int start, int end) {
    TextLine l;
    l.start = start;
    l.length = end - start;
    l.width = Extent(s, str + start, l.length);
    lines.push_back(std::move(l));
  };
  auto wrap = [&](int start, int end) {
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
      addLine(start, end);
      return;
    }
    int lineStart = start;
    while (true) {
      // Take words while they fit; a word wider than the box stays whole.
      int pos = lineStart, lastFit = -1;
      int64_t taken = 0;
      while (pos < end) {
        int wordEnd = pos;
        while (wordEnd < end && str[wordEnd] == u' ') ++wordEnd;
        while (wordEnd < end && str[wordEnd] != u' ') ++wordEnd;
        int64_t word = Extent(s, str + pos, wordEnd - pos);
        if (taken + word > boxWidth && lastFit >= 0) break;
        taken += word;
        lastFit = wordEnd;
        pos = wordEnd;
      }
      if (pos >= end) {
        addLine(lineStart, end);
        return;
      }
      addLine(lineStart, lastFit);
      lineStart = lastFit;
      while (lineStart < end && str[lineStart] == u' ') ++lineStart;  // spaces at a break go
      if (lineStart >= end) return;
    }
  };
  if (format & DT_SINGLELINE) {
    if (len > 0) addLine(0, len);
  } else {
    int start = 0;
    for (int i = 0; i <= len; ++i) {
      if (i == len) {
        if (i > start || !lines.empty()) wrap(start, i);
        break;
      }
      if (str[i] == u'\n' || (str[i] == u'\r' && i + 1 < len && str[i + 1] == u'\n')) {
        int end = i;
        if (str[i] == u'\r') ++i;
        wrap(start, end);
        start = i + 1;
        if (start == len) break;  // a final line break adds no line
      }
    }
  }

  if (format & DT_END_ELLIPSIS) {
    const char16_t dots[] = u"...";
    int64_t dotsWidth = Extent(s, dots, 3);
    for (TextLine& l : lines) {
      if (l.width <= boxWidth) continue;
      int keep = 0;
      int64_t taken = 0;
      bool full = false;
      ForEachChar(str + l.start, l.length, [&](uint32_t c, int, int last) {
        if (full) return;
        int64_t next = taken + AdvanceOf(s, c);
        if (next + dotsWidth > boxWidth) {
          full = true;
          return;
        }
        taken = next;
        keep = last + 1;
      });
      l.ellipsized.assign(str + l.start, str + l.start + keep);
      l.ellipsized += dots;
      l.width = Extent(s, l.ellipsized.data(), static_cast<int>(l.ellipsized.size()));
    }
  }

  const int64_t lineHeight = s->Height();
  const int64_t blockHeight = lineHeight * static_cast<int64_t>(lines.size());
  int64_t widest = 0;
  for (const TextLine& l : lines) widest = std::max(widest, l.width);
  const int result = static_cast<int>(std::min<int64_t>(blockHeight, INT32_MAX));

  if (format & DT_CALCRECT) {
    rect->right = static_cast<LONG>(std::clamp<int64_t>(rect->left + widest, INT32_MIN, INT32_MAX));
    rect->bottom =
        static_cast<LONG>(std::clamp<int64_t>(rect->top + blockHeight, INT32_MIN, INT32_MAX));
    return result;
  }

  // The block is placed as a whole, also over several lines.
  int64_t y = rect->top;
  const int64_t boxHeight = int64_t{rect->bottom} - rect->top;
  if (format & DT_BOTTOM)
    y = rect->bottom - blockHeight;
  else if (format & DT_VCENTER)
    y = rect->top + FloorDiv2(boxHeight - blockHeight);
  IRect box = t.ToSurface(rect->left, rect->top, rect->right, rect->bottom);
  const IRect* clip = (format & DT_NOCLIP) ? nullptr : &box;
  std::vector<bool> lineMarks;
  for (const TextLine& l : lines) {
    int64_t x = rect->left;
    if (format & DT_CENTER)
      x = rect->left + FloorDiv2(boxWidth - l.width);
    else if (format & DT_RIGHT)
      x = rect->right - l.width;
    const std::vector<bool>* um = nullptr;
    const char16_t* p = str + l.start;
    int ln = l.length;
    if (!l.ellipsized.empty()) {
      p = l.ellipsized.data();
      ln = static_cast<int>(l.ellipsized.size());
    }
    if (anyMark) {
      lineMarks.assign(ln, false);
      int own = std::min(ln, l.length);
      for (int k = 0; k < own; ++k) lineMarks[k] = marks[l.start + k];
      um = &lineMarks;
    }
    DrawLine(t, s, font, p, ln, x + t.ox, y + t.oy, clip, um, nullptr);
    y += lineHeight;
  }
  return result;
}
