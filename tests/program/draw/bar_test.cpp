// The bar background: screen measures, the cache and its rows.
#include <algorithm>

#include "gdi/gdi.h"
#include "kernel/config.h"
#include "phone_fixture.h"

namespace drawtest {
namespace {

// Checks the cached bar background at three levels: the mixing weights of a row as plain
// arithmetic, the pixels a paint leaves, and the changes that repaint or rebuild the surface. The
// phone tests share a path: Boot a profile, then inside RunOnPhone set up the program, copy pixels
// or measures into locals and tear down, and compare once the run is over. Colours meant for the
// first paint are set before SetUpDispatch, because the surface is read straight after it. Later
// changes of colour or screen size take effect through GetBarBackground.
struct RowCase {
  int barHeight, screenHeight, row, edge, centre;
  unsigned centreGrey;
};

TEST(BarRowWeightsTest, UpperAndLowerBands) {
  // The upper band's numbers fit 255 - (i + 1) * 130 / t for the edge and 120 + i * 80 / t for the
  // centre, cut to whole numbers. With t = 11, row 0 gives 243 and 120, row 10 gives 125 and 192.
  // The cases sit on both sides of the band change, where the centre grey flips from 255 to 0.
  const RowCase cases[] = {
      // H 26 on 240 x 320: t = 11.
      // The upper band's centre goes towards white, the lower band's
      // towards black like the edges.
      {26, 320, 0, 243, 120, 255},
      {26, 320, 10, 125, 192, 255},
      {26, 320, 11, 110, 240, 0},
      {26, 320, 25, 105, 234, 0},
      // H 20 on 176 x 220: t = 8.
      {20, 220, 0, 238, 120, 255},
      {20, 220, 7, 125, 190, 255},
      {20, 220, 8, 110, 240, 0},
      {20, 220, 19, 104, 233, 0},
      // H 24, t = 10: (i + 1) x (inv x 130) in this order matters here.
      {24, 320, 2, 216, 136, 255},
      {24, 320, 3, 203, 144, 255},
  };
  for (const RowCase& c : cases) {
    // Start values that no case expects, so an output left unwritten fails the comparison.
    int edge = -1, centre = -1;
    unsigned grey = 1;
    BarRowWeights(c.row, c.barHeight, c.screenHeight, &edge, &centre, &grey);
    EXPECT_EQ(edge, c.edge) << "H " << c.barHeight << " row " << c.row;
    EXPECT_EQ(centre, c.centre) << "H " << c.barHeight << " row " << c.row;
    EXPECT_EQ(grey, c.centreGrey) << "H " << c.barHeight << " row " << c.row;
  }
}

class BarTest : public PhoneTest {};

// Turns a COLORREF (0x00BBGGRR) into the 0x00RRGGBB form of SurfacePixels: 0x00351B00 becomes
// 0x00001B35. Values from GetPixel are COLORREFs already and are compared without it.
uint32_t Px(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

TEST_F(BarTest, MeasuresTheScreenAndTheShellsStatusBar) {
  Boot("qvga");
  ScreenMetricsRecord withTray{}, withoutTray{};
  int width = 0, height = 0;
  RunOnPhone([&] {
    SetUpDispatch(30);  // a tray taller than the profile's caption height
    withTray = ScreenMetrics;
    width = BarBackground.surface.width;
    height = BarBackground.surface.height;
    TearDownDispatch();
    ResetProgramState();
    GetBarBackground();  // no tray window now
    withoutTray = ScreenMetrics;
    // This second bar was made by GetBarBackground alone and no TearDownDispatch follows, so the
    // test deletes the surface itself.
    DeleteDrawSurface(&BarBackground.surface);
  });
  EXPECT_EQ(withTray.screenWidth, 240);
  EXPECT_EQ(withTray.screenHeight, 320);
  EXPECT_EQ(withTray.barHeight, 30);
  EXPECT_EQ(width, 240);
  EXPECT_EQ(height, 30);
  EXPECT_EQ(withoutTray.barHeight, 26);  // the caption height stands in
}

// The edge colour (x 0) and the centre colour (x = half) of one row, as the
// gradient fills leave them on the surface (COLORREF values).
struct RowColours {
  int row;
  COLORREF edge, centre;
};

// Caption colour 0x00A05000. Upper band: edge Mix(0, c, e) and centre
// Mix(255, c, m); lower band: both towards black, Mix(0, c, e) and
// Mix(0, c, m). A gradient end keeps each channel as v * 255 >> 8.
const RowColours kQvgaRows[] = {
    {1, 0x008F4700, 0x00CEA67E},  {2, 0x00884300, 0x00CCA277},  {3, 0x00803F00, 0x00C99D70},
    {4, 0x00793C00, 0x00C69768},  {5, 0x00723800, 0x00C39261},  {6, 0x006A3400, 0x00C18E5A},
    {7, 0x00633100, 0x00BE8953},  {8, 0x005B2D00, 0x00BB834B},  {9, 0x00542900, 0x00B97F44},
    {10, 0x004D2600, 0x00B67A3D}, {11, 0x00442100, 0x00954A00}, {12, 0x00432100, 0x00944900},
    {13, 0x00432100, 0x00944900}, {14, 0x00432100, 0x00944900}, {15, 0x00422000, 0x00944900},
    {16, 0x00422000, 0x00944900}, {17, 0x00422000, 0x00934900}, {18, 0x00422000, 0x00934900},
    {19, 0x00422000, 0x00934900}, {20, 0x00422000, 0x00934900}, {21, 0x00412000, 0x00934900},
    {22, 0x00412000, 0x00924800}, {23, 0x00412000, 0x00924800}, {24, 0x00401F00, 0x00914800},
    {25, 0x00401F00, 0x00914800},
};
// The same caption colour with H 20, so the band changes at row 8 instead of 11. Row 8 has the
// weights 110 and 240: blue 0xA0 gives 160 * 110 / 255 = 69 at the edge, which the gradient end
// lowers to 68 (0x44), and 150 at the centre, lowered to 149 (0x95).
const RowColours kSp176Rows[] = {
    {1, 0x008A4400, 0x00CDA47B},  {2, 0x00803F00, 0x00C99D71},  {3, 0x00763A00, 0x00C69767},
    {4, 0x006B3500, 0x00C2905D},  {5, 0x00613000, 0x00BE8953},  {6, 0x00572B00, 0x00BA8249},
    {7, 0x004D2600, 0x00B77B3F},  {8, 0x00442100, 0x00954A00},  {9, 0x00432100, 0x00944900},
    {10, 0x00432100, 0x00944900}, {11, 0x00422000, 0x00944900}, {12, 0x00422000, 0x00934900},
    {13, 0x00422000, 0x00934900}, {14, 0x00422000, 0x00934900}, {15, 0x00412000, 0x00934900},
    {16, 0x00412000, 0x00924800}, {17, 0x00401F00, 0x00914800}, {18, 0x00401F00, 0x00914800},
    {19, 0x00401F00, 0x00914800},
};
// The second caption colour 0x00208040 on 240 x 320 with H 26.
const RowColours kQvgaSecondColourRows[] = {
    {1, 0x001B7238, 0x008EBE9E},  {2, 0x001A6C35, 0x0088BB99},  {3, 0x00186632, 0x0082B794},
    {4, 0x0017602F, 0x007BB38E},  {5, 0x00165B2D, 0x0075B089},  {6, 0x0014552A, 0x006FAC83},
    {7, 0x00134F27, 0x0069A97E},  {8, 0x00114924, 0x0062A578},  {9, 0x00104321, 0x005CA173},
    {10, 0x000E3D1E, 0x00569E6E}, {11, 0x000C361A, 0x001D773B}, {12, 0x000C351A, 0x001C763A},
    {13, 0x000C351A, 0x001C763A}, {14, 0x000C351A, 0x001C763A}, {15, 0x000C351A, 0x001C763A},
    {16, 0x000C351A, 0x001C763A}, {17, 0x000C351A, 0x001C753A}, {18, 0x000C3419, 0x001C753A},
    {19, 0x000C3419, 0x001C753A}, {20, 0x000C3419, 0x001C753A}, {21, 0x000C3419, 0x001C753A},
    {22, 0x000C3419, 0x001C7439}, {23, 0x000C3419, 0x001C7439}, {24, 0x000C3319, 0x001C7439},
    {25, 0x000C3319, 0x001C7439},
};

// Every row but the first, at its left end and at the centre.
template <size_t N>
void ExpectRows(const std::vector<uint32_t>& bar, int width, int barHeight,
                const RowColours (&rows)[N]) {
  // The table must cover rows 1 to barHeight - 1, since row 0 has a colour of its own. A mismatch
  // returns from this helper only; the calling test goes on.
  ASSERT_EQ(int(N), barHeight - 1);
  // Rounds up for an odd width. At 240 it is column 120, at 176 column 88, the first column of the
  // right half.
  int half = (width + 1) / 2;
  for (const RowColours& r : rows) {
    EXPECT_EQ(bar[r.row * width], Px(r.edge)) << "row " << r.row;
    EXPECT_EQ(bar[r.row * width + half], Px(r.centre)) << "row " << r.row;
  }
}

TEST_F(BarTest, RowsAndTheDarkTopRow) {
  for (const Profile& p : kProfiles) {
    SCOPED_TRACE(p.name);
    // The last argument decides the gradient's source: with 5 it is the caption colour itself,
    // with 4 the second caption colour.
    Boot(p.name, 0, 5);
    std::vector<uint32_t> bar;
    int index = 0;
    RunOnPhone([&] {
      gdi::SetSysColor(COLOR_ACTIVECAPTION, 0x00A05000);
      SetUpDispatch();
      bar = SurfacePixels(&BarBackground.surface);
      index = BarColorIndex;
      TearDownDispatch();
    });
    // Stops the test before the loops below index a bar of the wrong size.
    ASSERT_EQ(bar.size(), size_t(p.width) * p.barHeight);
    EXPECT_EQ(index, COLOR_ACTIVECAPTION | SYS_COLOR_INDEX_FLAG);
    // (0 + 1) / 3, (0x50 + 1) / 3, (0xA0 + 1) / 3.
    for (int x = 0; x < p.width; ++x) ASSERT_EQ(bar[x], Px(0x00351B00)) << "x " << x;
    if (p.width == 240)
      ExpectRows(bar, p.width, p.barHeight, kQvgaRows);
    else
      ExpectRows(bar, p.width, p.barHeight, kSp176Rows);
  }
}

TEST_F(BarTest, TheTopRowIsAThirdOfEveryChannelOfTheCaptionColour) {
  struct Case {
    COLORREF cap, top;
  };
  // The + 1 shows in the last case, where 2 / 3 would give 0 instead of 1, and in the first, where
  // 200 / 3 would give 66 instead of 67. White gives 85 either way.
  const Case cases[] = {
      {0x004080C8, 0x00152B43},  // (0xC8 + 1)/3, (0x80 + 1)/3, (0x40 + 1)/3
      {0x00FFFFFF, 0x00555555},  // 256/3 = 85 in every channel
      {0x00000002, 0x00000001},  // red alone: (2 + 1)/3
  };
  Boot("qvga", 0, 5);
  std::vector<COLORREF> tops;
  RunOnPhone([&] {
    SetUpDispatch();
    for (const Case& c : cases) {
      gdi::SetSysColor(COLOR_ACTIVECAPTION, c.cap);
      // Set-up ran once before the loop, so each case depends on this call noticing the new
      // caption colour and repainting.
      DrawSurface* bar = GetBarBackground();
      tops.push_back(GetPixel(bar->dc, 0, 0));
      // Column 239 is the last one: the top row is flat, without the gradient of the rows below.
      // Each case thus pushes two values, read back as 2 * i and 2 * i + 1.
      tops.push_back(GetPixel(bar->dc, 239, 0));
    }
    TearDownDispatch();
  });
  ASSERT_EQ(tops.size(), 2 * std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(tops[2 * i], cases[i].top) << std::hex << cases[i].cap;
    EXPECT_EQ(tops[2 * i + 1], cases[i].top) << std::hex << cases[i].cap;
  }
}

TEST_F(BarTest, BeforeVersionFiveTheGradientUsesTheSecondCaptionColour) {
  Boot("qvga", 0, 4);
  std::vector<uint32_t> bar, afterGradientChange;
  int index = 0;
  RunOnPhone([&] {
    gdi::SetSysColor(COLOR_ACTIVECAPTION, 0x00A05000);
    gdi::SetSysColor(COLOR_GRADIENTACTIVECAPTION, 0x00208040);
    SetUpDispatch();
    bar = SurfacePixels(&BarBackground.surface);
    index = BarColorIndex;
    // The cache key stays the caption colour.
    gdi::SetSysColor(COLOR_GRADIENTACTIVECAPTION, 0x00FFFFFF);
    // A repaint with white as the gradient colour would change the rows below the top one, so
    // equality with the earlier copy shows that the cached pixels were returned.
    afterGradientChange = SurfacePixels(GetBarBackground());
    TearDownDispatch();
  });
  EXPECT_EQ(index, COLOR_GRADIENTACTIVECAPTION | SYS_COLOR_INDEX_FLAG);
  EXPECT_EQ(bar[0], Px(0x00351B00));  // the top row still from the caption colour
  ExpectRows(bar, 240, 26, kQvgaSecondColourRows);
  EXPECT_EQ(afterGradientChange, bar);
}

TEST_F(BarTest, RepaintsOncePerCaptionColourChange) {
  Boot("qvga", 0, 5);
  const COLORREF kMark = 0x00ABCDEF;
  COLORREF unchanged = 0, afterChange = 0, afterSecondCall = 0, blackRow = 1;
  DrawSurface* first = nullptr;
  DrawSurface* second = nullptr;
  RunOnPhone([&] {
    gdi::SetSysColor(COLOR_ACTIVECAPTION, 0x00A05000);
    SetUpDispatch();
    first = GetBarBackground();
    // A paint covers this pixel, so the mark survives only as long as nothing is repainted.
    SetPixel(first->dc, 7, 7, kMark);
    second = GetBarBackground();
    unchanged = GetPixel(second->dc, 7, 7);
    gdi::SetSysColor(COLOR_ACTIVECAPTION, 0x00000000);
    afterChange = GetPixel(GetBarBackground()->dc, 7, 7);
    // The repaint erased the mark, so it is set again to catch a second one. Writing through first
    // relies on a colour change repainting the same surface in place.
    SetPixel(first->dc, 7, 7, kMark);
    afterSecondCall = GetPixel(GetBarBackground()->dc, 7, 7);
    blackRow = GetPixel(first->dc, 100, 0);
    TearDownDispatch();
  });
  EXPECT_EQ(first, second);
  EXPECT_EQ(unchanged, kMark) << "no repaint without a change";
  EXPECT_NE(afterChange, kMark) << "a new caption colour repaints";
  EXPECT_EQ(afterSecondCall, kMark) << "one repaint per change";
  EXPECT_EQ(blackRow, 0x00000000u);
}

TEST_F(BarTest, BlackCaptionAfterARebuildIsPainted) {
  Boot("qvga", 0, 4);
  COLORREF top = 1, row = 0;
  RunOnPhone([&] {
    gdi::SetSysColor(COLOR_ACTIVECAPTION, 0x00000000);
    // Black is 0, which a comparison with a zeroed cache key would take for no change. The grey
    // gradient makes row 12 non-black, so a surface left at zero cannot pass as painted: 128 * 109
    // / 255 = 54, lowered to 53 (0x35) by the gradient end.
    gdi::SetSysColor(COLOR_GRADIENTACTIVECAPTION, 0x00808080);
    SetUpDispatch();
    top = GetPixel(BarBackground.surface.dc, 10, 0);
    row = GetPixel(BarBackground.surface.dc, 0, 12);
    TearDownDispatch();
  });
  EXPECT_EQ(top, 0x00000000u);
  // Row 12's edge: Mix(0, 0x00808080, 109) = 0x00363636 at a gradient's end.
  EXPECT_EQ(row, 0x00353535u);
}

TEST_F(BarTest, RebuildsOnAScreenSizeChange) {
  Boot("qvga");
  ScreenMetricsRecord after{};
  int width = 0, height = 0;
  size_t linesBefore = 0;
  COLORREF top = 0, topExpected = 1;
  std::vector<int> counts0, counts1;
  RunOnPhone([&] {
    SetUpDispatch();
    linesBefore = debugLines.size();
    // Taken while one bar surface exists. The later count is taken with only the new surface
    // expected, so equal counts mean the old DC and bitmap were released.
    counts0 = GdiCounts();
    GetBarBackground();  // same size: nothing
    // The screen turns: 320 x 240.
    kern::Config().screenWidth = 320;
    kern::Config().screenHeight = 240;
    GetBarBackground();
    after = ScreenMetrics;
    width = BarBackground.surface.width;
    height = BarBackground.surface.height;
    // Column 300 exists only on the 320 wide surface; on a bar still 240 wide GetPixel would
    // return CLR_INVALID.
    top = GetPixel(BarBackground.surface.dc, 300, 0);
    COLORREF cap = GetSysColor(COLOR_ACTIVECAPTION);
    topExpected = RGB((GetRValue(cap) + 1) / 3, (GetGValue(cap) + 1) / 3, (GetBValue(cap) + 1) / 3);
    counts1 = GdiCounts();
    TearDownDispatch();
  });
  EXPECT_EQ(linesBefore, 0u) << "nothing to delete on the first call";
  std::vector<std::string> deletes;
  // Read after the tear-down, so the count of two also requires that TearDownDispatch writes no
  // line starting with "Delete".
  for (const std::string& l : debugLines)
    if (l.rfind("Delete", 0) == 0) deletes.push_back(l);
  ASSERT_EQ(deletes.size(), 2u);
  // The DC goes before the bitmap, as GDI does not delete a bitmap still selected into a DC. Only
  // the fixed start of each line is compared; whatever follows it is ignored.
  EXPECT_EQ(deletes[0].substr(0, 14), "Delete DCBAR 1");
  EXPECT_EQ(deletes[1].substr(0, 15), "Delete BMPBAR 1");
  EXPECT_EQ(after.screenWidth, 320);
  EXPECT_EQ(after.screenHeight, 240);
  EXPECT_EQ(after.barHeight, 26);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 26);
  EXPECT_EQ(counts0, counts1) << "the old surface is gone";
  // The new surface is painted although the caption colour stayed.
  EXPECT_EQ(top, topExpected);
}

}  // namespace
}  // namespace drawtest
