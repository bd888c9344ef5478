// What the benchmarks that time the program's code share: a phone booted on
// the virtual clock with the qvga profile, and a process of its own whose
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

// What a dispatch of the resident core has set up when the popups and the
// pages draw.
inline void SetUpDispatch(HINSTANCE instance) {
  StartupArgs.instance = instance;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = u"tray";
  RegisterClassW(&wc);
  HWND tray = CreateWindowExW(0, u"tray", u"tray", WS_POPUP, 0, 0, 240, 26, nullptr, nullptr,
                              instance, nullptr);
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
    auto t0 = std::chrono::steady_clock::now();
    g_runner.op();
    g_runner.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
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
  kern::ApplyProfile("qvga", &config);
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

}  // namespace benchphone
