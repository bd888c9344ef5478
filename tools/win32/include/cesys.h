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
