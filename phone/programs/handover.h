// Handing over between the phone's programs: a program that runs once hands
// what a second start was given (a document path, an address) to the first
// one. The text goes into the registry value
// HKCU\SOFTWARE\Microsoft\Shell\HandOver "<class>.<pid of the sender>" and
// the registered message "PhoneShellHandOver" is posted to the running
// window with the sender's process id in wParam. The window manager does not
// copy pointer parameters between processes, and the value named after the
// sender keeps two quick starts from overwriting each other.
#pragma once
#include <windows.h>

namespace phone::programs::handover {

// The registered message the running window gets.
UINT Message();
// The second start: brings the running window forward and hands it text.
// False when no window of the class exists.
BOOL ToRunning(LPCWSTR cls, LPCWSTR text);
// The running window, on Message(): reads and removes the text.
// False (and an empty buffer) when there is none.
BOOL Take(LPCWSTR cls, WPARAM senderPid, LPWSTR buffer, int size);
// Removes what an earlier run of the class left behind.
void Clear(LPCWSTR cls);

}  // namespace phone::programs::handover
