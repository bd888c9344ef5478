/*
 * Boots the whole phone for a scenario and then watches it from the host. Boot finds the
 * resident's process id, which Global and Counts need, so it comes before them. Window queries run
 * on the phone through OnPhone and hand their result out through a captured reference.
 */
#include "tests/program/common/phone_scenario.h"

#include "phone/phone.h"

namespace programtest {

namespace hs = phone::harness;

void PhoneScenario::Boot(const char* profile, std::function<void(kern::DeviceConfig*)> configure) {
  ScenarioSetup setup;
  setup.profile = profile;
  setup.configure = std::move(configure);
  Boot(setup);
}

void PhoneScenario::Boot(const ScenarioSetup& setup) {
  if (setup.linesFromBoot) CollectDebugLines(&debugLines);
  hs::BootOptions options;
  options.profile = setup.profile;
  options.configure = setup.configure;
  if (setup.builtModule) {
    options.moduleFile = hs::BuiltModule();
    ASSERT_FALSE(options.moduleFile.empty()) << "no program module was built";
  }
  std::string error;
  ASSERT_TRUE(hs::Boot(options, &error)) << error;
  if (!setup.linesFromBoot) CollectDebugLines(&debugLines);
  if (setup.afterBoot) setup.afterBoot();
  // Looked up after afterBoot, so that callback can still start the resident itself.
  halyard = phone::FindProcess(setup.resident);
  ASSERT_NE(halyard, 0u) << "Halyard is not resident";
  // The resident instance waits in its message loop.
  hs::Settle();
}

void PhoneScenario::TearDown() {
  StopCollecting();
  // Boot can fail an assertion before the phone is up, and TearDown runs all the same.
  if (hs::Booted()) hs::Shutdown();
}

bool PhoneScenario::BarShown() { return Visible(Global<HWND>("MainWindow")); }

bool PhoneScenario::Visible(HWND w) {
  bool v = false;
  phone::OnPhone([&] { v = IsWindow(w) && IsWindowVisible(w); });
  return v;
}

HWND PhoneScenario::Foreground() {
  HWND w = nullptr;
  phone::OnPhone([&] { w = GetForegroundWindow(); });
  return w;
}

std::u16string PhoneScenario::ForegroundClass() {
  std::u16string cls;
  phone::OnPhone([&] {
    // Zeroed, so the result is an empty string when no window is in front.
    WCHAR name[64] = {};
    HWND w = GetForegroundWindow();
    if (w) GetClassNameW(w, name, 64);
    cls = name;
  });
  return cls;
}

// The condition is tested before the time, so one that already holds gives 0. With a timeout of 10
// and steps of 5 it is tested at 0, 5, 10 and 15 ms, and then -1 is returned.
int64_t PhoneScenario::WaitFor(const std::function<bool()>& done, uint32_t timeoutMs,
                               uint32_t stepMs) {
  uint64_t start = NowMs();
  while (!done()) {
    if (NowMs() - start > timeoutMs) return -1;
    hs::Wait(stepMs);
  }
  return int64_t(NowMs() - start);
}

void PhoneScenario::Key(BYTE vk, uint32_t waitMs) {
  hs::Press(vk);
  hs::Wait(waitMs);
}

}  // namespace programtest
