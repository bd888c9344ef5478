// Text: fonts, DrawTextW's layout (lines, word breaks, alignment, clipping),
// ExtTextOutW, extents and metrics. Glyphs come from the glyph cache
// (glyphs.h); drawing blends their coverage in the text colour.
#include <algorithm>
#include <cstdint>

#include "gdi/glyphs.h"
#include "gdi/objects.h"

namespace gdi {
namespace {

// ---------------------------------------------------------------- drawing

// Code points of UTF-16 text, each with the index of its first unit.
template <class Fn>
void ForEachChar(const char16_t* s, int n, Fn fn) {
  // Walks the text one character at a time, where a character is one unit or a surrogate pair. An
  // unpaired surrogate fails the test below and is passed on as its own value, so malformed text
  // still moves forward one unit at a time.
  for (int i = 0; i < n; ++i) {
    uint32_t c = s[i];
    int first = i;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      // For the pair D83D DE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    // The callback gets the first and last unit index: equal for a single unit, one apart for a
    // pair. Callers with per-unit arrays loop over both.
    fn(c, first, i);
  }
}

// Control characters take no room and show nothing.
inline bool Invisible(uint32_t c) { return c < 0x20 || c == 0x7F; }

// Control characters are answered before the glyph cache is asked, so no glyph is looked up for
// them.
int AdvanceOf(Strike* s, uint32_t c) { return Invisible(c) ? 0 : s->Get(c).advance; }

// Sums the advances on their own, with no adjustment between neighbours. The sum is 64 bits wide,
// so long text can't overflow it; callers clamp when they store it in a 32-bit field.
int64_t Extent(Strike* s, const char16_t* text, int n) {
  int64_t w = 0;
  ForEachChar(text, n, [&](uint32_t c, int, int) { w += AdvanceOf(s, c); });
  return w;
}

// Draws one glyph with its top-left corner at (x, y), cut first to the optional clip and then to
// each clip rectangle of the target. A pixel lying in two of the target's rectangles would be
// blended twice, so those must not overlap.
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
      // Coverage is indexed from the glyph's own corner, not from the clipped one. With x = 10 and
      // the visible part starting at 13, reading begins at column 3 of the row; without that
      // offset a clipped glyph would appear shifted.
      const uint8_t* cov = s.pool.data() + g.offset +
                           static_cast<size_t>(yy - y) * g.width + static_cast<size_t>(r.l - x);
      // The visible part of the row is loaded, changed and stored back whole, so pixels skipped
      // for zero coverage return as they were loaded.
      uint32_t* d = io.Load(*t.surface, static_cast<int>(r.l), static_cast<int>(yy), n, true);
      for (int i = 0; i < n; ++i) {
        uint32_t a = cov[i];
        if (a == 0) continue;
        // Full coverage needs no mixing: the text colour replaces the pixel.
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
  // The DC may hold a system colour index instead of an RGB value. Resolving it at draw time makes
  // a changed system colour take effect at the next drawing.
  uint32_t color = PixelOf(ResolveColor(dc->textColor));
  int64_t width = 0;
  // Explicit advances replace the font's own, so the background and line decorations must be
  // measured from them too.
  if (dx) {
    for (int i = 0; i < n; ++i) width += dx[i];
  } else {
    width = Extent(s, text, n);
  }
  // The background has to go down before the glyphs, since their partly covered edge pixels blend
  // with what is already there.
  if (dc->bkMode == OPAQUE)
    ClippedFill(t, {x, y, x + width, y + s->Height()}, clip, PixelOf(ResolveColor(dc->bkColor)));
  const int64_t baseline = y + s->ascent;
  int64_t pen = x;
  ForEachChar(text, n, [&](uint32_t c, int first, int last) {
    int adv;
    if (dx) {
      // Both halves of a surrogate pair have their own entry in dx, so the character moves the pen
      // by their sum.
      adv = 0;
      for (int k = first; k <= last; ++k) adv += dx[k];
    } else {
      adv = AdvanceOf(s, c);
    }
    // An invisible character still reaches the pen step below: with dx it can leave a gap, without
    // dx its advance is 0.
    if (!Invisible(c)) {
      const Glyph& g = s->Get(c);
      BlendGlyph(t, *s, g, pen + g.left, baseline - g.top, clip, color);
      // The mnemonic mark is looked up at the character's first unit and drawn under its whole
      // advance, not just under its ink.
      if (underline && (*underline)[first])
        ClippedFill(t, {pen, baseline + s->underlinePos, pen + adv,
                        baseline + s->underlinePos + s->underlineThickness},
                    clip, color);
    }
    pen += adv;
  });
  // These two lines cover the full width in one piece, so gaps left by dx or by spaces are covered
  // as well. Underline is measured down from the baseline, strike-out up from it.
  if (font->lf.lfUnderline)
    ClippedFill(t, {x, baseline + s->underlinePos, x + width,
                    baseline + s->underlinePos + s->underlineThickness},
                clip, color);
  if (font->lf.lfStrikeOut)
    ClippedFill(t, {x, baseline - s->strikePos, x + width,
                    baseline - s->strikePos + s->underlineThickness},
                clip, color);
}

// Counts units up to the terminator, stopping at the largest int so that the count can't overflow.
int Length(const char16_t* s) {
  int n = 0;
  while (s[n] && n < 0x7FFFFFFF) ++n;
  return n;
}

// Halves rounding down, also below zero: -3 gives -((3 + 1) / 2) = -2, where plain division gives
// -1. Text larger than its box is thus centred with the same rounding direction as text that fits.
inline int64_t FloorDiv2(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// A line normally refers to a slice of the display string by index. If ellipsized is not empty,
// that text is drawn instead, and width must then be the width of the shortened text.
struct TextLine {
  int start = 0, length = 0;  // in the display string
  int64_t width = 0;
  std::u16string ellipsized;  // the line's text when DT_END_ELLIPSIS shortened it
};

}  // namespace

// ---------------------------------------------------------------- fonts

void InitStockFonts() {
  // Registers a stock font with owner 0, unlike CreateFontIndirectW, which passes the caller's
  // process id. The copied name includes its terminator, because std::end of the array lies past
  // it.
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
  // 8 points at 96 dpi are 10.67 pixels, rounded to 11. The negative sign asks for character
  // height rather than cell height.
  g.stock[DEFAULT_GUI_FONT] = make(-11, FW_NORMAL);
  // The remaining entries share handles with the two fonts above, so these must be made first. The
  // fixed-pitch names get the proportional face too.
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
  // Tested before the allocation, so a refused creation leaves nothing to free.
  if (kern::CreationFails(kern::Kind::Font)) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Font* f = new Font;
  f->lf = *lf;
  // The caller may have filled the whole name array. Forcing the last unit to zero keeps later
  // reads of the name inside it.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(Register(f, kern::Kind::Font, CallerPid()));
}

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm) {
  Enter();
  DC* dc = FindDC(hdc);
  if (!dc || !tm) {
    // A bad DC is reported ahead of a null tm when both are wrong.
    kern::SetError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Font* font = DCFont(dc);
  Strike* s = StrikeOf(font);
  *tm = TEXTMETRICW{};
  tm->tmHeight = s->Height();
  tm->tmAscent = s->ascent;
  tm->tmDescent = s->descent;
  // The part of the cell height beyond ppem: height 15 with ppem 12 gives 3. It is held at 0 if
  // the cell is the smaller.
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

// Fills dx with running totals, not with the single advances ExtTextOutW takes, so the array can't
// be passed on unchanged. Advances 6, 6, 6 with maxExtent 13 give dx 6, 12, 18 and fit 2. The size
// covers the whole text, including what does not fit.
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
    // Both units of a pair get the same total and are accepted together, so the fitted count can't
    // fall inside a pair.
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
  // Keeps the later cast to int from turning negative.
  if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
  DC* dc = t.dc;
  Font* font = DCFont(dc);
  Strike* s = StrikeOf(font);
  IRect box;
  if (rect) box = t.ToSurface(rect->left, rect->top, rect->right, rect->bottom);
  // The rectangle is filled before the empty-text return, so a call with no text works as a plain
  // fill. It depends on ETO_OPAQUE alone, not on the background mode.
  if (rect && (options & ETO_OPAQUE)) FillArea(t, box, PixelOf(ResolveColor(dc->bkColor)));
  if (count == 0) return TRUE;
  int n = static_cast<int>(count);
  int64_t width = 0;
  if (dx)
    for (int i = 0; i < n; ++i) width += dx[i];
  else
    width = Extent(s, text, n);
  UINT align = dc->textAlign;
  // With TA_UPDATECP the DC's current position replaces the x and y arguments.
  int64_t px = (align & TA_UPDATECP) ? dc->pos.x : x;
  int64_t py = (align & TA_UPDATECP) ? dc->pos.y : y;
  // TA_CENTER contains the TA_RIGHT bit, so centring must be tested first and against its full
  // mask. For px 100 and width 30, centred text starts at 85 and right-aligned text at 70.
  int64_t left = px;
  if ((align & TA_CENTER) == TA_CENTER)
    left = px - width / 2;
  else if (align & TA_RIGHT)
    left = px - width;
  // TA_BASELINE contains the TA_BOTTOM bit, hence the same order of tests here.
  int64_t top = py;
  if ((align & TA_BASELINE) == TA_BASELINE)
    top = py - s->ascent;
  else if (align & TA_BOTTOM)
    top = py - s->Height();
  if (align & TA_UPDATECP) {
    // The position moves to the far end of left-aligned text, to the left edge of right-aligned
    // text, and stays put for centred text.
    int64_t next = (align & TA_CENTER) == TA_CENTER ? px : (align & TA_RIGHT) ? left : left + width;
    dc->pos.x = static_cast<LONG>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
  }
  // Up to here positions are in DC coordinates; the surface origin is added only now, so the
  // stored current position stays free of it.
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
  // Runs parallel to shown, one entry per unit, but stays empty under DT_NOPREFIX. It may be read
  // only when anyMark is set.
  std::vector<bool> marks;
  bool anyMark = false;
  if (format & DT_NOPREFIX) {
    shown.assign(text, text + n);
  } else {
    shown.reserve(n);
    marks.reserve(n);
    // "A&&B &C" becomes "A&B C" with the mark on C alone.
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
    // DT_SINGLELINE wins over DT_WORDBREAK.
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
        // A word includes the spaces before it. The lastFit test accepts the first word at any
        // width, which guarantees progress. With 6-pixel characters and a 30-pixel box, "aa bb cc"
        // takes 12 + 18 = 30, then breaks before " cc".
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
      // Only spaces were left after the break, and they make no line of their own.
      if (lineStart >= end) return;
    }
  };
  if (format & DT_SINGLELINE) {
    // Line breaks stay in the string here; being control characters, they take no width and draw
    // nothing.
    if (len > 0) addLine(0, len);
  } else {
    int start = 0;
    // "a\r\n\nb" gives the lines "a", "" and "b". A \r without a following \n does not break, and
    // empty text yields no lines.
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
    // Each line that is too wide is shortened, not just the last. With a 50-pixel box, 9-pixel
    // dots and 6-pixel characters, 6 are kept, as 36 + 9 fits and 42 + 9 does not. If none fits,
    // the dots remain alone.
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

  // Measures without drawing. Left and top stay as given, and shortened lines count with their
  // shortened width.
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
      // Shortened text can have more units than its slice: 2 kept of 4 plus the dots make 5. The
      // cap stops the copy from reading past this line's marks.
      int own = std::min(ln, l.length);
      for (int k = 0; k < own; ++k) lineMarks[k] = marks[l.start + k];
      um = &lineMarks;
    }
    DrawLine(t, s, font, p, ln, x + t.ox, y + t.oy, clip, um, nullptr);
    y += lineHeight;
  }
  return result;
}
