// A bare phone for the drawing kit's tests (the shared one of
// tests/program/common, without registry, device or shell): the kernel on
// the virtual clock, the screen and the window manager, booted with one of
// the device profiles. Test bodies run inside \Windows\drawtest.exe, as the
// program does, with the program's resources and a "tray" window standing
// in for the shell's.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/kernel.h"
#include "tests/program/common/program_test.h"

#include "draw/draw.h"

namespace drawtest {

using programtest::kProfiles;  // qvga and sp176
using programtest::Profile;
using programtest::ResetProgramState;
using programtest::ScreenArea;
using programtest::SurfacePixels;

class PhoneTest : public programtest::BarePhoneTest {
 protected:
  // Boots a fresh phone. smallIcon overrides the profile's small icon size.
  void Boot(const char* profile, int smallIcon = 0, uint32_t osMajor = 0);
  // Mounts an empty device folder of its own (removed at the end) and makes
  // the given device folders in it.
  void MountFolders(const std::vector<std::u16string>& folders) { MountDeviceFolder(folders); }
};

// ---------------------------------------------------------------- inside a body
// What a dispatch of the resident core sets up before popups draw: the
// shell's "tray" window (bottom edge = trayBottom, or the profile's tray
// height when 0), the screen DC, the four fonts (font size 0) and AlphaBlend.
void SetUpDispatch(int trayBottom = 0, bool alphaBlend = true);
void TearDownDispatch();
// GDI objects the calling process owns now: DC, bitmap, brush, pen, font.
inline std::vector<int> GdiCounts() {
  return programtest::ObjectCounts(kern::CurrentProcess(), programtest::kGdiKinds);
}
// A window of the test process (a stand-in owner or MainWindow).
HWND CreatePlainWindow(LPCWSTR title, int x, int y, int width, int height);
// Where the channels of a colour end up after a gradient fill (c * 255 / 256).
COLORREF GradientEnd(COLORREF colour);

// ---------------------------------------------------------------- host side
// Golden images in tests/golden/draw/ (see programtest::ExpectGolden).
inline bool GoldenComparable(std::string* why) { return programtest::GoldenComparable("draw", why); }
inline void ExpectGolden(const std::string& name, int width, int height,
                         const std::vector<uint32_t>& pixels) {
  programtest::ExpectGolden("draw", name, width, height, pixels);
}

}  // namespace drawtest
