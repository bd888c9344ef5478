// The plugin pages' costs on the host at both profiles (240 x 320 and
// 176 x 220): a clock face (drawn pixel by pixel, at most once a second), a
// Resources page, the composition of the framed window, and one whole idle
// step of the Clock page (and the Volume and About pages). Each operation
// runs on a phone thread of a process of its own, as the program runs; the
// time is taken there, so the hand-over between the host and the phone is
// not counted.
#include <benchmark/benchmark.h>

#include "bench/bench_phone.h"
#include "device/device.h"
#include "draw/antialias.h"
#include "draw/draw.h"
#include "gdi/gdi.h"
#include "plugins/plugins.h"
#include "registry/registry.h"

namespace {

PluginState g_state;
DrawSurface g_bar;
RECT g_pageRect;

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
  CreateDrawSurface(ScreenDC, ScreenMetrics.screenWidth, h, &g_bar);
}

void RunBench(benchmark::State& state, std::function<void()> setUp, std::function<void()> op) {
  benchphone::BenchPhone phone;
  phone.program = u"\\Windows\\pluginbench.exe";
  phone.bootServices = [] {
    registry::Reset();
    device::Reset();
    device::Boot();
    device::SetBattery(76, 1, 287);
    device::SetMemory(32768, 8192);
  };
  phone.resetServices = [] {
    registry::Reset();
    device::Reset();
  };
  benchphone::RunBench(state, phone, std::move(setUp), std::move(op));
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
PHONE_BENCHMARK(BM_ClockFace);

void BM_ResourcesPage(benchmark::State& state) {
  RunBench(state, [] { SetUpHost(PAGE_RESOURCES); },
           [] {
             FillPage();
             ResourcesPage(&g_state.pageSurface, &g_pageRect, ScreenMetrics.barHeight,
                           PAGE_EVENT_SHOW, 0);
           });
}
PHONE_BENCHMARK(BM_ResourcesPage);

void BM_VolumePage(benchmark::State& state) {
  RunBench(state, [] { SetUpHost(PAGE_VOLUME); },
           [] {
             FillPage();
             VolumePage(&g_state.pageSurface, &g_pageRect, ScreenMetrics.barHeight,
                        PAGE_EVENT_SHOW, 0);
           });
}
PHONE_BENCHMARK(BM_VolumePage);

void BM_AboutPage(benchmark::State& state) {
  RunBench(state, [] { SetUpHost(PAGE_ABOUT); },
           [] {
             FillPage();
             AboutPage(&g_state.pageSurface, &g_pageRect, ScreenMetrics.barHeight,
                       PAGE_EVENT_SHOW, 0);
           });
}
PHONE_BENCHMARK(BM_AboutPage);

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
PHONE_BENCHMARK(BM_ComposePluginFrame);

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
PHONE_BENCHMARK(BM_ClockIdleStepThatRedraws);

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
PHONE_BENCHMARK(BM_ClockIdleStepWithinTheSecond);

void BM_Gauge(benchmark::State& state) {
  RunBench(state, [] { SetUpHost(PAGE_VOLUME); },
           [] {
             RECT r = {6, 52, 200, 78};
             DrawGauge(&g_state.pageSurface, &r, 60.0f);
           });
}
PHONE_BENCHMARK(BM_Gauge);

void BM_LineAA(benchmark::State& state) {
  RunBench(state, [] { SetUpHost(PAGE_CLOCK); },
           [] { DrawLineAA(&g_state.pageSurface, 10, 10, 150, 80, 0x00444444); });
}
PHONE_BENCHMARK(BM_LineAA);

}  // namespace
