// Golden images of the phone's own screens, compared exactly: the booted
// phone (tray and home screen) at both profiles, the tray with a
// notification icon and the charger, the call screens and the alert.
// HALYARD_UPDATE_GOLDEN=1 writes them (and the font fingerprint beside
// them); under other fonts they are reported as not comparable.
#include "screen_fixture.h"

namespace screentest {
namespace {

class Golden : public ScreenTest {};

TEST_F(Golden, TheBootedPhone) {
  for (const char* profile : {"qvga", "sp176"}) {
    SCOPED_TRACE(profile);
    Boot(profile, {2007, 5, 21, 15, 59, 0}, 80, 0);
    ExpectGolden(std::string(profile) + "_home");
    h::Shutdown();
  }
}

TEST_F(Golden, TheTrayWithAnIconOnTheCharger) {
  h::RegisterTestProgram(u"\\Windows\\icon.exe", NotifierMain);
  Boot("qvga", {2007, 12, 3, 9, 5, 0}, 35, 1);
  ASSERT_CHECK(h::Launch(u"\\Windows\\icon.exe"));
  ExpectGolden("qvga_tray_icon_charging");
}

TEST_F(Golden, TheCallScreens) {
  Boot();
  ASSERT_CHECK(h::Launch(u"\\Windows\\cdial.exe", u"5551234"));
  h::Press(VK_TTALK);
  ExpectGolden("qvga_calling");
  h::Wait(3000 + 65000);
  ExpectGolden("qvga_call_1m05");
  h::Press(VK_TEND);
  ASSERT_CHECK(h::Call(true));
  ExpectGolden("qvga_incoming");
}

TEST_F(Golden, TheAlert) {
  for (const char* profile : {"qvga", "sp176"}) {
    SCOPED_TRACE(profile);
    Boot(profile);
    ASSERT_CHECK(h::Launch(u"\\Windows\\alert.exe", u"The battery is low. Connect the charger soon."));
    ExpectGolden(std::string(profile) + "_alert");
    h::Shutdown();
  }
}

}  // namespace
}  // namespace screentest
