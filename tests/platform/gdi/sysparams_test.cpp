// System colours (the scheme, its changes, the brushes that follow them) and
// system metrics from the device configuration.
#include "gdi_fixture.h"

namespace {

// The flag only marks a value as an index, so a flagged index has to give the same colour as the
// bare one.
TEST_F(GdiTest, SmartphoneSchemeWithOrWithoutTheIndexFlag) {
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
  COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
  EXPECT_GT(GetBValue(caption), GetRValue(caption));  // blue
  EXPECT_GT(GetBValue(caption), GetGValue(caption));
  for (int i = 0; i <= 30; ++i)
    EXPECT_EQ(GetSysColor(i | SYS_COLOR_INDEX_FLAG), GetSysColor(i)) << i;
  // 31 is the first index past the range checked above, and it yields 0 instead of an error.
  EXPECT_EQ(GetSysColor(31), 0u);
  EXPECT_NE(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHTTEXT));
  EXPECT_EQ(GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_BTNSHADOW));
}

// The brush handle is fetched before the colours change, and the same handle must paint the new
// colour afterwards. The three pixels keep the stages apart, so an earlier fill cannot pass for a
// later one.
TEST_F(GdiTest, ChangedColoursReachTheSystemBrushes) {
  HBRUSH brush = GetSysColorBrush(COLOR_HIGHLIGHT);
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(GetSysColorBrush(COLOR_HIGHLIGHT), brush);  // one brush an index
  Canvas c(3, 1);
  RECT r{0, 0, 1, 1};
  FillRect(c.dc, &r, brush);
  EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_HIGHLIGHT));

  INT index = COLOR_HIGHLIGHT;
  COLORREF pink = RGB(250, 0, 128);
  ASSERT_TRUE(SetSysColors(1, &index, &pink));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), pink);
  RECT r1{1, 0, 2, 1};
  FillRect(c.dc, &r1, brush);
  EXPECT_EQ(c.At(1, 0), pink);
  LOGBRUSH lb{};
  GetObjectW(brush, sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, pink);

  // The script's `syscolor`, and the class-brush form (HBRUSH)(index + 1).
  ASSERT_TRUE(gdi::SetSysColor(COLOR_WINDOW, RGB(1, 2, 3)));
  RECT r2{2, 0, 3, 1};
  // The class-brush form adds 1 so that index 0 does not become a null handle.
  FillRect(c.dc, &r2, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
  EXPECT_EQ(c.At(2, 0), RGB(1, 2, 3));
  EXPECT_FALSE(gdi::SetSysColor(40, 0));
  // A colour given with the index flag follows the scheme too.
  SetTextColor(c.dc, COLOR_WINDOW | SYS_COLOR_INDEX_FLAG);
  // The brush keeps the index, not the colour of the moment: it is created while the highlight is
  // pink and must fill with the green that is set afterwards.
  HBRUSH flagged = CreateSolidBrush(COLOR_HIGHLIGHT | SYS_COLOR_INDEX_FLAG);
  pink = RGB(0, 200, 0);
  SetSysColors(1, &index, &pink);
  FillRect(c.dc, &r, flagged);
  EXPECT_EQ(c.At(0, 0), RGB(0, 200, 0));
  DeleteObject(flagged);
  // Drops the changes made through both SetSysColors and gdi::SetSysColor.
  gdi::ResetSysColors();
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
}

// The changed colour must not survive a shutdown and a new start within the same process. The
// kernel is left running again at the end, as the fixture had it.
TEST_F(GdiTest, ANewBootHasTheDefaultScheme) {
  gdi::SetSysColor(COLOR_MENU, RGB(9, 9, 9));
  kern::Shutdown();
  kern::Init(kern::ClockMode::Virtual);
  gdi::InitScreen();
  EXPECT_EQ(GetSysColor(COLOR_MENU), RGB(255, 255, 255));
}

struct MetricCase {
  const char* profile;
  // An index with no metric, such as 9999, is expected to give 0.
  int index;
  int expected;
};

class Metric : public GdiTest, public ::testing::WithParamInterface<MetricCase> {};

// The profile is written into the live configuration after start-up, so the metrics have to be
// read from there on each call. An unknown profile stops the case before it compares anything.
TEST_P(Metric, FromTheConfiguration) {
  ASSERT_TRUE(kern::ApplyProfile(GetParam().profile, &kern::Config()));
  EXPECT_EQ(GetSystemMetrics(GetParam().index), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, Metric,
    ::testing::Values(MetricCase{"qvga", SM_CXSCREEN, 240}, MetricCase{"qvga", SM_CYSCREEN, 320},
                      MetricCase{"sp176", SM_CXSCREEN, 176}, MetricCase{"sp176", SM_CYSCREEN, 220},
                      MetricCase{"qvga", SM_CXSMICON, 16}, MetricCase{"qvga", SM_CYSMICON, 16},
                      MetricCase{"qvga", SM_CXICON, 32}, MetricCase{"qvga", SM_CYICON, 32},
                      MetricCase{"qvga", SM_CXBORDER, 1}, MetricCase{"qvga", SM_CYBORDER, 1},
                      MetricCase{"qvga", SM_CXEDGE, 2}, MetricCase{"qvga", SM_CYCAPTION, 26},
                      MetricCase{"sp176", SM_CYCAPTION, 20}, MetricCase{"qvga", SM_CYMENU, 26},
                      MetricCase{"qvga", SM_CXVSCROLL, 13}, MetricCase{"qvga", SM_CYVSCROLL, 13},
                      MetricCase{"qvga", SM_MOUSEPRESENT, 0}, MetricCase{"qvga", 9999, 0}));

// One configuration field drives both the width and the height.
TEST_F(GdiTest, SmallIconSizeIsTheConfiguredOne) {
  kern::Config().smallIcon = 24;
  EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 24);
  EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), 24);
}

}  // namespace
