// PLACEHOLDERS for the modal loops and the units that are not built yet.
// Each one only writes a trace line naming itself (so that a run shows
// what the dispatch would have started) and returns at once. Whoever
// builds a unit deletes its placeholder from this file.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"

// The toolbar and its selection mode.
void RunToolbarMode() { DebugPrintf("Pending: RunToolbarMode\n"); }

// The actions of toolbar items 4 and 5 (the key modes).
void RunToolbarItem(int item) { DebugPrintf("Pending: RunToolbarItem %i\n", item); }

// The key lock.
void LockKeypad() { DebugPrintf("Pending: LockKeypad\n"); }

// The idle watcher: ends at once, clearing its handle as the real one does
// when it ends, so that the message loop may start another.
DWORD WINAPI IdleWatcherThread(LPVOID parameter) {
  DebugPrintf("Pending: IdleWatcherThread\n");
  HANDLE self = IdleWatcherHandle;
  IdleWatcherHandle = NULL;
  if (self != NULL) CloseHandle(self);
  return 0;
}

// The Start menu and the task popup: never open yet.
HWND StartMenuWindow() { return NULL; }
void RepaintStartMenu() {}
HWND TaskPopupWindow() { return NULL; }
void RepaintTaskPopup() {}
