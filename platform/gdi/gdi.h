// GDI's interface to the rest of the phone: the screen, window DCs (the
// window manager gives them their origin and clip), golden-image files,
// system colours for the script, and cleanup at process end.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gdi/objects_factory.h"

namespace gdi {

// ---------------------------------------------------------------- the screen
// (Re)creates the screen from kern::Config() (black), the stock objects and
// the system colours, and installs the process-exit hook. Call at boot,
// after kern::Init.
void InitScreen();
// One 32-bit framebuffer, B,G,R,X, top-down, ScreenWidth() pixels a row.
const uint32_t* ScreenPixels();
int ScreenWidth();
int ScreenHeight();
// Bumped by every drawing call that touches screen pixels.
uint64_t ScreenGeneration();
void FillScreen(COLORREF color);

// ---------------------------------------------------------------- PNG files
// The whole screen as an RGB PNG.
bool SavePng(const std::string& file, std::string* error);
// Any width * height B,G,R,X pixels (top-down) as an RGB PNG.
bool SavePixelsPng(const std::string& file, int width, int height, const uint32_t* pixels,
                   std::string* error);
// Reads any PNG into B,G,R,X pixels (top-down, alpha dropped).
bool LoadPng(const std::string& file, int* width, int* height, std::vector<uint32_t>* pixels,
             std::string* error);
// True when the screen equals the picture in file exactly; otherwise detail
// says why (size, the number of differing pixels and the first of them).
bool ComparePng(const std::string& file, std::string* detail);

// ---------------------------------------------------------------- windows
// What the window manager tells about a window at the moment of a drawing
// call, in screen coordinates. visibleParts: the parts of the window that no
// window above it covers.
struct WindowGeometry {
  bool visible = false;
  RECT rect{};
  std::vector<RECT> visibleParts;
};
using GeometryProvider = bool (*)(HWND window, WindowGeometry* geometry);
// A false answer (destroyed window) or an invisible window: its DCs draw
// nothing.
void SetGeometryProvider(GeometryProvider provider);
// A DC drawing into the window: origin at its rectangle's top-left, clipped
// to its visible parts, both asked at each drawing call.
HDC NewWindowDC(HWND window, DWORD ownerPid);
HWND WindowOfDC(HDC hdc);  // null for other DCs
// A DC drawing anywhere on the screen.
HDC NewScreenDC(DWORD ownerPid);

// ---------------------------------------------------------------- system colours
// The script's `syscolor`: like SetSysColors for one index (brushes follow).
bool SetSysColor(int index, COLORREF color);
// Back to the Smartphone scheme.
void ResetSysColors();

// ---------------------------------------------------------------- fonts
// FreeType version and checksums of the font files in use; images with text
// are comparable only under the same fingerprint.
std::string FontFingerprint();

// ---------------------------------------------------------------- processes
// Deletes every GDI object the process owned (the exit hook, order 30).
void ReleaseProcess(DWORD pid);

}  // namespace gdi
