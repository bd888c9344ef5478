// Scenario tests on the whole phone with Halyard resident, driven on the
// virtual clock through the test harness. The program's process-wide values
// are read from its private module between runs.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "kernel/config.h"
#include "kernel/kernel.h"
#include "phone/harness.h"

namespace plugtest {

class PhoneScenario : public ::testing::Test {
 protected:
  void TearDown() override;

  // Boots the phone with the built module; fails the test when Halyard is
  // not resident afterwards.
  void Boot(const char* profile = "qvga",
            std::function<void(kern::DeviceConfig*)> configure = nullptr);

  // One of Halyard's process-wide values (an unmangled global).
  template <typename T>
  T& Global(const char* name) {
    void* p = kern::ProcessSymbol(halyard, name);
    EXPECT_NE(p, nullptr) << name;
    static T none{};
    return p ? *static_cast<T*>(p) : none;
  }
  // MainWindow shown (as the bar, or enlarged for the plugin host).
  bool BarShown();
  RECT BarRect();
  HWND Foreground();
  // The plugin host's current page, -1 while no host runs.
  int Page();
  // Halyard's objects: DC, bitmap, brush, pen, font, thread handle, window,
  // thread.
  std::vector<int> Counts();
  int MainThreadPriority();
  static uint64_t NowMs() { return kern::NowUs() / 1000; }
  // Waits in steps of stepMs until done() or timeoutMs passed; the phone
  // time waited, or -1 on timeout.
  int64_t WaitFor(const std::function<bool()>& done, uint32_t timeoutMs, uint32_t stepMs = 5);
  // The device level ChangeVolume writes for a per cent.
  static DWORD Level(int percent) { return DWORD(percent * 655.35); }
  DWORD Volume();
  int CountLines(const std::string& text) const;

  DWORD halyard = 0;
  std::vector<std::string> debugLines;
};

}  // namespace plugtest
