// The entry points the phone's kernel looks up in the program's module: each
// start of \Program Files\Halyard\halyard.exe loads a private copy of the
// module and calls PhoneModuleMain on the process's main thread.
#include <windows.h>

namespace gdi {
struct ResourceTable;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR cmdLine, int show);

// Generated from res/halyard.rc by the resource compiler. Weak, so that a
// module built without resources still loads (it then has none).
extern "C++" const gdi::ResourceTable* HalyardResources() __attribute__((weak));

extern "C" int PhoneModuleMain(HINSTANCE inst, LPWSTR cmd) {
  return WinMain(inst, NULL, cmd, SW_SHOW);
}

extern "C" const void* PhoneModuleResources() {
  return HalyardResources ? static_cast<const void*>(HalyardResources()) : nullptr;
}
