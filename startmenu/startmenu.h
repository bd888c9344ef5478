// The Start menu and everything reached from it: the state records its
// modal loops share, the folder reading, quick launch, file operations and
// the settings and power menus.
#pragma once

#include <windows.h>

#include "core/halyard.h"

#define MAX_LIST_ENTRIES 512

// One quick-launch entry of the root menu's left column.
struct QuickLaunchSlot {
  WCHAR path[MAX_PATH];
  WCHAR displayName[MAX_PATH];
  HICON smallIcon;  // owned; destroyed when the Start menu ends
  int isFolder;
};

// Exists while RunStartMenu runs; CurrentStartMenu points to it then.
struct StartMenuState {
  DrawSurface surface;     // the composed menu, Wm x Hm
  DrawSurface background;  // the frame without items
  RECT frame;              // (0, 0, Wm, Hm), Wm = S + 7H, Hm = 7H + 17
  DrawSurface* barSurface;
  QuickLaunchSlot slots[6];
  int selectedRow;  // 0..6, starts at 6
  int column;       // 0 left, 1 right
  int pressed;
  int closeAll;
  int windowTop;    // Hs - H - Hm
  int windowWidth;  // Wm
  HWND window;
};
extern StartMenuState* CurrentStartMenu;

// The settings menu (cell 6) and the power menu (cell 9). Each returns the
// id of the choice carried out, or 0 (the Start menu then stays open).
int ShowSettingsMenu();
int ShowPowerMenu();

// Quick launch: the six slots from the shell's order and the pinned values;
// ResetQuickLaunch deletes the pinned values.
void LoadQuickLaunch(StartMenuState* state);
void ResetQuickLaunch();
