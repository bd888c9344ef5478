// Restarting and switching off the phone, by the mechanism the platform
// version offers. Entry points are looked up by name; one that is missing
// is never called, and the next older mechanism is used instead, so a
// confirmed restart or shutdown always reaches the phone.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"

typedef BOOL(WINAPI* ExitWindowsFunc)(UINT flags, DWORD reserved);
typedef DWORD(WINAPI* SetPowerStateFunc)(LPCWSTR state, DWORD flags, DWORD options);

static void ReadVersion(DWORD& major, DWORD& minor) {
  OSVERSIONINFOW info;
  ZeroMemory(&info, sizeof(info));
  info.dwOSVersionInfoSize = sizeof(info);
  major = 0;
  minor = 0;
  if (GetVersionExW(&info)) {
    major = info.dwMajorVersion;
    minor = info.dwMinorVersion;
  }
}

// aygshell's ExitWindowsEx; FALSE when it is not there to call.
static BOOL CallExitWindows(UINT flags) {
  HMODULE module = LoadLibraryW(TEXT("aygshell.dll"));
  if (module == NULL) return FALSE;
  ExitWindowsFunc exitWindows =
      (ExitWindowsFunc)(void (*)(void))GetProcAddressW(module, TEXT("ExitWindowsEx"));
  if (exitWindows != NULL) exitWindows(flags, 0);
  FreeLibrary(module);
  return exitWindows != NULL;
}

// coredll's SetSystemPowerState; FALSE when it is not there to call.
static BOOL CallSetSystemPowerState(DWORD flags) {
  HMODULE module = LoadLibraryW(TEXT("Coredll.dll"));
  if (module == NULL) return FALSE;
  SetPowerStateFunc setPowerState =
      (SetPowerStateFunc)(void (*)(void))GetProcAddressW(module, TEXT("SetSystemPowerState"));
  if (setPowerState != NULL) setPowerState(NULL, flags, 0);
  FreeLibrary(module);
  return setPowerState != NULL;
}

void RestartPhone() {
  DWORD major, minor;
  ReadVersion(major, minor);
  if (major >= 5 && CallExitWindows(EWX_REBOOT)) return;
  if ((major >= 5 || (major == 4 && minor >= 20)) && CallSetSystemPowerState(POWER_STATE_RESET))
    return;
  KernelIoControl(IOCTL_HAL_REBOOT, NULL, 0, NULL, 0, NULL);
}

void ShutdownPhone() {
  DWORD major, minor;
  ReadVersion(major, minor);
  if (major >= 5 && CallExitWindows(EWX_POWEROFF)) return;
  // A press of the power key switches the phone off.
  keybd_event(VK_OFF, 0, KEYEVENTF_SILENT, 0);
  Sleep(1000);
  keybd_event(VK_OFF, 0, KEYEVENTF_KEYUP, 0);
}
