// halyard-phone: the emulated Smartphone with Halyard resident.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "phone/harness.h"
#include "phone/options.h"
#include "phone/phone.h"
#include "phone/script/runner.h"

namespace {

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

std::string DirOf(const std::string& file) {
  size_t slash = file.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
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
  bool headless = options.headless || !DisplayAvailable();
  if (!headless)
    std::fprintf(stderr, "halyard-phone: the phone's window is not built yet; running headless\n");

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
  if (!options.record.empty()) phone::harness::StartRecording();

  int code = 0;
  if (scripted) {
    phone::script::RunOptions run;
    run.scriptDir = DirOf(options.script);
    code = phone::script::ExitCode(phone::script::Run(script, run));
  } else {
    // Headless on the real clock until interrupted.
    while (!phone::StopRequested()) {
      kern::RunFor(50);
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
