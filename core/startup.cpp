// Start-up: one resident instance per phone. A start that finds the
// resident window only hands its command line over and ends; the first
// start creates the main window, takes the keys and runs the message loop
// until the window is destroyed.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "res/resource.h"

LPCWSTR CommandLine = NULL;

// The switches in the order they are compared, with their commands.
struct SwitchEntry {
  LPCWSTR text;
  int command;
};
static const SwitchEntry Switches[] = {
    {TEXT("-mainbar"), CMD_MAIN_BAR},
    {TEXT("-startmenu"), CMD_START_MENU},
    {TEXT("-taskmenu"), CMD_TASK_MENU},
    {TEXT("-plugin=resource"), CMD_PLUGIN_RESOURCES},
    {TEXT("-plugin=volume"), CMD_PLUGIN_VOLUME},
    {TEXT("-plugin=about"), CMD_PLUGIN_ABOUT},
    {TEXT("-plugin=clock"), CMD_PLUGIN_CLOCK},
    {TEXT("-toolbar"), CMD_TOOLBAR},
    {TEXT("-navigate"), CMD_NAVIGATE},
    {TEXT("-2p"), CMD_TWO_P},
    {TEXT("-startmenu-bar"), CMD_START_MENU_BAR},
};

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine,
                   int showCommand) {
  // A start without any command line at all counts as an empty one.
  static WCHAR empty[1] = {0};
  if (commandLine == NULL) commandLine = empty;
  DebugPrintf("Param: %S\n", commandLine);
  CommandLine = commandLine;
  StartupArgs.instance = instance;
  StartupArgs.previousInstance = previousInstance;
  StartupArgs.commandLine = commandLine;
  StartupArgs.showCommand = showCommand;
  RunResident();
  return 0;
}

void PostCommandLine() {
  if (CommandLine == NULL) return;
  for (int i = 0; i < (int)(sizeof(Switches) / sizeof(Switches[0])); i++) {
    if (wcscmp(CommandLine, Switches[i].text) == 0) {
      PostMessageW(MainWindow, CommandMessage, Switches[i].command, 0);
      return;
    }
  }
}

BOOL RegisterMainWindow() {
  WNDCLASSW wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWindowProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = StartupArgs.instance;
  wc.hIcon = LoadIconW(StartupArgs.instance, MAKEINTRESOURCEW(IDI_HALYARD));
  wc.hCursor = NULL;
  wc.hbrBackground = NULL;
  wc.lpszMenuName = NULL;
  wc.lpszClassName = TEXT("QELVO_HALYARD");
  if (RegisterClassW(&wc) == 0) return FALSE;

  MainWindow = CreateWindowExW(0, TEXT("QELVO_HALYARD"), TEXT(""), WS_CLIPSIBLINGS, 0, 0,
                               GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), NULL,
                               NULL, StartupArgs.instance, NULL);
  return MainWindow != NULL;
}

void RunResident() {
  if (FindWindowW(TEXT("QELVO_HALYARD"), NULL) != NULL) {
    // A messenger: hand the command over and end. Starting the program
    // again without a switch opens the main bar.
    static WCHAR mainBar[16];
    if (CommandLine != NULL && CommandLine[0] == 0) {
      wsprintfW(mainBar, TEXT("-mainbar"));
      CommandLine = mainBar;
    }
    MainWindow = FindWindowW(TEXT("QELVO_HALYARD"), NULL);
    PostCommandLine();
    return;
  }

  if (!RegisterMainWindow()) return;

  // Topmost and shown, still without a size: the metrics are measured next.
  SetWindowPos(MainWindow, HWND_TOPMOST, 0, ScreenMetrics.screenHeight - ScreenMetrics.barHeight,
               ScreenMetrics.screenWidth, ScreenMetrics.screenHeight,
               SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  ScreenMetrics.screenWidth = 0;
  ScreenMetrics.screenHeight = 0;
  ScreenMetrics.barHeight = 0;
  GetBarBackground();
  LoadSettings();
  HideMainWindow();

  MessageLoop();

  // The window is gone: give the keys back, End to the phone application.
  UnregisterHotKey(MainWindow, HOTKEY_END);
  UnregisterFunc1(MOD_KEYUP, VK_F4);
  UnregisterHotKey(MainWindow, HOTKEY_HOME);
  UnregisterFunc1(MOD_WIN, VK_LWIN);
  GiveEndKeyTo(FindWindowW(TEXT("MSCProg"), NULL));

  DeleteDrawSurface(&BarBackground.surface);
  Sleep(1000);
}
