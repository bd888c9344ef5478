// The glyph cache: the FreeType faces (the regular and the bold file) and
// their strikes. A strike is one face at one pixel size, antialiased or not,
// upright or slanted; it renders each glyph once and keeps its coverage.
// Strikes live for the life of the host process (fonts do not change
// between boots). Only files of platform/gdi see this.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gdi/objects.h"

namespace gdi {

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

// The strike a font draws with, resolved on its first use and kept in it.
Strike* StrikeOf(Font* font);

}  // namespace gdi
