// The caption line and the toolbar in their looks, at both profiles, against
// golden images.
#include <cstring>

#include "phone_fixture.h"

namespace drawtest {
namespace {

class CaptionTest : public PhoneTest, public ::testing::WithParamInterface<Profile> {
 protected:
  void SetUp() override {
    std::string why;
    if (!GoldenComparable(&why)) GTEST_SKIP() << why;
    Boot(GetParam().name);
    // A fixed time for the middle of the caption: 9:41 AM.
    SYSTEMTIME t{};
    t.wYear = 2004;
    t.wMonth = 3;
    t.wDay = 15;
    t.wHour = 9;
    t.wMinute = 41;
    kern::SetWallClock(t);
  }

  // Draws one look on a bar surface and returns its pixels.
  std::vector<uint32_t> Draw(std::function<void(DrawSurface*)> draw) {
    std::vector<uint32_t> px;
    RunOnPhone([&] {
      SetUpDispatch();
      DrawSurface s;
      CreateDrawSurface(ScreenDC, ScreenMetrics.screenWidth, ScreenMetrics.barHeight, &s);
      std::vector<int> before = GdiCounts();
      draw(&s);
      EXPECT_EQ(GdiCounts(), before) << "every object made for the drawing is gone";
      px = SurfacePixels(&s);
      DeleteDrawSurface(&s);
      TearDownDispatch();
    });
    return px;
  }

  void Check(const std::string& look, const std::vector<uint32_t>& px) {
    const Profile& p = GetParam();
    ExpectGolden(std::string(p.name) + "_" + look, p.width, p.barHeight, px);
  }
};

TEST_P(CaptionTest, PlainWithTheTime) {
  Check("caption_plain", Draw([](DrawSurface* s) { DrawCaption(s); }));
}

TEST_P(CaptionTest, StartMenuOpen) {
  Check("caption_start", Draw([](DrawSurface* s) {
          CaptionState.startOpen = 1;
          DrawCaption(s);
        }));
}

TEST_P(CaptionTest, TaskMenuOpen) {
  Check("caption_task", Draw([](DrawSurface* s) {
          CaptionState.taskOpen = 1;
          DrawCaption(s);
        }));
}

TEST_P(CaptionTest, PluginPage) {
  Check("caption_plugin", Draw([](DrawSurface* s) {
          CaptionState.pluginOpen = 1;
          DrawCaption(s);
        }));
}

TEST_P(CaptionTest, PluginPageWithASoftKeyHeld) {
  // The glow and the sunken label follow the key while it is down.
  for (BYTE key : {BYTE(VK_F1), BYTE(VK_F2)}) {
    Check(key == VK_F1 ? "caption_plugin_prev_held" : "caption_plugin_next_held",
          Draw([key](DrawSurface* s) {
            CaptionState.pluginOpen = 1;
            keybd_event(key, 0, 0, 0);
            DrawCaption(s);
            keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
          }));
  }
}

TEST_P(CaptionTest, BrowsingTheRoot) {
  static BrowseState walk;
  std::memset(&walk, 0, sizeof(walk));
  walk.active = 1;
  std::vector<uint32_t> root = Draw([](DrawSurface* s) {
    CurrentBrowse = &walk;
    DrawCaption(s);
  });
  Check("caption_browse_root", root);
  Check("caption_browse_filemenu", Draw([](DrawSurface* s) {
          CurrentBrowse = &walk;
          CaptionState.fileMenuOpen = 1;
          DrawCaption(s);
        }));
  // A walk that is no longer active shows the plain caption.
  walk.active = 0;
  std::vector<uint32_t> inactive = Draw([](DrawSurface* s) {
    CurrentBrowse = &walk;
    DrawCaption(s);
  });
  EXPECT_EQ(inactive, Draw([](DrawSurface* s) { DrawCaption(s); }));
}

TEST_P(CaptionTest, BrowsingAFolder) {
  // The folder's display name from the shell, in place of the time.
  MountFolders({u"\\My Documents\\Letters"});
  static BrowseState walk;
  std::memset(&walk, 0, sizeof(walk));
  walk.active = 1;
  std::memcpy(walk.currentPath, u"\\My Documents\\Letters", sizeof(u"\\My Documents\\Letters"));
  Check("caption_browse_folder", Draw([](DrawSurface* s) {
          CurrentBrowse = &walk;
          DrawCaption(s);
        }));
}

TEST_P(CaptionTest, ToolbarLooks) {
  Check("toolbar_selected3", Draw([](DrawSurface* s) { DrawToolbar(s, 3, FALSE, FALSE); }));
  Check("toolbar_pressed1", Draw([](DrawSurface* s) { DrawToolbar(s, 1, TRUE, FALSE); }));
  // Nothing highlighted for an item that does not exist.
  std::vector<uint32_t> none = Draw([](DrawSurface* s) { DrawToolbar(s, 7, FALSE, FALSE); });
  Check("toolbar_none", none);
  EXPECT_EQ(none, Draw([](DrawSurface* s) { DrawToolbar(s, -1, TRUE, FALSE); }));
  // Button 0 latched by the Shift latch, 5 by the navigation key mode,
  // "More" pressed.
  Check("toolbar_latched", Draw([](DrawSurface* s) {
          KeyModeActive = 1;
          TextMode = 0;
          DrawToolbar(s, 6, TRUE, TRUE);
        }));
  Check("toolbar_more", Draw([](DrawSurface* s) {
          KeyModeActive = 1;
          TextMode = 1;
          DrawToolbar(s, 6, FALSE, FALSE);
        }));
}

INSTANTIATE_TEST_SUITE_P(Profiles, CaptionTest, ::testing::ValuesIn(kProfiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace drawtest
