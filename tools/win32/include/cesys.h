// What only Windows CE (and the Smartphone shell) declares, for the Win32
// syntax check of the program against mingw-w64's desktop headers. On the
// phone, the platform's own headers declare all of this.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <commdlg.h>
#include <mmsystem.h>

#define DebugPrintf printf
#include <stdio.h>

#ifndef WM_HIBERNATE
#define WM_HIBERNATE 0x03FF
#endif
#ifndef VK_OFF
#define VK_OFF 0xDF
#endif
#ifndef KEYEVENTF_SILENT
#define KEYEVENTF_SILENT 0x0004
#endif
#ifndef MOD_KEYUP
#define MOD_KEYUP 0x1000
#endif
#ifndef IOCTL_HAL_REBOOT
#define IOCTL_HAL_REBOOT 0x0101003C
#endif
#ifndef EWX_REBOOT
#define EWX_REBOOT 2
#endif
#ifndef POWER_STATE_RESET
#define POWER_STATE_RESET 0x00800000
#endif

typedef DWORD KEY_STATE_FLAGS;
#ifndef KeyStateDownFlag
#define KeyStateDownFlag 0x0080
#endif

// ---------------------------------------------------------------- keys (multitap, key lock)
// PostKeybdMessage's key state and shift state for a key that is down.
#ifndef KeyStateDownFlag
#define KeyStateDownFlag 0x0080
#endif

// ---------------------------------------------------------------- power (restart, shutdown)
// SetSystemPowerState's states. The desktop headers declare a
// SetSystemPowerState(BOOL, BOOL) of their own; CE's (LPCWSTR, DWORD,
// DWORD) is only ever reached through GetProcAddressW, by the pointer
// types of core/halyard.h.
#ifndef POWER_STATE_ON
#define POWER_STATE_ON 0x00010000
#endif
#ifndef POWER_STATE_OFF
#define POWER_STATE_OFF 0x00020000
#endif
#ifndef POWER_STATE_CRITICAL
#define POWER_STATE_CRITICAL 0x00040000
#endif
#ifndef POWER_STATE_BOOT
#define POWER_STATE_BOOT 0x00080000
#endif
#ifndef POWER_STATE_IDLE
#define POWER_STATE_IDLE 0x00100000
#endif
#ifndef POWER_STATE_SUSPEND
#define POWER_STATE_SUSPEND 0x00200000
#endif
#ifndef POWER_STATE_RESET
#define POWER_STATE_RESET 0x00800000
#endif
#ifndef POWER_FORCE
#define POWER_FORCE 0x00001000
#endif
#ifndef EWX_POWEROFF
#define EWX_POWEROFF 8
#endif

typedef struct _SYSTEM_POWER_STATUS_EX2 {
  BYTE ACLineStatus;
  BYTE BatteryFlag;
  BYTE BatteryLifePercent;
  BYTE Reserved1;
  DWORD BatteryLifeTime;
  DWORD BatteryFullLifeTime;
  BYTE Reserved2;
  BYTE BackupBatteryFlag;
  BYTE BackupBatteryLifePercent;
  BYTE Reserved3;
  DWORD BackupBatteryLifeTime;
  DWORD BackupBatteryFullLifeTime;
  DWORD BatteryVoltage;
  DWORD BatteryCurrent;
  DWORD BatteryAverageCurrent;
  DWORD BatteryAverageInterval;
  DWORD BatterymAHourConsumed;
  DWORD BatteryTemperature;
  DWORD BackupBatteryVoltage;
  BYTE BatteryChemistry;
} SYSTEM_POWER_STATUS_EX2, *PSYSTEM_POWER_STATUS_EX2;

extern "C" {
BOOL WINAPI TransparentImage(HDC hdcDest, LONG DstX, LONG DstY, LONG DstCx, LONG DstCy,
                             HANDLE hSrc, LONG SrcX, LONG SrcY, LONG SrcCx, LONG SrcCy,
                             COLORREF TransparentColor);
BOOL WINAPI UnregisterFunc1(UINT fsModifiers, UINT id);
BOOL WINAPI PostKeybdMessage(HWND hwnd, UINT VKey, KEY_STATE_FLAGS KeyStateFlags,
                             UINT cCharacters, UINT* pShiftStateBuffer,
                             UINT* pCharacterBuffer);
DWORD WINAPI GetSystemPowerStatusEx2(PSYSTEM_POWER_STATUS_EX2 pSystemPowerStatusEx2,
                                     DWORD dwLen, BOOL fUpdate);
BOOL WINAPI KernelIoControl(DWORD dwIoControlCode, LPVOID lpInBuf, DWORD nInBufSize,
                            LPVOID lpOutBuf, DWORD nOutBufSize, LPDWORD lpBytesReturned);
BOOL WINAPI EnableHardwareKeyboard(BOOL fEnable);
void WINAPI AudioUpdateFromRegistry(void);
FARPROC WINAPI GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName);
}

// ---------------------------------------------------------------- drawing kit (draw/)
// CE: a system colour index with this flag is also accepted by GetSysColor.
#ifndef SYS_COLOR_INDEX_FLAG
#define SYS_COLOR_INDEX_FLAG 0x40000000
#endif

// ---------------------------------------------------------------- resident core (core/)
// CE's entry point takes the command line as UTF-16; the desktop headers
// call that one wWinMain.
#define WinMain wWinMain
// CE thread priorities run 0 (time critical) to 7 (idle).
#ifndef THREAD_PRIORITY_ABOVE_IDLE
#define THREAD_PRIORITY_ABOVE_IDLE 6
#endif
