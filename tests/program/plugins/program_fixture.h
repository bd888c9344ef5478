// A small phone for the plugin pages', the host's and the bar's tests with
// the program's code linked in (the shared one of tests/program/common, with
// the registry, the device and the shell), booted with one of the device
// profiles. Test bodies run as the main thread of \Windows\plugtest.exe
// with the program's resources, as the program's code does; the host drives
// keys and time.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/config.h"
#include "kernel/kernel.h"
#include "tests/program/common/program_test.h"

#include "core/halyard.h"
#include "draw/draw.h"
#include "plugins/plugins.h"

namespace plugtest {

using programtest::kProfiles;  // qvga and sp176
using programtest::Profile;
using programtest::ResetProgramState;
using programtest::ScreenArea;
using programtest::SurfacePixels;

class ProgramTest : public programtest::BarePhoneTest {
 protected:
  // A fresh phone; configure changes the profile's configuration.
  void Boot(const char* profile = "qvga",
            std::function<void(kern::DeviceConfig*)> configure = nullptr);
  // The pages and the host take longer than the kit's default allows.
  bool RunUntilDone(uint32_t timeoutMs = 120000) { return BarePhoneTest::RunUntilDone(timeoutMs); }
  void RunOnPhone(std::function<void()> body, uint32_t timeoutMs = 120000) {
    BarePhoneTest::RunOnPhone(std::move(body), timeoutMs);
  }
  bool Alive() const { return pid != 0 && kern::ProcessAlive(pid); }
};

// ---------------------------------------------------------------- inside a body
// What start-up and a dispatch set up before a bar or page runs: a "tray"
// window of the profile's height, MainWindow (hidden), the screen and
// window DCs, the four fonts, AlphaBlend (or none) and the bar background.
void SetUpDispatch(bool alphaBlend = true);
// Releases what SetUpDispatch made (MainWindow and the tray included).
void TearDownDispatch();
// A page surface (8h - 2) x (6h - 1) filled as the host fills it, with
// FontSet font 1 selected; rect receives (0, 0, width, height).
void CreatePageSurface(DrawSurface* surface, RECT* rect);
// Objects the calling process owns now: DC, bitmap, brush, pen, font,
// thread handle, window.
inline std::vector<int> ObjectCounts() {
  return programtest::ObjectCounts(kern::CurrentProcess(), programtest::kDispatchKinds);
}
// Sets the phone's wall clock (inside the phone).
void SetTime(int hour, int minute, int second);
// COLORREF as 0x00RRGGBB.
inline uint32_t Rgb(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

// ---------------------------------------------------------------- host side
// Golden images in tests/golden/plugins/ (see programtest::ExpectGolden).
inline bool GoldenComparable(std::string* why) {
  return programtest::GoldenComparable("plugins", why);
}
inline void ExpectGolden(const std::string& name, int width, int height,
                         const std::vector<uint32_t>& pixels) {
  programtest::ExpectGolden("plugins", name, width, height, pixels);
}

}  // namespace plugtest
