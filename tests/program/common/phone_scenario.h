// Scenario tests on the whole phone with Halyard resident, driven on the
// virtual clock through the test harness: the phone booted with the built
// module (or with the program linked into the test, started from
// \Windows\StartUp), Halyard's process and its process-wide values, its
// objects, the debug lines, keys and waits on the phone's time.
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
#include "tests/program/common/objects.h"

namespace programtest {

// How a scenario boots.
struct ScenarioSetup {
  const char* profile = "qvga";
  // Changes to the profile's configuration.
  std::function<void(kern::DeviceConfig*)> configure;
  // Boot with the built program module; without it, the phone's own
  // start-up starts whatever program was registered for the resident path.
  bool builtModule = true;
  // The resident's executable, as FindProcess takes it.
  const char16_t* resident = u"halyard.exe";
  // Collect the debug lines from before the boot on (else from after it).
  bool linesFromBoot = false;
  // Runs after the boot, before the phone settles.
  std::function<void()> afterBoot;
};

class PhoneScenario : public ::testing::Test {
 protected:
  void TearDown() override;

  // Boots the phone with the built module; fails the test when Halyard is
  // not resident afterwards.
  void Boot(const char* profile = "qvga",
            std::function<void(kern::DeviceConfig*)> configure = nullptr);
  void Boot(const ScenarioSetup& setup);

  // One of Halyard's process-wide values (an unmangled global).
  template <typename T>
  T& Global(const char* name) {
    T* p = ProcessGlobal<T>(halyard, name);
    EXPECT_NE(p, nullptr) << name;
    static T none{};
    return p ? *p : none;
  }
  // MainWindow shown (as the bar, or enlarged for the plugin host).
  bool BarShown();
  // A window that exists and is shown.
  static bool Visible(HWND w);
  static HWND Foreground();
  static std::u16string ForegroundClass();
  // Halyard's objects of those kinds (by default DC, bitmap, brush, pen,
  // font, thread handle, window, thread).
  std::vector<int> Counts(const Kinds& kinds = kResidentKinds) {
    return ObjectCounts(halyard, kinds);
  }
  int MainThreadPriority() { return kern::ThreadPriority(kern::ProcessMainThread(halyard)); }
  static uint64_t NowMs() { return kern::NowUs() / 1000; }
  // Waits in steps of stepMs until done() or timeoutMs passed; the phone
  // time waited, or -1 on timeout.
  static int64_t WaitFor(const std::function<bool()>& done, uint32_t timeoutMs,
                         uint32_t stepMs = 5);
  // Presses a key and lets the program act on it.
  static void Key(BYTE vk, uint32_t waitMs = 300);
  int CountLines(const std::string& text) const {
    return programtest::CountLines(debugLines, text);
  }

  DWORD halyard = 0;
  std::vector<std::string> debugLines;
};

}  // namespace programtest
