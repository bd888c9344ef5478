// The task manager and the screen capture: the list of running
// applications or processes, the task popup that shows it above the main
// bar, what its buttons do, and the capture to BMP files.
#pragma once
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"

// ---------------------------------------------------------------- the list (tasklist.cpp)
#define VIEW_PROCESSES 0
#define VIEW_APPLICATIONS 1

// The list never holds more entries than this, although it has one more slot.
#define MAX_TASK_ENTRIES 127
#define TASK_ENTRY_SLOTS 128

// One listed window (application view) or process (process view).
struct TaskEntry {
  DWORD processId;
  WCHAR name[MAX_PATH];  // the title, or the process's file name with ".exe"
  WCHAR path[MAX_PATH];  // the executable's full path
  HICON icon;            // the shell's small icon, NULL for the generic one
  HWND window;           // application view only
  int windowCount;       // 1 for an application entry, 0 for a process entry
  BOOL isProtected;      // process view: may not be terminated
};

// What the whole task manager shares while the task menu runs.
struct TaskListState {
  int pageRows;        // list rows visible (the popup has one more: the buttons)
  int topRow;          // the list row shown at the top
  int cursorRow;       // the highlighted row inside the page
  int rowCount;        // list rows, the same as entryCount
  int selectedWindow;  // window of the highlighted entry; -1 in the process view
  int selectedEntry;   // entry of the highlighted row (written while it is drawn)
  int focusButton;     // 0..3
  BOOL busy;           // the focused button is drawn pressed
  int view;            // VIEW_APPLICATIONS or VIEW_PROCESSES
  int entryCount;
  TaskEntry* entries[TASK_ENTRY_SLOTS];
  DrawSurface* barSurface;
  DrawSurface popupSurface;
  RECT popupRect;  // on the screen
  RECT localRect;  // (0, 0, popup width, popup height)
  HWND popupWindow;
};
extern TaskListState* CurrentTaskList;

// Every system process name is looked for inside this text as it stands.
extern const WCHAR PROTECTED_PROCESSES[];

void BuildTaskList();
BOOL CALLBACK AddApplicationWindow(HWND window, LPARAM lParam);
BOOL CALLBACK AddProcessOfWindow(HWND window, LPARAM lParam);
void ActivateSelectedApplication();
// Destroys every entry's icon, frees the entries and empties the list.
void FreeTaskEntries();

// ---------------------------------------------------------------- the popup (taskmenu.cpp)
#define PART_ALL 0
#define PART_LIST 1
#define PART_BUTTONS 2

void RedrawTaskPopup(int part);
void DrawTaskButtons();
void DrawTaskRows();
void DrawTaskScrollBar();
void CloseTaskPopup();
// The popup window for the whole run of the task menu (NULL otherwise).
extern HWND TaskPopup;
// Hides the popup where it stands.
void HideTaskPopup();
// The caption line drawn into the bar surface and copied to the main window.
void RefreshTaskBar(DrawSurface* barSurface);

// ---------------------------------------------------------------- actions (taskactions.cpp)
// FALSE: the menu ends its pass (and rebuilds when the view changed).
BOOL RunTaskAction();
int RunOptionsMenu();
void CloseWindowAsync(HWND window);
DWORD WINAPI CloseWindowThread(LPVOID parameter);
void HibernateAll(MEMORYSTATUS* status);
BOOL CALLBACK SendHibernateToWindow(HWND window, LPARAM lParam);
// TRUE while the process still runs the executable it was listed with.
BOOL SameProcessAsListed(const TaskEntry* entry);

// ---------------------------------------------------------------- capture (capture.cpp)
extern int CaptureDelayMs;
int RunCaptureMenu();
DWORD WINAPI CaptureThread(LPVOID parameter);
