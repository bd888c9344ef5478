#include "phone_fixture.h"

#include <filesystem>

#include "files/files.h"
#include "gdi/gdi.h"
#include "kernel/config.h"
#include "user/user.h"

namespace drawtest {

namespace {

// The dispatch's objects, kept by SetUpDispatch for TearDownDispatch.
HWND g_tray = nullptr;
FontSetRecord g_fonts;

}  // namespace

// ---------------------------------------------------------------- fixture

void PhoneTest::Boot(const char* profile, int smallIcon, uint32_t osMajor) {
  programtest::PhoneSetup setup;
  setup.profile = profile;
  setup.configure = [smallIcon, osMajor](kern::DeviceConfig* config) {
    if (smallIcon) config->smallIcon = smallIcon;
    if (osMajor) config->osMajor = osMajor;
  };
  setup.services = programtest::Services::WindowsOnly;
  setup.program = u"\\Windows\\drawtest.exe";
  BootPhone(setup);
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
  BarePhoneTest::TearDown();
}

// ---------------------------------------------------------------- inside a body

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

}  // namespace drawtest
