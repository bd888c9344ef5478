// What the window manager uses of GDI: window and screen DCs, and the hook
// through which GDI asks where a window is and what of it may be drawn.
// GDI knows no windows; it calls the geometry provider at every drawing call.
#pragma once
#include <vector>

#include <windows.h>

#if __has_include("gdi/gdi.h")
#include "gdi/gdi.h"
#else
namespace gdi {
struct WindowGeometry {
  bool visible = false;
  RECT rect{};                     // the window, screen coordinates
  std::vector<RECT> visibleParts;  // what no window above covers, screen coordinates
};
void SetGeometryProvider(bool (*provider)(HWND, WindowGeometry*));
HDC NewWindowDC(HWND hwnd, DWORD ownerPid);
HDC NewScreenDC(DWORD ownerPid);
}  // namespace gdi
#endif

#if !__has_include("win/gdi.h")
BOOL WINAPI DeleteDC(HDC hdc);
int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
HBRUSH WINAPI GetSysColorBrush(int index);
#endif
