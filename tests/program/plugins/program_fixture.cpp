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

void ProgramTest::Press(BYTE vk, uint32_t ms) {
  KeyDown(vk);
  kern::RunFor(ms);
  KeyUp(vk);
}

// ---------------------------------------------------------------- inside a body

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

}  // namespace plugtest
