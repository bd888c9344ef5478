// Reading back what the loader made, through GDI's own calls.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

namespace readback {

void Boot();  // after kern::Init
// A bitmap's size and pixels (0x00RRGGBB, top-down).
bool Bitmap(HBITMAP bitmap, int* width, int* height, std::vector<uint32_t>* pixels);
// Deletes a bitmap or destroys an icon the loader made.
void Destroy(HANDLE object);

}  // namespace readback
