// Raster operations with exact expected pixels: gradients, alpha, keyed
// copies, clipping at every edge, DIB sections, raster codes, stretching.
#include <cstring>

#include "gdi_fixture.h"

namespace {

constexpr COLORREF kMark = RGB(1, 2, 3);  // "not drawn"

// Channels are 16 bits wide with the 8-bit colour in the high byte: 0xFF00 is 255 and 0x1234 is
// 18. The alpha field stays 0.
TRIVERTEX Vertex(LONG x, LONG y, COLOR16 r, COLOR16 g, COLOR16 b) {
  TRIVERTEX v{};
  v.x = x;
  v.y = y;
  v.Red = r;
  v.Green = g;
  v.Blue = b;
  return v;
}

// ---------------------------------------------------------------- gradients

struct GradientCase {
  const char* name;
  // Also decides whether the test reads along row 0 or column 0, so each rectangle in the table
  // that draws must cover that line.
  ULONG mode;
  TRIVERTEX v0, v1;
  // Expected colour of each of the 6 pixels along the gradient's direction
  // (row 0 for H, column 0 for V); kMark where nothing is drawn.
  COLORREF expected[6];
};

// The fixture boots the kernel afresh for every case, so no case sees pixels from another.
class Gradient : public GdiTest, public ::testing::WithParamInterface<GradientCase> {};

TEST_P(Gradient, Pixels) {
  const GradientCase& c = GetParam();
  Canvas canvas(6, 6, kMark);
  TRIVERTEX v[2] = {c.v0, c.v1};
  // Indices into v, not coordinates: the rectangle is spanned by vertices 0 and 1, in whichever
  // order the case lists them.
  GRADIENT_RECT r{0, 1};
  ASSERT_TRUE(GradientFill(canvas.dc, v, 2, &r, 1, c.mode));
  for (int i = 0; i < 6; ++i) {
    COLORREF got = c.mode == GRADIENT_FILL_RECT_H ? canvas.At(i, 0) : canvas.At(0, i);
    EXPECT_EQ(got, c.expected[i]) << c.name << " at " << i;
  }
}

const COLORREF M = kMark;
// Each value is start + (end − start) · position / length, cut to its high byte. In "h", pixel 1
// is 0xFF00 / 4 = 16320, and 16320 / 256 gives 63. In "v clipped at both ends" the length is 20
// and the first visible pixel is at position 7, so blue stays at 18 and red is 65280 · 7 / 20 =
// 22848, which gives 89.
INSTANTIATE_TEST_SUITE_P(
    Cases, Gradient,
    ::testing::Values(
        // len 4: the last column is at 3/4 of the way, not at the end colour.
        GradientCase{"h", GRADIENT_FILL_RECT_H, Vertex(0, 0, 0, 0, 0), Vertex(4, 1, 0xFF00, 0, 0),
                     {RGB(0, 0, 0), RGB(63, 0, 0), RGB(127, 0, 0), RGB(191, 0, 0), M, M}},
        GradientCase{"h reversed", GRADIENT_FILL_RECT_H, Vertex(4, 1, 0xFF00, 0, 0),
                     Vertex(0, 0, 0, 0, 0),
                     {RGB(0, 0, 0), RGB(63, 0, 0), RGB(127, 0, 0), RGB(191, 0, 0), M, M}},
        // 16-bit channels: 0xFE01 is 254 and thirds of it truncate.
        GradientCase{"16-bit", GRADIENT_FILL_RECT_H, Vertex(0, 0, 0, 0xFE01, 0x00FF),
                     Vertex(3, 1, 0, 0, 0x00FF),
                     {RGB(0, 254, 0), RGB(0, 169, 0), RGB(0, 84, 0), M, M, M}},
        GradientCase{"v", GRADIENT_FILL_RECT_V, Vertex(0, 0, 0, 0, 0), Vertex(1, 4, 0, 0, 0xFF00),
                     {RGB(0, 0, 0), RGB(0, 0, 63), RGB(0, 0, 127), RGB(0, 0, 191), M, M}},
        GradientCase{"v reversed", GRADIENT_FILL_RECT_V, Vertex(1, 4, 0, 0, 0xFF00),
                     Vertex(0, 0, 0, 0, 0),
                     {RGB(0, 0, 0), RGB(0, 0, 63), RGB(0, 0, 127), RGB(0, 0, 191), M, M}},
        // Positions count from the rectangle, not from the visible part.
        GradientCase{"left edge clipped", GRADIENT_FILL_RECT_H, Vertex(-2, 0, 0, 0, 0),
                     Vertex(2, 1, 0xFF00, 0, 0),
                     {RGB(127, 0, 0), RGB(191, 0, 0), M, M, M, M}},
        GradientCase{"right edge clipped", GRADIENT_FILL_RECT_H, Vertex(4, 0, 0, 0, 0),
                     Vertex(8, 1, 0xFF00, 0, 0), {M, M, M, M, RGB(0, 0, 0), RGB(63, 0, 0)}},
        GradientCase{"empty", GRADIENT_FILL_RECT_H, Vertex(2, 0, 0, 0, 0),
                     Vertex(2, 1, 0xFF00, 0, 0), {M, M, M, M, M, M}},
        // Channels rising, falling and level at once, seen from a position
        // well inside the rectangle.
        GradientCase{"v clipped at both ends", GRADIENT_FILL_RECT_V,
                     Vertex(0, -7, 0, 0xFE01, 0x1234), Vertex(1, 13, 0xFF00, 0x0100, 0x1234),
                     {RGB(89, 165, 18), RGB(102, 152, 18), RGB(114, 140, 18), RGB(127, 127, 18),
                      RGB(140, 114, 18), RGB(153, 102, 18)}},
        GradientCase{"h clipped at both ends", GRADIENT_FILL_RECT_H,
                     Vertex(-3, 0, 0xFF00, 0x8000, 0), Vertex(7, 1, 0, 0x8001, 0xFFFF),
                     {RGB(178, 128, 76), RGB(153, 128, 102), RGB(127, 128, 127), RGB(102, 128, 153),
                      RGB(76, 128, 179), RGB(51, 128, 204)}}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "16-bit" becomes "16_bit".
      // Names in the table must still differ after this change.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      // The cast above keeps isalnum defined for characters with a negative value.
      return n;
    });

TEST_F(GdiTest, GradientFillRejectsBadInput) {
  Canvas canvas(2, 2);
  TRIVERTEX v[2] = {Vertex(0, 0, 0, 0, 0), Vertex(2, 2, 0, 0, 0)};
  // Index 2 is one past the two vertices given, so the call must fail before it reads the array.
  GRADIENT_RECT bad{0, 2};
  EXPECT_FALSE(GradientFill(canvas.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
  GRADIENT_RECT r{0, 1};
  // The indices are valid here, so the mode alone causes the refusal. The last call likewise
  // differs from a good one only in its DC.
  EXPECT_FALSE(GradientFill(canvas.dc, v, 2, &r, 1, GRADIENT_FILL_TRIANGLE));
  EXPECT_FALSE(GradientFill(nullptr, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
}

// ---------------------------------------------------------------- alpha

struct AlphaCase {
  // Weight of the source: 0 keeps the destination and 255 replaces it.
  BYTE alpha;
  COLORREF expected;
};

class Alpha : public GdiTest, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(Alpha, ConstantAlpha) {
  // The three channels cover a rising mix, a fall from 255 and a rise from 0, so rounding is
  // checked in both directions.
  Canvas dst(3, 1, RGB(100, 255, 0));
  Canvas src(3, 1, RGB(200, 0, 255));
  // The last field is 0, so only the constant alpha counts and the source pixels' top byte is
  // ignored. At alpha 1, green is (0 · 1 + 255 · 254 + 127) / 255 = 254, and red is (200 + 25400 +
  // 127) / 255 = 100.
  BLENDFUNCTION bf{AC_SRC_OVER, 0, GetParam().alpha, 0};
  ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 3, 1, src.dc, 0, 0, 3, 1, bf));
  for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.At(x, 0), GetParam().expected) << x;
}

// Each channel (src·a + dst·(255 − a) + 127) / 255.
INSTANTIATE_TEST_SUITE_P(Cases, Alpha,
                         ::testing::Values(AlphaCase{0, RGB(100, 255, 0)},
                                           AlphaCase{1, RGB(100, 254, 1)},
                                           AlphaCase{128, RGB(150, 127, 128)},
                                           AlphaCase{255, RGB(200, 0, 255)}));

// Nine different pairs of pixels in one row (blended several at a time and
// one by one), each channel (src·a + dst·(255 − a) + 127) / 255.
struct AlphaRowCase {
  BYTE alpha;
  COLORREF expected[9];
};

class AlphaRow : public GdiTest, public ::testing::WithParamInterface<AlphaRowCase> {};

TEST_P(AlphaRow, EveryPixelOfARow) {
  // Several pairs have a channel that is equal on both sides, such as green 99 in the fourth. It
  // must come out unchanged at every alpha, which catches a rounding drift.
  const COLORREF src[9] = {RGB(200, 0, 255), RGB(0, 0, 0),     RGB(255, 255, 255),
                           RGB(17, 99, 201), RGB(255, 0, 128), RGB(3, 250, 77),
                           RGB(128, 128, 128), RGB(90, 180, 45), RGB(254, 1, 60)};
  const COLORREF dst[9] = {RGB(100, 255, 0),  RGB(255, 255, 255), RGB(0, 0, 0),
                           RGB(201, 99, 17),  RGB(0, 255, 128),   RGB(77, 250, 3),
                           RGB(127, 129, 130), RGB(45, 90, 180),  RGB(1, 254, 200)};
  Canvas s(9, 1), d(9, 1);
  // The pixels are set one by one because each differs. Both canvases start white, so a missed
  // pixel would show.
  for (int x = 0; x < 9; ++x) {
    SetPixel(s.dc, x, 0, src[x]);
    SetPixel(d.dc, x, 0, dst[x]);
  }
  BLENDFUNCTION bf{AC_SRC_OVER, 0, GetParam().alpha, 0};
  ASSERT_TRUE(AlphaBlend(d.dc, 0, 0, 9, 1, s.dc, 0, 0, 9, 1, bf));
  for (int x = 0; x < 9; ++x) EXPECT_EQ(d.At(x, 0), GetParam().expected[x]) << x;
}

// Fourth pixel at alpha 77: red is (17 · 77 + 201 · 178 + 127) / 255 = 37214 / 255, which
// truncates to 145. Alphas 1 and 254 are next to the ends, where an approximate division by 255 is
// most easily seen.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlphaRow,
    ::testing::Values(
        AlphaRowCase{1, {RGB(100, 254, 1), RGB(254, 254, 254), RGB(1, 1, 1), RGB(200, 99, 18),
                         RGB(1, 254, 128), RGB(77, 250, 3), RGB(127, 129, 130), RGB(45, 90, 179),
                         RGB(2, 253, 199)}},
        AlphaRowCase{77, {RGB(130, 178, 77), RGB(178, 178, 178), RGB(77, 77, 77), RGB(145, 99, 73),
                          RGB(77, 178, 128), RGB(55, 250, 25), RGB(127, 129, 129),
                          RGB(59, 117, 139), RGB(77, 178, 158)}},
        AlphaRowCase{128, {RGB(150, 127, 128), RGB(127, 127, 127), RGB(128, 128, 128),
                           RGB(109, 99, 109), RGB(128, 127, 128), RGB(40, 250, 40),
                           RGB(128, 128, 129), RGB(68, 135, 112), RGB(128, 127, 130)}},
        AlphaRowCase{254, {RGB(200, 1, 254), RGB(1, 1, 1), RGB(254, 254, 254), RGB(18, 99, 200),
                           RGB(254, 1, 128), RGB(3, 250, 77), RGB(128, 128, 128),
                           RGB(90, 180, 46), RGB(253, 2, 61)}}));

TEST_F(GdiTest, AlphaBlendStretchesAndClips) {
  Canvas dst(4, 2, RGB(0, 0, 0));
  Canvas src(2, 1, RGB(0, 0, 0));
  SetPixel(src.dc, 0, 0, RGB(255, 255, 255));
  // 102 at alpha 128 over black is (102 · 128 + 127) / 255 = 51, and white gives 128, so the
  // result tells which source pixel was used.
  SetPixel(src.dc, 1, 0, RGB(102, 102, 102));
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 128, 0};
  // Twice the size, starting one pixel left of the canvas.
  ASSERT_TRUE(AlphaBlend(dst.dc, -1, 0, 4, 2, src.dc, 0, 0, 2, 1, bf));
  // Canvas column 0 is column 1 of the stretched rectangle, which still shows source pixel 0.
  // Columns 1 and 2 show source pixel 1, and column 3 lies past the rectangle. The check at (1, 1)
  // covers the vertical stretch.
  EXPECT_EQ(dst.At(0, 0), RGB(128, 128, 128));
  EXPECT_EQ(dst.At(1, 1), RGB(51, 51, 51));
  EXPECT_EQ(dst.At(2, 0), RGB(51, 51, 51));
  EXPECT_EQ(dst.At(3, 0), RGB(0, 0, 0));
  // An operation other than AC_SRC_OVER, which is 0, must be refused.
  BLENDFUNCTION bad{1, 0, 128, 0};
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, bad));
}

TEST_F(GdiTest, AlphaBlendAbsentWhenTheDeviceHasNone) {
  // The call must report failure so that a program can fall back to other drawing. TearDown
  // restores the default, so the switch does not reach the next test.
  kern::Config().alphaBlend = false;
  Canvas dst(1, 1), src(1, 1);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 128, 0};
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, bf));
}

// ---------------------------------------------------------------- transparency

TEST_F(GdiTest, TransparentImageStretchesFromADC) {
  // K is the key colour. It has a letter of its own in the legend, so a key pixel copied by
  // mistake shows as 'K' and not as '?'.
  const COLORREF R = RGB(255, 0, 0), K = RGB(255, 0, 255), Gr = RGB(0, 255, 0),
                 B = RGB(0, 0, 255), W = RGB(255, 255, 255);
  Canvas src(2, 2);
  SetPixel(src.dc, 0, 0, R);
  SetPixel(src.dc, 1, 0, K);
  SetPixel(src.dc, 0, 1, Gr);
  SetPixel(src.dc, 1, 1, B);
  Canvas dst(4, 4);
  // Each source pixel covers 2 x 2 canvas pixels. The block of the key colour is left as it was,
  // which is the white of a new canvas.
  ASSERT_TRUE(TransparentImage(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, K));
  std::vector<std::pair<COLORREF, char>> legend{{R, 'R'}, {Gr, 'G'}, {B, 'B'}, {W, '.'}, {K, 'K'}};
  EXPECT_EQ(dst.Art(legend), "RR..|RR..|GGBB|GGBB");
  // Partly off the canvas: the visible part shows the matching source pixels.
  dst.Fill(W);
  ASSERT_TRUE(TransparentImage(dst.dc, -1, -1, 4, 4, src.dc, 0, 0, 2, 2, K));
  // Canvas (0, 0) is position (1, 1) of the scaled picture, so just one row and column remain of
  // the left and upper blocks. The last row and column lie outside the rectangle.
  EXPECT_EQ(dst.Art(legend), "R...|GBB.|GBB.|....");
  // TransparentBlt is the same operation.
  dst.Fill(W);
  ASSERT_TRUE(TransparentBlt(dst.dc, 2, 2, 2, 2, src.dc, 0, 0, 2, 2, K));
  EXPECT_EQ(dst.Art(legend), "....|....|..R.|..GB");
}

TEST_F(GdiTest, TransparentImageShrinksFromABitmapByNearestPixel) {
  // A 4 x 4 picture: column x has red 10·x, row y green 10·y; (3,3) is the key.
  std::vector<uint32_t> px(16);
  // Pixels are 0x00RRGGBB here, while a COLORREF has red in its low byte. With a colour that
  // depends on both x and y, the result shows exactly which source pixel was read.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) px[y * 4 + x] = ((10 * x) << 16) | ((10 * y) << 8);
  // Magenta has equal red and blue, so it reads the same in both byte orders and matches the key
  // passed below.
  px[15] = 0xFF00FF;
  HBITMAP bmp = gdi::NewBitmap(4, 4, px.data(), 0);
  Canvas dst(3, 3, kMark);
  // The source is a bitmap handle here and not a DC, so it needs no selection. The offset of (1,
  // 1) leaves a border that must stay untouched.
  ASSERT_TRUE(TransparentImage(dst.dc, 1, 1, 2, 2, bmp, 0, 0, 4, 4, RGB(255, 0, 255)));
  // Destination pixel i shows source (2i + 1) · 4 / 4: columns and rows 1 and 3.
  EXPECT_EQ(dst.At(1, 1), RGB(10, 10, 0));
  // Column 3 and row 1 of the source: red 10 · 3 and green 10 · 1.
  EXPECT_EQ(dst.At(2, 1), RGB(30, 10, 0));
  EXPECT_EQ(dst.At(1, 2), RGB(10, 30, 0));
  EXPECT_EQ(dst.At(2, 2), kMark);  // the key
  EXPECT_EQ(dst.At(0, 0), kMark);
  DeleteObject(bmp);
}

// ---------------------------------------------------------------- clipping

struct ClipCase {
  const char* name;
  // Destination corner, size, then source corner, in the order that BitBlt takes them.
  int x, y, w, h, sx, sy;
};

class BlitClip : public GdiTest, public ::testing::WithParamInterface<ClipCase> {};

// A 4 x 4 source with a distinct colour at each pixel, copied onto a 6 x 6
// canvas: every pixel is either its source pixel or untouched.
TEST_P(BlitClip, CopiesExactlyTheOverlap) {
  const ClipCase& c = GetParam();
  Canvas src(4, 4);
  // Every colour is unique within the 4 x 4 source, and blue 77 keeps all of them apart from
  // kMark. A pixel copied from the wrong place therefore cannot pass.
  auto colorAt = [](int x, int y) { return RGB(10 * x + 5, 10 * y + 5, 77); };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) SetPixel(src.dc, x, y, colorAt(x, y));
  Canvas dst(6, 6, kMark);
  // Clipping is not an error: the call must succeed even for the cases where no pixel is copied.
  ASSERT_TRUE(BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, SRCCOPY));
  for (int py = 0; py < 6; ++py) {
    for (int px = 0; px < 6; ++px) {
      // The expected result is worked out pixel by pixel, apart from any rectangle clipping, and
      // in 64 bits so that the extreme coordinates in the table cannot overflow here.
      int64_t dx = int64_t{px} - c.x, dy = int64_t{py} - c.y;
      COLORREF want = kMark;
      if (dx >= 0 && dx < c.w && dy >= 0 && dy < c.h) {
        int64_t sx = c.sx + dx, sy = c.sy + dy;
        // A pixel inside the destination rectangle whose source lies outside the bitmap stays
        // untouched: it is not filled with black.
        if (sx >= 0 && sx < 4 && sy >= 0 && sy < 4)
          want = colorAt(static_cast<int>(sx), static_cast<int>(sy));
      }
      ASSERT_EQ(dst.At(px, py), want) << c.name << " at " << px << "," << py;
    }
  }
}

// In "both_off" canvas x 0 is offset 3, hence source x −1 + 3 = 2. Only x 0 and 1 of row 2 are
// copied, as x 2 would need source column 4. In "far_off" the canvas starts at offset 100000000,
// far past the source, so nothing is copied. "near_int_max" ends at 2147483640, just 7 below the
// largest int.
INSTANTIATE_TEST_SUITE_P(
    Edges, BlitClip,
    ::testing::Values(ClipCase{"left_top_off", -2, -3, 4, 4, 0, 0},
                      ClipCase{"right_bottom_off", 4, 5, 4, 4, 0, 0},
                      ClipCase{"source_left_top_off", 1, 1, 4, 4, -2, -1},
                      ClipCase{"source_right_bottom_off", 0, 0, 6, 6, 2, 3},
                      ClipCase{"both_off", -3, 2, 10, 1, -1, 3},
                      ClipCase{"source_outside", 0, 0, 4, 4, 10, 10},
                      ClipCase{"destination_outside", -20, 0, 4, 4, 0, 0},
                      ClipCase{"far_off", -100000000, -5, 100000004, 9, 0, 0},
                      ClipCase{"near_int_max", 2147483600, 0, 40, 4, 0, 0},
                      ClipCase{"source_near_int_min", 0, 0, 4, 4, -2147483600, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GdiTest, ScreenDCClipsAtTheScreenEdges) {
  HDC screen = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  gdi::FillScreen(RGB(0, 0, 0));
  // Right and bottom are exclusive, so (4, 4) is the last pixel filled and (5, 5) stays black.
  RECT r{-10, -10, 5, 5};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  EXPECT_TRUE(FillRect(screen, &r, red));
  // On the default screen of 240 x 320 only a 5 x 5 corner of this rectangle is visible.
  RECT r2{235, 315, 300, 400};
  EXPECT_TRUE(FillRect(screen, &r2, red));
  EXPECT_EQ(ScreenAt(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(ScreenAt(4, 4), RGB(255, 0, 0));
  EXPECT_EQ(ScreenAt(5, 5), RGB(0, 0, 0));
  EXPECT_EQ(ScreenAt(239, 319), RGB(255, 0, 0));
  EXPECT_EQ(ScreenAt(234, 319), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(screen, 240, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(screen, -1, 0), CLR_INVALID);
  EXPECT_EQ(SetPixel(screen, 0, 320, RGB(1, 1, 1)), CLR_INVALID);
  // SetPixel returns the colour it stored, so success is told apart from CLR_INVALID by the value
  // itself.
  EXPECT_EQ(SetPixel(screen, 3, 3, RGB(9, 9, 9)), RGB(9, 9, 9));
  EXPECT_EQ(GetPixel(screen, 3, 3), RGB(9, 9, 9));
  DeleteObject(red);
  DeleteDC(screen);
}

TEST_F(GdiTest, ScreenGenerationCountsScreenChangesOnly) {
  HDC screen = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  Canvas canvas(4, 4);
  // Read after the canvas is made, so only the calls below can account for a change.
  uint64_t g0 = gdi::ScreenGeneration();
  canvas.Fill(RGB(1, 1, 1));
  EXPECT_EQ(gdi::ScreenGeneration(), g0);
  // Nothing of this rectangle is on the screen, so the counter must stand still even though the
  // call was made on a screen DC.
  RECT off{-20, -20, -10, -10};
  FillRect(screen, &off, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(gdi::ScreenGeneration(), g0);
  BitBlt(screen, 0, 0, 4, 4, canvas.dc, 0, 0, SRCCOPY);
  EXPECT_GT(gdi::ScreenGeneration(), g0);
  DeleteDC(screen);
}

// ---------------------------------------------------------------- window DCs

gdi::WindowGeometry g_geometry;
// False stands for a destroyed window: the provider then reports that it has no geometry.
bool g_windowAlive = true;
// Stands in for the window manager. It ignores the handle and copies out whatever the test has put
// in g_geometry, so changing that variable moves or hides the window between two drawing calls.
bool StandIn(HWND, gdi::WindowGeometry* geo) {
  if (!g_windowAlive) return false;
  *geo = g_geometry;
  return true;
}

TEST_F(GdiTest, WindowDCDrawsOnlyWhereNoWindowAboveCoversIt) {
  gdi::FillScreen(RGB(0, 0, 0));
  // The window at (10,10)-(50,50); another window covers (30,10)-(60,30).
  g_windowAlive = true;
  g_geometry.visible = true;
  // Screen coordinates, with right and bottom exclusive, like the visible parts.
  g_geometry.rect = {10, 10, 50, 50};
  // The window less the covered area: the left strip at full height and the right half from y 30
  // down. The two do not overlap and together form the clip.
  g_geometry.visibleParts = {{10, 10, 30, 50}, {30, 30, 50, 50}};
  gdi::SetGeometryProvider(StandIn);
  HWND window = reinterpret_cast<HWND>(0x1234);
  HDC dc = gdi::NewWindowDC(window, 0);
  EXPECT_EQ(gdi::WindowOfDC(dc), window);
  // Larger than the window on every side, so the edges of what is painted come from the clip and
  // not from the rectangle.
  RECT all{-100, -100, 1000, 1000};
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  FillRect(dc, &all, white);
  EXPECT_EQ(ScreenAt(10, 10), RGB(255, 255, 255));
  EXPECT_EQ(ScreenAt(29, 10), RGB(255, 255, 255));
  EXPECT_EQ(ScreenAt(30, 10), RGB(0, 0, 0));  // covered
  EXPECT_EQ(ScreenAt(49, 29), RGB(0, 0, 0));  // covered
  // First row below the covering window, in the second visible part.
  EXPECT_EQ(ScreenAt(49, 30), RGB(255, 255, 255));
  EXPECT_EQ(ScreenAt(50, 49), RGB(0, 0, 0));  // outside the window
  EXPECT_EQ(ScreenAt(9, 10), RGB(0, 0, 0));
  // Coordinates are the window's: (0,0) is its top-left corner.
  EXPECT_EQ(SetPixel(dc, 0, 0, RGB(0, 0, 255)), RGB(0, 0, 255));
  EXPECT_EQ(ScreenAt(10, 10), RGB(0, 0, 255));
  // Window (25, 5) is screen (35, 15), which lies on the screen but under the other window.
  // Reading is clipped in the same way as drawing.
  EXPECT_EQ(GetPixel(dc, 25, 5), CLR_INVALID);  // covered: outside the clip

  // The window moves: the same DC draws where it is now.
  g_geometry.rect = {100, 100, 120, 120};
  g_geometry.visibleParts = {{100, 100, 120, 120}};
  SetPixel(dc, 1, 1, RGB(0, 255, 0));
  EXPECT_EQ(ScreenAt(101, 101), RGB(0, 255, 0));
  // Moving changes only where later calls draw. Pixels already at the old place stay until
  // something paints over them.
  EXPECT_EQ(ScreenAt(11, 11), RGB(255, 255, 255));

  // Hidden, then destroyed: nothing is drawn.
  g_geometry.visible = false;
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  // Black from the first FillScreen: at the new place only (101, 101) has been painted so far.
  EXPECT_EQ(ScreenAt(105, 105), RGB(0, 0, 0));
  g_windowAlive = false;
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  EXPECT_EQ(ScreenAt(105, 105), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
  // The DC outlives its window and must still be released by its owner.
  EXPECT_TRUE(DeleteDC(dc));
}

// ---------------------------------------------------------------- single pixels

// Pixel calls come thousands to a drawing; whatever they keep between calls
// must follow every change of what the DC draws on.
TEST_F(GdiTest, PixelsFollowTheBitmapSelectedIntoTheDC) {
  Canvas c(4, 4, RGB(0, 0, 0));
  HBITMAP other = CreateCompatibleBitmap(c.dc, 4, 4);
  EXPECT_EQ(SetPixel(c.dc, 1, 1, RGB(255, 0, 0)), RGB(255, 0, 0));
  HGDIOBJ first = SelectObject(c.dc, other);
  // The new bitmap starts black. Red here would mean that the call still reads the bitmap selected
  // before.
  EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(0, 0, 0));
  EXPECT_EQ(SetPixel(c.dc, 2, 2, RGB(0, 0, 255)), RGB(0, 0, 255));
  SelectObject(c.dc, first);
  EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(255, 0, 0));
  // The blue pixel went only into the other bitmap, so each of the two keeps its own content
  // through every switch.
  EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(0, 0, 0));
  SelectObject(c.dc, other);
  EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(0, 0, 255));
  // The canvas gets its own bitmap back, because a selected bitmap cannot be deleted.
  SelectObject(c.dc, first);
  EXPECT_TRUE(DeleteObject(other));
}

TEST_F(GdiTest, PixelsFollowTheViewportOrigin) {
  Canvas c(6, 6, RGB(0, 0, 0));
  SetPixel(c.dc, 1, 1, RGB(255, 255, 255));
  SetViewportOrgEx(c.dc, 2, 3, nullptr);
  // The origin is added to the coordinates: (−1 + 2, −2 + 3) is bitmap pixel (1, 1), so negative
  // coordinates can be valid.
  EXPECT_EQ(GetPixel(c.dc, -1, -2), RGB(255, 255, 255));
  EXPECT_EQ(SetPixel(c.dc, 0, 0, RGB(0, 255, 0)), RGB(0, 255, 0));
  EXPECT_EQ(SetPixel(c.dc, 4, 0, RGB(0, 255, 0)), CLR_INVALID);  // x 6: off the bitmap
  SetViewportOrgEx(c.dc, 0, 0, nullptr);
  // With the origin back at zero, the green pixel is found at (2, 3), where (0, 0) pointed before.
  EXPECT_EQ(GetPixel(c.dc, 2, 3), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 0));
}

TEST_F(GdiTest, PixelsOfADeletedDCAreRefused) {
  HDC screen = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 2);
  SelectObject(dc, bitmap);
  EXPECT_EQ(SetPixel(dc, 0, 0, RGB(9, 9, 9)), RGB(9, 9, 9));
  // The DC is used for both kinds of call first, so anything kept between pixel calls is filled
  // when the DC is deleted.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(9, 9, 9));
  ASSERT_TRUE(DeleteDC(dc));
  // Cleared so that the error read below can only come from GetPixel.
  SetLastError(0);
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(SetPixel(dc, 0, 0, RGB(1, 1, 1)), CLR_INVALID);
  // The bitmap kept what was drawn before, and nothing after.
  HDC again = CreateCompatibleDC(screen);
  // Possible only because deleting the first DC released the bitmap, which was still selected.
  SelectObject(again, bitmap);
  EXPECT_EQ(GetPixel(again, 0, 0), RGB(9, 9, 9));
  DeleteDC(again);
  DeleteObject(bitmap);
  DeleteDC(screen);
}

TEST_F(GdiTest, PixelsOfADCFromAnEarlierBootAreRefused) {
  HDC screen = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  // A successful call before the restart, so a target remembered from the old boot would be there
  // to be misused.
  EXPECT_EQ(SetPixel(screen, 0, 0, RGB(9, 9, 9)), RGB(9, 9, 9));
  kern::Shutdown();
  kern::Init(kern::ClockMode::Virtual);
  gdi::InitScreen();
  EXPECT_EQ(GetPixel(screen, 0, 0), CLR_INVALID);
  EXPECT_EQ(SetPixel(screen, 1, 0, RGB(9, 9, 9)), CLR_INVALID);
  // The new boot starts with a black screen, and the refused call has not written to it through
  // the old handle.
  EXPECT_EQ(ScreenAt(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(ScreenAt(1, 0), RGB(0, 0, 0));
}

TEST_F(GdiTest, PixelsOnTheScreenCountAsScreenChanges) {
  HDC screen = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  uint64_t g0 = gdi::ScreenGeneration();
  EXPECT_EQ(SetPixel(screen, 5, 5, RGB(7, 7, 7)), RGB(7, 7, 7));
  uint64_t g1 = gdi::ScreenGeneration();
  EXPECT_GT(g1, g0);
  EXPECT_EQ(SetPixel(screen, 5, 5, RGB(7, 7, 7)), RGB(7, 7, 7));  // same value: still a change
  EXPECT_GT(gdi::ScreenGeneration(), g1);
  // Taken after the last successful write. Neither the refused write nor the read that follows may
  // raise the counter.
  uint64_t g2 = gdi::ScreenGeneration();
  EXPECT_EQ(SetPixel(screen, -1, 5, RGB(7, 7, 7)), CLR_INVALID);
  EXPECT_EQ(GetPixel(screen, 5, 5), RGB(7, 7, 7));
  EXPECT_EQ(gdi::ScreenGeneration(), g2);
  DeleteDC(screen);
}

// ---------------------------------------------------------------- DIB sections

class DibRows : public GdiTest, public ::testing::WithParamInterface<bool> {};

// A 175-pixel row of 24 bits is 525 bytes, padded to 528.
TEST_P(DibRows, PixelsLiveAtTheBitsPointer) {
  const bool bottomUp = GetParam();
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 175;
  // The sign of the height sets the row order: positive stores the bottom row first, negative the
  // top row first.
  bi.bmiHeader.biHeight = bottomUp ? 3 : -3;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bitsPtr = nullptr;
  // No DC is needed, since DIB_RGB_COLORS takes the colours from the header alone.
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bitsPtr, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  ASSERT_NE(bitsPtr, nullptr);
  uint8_t* bits = static_cast<uint8_t*>(bitsPtr);
  DIBSECTION ds{};
  // The larger buffer asks for the full DIBSECTION, which adds the header to the BITMAP part.
  ASSERT_EQ(GetObjectW(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 528);
  EXPECT_EQ(ds.dsBm.bmBits, bitsPtr);
  // The size was left at 0 on input and is filled in as 1584 bytes, padding included.
  EXPECT_EQ(ds.dsBmih.biSizeImage, 528u * 3);
  EXPECT_EQ(ds.dsBmih.biHeight, bottomUp ? 3 : -3);

  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  RECT all{0, 0, 175, 3};
  HBRUSH fill = CreateSolidBrush(RGB(10, 20, 30));
  FillRect(dc, &all, fill);
  // The last pixel of the top row sits directly before the padding, where a wrong row length or
  // direction shows at once.
  EXPECT_EQ(SetPixel(dc, 174, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
  // Row 0 (the top) is the last in memory when bottom-up.
  size_t row0 = bottomUp ? 2 * 528 : 0;
  EXPECT_EQ(bits[row0 + 174 * 3 + 0], 3);  // B
  EXPECT_EQ(bits[row0 + 174 * 3 + 1], 2);  // G
  EXPECT_EQ(bits[row0 + 174 * 3 + 2], 1);  // R
  EXPECT_EQ(bits[row0 + 0], 30);
  // The fill must stop at byte 525: padding belongs to no pixel and keeps its 0.
  for (size_t pad = 525; pad < 528; ++pad) EXPECT_EQ(bits[row0 + pad], 0) << pad;
  // What the program writes at the bits pointer is what GDI reads.
  size_t row2 = bottomUp ? 0 : 2 * 528;
  bits[row2 + 3 * 7 + 0] = 0x11;
  bits[row2 + 3 * 7 + 1] = 0x22;
  bits[row2 + 3 * 7 + 2] = 0x33;
  // The bytes are stored as B, G, R, so 0x11 at the lowest address comes back as blue. No call is
  // needed between the direct write and the read.
  EXPECT_EQ(GetPixel(dc, 7, 2), RGB(0x33, 0x22, 0x11));
  // And copies out of it keep the rows in their places.
  Canvas out(175, 3, kMark);
  ASSERT_TRUE(BitBlt(out.dc, 0, 0, 175, 3, dc, 0, 0, SRCCOPY));
  EXPECT_EQ(out.At(7, 2), RGB(0x33, 0x22, 0x11));
  EXPECT_EQ(out.At(174, 0), RGB(1, 2, 3));
  EXPECT_EQ(out.At(100, 1), RGB(10, 20, 30));
  // Into the DIB from a 32-bit bitmap, up to the last pixel of a row.
  Canvas red(4, 4, RGB(255, 0, 0));
  // Four pixels are asked for from x 173, but the row ends at 174, so only two are written.
  // Unclipped, the rest would run over the padding and into the next row in memory.
  ASSERT_TRUE(BitBlt(dc, 173, 1, 4, 1, red.dc, 0, 0, SRCCOPY));
  size_t row1 = 528;  // the middle row either way
  EXPECT_EQ(bits[row1 + 172 * 3 + 2], 10);  // the fill's red, untouched
  EXPECT_EQ(bits[row1 + 173 * 3 + 2], 255);
  EXPECT_EQ(bits[row1 + 174 * 3 + 0], 0);
  EXPECT_EQ(bits[row1 + 174 * 3 + 2], 255);
  for (size_t pad = 525; pad < 528; ++pad) EXPECT_EQ(bits[row1 + pad], 0) << pad;
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(fill);
  // The bits pointer belongs to the bitmap and must not be used after this. The bitmap has to be
  // out of the DC first.
  EXPECT_TRUE(DeleteObject(dib));
}

INSTANTIATE_TEST_SUITE_P(Orders, DibRows, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "bottom_up" : "top_down"; });

TEST_F(GdiTest, Dib32BlendsWithOtherFormats) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 2;
  // A positive height, so the first two pixels in memory are the bottom row, and px[0] is read
  // back at y 1.
  bi.bmiHeader.biHeight = 2;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  uint32_t* px = static_cast<uint32_t*>(bits);
  px[0] = 0x00C86400;  // bottom-left: R 200, G 100, B 0
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(200, 100, 0));
  Canvas dst(2, 2, RGB(0, 0, 0));
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 128, 0};
  ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 2, 2, dc, 0, 0, 2, 2, bf));
  // Half of 200 and 100 over black: (200 · 128 + 127) / 255 = 100 and (100 · 128 + 127) / 255 =
  // 50.
  EXPECT_EQ(dst.At(0, 1), RGB(100, 50, 0));
  // Per-pixel alpha: premultiplied red 100 at alpha 128 over white.
  px[1] = 0x80640000;  // A, R, G, B from the top byte down
  Canvas white(2, 2, RGB(255, 255, 255));
  // A constant alpha of 255 leaves the pixels' own alpha as the only weight.
  BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(AlphaBlend(white.dc, 0, 0, 2, 2, dc, 0, 0, 2, 2, perPixel));
  // The source is already multiplied by its alpha, so it is added as it is: red is 100 + (255 ·
  // 127 + 127) / 255 = 227, and green and blue are 0 + 127.
  EXPECT_EQ(white.At(1, 1), RGB(227, 127, 127));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dib);
}

TEST_F(GdiTest, CreateDIBSectionRejectsWhatItCannotHold) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 4;
  bi.bmiHeader.biHeight = 4;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 8;
  // A value other than null on entry, so the check below proves that a failed call clears the
  // pointer.
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  // A valid depth again, so that the width alone causes the next refusal.
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biWidth = 0;
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  // 100000 x 100000 pixels of 4 bytes are 40000000000 bytes, more than 32 bits can count. The size
  // must be checked without wrapping round.
  bi.bmiHeader.biWidth = 100000;
  bi.bmiHeader.biHeight = 100000;
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

// ---------------------------------------------------------------- raster codes

struct RopCase {
  const char* name;
  DWORD rop;
  COLORREF expected;
};

class Rop : public GdiTest, public ::testing::WithParamInterface<RopCase> {};

TEST_P(Rop, CombinesPatternSourceAndDestination) {
  Canvas dst(1, 1, RGB(0x0F, 0xF0, 0x55));
  Canvas src(1, 1, RGB(0x33, 0x33, 0x33));
  // Three single bits in three channels, so the pattern's share can be recognised in every result.
  HBRUSH brush = CreateSolidBrush(RGB(0x01, 0x02, 0x04));
  HGDIOBJ old = SelectObject(dst.dc, brush);
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, GetParam().rop));
  EXPECT_EQ(dst.At(0, 0), GetParam().expected) << GetParam().name;
  // The brush must leave the DC before it can be deleted.
  SelectObject(dst.dc, old);
  DeleteObject(brush);
}

// The codes work bit by bit on each channel. For red, SRCINVERT is 0x0F ^ 0x33 = 0x3C and
// PATINVERT is 0x0F ^ 0x01 = 0x0E. MERGECOPY is source and pattern, so blue is 0x33 & 0x04 = 0.
INSTANTIATE_TEST_SUITE_P(
    Codes, Rop,
    ::testing::Values(RopCase{"SRCCOPY", SRCCOPY, RGB(0x33, 0x33, 0x33)},
                      RopCase{"BLACKNESS", BLACKNESS, RGB(0, 0, 0)},
                      RopCase{"WHITENESS", WHITENESS, RGB(255, 255, 255)},
                      RopCase{"PATCOPY", PATCOPY, RGB(0x01, 0x02, 0x04)},
                      RopCase{"DSTINVERT", DSTINVERT, RGB(0xF0, 0x0F, 0xAA)},
                      RopCase{"SRCINVERT", SRCINVERT, RGB(0x3C, 0xC3, 0x66)},
                      RopCase{"SRCAND", SRCAND, RGB(0x03, 0x30, 0x11)},
                      RopCase{"SRCPAINT", SRCPAINT, RGB(0x3F, 0xF3, 0x77)},
                      RopCase{"NOTSRCCOPY", NOTSRCCOPY, RGB(0xCC, 0xCC, 0xCC)},
                      RopCase{"MERGECOPY", MERGECOPY, RGB(0x01, 0x02, 0x00)},
                      RopCase{"PATINVERT", PATINVERT, RGB(0x0E, 0xF2, 0x51)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GdiTest, PatBltAndInvertRectNeedNoSource) {
  Canvas c(3, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(c.dc, GetStockObject(GRAY_BRUSH));
  EXPECT_TRUE(PatBlt(c.dc, 2, 0, -2, 1, PATCOPY));  // negative width: x + w … x
  EXPECT_EQ(c.At(0, 0), RGB(128, 128, 128));
  EXPECT_EQ(c.At(1, 0), RGB(128, 128, 128));
  EXPECT_EQ(c.At(2, 0), RGB(0, 0, 0));
  // Covers one gray and one black pixel: 128 turns into 127 and 0 into 255.
  RECT r{1, 0, 3, 1};
  EXPECT_TRUE(InvertRect(c.dc, &r));
  EXPECT_EQ(c.At(1, 0), RGB(127, 127, 127));
  EXPECT_EQ(c.At(2, 0), RGB(255, 255, 255));
  // A code that reads a source has nothing to read in PatBlt, so the call is refused.
  EXPECT_FALSE(PatBlt(c.dc, 0, 0, 1, 1, SRCCOPY));
  SelectObject(c.dc, old);
}

// ---------------------------------------------------------------- stretching, overlap, mono

TEST_F(GdiTest, StretchBltNearestPixelAndMirror) {
  const COLORREF A = RGB(10, 0, 0), B = RGB(20, 0, 0);
  Canvas src(2, 1);
  SetPixel(src.dc, 0, 0, A);
  SetPixel(src.dc, 1, 0, B);
  Canvas dst(5, 1, kMark);
  std::vector<std::pair<COLORREF, char>> legend{{A, 'A'}, {B, 'B'}, {kMark, '.'}};
  // Destination pixel i takes source (2i + 1) · 2 / 8, truncated: 0, 0, 1, 1. The fifth pixel lies
  // outside the rectangle and keeps the mark.
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(dst.Art(legend), "AABB.");
  dst.Fill(kMark);
  // A negative width mirrors; the rectangle runs from x + w + 1 to x.
  ASSERT_TRUE(StretchBlt(dst.dc, 3, 0, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(dst.Art(legend), "BBAA.");
  dst.Fill(kMark);
  // Pixel centres 0.5, 1.5, 2.5 fall on source 0.33, 1.0, 1.67.
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 3, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
  // The middle pixel falls exactly on the border between the two source pixels and takes the right
  // one.
  EXPECT_EQ(dst.Art(legend), "ABB..");
}

TEST_F(GdiTest, OverlappingCopyWithinOneBitmap) {
  Canvas c(4, 1);
  const COLORREF cs[4] = {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0)};
  for (int x = 0; x < 4; ++x) SetPixel(c.dc, x, 0, cs[x]);
  // Source and destination share two pixels. Copied plainly from left to right, the first colour
  // would be read again after it was written and would fill the whole row.
  ASSERT_TRUE(BitBlt(c.dc, 1, 0, 3, 1, c.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(c.At(0, 0), cs[0]);
  EXPECT_EQ(c.At(1, 0), cs[0]);
  EXPECT_EQ(c.At(2, 0), cs[1]);
  EXPECT_EQ(c.At(3, 0), cs[2]);
}

TEST_F(GdiTest, MonochromeBitmapsConvertWithTheDCColours) {
  // The highest bit is the leftmost pixel. The second byte only pads the row to the 16 bits that
  // CreateBitmap expects.
  const uint8_t bits[2] = {0xA5, 0};  // 1010 0101, rows padded to 16 bits
  HBITMAP mono = CreateBitmap(8, 1, 1, 1, bits);
  ASSERT_NE(mono, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(mono, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(bm.bmWidthBytes, 2);
  HDC mdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mdc, mono);
  Canvas dst(8, 1);
  // The colours come from the destination DC, not from the one that holds the monochrome bitmap.
  SetTextColor(dst.dc, RGB(255, 0, 0));  // 0 bits
  SetBkColor(dst.dc, RGB(0, 0, 255));    // 1 bits
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 8, 1, mdc, 0, 0, SRCCOPY));
  std::vector<std::pair<COLORREF, char>> legend{{RGB(255, 0, 0), '0'}, {RGB(0, 0, 255), '1'}};
  EXPECT_EQ(dst.Art(legend), "10100101");
  // Colour to mono: the source's background colour becomes white.
  Canvas src(2, 1, RGB(9, 9, 9));
  SetPixel(src.dc, 1, 0, RGB(200, 200, 200));
  // Here it is the source DC whose background colour counts, the other way round from the copy
  // above.
  SetBkColor(src.dc, RGB(9, 9, 9));
  ASSERT_TRUE(BitBlt(mdc, 0, 0, 2, 1, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(mdc, 0, 0), RGB(255, 255, 255));
  // Any colour other than the background becomes black, even one as light as 200: the match is
  // exact and brightness plays no part.
  EXPECT_EQ(GetPixel(mdc, 1, 0), RGB(0, 0, 0));
  // Drawing on it gives black or white only.
  EXPECT_EQ(SetPixel(mdc, 3, 0, RGB(200, 190, 180)), RGB(255, 255, 255));
  SelectObject(mdc, old);
  DeleteDC(mdc);
  DeleteObject(mono);
}

}  // namespace
