// PLACEHOLDERS for the Start menu, which is not built yet: it writes a
// trace line naming itself and hands control back to the bar at once. The
// placeholders stand alone in this file so that a test linking the
// program's library can put its own in their place. Whoever builds one of
// the menus deletes its placeholder from this file.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"

BOOL RunStartMenu(DrawSurface* barSurface) {
  DebugPrintf("Pending: RunStartMenu\n");
  return TRUE;
}
