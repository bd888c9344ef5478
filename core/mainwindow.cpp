// The main window, its message loop and the dispatch: every bar, menu and
// page is a modal loop started from here, one at a time, on this thread.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"

HANDLE IdleWatcherHandle = NULL;

// The four fonts: only k and the weight differ.
static const int FontK[4] = {11, 12, 13, 14};
static const int FontWeight[4] = {400, 400, 600, 800};

int SetCaptionFlag(int value, int which) {
  switch (which) {
    case CAPTION_TASK:
      CaptionState.taskOpen = value;
      break;
    case CAPTION_PLUGIN:
      CaptionState.pluginOpen = value;
      break;
    case CAPTION_START:
      CaptionState.startOpen = value;
      break;
  }
  return value;
}

void HideMainWindow() {
  SetWindowPos(MainWindow, MainWindow, (int)0x80000000, (int)0x80000000, (int)0x80000000,
               (int)0x80000000, SWP_HIDEWINDOW | SWP_FRAMECHANGED);
}

void ShowBarWindow() {
  SetWindowPos(MainWindow, HWND_TOPMOST, 0, ScreenMetrics.screenHeight - ScreenMetrics.barHeight,
               ScreenMetrics.screenWidth, ScreenMetrics.barHeight,
               SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  SetForegroundWindow(MainWindow);
}

static void FreeFontSet() {
  if (FontSet == NULL) return;
  for (int i = 0; i < 4; i++) {
    if (FontSet->font[i] != NULL) DeleteObject(FontSet->font[i]);
  }
  LocalFree(FontSet);
  FontSet = NULL;
}

BOOL BuildFontSet() {
  FontSet = (FontSetRecord*)LocalAlloc(LPTR, sizeof(FontSetRecord));
  if (FontSet == NULL) return FALSE;
  int dpi = GetDeviceCaps(ScreenDC, LOGPIXELSY);
  for (int i = 0; i < 4; i++) {
    LOGFONTW lf = {0};
    // Integer division truncates toward zero; the height is kept to 8 bits.
    lf.lfHeight = (signed char)(-((Settings.fontSize + FontK[i]) * dpi) / 100);
    lf.lfWidth = 0;
    lf.lfEscapement = 0;
    lf.lfOrientation = 0;
    lf.lfWeight = FontWeight[i];
    lf.lfItalic = FALSE;
    lf.lfUnderline = FALSE;
    lf.lfStrikeOut = FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = 0;
    lf.lfClipPrecision = 0;
    lf.lfQuality = FONT_QUALITY;
    lf.lfPitchAndFamily = 0;
    lf.lfFaceName[0] = 0;  // the system font
    FontSet->font[i] = CreateFontIndirectW(&lf);
    if (FontSet->font[i] == NULL) {
      // A set without one of its fonts would draw that text in whatever
      // font the surface holds: no set, and the dispatch is skipped.
      FreeFontSet();
      return FALSE;
    }
  }
  return TRUE;
}

BOOL IsPhoneForeground() {
  HWND fg = GetForegroundWindow();
  PreviousForeground = fg;
  if (fg == NULL) return FALSE;
  if (fg == FindWindowW(TEXT("Dialog"), NULL) && GetParent(fg) == NULL) return TRUE;
  if (fg == FindWindowW(TEXT("MSContactsUI"), NULL)) return TRUE;
  if (fg == FindWindowW(TEXT("CONTACTS_SUMMARY_CARD"), NULL)) return TRUE;
  if (fg == FindWindowW(TEXT("MSCDial"), NULL)) return TRUE;
  if (fg == FindWindowW(TEXT("MSCProg"), NULL)) return TRUE;
  if (fg == GetDesktopWindow()) return TRUE;
  return FALSE;
}

// The bar itself for a Home press or a command that opens part of it.
static void RunBar(int mode) {
  PreviousForeground = GetForegroundWindow();
  GrabKeys();
  GetBarBackground();
  RunMainBar(mode);
  ReleaseKeys();
}

// The held-End toolbar, inside a key grab of its own.
static void RunToolbarWithGrab() {
  GrabKeys();
  GetBarBackground();
  RunToolbarMode();
  ReleaseKeys();
}

static void ReleaseShift() {
  if (GetAsyncKeyState(VK_SHIFT) & 0xFFFF) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
}

void DispatchCommand(int code) {
  AlphaBlendProc = NULL;
  HMODULE coredll = LoadLibraryW(TEXT("coredll.dll"));
  if (coredll != NULL) {
    AlphaBlendProc = (AlphaBlendFunc)(void (*)(void))GetProcAddressW(coredll, TEXT("AlphaBlend"));
  }

  switch (code) {
    case VK_LWIN: {
      // A system dialog box in front keeps the key.
      HWND fg = GetForegroundWindow();
      HWND dialog = FindWindowW(TEXT("Dialog"), TEXT(""));
      if (!(fg != NULL && fg == dialog && GetParent(fg) == NULL)) RunBar(0);
      break;
    }
    case VK_F4:
      if (IsPhoneForeground()) {
        // End belongs to the phone here: pass it through unchanged.
        ReleaseShift();
        GiveEndKeyTo(FindWindowW(TEXT("MSCProg"), NULL));
        ReplayKey(VK_F4);
        GiveEndKeyTo(MainWindow);
      } else if (IsShortPress(VK_F4)) {
        RunToolbarWithGrab();
      }
      break;
    case CMD_MAIN_BAR:
      RunBar(-1);
      break;
    case CMD_TOOLBAR:
      RunToolbarWithGrab();
      break;
    case CMD_NAVIGATE:
      RunToolbarItem(5);
      break;
    case CMD_TWO_P:
      RunToolbarItem(4);
      break;
    default:
      // The other commands open part of the bar; other codes do nothing.
      if (code >= CMD_START_MENU && code <= 1022) RunBar(code - 1000);
      break;
  }

  AlphaBlendProc = NULL;
  if (coredll != NULL) FreeLibrary(coredll);
  // Keys pressed during the run must not start another one.
  FlushHotkeys();
}

// One dispatch with its per-run resources.
static void RunDispatch(int code) {
  ScreenDC = GetDC(NULL);
  if (BuildFontSet()) DispatchCommand(code);
  ReleaseDC(NULL, ScreenDC);
  ScreenDC = NULL;
  FreeFontSet();
  if (KeysGrabbed) ReleaseKeys();
  ReleaseShift();
}

static void ConsiderIdleWatcher() {
  if (Settings.autoKeyLockSeconds < 10) return;
  BOOL arm = IdleWatcherHandle == NULL;
  if (LoadNotWhenCharging() == 1) {
    SYSTEM_POWER_STATUS_EX2 status = {0};
    GetSystemPowerStatusEx2(&status, sizeof(status), TRUE);
    if (status.ACLineStatus == 1) arm = FALSE;  // on external power
  }
  if (arm && Settings.autoKeyLockSeconds >= 10) {
    IdleWatcherHandle = CreateThread(NULL, 0, IdleWatcherThread, NULL, 0, NULL);
    if (IdleWatcherHandle != NULL) SetThreadPriority(IdleWatcherHandle, THREAD_PRIORITY_ABOVE_IDLE);
  }
}

void MessageLoop() {
  DebugPrintf("Ready...\n");
  // A switch given to the resident instance itself is its first command.
  PostCommandLine();
  FontSet = NULL;
  MSG msg;
  for (;;) {
    BOOL got = GetMessageW(&msg, MainWindow, CommandMessage, IdleArmMessage);
    if (got == 0 || got == -1) break;
    WindowDC = GetDC(MainWindow);
    switch (msg.message) {
      case WM_HOTKEY:
        if (FontSet == NULL) RunDispatch(msg.wParam == HOTKEY_HOME ? VK_LWIN : VK_F4);
        break;
      case IdleArmMessage:
        ConsiderIdleWatcher();
        break;
      case LockMessage:
        DebugPrintf("Lock On Get\n");
        LockKeypad();
        break;
      case CommandMessage:
        RunDispatch((int)msg.wParam);
        break;
      default:
        break;
    }
    ReleaseDC(MainWindow, WindowDC);
    WindowDC = NULL;
  }
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (CaptionState.startOpen && message == WM_ERASEBKGND && IsWindow(StartMenuWindow())) {
    RepaintStartMenu();
    return DefWindowProcW(window, message, wParam, lParam);
  }
  if (CaptionState.taskOpen && message == WM_ERASEBKGND && IsWindow(TaskPopupWindow())) {
    RepaintTaskPopup();
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // MainWindow itself (also while it is being created and has no handle
  // stored yet) cannot be closed from outside.
  if (MainWindow == NULL || window == MainWindow) {
    if (message == WM_CLOSE) return 1;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // Popups never act on input or close messages themselves: the modal
  // loops take the copies out of MainWindow's queue and ignore them.
  if (message >= 0x10 && message <= 0x310) {
    PostMessageW(MainWindow, message, wParam, lParam);
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
