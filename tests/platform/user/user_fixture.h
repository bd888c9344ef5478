// A booted phone (kernel, screen, window manager) on the virtual clock, test
// programs given as lambdas, and a window procedure that logs every message.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "gdi/gdi.h"
#include "kernel/config.h"
#include "kernel/kernel.h"
#include "user/user.h"

#include "tests/platform/common/pump.h"

namespace ut {

struct Event {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  DWORD tid;
  DWORD ms;  // phone time when the procedure got it
};

inline std::vector<Event>& Log() {
  static std::vector<Event> log;
  return log;
}

// Lets a test answer a message itself; nullopt falls through to DefWindowProcW.
using Hook = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
inline Hook& ProcHook() {
  static Hook hook;
  return hook;
}

inline LRESULT CALLBACK LogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  Log().push_back(Event{h, m, w, l, GetCurrentThreadId(), GetTickCount()});
  if (ProcHook())
    if (auto r = ProcHook()(h, m, w, l)) return *r;
  return DefWindowProcW(h, m, w, l);
}

// Registers the logging class "T" for the calling process.
inline void RegisterLogClass(LPCWSTR name = TEXT("T"), HBRUSH background = nullptr) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = LogProc;
  wc.lpszClassName = name;
  wc.hbrBackground = background;
  wc.cbWndExtra = 16;
  RegisterClassW(&wc);
}

inline HWND Make(LPCWSTR title, DWORD style, RECT r = {0, 26, 240, 320}, HWND parent = nullptr,
                 DWORD exStyle = 0, LPCWSTR cls = TEXT("T")) {
  return CreateWindowExW(exStyle, cls, title, style, r.left, r.top, r.right - r.left,
                         r.bottom - r.top, parent, nullptr, nullptr, nullptr);
}

using testkit::Key;
using testkit::PumpFor;
using testkit::PumpUntilQuit;

inline std::map<std::u16string, std::function<int()>>& Bodies() {
  static std::map<std::u16string, std::function<int()>> bodies;
  return bodies;
}

inline int RunBody(HINSTANCE, LPWSTR) {
  auto it = Bodies().find(kern::ProcessPath(kern::CurrentProcess()));
  return it == Bodies().end() ? -1 : it->second();
}

// Starts a program whose WinMain is `body`.
inline DWORD Start(const std::u16string& path, std::function<int()> body) {
  Bodies()[path] = std::move(body);
  kern::ProgramSpec spec;
  spec.entry = RunBody;
  kern::RegisterProgram(path, spec);
  return kern::StartProcess(path, u"");
}

// Messages a window's procedure got, in order, among `of` (all when empty).
inline std::vector<UINT> MessagesOf(HWND h, std::vector<UINT> of = {}) {
  std::vector<UINT> out;
  for (const Event& e : Log()) {
    if (e.hwnd != h) continue;
    if (!of.empty() && std::find(of.begin(), of.end(), e.msg) == of.end()) continue;
    out.push_back(e.msg);
  }
  return out;
}

inline int CountOf(HWND h, UINT msg) {
  int n = 0;
  for (const Event& e : Log())
    if (e.hwnd == h && e.msg == msg) ++n;
  return n;
}

}  // namespace ut

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kern::Config() = kern::DeviceConfig{};
    kern::Init(kern::ClockMode::Virtual);
    gdi::InitScreen();
    user::Init();
    ut::Log().clear();
    ut::ProcHook() = nullptr;
  }
  void TearDown() override {
    kern::Shutdown();
    kern::UnregisterPrograms();
    ut::ProcHook() = nullptr;
    ut::Bodies().clear();
    kern::Config() = kern::DeviceConfig{};
  }
};
