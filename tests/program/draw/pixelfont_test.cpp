// The 3 x 5 digits and the 7 x 7 symbols.
#include <set>
#include <utility>

#include "phone_fixture.h"

namespace drawtest {
namespace {

class PixelFontTest : public PhoneTest {
 protected:
  void SetUp() override { Boot("sp176"); }
};

// Differs from the white, black and red the tests draw with, so each pixel they set shows up as a
// change.
const COLORREF kBackground = 0x00102030;
using Points = std::set<std::pair<int, int>>;

// The pixels a drawing changed on a 40 x 40 surface, and their colours.
struct Changed {
  Points points;
  std::set<COLORREF> colours;
};

// Finds drawn pixels by comparing with kBackground, so something drawn in exactly that colour
// would go unnoticed. It reads through the surface's DC and must run before the surface is
// deleted.
Changed Changes(DrawSurface* s) {
  Changed c;
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) {
      COLORREF p = GetPixel(s->dc, x, y);
      if (p != kBackground) {
        c.points.insert({x, y});
        c.colours.insert(p);
      }
    }
  return c;
}

// The caller owns the result and must pass it to DeleteDrawSurface. The screen DC is needed only
// while the surface is created.
DrawSurface NewSurface() {
  DrawSurface s;
  HDC screen = GetDC(nullptr);
  CreateDrawSurface(screen, 40, 40, &s);
  ReleaseDC(nullptr, screen);
  RECT r = {0, 0, 40, 40};
  HBRUSH b = CreateSolidBrush(kBackground);
  FillRect(s.dc, &r, b);
  DeleteObject(b);
  return s;
}

TEST_F(PixelFontTest, DigitOneSetsExactlyItsEightPixels) {
  Changed one;
  RunOnPhone([&] {
    DrawSurface s = NewSurface();
    DrawPixelDigit(&s, 1, 10, 20, 0x00FFFFFF);
    one = Changes(&s);
    DeleteDrawSurface(&s);
  });
  // The digit's cell covers columns 10 to 12 and rows 20 to 24, with 1, 2, 1, 1 and 3 pixels from
  // top to bottom. Comparing whole sets also catches a stray pixel elsewhere on the surface.
  EXPECT_EQ(one.points,
            (Points{{11, 20}, {10, 21}, {11, 21}, {11, 22}, {11, 23}, {10, 24}, {11, 24}, {12, 24}}));
  EXPECT_EQ(one.colours, std::set<COLORREF>{0x00FFFFFF});
}

TEST_F(PixelFontTest, GlyphFiveSitsLowInItsCell) {
  Changed five;
  RunOnPhone([&] {
    DrawSurface s = NewSurface();
    DrawPixelGlyph(&s, 5, 3, 4, 0x000000FF);
    five = Changes(&s);
    DeleteDrawSurface(&s);
  });
  EXPECT_EQ(five.points.size(), 9u);
  // Subtracting the origin (3, 4) gives positions inside the cell: rows 3 to 5, so surface rows 7
  // to 9, and columns 0 to 6.
  for (auto [x, y] : five.points) {
    EXPECT_GE(y - 4, 3);
    EXPECT_LE(y - 4, 5);
    EXPECT_GE(x - 3, 0);
    EXPECT_LT(x - 3, 7);
  }
  // The tip at the bottom, in the middle column.
  EXPECT_TRUE(five.points.count({3 + 3, 4 + 5}));
}

TEST_F(PixelFontTest, OutOfRangeDrawsNothing) {
  // Starts at a failing value, so the test cannot pass unless the body stores a real count.
  size_t changed = 1;
  RunOnPhone([&] {
    DrawSurface s = NewSurface();
    DrawPixelDigit(&s, 10, 5, 5, 0x00FFFFFF);
    DrawPixelDigit(&s, -1, 5, 5, 0x00FFFFFF);
    DrawPixelGlyph(&s, 9, 5, 5, 0x00FFFFFF);
    DrawPixelGlyph(&s, -1, 5, 5, 0x00FFFFFF);
    changed = Changes(&s).points.size();
    DeleteDrawSurface(&s);
  });
  EXPECT_EQ(changed, 0u);
}

TEST_F(PixelFontTest, ShadowUnderTheArrowOnlyWhereTheArrowIsNot) {
  Changed arrow, shadowed;
  RunOnPhone([&] {
    DrawSurface s = NewSurface();
    DrawPixelGlyph(&s, 3, 10, 10, 0x00FFFFFF);
    arrow = Changes(&s);
    DeleteDrawSurface(&s);
    s = NewSurface();
    // The shadow goes first, one pixel right and down, so that the arrow drawn next overwrites it
    // where they overlap. In the opposite order black would cover part of the arrow.
    DrawPixelGlyph(&s, 3, 11, 11, 0x00000000);
    DrawPixelGlyph(&s, 3, 10, 10, 0x00FFFFFF);
    shadowed = Changes(&s);
    for (auto [x, y] : shadowed.points) {
      // A point the arrow alone also sets must be white; any other changed point can come only
      // from the shadow and must be black.
      COLORREF expected = arrow.points.count({x, y}) ? 0x00FFFFFF : 0x00000000;
      EXPECT_EQ(GetPixel(s.dc, x, y), expected) << x << "," << y;
    }
    DeleteDrawSurface(&s);
  });
  EXPECT_EQ(arrow.points.size(), 16u);  // 1 + 2 + 3 + 4 + 3 + 2 + 1
  // A shifted copy cannot lie wholly within the original shape, so some shadow pixels must remain
  // visible.
  EXPECT_GT(shadowed.points.size(), arrow.points.size());
}

}  // namespace
}  // namespace drawtest
