// A bare phone for the resident core's unit tests: the kernel on the
// virtual clock, an empty registry in memory, the device, the screen, the
// window manager and the shell. Test bodies run as the main thread of a
// process of their own (\Windows\coretest.exe), with the program's
// resources, as the program's code does; the host drives keys and time.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/config.h"
#include "kernel/kernel.h"

#include "core/halyard.h"

namespace coretest {

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the test process; its main thread runs body, and the process
  // ends when body returns.
  DWORD Start(std::function<void()> body);
  // Runs the phone until the test process has ended (false on timeout).
  bool RunUntilDone(uint32_t timeoutMs = 60000);
  void RunOnPhone(std::function<void()> body, uint32_t timeoutMs = 60000);

  // A physical key event, as the front-end makes it (host side).
  static void KeyDown(BYTE vk);
  static void KeyUp(BYTE vk);
  // Lets phone time pass.
  static void Run(uint32_t ms);

  // The debug lines that contain text.
  int CountLines(const std::string& text) const;

  DWORD pid = 0;
  std::vector<std::string> debugLines;
  // Changes to the qvga profile for the next SetUp.
  std::function<void(kern::DeviceConfig*)> configure;
};

// The core's process-wide state back to its values at process start.
void ResetProgramState();

// A second program for the tests: its main thread runs body.
DWORD StartProgram(const char16_t* path, std::function<void()> body);

}  // namespace coretest
