// The End toolbar: a row of buttons put over the shell's status bar at the
// top of the screen that edits the text of the application in front by
// injected keys (a Shift latch for selecting, copy, cut, paste, the "More"
// menu) and switches the keypad into one of the two key modes. While the
// Shift latch is on after the toolbar closes, the selection mode keeps the
// key grab: the arrows extend the selection and End brings the toolbar back.
//
// Nothing here moves MainWindow: the toolbar is drawn straight onto the
// screen through ScreenDC, and the application stays in front.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "res/resource.h"

int SelectionActive = 0;

// SetWindowPos flags for the status bar and the desktop window:
// SWP_HIDEWINDOW or SWP_SHOWWINDOW with SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE.
#define HIDE_FLAGS 0x93
#define SHOW_FLAGS 0x53

#define TOOLBAR_MORE 6
// The More menu's separator.
#define MORE_SEPARATOR_ID 11
// Each step of the fade and of the slide.
#define TOOLBAR_STEP_MS 5

// While the toolbar waits for a key it looks at the window in front this
// often, so that a call coming in closes it instead of leaving the status
// bar hidden until the bar timer runs out.
#define TOOLBAR_WATCH_TIMER 0x5442  // "TB"
#define WATCH_MS 100

static BOOL ShiftIsDown() { return (GetAsyncKeyState(VK_SHIFT) & 0xFFFF) != 0; }
static void InjectShiftUp() { keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0); }
static void InjectShiftDown() { keybd_event(VK_SHIFT, 0, KEYEVENTF_SILENT, 0); }

static void HideStatusBar() {
  HWND tray = FindWindowW(TEXT("tray"), TEXT("tray"));
  // The window itself as insert-after: the order must not change.
  SetWindowPos(tray, tray, 0, 0, 0, 0, HIDE_FLAGS);
  HWND desktop = GetDesktopWindow();
  SetWindowPos(desktop, desktop, 0, 0, 0, 0, HIDE_FLAGS);
}

static void ShowStatusBar() {
  HWND desktop = GetDesktopWindow();
  SetWindowPos(desktop, desktop, 0, 0, 0, 0, SHOW_FLAGS);
  HWND tray = FindWindowW(TEXT("tray"), TEXT("tray"));
  SetWindowPos(tray, tray, 0, 0, 0, 0, SHOW_FLAGS);
}

// The item a key chooses; -1 for a key that chooses none. The action key
// keeps the selection.
static int ItemOfKey(int key, int selected) {
  switch (key) {
    case '1':
    case VK_F1:
    case VK_F8:
      return 0;
    case '2':
      return 1;
    case '3':
      return 2;
    case '4':
      return 3;
    case '5':
    case '8':
      return 4;
    case '6':
    case '9':
      return 5;
    case '7':
    case VK_F2:
      return TOOLBAR_MORE;
    // '0' and pound choose the key mode that was not used last.
    case '0':
      return TextMode == 0 ? 4 : 5;
    case VK_F9:
      return TextMode == 1 ? 4 : 5;
    case VK_RETURN:
      return selected;
  }
  return -1;
}

int ShowToolbarMore() {
  HMENU menu = CreatePopupMenu();
  if (menu == NULL) return 0;
  static const int texts[4] = {IDS_SELECT_ALL, IDS_CLEAR_ALL, IDS_UNDO, IDS_REDO};
  WCHAR text[4][75];
  for (int i = 0; i < 4; i++) {
    text[i][0] = 0;
    LoadStringW(StartupArgs.instance, texts[i], text[i], 75);
  }
  AppendMenuW(menu, MF_STRING, 1, text[0]);
  AppendMenuW(menu, MF_STRING, 2, text[1]);
  AppendMenuW(menu, MF_SEPARATOR, MORE_SEPARATOR_ID, NULL);
  AppendMenuW(menu, MF_STRING, 3, text[2]);
  AppendMenuW(menu, MF_STRING, 4, text[3]);

  // Hanging from the right end of the toolbar's bottom edge.
  int id = TrackMenuOutsideGrab(menu, TPM_RETURNCMD | TPM_RIGHTALIGN, ScreenMetrics.screenWidth,
                                ScreenMetrics.barHeight - 1, FindWindowW(TEXT("tray"), TEXT("tray")));
  DestroyMenu(menu);
  return id;
}

void RunToolbarItem(int item) {
  if (item == 4) {
    if (KeyModeActive) {
      if (TextMode == 1)
        KeyModeActive = 0;
      else
        TextMode = 1;
      UpdateModeIcon();
      SendMessageW(MainWindow, WM_HOTKEY, 0, 0);
    } else {
      KeyModeActive = 1;
      TextMode = 1;
      RunKeyMode();
    }
  } else if (item == 5) {
    if (KeyModeActive) {
      if (TextMode == 0)
        KeyModeActive = 0;
      else
        TextMode = 0;
      SendMessageW(MainWindow, WM_HOTKEY, 0, 0);
    } else {
      KeyModeActive = 1;
      TextMode = 0;
      RunKeyMode();
    }
  }
}

// What the toolbar's result does once the toolbar has closed.
static void RunToolbarAction(int result) {
  switch (result) {
    case 0:
      // The Shift latch.
      if (ShiftIsDown())
        InjectShiftUp();
      else
        InjectShiftDown();
      break;
    case 1:
      SendCtrlKey(0x43);  // C: copy
      break;
    case 2:
      SendCtrlKey(0x58);  // X: cut
      break;
    case 3:
      SendCtrlKey(0x56);  // V: paste
      break;
    case 4:
    case 5:
      RunToolbarItem(result);
      break;
    case TOOLBAR_MORE + 1:
      SendCtrlKey(0x41);  // A: select all
      break;
    case TOOLBAR_MORE + 2:
      // Clear All: select everything, then delete it.
      SendCtrlKey(0x41);
      SendKeyTap(0, VK_DELETE);
      break;
    case TOOLBAR_MORE + 3:
      SendCtrlKey(0x5A);  // Z: undo
      break;
    case TOOLBAR_MORE + 4:
      SendCtrlKey(0x59);  // Y: redo
      break;
  }
}

static void ShowToolbarSurface(DrawSurface* surface) {
  BitBlt(ScreenDC, 0, 0, ScreenMetrics.screenWidth, ScreenMetrics.barHeight, surface->dc, 0, 0,
         SRCCOPY);
}

// The toolbar appears: faded in where the platform can blend and the
// setting asks for it, slid down from the top edge otherwise.
static void BringInToolbar(DrawSurface* surface) {
  int width = ScreenMetrics.screenWidth;
  int height = ScreenMetrics.barHeight;
  if (LoadFadeAnimation()) {
    for (int i = 0; i <= 20; i++) {
      BlendBlt(ScreenDC, 0, 0, width, height, surface->dc, 0, 0, (i * 17) & 0xFF);
      Sleep(TOOLBAR_STEP_MS);
    }
  } else {
    for (int l = height; l >= 0; l--) {
      BitBlt(ScreenDC, 0, -l, width, height, surface->dc, 0, 0, SRCCOPY);
      Sleep(TOOLBAR_STEP_MS);
    }
  }
  ShowToolbarSurface(surface);
}

// Waits for the key that chose an item (or closed the toolbar) to be let
// go, then drops the repeats the key poll queued while it was held: they
// would reach the selection mode or the key mode that runs next, and be
// typed into the application or act there as new keys.
static void ReleaseToolbarKey(int key) {
  WaitKeyRelease(key);
  FlushHotkeys();
}

// The toolbar's key loop; returns the chosen item 0-5, 6 + the More menu's
// id, or -1 for none.
static int ToolbarKeyLoop(DrawSurface* surface, BOOL shiftWasDown) {
  int selected = 1;
  int result = 0;
  StartBarTimer();
  for (;;) {
    DrawToolbar(surface, selected, FALSE, shiftWasDown);
    ShowToolbarSurface(surface);
    MSG msg;
    // Every message but 1...14: the hotkeys, the watch timer, and the
    // forwarded and command messages, which are dropped.
    BOOL got = GetMessageW(&msg, MainWindow, 15, 0);
    if (got == 0 || got == -1) {
      // MainWindow is gone: nothing more will come.
      result = -1;
      break;
    }
    int key = HotkeyToKey(msg);
    if (key == 0) {
      if (msg.message == WM_TIMER && IsPhoneForeground()) {
        result = -1;
        break;
      }
      continue;
    }
    StopBarTimer();
    if (key == VK_LEFT || key == VK_RIGHT) {
      selected += key == VK_LEFT ? -1 : 1;
      if (selected < 0) selected = TOOLBAR_MORE;
      if (selected > TOOLBAR_MORE) selected = 0;
      // Let go: the repeats the key poll queued while the arrow was held
      // would go on moving the selection after the release.
      if (!KeyHeldLong(key, 8)) FlushHotkeys();
      StartBarTimer();
      continue;
    }
    int item = ItemOfKey(key, selected);
    if (item < 0) {
      // Up, Down, Back, End, Talk, Home, the volume keys, the timer's Back.
      result = -1;
      ReleaseToolbarKey(key);
      StartBarTimer();
      break;
    }
    selected = item;
    DrawToolbar(surface, selected, TRUE, shiftWasDown);
    ShowToolbarSurface(surface);
    result = selected;
    if (selected == TOOLBAR_MORE) {
      int r = ShowToolbarMore();
      result = r + TOOLBAR_MORE;
      if (r == 0) {
        // Dismissed: the toolbar stays.
        ReleaseToolbarKey(key);
        StartBarTimer();
        continue;
      }
    }
    ReleaseToolbarKey(key);
    StartBarTimer();
    break;
  }
  StopBarTimer();
  return result;
}

void RunToolbar() {
  HideStatusBar();
  DrawSurface surface;
  int result = -1;
  BOOL shiftWasDown = FALSE;
  if (CreateDrawSurface(ScreenDC, ScreenMetrics.screenWidth, ScreenMetrics.barHeight, &surface)) {
    DrawToolbar(&surface, 1, FALSE, ShiftIsDown());
    BringInToolbar(&surface);
    // The toolbar's own keys must not select.
    shiftWasDown = ShiftIsDown();
    if (shiftWasDown) InjectShiftUp();
    SetTimer(MainWindow, TOOLBAR_WATCH_TIMER, WATCH_MS, NULL);
    result = ToolbarKeyLoop(&surface, shiftWasDown);
    KillTimer(MainWindow, TOOLBAR_WATCH_TIMER);
    DeleteDrawSurface(&surface);
    StopBarTimer();
  }
  ShowStatusBar();
  // The user's Shift state comes back before the action, so that copy and
  // the other chords see it.
  if (shiftWasDown) InjectShiftDown();
  UpdateModeIcon();
  RunToolbarAction(result);
  UpdateModeIcon();
}

void RunToolbarMode() {
  WaitKeyRelease(VK_F4);
  RunToolbar();
  ShiftDown = ShiftIsDown();
  SelectionActive = 1;
  // The selection mode, while the Shift latch is on.
  while (ShiftIsDown()) {
    UpdateModeIcon();
    if (IsPhoneForeground()) {
      InjectShiftUp();
    } else {
      MSG msg;
      BOOL got = GetMessageW(&msg, MainWindow, WM_HOTKEY, WM_HOTKEY);
      if (got == 0 || got == -1) {
        InjectShiftUp();
        break;
      }
      int key = HotkeyToKey(msg);
      switch (key) {
        case 0:
          break;
        case VK_LWIN:
          RunMainBar(0);
          InjectShiftUp();
          break;
        case VK_F4:
          // End held a little long: its repeats, queued meanwhile, would
          // reach the toolbar as its first key and close it at once.
          WaitKeyRelease(VK_F4);
          FlushHotkeys();
          RunToolbar();
          break;
        case VK_F3:
          InjectShiftUp();
          if (IsShortPress(VK_F3)) {
            SelectionActive = 0;
            RunKeyMode();
            if (ShiftIsDown()) InjectShiftUp();
          }
          break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
          // With Shift still down: the selection grows.
          SendKeyTap(key, key);
          break;
        default:
          ReplayKey(key);
          break;
      }
    }
    FlushHotkeys();
    Sleep(1);
  }
  ShiftDown = 0;
  SelectionActive = 0;
  if (ShiftIsDown()) InjectShiftUp();
  UpdateModeIcon();
}
