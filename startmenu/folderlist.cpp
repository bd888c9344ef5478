// One folder of a walk as a scrolling list right of the Start menu's left
// column, just above the main bar: its key loop, and what it tells the walk
// (the folder to list next, the file to launch, up, or back to the root).
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "startmenu/startmenu.h"

void LayOutFolderList(FolderListing* listing) {
  int h = ScreenMetrics.barHeight, s = h / 5, hs = ScreenMetrics.screenHeight;
  listing->rows = (hs - s - h) / h;
  listing->screen.left = s + h + 1;
  listing->screen.top = hs - s - (listing->rows + 1) * h - 1;
  listing->screen.right = listing->screen.left + 7 * h;
  listing->screen.bottom = hs - s - h + 1;
  SetRect(&listing->inner, 0, 0, 7 * h, listing->rows * h + 2);
}

static void RedrawMainBar() {
  DrawSurface* bar = CurrentBrowse->barSurface;
  if (bar == NULL || bar->dc == NULL) return;
  DrawCaption(bar);
  BitBlt(WindowDC, 0, 0, ScreenMetrics.screenWidth, ScreenMetrics.barHeight, bar->dc, 0, 0,
         SRCCOPY);
}

// How a navigation key is shown afterwards.
#define SHOW_PARTIAL 1
#define SHOW_FULL 2

// Moves the selection for a navigation key; 0 when key is not one.
static int MoveSelection(FolderListing* l, int key) {
  int rows = l->rows, total = l->total;
  switch (key) {
    case '1':
      l->top = 0;
      l->cursor = 0;
      return SHOW_PARTIAL;
    case '3':
      l->cursor = 0;
      l->top = l->top - rows + 1;
      if (l->top < 0) l->top = 0;
      return SHOW_FULL;
    case '9':
      if (rows >= total) {
        l->cursor = total - 1;
      } else {
        l->cursor = rows - 1;
        l->top = l->top + rows - 1;
        if (l->top > total - rows) l->top = total - rows;
      }
      return SHOW_FULL;
    case '7':
      l->cursor = total - 1;
      if (l->cursor >= rows) {
        l->top = total - rows;
        l->cursor = rows - 1;
      }
      return SHOW_PARTIAL;
    case VK_UP:
    case '2':
      l->cursor--;
      if (l->cursor < 0) {
        l->cursor = 0;
        l->top--;
        if (l->top < 0) {
          if (total > rows) {
            l->top = total - rows;
            l->cursor = rows - 1;
          } else {
            l->top = 0;
            l->cursor = total - 1;
          }
        }
      }
      return SHOW_PARTIAL;
    case VK_DOWN:
    case '8':
      l->cursor++;
      if (l->cursor >= rows || l->top + l->cursor >= total) {
        if (total <= rows) {
          l->top = 0;
          l->cursor = 0;
        } else {
          l->cursor = rows - 1;
          l->top++;
          if (l->top + rows > total) {
            l->top = 0;
            l->cursor = 0;
          }
        }
      }
      return SHOW_PARTIAL;
  }
  return 0;
}

// Opens the selected entry: the row shows pressed, the walk gets its path.
static int OpenSelected(FolderListing* l, int oldCursor, int oldTop) {
  int index = l->top + l->cursor;
  l->pressed = 1;
  RedrawListRows(l, oldCursor, oldTop);
  PresentList(l, 3);
  EntryPath(l, index, CurrentBrowse->nextPath);
  return EntryIsFolder(l, index) ? LIST_OPEN : LIST_LAUNCH;
}

#define GO_ON 0
#define LEAVE 100  // leave without a result of its own: up, or back

// The right soft key: the item menu on the selected entry (nothing is
// selected in an empty folder; the menu then offers Paste only).
static int RunItemMenu(FolderListing* l) {
  WaitKeyRelease(VK_F2);
  FlushHotkeys();
  if (l->total > 0)
    EntryPath(l, l->top + l->cursor, CurrentBrowse->nextPath);
  else
    CurrentBrowse->nextPath[0] = 0;
  int r = ShowItemMenu(CurrentBrowse->nextPath);
  if (r == ITEM_REFRESH) {
    // The same folder once more, after a pause that lets the change show.
    CopyText(CurrentBrowse->nextPath, MAX_PATH, CurrentBrowse->currentPath);
    RestackStartMenu();
    FlushHotkeys();
    Sleep(800);
    RepaintStartMenu();
    return LIST_OPEN;
  }
  if (r == ITEM_NONE) {
    DrawListRows(l);
    PresentList(l, -1);
    return GO_ON;
  }
  // Pinned: the walk ends and the bar comes back.
  CurrentBrowse->active = 0;
  return LIST_END;
}

int RunFolderList(int mode) {
  FolderListing* l = (FolderListing*)LocalAlloc(LPTR, sizeof(FolderListing));
  if (l == NULL) {
    // Nothing to show the folder with: back to the root.
    CurrentBrowse->nextPath[0] = 0;
    return LIST_BACK;
  }
  CurrentListing = l;
  LayOutFolderList(l);
  ReadFolder(l, mode);

  int h = ScreenMetrics.barHeight, s = h / 5;
  int width = 7 * h + s - 1, height = l->rows * h + 2 + s - 1;
  CreateDrawSurface(ScreenDC, width, height, &l->surface);
  CreateDrawSurface(ScreenDC, width, height, &l->background);
  if (l->surface.dc != NULL) SetBkMode(l->surface.dc, TRANSPARENT);
  if (l->background.dc != NULL) SetBkMode(l->background.dc, TRANSPARENT);

  DrawListFrame(l);
  DrawListRows(l);
  RedrawMainBar();
  Sleep(140);
  PresentList(l, mode);

  BOOL upAllowed = mode == LIST_MODE_ENTERED || mode == LIST_MODE_UP;
  WaitKeyRelease(CurrentBrowse->key);
  FlushHotkeys();

  int result = GO_ON;
  HWND menuWindow = CurrentStartMenu->window;
  while (KeysGrabbed && result == GO_ON) {
    FlushKeyMessages(menuWindow);
    Sleep(10);
    if (GetForegroundWindow() != menuWindow) {
      CurrentBrowse->active = 0;
      upAllowed = FALSE;
      result = LEAVE;
      break;
    }
    MSG msg;
    if (!PeekMessageW(&msg, MainWindow, WM_HOTKEY, WM_HOTKEY, PM_REMOVE)) continue;
    int key = HotkeyToKey(msg);
    if (key == 0) continue;
    int oldCursor = l->cursor, oldTop = l->top;

    switch (key) {
      case VK_LWIN:
        CurrentBrowse->active = 0;
        result = LIST_HOME;
        continue;
      case VK_F4:
        CurrentBrowse->active = 0;
        result = LIST_END;
        continue;
      case VK_F1:
        upAllowed = FALSE;
        result = LEAVE;
        continue;
      case VK_F2:
        result = RunItemMenu(l);
        continue;
      case VK_RIGHT:
      case '6':
        if (l->total > 0 && EntryIsFolder(l, l->top + l->cursor))
          result = OpenSelected(l, oldCursor, oldTop);
        continue;
      case VK_RETURN:
      case '5':
        result = l->total > 0 ? OpenSelected(l, oldCursor, oldTop) : LEAVE;
        continue;
    }
    // An empty list has nothing to move over: the keys leave it.
    int show = l->total > 0 ? MoveSelection(l, key) : 0;
    if (show == 0) {
      result = LEAVE;
      continue;
    }
    FlushHotkeys();
    if (show == SHOW_PARTIAL)
      RedrawListRows(l, oldCursor, oldTop);
    else
      DrawListRows(l);
    PresentList(l, 3);
  }

  if (result == GO_ON || result == LEAVE) {
    if (upAllowed) {
      ParentPath(l->path, CurrentBrowse->nextPath);
      result = LIST_UP;
    } else {
      CurrentBrowse->nextPath[0] = 0;
      result = LIST_BACK;
    }
  }

  CurrentListing = NULL;
  FreeFolderNames(l);
  DeleteDrawSurface(&l->surface);
  DeleteDrawSurface(&l->background);
  LocalFree(l);
  return result;
}
