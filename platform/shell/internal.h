// What the shell's files share: the boot check every entry makes, each
// family's reset and clean-up, and small helpers on device paths.
//
// Rules every file keeps:
// - Every public entry starts with kern::Tick() and then EnsureBoot().
// - Process and thread exit hooks call no public API (nothing that ticks):
//   they drop the shell's own records, and leave work that needs the API to
//   kern::Post, which runs it while no phone thread runs.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include <windows.h>

namespace shell {

constexpr size_t kMaxShortcutBytes = 64 * 1024;
constexpr int kDeviceFileInfoSize = 692;  // SHFILEINFO on the 32-bit device

// A new boot is noticed by the system image list having gone with the
// kernel's handles: then every family forgets what it had.
void EnsureBoot();

// Each family's part of a new boot.
void ResetIcons();  // makes the system image list anew
void ResetTray();
void RegisterDialogClasses();

// Exit hooks (no public API inside, see above).
void TrayProcessGone(DWORD pid);
void DialogsThreadGone(DWORD tid);

// ---------------------------------------------------------------- paths
// The last component of a device path ("" for the root).
std::u16string BaseName(std::u16string_view path);
// The extension of a name, lower case, without the dot ("" for none).
std::u16string Extension(std::u16string_view name);
bool SameText(std::u16string_view a, std::u16string_view b);  // without regard to case
// A bare name (no backslash) is looked up in \Windows.
std::u16string InWindows(const std::u16string& name);
// A live window handle (no tick: usable from hooks and the host).
bool WindowAlive(HWND hwnd);

// Text of a .lnk file: UTF-16 with its byte order mark, else UTF-8, else
// Latin-1.
bool DecodeText(const std::string& bytes, std::u16string* out);

// The system image list index for a target named in a shortcut (a path or
// a shell name); depth guards shortcuts to shortcuts.
int IconIndexForTarget(const std::u16string& target, int depth);
// A registered program's own image-list index (from kIconCount on) when it
// carries an icon resource, else kIconProgram.
int ProgramIconIndex(const std::u16string& path);

}  // namespace shell
