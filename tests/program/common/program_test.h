// A bare phone for the program's unit tests: the kernel on the virtual
// clock and the screen and window manager, or with the registry (empty, in
// memory), the device and the shell too, booted with one of the device
// profiles. Test bodies run as the main thread of a process of their own,
// with the program's resources, as the program's code does; the host
// drives keys and time.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/config.h"
#include "kernel/kernel.h"
#include "tests/program/common/objects.h"

#include "draw/draw.h"

namespace programtest {

struct Profile {
  const char* name;  // kern::ApplyProfile name
  int width, height, barHeight;
};
extern const Profile kProfiles[2];  // qvga and sp176

// What a boot brings up besides the kernel, the screen and the window
// manager.
enum class Services { WindowsOnly, All };  // All: registry, device and shell too

struct PhoneSetup {
  const char* profile = "qvga";
  // Changes to the profile's configuration.
  std::function<void(kern::DeviceConfig*)> configure;
  Services services = Services::All;
  // The test process's executable.
  const char16_t* program = u"\\Windows\\programtest.exe";
};

class BarePhoneTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // Boots a fresh phone (shutting down one that runs).
  void BootPhone(const PhoneSetup& setup);
  // Starts the test process; its main thread runs body (after
  // ResetProgramState), and the process ends when body returns.
  DWORD Start(std::function<void()> body);
  // Runs the phone until the test process has ended (false on timeout).
  bool RunUntilDone(uint32_t timeoutMs = 60000);
  // Start and RunUntilDone in one; fails the test on a timeout.
  void RunOnPhone(std::function<void()> body, uint32_t timeoutMs = 60000);

  // Physical key events, as the front-end makes them (host side).
  static void Key(BYTE vk, bool down);
  static void KeyDown(BYTE vk) { Key(vk, true); }
  static void KeyUp(BYTE vk) { Key(vk, false); }
  // Down, ms of phone time, up.
  static void Press(BYTE vk, uint32_t ms = 60);
  // Lets phone time pass.
  static void Run(uint32_t ms);

  // Host side, after BootPhone: mounts an empty device folder of its own
  // (removed at the end) and makes the given device folders in it.
  void MountDeviceFolder(const std::vector<std::u16string>& folders);

  // The debug lines that contain text.
  int CountLines(const std::string& text) const {
    return programtest::CountLines(debugLines, text);
  }

  DWORD pid = 0;
  std::vector<std::string> debugLines;
  std::string deviceDir;  // the host folder MountDeviceFolder made
};

// ---------------------------------------------------------------- inside a body
// Every process-wide value of the program back to its value at process
// start.
void ResetProgramState();

// The shell's "tray" window stand-in, of the screen's width and that
// height, shown without activation.
HWND CreateTrayWindow(int height);

// Every pixel of a surface, as top-down B,G,R,X values (the PNG helpers'
// form).
std::vector<uint32_t> SurfacePixels(const DrawSurface* surface);

// ---------------------------------------------------------------- host side
// The screen area (x, y, width, height) as B,G,R,X values.
std::vector<uint32_t> ScreenArea(int x, int y, int width, int height);
// Golden images in tests/golden/<folder>/, compared exactly. With
// HALYARD_UPDATE_GOLDEN=1 they are written instead, with the font
// fingerprint beside them; under another fingerprint they are not
// comparable. Pixels are top-down B,G,R,X values (0x00RRGGBB).
bool GoldenComparable(const std::string& folder, std::string* why);
void ExpectGolden(const std::string& folder, const std::string& name, int width, int height,
                  const std::vector<uint32_t>& pixels);

}  // namespace programtest
