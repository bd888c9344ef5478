// The clock's antialiasing: dial positions, blended points and lines.
#include <map>
#include <utility>

#include "program_fixture.h"

#include "draw/antialias.h"

namespace plugtest {
namespace {

struct DialCase {
  double angle;
  int x, y;
};

TEST(DialPointTest, AnglesOnACircleOfForty) {
  const DialCase cases[] = {
      {0, 50, 30},  {90, 70, 50}, {180, 50, 70}, {270, 30, 50},
      {30, 60, 33}, {45, 64, 36}, {6, 52, 30},
      // The fraction of a degree is dropped first.
      {359.9, 50, 30},
      // Negative angles, as the hands' sides reach them.
      {-90, 30, 50},
  };
  for (const DialCase& c : cases) {
    POINT p = {-1, -1};
    EXPECT_EQ(DialPoint(&p, 50, 50, 40, 40, c.angle), &p);
    EXPECT_EQ(p.x, c.x) << "angle " << c.angle;
    EXPECT_EQ(p.y, c.y) << "angle " << c.angle;
  }
}

TEST(DialPointTest, WidthAndHeightAreDiametersOfAnEllipse) {
  POINT p;
  DialPoint(&p, 0, 0, 100, 20, 90);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 0);
  DialPoint(&p, 0, 0, 100, 20, 180);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 10);
  // Odd diameters: dx = -20.5 rounds half up to -20, dy = 20.5 to 21.
  DialPoint(&p, 0, 0, 41, 41, 90);
  EXPECT_EQ(p.x, 20);
  DialPoint(&p, 0, 0, 41, 41, 0);
  EXPECT_EQ(p.y, -21);
}

class AntialiasTest : public ProgramTest {
 protected:
  // Runs draw on a black 32 x 32 surface and returns the pixels that are
  // no longer black, by position.
  std::map<std::pair<int, int>, uint32_t> Drawn(std::function<void(DrawSurface*)> draw,
                                                COLORREF background = 0) {
    std::map<std::pair<int, int>, uint32_t> changed;
    RunOnPhone([&] {
      HDC screen = GetDC(nullptr);
      DrawSurface s;
      ASSERT_TRUE(CreateDrawSurface(screen, 32, 32, &s));
      ReleaseDC(nullptr, screen);
      HBRUSH brush = CreateSolidBrush(background);
      RECT all = {0, 0, 32, 32};
      FillRect(s.dc, &all, brush);
      DeleteObject(brush);
      draw(&s);
      std::vector<uint32_t> px = SurfacePixels(&s);
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
          if (px[y * 32 + x] != Rgb(background)) changed[{x, y}] = px[y * 32 + x];
      DeleteDrawSurface(&s);
    });
    return changed;
  }
  void SetUp() override { Boot(); }
};

using Pixels = std::map<std::pair<int, int>, uint32_t>;

TEST_F(AntialiasTest, PointSplitBetweenTwoPixels) {
  Pixels p = Drawn([](DrawSurface* s) { PlotPointAA(s, 10.25, 20.0, 0x00FFFFFF); });
  // 0.75 of white, and 0.25 = 63.75 rounded up.
  EXPECT_EQ(p, (Pixels{{{10, 20}, 0xBFBFBF}, {{11, 20}, 0x404040}}));
}

TEST_F(AntialiasTest, PointInTheMiddleOfFourPixelsLightsAllFour) {
  Pixels p = Drawn([](DrawSurface* s) { PlotPointAA(s, 10.5, 20.5, 0x00FFFFFF); });
  EXPECT_EQ(p, (Pixels{{{10, 20}, 0xFFFFFF},
                       {{11, 20}, 0xFFFFFF},
                       {{10, 21}, 0xFFFFFF},
                       {{11, 21}, 0xFFFFFF}}));
}

TEST_F(AntialiasTest, WeightsAreSumsSoBrightPixelsClamp) {
  // Both coordinates fractional: cover + keep = 2 over a grey background.
  Pixels p = Drawn([](DrawSurface* s) { PlotPointAA(s, 3.5, 4.25, 0x00C08040); }, 0x00606060);
  // (3, 4): cover 0.5 + 0.75, keep 0.5 + 0.25; channels 0x40, 0x80, 0xC0 over 0x60.
  auto blend = [](int c, int b, double cover, double keep) {
    double v = c * cover + b * keep;
    int r = v - int(v) >= 0.5 ? int(v) + 1 : int(v);
    return r > 255 ? 255 : r;
  };
  auto rgb = [&](double cover, double keep) {
    return uint32_t(blend(0x40, 0x60, cover, keep) << 16 | blend(0x80, 0x60, cover, keep) << 8 |
                    blend(0xC0, 0x60, cover, keep));
  };
  EXPECT_EQ(p[std::make_pair(3, 4)], rgb(1.25, 0.75));
  EXPECT_EQ(p[std::make_pair(3, 5)], rgb(0.5 + 0.25, 0.5 + 0.75));
  EXPECT_EQ(p[std::make_pair(4, 4)], rgb(0.5 + 0.75, 0.5 + 0.25));
  EXPECT_EQ(p[std::make_pair(4, 5)], rgb(0.5 + 0.25, 0.5 + 0.75));
  EXPECT_EQ(p[std::make_pair(3, 4)] & 0xFF, 0xFFu) << "the blue channel clamps at 255";
}

TEST_F(AntialiasTest, WholePositionOverwritesWhateverIsThere) {
  Pixels p = Drawn([](DrawSurface* s) { PlotPointAA(s, 7.0, 9.0, 0x00123456); }, 0x00FFFFFF);
  EXPECT_EQ(p, (Pixels{{{7, 9}, 0x563412}}));
}

TEST_F(AntialiasTest, LineWalksItsMajorAxis) {
  Pixels p = Drawn([](DrawSurface* s) { DrawLineAA(s, 0, 0, 4, 2, 0x00FFFFFF); });
  // y = 0, 0.5, 1, 1.5, 2: x = 1 and 3 are split half and half (127.5 up).
  EXPECT_EQ(p, (Pixels{{{0, 0}, 0xFFFFFF},
                       {{1, 0}, 0x808080},
                       {{1, 1}, 0x808080},
                       {{2, 1}, 0xFFFFFF},
                       {{3, 1}, 0x808080},
                       {{3, 2}, 0x808080},
                       {{4, 2}, 0xFFFFFF}}));
  // The same line drawn from its other end visits the same points.
  EXPECT_EQ(Drawn([](DrawSurface* s) { DrawLineAA(s, 4, 2, 0, 0, 0x00FFFFFF); }), p);
}

TEST_F(AntialiasTest, SteepDiagonalAndPointLines) {
  // Mostly vertical: one point per row.
  Pixels steep = Drawn([](DrawSurface* s) { DrawLineAA(s, 2, 0, 3, 4, 0x00FFFFFF); });
  EXPECT_EQ(steep[std::make_pair(2, 0)], 0xFFFFFFu);
  EXPECT_EQ(steep[std::make_pair(3, 4)], 0xFFFFFFu);
  EXPECT_EQ(steep[std::make_pair(2, 2)], 0x808080u);  // x = 2.5
  EXPECT_EQ(steep[std::make_pair(3, 2)], 0x808080u);
  // Exactly 45 degrees hits whole pixels: solid.
  Pixels diagonal = Drawn([](DrawSurface* s) { DrawLineAA(s, 1, 1, 5, 5, 0x00FFFFFF); });
  EXPECT_EQ(diagonal, (Pixels{{{1, 1}, 0xFFFFFF},
                              {{2, 2}, 0xFFFFFF},
                              {{3, 3}, 0xFFFFFF},
                              {{4, 4}, 0xFFFFFF},
                              {{5, 5}, 0xFFFFFF}}));
  // Both ends the same: exactly that pixel.
  EXPECT_EQ(Drawn([](DrawSurface* s) { DrawLineAA(s, 5, 5, 5, 5, 0x00FFFFFF); }),
            (Pixels{{{5, 5}, 0xFFFFFF}}));
}

TEST_F(AntialiasTest, QuadIsTheClosedPathOfItsFourCorners) {
  const POINT square[4] = {{2, 2}, {8, 2}, {8, 6}, {2, 6}};
  Pixels p = Drawn([&](DrawSurface* s) { DrawQuadAA(s, square, 0x00FFFFFF); });
  Pixels expected;
  for (int x = 2; x <= 8; ++x) expected[{x, 2}] = expected[{x, 6}] = 0xFFFFFF;
  for (int y = 2; y <= 6; ++y) expected[{2, y}] = expected[{8, y}] = 0xFFFFFF;
  EXPECT_EQ(p, expected);
}

TEST_F(AntialiasTest, PixelsOutsideTheSurfaceAreIgnored) {
  Pixels p = Drawn([](DrawSurface* s) {
    PlotPointAA(s, -0.5, 3.0, 0x00FFFFFF);
    DrawLineAA(s, 30, 30, 40, 35, 0x00FFFFFF);
  });
  // (-1, 3) is dropped, (0, 3) gets its half; the line keeps its inside part.
  EXPECT_EQ(p[std::make_pair(0, 3)], 0x808080u);
  EXPECT_EQ(p[std::make_pair(30, 30)], 0xFFFFFFu);
  EXPECT_EQ(p.size(), 4u);
}

}  // namespace
}  // namespace plugtest
