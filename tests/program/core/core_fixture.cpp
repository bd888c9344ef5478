#include "core_fixture.h"

#include <map>

#include "device/device.h"
#include "gdi/gdi.h"
#include "gdi/resource_table.h"
#include "kernel/config.h"
#include "registry/registry.h"
#include "shell/shell.h"
#include "user/user.h"

#include "draw/draw.h"

extern "C++" const gdi::ResourceTable* HalyardResources();

namespace coretest {
namespace {

const char16_t kTestProgram[] = u"\\Windows\\coretest.exe";
std::function<void()> g_body;
std::map<std::u16string, std::function<void()>> g_programs;

int TestEntry(HINSTANCE instance, LPWSTR) {
  ResetProgramState();
  StartupArgs.instance = instance;
  if (g_body) g_body();
  return 0;
}

int ProgramEntry(HINSTANCE, LPWSTR) {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(NULL, path, MAX_PATH);
  auto it = g_programs.find(path);
  if (it != g_programs.end() && it->second) it->second();
  return 0;
}

}  // namespace

void CoreTest::SetUp() {
  if (kern::Running()) kern::Shutdown();
  kern::UnregisterPrograms();
  kern::DeviceConfig config;
  ASSERT_TRUE(kern::ApplyProfile("qvga", &config));
  if (configure) configure(&config);
  kern::Config() = config;
  kern::Init(kern::ClockMode::Virtual);
  registry::Reset();
  device::Reset();
  device::Boot();
  gdi::InitScreen();
  user::Init();
  shell::Init();
  debugLines.clear();
  kern::SetDebugSink([this](const std::string& line) { debugLines.push_back(line); });
  kern::ProgramSpec spec;
  spec.entry = TestEntry;
  spec.resources = HalyardResources();
  kern::RegisterProgram(kTestProgram, spec);
}

void CoreTest::TearDown() {
  if (kern::Running()) kern::Shutdown();
  kern::SetDebugSink(nullptr);
  kern::UnregisterPrograms();
  registry::Reset();
  device::Reset();
  g_body = nullptr;
  g_programs.clear();
  ResetProgramState();
}

DWORD CoreTest::Start(std::function<void()> body) {
  g_body = std::move(body);
  pid = kern::StartProcess(kTestProgram, u"");
  EXPECT_NE(pid, 0u);
  return pid;
}

bool CoreTest::RunUntilDone(uint32_t timeoutMs) {
  DWORD p = pid;
  return kern::RunUntil([p] { return !kern::ProcessAlive(p); }, timeoutMs);
}

void CoreTest::RunOnPhone(std::function<void()> body, uint32_t timeoutMs) {
  Start(std::move(body));
  ASSERT_TRUE(RunUntilDone(timeoutMs)) << "the test body did not finish";
}

void CoreTest::KeyDown(BYTE vk) {
  kern::Post([vk] { user::KeyEvent(vk, true, true); });
}

void CoreTest::KeyUp(BYTE vk) {
  kern::Post([vk] { user::KeyEvent(vk, false, true); });
}

void CoreTest::Run(uint32_t ms) { kern::RunFor(ms); }

int CoreTest::CountLines(const std::string& text) const {
  int n = 0;
  for (const auto& line : debugLines)
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

void ResetProgramState() {
  StartupArgs = StartupArgsRecord{};
  CommandLine = nullptr;
  MainWindow = nullptr;
  WindowDC = nullptr;
  ScreenDC = nullptr;
  PreviousForeground = nullptr;
  FontSet = nullptr;
  AlphaBlendProc = nullptr;
  CaptionState = CaptionStateRecord{};
  Settings = SettingsRecord{30, 1, 1, 1, 0, 0, FONT_SMALL};
  KeysGrabbed = 0;
  KeyPollHandle = nullptr;
  KeyPollThreadId = 0;
  KeyPollRunning = 0;
  LastLongKey = 0;
  TrayIconShown = 0;
  IdleWatcherHandle = nullptr;
  KeyModeActive = 0;
  TextMode = 0;
  ScreenMetrics = ScreenMetricsRecord{};
  BarBackground.surface = DrawSurface{};
  BarBackground.captionColor = CLR_INVALID;
}

DWORD StartProgram(const char16_t* path, std::function<void()> body) {
  g_programs[path] = std::move(body);
  kern::ProgramSpec spec;
  spec.entry = ProgramEntry;
  kern::RegisterProgram(path, spec);
  return kern::StartProcess(path, u"");
}

}  // namespace coretest
