// The plugin host on the whole phone: opened from the bar and from the
// command line, its paging, its keys and the volume keys.
#include "gdi/gdi.h"
#include "phone/phone.h"
#include "phone_scenario.h"
#include "program_fixture.h"
#include "plugins/plugins.h"

namespace plugtest {
namespace {

namespace hs = phone::harness;

class HostTest : public PhoneScenario {
 protected:
  // Home, then the key that opens a page from the bar.
  void Open(BYTE key, int page) {
    hs::Press(VK_LWIN);
    hs::Wait(1000);
    ASSERT_TRUE(BarShown());
    hs::Press(key);
    hs::Wait(400);
    ASSERT_EQ(Page(), page);
  }
};

TEST_F(HostTest, BarKeysOpenTheirPages) {
  Boot();
  struct Case {
    BYTE key;
    int page;
  } cases[] = {{VK_RETURN, PAGE_RESOURCES}, {VK_LEFT, PAGE_CLOCK}, {VK_RIGHT, PAGE_ABOUT}};
  for (const Case& c : cases) {
    Open(c.key, c.page);
    // The main window covers the bottom 8h rows while the host runs.
    RECT r = BarRect();
    EXPECT_EQ(r.top, 320 - 8 * 26);
    EXPECT_EQ(r.bottom, 320);
    EXPECT_EQ(Global<CaptionStateRecord>("CaptionState").pluginOpen, 1);
    hs::Press(VK_ESCAPE);
    hs::Wait(300);
    EXPECT_EQ(Page(), -1);
    EXPECT_EQ(Global<CaptionStateRecord>("CaptionState").pluginOpen, 0);
    // Back in the bar's place.
    r = BarRect();
    EXPECT_EQ(r.top, 320 - 26);
    EXPECT_EQ(r.bottom, 320);
    hs::Press(VK_ESCAPE);
    hs::Wait(300);
    ASSERT_FALSE(BarShown());
  }
}

TEST_F(HostTest, SoftKeysPageBothWaysAndNeverClose) {
  Boot();
  Open(VK_RETURN, PAGE_RESOURCES);
  hs::Press(VK_F1);
  hs::Wait(400);
  EXPECT_EQ(Page(), PAGE_CLOCK) << "left soft key on Resources";
  hs::Press(VK_F2);
  hs::Wait(400);
  EXPECT_EQ(Page(), PAGE_RESOURCES) << "right soft key on Clock";
  for (int expected : {1, 2, 3, 0, 1}) {
    hs::Press(VK_F2);
    hs::Wait(400);
    EXPECT_EQ(Page(), expected);
  }
  EXPECT_TRUE(BarShown());
}

TEST_F(HostTest, PagingSlidesTheBodyAndChangesTheTitleAtTheEnd) {
  Boot();
  Open(VK_RETURN, PAGE_RESOURCES);
  // The framed window at (11, 112), its title strip (5, 0, 213, 26) inside.
  auto title = [] { return ScreenArea(16, 112, 208, 26); };
  auto body = [] { return ScreenArea(17, 139, 206, 155); };
  std::vector<uint32_t> oldTitle = title(), oldBody = body();
  hs::Down(VK_F2);
  ASSERT_GE(WaitFor([&] { return Page() == PAGE_VOLUME; }, 100, 1), 0);
  uint64_t changed = NowMs();
  int bodySteps = 0;
  std::vector<uint32_t> lastBody = oldBody;
  while (title() == oldTitle && NowMs() - changed < 1000) {
    hs::Wait(1);
    std::vector<uint32_t> b = body();
    if (b != lastBody) ++bodySteps;
    lastBody = b;
  }
  hs::Up(VK_F2);
  // 50 steps of 5 ms: about a quarter of a second, the body moving meanwhile.
  EXPECT_GE(NowMs() - changed, 245u);
  EXPECT_LE(NowMs() - changed, 280u);
  EXPECT_GE(bodySteps, 40);
  EXPECT_NE(body(), oldBody);
}

TEST_F(HostTest, KeysPressedDuringTheSlideAreDiscarded) {
  Boot();
  Open(VK_RETURN, PAGE_RESOURCES);
  hs::Press(VK_F2);
  hs::Wait(50);
  hs::Press(VK_F2);  // ends while the first page change still slides
  hs::Wait(500);
  EXPECT_EQ(Page(), PAGE_VOLUME);
}

TEST_F(HostTest, VolumeKeysChangeByEightAndShowTheVolumePage) {
  Boot();
  ASSERT_EQ(Volume(), Level(60));
  Open(VK_RIGHT, PAGE_ABOUT);
  hs::Press(VK_F6);
  hs::Wait(500);
  EXPECT_EQ(Volume(), Level(68));
  EXPECT_EQ(Page(), PAGE_VOLUME);
  // On the volume page: 8 by the host, 2 by the page.
  hs::Press(VK_F6);
  hs::Wait(300);
  EXPECT_EQ(Volume(), Level(78));
  hs::Press(VK_F7);
  hs::Wait(300);
  EXPECT_EQ(Volume(), Level(68));
  EXPECT_EQ(Page(), PAGE_VOLUME);
  // Volume down from another page slides to the volume page as well.
  hs::Press(VK_F2);
  hs::Wait(400);
  ASSERT_EQ(Page(), PAGE_ABOUT);
  hs::Press(VK_F7);
  hs::Wait(500);
  EXPECT_EQ(Volume(), Level(60));
  EXPECT_EQ(Page(), PAGE_VOLUME);
}

TEST_F(HostTest, VolumePageKeysAndItsActionKey) {
  Boot();
  Open(VK_UP, PAGE_VOLUME);  // 62 %
  struct Step {
    BYTE key;
    int percent;
  } steps[] = {{VK_UP, 67}, {'2', 72}, {VK_DOWN, 67}, {'8', 62}, {VK_LEFT, 60},
               {'4', 58},   {VK_RIGHT, 60}, {'6', 62}};
  for (const Step& s : steps) {
    hs::Press(s.key);
    hs::Wait(200);
    EXPECT_EQ(Volume(), Level(s.percent)) << int(s.key);
    EXPECT_EQ(Page(), PAGE_VOLUME);
  }
  hs::Press(VK_RETURN);
  hs::Wait(300);
  EXPECT_EQ(Page(), -1);
  EXPECT_TRUE(BarShown());
}

TEST_F(HostTest, NavigationKeysCloseTheOtherPages) {
  Boot();
  struct Case {
    BYTE open;
    int page;
    BYTE key;
  } cases[] = {{VK_RETURN, PAGE_RESOURCES, VK_UP}, {VK_RETURN, PAGE_RESOURCES, '5'},
               {VK_RETURN, PAGE_RESOURCES, VK_RETURN}, {VK_RIGHT, PAGE_ABOUT, VK_LEFT},
               {VK_RIGHT, PAGE_ABOUT, '6'}, {VK_LEFT, PAGE_CLOCK, VK_DOWN},
               {VK_LEFT, PAGE_CLOCK, VK_RETURN}};
  for (const Case& c : cases) {
    Open(c.open, c.page);
    hs::Press(c.key);
    hs::Wait(300);
    EXPECT_EQ(Page(), -1) << "page " << c.page << " key " << int(c.key);
    EXPECT_TRUE(BarShown());
    hs::Press(VK_ESCAPE);
    hs::Wait(300);
    ASSERT_FALSE(BarShown());
  }
}

TEST_F(HostTest, HomeClosesHostAndBarBackOnlyTheHost) {
  Boot();
  std::vector<int> before = Counts();
  Open(VK_LEFT, PAGE_CLOCK);
  hs::Press(VK_ESCAPE);
  hs::Wait(300);
  EXPECT_EQ(Page(), -1);
  EXPECT_TRUE(BarShown());
  hs::Press(VK_RETURN);
  hs::Wait(400);
  ASSERT_EQ(Page(), PAGE_RESOURCES);
  hs::Press(VK_LWIN);
  hs::Wait(300);
  EXPECT_EQ(Page(), -1);
  EXPECT_FALSE(BarShown());
  EXPECT_EQ(Global<CaptionStateRecord>("CaptionState").pluginOpen, 0);
  // End closes both as well.
  Open(VK_RIGHT, PAGE_ABOUT);
  hs::Press(VK_F4);
  hs::Wait(300);
  EXPECT_EQ(Page(), -1);
  EXPECT_FALSE(BarShown());
  hs::Wait(100);
  EXPECT_EQ(Counts(), before);
}

TEST_F(HostTest, LosingTheForegroundClosesTheHostAndKeepsTheBar) {
  Boot();
  Open(VK_LEFT, PAGE_CLOCK);
  ASSERT_TRUE(hs::Launch(u"\\Windows\\notes.exe"));
  hs::Wait(300);
  EXPECT_EQ(Page(), -1);
  // The host puts the bar back in front; the bar goes on.
  EXPECT_TRUE(BarShown());
  EXPECT_EQ(Foreground(), Global<HWND>("MainWindow"));
}

TEST_F(HostTest, CommandLineOpensThePageAtOnce) {
  Boot();
  std::vector<int> before = Counts();
  struct Case {
    const char16_t* line;
    int page;
  } cases[] = {{u"-plugin=resource", 0}, {u"-plugin=volume", 1}, {u"-plugin=about", 2},
               {u"-plugin=clock", 3}};
  for (const Case& c : cases) {
    int ticks = Global<int>("ResourceRefreshTicks");
    ASSERT_TRUE(hs::Launch(u"\\Program Files\\Halyard\\halyard.exe", c.line));
    EXPECT_GE(WaitFor([&] { return Page() == c.page; }, 300, 1), 0) << hs::Utf8(c.line);
    // No key to wait for: the host ticks straight away.
    if (c.page == PAGE_RESOURCES) {
      EXPECT_GE(WaitFor([&] { return Global<int>("ResourceRefreshTicks") > ticks; }, 200, 1), 0);
    }
    if (c.page == PAGE_CLOCK) {
      int second = Global<int>("LastClockSecond");
      hs::Wait(1000);
      EXPECT_NE(Global<int>("LastClockSecond"), second);
    }
    hs::Wait(300);
    hs::Press(VK_ESCAPE);
    hs::Wait(300);
    EXPECT_EQ(Page(), -1);
    // Without the bar's key loop the bar closes with the host.
    EXPECT_FALSE(BarShown());
  }
  hs::Wait(100);
  EXPECT_EQ(Counts(), before);
}

TEST_F(HostTest, TheOpeningKeyIsWaitedForBeforeTheFirstTick) {
  Boot();
  hs::Press(VK_LWIN);
  hs::Wait(1000);
  int ticks = Global<int>("ResourceRefreshTicks");
  hs::Down(VK_RETURN);
  hs::Wait(1000);
  EXPECT_EQ(Page(), PAGE_RESOURCES);
  EXPECT_EQ(Global<int>("ResourceRefreshTicks"), ticks);
  hs::Up(VK_RETURN);
  EXPECT_GE(WaitFor([&] { return Global<int>("ResourceRefreshTicks") > ticks; }, 200, 1), 0);
  // The action key's repeats while it was held are discarded.
  hs::Wait(300);
  EXPECT_EQ(Page(), PAGE_RESOURCES);
}

TEST_F(HostTest, ResourcesRefreshAfterNinetyTicksAndTheClockResetsTheCount) {
  Boot();
  ASSERT_TRUE(hs::SetBattery(50, 0, 200));
  Open(VK_RETURN, PAGE_RESOURCES);
  const uint32_t* screen = gdi::ScreenPixels();
  std::vector<uint32_t> shown(screen + 112 * 240, screen + 294 * 240);
  // Not yet: the page waits its ticks before it reads the device again.
  ASSERT_TRUE(hs::SetBattery(60, 0, 200));
  hs::Wait(1000);
  EXPECT_EQ(std::vector<uint32_t>(screen + 112 * 240, screen + 294 * 240), shown);
  // About 60 ms per idle tick: the count passes 90 after about 5.5 s.
  EXPECT_GE(WaitFor([&] { return Global<int>("ResourceRefreshTicks") == RESOURCE_REFRESH_TICK; },
                    8000, 20),
            3500);
  // From then on every tick redraws: a new battery reading shows at once.
  std::vector<uint32_t> before(screen + 112 * 240, screen + 294 * 240);
  ASSERT_TRUE(hs::SetBattery(90, 1, 200));
  hs::Wait(200);
  std::vector<uint32_t> after(screen + 112 * 240, screen + 294 * 240);
  EXPECT_NE(before, after);
  // A visit to the Clock page sets the count back.
  hs::Press(VK_F1);
  hs::Wait(400);
  ASSERT_EQ(Page(), PAGE_CLOCK);
  EXPECT_EQ(Global<int>("ResourceRefreshTicks"), 0);
  hs::Press(VK_F2);
  hs::Wait(400);
  ASSERT_EQ(Page(), PAGE_RESOURCES);
  EXPECT_LT(Global<int>("ResourceRefreshTicks"), 10);
}

}  // namespace
}  // namespace plugtest
