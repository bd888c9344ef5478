// The task manager's costs on the host at 240 x 320: building the list from
// 200 top-level windows (the first 127 are listed, each with its path and
// shell icon), and one whole frame of the popup (the button row, ten rows,
// the scroll bar and the copy to the screen), as a key in the list redraws
// it. Each operation runs on a phone thread of a process of its own, as the
// program runs; the time is taken there.
#include <benchmark/benchmark.h>

#include "bench/bench_phone.h"
#include "tasks/tasks.h"

namespace {

TaskListState g_state;
DrawSurface g_bar;

// 200 titled, visible top-level windows of the bench process.
void MakeWindows() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = StartupArgs.instance;
  wc.lpszClassName = u"BenchApp";
  RegisterClassW(&wc);
  for (int i = 0; i < 200; ++i) {
    WCHAR title[32];
    wsprintfW(title, u"Application %i", i);
    CreateWindowExW(0, u"BenchApp", title, WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr,
                    StartupArgs.instance, nullptr);
  }
}

void SetUpList() {
  MakeWindows();
  CreateDrawSurface(ScreenDC, 240, ScreenMetrics.barHeight, &g_bar);
  g_state = TaskListState{};
  g_state.view = VIEW_APPLICATIONS;
  g_state.barSurface = &g_bar;
  CurrentTaskList = &g_state;
}

void RunBench(benchmark::State& state, std::function<void()> setUp, std::function<void()> op) {
  benchphone::BenchPhone phone;
  phone.program = u"\\Windows\\taskbench.exe";
  benchphone::RunBench(state, phone, std::move(setUp), std::move(op));
}

void BM_BuildTaskList200Windows(benchmark::State& state) {
  RunBench(state, SetUpList, [] {
    BuildTaskList();
    DeleteDrawSurface(&g_state.popupSurface);
    FreeTaskEntries();
  });
}
BENCHMARK(BM_BuildTaskList200Windows)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TaskPopupFullFrame(benchmark::State& state) {
  RunBench(state,
           [] {
             SetUpList();
             BuildTaskList();
             g_state.cursorRow = 3;
           },
           [] {
             DrawTaskButtons();
             DrawTaskRows();
             DrawTaskScrollBar();
             BitBlt(ScreenDC, g_state.popupRect.left, g_state.popupRect.top,
                    g_state.localRect.right, g_state.localRect.bottom, g_state.popupSurface.dc, 0,
                    0, SRCCOPY);
           });
}
BENCHMARK(BM_TaskPopupFullFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TaskPopupListKey(benchmark::State& state) {
  // What a cursor key costs: the rows and the scroll bar, the copy, and the
  // caption line of the bar.
  RunBench(state,
           [] {
             SetUpList();
             BuildTaskList();
           },
           [] { RedrawTaskPopup(PART_LIST); });
}
BENCHMARK(BM_TaskPopupListKey)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
