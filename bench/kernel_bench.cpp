// The kernel's costs on the host: a platform call on a phone thread, and a
// switch between two phone threads (a wake, a block and a baton hand-over).
#include <benchmark/benchmark.h>

#include <chrono>

#include "kernel/kernel.h"

namespace {

constexpr int kCalls = 2000000;
constexpr int kSwitches = 20000;

double RunProgram(kern::ProgramEntry entry) {
  kern::Init(kern::ClockMode::Virtual);
  kern::RegisterProgram(u"\\Windows\\bench.exe", {entry});
  kern::StartProcess(u"\\Windows\\bench.exe", u"");
  auto t0 = std::chrono::steady_clock::now();
  kern::RunUntilIdle();
  kern::RunFor(1000000);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  kern::Shutdown();
  kern::UnregisterPrograms();
  return s;
}

void BM_PlatformCall(benchmark::State& state) {
  for (auto _ : state) {
    double s = RunProgram([](HINSTANCE, LPWSTR) {
      DWORD sum = 0;
      for (int i = 0; i < kCalls; ++i) sum += GetTickCount();
      benchmark::DoNotOptimize(sum);
      return 0;
    });
    state.counters["ns_per_call"] = s * 1e9 / kCalls;
  }
}
BENCHMARK(BM_PlatformCall)->Iterations(3)->Unit(benchmark::kMillisecond);

DWORD partner;
DWORD mainTid;

void BM_ThreadSwitch(benchmark::State& state) {
  for (auto _ : state) {
    double s = RunProgram([](HINSTANCE, LPWSTR) {
      mainTid = GetCurrentThreadId();
      HANDLE t = CreateThread(
          nullptr, 0,
          [](void*) -> DWORD {
            for (int i = 0; i < kSwitches; ++i) {
              kern::Block(kern::kNever);
              kern::Wake(mainTid);
            }
            return 0;
          },
          nullptr, 0, &partner);
      Sleep(1);
      for (int i = 0; i < kSwitches; ++i) {
        kern::Wake(partner);
        kern::Block(kern::kNever);
      }
      WaitForSingleObject(t, INFINITE);
      CloseHandle(t);
      return 0;
    });
    // Each round trip is two switches.
    state.counters["us_per_switch"] = s * 1e6 / (2.0 * kSwitches);
  }
}
BENCHMARK(BM_ThreadSwitch)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
