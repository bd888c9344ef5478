// The resource loader's view of a module's resource table, for the loading
// entries (resource.cpp) and for other platform parts that read a module's
// pictures or strings directly.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "gdi/resource_table.h"

namespace gdi {

// Why a look-up failed, as the Windows error it is reported with.
enum class ResourceFault : DWORD {
  None = 0,
  NoTable = ERROR_RESOURCE_DATA_NOT_FOUND,    // not a module with resources
  NoType = ERROR_RESOURCE_TYPE_NOT_FOUND,     // the module has none of that type
  NoName = ERROR_RESOURCE_NAME_NOT_FOUND,     // no resource with that id
};

// The table of the module an instance handle names (the phone's processes
// use their id as instance); null when there is none or it is not a table.
const ResourceTable* ModuleResources(HINSTANCE instance);

// The entry of a type and id, or null with the fault.
const ResourceEntry* FindResourceEntry(const ResourceTable* table, uint16_t type, uint16_t id,
                                       ResourceFault* fault);

// The numeric id a resource name stands for: MAKEINTRESOURCE(id) or "#id".
// False for other names (this platform has numeric resources only).
bool ResourceId(LPCWSTR name, uint16_t* id);

// Of an icon's sizes, the one closest to cx × cy (the deepest on a tie).
const ResourceImage* BestImage(const ResourceEntry& entry, int cx, int cy);

// A stored picture as 32-bit B,G,R,X pixels, top-down (X is 0). False when
// the picture is malformed.
bool ImagePixels(const ResourceImage& image, std::vector<uint32_t>* pixels,
                 std::vector<uint8_t>* mask);

// Nearest-pixel scaling of pixels (and a mask, if not empty) to w × h.
void ScaleImage(int srcW, int srcH, int w, int h, std::vector<uint32_t>* pixels,
                std::vector<uint8_t>* mask);

}  // namespace gdi
