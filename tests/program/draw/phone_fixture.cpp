#include "phone_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/files.h"
#include "gdi/gdi.h"
#include "gdi/resource_table.h"
#include "kernel/config.h"
#include "user/user.h"

extern "C++" const gdi::ResourceTable* HalyardResources();

namespace drawtest {

const Profile kProfiles[2] = {{"qvga", 240, 320, 26}, {"sp176", 176, 220, 20}};

namespace {

const char16_t kTestProgram[] = u"\\Windows\\drawtest.exe";
std::function<void()> g_body;

int TestEntry(HINSTANCE instance, LPWSTR) {
  ResetProgramState();
  StartupArgs.instance = instance;
  if (g_body) g_body();
  return 0;
}

std::string GoldenDir() { return std::string(HALYARD_SOURCE_DIR) + "/tests/golden/draw/"; }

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

// The dispatch's objects, kept by SetUpDispatch for TearDownDispatch.
HWND g_tray = nullptr;
FontSetRecord g_fonts;

}  // namespace

// ---------------------------------------------------------------- fixture

void PhoneTest::Boot(const char* profile, int smallIcon, uint32_t osMajor) {
  if (kern::Running()) kern::Shutdown();
  kern::UnregisterPrograms();
  kern::DeviceConfig config;
  ASSERT_TRUE(kern::ApplyProfile(profile, &config)) << profile;
  if (smallIcon) config.smallIcon = smallIcon;
  if (osMajor) config.osMajor = osMajor;
  kern::Config() = config;
  kern::Init(kern::ClockMode::Virtual);
  gdi::InitScreen();
  user::Init();
  debugLines.clear();
  kern::SetDebugSink([this](const std::string& line) { debugLines.push_back(line); });
  kern::ProgramSpec spec;
  spec.entry = TestEntry;
  spec.resources = HalyardResources();
  kern::RegisterProgram(kTestProgram, spec);
}

void PhoneTest::MountFolders(const std::vector<std::u16string>& folders) {
  char tmpl[] = "/tmp/drawtest-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  deviceDir = tmpl;
  kern::Config().deviceDir = deviceDir;
  files::Mount();
  for (const std::u16string& f : folders) ASSERT_TRUE(files::MakeDir(f));
}

void PhoneTest::TearDown() {
  if (kern::Running()) kern::Shutdown();
  if (!deviceDir.empty()) {
    files::Unmount();
    std::filesystem::remove_all(deviceDir);
    deviceDir.clear();
  }
  kern::SetDebugSink(nullptr);
  kern::UnregisterPrograms();
  g_body = nullptr;
}

DWORD PhoneTest::Start(std::function<void()> body) {
  g_body = std::move(body);
  pid = kern::StartProcess(kTestProgram, u"");
  EXPECT_NE(pid, 0u);
  return pid;
}

bool PhoneTest::RunUntilDone(uint32_t timeoutMs) {
  DWORD p = pid;
  return kern::RunUntil([p] { return !kern::ProcessAlive(p); }, timeoutMs);
}

void PhoneTest::RunOnPhone(std::function<void()> body, uint32_t timeoutMs) {
  Start(std::move(body));
  ASSERT_TRUE(RunUntilDone(timeoutMs)) << "the test body did not finish";
}

// ---------------------------------------------------------------- inside a body

void ResetProgramState() {
  StartupArgs = StartupArgsRecord{};
  MainWindow = nullptr;
  WindowDC = nullptr;
  ScreenDC = nullptr;
  PreviousForeground = nullptr;
  FontSet = nullptr;
  AlphaBlendProc = nullptr;
  CaptionState = CaptionStateRecord{};
  KeysGrabbed = 0;
  KeyModeActive = 0;
  TextMode = 0;
  ScreenMetrics = ScreenMetricsRecord{};
  BarBackground.surface = DrawSurface{};
  BarBackground.captionColor = CLR_INVALID;
  BarColorIndex = COLOR_ACTIVECAPTION | SYS_COLOR_INDEX_FLAG;
  CurrentBrowse = nullptr;
}

HWND CreatePlainWindow(LPCWSTR title, int x, int y, int width, int height) {
  static const WCHAR kClass[] = u"DrawTestWindow";
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = StartupArgs.instance;
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);  // fails harmlessly when it exists already
  HWND w = CreateWindowExW(0, kClass, title, WS_POPUP, x, y, width, height, nullptr, nullptr,
                           StartupArgs.instance, nullptr);
  ShowWindow(w, SW_SHOW);
  return w;
}

void SetUpDispatch(int trayBottom, bool alphaBlend) {
  const kern::DeviceConfig& c = kern::Config();
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = StartupArgs.instance;
  wc.lpszClassName = u"tray";
  RegisterClassW(&wc);
  g_tray = CreateWindowExW(0, u"tray", u"tray", WS_POPUP, 0, 0, c.screenWidth,
                           trayBottom ? trayBottom : c.trayHeight, nullptr, nullptr,
                           StartupArgs.instance, nullptr);
  ShowWindow(g_tray, SW_SHOWNA);

  ScreenDC = GetDC(nullptr);
  // As the core builds them: -((fontSize + k) * dpi) / 100, k = 11...14.
  static const int kWeights[4] = {400, 400, 600, 800};
  int dpi = GetDeviceCaps(ScreenDC, LOGPIXELSY);
  for (int i = 0; i < 4; ++i) {
    LOGFONTW lf{};
    lf.lfHeight = static_cast<signed char>(-((11 + i) * dpi) / 100);
    lf.lfWeight = kWeights[i];
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    g_fonts.font[i] = CreateFontIndirectW(&lf);
  }
  FontSet = &g_fonts;
  AlphaBlendProc = alphaBlend ? AlphaBlend : nullptr;
  GetBarBackground();
}

void TearDownDispatch() {
  for (HFONT f : g_fonts.font) DeleteObject(f);
  FontSet = nullptr;
  ReleaseDC(nullptr, ScreenDC);
  ScreenDC = nullptr;
  DeleteDrawSurface(&BarBackground.surface);
  BarBackground.captionColor = CLR_INVALID;
  DestroyWindow(g_tray);
  g_tray = nullptr;
}

std::vector<uint32_t> SurfacePixels(const DrawSurface* surface) {
  std::vector<uint32_t> px;
  px.reserve(size_t(surface->width) * surface->height);
  for (int y = 0; y < surface->height; ++y)
    for (int x = 0; x < surface->width; ++x) {
      COLORREF c = GetPixel(surface->dc, x, y);
      px.push_back(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
    }
  return px;
}

std::vector<int> GdiCounts() {
  DWORD p = kern::CurrentProcess();
  return {kern::ObjectCount(p, kern::Kind::DC), kern::ObjectCount(p, kern::Kind::Bitmap),
          kern::ObjectCount(p, kern::Kind::Brush), kern::ObjectCount(p, kern::Kind::Pen),
          kern::ObjectCount(p, kern::Kind::Font)};
}

COLORREF GradientEnd(COLORREF c) {
  auto ch = [](int v) { return v * 255 / 256; };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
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
    std::string actual = ::testing::TempDir() + "draw_" + name + ".actual.png";
    gdi::SavePixelsPng(actual, width, height, pixels.data(), &error);
    ADD_FAILURE() << name << ": " << differ << " pixels differ, the first at (" << first % width
                  << ", " << first / width << "); this run's picture: " << actual;
  }
}

}  // namespace drawtest
