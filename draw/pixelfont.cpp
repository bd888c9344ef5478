// Two tiny bitmap fonts: 3 x 5 digits for the shortcut numbers and 7 x 7
// symbols for arrows and window signs. Each glyph is its rows from the top,
// separated by blanks, each row from the left: # sets the pixel, . leaves it.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"

static const char* const DigitFont[10] = {
    "### #.# #.# #.# ###",  // 0
    ".#. ##. .#. .#. ###",  // 1
    "### ..# ### #.. ###",  // 2
    "### ..# .## ..# ###",  // 3
    "#.# #.# ### ..# ..#",  // 4
    "### #.. ### ..# ###",  // 5
    "### #.. ### #.# ###",  // 6
    "### ..# ..# .#. .#.",  // 7
    "### #.# ### #.# ###",  // 8
    "### #.# ### ..# ###",  // 9
};

static const char* const SymbolFont[9] = {
    "##...## ###.### .#####. ..###.. .#####. ###.### ##...##",  // 0 bold X (close)
    "####### ####### ####### #.....# #.....# #.....# #######",  // 1 window, thick title bar
    "####### #..#..# #..#..# ####### #..#..# #..#..# #######",  // 2 four-pane grid
    ".#..... .##.... .###... .####.. .###... .##.... .#.....",  // 3 triangle right
    ".....#. ....##. ...###. ..####. ...###. ....##. .....#.",  // 4 triangle left
    "....... ....... ....... .#####. ..###.. ...#... .......",  // 5 small triangle down
    "....... ...#... ..###.. .#####. ####### ....... .......",  // 6 triangle up
    "####### #.....# #.###.# #.###.# #.###.# #.....# #######",  // 7 frame, solid centre
    "....... .#.#... ..#.#.. ...#.#. ..#.#.. .#.#... .......",  // 8 double chevron right
};

static void DrawRows(HDC dc, const char* rows, int x, int y, COLORREF colour) {
  int column = 0;
  int row = 0;
  for (const char* cell = rows; *cell != '\0'; ++cell) {
    if (*cell == ' ') {
      ++row;
      column = 0;
      continue;
    }
    if (*cell == '#') SetPixel(dc, x + column, y + row, colour);
    ++column;
  }
}

void DrawPixelDigit(DrawSurface* surface, int digit, int x, int y, COLORREF colour) {
  if (digit < 0 || digit > 9) return;
  DrawRows(surface->dc, DigitFont[digit], x, y, colour);
}

void DrawPixelGlyph(DrawSurface* surface, int glyph, int x, int y, COLORREF colour) {
  if (glyph < 0 || glyph > 8) return;
  DrawRows(surface->dc, SymbolFont[glyph], x, y, colour);
}
