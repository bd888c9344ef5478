// What the Start menu looks like: the root with each column selected, the
// pressed look, a folder list with its scroll bar, the item menu and the
// caption during a walk, at both profiles.
#include "phone/phone.h"
#include "startmenu_fixture.h"

namespace smtest {
namespace {

namespace hs = phone::harness;

class GoldenTest : public MenuScenario {
 protected:
  void Shot(const Profile& p, const std::string& name, int x, int y, int w, int h) {
    hs::Settle();
    std::string why;
    if (!programtest::GoldenComparable("startmenu", &why)) GTEST_SKIP() << why;
    programtest::ExpectGolden("startmenu", std::string(p.name) + "_" + name, w, h,
                              programtest::ScreenArea(x, y, w, h));
  }
};

TEST_F(GoldenTest, RootListItemMenuAndCaption) {
  for (const Profile& p : kProfiles) {
    Boot(p.name);
    ASSERT_TRUE(hs::SetClock({2026, 12, 18, 15, 59, 0}));
    ASSERT_TRUE(hs::FileMkdir(u"\\T"));
    for (int i = 1; i <= 20; ++i) {
      std::u16string name = u"\\T\\Note ";
      name += char16_t(u'A' + i - 1);
      ASSERT_TRUE(hs::FileWrite(name + u".txt", "x"));
    }
    ASSERT_TRUE(hs::FileMkdir(u"\\T\\Archive"));
    ASSERT_TRUE(hs::RegSetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qelvo\\Halyard", u"_CFG_QL1",
                                 u"\\T"));
    int h = p.barHeight, s = h / 5, wm = s + 7 * h, hm = 7 * h + 17;
    int top = p.height - h - hm;
    OpenMenu();
    Shot(p, "root_left", 0, top, wm, hm + h);
    Key(VK_RIGHT);
    Key(VK_UP);
    Shot(p, "root_right", 0, top, wm, hm + h);
    // Held down on the settings cell: the pressed look until it is let go.
    hs::Down(VK_RETURN);
    hs::Wait(300);
    Shot(p, "root_pressed", 0, top, wm, hm);
    hs::Up(VK_RETURN);
    hs::Wait(300);
    if (Menu().pressed) Key(VK_ESCAPE, 500);  // the settings menu the cell opened
    // Slot 1 walks \T: 21 entries, more than the rows.
    Key(VK_LEFT);
    while (Menu().selectedRow != 1) Key(VK_UP, 100);
    Key(VK_RETURN, 100);
    ASSERT_TRUE(WaitForList(u"\\T"));
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key('9');
    Shot(p, "list", 0, 0, p.width, p.height);
    Shot(p, "caption_walk", 0, p.height - h, p.width, h);
    Key(VK_F2, 500);
    Shot(p, "item_menu", 0, 0, p.width, p.height);
    Key(VK_ESCAPE, 500);
    Key(VK_F1, 500);
    Key(VK_ESCAPE, 500);
    hs::Shutdown();
  }
}

}  // namespace
}  // namespace smtest
