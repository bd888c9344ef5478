// A bare phone for the drawing kit's tests: the kernel on the virtual clock,
// the screen and the window manager, booted with one of the device profiles.
// Test bodies run inside a process of their own, as the program does, with
// the program's resources and a "tray" window standing in for the shell's.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/kernel.h"

#include "draw/draw.h"

namespace drawtest {

struct Profile {
  const char* name;  // kern::ApplyProfile name
  int width, height, barHeight;
};
extern const Profile kProfiles[2];  // qvga and sp176

class PhoneTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // Boots a fresh phone. smallIcon overrides the profile's small icon size.
  void Boot(const char* profile, int smallIcon = 0, uint32_t osMajor = 0);
  // Mounts an empty device folder of its own (removed at the end) and makes
  // the given device folders in it.
  void MountFolders(const std::vector<std::u16string>& folders);
  // Starts a process whose main thread runs body; the process ends when it
  // returns. Returns the process id.
  DWORD Start(std::function<void()> body);
  // Runs the phone until the process of Start has ended (false on timeout).
  bool RunUntilDone(uint32_t timeoutMs = 60000);
  // Start and RunUntilDone in one; fails the test on a timeout.
  void RunOnPhone(std::function<void()> body, uint32_t timeoutMs = 60000);

  DWORD pid = 0;
  std::vector<std::string> debugLines;
  std::string deviceDir;
};

// ---------------------------------------------------------------- inside a body
// The program's process-wide state back to its values at process start.
void ResetProgramState();
// What a dispatch of the resident core sets up before popups draw: the
// shell's "tray" window (bottom edge = trayBottom, or the profile's tray
// height when 0), the screen DC, the four fonts (font size 0) and AlphaBlend.
void SetUpDispatch(int trayBottom = 0, bool alphaBlend = true);
void TearDownDispatch();
// Every pixel of a surface, as top-down B,G,R,X values (PNG helpers' form).
std::vector<uint32_t> SurfacePixels(const DrawSurface* surface);
// GDI objects the calling process owns now: DC, bitmap, brush, pen, font.
std::vector<int> GdiCounts();
// A window of the test process (a stand-in owner or MainWindow).
HWND CreatePlainWindow(LPCWSTR title, int x, int y, int width, int height);
// Where the channels of a colour end up after a gradient fill (c * 255 / 256).
COLORREF GradientEnd(COLORREF colour);

// ---------------------------------------------------------------- host side
// The screen area (x, y, width, height) as B,G,R,X values.
std::vector<uint32_t> ScreenArea(int x, int y, int width, int height);
// Golden images in tests/golden/draw/, compared exactly. With
// HALYARD_UPDATE_GOLDEN=1 they are written instead, with the font
// fingerprint beside them; under another fingerprint they are not comparable.
bool GoldenComparable(std::string* why);
void ExpectGolden(const std::string& name, int width, int height,
                  const std::vector<uint32_t>& pixels);

}  // namespace drawtest
