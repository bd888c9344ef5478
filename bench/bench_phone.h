// What the benchmarks that time the program's code share: a phone booted on
// the virtual clock with the qvga or the sp176 profile, and a process of its own whose
// main thread has what a dispatch of the resident core sets up (the "tray"
// window, the screen DC, the four fonts, AlphaBlend and the bar background)
// and then runs one operation per request. The time is taken on the phone
// thread, so the hand-over between the host and the phone is not counted.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

#include "draw/draw.h"
#include "gdi/gdi.h"
#include "gdi/resource_table.h"
#include "kernel/config.h"
#include "kernel/kernel.h"
#include "user/user.h"

extern "C++" const gdi::ResourceTable* HalyardResources();

namespace benchphone {

// The process that runs the operations, one per request.
struct Runner {
  DWORD tid = 0;
  bool ready = false;
  bool busy = false;
  bool stop = false;
  std::function<void()> setUp;
  std::function<void()> op;
  double seconds = 0;
};
inline Runner g_runner;
inline FontSetRecord g_fonts;
inline const char* g_profile = "qvga";  // of the benchmark that runs

// What a dispatch of the resident core has set up when the popups and the
// pages draw.
inline void SetUpDispatch(HINSTANCE instance) {
  StartupArgs.instance = instance;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = u"tray";
  RegisterClassW(&wc);
  const kern::DeviceConfig& c = kern::Config();
  HWND tray = CreateWindowExW(0, u"tray", u"tray", WS_POPUP, 0, 0, c.screenWidth, c.trayHeight,
                              nullptr, nullptr, instance, nullptr);
  ShowWindow(tray, SW_SHOWNA);
  ScreenDC = GetDC(nullptr);
  static const int kWeights[4] = {400, 400, 600, 800};
  for (int i = 0; i < 4; ++i) {
    LOGFONTW lf{};
    lf.lfHeight = -((11 + i) * 96) / 100;
    lf.lfWeight = kWeights[i];
    lf.lfQuality = CLEARTYPE_QUALITY;
    g_fonts.font[i] = CreateFontIndirectW(&lf);
  }
  FontSet = &g_fonts;
  AlphaBlendProc = AlphaBlend;
  GetBarBackground();
}

inline int BenchEntry(HINSTANCE instance, LPWSTR) {
  SetUpDispatch(instance);
  if (g_runner.setUp) g_runner.setUp();
  g_runner.tid = kern::CurrentThread();
  g_runner.ready = true;
  for (;;) {
    kern::Block(kern::kNever);
    if (g_runner.stop) break;
    if (!g_runner.busy) continue;
    // An operation far cheaper than the hand-over runs several times a
    // request (at least 50 µs of them), so that benchmarking it does not
    // take mostly hand-overs; the time is the mean of one.
    auto t0 = std::chrono::steady_clock::now();
    int n = 0;
    double elapsed;
    do {
      g_runner.op();
      ++n;
      elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    } while (elapsed < 50e-6);
    g_runner.seconds = elapsed / n;
    g_runner.busy = false;
  }
  return 0;
}

// What differs between the benchmark programs.
struct BenchPhone {
  const char16_t* program;              // the bench process's executable
  std::function<void()> bootServices;   // after the kernel, before the screen
  std::function<void()> resetServices;  // after the shutdown
};

// Boots the phone, runs setUp once on the phone, then op once per iteration.
inline void RunBench(benchmark::State& state, const BenchPhone& phone,
                     std::function<void()> setUp, std::function<void()> op) {
  kern::DeviceConfig config;
  kern::ApplyProfile(g_profile, &config);
  kern::Config() = config;
  kern::Init(kern::ClockMode::Virtual);
  kern::SetDebugSink([](const std::string&) {});  // the rebuild's trace lines
  if (phone.bootServices) phone.bootServices();
  gdi::InitScreen();
  user::Init();
  kern::ProgramSpec spec;
  spec.entry = BenchEntry;
  spec.resources = HalyardResources();
  kern::RegisterProgram(phone.program, spec);
  g_runner = Runner{};
  g_runner.setUp = std::move(setUp);
  g_runner.op = std::move(op);
  kern::StartProcess(phone.program, u"");
  kern::RunUntil([] { return g_runner.ready; }, 10000);
  for (auto _ : state) {
    g_runner.busy = true;
    kern::Post([] { kern::Wake(g_runner.tid); });
    kern::RunUntil([] { return !g_runner.busy; }, 10000);
    state.SetIterationTime(g_runner.seconds);
  }
  g_runner.stop = true;
  kern::Post([] { kern::Wake(g_runner.tid); });
  kern::RunUntilIdle();
  kern::Shutdown();
  kern::SetDebugSink(nullptr);
  kern::UnregisterPrograms();
  if (phone.resetServices) phone.resetServices();
}

// Registers fn as BM_Name/qvga and BM_Name/sp176, timed on the phone thread.
// A fixed number of requests: the hand-over between the host and the phone
// costs far more than the cheapest operations, so letting the library grow
// the count until their own time adds up would take minutes.
inline bool RegisterAtBothProfiles(const char* name, void (*fn)(benchmark::State&)) {
  static const char* const kProfiles[] = {"qvga", "sp176"};
  for (const char* profile : kProfiles) {
    benchmark::RegisterBenchmark((std::string(name) + "/" + profile).c_str(),
                                 [fn, profile](benchmark::State& state) {
                                   g_profile = profile;
                                   fn(state);
                                 })
        ->UseManualTime()
        ->Iterations(300)  // each at least 50 µs (see BenchEntry): a steady median
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}

}  // namespace benchphone

#define PHONE_BENCHMARK(fn) \
  static const bool fn##_at_both_profiles = benchphone::RegisterAtBothProfiles(#fn, fn)
