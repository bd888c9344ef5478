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

// ================================================================ the model
// (startmenu/model.cpp)

// Results of one folder list. LIST_OPEN and LIST_UP are also the modes of
// the next list (entered, went up).
#define LIST_OPEN 1
#define LIST_UP 2
#define LIST_LAUNCH 3
#define LIST_BACK 4
#define LIST_HOME 5
#define LIST_END 6

// Outcomes of a walk besides LIST_HOME and LIST_END.
#define BROWSE_CONTINUE 7
#define BROWSE_CLOSED 8
#define BROWSE_LAUNCHED 9

// Modes of a folder list: how the walk arrived in the folder.
#define LIST_MODE_FIRST 0
#define LIST_MODE_ENTERED 1
#define LIST_MODE_UP 2
#define LIST_MODE_START_AGAIN 10

// One open folder list; CurrentListing points to it while it is open.
struct FolderListing {
  DrawSurface surface;     // 7H + S - 1 x rows*H + 2 + S - 1
  DrawSurface background;  // frame and shadow without rows
  RECT screen;             // where the list stands on the screen
  RECT inner;              // (0, 0, 7H, rows*H + 2)
  WCHAR path[MAX_PATH];
  LPWSTR fileNames[MAX_LIST_ENTRIES];
  LPWSTR folderNames[MAX_LIST_ENTRIES];
  int fileCount;
  int folderCount;
  int rows;
  int top;
  int cursor;
  int total;
  int pressed;
};
extern FolderListing* CurrentListing;

#define CLIP_NONE 0
#define CLIP_COPY 1
#define CLIP_CUT 2
#define CLIP_PATH_LENGTH 264

// The one-entry clipboard of the item menu; lives as long as the program.
struct FileClipboardRecord {
  WCHAR path[CLIP_PATH_LENGTH];
  int operation;
};
extern FileClipboardRecord FileClipboard;

// Set while BrowseFolder runs a walk.
extern int BrowseActive;

// Reads CurrentBrowse's current path into the listing by the list rules;
// the listing's rows must be set. Mode 10 selects the folder just left.
void ReadFolder(FolderListing* listing, int mode);
// Frees the listing's name buffers and empties both tables.
void FreeFolderNames(FolderListing* listing);
// The name of entry index (folders first, then files).
LPCWSTR EntryName(const FolderListing* listing, int index);
BOOL EntryIsFolder(const FolderListing* listing, int index);
// "%s\%s" of the listing's path and the entry's name, cut to MAX_PATH.
void EntryPath(const FolderListing* listing, int index, WCHAR path[MAX_PATH]);
// The folder above path; the root (empty) for "\name" and for a bare name.
void ParentPath(LPCWSTR path, WCHAR parent[MAX_PATH]);
// The text after the last backslash; the whole path without one.
LPCWSTR FileNameOf(LPCWSTR path);
// Bounded copy: at most size - 1 characters and the terminator. FALSE when
// the text was cut.
BOOL CopyText(LPWSTR destination, int size, LPCWSTR text);
// "%s\%s" of folder and name into destination (size characters); FALSE
// (and the part that fits) when it does not fit.
BOOL JoinPath(LPWSTR destination, int size, LPCWSTR folder, LPCWSTR name);

// ================================================================ quick launch
// (startmenu/quicklaunch.cpp)
#define QUICK_LAUNCH_SLOTS 6
#define ORDER_BYTES 780
// Stores path as the slot's choice ("_CFG_QL" + slot).
void PinToQuickLaunch(int slot, LPCWSTR path);

// ================================================================ the browser
// (startmenu/root.cpp, startmenu/browse.cpp, startmenu/menudraw.cpp)
// Runs one walk from the root; 1 = the root loop continues, 0 = it ends.
int BrowseFolder(int key, LPCWSTR path);
int RunBrowse(DrawSurface* barSurface, int key, LPCWSTR startPath);
// Puts the enlarged menu window back on top after a box during a walk.
void RestackStartMenu();
void DrawStartMenuFrame(StartMenuState* state);
void DrawStartMenuItems(StartMenuState* state);
void DrawGlassHighlight(StartMenuState* state, const RECT* cell);
void PresentStartMenu(StartMenuState* state, BOOL animate);
// The cell rectangle of (column, row) in the menu surface.
void StartMenuCell(int column, int row, RECT* cell);

// ================================================================ folder list
// (startmenu/folderlist.cpp, startmenu/listdraw.cpp)
int RunFolderList(int mode);
void DrawListFrame(FolderListing* listing);
void DrawListScrollBar(FolderListing* listing);
void DrawListRow(FolderListing* listing, int row, BOOL selected, int index);
void DrawListRows(FolderListing* listing);
void RedrawListRows(FolderListing* listing, int oldCursor, int oldTop);
void PresentList(FolderListing* listing, int kind);
// Sets the listing's geometry (rows, rectangles) from ScreenMetrics.
void LayOutFolderList(FolderListing* listing);

// ================================================================ file operations
// (startmenu/fileops.cpp)
#define ITEM_NONE 0
#define ITEM_REFRESH 9
// The item menu on the selected entry's path (empty: nothing selected).
int ShowItemMenu(LPCWSTR path);
