// PLACEHOLDERS for the key lock, the idle watcher and the settings and
// power menus, which are not built yet. Whoever builds them deletes this
// file.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "startmenu/startmenu.h"

void LockKeypad() { DebugPrintf("Pending: LockKeypad\n"); }

// Ends at once, clearing its handle as the real watcher does when it ends,
// so that the message loop may start another.
DWORD WINAPI IdleWatcherThread(LPVOID parameter) {
  DebugPrintf("Pending: IdleWatcherThread\n");
  HANDLE self = IdleWatcherHandle;
  IdleWatcherHandle = NULL;
  if (self != NULL) CloseHandle(self);
  return 0;
}

int ShowSettingsMenu() {
  DebugPrintf("Pending: ShowSettingsMenu\n");
  return 0;
}
int ShowPowerMenu() {
  DebugPrintf("Pending: ShowPowerMenu\n");
  return 0;
}
