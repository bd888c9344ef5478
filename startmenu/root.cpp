// The root of the Start menu: the two-column popup above the main bar and
// its key loop. The left column holds the six quick-launch slots and "All
// Programs", the right one the numbered shortcuts (personal folder, the
// root, the storage card, the settings and power menus).
//
// This file holds RunStartMenu alone, so that a test of the bar can put a
// stand-in of its own in its place.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "startmenu/startmenu.h"

// How the key loop was left.
#define LEFT_NOT 0
#define LEFT_BY_KEY 1    // the left soft key or Back: back to the bar
#define LEFT_CLOSING 2   // everything else

// Home and End end the menu and the bar.
static void CloseEverything(StartMenuState* state, int key) {
  ShowBarWindow();
  WaitKeyRelease(key);
  SetCaptionFlag(0, CAPTION_START);
  FlushHotkeys();
  state->closeAll = 1;
}

static void EndForChoice(StartMenuState* state) {
  state->closeAll = 1;
  SetCaptionFlag(0, CAPTION_START);
  FlushHotkeys();
  ShowBarWindow();
}

// The storage card: the first root entry that is a folder and temporary.
static BOOL FindStorageCard(WCHAR path[MAX_PATH]) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(TEXT("\\*"), &found);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  path[0] = 0;
  do {
    DWORD wanted = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY;
    if ((found.dwFileAttributes & wanted) == wanted) {
      JoinPath(path, MAX_PATH, TEXT(""), found.cFileName);
      break;
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return TRUE;
}

// Runs the selected cell; returns how the loop is left (LEFT_NOT: it goes
// on).
static int ActivateCell(StartMenuState* state, int key) {
  state->pressed = 1;
  PresentStartMenu(state, FALSE);
  int left = LEFT_NOT;
  WCHAR path[MAX_PATH];
  path[0] = 0;
  int row = state->selectedRow;

  if (state->column == 1) {
    switch (row) {
      case 0:
        SHGetSpecialFolderPath(GetForegroundWindow(), path, CSIDL_PERSONAL, FALSE);
        if (!BrowseFolder(key, path)) left = LEFT_CLOSING;
        break;
      case 1:
      case 2:
        // As around every box: the box reads its own keys, and the grab
        // is taken again afterwards so that the menu answers keys.
        ReleaseKeys();
        ShowMessageBox(state->window, TEXT("Halyard"), TEXT("Preview Only!!!"), TEXT("OK"), NULL,
                       TRUE, 0);
        GrabKeys();
        break;
      case 3:
        if (!BrowseFolder(key, TEXT(""))) left = LEFT_CLOSING;
        break;
      case 4:
        if (FindStorageCard(path) && !BrowseFolder(key, path)) left = LEFT_CLOSING;
        break;
      case 5:
        WaitKeyRelease(key);
        if (ShowSettingsMenu() != 0) {
          EndForChoice(state);
          left = LEFT_CLOSING;
        }
        break;
      case 6:
        WaitKeyRelease(key);
        if (ShowPowerMenu() != 0) {
          EndForChoice(state);
          left = LEFT_CLOSING;
        }
        break;
    }
  } else if (row == 6) {
    WCHAR windows[MAX_PATH];
    windows[0] = 0;
    SHGetSpecialFolderPath(GetForegroundWindow(), windows, CSIDL_WINDOWS, FALSE);
    JoinPath(path, MAX_PATH, windows, TEXT("Start Menu"));
    if (!BrowseFolder(key, path)) left = LEFT_CLOSING;
  } else {
    QuickLaunchSlot* slot = &state->slots[row];
    if (slot->isFolder) {
      if (!BrowseFolder(key, slot->path)) left = LEFT_CLOSING;
    } else {
      EndForChoice(state);
      LaunchPath(slot->path);
      left = LEFT_CLOSING;
    }
  }

  WaitKeyRelease(key);
  FlushHotkeys();
  state->pressed = 0;
  return left;
}

// One key of the root; returns how the loop is left.
static int RootKey(StartMenuState* state, int key) {
  switch (key) {
    case VK_F1:
    case VK_ESCAPE:
      ShowBarWindow();
      return LEFT_BY_KEY;
    case VK_LWIN:
    case VK_F4:
      CloseEverything(state, key);
      return LEFT_CLOSING;
    case VK_DOWN:
      state->selectedRow = state->selectedRow >= 6 ? 0 : state->selectedRow + 1;
      return LEFT_NOT;
    case VK_UP:
      state->selectedRow = state->selectedRow <= 0 ? 6 : state->selectedRow - 1;
      return LEFT_NOT;
    case VK_LEFT:
    case VK_RIGHT:
      state->column = state->column ? 0 : 1;
      return LEFT_NOT;
    case VK_RETURN:
      return ActivateCell(state, key);
  }
  if (key >= '1' && key <= '6') {
    state->column = 1;
    state->selectedRow = key - '1';
    return ActivateCell(state, key);
  }
  if (key == '0' || key == '7' || key == '8') {
    state->column = 0;
    state->selectedRow = 6;
    return ActivateCell(state, key);
  }
  if (key >= '9') {
    // The right soft key, Talk, the volume keys, Star and Pound too.
    state->column = 1;
    state->selectedRow = 6;
    return ActivateCell(state, key);
  }
  return LEFT_NOT;
}

BOOL RunStartMenu(DrawSurface* barSurface) {
  int h = ScreenMetrics.barHeight, s = h / 5;
  int wm = s + 7 * h, hm = 7 * h + 17;
  StartMenuState state;
  ZeroMemory(&state, sizeof(state));
  state.selectedRow = 6;
  state.column = 0;
  SetRect(&state.frame, 0, 0, wm, hm);
  state.windowTop = ScreenMetrics.screenHeight - h - hm;
  state.windowWidth = wm;
  state.barSurface = barSurface;
  CurrentStartMenu = &state;
  SetCaptionFlag(1, CAPTION_START);

  // The window only reserves the area and holds the foreground; the menu
  // is drawn straight onto the screen.
  state.window = CreateWindowExW(0, TEXT("QELVO_HALYARD"), TEXT(""), WS_POPUP | WS_DISABLED, 0, 0,
                                 GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                 MainWindow, NULL, StartupArgs.instance, NULL);
  int left = LEFT_NOT;
  int leftKey = 0;
  // The window is shown before the surface exists: its first repaint then
  // copies nothing, and the frame takes in what lies on the screen under
  // the menu (its corners and shadow show it).
  if (state.window != NULL) {
    SetWindowPos(state.window, HWND_TOPMOST, 0, state.windowTop, wm, hm,
                 SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    SetForegroundWindow(state.window);
  }
  if (state.window != NULL && CreateDrawSurface(ScreenDC, wm, hm, &state.surface)) {
    DrawStartMenuFrame(&state);
    LoadQuickLaunch(&state);
    PresentStartMenu(&state, TRUE);
    FlushHotkeys();

    while (KeysGrabbed) {
      PresentStartMenu(&state, FALSE);
      if (GetForegroundWindow() != state.window) {
        FlushHotkeys();
        HideMainWindow();
        state.closeAll = 1;
        break;
      }
      MSG msg;
      if (GetMessageW(&msg, MainWindow, WM_CLOSE, WM_HOTKEY) <= 0) break;
      int key = HotkeyToKey(msg);
      if (key == 0) continue;
      left = RootKey(&state, key);
      if (left != LEFT_NOT) {
        leftKey = key;
        break;
      }
    }
  } else {
    // Nothing to draw the menu with: back to the bar at once.
    state.closeAll = 0;
  }

  DeleteDrawSurface(&state.surface);
  DeleteDrawSurface(&state.background);
  SetCaptionFlag(0, CAPTION_START);
  if (state.window != NULL && IsWindow(state.window)) DestroyWindow(state.window);
  state.window = NULL;
  for (int i = 0; i < QUICK_LAUNCH_SLOTS; i++) {
    if (state.slots[i].smallIcon != NULL) DestroyIcon(state.slots[i].smallIcon);
    state.slots[i].smallIcon = NULL;
  }
  CurrentStartMenu = NULL;
  if (state.closeAll) return FALSE;
  if (left == LEFT_BY_KEY) WaitKeyRelease(leftKey);
  FlushHotkeys();
  SetWindowPos(MainWindow, HWND_TOPMOST, 0, ScreenMetrics.screenHeight - h,
               ScreenMetrics.screenWidth, h, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  SetForegroundWindow(MainWindow);
  return TRUE;
}
