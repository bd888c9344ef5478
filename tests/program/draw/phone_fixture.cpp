/*
 * Boots the phone for a test and fills the globals a dispatch provides: ScreenDC, FontSet,
 * AlphaBlendProc and the bar background. Boot comes first; windows and GDI objects are then made
 * in a body that runs on that phone. SetUpDispatch and TearDownDispatch form a pair that shares
 * g_tray and g_fonts, so each set-up needs its tear-down before the next one overwrites the
 * handles.
 */
#include "phone_fixture.h"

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
    // Zero keeps the profile's own value, here and for osMajor.
    if (smallIcon) config->smallIcon = smallIcon;
    if (osMajor) config->osMajor = osMajor;
  };
  setup.services = programtest::Services::WindowsOnly;
  setup.program = u"\\Windows\\drawtest.exe";
  BootPhone(setup);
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
  g_tray = programtest::CreateTrayWindow(trayBottom ? trayBottom : kern::Config().trayHeight);

  ScreenDC = GetDC(nullptr);
  // As the core builds them: -((fontSize + k) * dpi) / 100, k = 11...14.
  static const int kWeights[4] = {400, 400, 600, 800};
  int dpi = GetDeviceCaps(ScreenDC, LOGPIXELSY);
  for (int i = 0; i < 4; ++i) {
    LOGFONTW lf{};
    // The division truncates toward zero: at 96 dpi the first font gets -1056 / 100 = -10 and the
    // last -1344 / 100 = -13. A negative height asks for character height, not cell height.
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
  // CLR_INVALID equals no real RGB colour, so the deleted surface is not left labelled with a
  // valid caption colour.
  BarBackground.captionColor = CLR_INVALID;
  DestroyWindow(g_tray);
  g_tray = nullptr;
}

COLORREF GradientEnd(COLORREF c) {
  // Integer division lowers every non-zero channel by one: 255 gives 254, 128 gives 127, 1 gives
  // 0, and 0 stays 0.
  auto ch = [](int v) { return v * 255 / 256; };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

}  // namespace drawtest
