// The Start menu's shared state and the rules by which a folder becomes a
// list: what is left out, the order, the caps, the entry selected when the
// walk comes back up, and how entry and parent paths are made.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "startmenu/startmenu.h"

StartMenuState* CurrentStartMenu = NULL;
FolderListing* CurrentListing = NULL;
FileClipboardRecord FileClipboard = {{0}, CLIP_NONE};
int BrowseActive = 0;

// ---------------------------------------------------------------- strings

BOOL CopyText(LPWSTR destination, int size, LPCWSTR text) {
  if (size <= 0) return FALSE;
  int i = 0;
  for (; text[i] != 0; i++) {
    if (i == size - 1) {
      destination[i] = 0;
      return FALSE;
    }
    destination[i] = text[i];
  }
  destination[i] = 0;
  return TRUE;
}

BOOL JoinPath(LPWSTR destination, int size, LPCWSTR folder, LPCWSTR name) {
  if (!CopyText(destination, size, folder)) return FALSE;
  int length = (int)wcslen(destination);
  if (length >= size - 1) return FALSE;
  destination[length] = TEXT('\\');
  destination[length + 1] = 0;
  return CopyText(destination + length + 1, size - length - 1, name);
}

LPCWSTR FileNameOf(LPCWSTR path) {
  LPCWSTR name = path;
  for (LPCWSTR p = path; *p != 0; p++)
    if (*p == TEXT('\\')) name = p + 1;
  return name;
}

void ParentPath(LPCWSTR path, WCHAR parent[MAX_PATH]) {
  int last = -1;
  for (int i = 0; path[i] != 0; i++)
    if (path[i] == TEXT('\\')) last = i;
  // "\name" and a bare name both lie in the root.
  if (last <= 0) {
    parent[0] = 0;
    return;
  }
  int n = last < MAX_PATH - 1 ? last : MAX_PATH - 1;
  for (int i = 0; i < n; i++) parent[i] = path[i];
  parent[n] = 0;
}

// ---------------------------------------------------------------- entries

LPCWSTR EntryName(const FolderListing* listing, int index) {
  if (index < 0 || index >= listing->total) return TEXT("");
  if (index < listing->folderCount) return listing->folderNames[index];
  return listing->fileNames[index - listing->folderCount];
}

BOOL EntryIsFolder(const FolderListing* listing, int index) {
  return index >= 0 && index < listing->folderCount;
}

void EntryPath(const FolderListing* listing, int index, WCHAR path[MAX_PATH]) {
  JoinPath(path, MAX_PATH, listing->path, EntryName(listing, index));
}

// ---------------------------------------------------------------- reading

// Stores the name at the end and lets it sink in front of every held name
// it sorts before: ascending without regard to case, and a name equal to
// held ones lands after them, so their enumeration order stays.
static void InsertSorted(LPWSTR* names, int* count, LPCWSTR name) {
  LPWSTR entry = (LPWSTR)LocalAlloc(LMEM_FIXED, MAX_PATH * sizeof(WCHAR));
  if (entry == NULL) return;  // left out, like an entry over the cap
  CopyText(entry, MAX_PATH, name);
  int n = *count;
  names[n] = entry;
  for (int i = 0; i < n; i++) {
    if (_wcsicmp(entry, names[i]) < 0) {
      LPWSTR held = names[i];
      names[i] = names[n];
      names[n] = held;
    }
  }
  *count = n + 1;
}

void FreeFolderNames(FolderListing* listing) {
  for (int i = 0; i < listing->folderCount; i++) LocalFree(listing->folderNames[i]);
  for (int i = 0; i < listing->fileCount; i++) LocalFree(listing->fileNames[i]);
  listing->folderCount = 0;
  listing->fileCount = 0;
  listing->total = 0;
}

// Mode 10: the folder just left, found by its exact name, is selected and
// scrolled into the last row when it lies below the first screenful.
static void SelectRememberedEntry(FolderListing* listing) {
  if (CurrentBrowse == NULL) return;
  int current = (int)wcslen(listing->path);
  LPCWSTR previous = CurrentBrowse->previousPath;
  // The starting folder listed again after a paste or delete: nothing to
  // remember.
  if ((int)wcslen(previous) <= current + 1) return;
  LPCWSTR name = previous + current + 1;
  for (int i = 0; i < listing->folderCount; i++) {
    if (wcscmp(listing->folderNames[i], name) != 0) continue;
    if (i < listing->rows) {
      listing->cursor = i;
    } else {
      listing->top = i - listing->rows + 1;
      listing->cursor = listing->rows - 1;
    }
    return;
  }
}

void ReadFolder(FolderListing* listing, int mode) {
  listing->fileCount = 0;
  listing->folderCount = 0;
  listing->total = 0;
  listing->top = 0;
  listing->cursor = 0;
  CopyText(listing->path, MAX_PATH, CurrentBrowse != NULL ? CurrentBrowse->currentPath : TEXT(""));

  // A path with no room for "\*" cannot be enumerated: it lists as empty
  // rather than as some other, cut folder.
  WCHAR pattern[MAX_PATH];
  if (JoinPath(pattern, MAX_PATH, listing->path, TEXT("*"))) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern, &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (found.dwFileAttributes == FILE_ATTRIBUTE_HIDDEN) continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          if (listing->folderCount < MAX_LIST_ENTRIES)
            InsertSorted(listing->folderNames, &listing->folderCount, found.cFileName);
          continue;
        }
        // A folder's icon file is part of the folder, not an entry.
        if (_wcsicmp(found.cFileName, TEXT("icon.lnk")) == 0) continue;
        if (listing->fileCount < MAX_LIST_ENTRIES)
          InsertSorted(listing->fileNames, &listing->fileCount, found.cFileName);
      } while (FindNextFileW(find, &found));
      FindClose(find);
    }
  }

  listing->total = listing->folderCount + listing->fileCount;
  if (mode == LIST_MODE_START_AGAIN) SelectRememberedEntry(listing);
}
