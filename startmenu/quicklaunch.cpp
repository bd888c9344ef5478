// Quick launch: the six slots of the root menu's left column. By default
// they show the first entries of the shell's own Start menu in the user's
// order; a pinned path ("_CFG_QL0" ... "_CFG_QL5") replaces a slot.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "startmenu/startmenu.h"

static void SlotValueName(int slot, WCHAR name[16]) { wsprintfW(name, TEXT("_CFG_QL%i"), slot); }

// The defaults: the strings of the shell's "Order" value, each an entry
// of the Start Menu folder.
static void LoadOrderDefaults(StartMenuState* state) {
  HKEY key = NULL;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("\\SOFTWARE\\Microsoft\\Shell\\StartMenu"), 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return;
  // At most 780 bytes; a longer value gives its first bytes, and a string
  // cut there still counts with the part that was read.
  WCHAR order[ORDER_BYTES / sizeof(WCHAR) + 1];
  DWORD size = ORDER_BYTES;
  DWORD type = 0;
  LONG result = RegQueryValueExW(key, TEXT("Order"), NULL, &type, (BYTE*)order, &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) return;
  if (size > ORDER_BYTES) size = ORDER_BYTES;
  int length = (int)(size / sizeof(WCHAR));
  order[length] = 0;

  WCHAR windows[MAX_PATH];
  WCHAR folder[MAX_PATH];
  windows[0] = 0;
  SHGetSpecialFolderPath(NULL, windows, CSIDL_WINDOWS, FALSE);
  JoinPath(folder, MAX_PATH, windows, TEXT("Start Menu"));

  int slot = 0;
  int at = 0;
  while (slot < QUICK_LAUNCH_SLOTS && at < length && order[at] != 0) {
    JoinPath(state->slots[slot].path, MAX_PATH, folder, order + at);
    slot++;
    at += (int)wcslen(order + at) + 1;
  }
}

void LoadQuickLaunch(StartMenuState* state) {
  for (int i = 0; i < QUICK_LAUNCH_SLOTS; i++) {
    state->slots[i].path[0] = 0;
    state->slots[i].displayName[0] = 0;
    state->slots[i].smallIcon = NULL;
    state->slots[i].isFolder = 0;
  }
  LoadOrderDefaults(state);

  for (int i = 0; i < QUICK_LAUNCH_SLOTS; i++) {
    WCHAR name[16];
    WCHAR pinned[MAX_PATH];
    SlotValueName(i, name);
    if (ReadSettingString(name, pinned)) CopyText(state->slots[i].path, MAX_PATH, pinned);
  }

  for (int i = 0; i < QUICK_LAUNCH_SLOTS; i++) {
    QuickLaunchSlot* slot = &state->slots[i];
    SHFILEINFO info;
    ZeroMemory(&info, sizeof(info));
    // An empty slot or a removed target: no icon, no name, not a folder.
    if (slot->path[0] == 0 ||
        SHGetFileInfo(slot->path, 0, &info, sizeof(info),
                      SHGFI_ICON | SHGFI_DISPLAYNAME | SHGFI_ATTRIBUTES | SHGFI_SMALLICON) == 0)
      continue;
    slot->smallIcon = info.hIcon;
    CopyText(slot->displayName, MAX_PATH, info.szDisplayName);
    slot->isFolder = (info.dwAttributes & SFGAO_FOLDER) ? 1 : 0;
  }
}

void PinToQuickLaunch(int slot, LPCWSTR path) {
  if (slot < 0 || slot >= QUICK_LAUNCH_SLOTS) return;
  WCHAR name[16];
  SlotValueName(slot, name);
  WriteSettingString(name, path);
}

void ResetQuickLaunch() {
  for (int i = 0; i < QUICK_LAUNCH_SLOTS; i++) {
    WCHAR name[16];
    SlotValueName(i, name);
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Qelvo\\Halyard"), 0, KEY_WRITE, &key) !=
        ERROR_SUCCESS)
      continue;
    RegDeleteValueW(key, name);
    RegCloseKey(key);
  }
}
