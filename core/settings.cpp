// The settings store: the program's values under HKEY_LOCAL_MACHINE
// "SOFTWARE\Qelvo\Halyard", the in-memory copy, and the two settings that
// reach outside the program (the key binding and the shell's Start line).
//
// Every call opens and closes its key; nothing stays open between calls.
// A value that does not fit the caller's storage (a DWORD that is not 4
// bytes, a string of 260 characters or more) reads as missing, so the
// caller keeps its default: a cut-off path would name the wrong file. So
// does a value stored with another type than the setting's: the string "2"
// is four bytes, and taken as a DWORD it would be 50.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"

static const WCHAR SettingsKey[] = TEXT("SOFTWARE\\Qelvo\\Halyard");
static const WCHAR BacklightKey[] = TEXT("ControlPanel\\Backlight");
static const WCHAR ShellStartKey[] = TEXT("SOFTWARE\\Microsoft\\Shell\\Rai\\:MSStart");
static const WCHAR ShellStartDefault[] = TEXT("appman.exe -s BootApps :MSStart tpcutil.dll AMStart");

// Size first, then the value itself, on an open key. The key stays open.
static BOOL QueryDword(HKEY key, LPCWSTR name, int& value) {
  DWORD size = 0;
  DWORD type = REG_NONE;
  if (RegQueryValueExW(key, name, NULL, &type, NULL, &size) != ERROR_SUCCESS) return FALSE;
  if (type != REG_DWORD || size != sizeof(DWORD)) return FALSE;
  DWORD data = 0;
  type = REG_NONE;
  if (RegQueryValueExW(key, name, NULL, &type, (LPBYTE)&data, &size) != ERROR_SUCCESS)
    return FALSE;
  if (type != REG_DWORD || size != sizeof(DWORD)) return FALSE;
  value = (int)data;
  return TRUE;
}

BOOL ReadSettingDword(LPCWSTR name, int& value) {
  HKEY key = NULL;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
  BOOL result = QueryDword(key, name, value);
  RegCloseKey(key);
  return result;
}

BOOL ReadSettingString(LPCWSTR name, WCHAR buffer[MAX_PATH]) {
  HKEY key = NULL;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
  BOOL result = FALSE;
  DWORD size = 0;
  DWORD type = REG_NONE;
  if (RegQueryValueExW(key, name, NULL, &type, NULL, &size) == ERROR_SUCCESS && type == REG_SZ &&
      size <= MAX_PATH * sizeof(WCHAR)) {
    // Read into a copy, so that a value that turns out too long leaves the
    // caller's buffer as it was.
    WCHAR text[MAX_PATH];
    type = REG_NONE;
    if (RegQueryValueExW(key, name, NULL, &type, (LPBYTE)text, &size) == ERROR_SUCCESS &&
        type == REG_SZ && size <= MAX_PATH * sizeof(WCHAR)) {
      // The stored value need not carry its own terminator: end it after
      // its last whole character. A value that fills all 260 characters
      // fits only when its last one is the terminator.
      DWORD chars = size / sizeof(WCHAR);
      if (chars < MAX_PATH) {
        text[chars] = 0;
        result = TRUE;
      } else if (text[MAX_PATH - 1] == 0) {
        result = TRUE;
      }
      if (result) {
        for (int i = 0; i < MAX_PATH; i++) {
          buffer[i] = text[i];
          if (text[i] == 0) break;
        }
      }
    }
  }
  RegCloseKey(key);
  return result;
}

BOOL ReadOpenKeyValue(HKEY& key, LPCWSTR name, DWORD& value) {
  int data = (int)value;
  BOOL result = QueryDword(key, name, data);
  if (result) value = (DWORD)data;
  RegCloseKey(key);
  key = NULL;
  return result;
}

// Makes sure the key exists, then opens it for writing; NULL when that did
// not give a handle.
static HKEY OpenForWrite(HKEY root, LPCWSTR path) {
  HKEY key = NULL;
  DWORD disposition = 0;
  RegCreateKeyExW(root, path, 0, NULL, 0, 0, NULL, &key, &disposition);
  if (key != NULL) RegCloseKey(key);
  key = NULL;
  RegOpenKeyExW(root, path, 0, KEY_WRITE, &key);
  return key;
}

static void WriteDword(HKEY root, LPCWSTR path, LPCWSTR name, DWORD value) {
  HKEY key = OpenForWrite(root, path);
  if (key == NULL) return;
  RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof(DWORD));
  RegCloseKey(key);
}

static void WriteString(HKEY root, LPCWSTR path, LPCWSTR name, LPCWSTR text) {
  HKEY key = OpenForWrite(root, path);
  if (key == NULL) return;
  RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)text,
                 (DWORD)((lstrlenW(text) + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
}

void WriteSettingDword(LPCWSTR name, int value) {
  WriteDword(HKEY_LOCAL_MACHINE, SettingsKey, name, (DWORD)value);
}

void WriteSettingString(LPCWSTR name, LPCWSTR text) {
  WriteString(HKEY_LOCAL_MACHINE, SettingsKey, name, text);
}

void WriteBacklightDword(LPCWSTR name, DWORD value) {
  WriteDword(HKEY_CURRENT_USER, BacklightKey, name, value);
}

void WriteShellStartLine(LPCWSTR line) {
  WriteString(HKEY_LOCAL_MACHINE, ShellStartKey, TEXT("1"), line);
}

// ---------------------------------------------------------------- loaders

int LoadAutoKeyLock() {
  int seconds = 30;
  ReadSettingDword(TEXT("_CFG_AUTOKEYLOCK"), seconds);
  Settings.autoKeyLockSeconds = seconds;
  return seconds;
}

int LoadPowerSave() {
  int value = 1;
  ReadSettingDword(TEXT("_CFG_POWERSAVE"), value);
  Settings.powerSave = value != 0 ? 1 : 0;
  return Settings.powerSave;
}

int LoadNotWhenCharging() {
  int value = 1;
  ReadSettingDword(TEXT("_CFG_AUTOKEYLOCK_DWCHARGE"), value);
  Settings.notWhenCharging = value != 0 ? 1 : 0;
  return Settings.notWhenCharging;
}

int LoadStartMenuMode() {
  int value = 0;
  ReadSettingDword(TEXT("_CFG_RSTARTMENU"), value);
  Settings.startMenuMode = (short)value;
  return Settings.startMenuMode;
}

BOOL LoadFadeAnimation() {
  int value = 1;
  ReadSettingDword(TEXT("_CFG_FADE_ANIMATION"), value);
  if (value == 0) {
    Settings.fadeAnimation = 0;
    return FALSE;
  }
  Settings.fadeAnimation = 1;
  // Fading needs the platform's blending, looked up for each popup run.
  return AlphaBlendProc != NULL;
}

// ---------------------------------------------------------------- effects

void ApplyKeyBinding(int binding) {
  Settings.keyBinding = (short)binding;
  WriteSettingDword(TEXT("_CFG_KEYBIND"), binding);

  // UnregisterFunc1 also frees a key that the shell registered, which is
  // what lets the program take it.
  UnregisterHotKey(MainWindow, HOTKEY_END);
  UnregisterFunc1(MOD_KEYUP, VK_F4);
  UnregisterHotKey(MainWindow, HOTKEY_HOME);
  UnregisterFunc1(MOD_WIN, VK_LWIN);

  int stored = 0;
  ReadSettingDword(TEXT("_CFG_KEYBIND"), stored);
  Settings.keyBinding = (short)stored;
  int b = Settings.keyBinding;

  // With MOD_KEYUP the platform reports End at its press and its release.
  if (b == KEYBIND_HOME_AND_END || b == KEYBIND_END) {
    RegisterHotKey(MainWindow, HOTKEY_END, MOD_KEYUP, VK_F4);
  } else {
    GiveEndKeyTo(FindWindowW(TEXT("MSCProg"), NULL));
  }
  if (b == KEYBIND_HOME_AND_END || b == KEYBIND_HOME) {
    RegisterHotKey(MainWindow, HOTKEY_HOME, MOD_WIN, VK_LWIN);
  }
}

void InstallStartMenu(int mode) {
  Settings.startMenuMode = (short)mode;
  WCHAR line[MAX_PATH + 32];
  if (Settings.startMenuMode > 0) {
    WCHAR path[MAX_PATH];
    path[0] = 0;
    GetModuleFileNameW((HMODULE)StartupArgs.instance, path, MAX_PATH);
    path[MAX_PATH - 1] = 0;
    if (Settings.startMenuMode == STARTMENU_OWN) {
      wsprintfW(line, TEXT("\"%s\" -startmenu"), path);
    } else {
      wsprintfW(line, TEXT("\"%s\" -startmenu-bar"), path);
    }
  } else {
    lstrcpynW(line, ShellStartDefault, MAX_PATH + 32);
  }
  WriteShellStartLine(line);
  WriteSettingDword(TEXT("_CFG_RSTARTMENU"), mode);
}

void LoadSettings() {
  int fontSize = 0;
  ReadSettingDword(TEXT("_CFG_FONTSIZE"), fontSize);
  Settings.fontSize = (short)fontSize;

  LoadAutoKeyLock();
  LoadPowerSave();
  LoadNotWhenCharging();

  int binding = 0;
  ReadSettingDword(TEXT("_CFG_KEYBIND"), binding);
  Settings.keyBinding = (short)binding;
  ApplyKeyBinding(Settings.keyBinding);

  InstallStartMenu(LoadStartMenuMode());

  WriteSettingString(TEXT("Version"), TEXT("0.0.1"));
  WriteSettingString(TEXT("Version Build"), TEXT("ALPHA 4 (20070521)"));
}
