/*
 * Brings a bare phone up and down around a test and runs the test body as a process on it.
 * BootPhone registers one program whose entry is TestEntry; Start stores the body in g_body and
 * starts that program. The host then lets phone time pass with Run, Press or RunUntilDone. The
 * remaining helpers read pixels, from a surface inside a body or from the screen on the host, and
 * compare them with stored images.
 */
#include "tests/program/common/program_test.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "device/device.h"
#include "files/files.h"
#include "gdi/gdi.h"
#include "gdi/resource_table.h"
#include "registry/registry.h"
#include "shell/shell.h"
#include "user/user.h"

#include "core/halyard.h"
#include "plugins/plugins.h"
#include "startmenu/startmenu.h"

extern "C++" const gdi::ResourceTable* HalyardResources();

namespace programtest {

const Profile kProfiles[2] = {{"qvga", 240, 320, 26}, {"sp176", 176, 220, 20}};

namespace {

std::function<void()> g_body;
std::u16string g_program;

int TestEntry(HINSTANCE instance, LPWSTR) {
  // The reset comes first because it clears StartupArgs, which would wipe the instance stored
  // next.
  ResetProgramState();
  StartupArgs.instance = instance;
  if (g_body) g_body();
  return 0;
}

std::string GoldenDir(const std::string& folder) {
  return std::string(HALYARD_SOURCE_DIR) + "/tests/golden/" + folder + "/";
}

// Just the value "1" switches updating on; any other value compares as usual.
bool Updating() {
  const char* v = std::getenv("HALYARD_UPDATE_GOLDEN");
  return v && std::string(v) == "1";
}

// A file that can't be opened reads as an empty string, with no error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// ---------------------------------------------------------------- fixture

void BarePhoneTest::BootPhone(const PhoneSetup& setup) {
  if (kern::Running()) kern::Shutdown();
  kern::UnregisterPrograms();
  kern::DeviceConfig config;
  ASSERT_TRUE(kern::ApplyProfile(setup.profile, &config)) << setup.profile;
  if (setup.configure) setup.configure(&config);
  // The profile and the test's changes are stored before Init and InitScreen, which start from
  // this configuration.
  kern::Config() = config;
  kern::Init(kern::ClockMode::Virtual);
  if (setup.services == Services::All) {
    registry::Reset();
    device::Reset();
    device::Boot();
  }
  gdi::InitScreen();
  user::Init();
  if (setup.services == Services::All) shell::Init();
  // Collecting starts once the services are up, so debugLines holds nothing from the boot itself.
  CollectDebugLines(&debugLines);
  g_program = setup.program;
  kern::ProgramSpec spec;
  spec.entry = TestEntry;
  spec.resources = HalyardResources();
  kern::RegisterProgram(g_program, spec);
}

void BarePhoneTest::MountDeviceFolder(const std::vector<std::u16string>& folders) {
  std::string tmpl = "/tmp/programtest-XXXXXX";
  // mkdtemp writes the unique name over the X's in place, so it needs the string's own buffer
  // rather than a literal.
  ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
  deviceDir = tmpl;
  kern::Config().deviceDir = deviceDir;
  files::Mount();
  for (const std::u16string& f : folders) ASSERT_TRUE(files::MakeDir(f));
}

void BarePhoneTest::TearDown() {
  // The kernel stops before the folder, the sink and the body go away, since phone threads may
  // still be using them. Lines written during the shutdown still reach debugLines.
  if (kern::Running()) kern::Shutdown();
  if (!deviceDir.empty()) {
    files::Unmount();
    std::filesystem::remove_all(deviceDir);
    deviceDir.clear();
  }
  StopCollecting();
  kern::UnregisterPrograms();
  registry::Reset();
  device::Reset();
  g_body = nullptr;
  ResetProgramState();
}

DWORD BarePhoneTest::Start(std::function<void()> body) {
  // Start the next body after the last one has ended: TestEntry calls g_body in place, and
  // assigning to it destroys the function stored there.
  g_body = std::move(body);
  pid = kern::StartProcess(g_program, u"");
  EXPECT_NE(pid, 0u);
  return pid;
}

bool BarePhoneTest::RunUntilDone(uint32_t timeoutMs) {
  // The condition captures a copy of the id instead of the fixture, so it keeps watching this one
  // process.
  DWORD p = pid;
  return kern::RunUntil([p] { return !kern::ProcessAlive(p); }, timeoutMs);
}

void BarePhoneTest::RunOnPhone(std::function<void()> body, uint32_t timeoutMs) {
  Start(std::move(body));
  ASSERT_TRUE(RunUntilDone(timeoutMs)) << "the test body did not finish";
}

void BarePhoneTest::Key(BYTE vk, bool down) {
  kern::Post([vk, down] { user::KeyEvent(vk, down, true); });
}

void BarePhoneTest::Press(BYTE vk, uint32_t ms) {
  KeyDown(vk);
  kern::RunFor(ms);
  KeyUp(vk);
}

void BarePhoneTest::Run(uint32_t ms) { kern::RunFor(ms); }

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
  SelectionActive = 0;
  UpperCase = 0;
  ShiftDown = 0;
  ScreenMetrics = ScreenMetricsRecord{};
  BarBackground.surface = DrawSurface{};
  BarBackground.captionColor = CLR_INVALID;
  BarColorIndex = COLOR_ACTIVECAPTION | SYS_COLOR_INDEX_FLAG;
  CurrentBrowse = nullptr;
  CurrentStartMenu = nullptr;
  CurrentListing = nullptr;
  FileClipboard = FileClipboardRecord{{0}, CLIP_NONE};
  BrowseActive = 0;
  BarTimerRunning = 0;
  BarTimerTicks = 0;
  BarTimerHandle = nullptr;
  CurrentPlugin = nullptr;
  ResourceRefreshTicks = 0;
  LastClockSecond = 0;
}

HWND CreateTrayWindow(int height) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = StartupArgs.instance;
  wc.lpszClassName = u"tray";
  RegisterClassW(&wc);  // fails harmlessly when it exists already
  HWND tray = CreateWindowExW(0, u"tray", u"tray", WS_POPUP, 0, 0, kern::Config().screenWidth,
                              height, nullptr, nullptr, StartupArgs.instance, nullptr);
  ShowWindow(tray, SW_SHOWNA);
  return tray;
}

std::vector<uint32_t> SurfacePixels(const DrawSurface* surface) {
  std::vector<uint32_t> px;
  px.reserve(size_t(surface->width) * surface->height);
  for (int y = 0; y < surface->height; ++y)
    for (int x = 0; x < surface->width; ++x) {
      COLORREF c = GetPixel(surface->dc, x, y);
      // A COLORREF has red in its low byte, the pixel form has it in bits 16 to 23. The COLORREF
      // 0x00112233 has red 0x33 and blue 0x11, and becomes 0x332211.
      px.push_back(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
    }
  return px;
}

// ---------------------------------------------------------------- host side

std::vector<uint32_t> ScreenArea(int x, int y, int width, int height) {
  const uint32_t* screen = gdi::ScreenPixels();
  int sw = gdi::ScreenWidth();
  std::vector<uint32_t> px;
  px.reserve(size_t(width) * height);
  // Nothing is clipped, so the area must lie inside the screen. On a screen 240 wide, the pixel at
  // (10, 26) has index 26 * 240 + 10 = 6250. The mask clears the unused top byte.
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) px.push_back(screen[(y + j) * sw + x + i] & 0xFFFFFF);
  return px;
}

bool GoldenComparable(const std::string& folder, std::string* why) {
  if (Updating()) return true;
  std::string recorded = ReadFile(GoldenDir(folder) + "fonts.txt");
  // ExpectGolden ends the recorded fingerprint with a newline, which the current one lacks.
  while (!recorded.empty() && (recorded.back() == '\n' || recorded.back() == '\r'))
    recorded.pop_back();
  std::string now = gdi::FontFingerprint();
  if (recorded == now) return true;
  *why = "not comparable: the images were made with fonts \"" + recorded + "\", these are \"" +
         now + "\"";
  return false;
}

void ExpectGolden(const std::string& folder, const std::string& name, int width, int height,
                  const std::vector<uint32_t>& pixels) {
  ASSERT_EQ(pixels.size(), size_t(width) * height);
  std::string file = GoldenDir(folder) + name + ".png";
  std::string error;
  if (Updating()) {
    ASSERT_TRUE(gdi::SavePixelsPng(file, width, height, pixels.data(), &error)) << error;
    // Each image written also renews the folder's fingerprint, so update a folder's images
    // together, under the same fonts.
    std::ofstream(GoldenDir(folder) + "fonts.txt") << gdi::FontFingerprint() << "\n";
    return;
  }
  int w = 0, h = 0;
  std::vector<uint32_t> expected;
  ASSERT_TRUE(gdi::LoadPng(file, &w, &h, &expected, &error)) << file << ": " << error;
  ASSERT_EQ(w, width) << file;
  ASSERT_EQ(h, height) << file;
  size_t differ = 0, first = 0;
  // differ++ runs just for pixels that differ, so first is set once, at the first of them. Index
  // 500 in a picture 240 wide is reported as (20, 2).
  for (size_t i = 0; i < pixels.size(); ++i)
    if ((expected[i] & 0xFFFFFF) != (pixels[i] & 0xFFFFFF) && differ++ == 0) first = i;
  if (differ) {
    std::string actual = ::testing::TempDir() + folder + "_" + name + ".actual.png";
    // The picture goes to the temporary directory, so a failing comparison leaves the golden image
    // as it was.
    gdi::SavePixelsPng(actual, width, height, pixels.data(), &error);
    ADD_FAILURE() << name << ": " << differ << " pixels differ, the first at (" << first % width
                  << ", " << first / width << "); this run's picture: " << actual;
  }
}

}  // namespace programtest
