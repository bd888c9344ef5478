// halyard-phone: the emulated Smartphone with Halyard resident.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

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
#include "phone/input.h"
#include "phone/keys.h"
#include "phone/options.h"
#include "phone/phone.h"
#include "phone/script/runner.h"

namespace {

std::string DirOf(const std::string& file) {
  size_t slash = file.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

frontend::Backlight FrontendLight(device::Backlight b) {
  switch (b) {
    case device::Backlight::Dim: return frontend::Backlight::Dim;
    case device::Backlight::Off: return frontend::Backlight::Off;
    default: return frontend::Backlight::On;
  }
}

// The desktop window on the real clock. With work (a --real-time script,
// the console) the work runs on a thread of its own and the window closes
// when it ends; keys pressed in the window go to the phone all the same.
// Returns false when no window could be opened (the caller goes on
// headless; *windowError says why).
bool RunWindowed(const phone::Options& options, const std::function<int()>& work, int* code,
                 std::string* windowError) {
  const kern::DeviceConfig& config = kern::Config();
  // The backlight as the phone saw it at the last look at its screen: read
  // on the phone side, shown by the window.
  std::atomic<int> light{static_cast<int>(frontend::Backlight::On)};
  std::atomic<bool> scriptDone{false};
  std::atomic<int> scriptCode{0};
  bool scripted = static_cast<bool>(work);

  frontend::WindowOptions w;
  w.zoom = options.zoom;
  w.screenWidth = config.screenWidth;
  w.screenHeight = config.screenHeight;
  w.post = [](std::function<void()> work) { kern::Post(std::move(work)); };
  std::atomic<std::chrono::steady_clock::time_point> lastKey{std::chrono::steady_clock::now()};
  w.key = [scripted, &lastKey](uint8_t vk, phone::input::KeyAction action) {
    lastKey = std::chrono::steady_clock::now();
    // With a script, a phone that is off is booted by the script, not from
    // the window's thread.
    if (scripted && phone::PoweredOff()) return;
    phone::input::Key(vk, action, phone::input::KeySource::Physical);
  };
  w.type = [](const std::u16string& text) { phone::input::Text(text); };
  w.screenshot = [] { phone::input::Screenshot(); };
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
      scriptCode = work();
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
  int result = frontend::RunWindow(w, stop, windowError);
  if (runner.joinable()) {
    // Closing the window interrupts the work as Ctrl+C does.
    if (result == 0 && !scriptDone) std::raise(SIGINT);
    runner.join();
    *code = scriptCode;
    return true;
  }
  return result == 0;
}

// The device folder as one phone at a time may use it: a lock file that
// the system lets go when the process ends, however it ends.
int LockDevice(const std::string& dir, std::string* error) {
  std::string file = dir + "/.lock";
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = "cannot open " + file + ": " + std::strerror(errno);
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    char pid[32] = {};
    ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
    std::string who = n > 0 ? std::string(pid, static_cast<size_t>(n)) : std::string();
    while (!who.empty() && (who.back() == '\n' || who.back() == ' ')) who.pop_back();
    *error = "the device " + dir + " is in use by another phone" + (who.empty() ? "" : " (process " + who + ")") +
             "; close it, or use --device with another folder or --fresh";
    ::close(fd);
    return -1;
  }
  std::string me = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) (void)::pwrite(fd, me.data(), me.size(), 0);
  return fd;
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// One phone: its device prepared and locked, booted; ended by Finish.
struct PhoneRun {
  std::string deviceDir;
  bool temporary = false;
  int lock = -1;
};

bool StartPhone(const phone::Options& options, const phone::BootConfig& base, PhoneRun* run, int* code) {
  std::string error;
  phone::BootConfig boot = base;
  if (!phone::PrepareDevice(options.deviceDir, options.fresh, &run->deviceDir, &run->temporary, &error)) {
    std::fprintf(stderr, "halyard-phone: %s\n", error.c_str());
    *code = 2;
    return false;
  }
  if (!run->temporary) {
    run->lock = LockDevice(run->deviceDir, &error);
    if (run->lock < 0) {
      std::fprintf(stderr, "halyard-phone: %s\n", error.c_str());
      *code = 2;
      return false;
    }
  }
  boot.device.deviceDir = run->deviceDir;
  if (!phone::Boot(boot, &error)) {
    std::fprintf(stderr, "halyard-phone: %s\n", error.c_str());
    phone::Shutdown();
    *code = 2;
    return false;
  }
  // On the real clock the phone runs by itself (Boot started the driver
  // already; a second start is nothing).
  if (boot.clock == kern::ClockMode::Real) kern::StartRealTimeDriver();
  return true;
}

void FinishPhone(PhoneRun* run) {
  phone::Shutdown();
  if (run->temporary) phone::RemoveTree(run->deviceDir);
  if (run->lock >= 0) ::close(run->lock);
  *run = PhoneRun{};
}

bool WriteRecording(const std::string& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << phone::harness::RecordedScript();
  out.close();
  if (!out) {
    std::fprintf(stderr, "halyard-phone: cannot write %s\n", Absolute(file).c_str());
    return false;
  }
  std::fprintf(stderr, "halyard-phone: the session's input is in %s\n", Absolute(file).c_str());
  return true;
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
    case phone::OptionsResult::Keys:
      std::fputs(phone::keys::LegendMarkdown().c_str(), stdout);
      return 0;
    case phone::OptionsResult::Version:
      std::printf("halyard-phone %s\n", phone::kVersion);
      return 0;
    case phone::OptionsResult::Error:
      std::fprintf(stderr, "halyard-phone: %s\n", error.c_str());
      return 2;
    case phone::OptionsResult::Run:
      break;
  }

  // Every script is read before anything runs: a syntax error anywhere
  // stops the run here.
  std::vector<phone::script::Script> scripts(options.scripts.size());
  bool unreadable = false;
  for (size_t i = 0; i < scripts.size(); ++i) {
    if (!phone::script::LoadFile(options.scripts[i], &scripts[i], &error)) {
      std::fprintf(stderr, "halyard-phone: %s\n", error.c_str());
      unreadable = true;
    }
  }
  if (unreadable) return 2;
  bool scripted = !scripts.empty();

  phone::BootConfig boot;
  if (!phone::ConfigFromOptions(options, &boot.device, &error)) {
    std::fprintf(stderr, "halyard-phone: %s\n", error.c_str());
    return 2;
  }
  // The window shows the phone on the real clock: without a script, or
  // with one that runs on the real clock.
  bool wantWindow = !options.headless && (!scripted || options.realTime);
  bool display = frontend::DisplayAvailable();
  if (!options.windowShot.empty() && !(wantWindow && display)) {
    std::fprintf(stderr, "halyard-phone: --window-shot needs the window, and %s\n",
                 options.headless ? "--headless has none"
                 : !wantWindow    ? "a script runs without one unless --real-time"
                                  : "there is no display (DISPLAY and WAYLAND_DISPLAY are not set)");
    return 2;
  }
  if (wantWindow && !display)
    std::fprintf(stderr,
                 "halyard-phone: no display (DISPLAY and WAYLAND_DISPLAY are not set): the phone runs "
                 "headless%s. For a window, run it on a desktop or set DISPLAY; --headless runs without "
                 "one and without this notice.\n",
                 scripted || options.console ? "" : " until Ctrl+C");
  boot.clock = scripted && !options.realTime ? kern::ClockMode::Virtual : kern::ClockMode::Real;
  boot.moduleFile = phone::FindModule();
  if (boot.moduleFile.empty())
    std::fprintf(stderr, "halyard-phone: the program module (halyard.so) was not found; booting without Halyard\n");

  phone::InstallSignalHandlers();
  phone::harness::CaptureDebug();

  // Scripts on the virtual clock: each on a phone of its own, booted
  // afresh, with one summary at the end.
  if (scripted && !wantWindow) {
    std::vector<phone::script::SuiteResult> suites;
    int code = 0, passed = 0, failed = 0;
    for (size_t i = 0; i < scripts.size() && !phone::StopRequested(); ++i) {
      phone::script::SuiteResult suite;
      suite.name = options.scripts[i];
      if (scripts.size() > 1) std::printf("== %s\n", options.scripts[i].c_str());
      std::fflush(stdout);
      PhoneRun run;
      int startCode = 0;
      auto began = std::chrono::steady_clock::now();
      if (!StartPhone(options, boot, &run, &startCode)) {
        suite.error = "the phone could not start";
        suites.push_back(suite);
        code = 2;
        break;
      }
      if (!options.record.empty()) phone::harness::StartRecording();
      phone::script::RunOptions ro;
      ro.scriptDir = DirOf(Absolute(options.scripts[i]));
      suite.result = phone::script::Run(scripts[i], ro);
      suite.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      if (!options.record.empty() && !WriteRecording(options.record) && code == 0) code = 2;
      FinishPhone(&run);
      passed += suite.result.passed;
      failed += suite.result.failed;
      if (code == 0) code = phone::script::ExitCode(suite.result);
      suites.push_back(suite);
    }
    if (scripts.size() > 1) {
      int failing = 0;
      for (const auto& s : suites) failing += s.result.failed || !s.error.empty() ? 1 : 0;
      std::printf("== %zu scripts, %d failing\n%d passed, %d failed\n", scripts.size(), failing, passed, failed);
      std::fflush(stdout);
    }
    if (!options.junit.empty()) {
      std::ofstream out(options.junit, std::ios::binary | std::ios::trunc);
      out << phone::script::JUnitXml(suites);
      out.close();
      if (!out) {
        std::fprintf(stderr, "halyard-phone: cannot write %s\n", Absolute(options.junit).c_str());
        if (code == 0) code = 2;
      } else {
        std::fprintf(stderr, "halyard-phone: the results are in %s\n", Absolute(options.junit).c_str());
      }
    }
    return code;
  }

  PhoneRun run;
  int code = 0;
  if (!StartPhone(options, boot, &run, &code)) return code;
  if (!options.record.empty()) phone::harness::StartRecording();

  std::function<int()> work;
  if (scripted) {
    std::string dir = DirOf(Absolute(options.scripts[0]));
    const phone::script::Script* script = &scripts[0];
    work = [script, dir] {
      phone::script::RunOptions ro;
      ro.scriptDir = dir;
      return phone::script::ExitCode(phone::script::Run(*script, ro));
    };
  } else if (options.console) {
    work = [] {
      std::fputs("halyard-phone: the console reads commands (type help)\n", stderr);
      phone::script::RunOptions ro;
      return phone::script::ExitCode(phone::script::RunConsole(stdin, ro));
    };
  }
  bool done = false;
  if (wantWindow && display) {
    std::string windowError;
    done = RunWindowed(options, work, &code, &windowError);
    if (!done) {
      if (!options.windowShot.empty()) {
        std::fprintf(stderr, "halyard-phone: no window (%s), so no --window-shot\n", windowError.c_str());
        FinishPhone(&run);
        return 2;
      }
      std::fprintf(stderr, "halyard-phone: no window (%s); the phone runs headless\n", windowError.c_str());
    }
  }
  if (!done && work) {
    code = work();
  } else if (!done) {
    // Headless on the real clock until interrupted. The phone runs on the
    // driver's thread; this one only carries out reboots and power-offs.
    while (!phone::StopRequested()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      phone::ServicePowerRequests();
    }
  }

  if (!options.record.empty() && !WriteRecording(options.record) && code == 0) code = 2;
  FinishPhone(&run);
  return code;
}
