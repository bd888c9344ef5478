// The bar background: screen measures, the cache and its rows.
#include <algorithm>

#include "gdi/gdi.h"
#include "kernel/config.h"
#include "phone_fixture.h"

namespace drawtest {
namespace {

struct RowCase {
  int barHeight, screenHeight, row, edge, centre;
};

TEST(BarRowWeightsTest, UpperAndLowerBands) {
  const RowCase cases[] = {
      // H 26 on 240 x 320: t = 11.
      {26, 320, 0, 243, 120},
      {26, 320, 10, 125, 192},
      {26, 320, 11, 110, 240},
      {26, 320, 25, 105, 234},
      // H 20 on 176 x 220: t = 8.
      {20, 220, 0, 238, 120},
      {20, 220, 7, 125, 190},
      {20, 220, 8, 110, 240},
      {20, 220, 19, 104, 233},
      // H 24, t = 10: (i + 1) x (inv x 130) in this order matters here.
      {24, 320, 2, 216, 136},
      {24, 320, 3, 203, 144},
  };
  for (const RowCase& c : cases) {
    int edge = -1, centre = -1;
    BarRowWeights(c.row, c.barHeight, c.screenHeight, &edge, &centre);
    EXPECT_EQ(edge, c.edge) << "H " << c.barHeight << " row " << c.row;
    EXPECT_EQ(centre, c.centre) << "H " << c.barHeight << " row " << c.row;
  }
}

class BarTest : public PhoneTest {};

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
    DeleteDrawSurface(&BarBackground.surface);
  });
  EXPECT_EQ(withTray.screenWidth, 240);
  EXPECT_EQ(withTray.screenHeight, 320);
  EXPECT_EQ(withTray.barHeight, 30);
  EXPECT_EQ(width, 240);
  EXPECT_EQ(height, 30);
  EXPECT_EQ(withoutTray.barHeight, 26);  // the caption height stands in
}

// Every row but the first: the edge colour at x 0 and the centre colour from
// the middle on, both as a gradient's end points carry them.
void ExpectRows(const std::vector<uint32_t>& bar, int width, int barHeight, int screenHeight,
                COLORREF colour) {
  int half = (width + 1) / 2;
  for (int i = 1; i < barHeight; ++i) {
    int edge, centre;
    BarRowWeights(i, barHeight, screenHeight, &edge, &centre);
    EXPECT_EQ(bar[i * width], Px(GradientEnd(MixColor(0, colour, edge)))) << "row " << i;
    EXPECT_EQ(bar[i * width + half], Px(GradientEnd(MixColor(255, colour, centre))))
        << "row " << i;
  }
}

TEST_F(BarTest, RowsAndTheDarkTopRow) {
  for (const Profile& p : kProfiles) {
    SCOPED_TRACE(p.name);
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
    ASSERT_EQ(bar.size(), size_t(p.width) * p.barHeight);
    EXPECT_EQ(index, COLOR_ACTIVECAPTION | SYS_COLOR_INDEX_FLAG);
    // (0 + 1) / 3, (0x50 + 1) / 3, (0xA0 + 1) / 3.
    for (int x = 0; x < p.width; ++x) ASSERT_EQ(bar[x], Px(0x00351B00)) << "x " << x;
    ExpectRows(bar, p.width, p.barHeight, p.height, 0x00A05000);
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
    afterGradientChange = SurfacePixels(GetBarBackground());
    TearDownDispatch();
  });
  EXPECT_EQ(index, COLOR_GRADIENTACTIVECAPTION | SYS_COLOR_INDEX_FLAG);
  EXPECT_EQ(bar[0], Px(0x00351B00));  // the top row still from the caption colour
  ExpectRows(bar, 240, 26, 320, 0x00208040);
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
    SetPixel(first->dc, 7, 7, kMark);
    second = GetBarBackground();
    unchanged = GetPixel(second->dc, 7, 7);
    gdi::SetSysColor(COLOR_ACTIVECAPTION, 0x00000000);
    afterChange = GetPixel(GetBarBackground()->dc, 7, 7);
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
    gdi::SetSysColor(COLOR_GRADIENTACTIVECAPTION, 0x00808080);
    SetUpDispatch();
    top = GetPixel(BarBackground.surface.dc, 10, 0);
    row = GetPixel(BarBackground.surface.dc, 0, 12);
    TearDownDispatch();
  });
  EXPECT_EQ(top, 0x00000000u);
  EXPECT_EQ(row, GradientEnd(MixColor(0, 0x00808080, 109)));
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
    counts0 = GdiCounts();
    GetBarBackground();  // same size: nothing
    // The screen turns: 320 x 240.
    kern::Config().screenWidth = 320;
    kern::Config().screenHeight = 240;
    GetBarBackground();
    after = ScreenMetrics;
    width = BarBackground.surface.width;
    height = BarBackground.surface.height;
    top = GetPixel(BarBackground.surface.dc, 300, 0);
    COLORREF cap = GetSysColor(COLOR_ACTIVECAPTION);
    topExpected = RGB((GetRValue(cap) + 1) / 3, (GetGValue(cap) + 1) / 3, (GetBValue(cap) + 1) / 3);
    counts1 = GdiCounts();
    TearDownDispatch();
  });
  EXPECT_EQ(linesBefore, 0u) << "nothing to delete on the first call";
  std::vector<std::string> deletes;
  for (const std::string& l : debugLines)
    if (l.rfind("Delete", 0) == 0) deletes.push_back(l);
  ASSERT_EQ(deletes.size(), 2u);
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
