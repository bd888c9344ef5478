// What the task menu's buttons do: the options menu (switch the view, the
// three ways of closing many programs, hibernate, show desktop), switching
// to an application, the process information box, closing an application
// and ending a process. Closing is asynchronous: each window gets a thread
// that asks it politely and offers to force it closed when it stays.
#include <windows.h>
#include <cesys.h>
#include <math.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "tasks/tasks.h"

// How long a closing thread waits for its window: 99 steps of 10 ms.
#define CLOSE_WAIT_STEPS 99
#define CLOSE_WAIT_STEP_MS 10

static BOOL HasRows() { return CurrentTaskList->rowCount > 0; }

static TaskEntry* SelectedEntry() {
  TaskListState* s = CurrentTaskList;
  if (s->rowCount <= 0 || s->selectedEntry < 0 || s->selectedEntry >= s->entryCount) return NULL;
  return s->entries[s->selectedEntry];
}

BOOL SameProcessAsListed(const TaskEntry* entry) {
  WCHAR path[MAX_PATH];
  path[0] = 0;
  if (GetModuleFileNameW((HMODULE)(UINT_PTR)entry->processId, path, MAX_PATH) == 0) return FALSE;
  path[MAX_PATH - 1] = 0;
  return wcscmp(path, entry->path) == 0;
}

// ---------------------------------------------------------------- closing windows

DWORD WINAPI CloseWindowThread(LPVOID parameter) {
  HWND window = (HWND)parameter;
  SendMessageW(window, WM_CLOSE, 0, 0);
  for (int i = 0; i < CLOSE_WAIT_STEPS && IsWindow(window); i++) Sleep(CLOSE_WAIT_STEP_MS);
  if (!IsWindow(window)) return 0;

  WCHAR title[MAX_PATH];
  title[0] = 0;
  GetWindowTextW(window, title, MAX_PATH);
  WCHAR caption[MAX_PATH + 32];
  wsprintfW(caption, TEXT("End Program - %s"), title);
  int answer = ShowMessageBox(
      window, caption,
      TEXT("The system cannot end this program.\n\nYou can force to end the program, but you may ")
      TEXT("lose any unsaved data. To end the program now, click End Now."),
      TEXT("End Now"), TEXT("Cancel"), TRUE, 7);
  // The box ends with no answer when the window went away meanwhile.
  if ((answer & 0xFFFF) == ANSWER_FIRST && IsWindow(window)) DestroyWindow(window);
  return 0;
}

void CloseWindowAsync(HWND window) {
  // A window that has gone since the list was made is left alone.
  if (window == NULL || !IsWindow(window)) return;
  HANDLE thread = CreateThread(NULL, 0, CloseWindowThread, (LPVOID)window, 0, NULL);
  if (thread == NULL) return;
  SetThreadPriority(thread, THREAD_PRIORITY_NORMAL);
  CloseHandle(thread);
}

// Every window of every entry but the one at index except (-1: none).
static void CloseAllWindowsExcept(int except) {
  TaskListState* s = CurrentTaskList;
  for (int e = 0; e < s->entryCount; e++) {
    if (e == except) continue;
    if (s->entries[e]->windowCount > 0) CloseWindowAsync(s->entries[e]->window);
  }
}

// ---------------------------------------------------------------- hibernate

BOOL CALLBACK SendHibernateToWindow(HWND window, LPARAM lParam) {
  SendMessageW(window, WM_HIBERNATE, 0, 0);
  PostMessageW(window, WM_HIBERNATE, 0, 0);
  SendNotifyMessageW(window, WM_HIBERNATE, 0, 0);
  if (window != MainWindow) {
    DWORD thread = GetWindowThreadProcessId(window, NULL);
    PostThreadMessageW(thread, WM_HIBERNATE, 0, 0);
    MSG msg;
    ZeroMemory(&msg, sizeof(msg));
    msg.hwnd = window;
    msg.message = WM_HIBERNATE;
    DispatchMessageW(&msg);
  }
  return TRUE;
}

void HibernateAll(MEMORYSTATUS* status) {
  double reserve = floor((double)status->dwTotalPhys * 0.01);
  double size = (double)status->dwAvailPhys - reserve;
  if (size < 0) size = 1;
  // Leaves about one per cent free while the windows are asked.
  HLOCAL block = LocalAlloc(LPTR, (UINT)size);
  EnumWindows(SendHibernateToWindow, 0);
  if (block != NULL) LocalFree(block);
}

static void Hibernate() {
  SetCursor(LoadCursorW(NULL, IDC_WAIT));
  CloseTaskPopup();
  ReleaseKeys();
  // Out of sight but shown and topmost.
  SetWindowPos(MainWindow, HWND_TOPMOST, 0, ScreenMetrics.screenHeight, ScreenMetrics.screenWidth,
               0, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  Sleep(1000);
  MEMORYSTATUS status;
  ZeroMemory(&status, sizeof(status));
  status.dwLength = sizeof(status);
  GlobalMemoryStatus(&status);
  DWORD before = status.dwAvailPhys;
  HibernateAll(&status);
  Sleep(1500);
  GlobalMemoryStatus(&status);
  DWORD after = status.dwAvailPhys;
  WCHAR text[256];
  wsprintfW(text,
            TEXT("Available Memory Before Hibernation:\n  %i bytes\n\nAvailable Memory After ")
            TEXT("Hibernation:\n  %i bytes"),
            before, after);
  SetCursor(NULL);
  ShowMessageBox(NULL, TEXT("Hibernation Info"), text, TEXT("OK"), NULL, TRUE, 10);
}

// ---------------------------------------------------------------- the options menu

int RunOptionsMenu() {
  TaskListState* s = CurrentTaskList;
  BOOL applications = s->view == VIEW_APPLICATIONS;
  UINT closing = applications && HasRows() ? MF_ENABLED : MF_GRAYED;
  HMENU menu = CreatePopupMenu();
  if (menu != NULL) {
    AppendMenuW(menu, MF_STRING, 1, applications ? TEXT("Processes") : TEXT("Applications"));
    AppendMenuW(menu, MF_SEPARATOR, 11, NULL);
    AppendMenuW(menu, MF_STRING | closing, 2, TEXT("Close All Except Selected"));
    AppendMenuW(menu, MF_STRING | closing, 3, TEXT("Close All Except Current"));
    AppendMenuW(menu, MF_STRING | closing, 4, TEXT("Close All"));
    AppendMenuW(menu, MF_STRING, 5, TEXT("Hibernate"));
    AppendMenuW(menu, MF_SEPARATOR, 12, NULL);
    AppendMenuW(menu, MF_STRING, 6, TEXT("Show Desktop"));
  }
  int command = TrackMenuOutsideGrab(menu, TPM_RETURNCMD | TPM_BOTTOMALIGN,
                                     s->popupRect.left + ScreenMetrics.barHeight + 13,
                                     s->popupRect.bottom - ScreenMetrics.barHeight,
                                     s->popupWindow);
  if (menu != NULL) DestroyMenu(menu);

  switch (command) {
    case 1:
      s->view = applications ? VIEW_PROCESSES : VIEW_APPLICATIONS;
      if (IsWindow(s->popupWindow)) {
        SetWindowPos(s->popupWindow, s->popupWindow, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE |
                         SWP_NOACTIVATE);
      }
      break;
    case 2:
      if (applications && HasRows()) CloseAllWindowsExcept(s->selectedEntry);
      break;
    case 3:
      if (applications && HasRows()) CloseAllWindowsExcept(0);
      break;
    case 4:
      if (applications && HasRows()) CloseAllWindowsExcept(-1);
      break;
    case 5:
      Hibernate();
      break;
    case 6:
      CloseTaskPopup();
      HideMainWindow();
      ReleaseKeys();
      SetForegroundWindow(GetDesktopWindow());
      break;
  }
  return command;
}

// ---------------------------------------------------------------- the buttons

static BOOL ShowProcessInformation() {
  TaskEntry* entry = SelectedEntry();
  if (entry == NULL) return TRUE;
  WCHAR text[3 * MAX_PATH];
  // Identifiers are handle values and may have the top bit set: shown as
  // the unsigned number they are, never as a negative one.
  wsprintfW(text, TEXT("Process Name: %s\nLocation    : %s\nProcessID   : %u"), entry->name,
            entry->path, (unsigned)entry->processId);
  ReleaseKeys();
  ShowMessageBox(CurrentTaskList->popupWindow, TEXT("Process Information"), text, TEXT("OK"), NULL,
                 TRUE, 10);
  GrabKeys();
  return TRUE;
}

static BOOL EndSelectedProcess() {
  TaskEntry* entry = SelectedEntry();
  if (entry == NULL) return FALSE;
  HWND popup = CurrentTaskList->popupWindow;
  ReleaseKeys();
  if (entry->isProtected) {
    ShowMessageBox(popup, TEXT("End Process Information"),
                   TEXT("Terminating system process is too risk!"), TEXT("OK"), NULL, TRUE, 10);
    GrabKeys();
    return TRUE;
  }
  WCHAR text[2 * MAX_PATH + 256];
  wsprintfW(text, TEXT("%s Are you sure you want to terminate \"%s\" process?"),
            TEXT("WARNING: Terminating a process can cause undesired results including loss data ")
            TEXT("and system instability."),
            entry->name);
  int answer =
      ShowMessageBox(popup, TEXT("End Process"), text, TEXT("YES"), TEXT("NO"), FALSE, 10);
  if (answer != ANSWER_FIRST) {
    GrabKeys();
    return TRUE;
  }
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry->processId);
  if (process == NULL) {
    // Ended meanwhile (or never to be opened): the trace is all.
    DebugPrintf("Failed %i\n", (int)GetLastError());
  } else {
    // The open handle holds the process; if its identifier names another
    // executable by now, the listed program has ended and another took its
    // number: that one is left alone.
    if (SameProcessAsListed(entry)) TerminateProcess(process, 0);
    CloseHandle(process);
  }
  // The key table stays released: the main bar ends too.
  return FALSE;
}

BOOL RunTaskAction() {
  TaskListState* s = CurrentTaskList;
  switch (s->focusButton) {
    case 0: {
      int command = RunCaptureMenu();
      return command >= 1 && command <= 8 ? FALSE : TRUE;
    }
    case 1: {
      int command = RunOptionsMenu();
      return command >= 1 && command <= 6 ? FALSE : TRUE;
    }
    case 2:
      if (s->view == VIEW_APPLICATIONS) {
        if (!HasRows()) return TRUE;
        CloseTaskPopup();
        HideMainWindow();
        ReleaseKeys();
        ActivateSelectedApplication();
        return FALSE;
      }
      return ShowProcessInformation();
    default:
      if (s->view == VIEW_APPLICATIONS) {
        TaskEntry* entry = SelectedEntry();
        if (entry != NULL) CloseWindowAsync(entry->window);
        return FALSE;
      }
      if (!HasRows()) return FALSE;
      return EndSelectedProcess();
  }
}
