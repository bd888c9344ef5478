// The item menu of a folder list: pin the selected entry to a quick-launch
// slot, copy or cut it into the one-entry clipboard, paste the clipboard's
// file into the folder being listed, or delete the entry. Questions and
// reports go through the program's message box.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "startmenu/startmenu.h"

#define ID_COPY 7
#define ID_CUT 8
#define ID_PASTE 9
#define ID_DELETE 10

static void RedrawMainBar() {
  if (CurrentBrowse == NULL) return;
  DrawSurface* bar = CurrentBrowse->barSurface;
  if (bar == NULL || bar->dc == NULL) return;
  DrawCaption(bar);
  BitBlt(WindowDC, 0, 0, ScreenMetrics.screenWidth, ScreenMetrics.barHeight, bar->dc, 0, 0,
         SRCCOPY);
}

// A box as every box of the walk is shown: the keys go to the box, and the
// enlarged menu comes back on top afterwards. TRUE when the first button
// was chosen.
static BOOL AskOrTell(LPCWSTR title, LPCWSTR text, BOOL question) {
  ReleaseKeys();
  int answer = ShowMessageBox(GetForegroundWindow(), title, text,
                              question ? TEXT("YES") : TEXT("OK"), question ? TEXT("NO") : NULL,
                              TRUE, 0);
  RestackStartMenu();
  RepaintStartMenu();
  GrabKeys();
  return answer == ANSWER_FIRST;
}

static void ClearFileClipboard() {
  FileClipboard.path[0] = 0;
  FileClipboard.operation = CLIP_NONE;
}

static int Delete(LPCWSTR path) {
  WCHAR text[MAX_PATH + 64];
  wsprintfW(text, TEXT("Are you sure you want to delete '%s' ?"), FileNameOf(path));
  if (!AskOrTell(TEXT("Delete File"), text, TRUE)) return ITEM_NONE;
  if (DeleteFileW(path)) return ITEM_REFRESH;
  AskOrTell(TEXT("Delete File Error!!"), TEXT("Delete file unsucessfull..."), FALSE);
  return ITEM_NONE;
}

static int Paste() {
  if (FileClipboard.path[0] == 0 || CurrentBrowse == NULL) {
    ClearFileClipboard();
    return ITEM_NONE;
  }
  WCHAR source[CLIP_PATH_LENGTH];
  CopyText(source, CLIP_PATH_LENGTH, FileClipboard.path);
  int operation = FileClipboard.operation;
  // Emptied whatever happens next: a copied file is pasted once.
  ClearFileClipboard();

  // A target that does not fit would name some other file: it fails like
  // any other copy or move.
  WCHAR target[MAX_PATH];
  BOOL fits = JoinPath(target, MAX_PATH, CurrentBrowse->currentPath, FileNameOf(source));

  if (operation == CLIP_COPY) {
    if (fits && CopyFileW(source, target, TRUE)) return ITEM_REFRESH;
    if (fits && GetLastError() == ERROR_ALREADY_EXISTS) {
      if (!AskOrTell(TEXT("File Already Exist"), TEXT("Do you want to overwrite the file?"), TRUE))
        return ITEM_NONE;
      CopyFileW(source, target, FALSE);
      return ITEM_REFRESH;
    }
    AskOrTell(TEXT("Copy File Error!!"), TEXT("Copy file unsucessfull..."), FALSE);
    return ITEM_NONE;
  }
  if (fits && MoveFileW(source, target)) return ITEM_REFRESH;
  AskOrTell(TEXT("Move File Error!!"), TEXT("Move file unsucessfull..."), FALSE);
  return ITEM_NONE;
}

int ShowItemMenu(LPCWSTR path) {
  CaptionState.fileMenuOpen = 1;
  RedrawMainBar();
  // In an empty folder nothing is selected: only Paste can be offered.
  UINT entryFlags = path[0] != 0 ? MF_STRING : MF_STRING | MF_GRAYED;
  HMENU menu = CreatePopupMenu();
  HMENU pin = CreatePopupMenu();
  int id = 0;
  if (menu != NULL && pin != NULL) {
    for (int i = 1; i <= QUICK_LAUNCH_SLOTS; i++) {
      WCHAR label[32];
      wsprintfW(label, TEXT("Launcher #%i"), i);
      AppendMenuW(pin, entryFlags, i, label);
    }
    AppendMenuW(menu, (path[0] != 0 ? MF_POPUP : MF_POPUP | MF_GRAYED), (UINT_PTR)pin,
                TEXT("Pin to QuickLaunch"));
    AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    AppendMenuW(menu, entryFlags, ID_COPY, TEXT("Copy"));
    AppendMenuW(menu, entryFlags, ID_CUT, TEXT("Cut"));
    AppendMenuW(menu, FileClipboard.operation == CLIP_NONE ? MF_STRING | MF_GRAYED : MF_STRING,
                ID_PASTE, TEXT("Paste"));
    AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    AppendMenuW(menu, entryFlags, ID_DELETE, TEXT("Delete"));

    id = TrackMenuOutsideGrab(menu, TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_RIGHTALIGN,
                              ScreenMetrics.screenWidth,
                              ScreenMetrics.screenHeight - ScreenMetrics.barHeight,
                              GetForegroundWindow());
  }
  // Destroying the menu destroys the submenu it holds; a submenu that
  // never joined it goes on its own.
  if (menu != NULL && pin != NULL) {
    DestroyMenu(menu);
  } else {
    if (menu != NULL) DestroyMenu(menu);
    if (pin != NULL) DestroyMenu(pin);
  }

  int result = ITEM_NONE;
  BOOL entry = path[0] != 0;
  if (id >= 1 && id <= QUICK_LAUNCH_SLOTS && entry) {
    PinToQuickLaunch(id - 1, path);
    result = id;
  } else if (id == ID_COPY && entry) {
    CopyText(FileClipboard.path, CLIP_PATH_LENGTH, path);
    FileClipboard.operation = CLIP_COPY;
  } else if (id == ID_CUT && entry) {
    CopyText(FileClipboard.path, CLIP_PATH_LENGTH, path);
    FileClipboard.operation = CLIP_CUT;
  } else if (id == ID_PASTE && FileClipboard.operation != CLIP_NONE) {
    result = Paste();
  } else if (id == ID_DELETE && entry) {
    result = Delete(path);
  }

  CaptionState.fileMenuOpen = 0;
  RedrawMainBar();
  return result;
}
