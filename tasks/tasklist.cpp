// The window and process list: one entry per qualifying top-level window
// (applications) or per process that owns a top-level window (processes),
// gathered from EnumWindows, and the popup sized for it. There is no
// process snapshot: a process without a window is never listed.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "tasks/tasks.h"

TaskListState* CurrentTaskList = NULL;

// The last name is listed twice; the search does not mind.
const WCHAR PROTECTED_PROCESSES[] =
    TEXT(";NK;filesys;telshell;device;gwes;connmgr;srvtrust;services;appman;home;cdial;cprog;")
    TEXT("ConManClient2;EmulatorStub;edm;poutlook;repllog;rapiclnt;rapiclnt;");

// The shell's image-list index of its generic program picture: such rows
// show the program's own strip icon instead.
#define GENERIC_ICON_INDEX 2

static TaskEntry* NewTaskEntry(DWORD processId) {
  TaskEntry* entry = (TaskEntry*)LocalAlloc(LPTR, sizeof(TaskEntry));
  if (entry == NULL) return NULL;
  entry->processId = processId;
  // The process id stands in for a module handle here.
  if (GetModuleFileNameW((HMODULE)(UINT_PTR)processId, entry->path, MAX_PATH) == 0) {
    entry->path[0] = 0;
  }
  entry->path[MAX_PATH - 1] = 0;
  return entry;
}

// The small shell icon of the entry's executable; displayName receives the
// shell's name for it when asked for.
static void FetchIcon(TaskEntry* entry, UINT flags, WCHAR* displayName) {
  SHFILEINFOW info;
  ZeroMemory(&info, sizeof(info));
  entry->icon = NULL;
  if (SHGetFileInfoW(entry->path, 0, &info, sizeof(info), flags) == 0) return;
  if (info.iIcon == GENERIC_ICON_INDEX) {
    if (info.hIcon != NULL) DestroyIcon(info.hIcon);
  } else {
    entry->icon = info.hIcon;
  }
  if (displayName != NULL) lstrcpynW(displayName, info.szDisplayName, MAX_PATH);
}

static void AddEntry(TaskEntry* entry) {
  CurrentTaskList->entries[CurrentTaskList->entryCount] = entry;
  CurrentTaskList->entryCount++;
  CurrentTaskList->rowCount++;
}

BOOL CALLBACK AddApplicationWindow(HWND window, LPARAM lParam) {
  TaskListState* s = CurrentTaskList;
  if (!IsWindow(window) || !IsWindowVisible(window)) return TRUE;
  if (s->entryCount >= MAX_TASK_ENTRIES) return TRUE;
  if (GetParent(window) != NULL) return TRUE;
  if (GetWindowTextLengthW(window) <= 0) return TRUE;
  WCHAR title[MAX_PATH];
  title[0] = 0;
  GetWindowTextW(window, title, MAX_PATH);
  // The shell's own status bar and Start menu.
  if (wcscmp(title, TEXT("Tray")) == 0 || wcscmp(title, TEXT("Start")) == 0) return TRUE;

  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  TaskEntry* entry = NewTaskEntry(processId);
  if (entry == NULL) return TRUE;  // out of memory: the window is not listed
  entry->window = window;
  entry->windowCount = 1;
  entry->isProtected = FALSE;
  FetchIcon(entry, SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_SMALLICON, NULL);
  // The title is shown as it stands (never used as a format).
  lstrcpynW(entry->name, title, MAX_PATH);
  AddEntry(entry);
  return TRUE;
}

BOOL CALLBACK AddProcessOfWindow(HWND window, LPARAM lParam) {
  TaskListState* s = CurrentTaskList;
  if (s->entryCount >= MAX_TASK_ENTRIES) return TRUE;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  for (int i = 0; i < s->entryCount; i++) {
    if (s->entries[i]->processId == processId) return TRUE;  // listed at its first window
  }
  TaskEntry* entry = NewTaskEntry(processId);
  if (entry == NULL) return TRUE;
  entry->window = NULL;
  entry->windowCount = 0;
  WCHAR displayName[MAX_PATH];
  displayName[0] = 0;
  FetchIcon(entry, SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_DISPLAYNAME | SHGFI_SMALLICON,
            displayName);
  // A display name of up to 259 characters and ".exe" always fit here; the
  // entry keeps what fits of it.
  WCHAR shown[MAX_PATH + 8];
  wsprintfW(shown, TEXT("%s.exe"), displayName);
  lstrcpynW(entry->name, shown, MAX_PATH);
  // A plain substring search, so part of a listed name counts too (and a
  // process whose name is unknown is never ended).
  entry->isProtected = wcsstr(PROTECTED_PROCESSES, displayName) != NULL ||
                       processId == (DWORD)(UINT_PTR)StartupArgs.instance;
  AddEntry(entry);
  return TRUE;
}

void FreeTaskEntries() {
  TaskListState* s = CurrentTaskList;
  for (int i = 0; i < s->entryCount; i++) {
    if (s->entries[i] == NULL) continue;
    if (s->entries[i]->icon != NULL) DestroyIcon(s->entries[i]->icon);
    LocalFree(s->entries[i]);
    s->entries[i] = NULL;
  }
  s->entryCount = 0;
}

void BuildTaskList() {
  TaskListState* s = CurrentTaskList;
  s->topRow = 0;
  s->cursorRow = 0;
  s->busy = FALSE;
  s->entryCount = 0;
  s->rowCount = 0;
  s->focusButton = 2;

  EnumWindows(s->view == VIEW_APPLICATIONS ? AddApplicationWindow : AddProcessOfWindow, 0);

  int h = ScreenMetrics.barHeight;
  int rows = h > 0 ? (ScreenMetrics.screenHeight - 2) / h : 1;
  s->pageRows = rows - 1;
  if (s->pageRows > s->rowCount + 1) s->pageRows = s->rowCount + 1;

  SetRect(&s->localRect, 0, 0, 8 * h + 2, s->pageRows * h + 2);
  if (s->rowCount == 0) s->localRect.bottom--;
  int width = s->localRect.right;
  int height = s->localRect.bottom;
  SetRect(&s->popupRect, ScreenMetrics.screenWidth - width,
          ScreenMetrics.screenHeight - h - height, ScreenMetrics.screenWidth,
          ScreenMetrics.screenHeight - h);
  // From here on the button row does not count.
  s->pageRows--;

  s->popupSurface.bitmap = CreateCompatibleBitmap(ScreenDC, width, height);
  s->popupSurface.dc = CreateCompatibleDC(ScreenDC);
  s->popupSurface.width = width;
  s->popupSurface.height = height;
  if (s->popupSurface.dc != NULL) {
    if (s->popupSurface.bitmap != NULL) SelectObject(s->popupSurface.dc, s->popupSurface.bitmap);
    SetBkMode(s->popupSurface.dc, TRANSPARENT);
    FillRect(s->popupSurface.dc, &s->localRect, GetSysColorBrush(COLOR_WINDOWFRAME));
  }

  s->focusButton = s->rowCount > 0 ? 2 : 1;
}

void ActivateSelectedApplication() {
  TaskListState* s = CurrentTaskList;
  if (s->rowCount <= 0 || s->selectedEntry < 0 || s->selectedEntry >= s->entryCount) return;
  HWND target = s->entries[s->selectedEntry]->window;
  // The application may have gone since the list was made: nothing to bring
  // forward then (its handle never names another window).
  if (target == NULL || !IsWindow(target)) return;

  WCHAR className[MAX_PATH];
  for (HWND w = GetWindow(GetForegroundWindow(), GW_HWNDFIRST); w != NULL;
       w = GetWindow(w, GW_HWNDNEXT)) {
    if (!IsWindow(w) || !IsWindowVisible(w) || GetWindow(w, GW_OWNER) != target) continue;
    className[0] = 0;
    GetClassNameW(w, className, MAX_PATH);
    // Every application owns a soft-key bar: that is not what it shows.
    if (wcscmp(className, TEXT("MS_SOFTKEY_CE_1.0")) == 0) continue;
    SetForegroundWindow(w);
    return;
  }
  SetForegroundWindow(target);
}
