// PLACEHOLDERS for the toolbar and its key modes, which are not built yet.
// Whoever builds them deletes this file.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"

void RunToolbarMode() { DebugPrintf("Pending: RunToolbarMode\n"); }
void RunToolbarItem(int item) { DebugPrintf("Pending: RunToolbarItem %i\n", item); }
