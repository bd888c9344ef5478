#include "program_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "device/device.h"
#include "gdi/gdi.h"
#include "gdi/resource_table.h"
#include "registry/registry.h"
#include "shell/shell.h"
#include "user/user.h"

extern "C++" const gdi::ResourceTable* HalyardResources();

namespace plugtest {

const Profile kProfiles[2] = {{"qvga", 240, 320, 26}, {"sp176", 176, 220, 20}};

namespace {

const char16_t kTestProgram[] = u"\\Windows\\plugtest.exe";
std::function<void()> g_body;

int TestEntry(HINSTANCE instance, LPWSTR) {
  ResetProgramState();
  StartupArgs.instance = instance;
  if (g_body) g_body();
  return 0;
}

std::string GoldenDir() { return std::string(HALYARD_SOURCE_DIR) + "/tests/golden/plugins/"; }

bool Updating() {
  const char* v = std::getenv("HALYARD_UPDATE_GOLDEN");
  return v && std::string(v) == "1";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

HWND g_tray = nullptr;

}  // namespace

// ---------------------------------------------------------------- fixture

void ProgramTest::Boot(const char* profile, std::function<void(kern::DeviceConfig*)> configure) {
  if (kern::Running()) kern::Shutdown();
  kern::UnregisterPrograms();
  kern::DeviceConfig config;
  ASSERT_TRUE(kern::ApplyProfile(profile, &config)) << profile;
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

void ProgramTest::TearDown() {
  if (kern::Running()) kern::Shutdown();
  kern::SetDebugSink(nullptr);
  kern::UnregisterPrograms();
  registry::Reset();
  device::Reset();
  g_body = nullptr;
}

DWORD ProgramTest::Start(std::function<void()> body) {
  g_body = std::move(body);
  pid = kern::StartProcess(kTestProgram, u"");
  EXPECT_NE(pid, 0u);
  return pid;
}

bool ProgramTest::RunUntilDone(uint32_t timeoutMs) {
  DWORD p = pid;
  return kern::RunUntil([p] { return !kern::ProcessAlive(p); }, timeoutMs);
}

void ProgramTest::RunOnPhone(std::function<void()> body, uint32_t timeoutMs) {
  Start(std::move(body));
  ASSERT_TRUE(RunUntilDone(timeoutMs)) << "the test body did not finish";
}

void ProgramTest::KeyDown(BYTE vk) {
  kern::Post([vk] { user::KeyEvent(vk, true, true); });
}

void ProgramTest::KeyUp(BYTE vk) {
  kern::Post([vk] { user::KeyEvent(vk, false, true); });
}

void ProgramTest::Press(BYTE vk, uint32_t ms) {
  KeyDown(vk);
  kern::RunFor(ms);
  KeyUp(vk);
}

int ProgramTest::CountLines(const std::string& text) const {
  int n = 0;
  for (const auto& line : debugLines)
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

// ---------------------------------------------------------------- inside a body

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
  BarColorIndex = COLOR_ACTIVECAPTION | SYS_COLOR_INDEX_FLAG;
  CurrentBrowse = nullptr;
  BarTimerRunning = 0;
  BarTimerTicks = 0;
  BarTimerHandle = nullptr;
  CurrentPlugin = nullptr;
  ResourceRefreshTicks = 0;
  LastClockSecond = 0;
}

void SetUpDispatch(bool alphaBlend) {
  const kern::DeviceConfig& c = kern::Config();
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = StartupArgs.instance;
  wc.lpszClassName = u"tray";
  RegisterClassW(&wc);
  g_tray = CreateWindowExW(0, u"tray", u"tray", WS_POPUP, 0, 0, c.screenWidth, c.trayHeight,
                           nullptr, nullptr, StartupArgs.instance, nullptr);
  ShowWindow(g_tray, SW_SHOWNA);
  ASSERT_TRUE(RegisterMainWindow());
  GetBarBackground();
  ScreenDC = GetDC(nullptr);
  WindowDC = GetDC(MainWindow);
  ASSERT_TRUE(BuildFontSet());
  AlphaBlendProc = alphaBlend ? AlphaBlend : nullptr;
}

void TearDownDispatch() {
  if (FontSet) {
    for (HFONT f : FontSet->font) DeleteObject(f);
    LocalFree(FontSet);
    FontSet = nullptr;
  }
  ReleaseDC(MainWindow, WindowDC);
  WindowDC = nullptr;
  ReleaseDC(nullptr, ScreenDC);
  ScreenDC = nullptr;
  AlphaBlendProc = nullptr;
  DeleteDrawSurface(&BarBackground.surface);
  BarBackground.captionColor = CLR_INVALID;
  DestroyWindow(MainWindow);
  MainWindow = nullptr;
  DestroyWindow(g_tray);
  g_tray = nullptr;
}

void CreatePageSurface(DrawSurface* surface, RECT* rect) {
  int h = ScreenMetrics.barHeight;
  ASSERT_TRUE(CreateDrawSurface(ScreenDC, 8 * h - 2, 6 * h - 1, surface));
  *rect = RECT{0, 0, 8 * h - 2, 6 * h - 1};
  SelectPluginFont(surface, 1);
  FillGradient(surface, rect, SysColor(COLOR_BTNFACE), SysColor(COLOR_MENU), GRADIENT_FILL_RECT_V);
}

std::vector<uint32_t> SurfacePixels(const DrawSurface* surface) {
  std::vector<uint32_t> px;
  px.reserve(size_t(surface->width) * surface->height);
  for (int y = 0; y < surface->height; ++y)
    for (int x = 0; x < surface->width; ++x) px.push_back(Rgb(GetPixel(surface->dc, x, y)));
  return px;
}

std::vector<int> ObjectCounts() {
  DWORD p = kern::CurrentProcess();
  return {kern::ObjectCount(p, kern::Kind::DC),          kern::ObjectCount(p, kern::Kind::Bitmap),
          kern::ObjectCount(p, kern::Kind::Brush),       kern::ObjectCount(p, kern::Kind::Pen),
          kern::ObjectCount(p, kern::Kind::Font),        kern::ObjectCount(p, kern::Kind::ThreadHandle),
          kern::ObjectCount(p, kern::Kind::Window)};
}

void SetTime(int hour, int minute, int second) {
  SYSTEMTIME st{};
  st.wYear = 2007;
  st.wMonth = 5;
  st.wDay = 21;
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  kern::SetWallClock(st);
}

// ---------------------------------------------------------------- host side

std::vector<uint32_t> ScreenArea(int x, int y, int width, int height) {
  const uint32_t* screen = gdi::ScreenPixels();
  int sw = gdi::ScreenWidth();
  std::vector<uint32_t> px;
  px.reserve(size_t(width) * height);
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) px.push_back(screen[(y + j) * sw + x + i] & 0xFFFFFF);
  return px;
}

bool GoldenComparable(std::string* why) {
  if (Updating()) return true;
  std::string recorded = ReadFile(GoldenDir() + "fonts.txt");
  while (!recorded.empty() && (recorded.back() == '\n' || recorded.back() == '\r'))
    recorded.pop_back();
  std::string now = gdi::FontFingerprint();
  if (recorded == now) return true;
  *why = "not comparable: the images were made with fonts \"" + recorded + "\", these are \"" +
         now + "\"";
  return false;
}

void ExpectGolden(const std::string& name, int width, int height,
                  const std::vector<uint32_t>& pixels) {
  ASSERT_EQ(pixels.size(), size_t(width) * height);
  std::string file = GoldenDir() + name + ".png";
  std::string error;
  if (Updating()) {
    ASSERT_TRUE(gdi::SavePixelsPng(file, width, height, pixels.data(), &error)) << error;
    std::ofstream(GoldenDir() + "fonts.txt") << gdi::FontFingerprint() << "\n";
    return;
  }
  int w = 0, h = 0;
  std::vector<uint32_t> expected;
  ASSERT_TRUE(gdi::LoadPng(file, &w, &h, &expected, &error)) << file << ": " << error;
  ASSERT_EQ(w, width) << file;
  ASSERT_EQ(h, height) << file;
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < pixels.size(); ++i)
    if ((expected[i] & 0xFFFFFF) != (pixels[i] & 0xFFFFFF) && differ++ == 0) first = i;
  if (differ) {
    std::string actual = ::testing::TempDir() + "plugins_" + name + ".actual.png";
    gdi::SavePixelsPng(actual, width, height, pixels.data(), &error);
    ADD_FAILURE() << name << ": " << differ << " pixels differ, the first at (" << first % width
                  << ", " << first / width << "); this run's picture: " << actual;
  }
}

}  // namespace plugtest
