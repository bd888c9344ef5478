// What the phone shows and when it shows it: the tray and the home screen
// follow the clock, the battery, the colour scheme and the notification
// icons, repaint only when those change, and come back exactly when a
// window over them goes; the phone application's call screen and the
// dialer's hand-over; the script's `alert`; and every phone process gives
// back the objects it drew with.
#include <shellapi.h>

#include <cstdio>

#include "phone/script/runner.h"
#include "screen_fixture.h"
#include "shell/shell.h"

namespace screentest {
namespace {

// ---------------------------------------------------------------- test programs

// \Windows\popup.exe "X Y W H": a magenta popup there, shown in front.
// WM_APP hides it (wParam 0) or destroys it (1).
LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      HBRUSH b = CreateSolidBrush(RGB(255, 0, 255));
      FillRect(dc, &r, b);
      DeleteObject(b);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_APP:
      if (wParam)
        DestroyWindow(hwnd);
      else
        ShowWindow(hwnd, SW_HIDE);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int PopupMain(HINSTANCE instance, LPWSTR cmdLine) {
  int v[4] = {0, 0, 10, 10};
  int n = 0;
  for (LPCWSTR p = cmdLine; *p && n < 4; ++n) {
    while (*p == ' ') ++p;
    int x = 0;
    while (*p >= '0' && *p <= '9') x = x * 10 + (*p++ - '0');
    v[n] = x;
  }
  WNDCLASSW wc = {};
  wc.lpfnWndProc = PopupProc;
  wc.hInstance = instance;
  wc.lpszClassName = u"Popup";
  RegisterClassW(&wc);
  CreateWindowExW(0, u"Popup", u"Popup", WS_POPUP | WS_VISIBLE, v[0], v[1], v[2], v[3], NULL, NULL, instance,
                  NULL);
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

void PostTo(const std::u16string& cls, UINT msg, WPARAM wParam = 0) {
  phone::OnPhone([&] { PostMessageW(user::FindTopLevel(cls), msg, wParam, 0); });
  h::Settle();
}

COLORREF Half(COLORREF c) { return RGB(GetRValue(c) / 2, GetGValue(c) / 2, GetBValue(c) / 2); }

// ---------------------------------------------------------------- the tray and the home screen

TEST_F(ScreenTest, TheClockTurnsAtTheMinuteAndNothingIsDrawnInBetween) {
  Boot("qvga", {2007, 5, 21, 15, 59, 57});
  int w = gdi::ScreenWidth(), tray = TrayHeight();
  std::vector<uint32_t> trayBefore = Pixels(0, 0, w, tray);
  std::vector<uint32_t> clockBefore = Pixels(0, tray, w, tray * 5);
  uint64_t generation = gdi::ScreenGeneration();
  // 15:59:58.1 to 15:59:59.6: the tray and the home screen look every
  // second and find nothing new.
  h::Wait(1500);
  EXPECT_EQ(gdi::ScreenGeneration(), generation) << "the phone drew while nothing changed";
  // 16:00:00.6: both show the new minute.
  h::Wait(1500);
  EXPECT_GT(Differing(trayBefore, Pixels(0, 0, w, tray)), 0) << "the tray's time did not turn";
  EXPECT_GT(Differing(clockBefore, Pixels(0, tray, w, tray * 5)), 0) << "the home screen's clock did not turn";
  generation = gdi::ScreenGeneration();
  h::Wait(30000);
  EXPECT_EQ(gdi::ScreenGeneration(), generation);
}

TEST_F(ScreenTest, TheTrayFollowsTheBattery) {
  Boot();
  int w = gdi::ScreenWidth(), tray = TrayHeight();
  std::vector<uint32_t> before = Pixels(0, 0, w, tray);
  std::vector<uint32_t> home = Pixels(0, tray, w, gdi::ScreenHeight());
  struct Case {
    int percent, ac;
  } cases[] = {{20, 0}, {20, 1}, {5, 0}, {255, 0}, {80, 0}};
  std::vector<std::vector<uint32_t>> shown;
  for (const Case& c : cases) {
    ASSERT_CHECK(h::SetBattery(c.percent, c.ac));
    h::Wait(1100);
    shown.push_back(Pixels(0, 0, w, tray));
  }
  // Each reading looks different, and the last is the first again.
  for (size_t i = 0; i + 1 < shown.size(); ++i) {
    EXPECT_GT(Differing(before, shown[i]), 0) << "case " << i;
    if (i > 0) {
      EXPECT_GT(Differing(shown[i - 1], shown[i]), 0) << "case " << i;
    }
  }
  EXPECT_EQ(Differing(before, shown.back()), 0);
  EXPECT_EQ(Differing(home, Pixels(0, tray, w, gdi::ScreenHeight())), 0) << "the home screen has no battery";
}

TEST_F(ScreenTest, TheColourSchemeIsReadAtEachPaint) {
  for (const char* profile : {"qvga", "sp176"}) {
    SCOPED_TRACE(profile);
    Boot(profile);
    int w = gdi::ScreenWidth(), hs = gdi::ScreenHeight(), tray = TrayHeight();
    int bar = hs - GetSystemMetrics(SM_CYMENU);
    // The tray's strip starts at half the caption colour, the home screen's
    // wash at a tenth of the way from the window colour to it, and the
    // soft-key bar is lit along its top edge.
    auto expectScheme = [&](COLORREF cap) {
      EXPECT_EQ(PixelAt(w / 2, 0), Half(cap));
      auto mix = [](int x, int y) { return x + (y - x) / 10; };
      EXPECT_EQ(PixelAt(w / 2, tray),
                RGB(mix(255, GetRValue(cap)), mix(255, GetGValue(cap)), mix(255, GetBValue(cap))));
      auto up = [](int v) { return v + (255 - v) * 3 / 5; };
      EXPECT_EQ(PixelAt(w / 4, bar), RGB(up(GetRValue(cap)), up(GetGValue(cap)), up(GetBValue(cap))));
    };
    expectScheme(RGB(0, 78, 152));
    ASSERT_CHECK(h::SetSysColor(COLOR_ACTIVECAPTION, RGB(32, 96, 32)));
    h::Wait(1100);
    expectScheme(RGB(32, 96, 32));
    h::Shutdown();
  }
}

TEST_F(ScreenTest, NotificationIconsComeAndGoAtOnce) {
  h::RegisterTestProgram(u"\\Windows\\notifier.exe", NotifierMain);
  Boot();
  int w = gdi::ScreenWidth(), tray = TrayHeight();
  std::vector<uint32_t> before = Pixels(0, 0, w, tray);
  std::vector<uint32_t> rightBefore = Pixels(w / 2, 0, w, tray);
  ASSERT_CHECK(h::Launch(u"\\Windows\\notifier.exe"));
  // No waiting for the tray's look at the clock: the shell tells it.
  ASSERT_EQ(shell::TrayIcons().size(), 1u);
  EXPECT_GT(Differing(before, Pixels(0, 0, w, tray)), 20);
  // The icon stands beside the signal bars; the battery and the time stay.
  EXPECT_EQ(Differing(rightBefore, Pixels(w / 2, 0, w, tray)), 0);
  PostTo(u"Notifier", WM_APP);
  EXPECT_TRUE(shell::TrayIcons().empty());
  EXPECT_EQ(Differing(before, Pixels(0, 0, w, tray)), 0);
}

// ---------------------------------------------------------------- exposure

TEST_F(ScreenTest, WhatAWindowCoveredComesBackExactly) {
  for (const char* profile : {"qvga", "sp176"}) {
    SCOPED_TRACE(profile);
    h::RegisterTestProgram(u"\\Windows\\popup.exe", PopupMain);
    Boot(profile);
    int w = gdi::ScreenWidth(), hs = gdi::ScreenHeight();
    Counts start = AllCounts();
    auto text = [](int x, int y, int cx, int cy) {
      std::u16string out;
      script::Utf8ToUtf16(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(cx) + " " +
                              std::to_string(cy),
                          &out);
      return out;
    };
    struct Case {
      const char* what;
      std::u16string rect;
      WPARAM destroy;
    } cases[] = {
        {"a box over the home screen, hidden", text(20, 80, 120, 90), 0},
        {"over the tray and the home screen, destroyed", text(0, 0, 150, 150), 1},
        {"over the soft-key bar's edge, hidden", text(30, hs - 40, 100, 30), 0},
        {"the whole screen, destroyed", text(0, 0, w, hs), 1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      std::vector<uint32_t> before = Screen();
      ASSERT_CHECK(h::Launch(u"\\Windows\\popup.exe", c.rect));
      EXPECT_CHECK(h::ExpectForeground(u"Popup"));
      EXPECT_GT(Differing(before, Screen()), 0);
      PostTo(u"Popup", WM_APP, c.destroy);
      EXPECT_CHECK(h::ExpectForeground(phone::programs::kHomeClass));
      EXPECT_EQ(Differing(before, Screen()), 0);
      if (!c.destroy) PostTo(u"Popup", WM_APP, 1);
    }
    // The Start menu over everything but the tray, and Back.
    std::vector<uint32_t> before = Screen();
    h::Press(VK_TSOFT1);
    EXPECT_CHECK(h::ExpectForeground(u"MSStart"));
    h::Press(VK_DOWN);
    h::Press(VK_TBACK);
    EXPECT_CHECK(h::ExpectForeground(phone::programs::kHomeClass));
    EXPECT_EQ(Differing(before, Screen()), 0);
    // Everything the shell's programs drew with is given back.
    h::Wait(1000);
    Counts end = AllCounts();
    for (const auto& [pid, counts] : start) {
      if (!end.count(pid)) continue;
      EXPECT_EQ(end[pid], counts) << phone::harness::Utf8(kern::ProcessPath(pid));
    }
    h::Shutdown();
  }
}

TEST_F(ScreenTest, RepaintingLeavesEveryObjectCountWhereItWas) {
  h::RegisterTestProgram(u"\\Windows\\notifier.exe", NotifierMain);
  Boot("qvga", {2007, 5, 21, 15, 58, 58});
  Counts start = AllCounts();
  // Every picture the phone's own programs draw, at least once: the minute
  // turning, a new battery reading and scheme, an icon, the call screens,
  // the call history, the alert, the keypad lock.
  h::Wait(3000);
  ASSERT_CHECK(h::SetBattery(9, 1));
  ASSERT_CHECK(h::SetSysColor(COLOR_ACTIVECAPTION, RGB(120, 40, 40)));
  h::Wait(1100);
  ASSERT_CHECK(h::Launch(u"\\Windows\\notifier.exe"));
  PostTo(u"Notifier", WM_APP);
  ASSERT_CHECK(h::Call(true));
  h::Wait(1500);
  h::Press(VK_TTALK);
  h::Wait(2500);
  h::Press(VK_TEND);
  h::Press(VK_TTALK);
  EXPECT_CHECK(h::ExpectForeground(phone::programs::kPhoneClass));
  h::Press(VK_TBACK);
  ASSERT_CHECK(h::Launch(u"\\Windows\\alert.exe", u"Hello"));
  h::Press(VK_RETURN);
  h::Inject(0xC6, script::InjectAction::Tap);
  EXPECT_CHECK(h::ExpectForeground(u"KeyLock"));
  h::Press(VK_TSOFT1);
  h::Press(VK_TSTAR);
  EXPECT_CHECK(h::ExpectLocked(false));
  h::Wait(1000);
  Counts end = AllCounts();
  for (DWORD pid : {phone::FindProcess(u"telshell.exe"), phone::FindProcess(u"home.exe"),
                    phone::FindProcess(u"cprog.exe")}) {
    ASSERT_NE(pid, 0u);
    ASSERT_TRUE(start.count(pid) && end.count(pid));
    EXPECT_EQ(end[pid], start[pid]) << phone::harness::Utf8(kern::ProcessPath(pid));
  }
}

// ---------------------------------------------------------------- the phone application

TEST_F(ScreenTest, TheDialerHandsTheNumberToThePhone) {
  Boot();
  ASSERT_CHECK(h::Launch(u"\\Windows\\cdial.exe", u"5551234"));
  EXPECT_CHECK(h::ExpectForeground(u"MSCDial"));
  DWORD dialer = phone::FindProcess(u"cdial.exe");
  h::Press(VK_TTALK);
  EXPECT_CHECK(h::ExpectForeground(phone::programs::kPhoneClass, u"Phone"));
  // The dialer closed once the call was handed over, and the hand-over's
  // registry value is gone.
  EXPECT_CHECK(h::ExpectWindow(u"MSCDial", std::nullopt, h::WindowState::Absent));
  std::u16string pid;
  script::Utf8ToUtf16(std::to_string(dialer), &pid);
  EXPECT_CHECK(h::ExpectRegAbsent(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Shell\\HandOver", u"MSCProg." + pid));
  // "Calling…" until the other side answers, then the time it lasts.
  std::vector<uint32_t> calling = Screen();
  h::Wait(1000);
  EXPECT_EQ(Differing(calling, Screen()), 0) << "still calling";
  h::Wait(3000);
  std::vector<uint32_t> answered = Screen();
  EXPECT_GT(Differing(calling, answered), 0);
  h::Wait(1000);
  EXPECT_GT(Differing(answered, Screen()), 0) << "the duration goes on";
  // End hangs up: the home screen is back, exactly.
  h::Press(VK_TEND);
  EXPECT_CHECK(h::ExpectWindow(phone::programs::kPhoneClass, u"Phone", h::WindowState::Hidden));
  EXPECT_CHECK(h::ExpectForeground(phone::programs::kHomeClass));
}

TEST_F(ScreenTest, AnIncomingCallRingsUntilAnswered) {
  Boot();
  std::vector<uint32_t> home = Screen();
  ASSERT_CHECK(h::Call(true));
  EXPECT_CHECK(h::ExpectForeground(phone::programs::kPhoneClass, u"Incoming call"));
  std::vector<uint32_t> ringing = Screen();
  h::Wait(3000);
  EXPECT_EQ(Differing(ringing, Screen()), 0) << "ringing shows no time";
  // Talk answers; the call lasts until End.
  h::Press(VK_TTALK);
  std::vector<uint32_t> answered = Screen();
  EXPECT_GT(Differing(ringing, answered), 0);
  h::Wait(1100);
  EXPECT_GT(Differing(answered, Screen()), 0) << "the duration goes on";
  ASSERT_CHECK(h::Call(false));
  EXPECT_CHECK(h::ExpectWindow(phone::programs::kPhoneClass, u"Phone", h::WindowState::Hidden));
  EXPECT_EQ(Differing(home, Screen()), 0);
  // The right soft key ignores a call.
  ASSERT_CHECK(h::Call(true));
  EXPECT_CHECK(h::ExpectForeground(phone::programs::kPhoneClass));
  h::Press(VK_TSOFT2);
  EXPECT_CHECK(h::ExpectWindow(phone::programs::kPhoneClass, u"Phone", h::WindowState::Hidden));
}

TEST_F(ScreenTest, TalkCallsTheNumberLastCalled) {
  Boot();
  ASSERT_CHECK(h::Launch(u"\\Windows\\cdial.exe", u"123"));
  h::Press(VK_TTALK);
  EXPECT_CHECK(h::ExpectForeground(phone::programs::kPhoneClass));
  h::Press(VK_TEND);
  EXPECT_CHECK(h::ExpectForeground(phone::programs::kHomeClass));
  // Talk on the home screen: the calls of this boot; Talk again calls the
  // one selected (the newest).
  h::Press(VK_TTALK);
  EXPECT_CHECK(h::ExpectForeground(phone::programs::kPhoneClass, u"Phone"));
  std::vector<uint32_t> history = Screen();
  h::Press(VK_TTALK);
  EXPECT_GT(Differing(history, Screen()), 0);
  h::Wait(4000);
  h::Press(VK_TEND);
  EXPECT_CHECK(h::ExpectWindow(phone::programs::kPhoneClass, std::nullopt, h::WindowState::Hidden));
}

// ---------------------------------------------------------------- the alert

struct Output {
  std::string text;
  script::RunResult result;
};

Output RunText(const std::string& text) {
  script::Script s;
  script::ParseError error;
  EXPECT_TRUE(script::Parse(text, &s, &error)) << "line " << error.line << ": " << error.reason;
  char* buf = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&buf, &len);
  script::RunOptions options;
  options.out = out;
  Output o;
  o.result = script::Run(s, options);
  std::fclose(out);
  o.text.assign(buf, len);
  std::free(buf);
  return o;
}

TEST_F(ScreenTest, AnAlertStandsInFrontUntilActionOrASoftKey) {
  Boot();
  for (const char* key : {"ACTION", "LSOFT", "RSOFT"}) {
    SCOPED_TRACE(key);
    Output o = RunText(std::string("alert \"Battery low\"\n"
                                   "expect foreground class=Dialog title=\"\"\n"
                                   // Other keys leave it, Home included.
                                   "press BACK\npress HOME\npress 5\npress DOWN\n"
                                   "expect foreground class=Dialog title=\"\"\n"
                                   "press ") +
                       key +
                       "\n"
                       "expect window class=Dialog absent\n"
                       "expect foreground class=DesktopExplorerWindow\n"
                       "expect process \"alert.exe\" absent\n");
    EXPECT_EQ(o.result.failed, 0) << o.text;
    EXPECT_EQ(o.result.passed, 5) << o.text;
  }
  // Parentless and untitled, over the whole screen below the tray.
  ASSERT_CHECK(h::Launch(u"\\Windows\\alert.exe", u"Hello"));
  HWND dialog = Find(u"Dialog");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(GetParent(dialog), nullptr);
  EXPECT_EQ(TitleOf(dialog), u"");
  RECT r;
  GetWindowRect(dialog, &r);
  EXPECT_EQ(r.top, TrayHeight());
  EXPECT_EQ(r.bottom, gdi::ScreenHeight());
}

TEST_F(ScreenTest, AlertsThatComeTogetherCloseOneByOne) {
  Boot();
  Output o = RunText(
      "alert \"First\"\n"
      "alert \"Second\"\n"
      "press ACTION\n"
      "expect foreground class=Dialog\n"
      "press ACTION\n"
      "expect window class=Dialog absent\n");
  EXPECT_EQ(o.result.failed, 0) << o.text;
}

// ---------------------------------------------------------------- processes that end

// The shell's Start menu and the keypad lock, ended with the phone (and
// one of them by TerminateProcess): what they allocated goes with them
// (LeakSanitizer checks it at the end of the test binary).
TEST_F(ScreenTest, ProgramsEndedWithTheirWindowsOpenLeaveNothing) {
  Boot();
  h::Press(VK_TSOFT1);
  EXPECT_CHECK(h::ExpectForeground(u"MSStart"));
  h::Inject(0xC6, script::InjectAction::Tap);
  EXPECT_CHECK(h::ExpectForeground(u"KeyLock"));
  DWORD start = phone::FindProcess(u"appman.exe");
  ASSERT_NE(start, 0u);
  phone::OnPhone([&] { kern::EndProcess(start, 1); });
  h::Settle();
  EXPECT_CHECK(h::ExpectProcess(u"appman.exe", false));
  // The rest goes with the reboot and the shutdown.
  ASSERT_CHECK(h::Call(true));
  ASSERT_TRUE(h::Reboot());
  h::Press(VK_TSOFT1);
  EXPECT_CHECK(h::ExpectForeground(u"MSStart"));
  h::Inject(0xC6, script::InjectAction::Tap);
  EXPECT_CHECK(h::ExpectForeground(u"KeyLock"));
}

}  // namespace
}  // namespace screentest
