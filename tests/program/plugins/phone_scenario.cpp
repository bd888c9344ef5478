#include "phone_scenario.h"

#include "device/device.h"
#include "phone/phone.h"
#include "plugins/plugins.h"

namespace plugtest {

void PhoneScenario::Boot(const char* profile, std::function<void(kern::DeviceConfig*)> configure) {
  phone::harness::BootOptions options;
  options.profile = profile;
  options.configure = std::move(configure);
  options.moduleFile = phone::harness::BuiltModule();
  ASSERT_FALSE(options.moduleFile.empty()) << "no program module was built";
  std::string error;
  ASSERT_TRUE(phone::harness::Boot(options, &error)) << error;
  debugLines.clear();
  kern::SetDebugSink([this](const std::string& line) { debugLines.push_back(line); });
  halyard = phone::FindProcess(u"halyard.exe");
  ASSERT_NE(halyard, 0u) << "Halyard is not resident";
  // The resident instance waits in its message loop.
  phone::harness::Settle();
}

void PhoneScenario::TearDown() {
  kern::SetDebugSink(nullptr);
  if (phone::harness::Booted()) phone::harness::Shutdown();
}

bool PhoneScenario::BarShown() {
  bool shown = false;
  HWND w = Global<HWND>("MainWindow");
  phone::OnPhone([&] { shown = IsWindowVisible(w) != FALSE; });
  return shown;
}

RECT PhoneScenario::BarRect() {
  RECT r{};
  HWND w = Global<HWND>("MainWindow");
  phone::OnPhone([&] { GetWindowRect(w, &r); });
  return r;
}

HWND PhoneScenario::Foreground() {
  HWND w = nullptr;
  phone::OnPhone([&] { w = GetForegroundWindow(); });
  return w;
}

int PhoneScenario::Page() {
  PluginState* state = Global<PluginState*>("CurrentPlugin");
  return state ? state->page : -1;
}

std::vector<int> PhoneScenario::Counts() {
  const kern::Kind kinds[] = {kern::Kind::DC,   kern::Kind::Bitmap, kern::Kind::Brush,
                              kern::Kind::Pen,  kern::Kind::Font,   kern::Kind::ThreadHandle,
                              kern::Kind::Window, kern::Kind::Thread};
  std::vector<int> counts;
  for (kern::Kind k : kinds) counts.push_back(kern::ObjectCount(halyard, k));
  return counts;
}

int PhoneScenario::MainThreadPriority() {
  return kern::ThreadPriority(kern::ProcessMainThread(halyard));
}

int64_t PhoneScenario::WaitFor(const std::function<bool()>& done, uint32_t timeoutMs,
                               uint32_t stepMs) {
  uint64_t start = NowMs();
  while (!done()) {
    if (NowMs() - start > timeoutMs) return -1;
    phone::harness::Wait(stepMs);
  }
  return int64_t(NowMs() - start);
}

DWORD PhoneScenario::Volume() {
  DWORD v = 0;
  phone::OnPhone([&] { v = device::Volume(); });
  return v;
}

int PhoneScenario::CountLines(const std::string& text) const {
  int n = 0;
  for (const auto& line : debugLines)
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace plugtest
