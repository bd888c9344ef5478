/*
 * Boots the phone and sets by hand the program globals a page draws with. Within one body
 * SetUpDispatch comes first, because CreatePageSurface needs its ScreenDC and fonts, and
 * TearDownDispatch comes last.
 */
#include "program_fixture.h"

namespace plugtest {

namespace {

HWND g_tray = nullptr;

}  // namespace

// ---------------------------------------------------------------- fixture

void ProgramTest::Boot(const char* profile, std::function<void(kern::DeviceConfig*)> configure) {
  programtest::PhoneSetup setup;
  setup.profile = profile;
  setup.configure = std::move(configure);
  setup.services = programtest::Services::All;
  setup.program = u"\\Windows\\plugtest.exe";
  BootPhone(setup);
}

// ---------------------------------------------------------------- inside a body

void SetUpDispatch(bool alphaBlend) {
  g_tray = programtest::CreateTrayWindow(kern::Config().trayHeight);
  // A failed ASSERT returns only from this helper; the caller's body carries on with the later
  // globals unset.
  ASSERT_TRUE(RegisterMainWindow());
  GetBarBackground();
  ScreenDC = GetDC(nullptr);
  WindowDC = GetDC(MainWindow);
  ASSERT_TRUE(BuildFontSet());
  AlphaBlendProc = alphaBlend ? AlphaBlend : nullptr;
}

void TearDownDispatch() {
  if (FontSet) {
    // The font handles live in the FontSet block, so they are deleted before it is freed.
    for (HFONT f : FontSet->font) DeleteObject(f);
    LocalFree(FontSet);
    FontSet = nullptr;
  }
  // Released while MainWindow still exists, as the DC belongs to it.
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
  // A bar height of 20 gives 158 x 119.
  ASSERT_TRUE(CreateDrawSurface(ScreenDC, 8 * h - 2, 6 * h - 1, surface));
  *rect = RECT{0, 0, 8 * h - 2, 6 * h - 1};
  SelectPluginFont(surface, 1);
  FillGradient(surface, rect, SysColor(COLOR_BTNFACE), SysColor(COLOR_MENU), GRADIENT_FILL_RECT_V);
}

void SetTime(int hour, int minute, int second) {
  // Milliseconds stay 0, so the second starts whole: a 400 ms sleep stays within it, 700 more
  // reach the next.
  SYSTEMTIME st{};
  st.wYear = 2007;
  st.wMonth = 5;
  st.wDay = 21;
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  kern::SetWallClock(st);
}

}  // namespace plugtest
