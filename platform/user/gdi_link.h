// What the window manager uses of GDI: window and screen DCs, and the hook
// through which GDI asks where a window is and what of it may be drawn.
// GDI knows no windows; it calls the geometry provider at every drawing call.
#pragma once
#include <vector>

#include <windows.h>

#include "gdi/gdi.h"
