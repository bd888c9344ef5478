// The four pages under the page protocol: their answers, texts and
// pictures. Each test draws into a page surface as the host makes it.
#include <cmath>
#include <string>

#include "device/device.h"
#include "program_fixture.h"

#include "draw/antialias.h"

namespace plugtest {
namespace {

std::string Narrow(const WCHAR* s) {
  std::string out;
  for (; *s; ++s) out += *s < 0x80 ? char(*s) : '?';
  return out;
}

// Tinted green: the gauge's fill and the second hand (the tube, the frame,
// the marks and the other hands are grey).
bool Green(uint32_t px) {
  int r = px >> 16 & 0xFF, g = px >> 8 & 0xFF, b = px & 0xFF;
  return g > r && g > b;
}

class PagesTest : public ProgramTest {
 protected:
  void SetUp() override { Boot(); }
};

// ---------------------------------------------------------------- gauge

struct GaugePicture {
  int width, height;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[y * width + x]; }
};

class GaugeTest : public PagesTest {
 protected:
  // A gauge over the whole of a width x 20 surface.
  GaugePicture Gauge(int width, float percent) {
    GaugePicture g{width, 20, {}};
    RunOnPhone([&] {
      HDC screen = GetDC(nullptr);
      DrawSurface s;
      ASSERT_TRUE(CreateDrawSurface(screen, width, 20, &s));
      ReleaseDC(nullptr, screen);
      RECT r = {0, 0, width, 20};
      DrawGauge(&s, &r, percent);
      g.px = SurfacePixels(&s);
      DeleteDrawSurface(&s);
    });
    return g;
  }
  // The columns of the inner fill area (r.left + 2 ... r.right - 3) that
  // show green in the middle row.
  static int GreenColumns(const GaugePicture& g) {
    int n = 0;
    for (int x = 0; x < g.width; ++x) n += Green(g.at(x, 10));
    return n;
  }
};

TEST_F(GaugeTest, EmptyAndFull) {
  GaugePicture empty = Gauge(104, 0.0f);
  EXPECT_EQ(GreenColumns(empty), 0);
  for (uint32_t px : empty.px) EXPECT_FALSE(Green(px));
  // The frame starts in the frame colour at the top.
  EXPECT_EQ(empty.at(0, 0), Rgb(GetSysColor(COLOR_WINDOWFRAME)));
  // Out-of-range readings draw the empty or the full gauge, never beside it.
  EXPECT_EQ(Gauge(104, -20.0f).px, empty.px);
  EXPECT_EQ(Gauge(104, NAN).px, empty.px);

  GaugePicture full = Gauge(104, 100.0f);
  for (int y = 2; y < 18; ++y) {
    for (int x = 2; x < 102; ++x) EXPECT_TRUE(Green(full.at(x, y))) << x << "," << y;
    // The tube's own edge and the frame stay uncovered.
    EXPECT_FALSE(Green(full.at(1, y)));
    EXPECT_FALSE(Green(full.at(102, y)));
  }
  EXPECT_EQ(Gauge(104, 250.0f).px, full.px);
}

TEST_F(GaugeTest, FillWidthIsTruncated) {
  // 100 inner columns: 37.5 % fills 37 of them, 0.99 % none.
  EXPECT_EQ(GreenColumns(Gauge(104, 37.5f)), 37);
  EXPECT_EQ(GreenColumns(Gauge(104, 0.99f)), 0);
  EXPECT_EQ(GreenColumns(Gauge(104, 1.0f)), 1);
}

TEST_F(GaugeTest, NarrowFillsHaveNoSeam) {
  for (int fill = 1; fill <= 7; ++fill) {
    GaugePicture g = Gauge(104, float(fill));
    ASSERT_EQ(GreenColumns(g), fill);
    for (int y = 2; y < 18; ++y) {
      // Green falls from the left edge (inner colour) to the right (outer)
      // without a seam; wider fills peak in the middle.
      bool falling = true;
      for (int x = 3; x < 2 + fill; ++x)
        falling = falling && (g.at(x, y) >> 8 & 0xFF) <= (g.at(x - 1, y) >> 8 & 0xFF);
      if (fill <= 5)
        EXPECT_TRUE(falling) << "fill " << fill << " row " << y;
      else
        EXPECT_GT(g.at(2 + fill / 2, y) >> 8 & 0xFF, g.at(2, y) >> 8 & 0xFF)
            << "fill " << fill << " row " << y;
    }
  }
}

TEST_F(GaugeTest, PaleAtTheEdgesFullInTheMiddle) {
  GaugePicture g = Gauge(104, 100.0f);
  // The weight runs from 50 at the top and bottom rows to about 250 in the
  // middle: the middle row is the most saturated.
  auto red = [&](int y) { return int(g.at(2, y) >> 16 & 0xFF); };
  EXPECT_GT(red(2), red(9));
  EXPECT_GT(red(17), red(10));
}

// ---------------------------------------------------------------- resources

struct ResourceCase {
  int battery, ac, temp, fahrenheit;  // fahrenheit -1: no setting
  bool fails;
  const char* batteryText;
  const char* sourceText;
  const char* temperatureText;  // the degree sign shows as '?'
  int percent;
};

TEST_F(PagesTest, ResourceTexts) {
  const ResourceCase cases[] = {
      {42, 1, 250, -1, false, "Battery: 42%", "AC: Charging", "Temp: 25.0?C", 42},
      {42, 0, 250, 1, false, "Battery: 42%", "AC: Not Present", "Temp: 77.0?F", 42},
      {100, 2, 250, 2, false, "Battery: 100%", "AC: Backup Power", "Temp: 25.0?C", 100},
      {255, 255, 333, 0, false, "Battery: 0%", "AC: Unknown", "Temp: 33.3?C", 0},
      // A failed power call leaves the zeroed record.
      {80, 1, 250, -1, true, "Battery: 0%", "AC: Not Present", "Temp: 0.0?C", 0},
      {80, 1, 250, 1, true, "Battery: 0%", "AC: Not Present", "Temp: 32.0?F", 0},
  };
  for (const ResourceCase& c : cases) {
    ASSERT_TRUE(device::SetBattery(c.battery, c.ac, c.temp));
    device::SetPowerStatusFails(c.fails);
    ASSERT_TRUE(device::SetMemory(32768, 8192));
    ResourceTexts t{};
    RunOnPhone([&] {
      if (c.fahrenheit >= 0) WriteSettingDword(TEXT("_CFG_TEMPERATURE"), c.fahrenheit);
      ReadResourceTexts(&t);
    });
    SCOPED_TRACE(c.batteryText);
    EXPECT_EQ(Narrow(t.batteryText), c.batteryText);
    EXPECT_EQ(Narrow(t.sourceText), c.sourceText);
    EXPECT_EQ(Narrow(t.temperatureText), c.temperatureText);
    EXPECT_NE(std::u16string(t.temperatureText).find(u'\u00B0'), std::u16string::npos);
    EXPECT_EQ(t.batteryPercent, c.percent);
    // 32768 KB with 8192 KB free.
    EXPECT_EQ(Narrow(t.memoryText), "Memory: 75.00%");
    EXPECT_EQ(Narrow(t.kilobytesText), "Used: 24576 KB - Free: 8192 KB");
    EXPECT_FLOAT_EQ(t.memoryUsed, 75.0f);
  }
  device::SetPowerStatusFails(false);
  ASSERT_TRUE(device::SetMemory(65536, 1000));
  ResourceTexts t{};
  RunOnPhone([&] { ReadResourceTexts(&t); });
  EXPECT_EQ(Narrow(t.memoryText), "Memory: 98.47%");
  EXPECT_EQ(Narrow(t.kilobytesText), "Used: 64536 KB - Free: 1000 KB");
}

TEST_F(PagesTest, ResourcesRedrawsAfterNinetyIdleTicksUntilTheClockResetsIt) {
  std::vector<int> answers;
  int keyAnswer = -1, closeAnswer = -1, showAnswer = -1, afterClock = -1, counter = -1;
  RunOnPhone([&] {
    SetUpDispatch();
    DrawSurface s;
    RECT r;
    CreatePageSurface(&s, &r);
    int h = ScreenMetrics.barHeight;
    showAnswer = ResourcesPage(&s, &r, h, PAGE_EVENT_SHOW, 0);
    for (int i = 0; i < 93; ++i) answers.push_back(ResourcesPage(&s, &r, h, PAGE_EVENT_TICK, 0));
    counter = ResourceRefreshTicks;
    keyAnswer = ResourcesPage(&s, &r, h, PAGE_EVENT_KEY, PAGE_KEY_UP);
    closeAnswer = ResourcesPage(nullptr, nullptr, h, PAGE_EVENT_CLOSE, 0);
    ClockPage(&s, &r, h, PAGE_EVENT_SHOW, 0);
    afterClock = ResourcesPage(&s, &r, h, PAGE_EVENT_TICK, 0);
    DeleteDrawSurface(&s);
    TearDownDispatch();
  });
  EXPECT_EQ(showAnswer, PAGE_REDRAW);
  ASSERT_EQ(answers.size(), 93u);
  for (int i = 0; i < 90; ++i) EXPECT_EQ(answers[i], PAGE_KEEP) << "tick " << i + 1;
  // From the 91st idle tick on every tick redraws; the counter stays at 90.
  EXPECT_EQ(answers[90], PAGE_REDRAW);
  EXPECT_EQ(answers[92], PAGE_REDRAW);
  EXPECT_EQ(counter, RESOURCE_REFRESH_TICK);
  EXPECT_EQ(keyAnswer, PAGE_EXIT);
  EXPECT_EQ(closeAnswer, PAGE_EXIT);
  EXPECT_EQ(afterClock, PAGE_KEEP);
}

// ---------------------------------------------------------------- volume

struct VolumeCase {
  int startPercent;
  int keyEvent;  // 0: show
  int answer, percent;
};

TEST_F(PagesTest, VolumeKeys) {
  const VolumeCase cases[] = {
      {97, PAGE_KEY_RIGHT, PAGE_REDRAW, 99}, {99, PAGE_KEY_UP, PAGE_REDRAW, 100},
      {100, PAGE_KEY_UP, PAGE_REDRAW, 100},  {3, PAGE_KEY_DOWN, PAGE_REDRAW, 0},
      {50, PAGE_KEY_LEFT, PAGE_REDRAW, 48},  {0, PAGE_KEY_LEFT, PAGE_REDRAW, 0},
      {60, 0, PAGE_REDRAW, 60},              {60, PAGE_KEY_ACTION, PAGE_EXIT, 60},
  };
  for (const VolumeCase& c : cases) {
    // The level ChangeVolume itself writes for that per cent.
    ASSERT_TRUE(device::SetVolume(DWORD(c.startPercent * 655.35)));
    int answer = -1, tick = -1, close = -1, percent = -1;
    RunOnPhone([&] {
      SetUpDispatch();
      DrawSurface s;
      RECT r;
      CreatePageSurface(&s, &r);
      int h = ScreenMetrics.barHeight;
      answer = VolumePage(&s, &r, h, c.keyEvent ? PAGE_EVENT_KEY : PAGE_EVENT_SHOW, c.keyEvent);
      tick = VolumePage(&s, &r, h, PAGE_EVENT_TICK, 0);
      close = VolumePage(nullptr, nullptr, h, PAGE_EVENT_CLOSE, 0);
      percent = ChangeVolume(0);
      DeleteDrawSurface(&s);
      TearDownDispatch();
    });
    SCOPED_TRACE(testing::Message() << c.startPercent << "% key " << c.keyEvent);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(percent, c.percent);
    EXPECT_EQ(tick, PAGE_KEEP);
    EXPECT_EQ(close, PAGE_EXIT);
  }
}

// ---------------------------------------------------------------- about

TEST(AboutRowsTest, RowsStandBarHeightMinusAQuarterApart) {
  int tops[ABOUT_ROWS];
  AboutRowTops(20, tops);
  EXPECT_EQ(std::vector<int>(tops, tops + ABOUT_ROWS), (std::vector<int>{10, 30, 45, 60, 75}));
  AboutRowTops(26, tops);
  EXPECT_EQ(std::vector<int>(tops, tops + ABOUT_ROWS), (std::vector<int>{13, 39, 59, 79, 99}));
}

TEST_F(PagesTest, AboutShowsVersionAndBuildFromTheSettings) {
  std::string version, build, bareVersion, bareBuild;
  int show = -1, tick = -1, key = -1;
  RunOnPhone([&] {
    WCHAR v[ABOUT_TEXT_LENGTH], b[ABOUT_TEXT_LENGTH];
    ReadAboutVersionTexts(v, b);
    bareVersion = Narrow(v);
    bareBuild = Narrow(b);
    WriteSettingString(TEXT("Version"), TEXT("1.2"));
    WriteSettingString(TEXT("Version Build"), TEXT("0520"));
    ReadAboutVersionTexts(v, b);
    version = Narrow(v);
    build = Narrow(b);

    SetUpDispatch();
    DrawSurface s;
    RECT r;
    CreatePageSurface(&s, &r);
    int h = ScreenMetrics.barHeight;
    // Drawn, then answered with an exit that the host ignores for a show.
    show = AboutPage(&s, &r, h, PAGE_EVENT_SHOW, 0);
    tick = AboutPage(&s, &r, h, PAGE_EVENT_TICK, 0);
    key = AboutPage(&s, &r, h, PAGE_EVENT_KEY, PAGE_KEY_LEFT);
    DeleteDrawSurface(&s);
    TearDownDispatch();
  });
  EXPECT_EQ(version, "Version 1.2");
  EXPECT_EQ(build, "Build [0520]");
  EXPECT_EQ(bareVersion, "Version ");
  EXPECT_EQ(bareBuild, "Build []");
  EXPECT_EQ(show, PAGE_EXIT);
  EXPECT_EQ(tick, PAGE_KEEP);
  EXPECT_EQ(key, PAGE_EXIT);
}

// ---------------------------------------------------------------- clock

// The face of a qvga page surface (206 x 155, bar height 26).
struct Face {
  int cx = 102, cy = 77, d = 143, h = 26;
};

class ClockTest : public PagesTest {
 protected:
  struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> px, background;
    int answer = -1;
    uint32_t at(int x, int y) const { return px[y * width + x]; }
    bool untouched(int x, int y) const { return px[y * width + x] == background[y * width + x]; }
    // Polar position: degrees clockwise from twelve, radius in pixels.
    uint32_t polar(const Face& f, double degrees, double r) const {
      double a = degrees * M_PI / 180.0;
      return at(int(std::lround(f.cx + r * std::sin(a))), int(std::lround(f.cy - r * std::cos(a))));
    }
    bool polarUntouched(const Face& f, double degrees, double r) const {
      double a = degrees * M_PI / 180.0;
      return untouched(int(std::lround(f.cx + r * std::sin(a))),
                       int(std::lround(f.cy - r * std::cos(a))));
    }
  };
  Picture Draw(int hour, int minute, int second) {
    Picture p;
    RunOnPhone([&] {
      SetUpDispatch();
      SetTime(hour, minute, second);
      DrawSurface s;
      RECT r;
      CreatePageSurface(&s, &r);
      p.background = SurfacePixels(&s);
      p.answer = ClockPage(&s, &r, ScreenMetrics.barHeight, PAGE_EVENT_SHOW, 0);
      p.width = s.width;
      p.height = s.height;
      p.px = SurfacePixels(&s);
      DeleteDrawSurface(&s);
      TearDownDispatch();
    });
    return p;
  }
  static bool HandGrey(uint32_t px) {
    int r = px >> 16 & 0xFF, g = px >> 8 & 0xFF, b = px & 0xFF;
    return r == g && g == b && r <= 0x80;
  }
};

TEST_F(ClockTest, HandsAtThree) {
  Face f;
  Picture p = Draw(3, 0, 0);
  EXPECT_EQ(p.answer, PAGE_REDRAW);
  // The hour hand points right, the minute and second hands up (the second
  // hand on top).
  EXPECT_EQ(p.polar(f, 90, 12), 0x777777u);
  EXPECT_TRUE(HandGrey(p.polar(f, 90, 30)));
  EXPECT_TRUE(Green(p.polar(f, 0, 20)));
  EXPECT_TRUE(p.polarUntouched(f, 45, 30));
  EXPECT_TRUE(p.polarUntouched(f, 135, 30));
}

TEST_F(ClockTest, HourHandStepsEveryTwelveMinutes) {
  Face f;
  // 3:59: four 6-degree steps past 3; 3:12 one step; 3:11 none.
  struct Case {
    int minute, degrees;
    std::vector<int> clear;  // directions with no hand
  } cases[] = {{59, 114, {90, 138}}, {12, 96, {120}}, {11, 90, {114}}};
  for (const Case& c : cases) {
    Picture p = Draw(3, c.minute, 30);  // the second hand points down
    SCOPED_TRACE(c.minute);
    EXPECT_EQ(p.polar(f, c.degrees, 20), 0x777777u);
    for (int other : c.clear) EXPECT_TRUE(p.polarUntouched(f, other, 30)) << other;
  }
  Picture p59 = Draw(3, 59, 30);
  Picture p11 = Draw(3, 11, 30);
  EXPECT_TRUE(p59.polarUntouched(f, 90, 30));
  EXPECT_FALSE(p11.polarUntouched(f, 90, 30));
}

TEST_F(ClockTest, AfternoonHoursAreDrawnAsMorningOnes) {
  Picture afternoon = Draw(15, 30, 10);
  Picture morning = Draw(3, 30, 10);
  EXPECT_EQ(afternoon.px, morning.px);
  EXPECT_NE(Draw(4, 30, 10).px, morning.px);
}

TEST_F(ClockTest, QuarterMarksAreTwiceAsLongAsTheOtherHourMarks) {
  Face f;
  // 7:38:23 keeps the hands away from the marks measured here.
  Picture p = Draw(7, 38, 23);
  // Twelve o'clock: from the rim (y = 5) down to the inner end (y = 18), solid.
  for (int y = 5; y <= 18; ++y) EXPECT_EQ(p.at(f.cx, y), 0x444444u) << y;
  EXPECT_TRUE(p.untouched(f.cx, 4));
  EXPECT_TRUE(p.untouched(f.cx, 19));
  // Three, six and nine o'clock: h / 2 + 1 = 14 pixels each.
  int three = 0, six = 0, nine = 0;
  for (int i = 0; i < 20; ++i) {
    three += p.at(f.cx + 58 + i, f.cy) == 0x444444u;
    six += p.at(f.cx, f.cy + 58 + i) == 0x444444u;
    nine += p.at(f.cx - 58 - i, f.cy) == 0x444444u;
  }
  EXPECT_EQ(three, 14);
  EXPECT_EQ(six, 14);
  EXPECT_EQ(nine, 14);
  // The other hour marks reach only h / 4 in from the rim.
  for (int hour : {1, 2, 4, 5, 7, 8, 10, 11}) {
    EXPECT_FALSE(p.polarUntouched(f, 30 * hour, 68)) << hour;
    EXPECT_TRUE(p.polarUntouched(f, 30 * hour, 61)) << hour;
  }
  EXPECT_FALSE(p.polarUntouched(f, 0, 61));
  // The minute positions are single dots on whole pixels.
  for (int i : {1, 13, 29, 44, 59}) {
    POINT dot;
    DialPoint(&dot, f.cx, f.cy, f.d, f.d, 6 * i);
    EXPECT_EQ(p.at(dot.x, dot.y), 0x777777u) << i;
    EXPECT_TRUE(p.untouched(dot.x + 1, dot.y) && p.untouched(dot.x - 1, dot.y) &&
                p.untouched(dot.x, dot.y + 1) && p.untouched(dot.x, dot.y - 1))
        << i;
  }
}

TEST_F(ClockTest, RedrawsOncePerSecond) {
  std::vector<int> answers;
  int ticksAfterDraw = -1;
  RunOnPhone([&] {
    SetUpDispatch();
    SetTime(10, 0, 5);
    DrawSurface s;
    RECT r;
    CreatePageSurface(&s, &r);
    int h = ScreenMetrics.barHeight;
    ResourceRefreshTicks = 57;
    answers.push_back(ClockPage(&s, &r, h, PAGE_EVENT_TICK, 0));  // a new second
    ticksAfterDraw = ResourceRefreshTicks;
    answers.push_back(ClockPage(&s, &r, h, PAGE_EVENT_TICK, 0));  // the same second
    Sleep(400);
    answers.push_back(ClockPage(&s, &r, h, PAGE_EVENT_TICK, 0));
    Sleep(700);
    answers.push_back(ClockPage(&s, &r, h, PAGE_EVENT_TICK, 0));  // the next one
    // The show event always draws; close and keys never do.
    answers.push_back(ClockPage(&s, &r, h, PAGE_EVENT_SHOW, 0));
    answers.push_back(ClockPage(nullptr, nullptr, h, PAGE_EVENT_CLOSE, 0));
    answers.push_back(ClockPage(&s, &r, h, PAGE_EVENT_KEY, PAGE_KEY_ACTION));
    DeleteDrawSurface(&s);
    TearDownDispatch();
  });
  EXPECT_EQ(answers, (std::vector<int>{PAGE_REDRAW, PAGE_KEEP, PAGE_KEEP, PAGE_REDRAW, PAGE_REDRAW,
                                       PAGE_KEEP, PAGE_EXIT}));
  EXPECT_EQ(ticksAfterDraw, 0);
}

TEST_F(ClockTest, LeavesNoObjectBehind) {
  std::vector<int> before, after;
  RunOnPhone([&] {
    SetUpDispatch();
    SetTime(10, 10, 10);
    DrawSurface s;
    RECT r;
    CreatePageSurface(&s, &r);
    before = ObjectCounts();
    HGDIOBJ pen = GetCurrentObject(s.dc, OBJ_PEN);
    HGDIOBJ brush = GetCurrentObject(s.dc, OBJ_BRUSH);
    ClockPage(&s, &r, ScreenMetrics.barHeight, PAGE_EVENT_SHOW, 0);
    after = ObjectCounts();
    EXPECT_EQ(GetCurrentObject(s.dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(s.dc, OBJ_BRUSH), brush);
    DeleteDrawSurface(&s);
    TearDownDispatch();
  });
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace plugtest
