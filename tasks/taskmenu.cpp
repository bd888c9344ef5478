// The task menu: the popup at the right edge of the screen directly above
// the main bar, with the list of applications or processes above a row of
// four buttons (capture, options, switch-to or information, close or end).
// It is a modal loop on the main window's thread; the keys arrive as hotkey
// messages of the main window, and the focused button's work is done by the
// task actions.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "tasks/tasks.h"

static BOOL HasRows() { return CurrentTaskList->rowCount > 0; }
// The last button the focus can reach: 3 with rows, else 1.
static int LastButton() { return HasRows() ? 3 : 1; }

// ---------------------------------------------------------------- the cursor

static void CursorUp() {
  TaskListState* s = CurrentTaskList;
  int p = s->pageRows;
  int n = s->rowCount;
  s->cursorRow--;
  if (s->cursorRow >= 0) return;
  s->cursorRow = 0;
  s->topRow--;
  if (s->topRow >= 0) return;
  // Past the first row: to the last one, with the last page shown.
  if (n > p) {
    s->topRow = n - p;
    s->cursorRow = p - 1;
  } else {
    s->topRow = 0;
    s->cursorRow = n - 1;
  }
  if (s->cursorRow < 0) s->cursorRow = 0;
}

static void CursorDown() {
  TaskListState* s = CurrentTaskList;
  int p = s->pageRows;
  int n = s->rowCount;
  s->cursorRow++;
  if (s->cursorRow < p && s->cursorRow < n) return;
  if (n > p) {
    s->cursorRow = p - 1;
    s->topRow++;
    if (s->topRow + p - 1 < n) return;
  }
  // Past the last row: back to the first one.
  s->topRow = 0;
  s->cursorRow = 0;
}

static void PageUp() {
  TaskListState* s = CurrentTaskList;
  s->cursorRow = 0;
  s->topRow = s->topRow - s->pageRows + 1;
  if (s->topRow < 0) s->topRow = 0;
}

static void PageDown() {
  TaskListState* s = CurrentTaskList;
  int p = s->pageRows;
  int n = s->rowCount;
  if (p >= n) {
    s->cursorRow = n > 0 ? n - 1 : 0;
    return;
  }
  s->cursorRow = p - 1;
  s->topRow = s->topRow + p - 1;
  if (s->topRow > n - p) s->topRow = n - p;
}

// ---------------------------------------------------------------- the modal loop

// Runs the focused button; FALSE ends the pass.
static BOOL RunFocusedButton(int key, int* lastView, BOOL* viewChanged) {
  TaskListState* s = CurrentTaskList;
  s->busy = TRUE;
  RedrawTaskPopup(PART_BUTTONS);
  WaitKeyRelease(key);
  FlushKeyMessages(s->popupWindow);
  FlushHotkeys();
  BOOL keep = RunTaskAction();
  if (!keep && s->view != *lastView) {
    *viewChanged = TRUE;
    *lastView = s->view;
  }
  s->busy = FALSE;
  if (!keep) return FALSE;
  FlushKeyMessages(s->popupWindow);
  FlushHotkeys();
  RedrawTaskPopup(PART_BUTTONS);
  return TRUE;
}

// One key of the key loop; FALSE ends the pass.
static BOOL TaskMenuKey(int key, int* lastView, BOOL* viewChanged, BOOL* closeMainBar) {
  TaskListState* s = CurrentTaskList;
  switch (key) {
    case VK_LWIN:
    case VK_F4:
      HideTaskPopup();
      ShowBarWindow();
      WaitKeyRelease(key);
      FlushHotkeys();
      *closeMainBar = TRUE;
      return FALSE;
    case VK_UP:
    case '2':
      CursorUp();
      RedrawTaskPopup(PART_LIST);
      return TRUE;
    case VK_DOWN:
    case '8':
      CursorDown();
      RedrawTaskPopup(PART_LIST);
      return TRUE;
    case '3':
      PageUp();
      RedrawTaskPopup(PART_LIST);
      return TRUE;
    case '9':
      PageDown();
      RedrawTaskPopup(PART_LIST);
      return TRUE;
    case VK_LEFT:
    case '4':
      s->focusButton--;
      if (s->focusButton < 0) s->focusButton = LastButton();
      RedrawTaskPopup(PART_BUTTONS);
      return TRUE;
    case VK_RIGHT:
    case '6':
      s->focusButton++;
      if (s->focusButton > LastButton()) s->focusButton = 0;
      RedrawTaskPopup(PART_BUTTONS);
      return TRUE;
    case '1':
      s->focusButton = 0;
      RedrawTaskPopup(PART_BUTTONS);
      return TRUE;
    case '7':
      s->focusButton = 3;
      RedrawTaskPopup(PART_BUTTONS);
      return TRUE;
    case VK_RETURN:
    case '5':
      return RunFocusedButton(key, lastView, viewChanged);
  }
  // Any other key closes the task menu only.
  HideTaskPopup();
  WaitKeyRelease(key);
  return FALSE;
}

BOOL RunTaskMenu(DrawSurface* barSurface) {
  // Never enabled: the keys reach the program only as hotkeys of the main
  // window.
  TaskPopup = CreateWindowExW(0, TEXT("QELVO_HALYARD"), TEXT(""), WS_POPUP | WS_DISABLED, 0, 0,
                              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                              MainWindow, NULL, StartupArgs.instance, NULL);
  if (TaskPopup == NULL) return TRUE;  // nothing to show the list in
  SetCaptionFlag(1, CAPTION_TASK);
  RefreshTaskBar(barSurface);
  WaitKeyRelease(VK_F2);
  FlushHotkeys();

  int view = VIEW_APPLICATIONS;
  BOOL closeMainBar = FALSE;
  int lastView = view;
  BOOL viewChanged = TRUE;
  while (viewChanged) {
    TaskListState state;
    ZeroMemory(&state, sizeof(state));
    state.barSurface = barSurface;
    state.view = view;
    state.popupWindow = TaskPopup;
    CurrentTaskList = &state;
    BuildTaskList();
    SetWindowPos(TaskPopup, HWND_TOPMOST, state.popupRect.left, state.popupRect.top,
                 state.popupRect.right - state.popupRect.left,
                 state.popupRect.bottom - state.popupRect.top, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    SetForegroundWindow(TaskPopup);
    RedrawTaskPopup(PART_ALL);
    BOOL running = TRUE;
    viewChanged = FALSE;

    while (running) {
      // A dialog of another program, a call or an application in front.
      if (GetForegroundWindow() != TaskPopup) {
        closeMainBar = TRUE;
        break;
      }
      MSG msg;
      BOOL got = GetMessageW(&msg, MainWindow, WM_CLOSE, WM_HOTKEY);
      if (got == -1) {
        // The main window is gone: nothing more will arrive.
        closeMainBar = TRUE;
        break;
      }
      if (got == 0) continue;  // a quit message does not end the menu
      int key = HotkeyToKey(msg);
      if (key == 0) continue;
      running = TaskMenuKey(key, &lastView, &viewChanged, &closeMainBar);
    }

    DeleteDrawSurface(&state.popupSurface);
    FreeTaskEntries();
    view = state.view;
    CurrentTaskList = NULL;
  }

  CloseTaskPopup();
  SetCaptionFlag(0, CAPTION_TASK);
  FlushHotkeys();
  return closeMainBar ? FALSE : TRUE;
}
