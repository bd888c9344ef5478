// The OS version the phone reports (4.21 unless started with another) and
// the processor it pretends to be.
#include <cstring>

#include "device/device.h"
#include "kernel/config.h"
#include "kernel/kernel.h"

namespace {

// Both queries fill a structure the caller owns and keep no state here, so they may be called in
// any order. GetVersionExW combines the configured major and minor numbers with a build looked up
// by BuildOf; GetSystemInfo writes constants alone. The size holds five DWORDs and 128 two-byte
// characters: 20 + 256 = 276.
static_assert(sizeof(OSVERSIONINFOW) == 276, "OSVERSIONINFOW keeps the device's layout");

// Builds of the releases a Smartphone shipped with.
DWORD BuildOf(DWORD major, DWORD minor) {
  struct Release {
    DWORD major, minor, build;
  };
  static const Release releases[] = {{4, 20, 1081}, {4, 21, 1088}, {5, 1, 1700}, {5, 2, 1235}};
  for (const Release& r : releases)
    if (r.major == major && r.minor == minor) return r.build;
  // A pair missing from the table, such as 5.0, gets build 0, and GetVersionExW still succeeds.
  return 0;
}

}  // namespace

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
  kern::Tick();
  // The caller must set the size field beforehand; on a mismatch nothing is written.
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const kern::DeviceConfig& c = kern::Config();
  info->dwMajorVersion = c.osMajor;
  info->dwMinorVersion = c.osMinor;
  info->dwBuildNumber = BuildOf(c.osMajor, c.osMinor);
  info->dwPlatformId = VER_PLATFORM_WIN32_CE;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return TRUE;
}

void WINAPI GetSystemInfo(LPSYSTEM_INFO info) {
  kern::Tick();
  if (!info) return;
  // Clears the fields not assigned below too.
  std::memset(info, 0, sizeof *info);
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
  info->dwPageSize = 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x10000));
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x7FFFFFFF));
  info->dwActiveProcessorMask = 1;
  info->dwNumberOfProcessors = 1;
  info->dwProcessorType = PROCESSOR_STRONGARM;
  info->dwAllocationGranularity = 0x10000;
  info->wProcessorLevel = 4;
  info->wProcessorRevision = 0;
}
