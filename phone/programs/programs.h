// The phone's built-in programs: each is a real program in its own process,
// written with the platform's Win32 calls only, started by its device path.
#pragma once
#include <windows.h>

#include <vector>

namespace phone::programs {

// WinMain-style entries (the kernel's ProgramEntry).
int TrayMain(HINSTANCE instance, LPWSTR cmdLine);   // \Windows\telshell.exe
int HomeMain(HINSTANCE instance, LPWSTR cmdLine);   // \Windows\home.exe
int PhoneMain(HINSTANCE instance, LPWSTR cmdLine);  // \Windows\cprog.exe

struct BuiltIn {
  const char16_t* path;
  int (*entry)(HINSTANCE instance, LPWSTR cmdLine);
};
// Every built-in program, registered at each boot.
const std::vector<BuiltIn>& BuiltIns();

// ---------------------------------------------------------------- the phone
// Messages the phone application understands besides WM_HOTKEY. The script's
// `call incoming` / `call end` post kCallMessage with kCallIncoming / kCallEnd;
// a second start of cprog.exe (the home screen's Talk) posts kShowPhone to
// the running one.
constexpr UINT kCallMessage = WM_APP + 0x101;
constexpr WPARAM kCallIncoming = 1;
constexpr WPARAM kCallEnd = 0;
constexpr UINT kShowPhone = WM_APP + 0x102;
// Halyard's window and the message the home screen posts to it once it has
// been in front for a second.
constexpr const char16_t* kHalyardClass = u"QELVO_HALYARD";
constexpr UINT kHomeSettledMessage = 49155;
// The home screen's window class (untitled, the desktop window).
constexpr const char16_t* kHomeClass = u"DesktopExplorerWindow";
constexpr const char16_t* kTrayClass = u"tray";
constexpr const char16_t* kPhoneClass = u"MSCProg";
// The phone application's End hotkey, as on the real phone.
constexpr int kEndHotkeyId = 0x73;

// The home screen's Start launch line.
constexpr const char16_t* kStartKey = u"SOFTWARE\\Microsoft\\Shell\\Rai\\:MSStart";
constexpr const char16_t* kStartDefault = u"appman.exe -s BootApps :MSStart tpcutil.dll AMStart";
// Splits a launch line: the program is the quoted part or the text up to the
// first blank (a bare name is looked up in \Windows), the parameters are the
// rest after one blank, verbatim. Writes into the given buffers (MAX_PATH
// and 1024 characters); false for an empty program.
BOOL SplitLaunchLine(LPCWSTR line, LPWSTR program, int programSize, LPWSTR params, int paramsSize);

}  // namespace phone::programs
