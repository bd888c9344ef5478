// A booted phone for the tests of the platform's interactive parts: kernel
// (virtual clock), device, files on a fresh device folder, screen and window
// manager. Test programs are lambdas registered under device paths; keys are
// physical events handed to the phone as the front-end does.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "device/device.h"
#include "files/files.h"
#include "gdi/gdi.h"
#include "kernel/config.h"
#include "kernel/kernel.h"
#include "user/user.h"

#include "tests/platform/common/pump.h"

namespace pt {

// What each start of a test program was given.
struct Launch {
  std::u16string path;
  std::u16string cmdLine;
  DWORD pid = 0;
};

inline std::vector<Launch>& Launches() {
  static std::vector<Launch> launches;
  return launches;
}

inline std::map<std::u16string, std::function<int(LPWSTR)>>& Bodies() {
  static std::map<std::u16string, std::function<int(LPWSTR)>> bodies;
  return bodies;
}

inline std::u16string Upper(std::u16string s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return s;
}

inline int RunBody(HINSTANCE, LPWSTR cmdLine) {
  std::u16string path = kern::ProcessPath(kern::CurrentProcess());
  // The fixture's own helpers (OnPhone) are not launches under test.
  if (Upper(path).find(u"\\PHONETEST") == std::u16string::npos)
    Launches().push_back(Launch{path, cmdLine ? cmdLine : u"", kern::CurrentProcess()});
  auto it = Bodies().find(Upper(path));
  return it == Bodies().end() || !it->second ? 0 : it->second(cmdLine);
}

// A program under path; without a body it records its start and ends.
inline void Program(const std::u16string& path, std::function<int(LPWSTR)> body = nullptr) {
  Bodies()[Upper(path)] = std::move(body);
  kern::ProgramSpec spec;
  spec.entry = RunBody;
  kern::RegisterProgram(path, spec);
}

using testkit::Key;
using testkit::PumpFor;
using testkit::PumpUntilQuit;

inline std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
inline std::string A(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace pt

class PhoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "halyard-phone-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    top_ = tmpl;
    kern::Config() = kern::DeviceConfig{};
    kern::Config().deviceDir = top_ + "/device";
    kern::Init(kern::ClockMode::Virtual);
    device::Reset();
    files::Mount();
    gdi::InitScreen();
    user::Init();
    pt::Launches().clear();
  }
  void TearDown() override {
    kern::Shutdown();
    kern::UnregisterPrograms();
    files::Unmount();
    device::Reset();
    pt::Bodies().clear();
    pt::Launches().clear();
    kern::Config() = kern::DeviceConfig{};
    std::error_code ec;
    std::filesystem::remove_all(top_, ec);
  }

  // Runs body on a phone thread of a new process until it returns.
  void OnPhone(std::function<void()> body, uint32_t timeoutMs = 60000) {
    static int n = 0;
    std::u16string path = u"\\Windows\\phonetest" + pt::U(std::to_string(++n)) + u".exe";
    bool done = false;
    pt::Program(path, [&](LPWSTR) {
      body();
      done = true;
      return 0;
    });
    DWORD pid = kern::StartProcess(path, u"");
    ASSERT_NE(pid, 0u);
    ASSERT_TRUE(kern::RunUntil([&] { return done; }, timeoutMs)) << "the phone-side body did not finish";
    kern::RunUntil([pid] { return !kern::ProcessAlive(pid); }, 1000);
  }

  // Starts a program running body and lets it run until it waits.
  DWORD Start(const std::u16string& path, std::function<int(LPWSTR)> body) {
    pt::Program(path, std::move(body));
    DWORD pid = kern::StartProcess(path, u"");
    kern::RunFor(50);
    return pid;
  }

  // A host-side press: down, some phone time, up, some phone time.
  static void Press(BYTE vk, uint32_t ms = 60) {
    pt::Key(vk, true);
    kern::RunFor(ms);
    pt::Key(vk, false);
    kern::RunFor(40);
  }

  std::string top_;
};
