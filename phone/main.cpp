// halyard-phone: the emulated Smartphone with Halyard resident.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "device/device.h"
#include "frontend/window.h"
#include "gdi/gdi.h"
#include "phone/harness.h"
#include "phone/options.h"
#include "phone/phone.h"
#include "phone/script/runner.h"

namespace {

std::string DirOf(const std::string& file) {
  size_t slash = file.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// F12: the phone's screen as screenshot-N.png in the current folder, the
// first N not taken. Runs on the phone side.
void SaveScreenshot() {
  for (int n = 1; n < 100000; ++n) {
    std::string file = "screenshot-" + std::to_string(n) + ".png";
    struct stat st;
    if (::stat(file.c_str(), &st) == 0) continue;
    std::string error;
    if (gdi::SavePng(file, &error))
      std::fprintf(stderr, "halyard-phone: the screen is in %s\n", file.c_str());
    else
      std::fprintf(stderr, "halyard-phone: cannot write %s: %s\n", file.c_str(), error.c_str());
    return;
  }
}

frontend::Backlight FrontendLight(device::Backlight b) {
  switch (b) {
    case device::Backlight::Dim: return frontend::Backlight::Dim;
    case device::Backlight::Off: return frontend::Backlight::Off;
    default: return frontend::Backlight::On;
  }
}

// The desktop window on the real clock. With a script (--real-time) the
// script runs on a thread of its own and the window closes when it ends;
// its keys then go to the phone as they are (the script's thread owns
// recording and the power requests). Returns false when no window could be
// opened (the caller goes on headless).
bool RunWindowed(const phone::Options& options, const phone::script::Script* script, int* code) {
  const kern::DeviceConfig& config = kern::Config();
  // The backlight as the phone saw it at the last look at its screen: read
  // on the phone side, shown by the window.
  std::atomic<int> light{static_cast<int>(frontend::Backlight::On)};
  std::atomic<bool> scriptDone{false};
  std::atomic<int> scriptCode{0};
  bool scripted = script != nullptr;

  frontend::WindowOptions w;
  w.zoom = options.zoom;
  w.screenWidth = config.screenWidth;
  w.screenHeight = config.screenHeight;
  w.post = [](std::function<void()> work) { kern::Post(std::move(work)); };
  std::atomic<std::chrono::steady_clock::time_point> lastKey{std::chrono::steady_clock::now()};
  w.key = [scripted, &lastKey](uint8_t vk, bool down) {
    lastKey = std::chrono::steady_clock::now();
    if (!scripted) {
      // The one key path, recorded when --record is on.
      if (down)
        phone::harness::Down(vk);
      else
        phone::harness::Up(vk);
    } else if (!phone::PoweredOff()) {
      phone::KeyInput(vk, down, true);
    }
  };
  w.type = [scripted](char16_t ch) {
    if (!scripted) {
      phone::harness::Type(std::u16string(1, ch));
      return;
    }
    kern::Post([ch] {
      UINT c = ch, state = KeyStateDownFlag;
      PostKeybdMessage(reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), 0, KeyStateDownFlag, 1, &state, &c);
    });
  };
  w.screenshot = [] { kern::Post(SaveScreenshot); };
  w.backlight = [&light] {
    if (phone::PoweredOff()) return frontend::Backlight::Off;
    return static_cast<frontend::Backlight>(light.load());
  };
  w.fetchScreen = [&light](uint64_t* generation, uint32_t* pixels) {
    light = static_cast<int>(FrontendLight(device::BacklightState(kern::NowUs())));
    if (gdi::ScreenWidth() != kern::Config().screenWidth || gdi::ScreenHeight() != kern::Config().screenHeight)
      return false;
    uint64_t now = gdi::ScreenGeneration();
    if (now == *generation) return false;
    *generation = now;
    std::memcpy(pixels, gdi::ScreenPixels(),
                static_cast<size_t>(gdi::ScreenWidth()) * gdi::ScreenHeight() * sizeof(uint32_t));
    return true;
  };
  w.shotFile = options.windowShot;
  w.savePng = [](const std::string& file, int width, int height, const uint32_t* pixels, std::string* error) {
    return gdi::SavePixelsPng(file, width, height, pixels, error);
  };

  std::thread runner;
  if (scripted) {
    runner = std::thread([&] {
      phone::script::RunOptions run;
      run.scriptDir = DirOf(options.script);
      scriptCode = phone::script::ExitCode(phone::script::Run(*script, run));
      scriptDone = true;
    });
  }
  auto lastService = std::chrono::steady_clock::now();
  auto stop = [&] {
    if (phone::StopRequested()) return true;
    if (scripted) return scriptDone.load();
    // A reboot or power-off the phone asked for is carried out here: four
    // times a second while keys are pressed (Power, a program's restart),
    // once a second at rest (each look costs the phone a visit from the
    // inbox).
    auto now = std::chrono::steady_clock::now();
    auto every = now - lastKey.load() < std::chrono::seconds(5) ? std::chrono::milliseconds(250)
                                                                : std::chrono::milliseconds(1000);
    if (now - lastService >= every) {
      lastService = now;
      phone::ServicePowerRequests();
    }
    return false;
  };
  std::string error;
  int result = frontend::RunWindow(w, stop, &error);
  if (result != 0) std::fprintf(stderr, "halyard-phone: no window (%s); running headless\n", error.c_str());
  if (runner.joinable()) {
    // Closing the window interrupts the script as Ctrl+C does.
    if (result == 0 && !scriptDone) std::raise(SIGINT);
    runner.join();
    *code = scriptCode;
    return true;
  }
  return result == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  phone::Options options;
  std::string error;
  switch (phone::ParseOptions(args, &options, &error)) {
    case phone::OptionsResult::Help:
      std::fputs(phone::UsageText().c_str(), stdout);
      return 0;
    case phone::OptionsResult::Error:
      std::fprintf(stderr, "halyard-phone: %s\n", error.c_str());
      return 2;
    case phone::OptionsResult::Run:
      break;
  }

  // The whole script is read before anything runs: a syntax error anywhere
  // stops the run here.
  phone::script::Script script;
  bool scripted = !options.script.empty();
  if (scripted && !phone::script::LoadFile(options.script, &script, &error)) {
    std::fprintf(stderr, "halyard-phone: %s\n", error.c_str());
    return 2;
  }

  phone::BootConfig boot;
  if (!phone::ConfigFromOptions(options, &boot.device, &error)) {
    std::fprintf(stderr, "halyard-phone: %s\n", error.c_str());
    return 2;
  }
  // The window shows the phone on the real clock: without a script, or
  // with one that runs on the real clock.
  bool windowed = !options.headless && frontend::DisplayAvailable() && (!scripted || options.realTime);

  std::string deviceDir;
  bool temporary = false;
  if (!phone::PrepareDevice(options.deviceDir, options.fresh, &deviceDir, &temporary, &error)) {
    std::fprintf(stderr, "halyard-phone: %s\n", error.c_str());
    return 2;
  }
  boot.device.deviceDir = deviceDir;
  boot.clock = scripted && !options.realTime ? kern::ClockMode::Virtual : kern::ClockMode::Real;
  boot.moduleFile = phone::FindModule();
  if (boot.moduleFile.empty())
    std::fprintf(stderr, "halyard-phone: the program module (halyard.so) was not found; booting without Halyard\n");

  phone::InstallSignalHandlers();
  if (!phone::Boot(boot, &error)) {
    std::fprintf(stderr, "halyard-phone: %s\n", error.c_str());
    phone::Shutdown();
    if (temporary) phone::RemoveTree(deviceDir);
    return 2;
  }
  // On the real clock the phone runs by itself (Boot started the driver
  // already; a second start is nothing).
  if (boot.clock == kern::ClockMode::Real) kern::StartRealTimeDriver();
  if (!options.record.empty()) phone::harness::StartRecording();

  int code = 0;
  bool done = windowed && RunWindowed(options, scripted ? &script : nullptr, &code);
  if (!done && scripted) {
    phone::script::RunOptions run;
    run.scriptDir = DirOf(options.script);
    code = phone::script::ExitCode(phone::script::Run(script, run));
  } else if (!done) {
    // Headless on the real clock until interrupted. The phone runs on the
    // driver's thread; this one only carries out reboots and power-offs.
    while (!phone::StopRequested()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      phone::ServicePowerRequests();
    }
  }

  if (!options.record.empty()) {
    std::ofstream out(options.record, std::ios::binary | std::ios::trunc);
    out << phone::harness::RecordedScript();
    if (!out) {
      std::fprintf(stderr, "halyard-phone: cannot write %s\n", options.record.c_str());
      if (code == 0) code = 2;
    }
  }
  phone::Shutdown();
  if (temporary) phone::RemoveTree(deviceDir);
  return code;
}
