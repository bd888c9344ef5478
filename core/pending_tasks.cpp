// PLACEHOLDERS for the task popup window while the task menu is not built.
// Whoever builds the task menu deletes this file (and RunTaskMenu's
// placeholder in pending_menus.cpp).
#include <windows.h>

#include "core/halyard.h"

HWND TaskPopupWindow() { return NULL; }
void RepaintTaskPopup() {}
