// The drawing kit's costs on the host at 240 x 320: a caption frame (redrawn
// every 10 ms while the main bar is up), a toolbar frame, a message-box frame
// and a rebuild of the bar background. Each operation runs on a phone thread
// of a process of its own, as the program runs; the time is taken there, so
// the hand-over between the host and the phone is not counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include "draw/draw.h"
#include "draw/msgbox.h"
#include "gdi/gdi.h"
#include "gdi/resource_table.h"
#include "kernel/config.h"
#include "kernel/kernel.h"
#include "user/user.h"

extern "C++" const gdi::ResourceTable* HalyardResources();

namespace {

// The process that runs the operations, one per request.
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

// What a dispatch of the resident core has set up when the popups draw.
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

// Boots the phone, runs setUp once on the phone, then op once per iteration.
void RunBench(benchmark::State& state, std::function<void()> setUp, std::function<void()> op) {
  kern::DeviceConfig config;
  kern::ApplyProfile("qvga", &config);
  kern::Config() = config;
  kern::Init(kern::ClockMode::Virtual);
  kern::SetDebugSink([](const std::string&) {});  // the rebuild's trace lines
  gdi::InitScreen();
  user::Init();
  kern::ProgramSpec spec;
  spec.entry = BenchEntry;
  spec.resources = HalyardResources();
  kern::RegisterProgram(u"\\Windows\\drawbench.exe", spec);
  g_runner = Runner{};
  g_runner.setUp = std::move(setUp);
  g_runner.op = std::move(op);
  kern::StartProcess(u"\\Windows\\drawbench.exe", u"");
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
}

DrawSurface g_surface;
MessageBoxRun g_box;

void MakeBarSurface() { CreateDrawSurface(ScreenDC, 240, 26, &g_surface); }

void BM_DrawCaption(benchmark::State& state) {
  RunBench(state, MakeBarSurface, [] { DrawCaption(&g_surface); });
}
BENCHMARK(BM_DrawCaption)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DrawCaptionStartOpen(benchmark::State& state) {
  RunBench(
      state,
      [] {
        MakeBarSurface();
        CaptionState.startOpen = 1;
      },
      [] { DrawCaption(&g_surface); });
}
BENCHMARK(BM_DrawCaptionStartOpen)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DrawToolbar(benchmark::State& state) {
  RunBench(state, MakeBarSurface, [] { DrawToolbar(&g_surface, 3, FALSE, TRUE); });
}
BENCHMARK(BM_DrawToolbar)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_MessageBoxFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MessageBoxOpenAndClose(benchmark::State& state) {
  RunBench(state, nullptr, [] {
    OpenMessageBox(&g_box, nullptr, u"Halyard", u"Terminate The Halyard Now ?", u"YES", u"NO",
                   TRUE, 0);
    g_box.running = FALSE;
    CloseMessageBox(&g_box);
  });
}
BENCHMARK(BM_MessageBoxOpenAndClose)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BarBackgroundRepaint(benchmark::State& state) {
  // A new caption colour each time: the whole gradient is painted again.
  RunBench(state, nullptr, [] {
    static int n = 0;
    gdi::SetSysColor(COLOR_ACTIVECAPTION, (++n & 1) ? 0x00A05000 : 0x00A05001);
    GetBarBackground();
  });
}
BENCHMARK(BM_BarBackgroundRepaint)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BarBackgroundRebuild(benchmark::State& state) {
  // As after a screen rotation: a new surface, painted.
  RunBench(state, nullptr, [] {
    ScreenMetrics.screenWidth = 0;
    GetBarBackground();
  });
}
BENCHMARK(BM_BarBackgroundRebuild)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BarBackgroundCached(benchmark::State& state) {
  RunBench(state, nullptr, [] { GetBarBackground(); });
}
BENCHMARK(BM_BarBackgroundCached)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
