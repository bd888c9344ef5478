// Small services several units share: the program's one notification icon,
// the wave volume in whole percent, and launching through the shell.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"

int TrayIconShown = 0;

// The program's icon in the status bar always has this id.
#define TRAY_ICON_ID 100

void SetTrayIcon(int iconId, BOOL show) {
  NOTIFYICONDATA data = {0};
  data.cbSize = sizeof(data);
  data.hWnd = MainWindow;
  data.uID = TRAY_ICON_ID;
  data.uFlags = NIF_ICON;
  if (show) {
    data.hIcon = LoadIconW(StartupArgs.instance, MAKEINTRESOURCEW(iconId));
    Shell_NotifyIcon(TrayIconShown ? NIM_MODIFY : NIM_ADD, &data);
    TrayIconShown = 1;
    // The tray keeps its own copy of the icon.
    if (data.hIcon != NULL) DestroyIcon(data.hIcon);
  } else {
    Shell_NotifyIcon(NIM_DELETE, &data);
    TrayIconShown = 0;
  }
}

int ChangeVolume(int deltaPercent) {
  DWORD volume = 0;
  waveOutGetVolume((HWAVEOUT)0, &volume);
  DWORD left = volume & 0xFFFF;
  // 100/65535, rounded half up.
  int percent = (int)(left * 0.0015259021896696422 + 0.5);
  percent = percent + deltaPercent;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  DWORD level = (DWORD)(percent * 655.35);
  waveOutSetVolume((HWAVEOUT)0, level & 0xFFFF);

  // Make it permanent: the platform applies the stored volume.
  HKEY key = NULL;
  RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("ControlPanel\\Volume"), 0, 0, &key);
  if (key != NULL) {
    RegSetValueExW(key, TEXT("Volume"), 0, REG_DWORD, (const BYTE*)&level, sizeof(DWORD));
    RegCloseKey(key);
  }
  AudioUpdateFromRegistry();
  return percent;
}

void LaunchPath(LPCWSTR path) {
  SHELLEXECUTEINFO info = {0};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = MainWindow;
  info.lpVerb = NULL;
  info.lpFile = path;
  info.lpParameters = NULL;
  info.lpDirectory = NULL;
  info.nShow = SW_SHOW;
  ShellExecuteEx(&info);
  if (info.hProcess != NULL) CloseHandle(info.hProcess);
}
