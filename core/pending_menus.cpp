// PLACEHOLDER for the task menu, which is not built yet: it writes a trace
// line naming itself and hands control back to the bar at once. It stands
// alone in this file so that a test linking the program's library can put
// its own in its place. Whoever builds the task menu deletes this file.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"

BOOL RunTaskMenu(DrawSurface* barSurface) {
  DebugPrintf("Pending: RunTaskMenu\n");
  return TRUE;
}
