// The shell's interface to the rest of the phone: boot, the parsers the home
// screen and the boot share, what the tray shows, and what the script
// checks. Program code never sees this.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "user/user.h"

namespace shell {

// Call at boot, after user::Init: forgets the notification icons of an
// earlier boot, makes the system image list and registers the "Dialog"
// class for every process. (The shell also notices a new boot by itself at
// its next call.)
void Init();

// ---------------------------------------------------------------- parsers
// A shortcut's text in the CE form `N#"target" arguments` (first line only;
// N is not checked). The target is the quoted part, or the text up to the
// first blank or '?'; an optional `?module,index` icon part follows it (icon
// gets the text after '?'); the arguments are the rest after one blank,
// verbatim. False (and every output empty) without a `digits#` prefix or
// with an empty target.
bool ParseShortcut(std::u16string_view text, std::u16string* target, std::u16string* args,
                   std::u16string* icon);
// The text of a shortcut to target with arguments.
std::u16string MakeShortcut(std::u16string_view target, std::u16string_view args = {});
// Reads and parses a .lnk file of the device (ANSI/UTF-8, or UTF-16 with
// its byte order mark).
bool ReadShortcut(const std::u16string& path, std::u16string* target, std::u16string* args,
                  std::u16string* icon);

// The home screen's Start launch line: the program is the quoted part, or
// the text up to the first blank; a bare name (no backslash) is looked up
// in \Windows; the parameters are the rest after one blank, verbatim.
// Leading blanks are skipped. False for an empty program.
bool ParseLaunchLine(std::u16string_view line, std::u16string* program, std::u16string* args);

// What a program is started with to open a document or a folder: the path
// in double quotes, `"\My Documents\a.txt"` (so a path with blanks stays one
// argument).
std::u16string DocumentArguments(const std::u16string& path);

// ---------------------------------------------------------------- the tray
struct TrayIcon {
  HWND window = nullptr;
  UINT id = 0;
  UINT callbackMessage = 0;
  HICON icon = nullptr;   // the tray's own copy (a system object); null without one
  WORD resourceId = 0;    // the id the given icon was loaded with (0: none)
  std::u16string tip;
};
// The notification icons in the order they were added (a snapshot).
std::vector<TrayIcon> TrayIcons();
// Bumped by every change of the icons.
uint64_t TrayChangeCount();
// After every change the shell posts the registered window message of this
// name to the tray's window (class `tray`), wParam = TrayChangeCount() (low
// 32 bits). The tray gets the id with RegisterWindowMessageW.
inline constexpr char16_t kTrayChangedMessage[] = u"ShellTrayIconsChanged";
// `dump tray`: [{"window":"0x…","process":N,"id":N,"icon":N,"tip":"…"}, …]
std::string DumpTrayJson();

// ---------------------------------------------------------------- the system image list
// Index 0 a document, 1 a folder, 2 the generic program, 3 a text document,
// 4 a web page, 5 the storage card, 6 settings; from kIconCount on, the
// programs that carry an icon of their own, in the order they were first
// asked about. Null for another index.
enum SystemIconIndex : int {
  kIconDocument = 0,
  kIconFolder = 1,
  kIconProgram = 2,
  kIconText = 3,
  kIconWeb = 4,
  kIconStorageCard = 5,
  kIconSettings = 6,
  kIconCount = 7,
};
// The system's own icon (owned by no process; do not destroy it).
HICON SystemIcon(int index, bool small);

}  // namespace shell
