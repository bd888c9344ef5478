// The whole phone's costs, with Halyard resident: boot to the home screen
// headless; the processor time the phone takes per second of phone time on
// the real clock, at rest and with the bar open (from the process's own
// counters, every thread of it); and the phone time the scenario scripts
// (tests/scenarios) cover per second of host time on the virtual clock.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kernel/kernel.h"
#include "phone/harness.h"
#include "phone/script/runner.h"

namespace {

namespace harness = phone::harness;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// User and system time of every thread of this process.
double ProcessCpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6 + ru.ru_stime.tv_sec +
         ru.ru_stime.tv_usec * 1e-6;
}

harness::BootOptions WithHalyard(kern::ClockMode clock) {
  harness::BootOptions o;
  o.clock = clock;
  o.moduleFile = harness::BuiltModule();
  return o;
}

bool BootOrSkip(benchmark::State& state, const harness::BootOptions& options) {
  std::string error;
  if (options.moduleFile.empty()) {
    state.SkipWithError("the program module was not built");
    return false;
  }
  if (!harness::Boot(options, &error)) {
    state.SkipWithError(("boot failed: " + error).c_str());
    return false;
  }
  return true;
}

// A fresh device, the kernel, every service, the tray, the home screen, the
// phone and the programs of \Windows\StartUp (Halyard), until every thread
// waits: what `halyard-phone --headless --fresh` does before its script.
void BM_BootToHomeScreen(benchmark::State& state) {
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!BootOrSkip(state, WithHalyard(kern::ClockMode::Virtual))) return;
    state.SetIterationTime(Seconds(t0));
    harness::Shutdown();
  }
}
BENCHMARK(BM_BootToHomeScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Processor time per second of phone time, in percent of one core, over
// `seconds` of the real clock with the phone driven as the desktop window
// drives it (the real-time driver).
double CpuPercentOver(double seconds) {
  double cpu0 = ProcessCpuSeconds();
  uint64_t phone0 = kern::NowUs();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  double cpu = ProcessCpuSeconds() - cpu0;
  double phone = (kern::NowUs() - phone0) * 1e-6;
  return phone > 0 ? 100.0 * cpu / phone : 0;
}

constexpr double kMeasureSeconds = 3.0;

void BM_PhoneAtRest(benchmark::State& state) {
  for (auto _ : state) {
    if (!BootOrSkip(state, WithHalyard(kern::ClockMode::Real))) return;
    kern::StartRealTimeDriver();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // boot's own work done
    state.counters["cpu_percent"] = CpuPercentOver(kMeasureSeconds);
    harness::Shutdown();
  }
}
BENCHMARK(BM_PhoneAtRest)->Iterations(1)->Unit(benchmark::kMillisecond);

// Home slides the bar in; it stays (redrawing its caption every 10 ms)
// until about ten seconds pass without a key.
void BM_PhoneWithTheBarOpen(benchmark::State& state) {
  for (auto _ : state) {
    if (!BootOrSkip(state, WithHalyard(kern::ClockMode::Real))) return;
    kern::StartRealTimeDriver();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    harness::Press(VK_LWIN);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // slid in
    double percent = CpuPercentOver(kMeasureSeconds);
    auto open = harness::ExpectWindow(u"QELVO_HALYARD", std::nullopt, harness::WindowState::Visible);
    harness::Shutdown();
    if (!open) {
      state.SkipWithError(("the bar did not stay open: " + open.message).c_str());
      return;
    }
    state.counters["cpu_percent"] = percent;
  }
}
BENCHMARK(BM_PhoneWithTheBarOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every scenario script, each on a fresh phone on the virtual clock (boot
// included), as CTest runs them; the figure is the phone time they cover
// per second of host time.
void BM_ScenarioSuite(benchmark::State& state) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(HALYARD_SCENARIO_DIR))
    if (e.path().extension() == ".phone") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    state.SkipWithError("no scenario scripts");
    return;
  }
  std::FILE* quiet = std::fopen("/dev/null", "w");
  // Screenshots the scripts take go to a folder of their own, as under CTest
  // (with the pictures the scripts compare with).
  const std::filesystem::path here = std::filesystem::current_path();
  const std::filesystem::path shots =
      std::filesystem::temp_directory_path() / ("halyard-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(shots);
  for (const auto& e : std::filesystem::directory_iterator(HALYARD_SCENARIO_DIR))
    if (e.path().extension() == ".png")
      std::filesystem::copy_file(e.path(), shots / e.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
  std::filesystem::current_path(shots);
  for (auto _ : state) {
    double host = 0, phoneSeconds = 0;
    for (const std::string& file : files) {
      phone::script::Script script;
      std::string error;
      if (!phone::script::LoadFile(file, &script, &error)) {
        state.SkipWithError(error.c_str());
        break;
      }
      auto t0 = Clock::now();
      if (!BootOrSkip(state, WithHalyard(kern::ClockMode::Virtual))) break;
      phone::script::RunOptions run;
      // A script's relative paths are its folder's: the copies in the
      // temporary folder take the screenshots there, never in the sources.
      run.scriptDir = shots.string();
      run.out = quiet;
      phone::script::Run(script, run);
      phoneSeconds += kern::NowUs() * 1e-6;
      host += Seconds(t0);
      harness::Shutdown();
    }
    state.SetIterationTime(host);
    state.counters["phone_s_per_host_s"] = host > 0 ? phoneSeconds / host : 0;
  }
  std::fclose(quiet);
  std::filesystem::current_path(here);
  std::error_code ignored;
  std::filesystem::remove_all(shots, ignored);
}
BENCHMARK(BM_ScenarioSuite)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
