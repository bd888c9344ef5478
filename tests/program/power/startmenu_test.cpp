// The settings and power menus reached through the program's own Start
// menu, on the phone with the built program module resident (what a user
// runs).
#include <gtest/gtest.h>

#include "phone/harness.h"
#include "phone/phone.h"
#include "shell/shell.h"
#include "user/user.h"

namespace {

namespace h = phone::harness;

class ThroughTheStartMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    h::BootOptions options;
    options.moduleFile = h::BuiltModule();
    ASSERT_FALSE(options.moduleFile.empty()) << "the program module was not built";
    std::string error;
    ASSERT_TRUE(h::Boot(options, &error)) << error;
    h::Settle();
    ASSERT_NE(phone::FindProcess(u"halyard.exe"), 0u);
  }
  void TearDown() override {
    if (h::Booted()) h::Shutdown();
  }
  static void Key(BYTE vk, uint32_t waitMs = 400) {
    h::Press(vk);
    h::Wait(waitMs);
  }
  static std::vector<user::OpenMenuItem> Items(int depth, RECT* rect = nullptr) {
    std::vector<user::OpenMenuItem> items;
    phone::OnPhone([&] { items = user::OpenMenuItems(depth, rect); });
    return items;
  }
  // Home, then the left soft key: the Start menu is in front.
  static void OpenStartMenu() {
    Key(VK_LWIN, 1000);
    Key(VK_F1, 1000);
    ASSERT_TRUE(h::ExpectForeground(u"QELVO_HALYARD"));
  }
  static bool BoxInFront() {
    std::u16string cls;
    phone::OnPhone([&] {
      WCHAR name[64] = {};
      GetClassNameW(GetForegroundWindow(), name, 64);
      cls = name;
    });
    return cls.rfind(u"HYD_UNIQUE_", 0) == 0;
  }
};

TEST_F(ThroughTheStartMenu, NineOpensThePowerMenuAtThePowerCellAndBackKeepsTheStartMenu) {
  OpenStartMenu();
  Key('9');
  RECT r{};
  auto items = Items(0, &r);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].text, u"Lock Keypad");
  // The power cell's top (window top 95 + 6H + 11) and the frame's right edge.
  EXPECT_EQ(r.bottom, 262);
  EXPECT_EQ(r.right, 182);
  Key(VK_ESCAPE);
  EXPECT_TRUE(Items(0).empty());
  EXPECT_TRUE(h::ExpectForeground(u"QELVO_HALYARD")) << "the Start menu stays";
}

TEST_F(ThroughTheStartMenu, NoToTheRestartQuestionReturnsToTheStartMenuWithItsKeys) {
  OpenStartMenu();
  Key('9');
  Key('2', 800);
  ASSERT_TRUE(BoxInFront());
  Key(VK_F2, 800);  // NO
  EXPECT_TRUE(h::ExpectForeground(u"QELVO_HALYARD"));
  // Its keys work: the settings menu opens, Back, Back to the bar.
  Key('6');
  EXPECT_FALSE(Items(0).empty());
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  EXPECT_TRUE(h::ExpectWindow(u"QELVO_HALYARD", u"", h::WindowState::Visible));
}

TEST_F(ThroughTheStartMenu, ResetAnsweredNoKeepsTheStartMenuOpen) {
  ASSERT_TRUE(h::RegSetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qelvo\\Halyard", u"_CFG_QL0",
                              u"\\Windows\\notes.exe"));
  OpenStartMenu();
  Key('6');
  Key('4', 300);
  Key('4', 800);
  ASSERT_TRUE(BoxInFront());
  Key(VK_F2, 800);  // NO
  EXPECT_TRUE(h::ExpectForeground(u"QELVO_HALYARD"));
  EXPECT_TRUE(h::ExpectRegString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qelvo\\Halyard", u"_CFG_QL0",
                                 u"\\Windows\\notes.exe"));
}

TEST_F(ThroughTheStartMenu, LockKeypadClosesMenuAndBarAndLocks) {
  OpenStartMenu();
  Key('9');
  Key('1', 1000);
  EXPECT_TRUE(h::ExpectLocked(true));
  EXPECT_TRUE(h::ExpectForeground(u"KeyLock"));
  EXPECT_TRUE(h::ExpectWindow(u"QELVO_HALYARD", u"", h::WindowState::Hidden));
}

}  // namespace
