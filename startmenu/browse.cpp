// A folder walk: one folder list after the other, down into folders and
// back up, until a file is launched, the walk returns to the root menu, or
// Home or End close it. The menu window is enlarged over the screen for the
// walk and the system tray is hidden meanwhile.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "startmenu/startmenu.h"

int BrowseFolder(int key, LPCWSTR path) {
  StartMenuState* state = CurrentStartMenu;
  BrowseActive = 1;
  int result = RunBrowse(state->barSurface, key, path);
  BrowseActive = 0;
  switch (result) {
    case BROWSE_LAUNCHED:
      FlushHotkeys();
      ShowBarWindow();
      WaitKeyRelease(key);
      SetCaptionFlag(0, CAPTION_START);
      state->closeAll = 1;
      return 0;
    case BROWSE_CLOSED:
      FlushHotkeys();
      ShowBarWindow();
      WaitKeyRelease(key);
      SetCaptionFlag(0, CAPTION_START);
      return 0;
    case LIST_HOME:
      FlushHotkeys();
      HideMainWindow();
      state->closeAll = 1;
      return 0;
    case LIST_END:
      FlushHotkeys();
      return 0;
  }
  return 1;
}

// A link to a web page opens the browser itself.
static BOOL IsUrlFile(LPCWSTR path) {
  int length = (int)wcslen(path);
  return length >= 4 && _wcsicmp(path + length - 4, TEXT(".url")) == 0;
}

int RunBrowse(DrawSurface* barSurface, int key, LPCWSTR startPath) {
  StartMenuState* menu = CurrentStartMenu;
  int h = ScreenMetrics.barHeight, s = h / 5, hs = ScreenMetrics.screenHeight;
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);

  BrowseState walk;
  ZeroMemory(&walk, sizeof(walk));
  walk.barSurface = barSurface;
  walk.key = (BYTE)key;
  walk.active = 1;
  CopyText(walk.currentPath, MAX_PATH, startPath);
  CurrentBrowse = &walk;

  HWND tray = FindWindowW(TEXT("tray"), TEXT("tray"));
  if (tray != NULL)
    SetWindowPos(tray, tray, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(menu->window, HWND_TOPMOST, 0, 0, 8 * h + 2 * s, hs - h,
               SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  PresentStartMenu(menu, FALSE);

  int result = 0;
  int last = 0;
  do {
    walk.nextPath[0] = 0;
    int mode;
    if (wcscmp(walk.currentPath, startPath) == 0)
      mode = last != 0 ? LIST_MODE_START_AGAIN : LIST_MODE_FIRST;
    else
      mode = last;
    DebugPrintf("%S\n", walk.currentPath);
    result = RunFolderList(mode);
    last = result;
    CopyText(walk.previousPath, MAX_PATH, walk.currentPath);
    CopyText(walk.currentPath, MAX_PATH, walk.nextPath);
  } while (result == LIST_OPEN || result == LIST_UP);

  if (menu->window != NULL)
    SetWindowPos(menu->window, HWND_TOPMOST, 0, menu->windowTop, menu->windowWidth,
                 hs - menu->windowTop - h, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  if (tray != NULL)
    SetWindowPos(tray, tray, 0, 0, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);

  int outcome;
  if (result == LIST_LAUNCH) {
    if (menu->window != NULL) DestroyWindow(menu->window);
    menu->window = NULL;
    HideMainWindow();
    LaunchPath(IsUrlFile(walk.nextPath) ? TEXT(":MSPIE") : walk.nextPath);
    outcome = BROWSE_LAUNCHED;
  } else {
    outcome = walk.active ? BROWSE_CONTINUE : BROWSE_CLOSED;
  }

  CurrentBrowse = NULL;
  walk.active = 0;
  if (result == LIST_HOME || result == LIST_END) return result;
  return outcome;
}
