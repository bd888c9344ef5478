// PLACEHOLDERS for the parts of the Start menu that the settings and power
// menus use: the running Start menu's record and the quick-launch slots.
// The Start menu's own unit replaces them; whoever merges it deletes this
// file.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "startmenu/startmenu.h"

StartMenuState* CurrentStartMenu = NULL;

void LoadQuickLaunch(StartMenuState* state) { DebugPrintf("Pending: LoadQuickLaunch\n"); }

// Deletes the six pinned slots, as the quick-launch unit does.
void ResetQuickLaunch() {
  for (int i = 0; i < 6; i++) {
    WCHAR name[16];
    wsprintfW(name, TEXT("_CFG_QL%i"), i);
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Qelvo\\Halyard"), 0, KEY_WRITE, &key) ==
            ERROR_SUCCESS &&
        key != NULL) {
      RegDeleteValueW(key, name);
      RegCloseKey(key);
    }
  }
}
