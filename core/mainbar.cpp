// The main bar: the strip that slides up from the bottom edge on Home, with
// "Start", the time and "Task" on its caption line. From it the soft keys
// open the Start menu and the task menu, the action and left/right keys the
// plugin pages, and up/down and the volume keys change the volume. Any other
// key, or ten seconds without a key, closes it.
//
// RunMainBar is also the one way a command opens a popup directly, without
// the bar; either way it owns the bar's surface and lends it to the popups.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"

int BarTimerRunning = 0;
int BarTimerTicks = 0;
HANDLE BarTimerHandle = NULL;

// 2001 steps of 5 ms: about ten seconds after the last key.
#define BAR_TIMER_STEP_MS 5
#define BAR_TIMER_LIMIT 2000
// How long the bar watches for the shell bringing the desktop forward after
// Home.
#define HOME_HANDBACK_TRIES 1199
// The bar slides in two rows per step.
#define BAR_SLIDE_STEP_MS 16

// ---------------------------------------------------------------- timer

DWORD WINAPI BarTimerThread(LPVOID parameter) {
  for (;;) {
    Sleep(BAR_TIMER_STEP_MS);
    if (!BarTimerRunning) return 0;
    BarTimerTicks++;
    if (BarTimerTicks > BAR_TIMER_LIMIT) {
      // Back, as if pressed: it ends the key loop like any unhandled key.
      PostMessageW(MainWindow, WM_HOTKEY, VK_ESCAPE, 0);
      return 0;
    }
  }
}

void StartBarTimer() {
  if (BarTimerRunning) return;
  BarTimerRunning = 1;
  BarTimerTicks = 0;
  BarTimerHandle = CreateThread(NULL, 0, BarTimerThread, NULL, 0, NULL);
  if (BarTimerHandle != NULL) SetThreadPriority(BarTimerHandle, THREAD_PRIORITY_NORMAL);
}

void StopBarTimer() {
  BarTimerRunning = 0;
  if (BarTimerHandle != NULL) {
    CloseHandle(BarTimerHandle);
    BarTimerHandle = NULL;
  }
  BarTimerTicks = 0;
  // Longer than the thread's step: the old thread sees the flag clear
  // before a new one can start.
  Sleep(6);
}

// ---------------------------------------------------------------- the bar

static void PlaceBarWindow() {
  // Reaching below the screen's bottom edge: only the top H rows show.
  SetWindowPos(MainWindow, HWND_TOPMOST, 0, ScreenMetrics.screenHeight - ScreenMetrics.barHeight,
               ScreenMetrics.screenWidth, ScreenMetrics.screenHeight,
               SWP_SHOWWINDOW | SWP_FRAMECHANGED);
}

static void ShowWholeBar(DrawSurface* bar) {
  BitBlt(WindowDC, 0, 0, ScreenMetrics.screenWidth, ScreenMetrics.barHeight, bar->dc, 0, 0,
         SRCCOPY);
}

// When the shell brings the desktop forward right after Home, the window
// that was in front before goes back in front, behind the bar.
static void HandForegroundBack() {
  SetForegroundWindow(MainWindow);
  HWND desktop = GetDesktopWindow();
  for (int i = 0; i < HOME_HANDBACK_TRIES; i++) {
    if (GetForegroundWindow() == desktop) {
      SetForegroundWindow(PreviousForeground != desktop ? PreviousForeground : MainWindow);
      break;
    }
    Sleep(1);
  }
  Sleep(100);
}

static void SlideBarIn(DrawSurface* bar) {
  PlaceBarWindow();
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  int width = ScreenMetrics.screenWidth;
  int height = ScreenMetrics.barHeight;
  // The top i rows of the bar in the bottom i rows of the window.
  for (int i = 1; i <= height; i += 2) {
    BitBlt(WindowDC, 0, height - i, width, i, bar->dc, 0, 0, SRCCOPY);
    Sleep(BAR_SLIDE_STEP_MS);
  }
  ShowWholeBar(bar);
}

// One key of the key loop; non-zero while the bar goes on.
static BOOL BarKey(DrawSurface* bar, int key) {
  switch (key) {
    case VK_F1:
      return RunStartMenu(bar);
    case VK_F2:
      return RunTaskMenu(bar);
    case VK_RETURN:
      return RunPluginHost(bar, VK_RETURN, PAGE_RESOURCES);
    case VK_LEFT:
      return RunPluginHost(bar, VK_LEFT, PAGE_CLOCK);
    case VK_RIGHT:
      return RunPluginHost(bar, VK_RIGHT, PAGE_ABOUT);
    case VK_UP:
      ChangeVolume(2);
      return RunPluginHost(bar, VK_UP, PAGE_VOLUME);
    case VK_DOWN:
      ChangeVolume(-2);
      return RunPluginHost(bar, VK_DOWN, PAGE_VOLUME);
    case VK_F6:
      ChangeVolume(10);
      return RunPluginHost(bar, VK_F6, PAGE_VOLUME);
    case VK_F7:
      ChangeVolume(-10);
      return RunPluginHost(bar, VK_F7, PAGE_VOLUME);
  }
  // Back, End, Talk, the keypad, Home and the timer's Back close the bar.
  WaitKeyRelease(key);
  return FALSE;
}

static void RunKeyLoop(DrawSurface* bar) {
  BOOL goOn = TRUE;
  while (goOn) {
    if (!KeysGrabbed) break;
    // About every 10 ms: the clock and the pressed look of held soft keys
    // follow at once.
    DrawCaption(bar);
    ShowWholeBar(bar);
    Sleep(10);
    // An incoming call or an application coming forward ends the bar.
    if (GetForegroundWindow() != MainWindow) break;
    MSG msg;
    if (!PeekMessageW(&msg, MainWindow, WM_HOTKEY, WM_HOTKEY, PM_REMOVE)) continue;
    int key = HotkeyToKey(msg);
    if (key == 0) continue;
    // The timer never runs while a popup of the bar is open.
    StopBarTimer();
    goOn = BarKey(bar, key);
    StartBarTimer();
  }
}

// After a Start or task menu opened by the shell's own Start command: the
// bar stays painted on the screen while the desktop comes forward.
static void HandBackToShell(DrawSurface* bar) {
  int binding = 0;
  ReadSettingDword(TEXT("_CFG_KEYBIND"), binding);
  Settings.keyBinding = (short)binding;
  if ((binding & 0xFFFF) == 0 || GetForegroundWindow() != MainWindow) return;
  SetForegroundWindow(GetDesktopWindow());
  for (int i = 0; i < 50; i++) {
    BitBlt(ScreenDC, 0, ScreenMetrics.screenHeight - ScreenMetrics.barHeight,
           ScreenMetrics.screenWidth, ScreenMetrics.screenHeight, bar->dc, 0, 0, SRCCOPY);
    Sleep(1);
  }
}

int RunMainBar(int mode) {
  if (GetAsyncKeyState(VK_SHIFT) & 0xFFFF) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  PlaceBarWindow();

  DrawSurface bar;
  if (!CreateDrawSurface(ScreenDC, ScreenMetrics.screenWidth, ScreenMetrics.barHeight, &bar)) {
    // Nothing to show the bar with.
    HideMainWindow();
    FlushHotkeys();
    return 0;
  }
  if (mode <= 0) DrawCaption(&bar);
  if (mode == 0) HandForegroundBack();
  SetForegroundWindow(MainWindow);
  if (mode <= 0) SlideBarIn(&bar);
  FlushHotkeys();
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);

  switch (mode) {
    case 1:
      // Below the screen with no height: the Start menu stands alone.
      SetWindowPos(MainWindow, HWND_TOPMOST, 0, ScreenMetrics.screenHeight,
                   ScreenMetrics.screenWidth, 0, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
      RunStartMenu(&bar);
      break;
    case 2:
    case BAR_TASK_MENU_TO_SHELL:
      RunTaskMenu(&bar);
      break;
    case 3:
    case 4:
    case 5:
    case 6:
      RunPluginHost(&bar, 0, mode - 3);
      break;
    case 10:
    case BAR_START_MENU_TO_SHELL:
      RunStartMenu(&bar);
      break;
  }

  StartBarTimer();
  if (mode == -1 || mode == 0) RunKeyLoop(&bar);
  StopBarTimer();

  if (mode == BAR_START_MENU_TO_SHELL || mode == BAR_TASK_MENU_TO_SHELL) HandBackToShell(&bar);
  HideMainWindow();
  DeleteDrawSurface(&bar);
  FlushHotkeys();
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  return 0;
}
