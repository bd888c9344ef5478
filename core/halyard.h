// Halyard's shared declarations: the records and process-wide values that
// more than one subsystem reads or writes. Each group names the unit that
// owns it; the globals are defined in core/globals.cpp unless a group says
// otherwise.
//
// All shared flags are single aligned 32-bit words: other threads read them
// without locks.
#pragma once
#include <windows.h>
#include <cesys.h>

// ================================================================ start-up
// The entry point's four arguments, kept for the whole run. `instance` is
// the module handle every resource, window class and path lookup uses.
struct StartupArgsRecord {
  HINSTANCE instance;
  HINSTANCE previousInstance;  // not read
  LPWSTR commandLine;          // without the program name
  int showCommand;             // not read
};
extern StartupArgsRecord StartupArgs;

// The command numbers a second start posts as the wParam of CommandMessage.
// The switch must be the whole command line (wcscmp: exact, no trimming).
#define CMD_MAIN_BAR 1000          // "-mainbar"
#define CMD_START_MENU 1001        // "-startmenu"
#define CMD_TASK_MENU 1002         // "-taskmenu"
#define CMD_PLUGIN_RESOURCES 1003  // "-plugin=resource"
#define CMD_PLUGIN_VOLUME 1004     // "-plugin=volume"
#define CMD_PLUGIN_ABOUT 1005      // "-plugin=about"
#define CMD_PLUGIN_CLOCK 1006      // "-plugin=clock"
#define CMD_TOOLBAR 1007           // "-toolbar"
#define CMD_NAVIGATE 1008          // "-navigate"
#define CMD_TWO_P 1009             // "-2p"
#define CMD_START_MENU_BAR 1010    // "-startmenu-bar"

// The command line the program acts on: normally StartupArgs.commandLine,
// "-mainbar" for a messenger start without a switch. Defined in
// core/startup.cpp, like the rest of this group.
extern LPCWSTR CommandLine;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine,
                   int showCommand);
// The whole life of the program once WinMain has stored its arguments.
void RunResident();
// Posts CommandLine's command to MainWindow; nothing when no switch matches.
void PostCommandLine();
// Registers the class "QELVO_HALYARD" and creates MainWindow.
BOOL RegisterMainWindow();

// ================================================================ main window
// Messages that reach MainWindow.
#define CommandMessage 785      // wParam = command number (1000...)
#define LockMessage 48055       // lock the keypad now
#define IdleArmMessage 49155    // consider arming the idle watcher

extern HWND MainWindow;
// The main window's DC while a message is handled; the main bar copies
// its surface here.
extern HDC WindowDC;
// The whole screen's DC for one dispatch; popups draw straight onto the
// screen through it and make their surfaces compatible with it.
extern HDC ScreenDC;
// The window in front before the program took over.
extern HWND PreviousForeground;

// The four fonts of all bars and menus, built for one dispatch (null
// between dispatches). Only height and weight differ:
//   0: k 11, weight 400   1: k 12, weight 400 (middle of the caption)
//   2: k 13, weight 600 (toolbar "More")   3: k 14, weight 800 (soft keys)
struct FontSetRecord {
  HFONT font[4];
};
extern FontSetRecord* FontSet;

// The platform's AlphaBlend, looked up by name in "coredll.dll" for each
// dispatch; null outside a dispatch and where the platform has none.
typedef BOOL(WINAPI* AlphaBlendFunc)(HDC dst, int x, int y, int width, int height, HDC src,
                                     int srcX, int srcY, int srcWidth, int srcHeight,
                                     BLENDFUNCTION blend);
extern AlphaBlendFunc AlphaBlendProc;

// Restart and shutdown look these up by name ("SetSystemPowerState" in
// "coredll.dll", "ExitWindowsEx" in "aygshell.dll"): older systems lack them.
typedef DWORD(WINAPI* SetSystemPowerStateFunc)(LPCWSTR state, DWORD stateFlags, DWORD options);
typedef BOOL(WINAPI* ExitWindowsExFunc)(UINT flags, DWORD reserved);

// What the caption line shows while a menu is open. startOpen, taskOpen
// and pluginOpen are set through SetCaptionFlag; fileMenuOpen directly by
// the file-operations menu.
struct CaptionStateRecord {
  int startOpen;
  int taskOpen;
  int pluginOpen;
  int fileMenuOpen;
};
extern CaptionStateRecord CaptionState;
#define CAPTION_TASK 1
#define CAPTION_PLUGIN 2
#define CAPTION_START 3
// which: CAPTION_TASK, CAPTION_PLUGIN or CAPTION_START; returns value.
int SetCaptionFlag(int value, int which);

// The message loop, the dispatch and the window procedure of the class
// (core/mainwindow.cpp).
// Runs until MainWindow is gone.
void MessageLoop();
// The procedure of every window of the class "QELVO_HALYARD".
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The modal work for a key code (VK_LWIN, VK_F4) or a command number.
void DispatchCommand(int code);
// TRUE when the window in front is the phone's own (calls, contacts, a
// system dialog, the home screen); also stores it as PreviousForeground.
BOOL IsPhoneForeground();
void HideMainWindow();
// MainWindow as the bar at the bottom of the screen, in front.
void ShowBarWindow();
// Creates the four fonts of FontSet from Settings.fontSize and ScreenDC;
// FALSE (FontSet null) when the record cannot be allocated.
BOOL BuildFontSet();
// The quality of every font the program makes.
#define FONT_QUALITY CLEARTYPE_QUALITY

// ================================================================ settings
// The in-memory copy of the settings (registry key HKEY_LOCAL_MACHINE
// "SOFTWARE\Qelvo\Halyard").
struct SettingsRecord {
  int autoKeyLockSeconds;
  int powerSave;        // 0 or 1
  int notWhenCharging;  // 0 or 1
  int fadeAnimation;    // 0 or 1
  short keyBinding;
  short startMenuMode;
  short fontSize;       // FONT_SMALL, FONT_MEDIUM, FONT_LARGE
};
extern SettingsRecord Settings;
#define FONT_SMALL 0
#define FONT_MEDIUM 1
#define FONT_LARGE 2

// Each call opens and closes the key. On FALSE the output keeps what the
// caller stored in it, which is how defaults are applied.
BOOL ReadSettingDword(LPCWSTR name, int& value);
BOOL ReadSettingString(LPCWSTR name, WCHAR buffer[MAX_PATH]);
void WriteSettingDword(LPCWSTR name, int value);
void WriteSettingString(LPCWSTR name, LPCWSTR text);

// The rest of the settings store (core/settings.cpp).
// Hotkey ids: 1 is always Home, 2 always End.
#define HOTKEY_HOME 1
#define HOTKEY_END 2

// "_CFG_KEYBIND": which keys the program takes (any other value: neither).
#define KEYBIND_HOME_AND_END 0
#define KEYBIND_HOME 1
#define KEYBIND_END 2

// "_CFG_RSTARTMENU": what the shell runs for its Start command (any value
// above 0 other than 1 behaves as STARTMENU_OWN_BAR).
#define STARTMENU_SHELL 0
#define STARTMENU_OWN 1
#define STARTMENU_OWN_BAR 2

// HKEY_CURRENT_USER "ControlPanel\Backlight".
void WriteBacklightDword(LPCWSTR name, DWORD value);
// Reads one DWORD from a key the caller opened, and closes the key (key is
// NULL afterwards) whether or not the read succeeded.
BOOL ReadOpenKeyValue(HKEY& key, LPCWSTR name, DWORD& value);
// The shell's launch line for its Start command.
void WriteShellStartLine(LPCWSTR line);

// Loaders: read afresh, store into Settings, return what was stored.
int LoadAutoKeyLock();
int LoadPowerSave();
int LoadNotWhenCharging();
int LoadStartMenuMode();
// TRUE only while "_CFG_FADE_ANIMATION" is on and AlphaBlendProc exists.
BOOL LoadFadeAnimation();

// Stores the binding and registers the Home and End hotkeys it names.
void ApplyKeyBinding(int binding);
// Stores the mode and rewrites the shell's launch line for Start.
void InstallStartMenu(int mode);
// The start-up load: settings, keys, launch line and version values.
void LoadSettings();

// ================================================================ keys
// The key grab: set while the poll thread turns the phone keys into
// WM_HOTKEY messages for MainWindow.
extern int KeysGrabbed;
void GrabKeys();
void ReleaseKeys();
// Discards the queued WM_HOTKEY and 40000 messages of MainWindow.
void FlushHotkeys();
// Discards the queued WM_KEYDOWN and WM_KEYUP messages of the window.
void FlushKeyMessages(HWND window);

// The rest of the key unit (core/keys.cpp, which also defines its state).
// The 24 keys the poll thread watches during a grab; the first one found
// down is served.
#define KEY_TABLE_SIZE 24
extern const BYTE KeyTable[KEY_TABLE_SIZE];
// Polls before a held key counts as long (and starts repeating).
#define LONG_PRESS_POLLS 150

extern HANDLE KeyPollHandle;
extern DWORD KeyPollThreadId;
// Set from the start of a grab's poll thread until its very end.
extern int KeyPollRunning;
// The key that last passed a long-press test and now repeats; 0 when none.
extern short LastLongKey;

DWORD WINAPI KeyPollThread(LPVOID parameter);
// The key code of a hotkey message (hotkey id 1 gives VK_LWIN); 0 for any
// other message.
int HotkeyToKey(const MSG& msg);
void WaitKeyRelease(int vk);
// Waits while vk is down: TRUE once it was down for the limit (150 polls,
// repeatPolls while it already repeats), FALSE when released first.
BOOL KeyHeldLong(int vk, int repeatPolls);
// One injected tap of vk, then KeyHeldLong(watchVk, 8).
BOOL SendKeyTap(int watchVk, int vk);
// Ctrl+vk to the application in front.
void SendCtrlKey(int vk);
// One press of vk passed through to the system.
void ReplayKey(int vk);
// TRUE for a short press; a long one has been passed to the phone.
BOOL IsShortPress(int vk);
// Makes End a key-up hotkey of that window (id 2 for MainWindow, 0x73 for
// the phone application's own registration).
void GiveEndKeyTo(HWND window);
// Runs a system popup menu (TPM_RETURNCMD in flags) with the key grab let go
// and a held Shift released for its duration, both given back after it.
int TrackMenuOutsideGrab(HMENU menu, UINT flags, int x, int y, HWND owner);

// ================================================================ services
// The notification icon, the volume and launching (core/services.cpp,
// which also defines TrayIconShown).
extern int TrayIconShown;
// Shows (adds or changes) the program's one notification icon with that
// resource id, or removes it.
void SetTrayIcon(int iconId, BOOL show);
// Changes the wave volume by whole percent; returns the new percent.
int ChangeVolume(int deltaPercent);
// Starts a program, document, folder or shell name; reports nothing.
void LaunchPath(LPCWSTR path);

// ================================================================ modal loops
// What the dispatch and the window procedure call in the units that run
// the bars, menus and pages. Until each unit exists, core/pending.cpp holds
// a stand-in for it.
// The main bar; mode 0 Home, -1 the command "-mainbar", otherwise the
// command number - 1000. Returns when the bar has closed.
int RunMainBar(int mode);
// The bar's modes that open a menu and then hand the screen back to the
// shell (commands 1021 and 1022).
#define BAR_START_MENU_TO_SHELL 21
#define BAR_TASK_MENU_TO_SHELL 22
// The toolbar, then the selection mode while Shift is down.
void RunToolbarMode();
// The action of toolbar item 4 (text key mode) or 5 (navigation key mode).
void RunToolbarItem(int item);
// Locks the keypad (and saves power while locked).
void LockKeypad();
// The idle watcher: posts LockMessage after Settings.autoKeyLockSeconds
// without a key. It closes IdleWatcherHandle and clears it when it ends.
DWORD WINAPI IdleWatcherThread(LPVOID parameter);
// Restarts or switches off the phone by the mechanism the platform version
// offers (core/power.cpp).
void RestartPhone();
void ShutdownPhone();
// The running idle watcher's thread handle; NULL when none runs. Defined in
// core/mainwindow.cpp, which starts the watcher.
extern HANDLE IdleWatcherHandle;
// The Start menu's and the task popup's windows while they run (NULL
// otherwise), and their repaints after an exposure.
HWND StartMenuWindow();
void RepaintStartMenu();
HWND TaskPopupWindow();
void RepaintTaskPopup();

// ================================================================ toolbar modes
// A key mode runs; TextMode tells which (1 text, 0 navigation) and keeps
// its value after the mode ends. The toolbar shows buttons 4 and 5 latched
// from these.
extern int KeyModeActive;
extern int TextMode;

// The rest of the toolbar and its modes (core/toolbar.cpp: the toolbar and
// the selection mode; core/keymodes.cpp: the key modes and the icon, which
// defines UpperCase and ShiftDown; core/multitap.cpp: the multitap rows).
// The selection mode runs (the Shift latch is on after the toolbar).
extern int SelectionActive;
// The text key mode types upper case; star toggles it there.
extern int UpperCase;
// Shift was down when the modes last looked.
extern int ShiftDown;
// The toolbar's modal loop and the action chosen.
void RunToolbar();
// The More menu; the chosen id 1-4, 0 for none.
int ShowToolbarMore();
// A key mode's modal loop (TextMode says which); takes and releases the key
// grab itself.
void RunKeyMode();
// The notification icon from the flags above.
void UpdateModeIcon();
// The multitap row of a digit key ('0'...'9') until a character is typed or
// the row is closed.
void RunMultitap(int key);
struct DrawSurface;
// Draws the row into the W x H surface and copies it to the top of the
// screen; selected is the highlighted place, -1 for none.
void DrawMultitapBar(DrawSurface* surface, const WCHAR* row, BOOL upper, int selected);

// ================================================================ drawing
// A memory DC with a compatible bitmap selected into it. Whoever creates a
// surface sizes it, copies it to the screen and deletes its DC and bitmap.
struct DrawSurface {
  HDC dc;
  HBITMAP bitmap;
  int width;
  int height;
};

// Screen width W, screen height Hs and bar height H (the bottom edge of the
// shell's "tray" window). Kept current by GetBarBackground (draw/bar.cpp);
// everybody else only reads them. Nearly every layout is a multiple of H.
struct ScreenMetricsRecord {
  int screenWidth;   // W
  int screenHeight;  // Hs
  int barHeight;     // H
};
extern ScreenMetricsRecord ScreenMetrics;

// The cached W x H strip behind every bar, and the caption colour it was
// painted with (CLR_INVALID: not painted). Defined in draw/bar.cpp.
struct BarBackgroundRecord {
  DrawSurface surface;
  COLORREF captionColor;
};
extern BarBackgroundRecord BarBackground;
// The system colour index (flag included) the bar gradient was painted
// from: COLOR_ACTIVECAPTION or COLOR_GRADIENTACTIVECAPTION. Defined in
// draw/bar.cpp; the Start menu paints its frame from it.
extern int BarColorIndex;

// Answers of ShowMessageBox (draw/msgbox.cpp).
#define ANSWER_NONE 0    // cancelled, lost the foreground, owner gone, failed to open
#define ANSWER_FIRST 1   // the first (left) button
#define ANSWER_SECOND 2  // the second (right) button

// ================================================================ Start menu
// One folder walk of the Start menu browser. Exists while the walk runs
// and is referenced by CurrentBrowse then (null otherwise); the caption
// line shows the current folder while active is set.
struct BrowseState {
  DrawSurface* barSurface;
  int active;
  BYTE key;                     // the key whose press started the walk
  WCHAR currentPath[MAX_PATH];  // empty: the root
  WCHAR nextPath[MAX_PATH];
  WCHAR previousPath[MAX_PATH];
};
extern BrowseState* CurrentBrowse;

// ================================================================ main bar
// The bar's auto-close timer (core/mainbar.cpp, which defines this group's
// state). BarTimerThread posts VK_ESCAPE to MainWindow after about ten
// seconds without a key; it runs only while the bar waits for a key.
extern int BarTimerRunning;
extern int BarTimerTicks;
extern HANDLE BarTimerHandle;
// Starts the timer if it is not running.
void StartBarTimer();
// Clears BarTimerRunning, closes the thread's handle, zeroes the ticks and
// sleeps 6 ms, longer than the thread's 5 ms step.
void StopBarTimer();
DWORD WINAPI BarTimerThread(LPVOID parameter);
// The popups the bar opens with its W x H surface. Non-zero: control goes
// back to the bar; 0: the bar closes as well.
BOOL RunStartMenu(DrawSurface* barSurface);
BOOL RunTaskMenu(DrawSurface* barSurface);

// ================================================================ plugins
// The information pages above the bar (plugins/host.cpp; the pages' own
// declarations are in plugins/plugins.h). key: the virtual-key code that
// opened the host, or 0; page: PAGE_RESOURCES ... PAGE_CLOCK. FALSE when
// Home or End closed the host (the bar closes as well), TRUE otherwise.
BOOL RunPluginHost(DrawSurface* barSurface, int key, int page);
#define PAGE_RESOURCES 0
#define PAGE_VOLUME 1
#define PAGE_ABOUT 2
#define PAGE_CLOCK 3
