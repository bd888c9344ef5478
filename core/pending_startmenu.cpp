// PLACEHOLDERS for the Start menu window while the Start menu is not built.
// Whoever builds the Start menu deletes this file (and RunStartMenu's
// placeholder in pending_menus.cpp).
#include <windows.h>

#include "core/halyard.h"

HWND StartMenuWindow() { return NULL; }
void RepaintStartMenu() {}
