// Golden images of the toolbar over Notes in each of its looks and of the
// multitap rows (letters in both cases, the two symbol rows in both
// halves, a highlighted place), at both profiles: the top of the screen
// down to Notes' text, the toolbar or row above Notes' heading.
// HALYARD_UPDATE_GOLDEN=1 writes them into tests/golden/toolbar/.
#include "toolbar_fixture.h"

#include "phone/phone.h"
#include "tests/program/common/program_test.h"

namespace tbtest {
namespace {

struct ProfileSize {
  const char* name;
  int width, barHeight;
};

void PrintTo(const ProfileSize& p, std::ostream* os) { *os << p.name; }

class ToolbarGoldenTest : public ToolbarTest, public ::testing::WithParamInterface<ProfileSize> {
 protected:
  void Shot(const std::string& look) {
    hs::Settle();
    const ProfileSize& p = GetParam();
    // Down to Notes' text, whose caret blinks.
    int height = 0;
    phone::OnPhone([&] {
      RECT r{};
      GetWindowRect(GetWindow(FindWindowW(u"Notes", nullptr), GW_CHILD), &r);
      height = r.top;
    });
    ASSERT_GT(height, p.barHeight);
    programtest::ExpectGolden("toolbar", std::string(p.name) + "_" + look, p.width, height,
                              ScreenTop(p.width, height));
  }
  void Keys(const char* keys) {
    for (const char* k = keys; *k; ++k) Tap(*k == 'S' ? VK_F8 : uint8_t(*k));
  }
  void SetUp() override {
    std::string why;
    if (!programtest::GoldenComparable("toolbar", &why)) GTEST_SKIP() << why;
    BootWithNotes(u"Dear diary", GetParam().name);
  }
};

TEST_P(ToolbarGoldenTest, TheToolbarOverNotes) {
  OpenToolbar();
  Shot("toolbar");  // Copy selected
  hs::Down('2');
  hs::Wait(50);
  Shot("toolbar_pressed");
  hs::Up('2');
  hs::Wait(300);
  OpenToolbar();
  for (int i = 0; i < 5; ++i) Tap(VK_RIGHT, 100);
  Shot("toolbar_more");
  Tap('1');  // the Shift latch
  OpenToolbar();
  Shot("toolbar_shift");
  Tap('1');
  OpenToolbar();
  Tap('5');  // the text key mode
  OpenToolbar();
  Shot("toolbar_text");
  Tap('6');  // over to the navigation key mode
  OpenToolbar();
  Shot("toolbar_navigation");
  Tap(VK_ESCAPE);
}

TEST_P(ToolbarGoldenTest, TheMultitapRows) {
  OpenToolbar();
  Tap('5');
  Tap('2');
  Shot("multitap_lower");
  Tap(VK_F8);
  Shot("multitap_upper");
  hs::Down('3');
  hs::Wait(50);
  Shot("multitap_upper_typed");  // C highlighted while its key is down
  hs::Up('3');
  hs::Wait(150);
  Tap('0');
  Shot("multitap_digits");
  Tap(VK_F8);
  Shot("multitap_digits_upper");
  Tap(VK_ESCAPE);
  Tap('1');
  Shot("multitap_punctuation");
  Tap(VK_F8);
  Shot("multitap_punctuation_upper");
  Tap(VK_ESCAPE);
  Tap('5');
  Shot("multitap_tab");
  Tap(VK_ESCAPE);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ToolbarGoldenTest,
                         ::testing::Values(ProfileSize{"qvga", 240, 26}, ProfileSize{"sp176", 176, 20}),
                         [](const ::testing::TestParamInfo<ProfileSize>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tbtest
