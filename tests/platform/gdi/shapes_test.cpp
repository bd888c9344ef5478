// Lines and figures, pixel by pixel: '#' pen, 'o' brush, '.' background.
#include <functional>

#include "gdi_fixture.h"

namespace {

// Art translates each pixel colour back into a character, so these three have to stay distinct or
// pen, brush and background would look the same in the picture.
const COLORREF kPen = RGB(0, 0, 0), kBrush = RGB(128, 128, 128), kPaper = RGB(255, 255, 255);

struct ShapeCase {
  // Serves as the failure message and as the gtest parameter name, so it must be unique in the
  // table and hold only letters, digits and underscores.
  const char* name;
  int width, height;
  int penWidth;  // 0: PS_NULL
  bool hollow;   // NULL_BRUSH
  // Runs with the case's pen and brush already selected, so a case only issues drawing calls.
  std::function<void(HDC)> draw;
  // Needs height rows of width characters, with no '|' after the last one: a 6 x 5 case is 30
  // characters plus 4 separators.
  const char* expected;  // rows joined with '|'
};

class Shape : public GdiTest, public ::testing::WithParamInterface<ShapeCase> {};

// Each case gets its own canvas, pen and brush. The finished canvas is turned into text and
// compared as a whole, so a stray pixel anywhere fails the case.
TEST_P(Shape, Pixels) {
  const ShapeCase& c = GetParam();
  Canvas canvas(c.width, c.height, kPaper);
  HPEN pen = c.penWidth ? CreatePen(PS_SOLID, c.penWidth, kPen) : CreatePen(PS_NULL, 1, 0);
  HBRUSH brush = c.hollow ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)) : CreateSolidBrush(kBrush);
  HGDIOBJ oldPen = SelectObject(canvas.dc, pen);
  HGDIOBJ oldBrush = SelectObject(canvas.dc, brush);
  c.draw(canvas.dc);
  std::string art = canvas.Art({{kPen, '#'}, {kBrush, 'o'}, {kPaper, '.'}});
  // EXPECT rather than ASSERT, so a mismatch still runs the clean-up below.
  EXPECT_EQ(art, c.expected) << c.name;
  // The old objects go back first, because GDI objects must not be deleted while they are selected
  // into a DC.
  SelectObject(canvas.dc, oldPen);
  SelectObject(canvas.dc, oldBrush);
  DeleteObject(pen);
  // A hollow case passes the stock brush here; GDI documents deleting a stock object as harmless.
  DeleteObject(brush);
}

POINT P(int x, int y) { return POINT{x, y}; }

// Right and bottom are exclusive for the box figures: Rectangle(1, 1, 5, 5) with a thin pen covers
// pixels 1 to 4, and without a pen only 1 to 3. With the 3-pixel pen, Rectangle(1, 1, 8, 8) has
// its outline on 1 and 7, which widens to 0-2 and 6-8 and leaves 3-5 for the brush.
INSTANTIATE_TEST_SUITE_P(
    Figures, Shape,
    ::testing::Values(
        ShapeCase{"rectangle", 6, 5, 1, false, [](HDC dc) { Rectangle(dc, 1, 1, 5, 5); },
                  "......|"
                  ".####.|"
                  ".#oo#.|"
                  ".#oo#.|"
                  ".####."},
        // Without a pen the figure is one pixel smaller.
        ShapeCase{"rectangle_no_pen", 6, 5, 0, false, [](HDC dc) { Rectangle(dc, 1, 1, 5, 5); },
                  "......|"
                  ".ooo..|"
                  ".ooo..|"
                  ".ooo..|"
                  "......"},
        // A wide pen is centred on the one-pixel outline.
        ShapeCase{"rectangle_wide_pen", 9, 9, 3, false, [](HDC dc) { Rectangle(dc, 1, 1, 8, 8); },
                  "#########|"
                  "#########|"
                  "#########|"
                  "###ooo###|"
                  "###ooo###|"
                  "###ooo###|"
                  "#########|"
                  "#########|"
                  "#########"},
        ShapeCase{"rectangle_hollow", 5, 4, 1, true, [](HDC dc) { Rectangle(dc, 0, 0, 5, 4); },
                  "#####|"
                  "#...#|"
                  "#...#|"
                  "#####"},
        ShapeCase{"roundrect", 9, 7, 1, false, [](HDC dc) { RoundRect(dc, 0, 0, 9, 7, 4, 4); },
                  ".#######.|"
                  "#ooooooo#|"
                  "#ooooooo#|"
                  "#ooooooo#|"
                  "#ooooooo#|"
                  "#ooooooo#|"
                  ".#######."},
        ShapeCase{"roundrect_small", 6, 5, 1, false, [](HDC dc) { RoundRect(dc, 0, 0, 6, 5, 3, 3); },
                  ".####.|"
                  "#oooo#|"
                  "#oooo#|"
                  "#oooo#|"
                  ".####."},
        ShapeCase{"roundrect_no_pen", 6, 5, 0, false, [](HDC dc) { RoundRect(dc, 0, 0, 6, 5, 4, 4); },
                  ".ooo..|"
                  "ooooo.|"
                  "ooooo.|"
                  ".ooo..|"
                  "......"},
        ShapeCase{"ellipse", 8, 8, 1, false, [](HDC dc) { Ellipse(dc, 0, 0, 8, 8); },
                  "..####..|"
                  ".#oooo#.|"
                  "#oooooo#|"
                  "#oooooo#|"
                  "#oooooo#|"
                  "#oooooo#|"
                  ".#oooo#.|"
                  "..####.."},
        ShapeCase{"ellipse_5x3", 5, 3, 1, false, [](HDC dc) { Ellipse(dc, 0, 0, 5, 3); },
                  ".###.|"
                  "#ooo#|"
                  ".###."},
        ShapeCase{"polygon_square", 6, 6, 0, false,
                  [](HDC dc) {
                    // With no pen the fill leaves out the right and bottom edges, so corners at 1
                    // and 5 fill pixels 1 to 4.
                    POINT pts[] = {P(1, 1), P(5, 1), P(5, 5), P(1, 5)};
                    Polygon(dc, pts, 4);
                  },
                  "......|"
                  ".oooo.|"
                  ".oooo.|"
                  ".oooo.|"
                  ".oooo.|"
                  "......"},
        ShapeCase{"polygon_square_pen", 6, 6, 1, false,
                  [](HDC dc) {
                    // The pen draws on the vertices themselves, so corners at 1 and 4 cover the
                    // same 4 x 4 pixels as the penless square with corners at 1 and 5. Polygon
                    // adds the closing side from the last point to the first.
                    POINT pts[] = {P(1, 1), P(4, 1), P(4, 4), P(1, 4)};
                    Polygon(dc, pts, 4);
                  },
                  "......|"
                  ".####.|"
                  ".#oo#.|"
                  ".#oo#.|"
                  ".####.|"
                  "......"},
        ShapeCase{"polygon_triangle", 7, 5, 0, false,
                  [](HDC dc) {
                    // The slanted edge is at x = 6 - 1.2y, and a row fills the pixels left of it:
                    // row 0 stops before 6 and has six, row 1 stops before 4.8 and has five, row 4
                    // stops before 1.2 and has two.
                    POINT pts[] = {P(0, 0), P(6, 0), P(0, 5)};
                    Polygon(dc, pts, 3);
                  },
                  "oooooo.|"
                  "ooooo..|"
                  "oooo...|"
                  "ooo....|"
                  "oo....."},
        ShapeCase{"polygon_diamond", 7, 7, 1, false,
                  [](HDC dc) {
                    POINT pts[] = {P(3, 0), P(6, 3), P(3, 6), P(0, 3)};
                    Polygon(dc, pts, 4);
                  },
                  "...#...|"
                  "..#o#..|"
                  ".#ooo#.|"
                  "#ooooo#|"
                  ".#ooo#.|"
                  "..#o#..|"
                  "...#..."},
        // Alternate filling leaves the middle of a self-crossing star empty.
        ShapeCase{"polygon_star", 11, 10, 0, false,
                  [](HDC dc) {
                    // Row 3 crosses the star at x = 0, 4, 6 and 10. Alternate filling pairs them
                    // as 0-4 and 6-10, which gives pixels 0-3 and 6-9 with a gap between. Row 0 is
                    // empty because both edges meet at x = 5 and enclose nothing.
                    POINT pts[] = {P(5, 0), P(8, 9), P(0, 3), P(10, 3), P(2, 9)};
                    Polygon(dc, pts, 5);
                  },
                  "...........|"
                  ".....o.....|"
                  ".....o.....|"
                  "oooo..oooo.|"
                  "..oo...oo..|"
                  "...o...o...|"
                  "...o..o....|"
                  "...oo.oo...|"
                  "...o...o...|"
                  "..........."},
        ShapeCase{"lines", 6, 4, 1, false,
                  [](HDC dc) {
                    MoveToEx(dc, 0, 0, nullptr);
                    LineTo(dc, 5, 0);  // the last pixel stays out
                    MoveToEx(dc, 0, 1, nullptr);
                    // Five columns for two rows: y is 1, 1.4, 1.8, 2.2 and 2.6 for x = 0 to 4,
                    // which rounds to rows 1, 1, 2, 2 and 3. The end point (5, 3) is not drawn.
                    LineTo(dc, 5, 3);
                  },
                  "#####.|"
                  "##....|"
                  "..##..|"
                  "....#."},
        ShapeCase{"polyline", 5, 5, 1, false,
                  [](HDC dc) {
                    // A polyline is not closed, and its last point (4, 4) stays background. The
                    // inner corners are drawn because the next segment starts on them.
                    POINT pts[] = {P(0, 4), P(0, 0), P(4, 0), P(4, 4)};
                    Polyline(dc, pts, 4);
                  },
                  "#####|"
                  "#...#|"
                  "#...#|"
                  "#...#|"
                  "#...."},
        ShapeCase{"clipped", 4, 4, 1, false, [](HDC dc) { Rectangle(dc, -2, -2, 3, 3); },
                  "oo#.|"
                  "oo#.|"
                  "###.|"
                  "...."}),
    [](const auto& info) { return std::string(info.param.name); });

// MoveToEx hands back the position it replaces, which is the way the test reads it. The end point
// (3, 2) becomes the current position although LineTo does not paint that pixel.
TEST_F(GdiTest, LineToMovesTheCurrentPosition) {
  Canvas c(4, 4);
  POINT old{};
  MoveToEx(c.dc, 1, 2, &old);
  EXPECT_EQ(old.x, 0);
  LineTo(c.dc, 3, 2);
  MoveToEx(c.dc, 0, 0, &old);
  EXPECT_EQ(old.x, 3);
  EXPECT_EQ(old.y, 2);
}

}  // namespace
