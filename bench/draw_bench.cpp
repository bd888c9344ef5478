// The drawing kit's costs on the host at both profiles (240 x 320 and
// 176 x 220): a caption frame (redrawn every 10 ms while the main bar is up),
// a toolbar frame, a message-box frame and a rebuild of the bar background. Each operation runs on a phone thread
// of a process of its own, as the program runs; the time is taken there, so
// the hand-over between the host and the phone is not counted.
#include <benchmark/benchmark.h>

#include "bench/bench_phone.h"
#include "draw/draw.h"
#include "draw/msgbox.h"
#include "gdi/gdi.h"

namespace {

void RunBench(benchmark::State& state, std::function<void()> setUp, std::function<void()> op) {
  benchphone::RunBench(state, {u"\\Windows\\drawbench.exe", nullptr, nullptr}, std::move(setUp),
                       std::move(op));
}

DrawSurface g_surface;
MessageBoxRun g_box;

void MakeBarSurface() {
  CreateDrawSurface(ScreenDC, ScreenMetrics.screenWidth, ScreenMetrics.barHeight, &g_surface);
}

void BM_DrawCaption(benchmark::State& state) {
  RunBench(state, MakeBarSurface, [] { DrawCaption(&g_surface); });
}
PHONE_BENCHMARK(BM_DrawCaption);

void BM_DrawCaptionStartOpen(benchmark::State& state) {
  RunBench(
      state,
      [] {
        MakeBarSurface();
        CaptionState.startOpen = 1;
      },
      [] { DrawCaption(&g_surface); });
}
PHONE_BENCHMARK(BM_DrawCaptionStartOpen);

// The caption's other looks: a task popup, a page, a file menu.
void CaptionWith(benchmark::State& state, int CaptionStateRecord::*flag) {
  RunBench(
      state,
      [flag] {
        MakeBarSurface();
        CaptionState.*flag = 1;
      },
      [] { DrawCaption(&g_surface); });
}
void BM_DrawCaptionTaskOpen(benchmark::State& state) {
  CaptionWith(state, &CaptionStateRecord::taskOpen);
}
PHONE_BENCHMARK(BM_DrawCaptionTaskOpen);
void BM_DrawCaptionPluginOpen(benchmark::State& state) {
  CaptionWith(state, &CaptionStateRecord::pluginOpen);
}
PHONE_BENCHMARK(BM_DrawCaptionPluginOpen);
void BM_DrawCaptionFileMenuOpen(benchmark::State& state) {
  CaptionWith(state, &CaptionStateRecord::fileMenuOpen);
}
PHONE_BENCHMARK(BM_DrawCaptionFileMenuOpen);

void BM_DrawToolbar(benchmark::State& state) {
  RunBench(state, MakeBarSurface, [] { DrawToolbar(&g_surface, 3, FALSE, TRUE); });
}
PHONE_BENCHMARK(BM_DrawToolbar);

void BM_MessageBoxFrame(benchmark::State& state) {
  RunBench(
      state,
      [] {
        OpenMessageBox(&g_box, nullptr, u"Halyard", u"Terminate The Halyard Now ?", u"YES",
                       u"NO", TRUE, 0);
      },
      [] {
        g_box.redrawPending = TRUE;
        MessageBoxPass(&g_box);
      });
}
PHONE_BENCHMARK(BM_MessageBoxFrame);

void BM_MessageBoxOpenAndClose(benchmark::State& state) {
  RunBench(state, nullptr, [] {
    OpenMessageBox(&g_box, nullptr, u"Halyard", u"Terminate The Halyard Now ?", u"YES", u"NO",
                   TRUE, 0);
    g_box.running = FALSE;
    CloseMessageBox(&g_box);
  });
}
PHONE_BENCHMARK(BM_MessageBoxOpenAndClose);

void BM_BarBackgroundRepaint(benchmark::State& state) {
  // A new caption colour each time: the whole gradient is painted again.
  RunBench(state, nullptr, [] {
    static int n = 0;
    gdi::SetSysColor(COLOR_ACTIVECAPTION, (++n & 1) ? 0x00A05000 : 0x00A05001);
    GetBarBackground();
  });
}
PHONE_BENCHMARK(BM_BarBackgroundRepaint);

void BM_BarBackgroundRebuild(benchmark::State& state) {
  // As after a screen rotation: a new surface, painted.
  RunBench(state, nullptr, [] {
    ScreenMetrics.screenWidth = 0;
    GetBarBackground();
  });
}
PHONE_BENCHMARK(BM_BarBackgroundRebuild);

void BM_BarBackgroundCached(benchmark::State& state) {
  RunBench(state, nullptr, [] { GetBarBackground(); });
}
PHONE_BENCHMARK(BM_BarBackgroundCached);

}  // namespace
