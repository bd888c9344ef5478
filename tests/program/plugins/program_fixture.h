// A small phone for the plugin pages', the host's and the bar's tests with
// the program's code linked in: the kernel on the virtual clock, an empty
// registry, the device, the screen, the window manager and the shell,
// booted with one of the device profiles. Test bodies run as the main
// thread of a process of their own with the program's resources, as the
// program's code does; the host drives keys and time.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/config.h"
#include "kernel/kernel.h"

#include "core/halyard.h"
#include "draw/draw.h"
#include "plugins/plugins.h"

namespace plugtest {

struct Profile {
  const char* name;  // kern::ApplyProfile name
  int width, height, barHeight;
};
extern const Profile kProfiles[2];  // qvga and sp176

class ProgramTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // A fresh phone; configure changes the profile's configuration.
  void Boot(const char* profile = "qvga",
            std::function<void(kern::DeviceConfig*)> configure = nullptr);
  // Starts the test process; its main thread runs body.
  DWORD Start(std::function<void()> body);
  bool RunUntilDone(uint32_t timeoutMs = 120000);
  void RunOnPhone(std::function<void()> body, uint32_t timeoutMs = 120000);
  bool Alive() const { return pid != 0 && kern::ProcessAlive(pid); }

  // Physical key events, as the front-end makes them (host side).
  static void KeyDown(BYTE vk);
  static void KeyUp(BYTE vk);
  // Down, ms of phone time, up.
  static void Press(BYTE vk, uint32_t ms = 60);

  int CountLines(const std::string& text) const;

  DWORD pid = 0;
  std::vector<std::string> debugLines;
};

// ---------------------------------------------------------------- inside a body
// Every process-wide value of the program back to its value at start.
void ResetProgramState();
// What start-up and a dispatch set up before a bar or page runs: a "tray"
// window of the profile's height, MainWindow (hidden), the screen and
// window DCs, the four fonts, AlphaBlend (or none) and the bar background.
void SetUpDispatch(bool alphaBlend = true);
// Releases what SetUpDispatch made (MainWindow and the tray included).
void TearDownDispatch();
// A page surface (8h - 2) x (6h - 1) filled as the host fills it, with
// FontSet font 1 selected; rect receives (0, 0, width, height).
void CreatePageSurface(DrawSurface* surface, RECT* rect);
// Every pixel of a surface as top-down 0x00RRGGBB values.
std::vector<uint32_t> SurfacePixels(const DrawSurface* surface);
// Objects the calling process owns now: DC, bitmap, brush, pen, font,
// thread handle, window.
std::vector<int> ObjectCounts();
// Sets the phone's wall clock (inside the phone).
void SetTime(int hour, int minute, int second);
// COLORREF as 0x00RRGGBB.
inline uint32_t Rgb(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

// ---------------------------------------------------------------- host side
// The screen area (x, y, width, height) as 0x00RRGGBB values.
std::vector<uint32_t> ScreenArea(int x, int y, int width, int height);
// Golden images in tests/golden/plugins/, compared exactly. With
// HALYARD_UPDATE_GOLDEN=1 they are written instead, with the font
// fingerprint beside them; under another fingerprint they are not
// comparable.
bool GoldenComparable(std::string* why);
void ExpectGolden(const std::string& name, int width, int height,
                  const std::vector<uint32_t>& pixels);

}  // namespace plugtest
