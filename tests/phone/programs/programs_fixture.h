// A small phone for the applications' tests: kernel on the virtual clock, a
// fresh device folder with a Start menu and a document, the registry in
// memory, screen, window manager, shell and the keypad lock; the phone's
// applications registered; a stand-in home screen (the desktop window) and a
// stand-in phone application (class MSCProg) that takes calls handed to it.
// Keys go in through user::KeyEvent inside kern::Post, as the front-end
// hands them over.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "device/device.h"
#include "files/files.h"
#include "gdi/gdi.h"
#include "kernel/config.h"
#include "kernel/kernel.h"
#include "phone/programs/builtin.h"
#include "phone/programs/handover.h"
#include "phone/programs/look.h"
#include "registry/registry.h"
#include "shell/shell.h"
#include "user/user.h"

namespace progtest {

// ---------------------------------------------------------------- stand-ins
// The home screen: the desktop window, untitled, a quiet grey.
inline LRESULT CALLBACK HomeProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    HBRUSH b = CreateSolidBrush(RGB(200, 208, 216));
    FillRect(dc, &r, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
  }
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

inline int HomeMain(HINSTANCE instance, LPWSTR) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = HomeProc;
  wc.hInstance = instance;
  wc.lpszClassName = u"DesktopExplorerWindow";
  RegisterClassW(&wc);
  int tray = GetSystemMetrics(SM_CYCAPTION);
  CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, tray, GetSystemMetrics(SM_CXSCREEN),
                  GetSystemMetrics(SM_CYSCREEN) - tray, NULL, NULL, instance, NULL);
  return phone::programs::look::RunMessageLoop();
}

// The phone application: hidden until a call. A number handed over by the
// dialer or a contact card becomes its title ("call 123"); kIncoming shows it
// over everything, kHangUp hides it.
constexpr UINT kIncoming = WM_APP + 1;
constexpr UINT kHangUp = WM_APP + 2;

inline LRESULT CALLBACK PhoneProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  namespace handover = phone::programs::handover;
  if (m == handover::Message()) {
    WCHAR number[64], title[80];
    handover::Take(u"MSCProg", w, number, 64);
    wsprintfW(title, u"call %s", number);
    SetWindowTextW(h, title);
    ShowWindow(h, SW_SHOW);
    SetForegroundWindow(h);
    return 0;
  }
  if (m == kIncoming) {
    ShowWindow(h, SW_SHOW);
    SetForegroundWindow(h);
    return 0;
  }
  if (m == kHangUp) {
    ShowWindow(h, SW_HIDE);
    return 0;
  }
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

inline int PhoneMain(HINSTANCE instance, LPWSTR) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = PhoneProc;
  wc.hInstance = instance;
  wc.lpszClassName = u"MSCProg";
  RegisterClassW(&wc);
  int tray = GetSystemMetrics(SM_CYCAPTION);
  CreateWindowExW(0, wc.lpszClassName, u"Phone", WS_POPUP, 0, tray, GetSystemMetrics(SM_CXSCREEN),
                  GetSystemMetrics(SM_CYSCREEN) - tray, NULL, NULL, instance, NULL);
  return phone::programs::look::RunMessageLoop();
}

// Runs a function on a phone thread of its own process (a SendMessageW to a
// program's window must come from a phone thread).
inline std::function<void()>& ProbeBody() {
  static std::function<void()> body;
  return body;
}
inline int ProbeMain(HINSTANCE, LPWSTR) {
  if (ProbeBody()) ProbeBody()();
  return 0;
}

inline std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// ---------------------------------------------------------------- fixture
class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "halyard-programs-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    top_ = tmpl;
    kern::Config() = kern::DeviceConfig{};
    kern::Config().deviceDir = top_ + "/device";
    files::Mount();
    MakeDevice();
    registry::Reset();
    SetOrder({u"Internet Explorer.lnk", u"Contacts.lnk", u"Notes.lnk", u"Calculator.lnk", u"Games",
              u"Settings.lnk"});
    kern::Init(kern::ClockMode::Virtual);
    device::Reset();
    gdi::InitScreen();
    user::Init();
    shell::Init();
    phone::programs::InstallKeypadLock();
    phone::programs::RegisterBuiltinPrograms();
    Register(u"\\Windows\\home.exe", HomeMain);
    Register(u"\\Windows\\cprog.exe", PhoneMain);
    Register(u"\\Windows\\probe.exe", ProbeMain);
    homePid_ = Start(u"\\Windows\\home.exe");
    home_ = user::FindTopLevel(u"DesktopExplorerWindow");
    ASSERT_TRUE(home_);
    user::SetDesktopWindow(home_);
    phonePid_ = Start(u"\\Windows\\cprog.exe");
    phone_ = user::FindTopLevel(u"MSCProg");
    ASSERT_TRUE(phone_);
  }

  void TearDown() override {
    kern::Shutdown();
    kern::UnregisterPrograms();
    registry::Reset();
    files::Unmount();
    ProbeBody() = nullptr;
    kern::Config() = kern::DeviceConfig{};
    std::error_code ec;
    std::filesystem::remove_all(top_, ec);
  }

  // The device's files: the Start menu with a Games folder, two documents.
  void MakeDevice() {
    ASSERT_TRUE(files::MakeDir(u"\\Windows\\Start Menu\\Games"));
    struct {
      const char16_t* name;
      const char* target;
    } shortcuts[] = {
        {u"Settings.lnk", "\\Windows\\ctlpnl.exe"},     {u"Notes.lnk", "\\Windows\\notes.exe"},
        {u"Calculator.lnk", "\\Windows\\calc.exe"},     {u"Calendar.lnk", "\\Windows\\calendar.exe"},
        {u"Internet Explorer.lnk", "\\Windows\\iexplore.exe"}, {u"Contacts.lnk", "\\Windows\\poutlook.exe"},
        {u"Messaging.lnk", "\\Windows\\tmail.exe"},     {u"File Explorer.lnk", "\\Windows\\fexplore.exe"},
    };
    for (const auto& s : shortcuts) {
      std::string body = std::string("\"") + s.target + "\"";
      ASSERT_TRUE(files::WriteText(std::u16string(u"\\Windows\\Start Menu\\") + s.name,
                                   std::to_string(body.size()) + "#" + body));
    }
    ASSERT_TRUE(files::WriteText(u"\\Windows\\Start Menu\\Games\\Solitaire.lnk", "24#\"\\Windows\\solitaire.exe\""));
    ASSERT_TRUE(files::MakeDir(u"\\My Documents\\Personal"));
    ASSERT_TRUE(files::WriteText(u"\\My Documents\\Notes.txt", "Buy milk\r\n"));
    ASSERT_TRUE(files::WriteText(u"\\My Documents\\Plan.txt", "Plan"));
    ASSERT_TRUE(files::WriteText(u"\\My Documents\\Personal\\Diary.txt", "Dear diary"));
  }

  static void SetOrder(const std::vector<std::u16string>& names) {
    std::vector<uint8_t> bytes;
    auto put = [&](char16_t c) {
      bytes.push_back(static_cast<uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    };
    for (const auto& n : names) {
      for (char16_t c : n) put(c);
      put(0);
    }
    put(0);
    ASSERT_EQ(registry::SetValue(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Shell\\StartMenu", u"Order",
                                 REG_MULTI_SZ, bytes),
              ERROR_SUCCESS);
  }

  static void Register(const std::u16string& path, kern::ProgramEntry entry) {
    kern::ProgramSpec spec;
    spec.entry = entry;
    kern::RegisterProgram(path, spec);
  }

  // Starts a program and lets it settle.
  static DWORD Start(const std::u16string& path, const std::u16string& args = u"") {
    DWORD pid = kern::StartProcess(path, args);
    EXPECT_NE(pid, 0u) << "cannot start " << std::string(path.begin(), path.end());
    Run(200);
    return pid;
  }

  static void Run(uint32_t ms) { kern::RunFor(ms); }

  // A physical key, as the front-end hands it to the phone.
  static void Key(BYTE vk, bool down) {
    kern::Post([vk, down] { user::KeyEvent(vk, down, true); });
  }
  static void Press(BYTE vk, uint32_t holdMs = 60) {
    Key(vk, true);
    Run(holdMs);
    Key(vk, false);
    Run(100);
  }
  // A key event as a program injects it.
  static void Inject(BYTE vk, bool down) {
    kern::Post([vk, down] { keybd_event(vk, 0, down ? 0 : KEYEVENTF_KEYUP, 0); });
  }
  static void InjectTap(BYTE vk) {
    Inject(vk, true);
    Inject(vk, false);
    Run(100);
  }
  // Ctrl (or Shift) held around one key, injected.
  static void Chord(BYTE modifier, BYTE vk) {
    Inject(modifier, true);
    Inject(vk, true);
    Inject(vk, false);
    Inject(modifier, false);
    Run(100);
  }
  // Characters to the focus window of the foreground thread, as the
  // script's `type` posts them.
  static void Type(const std::u16string& text) {
    kern::Post([text] {
      std::vector<UINT> chars(text.begin(), text.end());
      std::vector<UINT> states(text.size(), KeyStateDownFlag);
      PostKeybdMessage(reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), 0, KeyStateDownFlag,
                       static_cast<UINT>(chars.size()), states.data(), chars.data());
    });
    Run(100);
  }

  static void OnPhoneThread(std::function<void()> fn) {
    ProbeBody() = std::move(fn);
    DWORD pid = kern::StartProcess(u"\\Windows\\probe.exe", u"");
    ASSERT_NE(pid, 0u);
    ASSERT_TRUE(kern::RunUntil([pid] { return !kern::ProcessAlive(pid); }, 5000));
    ProbeBody() = nullptr;
  }

  static std::u16string ClassOf(HWND h) {
    WCHAR name[128] = {};
    if (!h || !GetClassNameW(h, name, 128)) return u"";
    return name;
  }
  static std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
  }
  static std::string ForegroundClass() { return Utf8(ClassOf(GetForegroundWindow())); }
  static HWND Find(const std::u16string& cls) { return user::FindTopLevel(cls); }
  static std::string Title(HWND h) {
    WCHAR t[256] = {};
    GetWindowTextW(h, t, 256);
    return Utf8(t);
  }

  // What a script's `expect text class=NAME` reads: the WM_GETTEXT of the
  // first EDIT child of the first top-level window of that class.
  static std::u16string EditTextOf(const std::u16string& cls) {
    std::u16string text;
    OnPhoneThread([&] {
      HWND top = FindWindowW(cls.c_str(), NULL);
      HWND child = top ? GetWindow(top, GW_CHILD) : NULL;
      for (; child; child = GetWindow(child, GW_HWNDNEXT)) {
        WCHAR name[16];
        if (GetClassNameW(child, name, 16) && lstrcmpiW(name, u"EDIT") == 0) break;
      }
      if (!child) {
        text = u"<no edit>";
        return;
      }
      int len = static_cast<int>(SendMessageW(child, WM_GETTEXTLENGTH, 0, 0));
      std::vector<WCHAR> buf(static_cast<size_t>(len) + 1, 0);
      SendMessageW(child, WM_GETTEXT, static_cast<WPARAM>(len + 1), reinterpret_cast<LPARAM>(buf.data()));
      text = buf.data();
    });
    return text;
  }

  static std::string FileText(const std::u16string& path) {
    std::string text;
    if (!files::ReadText(path, &text)) return "<missing>";
    return text;
  }

  // Waits for a process to end.
  static bool Ended(DWORD pid, uint32_t ms = 2000) {
    return kern::RunUntil([pid] { return !kern::ProcessAlive(pid); }, ms);
  }

  static DWORD ProcessOf(HWND h) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    return pid;
  }

  static int Running(const std::u16string& path) {
    int n = 0;
    for (DWORD pid : kern::Processes())
      if (lstrcmpiW(kern::ProcessPath(pid).c_str(), path.c_str()) == 0) ++n;
    return n;
  }

  std::string top_;
  DWORD homePid_ = 0;
  DWORD phonePid_ = 0;
  HWND home_ = nullptr;
  HWND phone_ = nullptr;
};

}  // namespace progtest
