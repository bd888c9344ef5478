// Small programs the phone tests start: each is a real program on the phone
// that shows what it saw in its window's title.
#pragma once
#include <windows.h>

namespace phonetest {

// Makes a visible window of class "Echo_<file name without .exe>" whose
// title is the command line it was started with.
int EchoMain(HINSTANCE instance, LPWSTR cmdLine);
// Makes a hidden QELVO_HALYARD window whose title counts the messages
// 49155 it got ("settled 0", "settled 1", ...).
int HalyardStandInMain(HINSTANCE instance, LPWSTR cmdLine);
// Tries to take End and Home as hotkeys and writes the results in the title
// of its hidden "HotkeyProbe" window: "end=0/1409 home=0/1409". With the
// command line "unregister-phone" it first removes the phone application's
// End (id 0x73 of the MSCProg window) and reports "unregistered=1".
int HotkeyProbeMain(HINSTANCE instance, LPWSTR cmdLine);
// A visible "Typist" window that appends every WM_CHAR to its title and
// counts its key presses: the title starts "keys=N ".
int TypistMain(HINSTANCE instance, LPWSTR cmdLine);
// A visible "Editor" window with an edit control that has the focus.
int EditorMain(HINSTANCE instance, LPWSTR cmdLine);
// Asks for a reboot (ExitWindowsEx) and waits.
int RebooterMain(HINSTANCE instance, LPWSTR cmdLine);

}  // namespace phonetest
