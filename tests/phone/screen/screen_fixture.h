// The phone's screen through the harness, on the virtual clock: the booted
// phone (tray, home screen, phone application) without Halyard, a fixed
// wall clock and battery, golden images in tests/golden/phone/ and the
// helpers the screen tests share (parts of the screen, object counts, small
// test programs).
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "kernel/kernel.h"
#include "phone/harness.h"
#include "phone/phone.h"
#include "phone/programs/programs.h"
#include "user/user.h"

namespace screentest {

namespace h = phone::harness;
namespace script = phone::script;

#define EXPECT_CHECK(check)           \
  do {                                \
    auto c_ = (check);                \
    EXPECT_TRUE(c_.ok) << c_.message; \
  } while (0)
#define ASSERT_CHECK(check)           \
  do {                                \
    auto c_ = (check);                \
    ASSERT_TRUE(c_.ok) << c_.message; \
  } while (0)

inline std::string GoldenDir() { return std::string(HALYARD_SOURCE_DIR) + "/tests/golden/phone/"; }

inline bool UpdatingGolden() {
  const char* v = std::getenv("HALYARD_UPDATE_GOLDEN");
  return v && std::string(v) == "1";
}

inline std::string RecordedFonts() {
  std::ifstream in(GoldenDir() + "fonts.txt");
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// A rectangle of the screen's pixels (B,G,R,X), row by row, once the phone
// has finished what is ready (as every check does).
inline std::vector<uint32_t> Pixels(int left, int top, int right, int bottom) {
  h::Settle();
  std::vector<uint32_t> out;
  const uint32_t* s = gdi::ScreenPixels();
  int w = gdi::ScreenWidth();
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) out.push_back(s[static_cast<size_t>(y) * w + x]);
  return out;
}
inline std::vector<uint32_t> Screen() { return Pixels(0, 0, gdi::ScreenWidth(), gdi::ScreenHeight()); }

// The screen's pixel as a COLORREF.
inline COLORREF PixelAt(int x, int y) {
  h::Settle();
  uint32_t bgrx = gdi::ScreenPixels()[static_cast<size_t>(y) * gdi::ScreenWidth() + x];
  return RGB((bgrx >> 16) & 0xFF, (bgrx >> 8) & 0xFF, bgrx & 0xFF);
}

// How many screen pixels differ between two pictures of the same part.
inline int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// Every object count of every process, by process id and kind.
using Counts = std::map<DWORD, std::vector<int>>;
inline Counts AllCounts() {
  Counts out;
  for (DWORD pid : kern::Processes()) {
    std::vector<int> kinds;
    for (int k = 1; k < static_cast<int>(kern::Kind::Count); ++k)
      kinds.push_back(kern::ObjectCount(pid, static_cast<kern::Kind>(k)));
    out[pid] = kinds;
  }
  return out;
}

class ScreenTest : public ::testing::Test {
 protected:
  void TearDown() override { h::Shutdown(); }

  // Boots the phone (no Halyard, nothing from \Windows\StartUp), sets the
  // wall clock and the battery, and lets the tray and the home screen show
  // them (each looks once a second).
  void Boot(const char* profile = "qvga", script::ClockTime clock = {2007, 5, 21, 15, 59, 0},
            int battery = 80, int ac = 0) {
    h::BootOptions options;
    options.profile = profile;
    options.startUp = false;
    std::string error;
    ASSERT_TRUE(h::Boot(options, &error)) << error;
    ASSERT_CHECK(h::SetClock(clock));
    ASSERT_CHECK(h::SetBattery(battery, ac, 250));
    h::Wait(1100);
    h::Settle();
  }

  void ExpectGolden(const std::string& name) {
    h::Settle();
    std::string png = GoldenDir() + name + ".png", error, detail;
    if (UpdatingGolden()) {
      std::filesystem::create_directories(GoldenDir());
      ASSERT_TRUE(gdi::SavePng(png, &error)) << error;
      std::ofstream(GoldenDir() + "fonts.txt") << gdi::FontFingerprint() << "\n";
      return;
    }
    if (RecordedFonts() != gdi::FontFingerprint())
      GTEST_SKIP() << "not comparable: " << name << " was made with \"" << RecordedFonts()
                   << "\", this build has \"" << gdi::FontFingerprint() << "\"";
    EXPECT_TRUE(gdi::ComparePng(png, &detail)) << name << ": " << detail;
  }

  static HWND Find(const std::u16string& cls) { return user::FindTopLevel(cls); }
  static std::u16string ClassOf(HWND hwnd) {
    WCHAR name[128] = {};
    if (hwnd) GetClassNameW(hwnd, name, 128);
    return name;
  }
  static std::u16string TitleOf(HWND hwnd) {
    WCHAR title[256] = {};
    if (hwnd) GetWindowTextW(hwnd, title, 256);
    return title;
  }
  static int TrayHeight() { return GetSystemMetrics(SM_CYCAPTION); }
};

// A test program that puts the folder picture in the tray as a
// notification icon; WM_APP takes it away again.
inline LRESULT CALLBACK NotifierProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP) {
    NOTIFYICONDATAW nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = hwnd;
    nid.uID = 1;
    Shell_NotifyIconW(NIM_DELETE, &nid);
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline int NotifierMain(HINSTANCE instance, LPWSTR) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = NotifierProc;
  wc.hInstance = instance;
  wc.lpszClassName = u"Notifier";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, u"Notifier", u"", WS_POPUP, 0, 0, 1, 1, NULL, NULL, instance, NULL);
  SHFILEINFOW info = {};
  SHGetFileInfoW(u"\\My Documents", 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON);
  NOTIFYICONDATAW nid = {};
  nid.cbSize = sizeof nid;
  nid.hWnd = hwnd;
  nid.uID = 1;
  nid.uFlags = NIF_ICON | NIF_TIP;
  nid.hIcon = info.hIcon;
  lstrcpynW(nid.szTip, u"Notifier", 64);
  Shell_NotifyIconW(NIM_ADD, &nid);
  DestroyIcon(info.hIcon);  // the tray keeps a copy of its own
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

}  // namespace screentest
