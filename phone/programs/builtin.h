// The phone's applications and test fixtures beside its shell (the tray,
// the home screen and the phone application are in programs.h): each is a
// real program in its own process, written with the platform's Win32 calls
// only, and started by its device path.
#pragma once
#include <windows.h>

namespace phone::programs {

// WinMain-style entries (the kernel's ProgramEntry), one file each.
int StartMenuMain(HINSTANCE instance, LPWSTR cmdLine);  // \Windows\appman.exe
int NotesMain(HINSTANCE instance, LPWSTR cmdLine);      // \Windows\notes.exe
int BrowserMain(HINSTANCE instance, LPWSTR cmdLine);    // \Windows\iexplore.exe
int SettingsMain(HINSTANCE instance, LPWSTR cmdLine);   // \Windows\ctlpnl.exe
int ExplorerMain(HINSTANCE instance, LPWSTR cmdLine);   // \Windows\fexplore.exe
int ContactsMain(HINSTANCE instance, LPWSTR cmdLine);   // \Windows\poutlook.exe
int DialerMain(HINSTANCE instance, LPWSTR cmdLine);     // \Windows\cdial.exe
int CalendarMain(HINSTANCE instance, LPWSTR cmdLine);   // \Windows\calendar.exe
int MessagingMain(HINSTANCE instance, LPWSTR cmdLine);  // \Windows\tmail.exe
int CalculatorMain(HINSTANCE instance, LPWSTR cmdLine); // \Windows\calc.exe
int SolitaireMain(HINSTANCE instance, LPWSTR cmdLine);  // \Windows\solitaire.exe
int StubbornMain(HINSTANCE instance, LPWSTR cmdLine);   // \Windows\stubborn.exe
int DialogsMain(HINSTANCE instance, LPWSTR cmdLine);    // \Windows\dialogs.exe
int KeyLockMain(HINSTANCE instance, LPWSTR cmdLine);    // \Windows\keylock.exe
int AlertMain(HINSTANCE instance, LPWSTR cmdLine);      // \Windows\alert.exe

// The resource table with the program's own icon (id kProgramIconId), or
// null for a program that has none (the shell then shows its generic
// program picture).
constexpr unsigned short kProgramIconId = 100;
const void* ProgramIconResources(const char16_t* path);

struct ProgramEntryOf {
  const char16_t* path;
  int (*entry)(HINSTANCE instance, LPWSTR cmdLine);
};
// The table above, in that order; ends with {nullptr, nullptr}.
const ProgramEntryOf* BuiltinProgramTable();
// Registers every program of the table with kern::RegisterProgram. The boot
// calls it after kern::Init (and again after a reboot).
void RegisterBuiltinPrograms();

// ---------------------------------------------------------------- keypad lock
// The device's own reaction to the lock key 0xC6, for
// user::SetSystemKeyHandler: a press on an unlocked phone locks the keypad,
// raises the home screen and starts \Windows\keylock.exe, whose window goes
// in front of it; on a locked phone the key changes nothing. Returns true
// for 0xC6 (consumed), false for every other key.
bool OnSystemKey(BYTE vk, bool down, bool physical);
// Installs OnSystemKey as the window manager's system-key handler. Call
// after user::Init.
void InstallKeypadLock();
// Phone side: locks as 0xC6 does (false when it was locked already).
bool LockKeypad();

// Window classes other programs (and tests) look for.
constexpr const char16_t* kStartClass = u"MSStart";
constexpr const char16_t* kNotesClass = u"Notes";
constexpr const char16_t* kKeyLockClass = u"KeyLock";
constexpr const char16_t* kKeyLockPath = u"\\Windows\\keylock.exe";
constexpr const char16_t* kDialerClass = u"MSCDial";
constexpr const char16_t* kContactsClass = u"MSContactsUI";
constexpr const char16_t* kCardClass = u"CONTACTS_SUMMARY_CARD";
// The system alert (the script's `alert "TEXT"`): a parentless "Dialog"
// with an empty title; its command line is the text.
constexpr const char16_t* kAlertClass = u"Dialog";
constexpr const char16_t* kAlertPath = u"\\Windows\\alert.exe";

}  // namespace phone::programs
