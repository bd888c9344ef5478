// The kernel's costs on the host: a platform call on a phone thread, a
// switch between two phone threads (a wake, a block and a hand-over of the
// CPU), the same switch after thousands of threads have lived and ended, a
// posted message's round trip between two threads and a SendMessageW to a
// window of another thread.
#include <benchmark/benchmark.h>

#include <chrono>

#include "gdi/gdi.h"
#include "kernel/kernel.h"
#include "user/user.h"

namespace {

constexpr int kCalls = 2000000;
constexpr int kSwitches = 20000;

double RunProgram(kern::ProgramEntry entry) {
  kern::Init(kern::ClockMode::Virtual);
  gdi::InitScreen();
  user::Init();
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
int threadsLived;
double switchSeconds;  // the switching alone, timed on the phone thread

void BM_ThreadSwitch(benchmark::State& state) {
  threadsLived = static_cast<int>(state.range(0));
  for (auto _ : state) {
    RunProgram([](HINSTANCE, LPWSTR) {
      // Threads that have ended must cost the switches below nothing.
      for (int i = 0; i < threadsLived; ++i) {
        HANDLE h = CreateThread(nullptr, 0, [](void*) -> DWORD { return 0; }, nullptr, 0,
                                nullptr);
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
      }
      mainTid = GetCurrentThreadId();
      auto t0 = std::chrono::steady_clock::now();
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
      switchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      WaitForSingleObject(t, INFINITE);
      CloseHandle(t);
      return 0;
    });
    // Each round trip is two switches.
    state.counters["us_per_switch"] = switchSeconds * 1e6 / (2.0 * kSwitches);
  }
}
BENCHMARK(BM_ThreadSwitch)->Arg(0)->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond);

constexpr int kMessages = 20000;
HWND echoWindow;
HWND mainWindow;

// A window on a thread of its own that answers every WM_USER posted to it
// with a WM_USER + 1 posted back, and returns wParam + 1 to a sent WM_USER + 2.
LRESULT CALLBACK EchoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) {
    PostMessageW(mainWindow, WM_USER + 1, wParam, 0);
    return 0;
  }
  if (msg == WM_USER + 2) return static_cast<LRESULT>(wParam + 1);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(const char16_t* cls) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = EchoProc;
  wc.lpszClassName = cls;
  RegisterClassW(&wc);
  return CreateWindowExW(0, cls, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

DWORD EchoThread(void*) {
  echoWindow = MakeWindow(u"echo");
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  DestroyWindow(echoWindow);
  return 0;
}

// Starts the echo thread, runs `body`, ends the echo thread.
double WithEcho(void (*body)()) {
  static void (*run)();
  run = body;
  return RunProgram([](HINSTANCE, LPWSTR) {
    mainWindow = MakeWindow(u"main");
    DWORD echoTid = 0;
    HANDLE t = CreateThread(nullptr, 0, EchoThread, nullptr, 0, &echoTid);
    while (!echoWindow) Sleep(1);
    run();
    PostThreadMessageW(echoTid, WM_QUIT, 0, 0);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    DestroyWindow(mainWindow);
    echoWindow = nullptr;
    return 0;
  });
}

void BM_PostedRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    double s = WithEcho([] {
      MSG m;
      for (int i = 0; i < kMessages; ++i) {
        PostMessageW(echoWindow, WM_USER, i, 0);
        GetMessageW(&m, nullptr, WM_USER + 1, WM_USER + 1);
      }
    });
    state.counters["us_per_round_trip"] = s * 1e6 / kMessages;
  }
}
BENCHMARK(BM_PostedRoundTrip)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SendMessageOtherThread(benchmark::State& state) {
  for (auto _ : state) {
    double s = WithEcho([] {
      LRESULT sum = 0;
      for (int i = 0; i < kMessages; ++i) sum += SendMessageW(echoWindow, WM_USER + 2, i, 0);
      benchmark::DoNotOptimize(sum);
    });
    state.counters["us_per_send"] = s * 1e6 / kMessages;
  }
}
BENCHMARK(BM_SendMessageOtherThread)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
