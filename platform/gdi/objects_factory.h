// What other platform parts (resources, the shell, the tray) need to make and
// read GDI objects without knowing GDI's records.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

namespace gdi {

// A 32-bit bitmap owned by ownerPid (0: system) from B,G,R,X pixels given
// top-down, width * height of them.
HBITMAP NewBitmap(int width, int height, const uint32_t* pixels, DWORD ownerPid);

// An icon from colour pixels (B,G,R,X, top-down) and a mask (non-zero =
// transparent), owned by ownerPid. An icon loaded from resources remembers
// its module (the instance handle) and resource id.
HICON NewIcon(int width, int height, const uint32_t* pixels, const uint8_t* mask,
              DWORD ownerPid, HINSTANCE module = nullptr, WORD resourceId = 0);
// A copy of an icon for another owner (the tray keeps copies); keeps the id.
HICON CopyIconFor(HICON icon, DWORD ownerPid);
// Resource id and module an icon was loaded from (0 / null when none).
WORD IconResourceId(HICON icon);
HINSTANCE IconModule(HICON icon);
// The pixels of an icon (top-down B,G,R,X, with the mask); false if invalid.
bool IconPixels(HICON icon, int* width, int* height, std::vector<uint32_t>* pixels,
                std::vector<uint8_t>* mask);

}  // namespace gdi
