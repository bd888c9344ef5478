// The plugin pages' costs on the host at 240 x 320: a clock face (drawn
// pixel by pixel, at most once a second), a Resources page, the composition
// of the framed window, and one whole idle step of the Clock page. Each
// operation runs on a phone thread of a process of its own, as the program
// runs; the time is taken there, so the hand-over between the host and the
// phone is not counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include "device/device.h"
#include "draw/antialias.h"
#include "draw/draw.h"
#include "gdi/gdi.h"
#include "gdi/resource_table.h"
#include "kernel/config.h"
#include "kernel/kernel.h"
#include "plugins/plugins.h"
#include "registry/registry.h"
#include "user/user.h"

extern "C++" const gdi::ResourceTable* HalyardResources();

namespace {

struct Runner {
  DWORD tid = 0;
  bool ready = false;
  bool busy = false;
  bool stop = false;
  std::function<void()> setUp;
  std::function<void()> op;
  double seconds = 0;
} g_runner;

FontSetRecord g_fonts;
PluginState g_state;
DrawSurface g_bar;
RECT g_pageRect;

// What start-up and a dispatch have set up when a page draws.
void SetUpDispatch(HINSTANCE instance) {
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

// The host's records as RunPluginHost makes them, on the given page.
void SetUpHost(int page) {
  int h = ScreenMetrics.barHeight;
  g_state = PluginState{};
  g_state.page = page;
  g_state.pendingPage = page;
  CurrentPlugin = &g_state;
  SetRect(&g_state.pageRect, 0, 0, 8 * h, 6 * h);
  SetRect(&g_state.innerRect, 1, 1, 8 * h - 1, 6 * h);
  BuildPluginFrame();
  CreateDrawSurface(ScreenDC, 8 * h + 2 * (h / 5), 7 * h, &g_state.composeSurface);
  SetBkMode(g_state.composeSurface.dc, TRANSPARENT);
  CreateDrawSurface(ScreenDC, 8 * h - 2, 6 * h - 1, &g_state.pageSurface);
  SelectPluginFont(&g_state.pageSurface, 1);
  g_pageRect = RECT{0, 0, 8 * h - 2, 6 * h - 1};
  SetPluginTitle();
  CreateDrawSurface(ScreenDC, 240, h, &g_bar);
}

int BenchEntry(HINSTANCE instance, LPWSTR) {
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

void RunBench(benchmark::State& state, std::function<void()> setUp, std::function<void()> op) {
  kern::DeviceConfig config;
  kern::ApplyProfile("qvga", &config);
  kern::Config() = config;
  kern::Init(kern::ClockMode::Virtual);
  kern::SetDebugSink([](const std::string&) {});
  registry::Reset();
  device::Reset();
  device::Boot();
  device::SetBattery(76, 1, 287);
  device::SetMemory(32768, 8192);
  gdi::InitScreen();
  user::Init();
  kern::ProgramSpec spec;
  spec.entry = BenchEntry;
  spec.resources = HalyardResources();
  kern::RegisterProgram(u"\\Windows\\pluginbench.exe", spec);
  g_runner = Runner{};
  g_runner.setUp = std::move(setUp);
  g_runner.op = std::move(op);
  kern::StartProcess(u"\\Windows\\pluginbench.exe", u"");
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
  registry::Reset();
  device::Reset();
}

void FillPage() {
  FillGradient(&g_state.pageSurface, &g_pageRect, SysColor(COLOR_BTNFACE), SysColor(COLOR_MENU),
               GRADIENT_FILL_RECT_V);
}

void BM_ClockFace(benchmark::State& state) {
  RunBench(state, [] { SetUpHost(PAGE_CLOCK); },
           [] {
             FillPage();
             ClockPage(&g_state.pageSurface, &g_pageRect, ScreenMetrics.barHeight,
                       PAGE_EVENT_SHOW, 0);
           });
}
BENCHMARK(BM_ClockFace)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ResourcesPage(benchmark::State& state) {
  RunBench(state, [] { SetUpHost(PAGE_RESOURCES); },
           [] {
             FillPage();
             ResourcesPage(&g_state.pageSurface, &g_pageRect, ScreenMetrics.barHeight,
                           PAGE_EVENT_SHOW, 0);
           });
}
BENCHMARK(BM_ResourcesPage)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ComposePluginFrame(benchmark::State& state) {
  // The framed window from its parts and its copy to the screen, without a
  // transition (as after a key or a tick that redrew).
  RunBench(state,
           [] {
             SetUpHost(PAGE_CLOCK);
             FillPage();
             ClockPage(&g_state.pageSurface, &g_pageRect, ScreenMetrics.barHeight,
                       PAGE_EVENT_SHOW, 0);
           },
           [] { ComposePluginPage(STEP_TICK); });
}
BENCHMARK(BM_ComposePluginFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ClockIdleStepThatRedraws(benchmark::State& state) {
  // One whole step of the host for a new second: the caption, a fresh page
  // surface, the face, the composition.
  RunBench(state,
           [] {
             SetUpHost(PAGE_CLOCK);
             DeleteDrawSurface(&g_state.pageSurface);
           },
           [] {
             LastClockSecond = -1;
             PluginStep(&g_bar, STEP_TICK);
           });
}
BENCHMARK(BM_ClockIdleStepThatRedraws)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ClockIdleStepWithinTheSecond(benchmark::State& state) {
  RunBench(state,
           [] {
             SetUpHost(PAGE_CLOCK);
             DeleteDrawSurface(&g_state.pageSurface);
           },
           [] {
             SYSTEMTIME now;
             GetLocalTime(&now);
             LastClockSecond = now.wSecond;
             PluginStep(&g_bar, STEP_TICK);
           });
}
BENCHMARK(BM_ClockIdleStepWithinTheSecond)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Gauge(benchmark::State& state) {
  RunBench(state, [] { SetUpHost(PAGE_VOLUME); },
           [] {
             RECT r = {6, 52, 200, 78};
             DrawGauge(&g_state.pageSurface, &r, 60.0f);
           });
}
BENCHMARK(BM_Gauge)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LineAA(benchmark::State& state) {
  RunBench(state, [] { SetUpHost(PAGE_CLOCK); },
           [] { DrawLineAA(&g_state.pageSurface, 10, 10, 150, 80, 0x00444444); });
}
BENCHMARK(BM_LineAA)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
