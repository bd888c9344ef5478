// The screen capture: the capture menu behind the task menu's first button
// and the thread that waits, photographs the whole display into a 24-bit
// DIB section, proposes the first free Capture_n.bmp in the documents
// folder through the save dialog and writes the BMP file.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "tasks/tasks.h"

int CaptureDelayMs = 1000;

// 14 bytes of file header and 40 of information header; no palette.
#define BMP_HEADERS_SIZE 54

int RunCaptureMenu() {
  TaskListState* s = CurrentTaskList;
  BOOL applicationRow = s->selectedWindow >= 0 && s->rowCount > 0;

  HMENU after = CreatePopupMenu();
  HMENU menu = CreatePopupMenu();
  if (after != NULL) {
    for (int id = 3; id <= 8; id++) {
      WCHAR label[32];
      wsprintfW(label, TEXT("%i Seconds"), (id - 2) * 5);
      AppendMenuW(after, MF_STRING, id, label);
    }
  }
  if (menu != NULL) {
    AppendMenuW(menu, MF_STRING, 1, TEXT("Capture Current Screen"));
    AppendMenuW(menu, MF_SEPARATOR, 11, NULL);
    AppendMenuW(menu, MF_STRING | (applicationRow ? MF_ENABLED : MF_GRAYED), 2,
                TEXT("Capture Selected Window"));
    if (after != NULL) AppendMenuW(menu, MF_STRING | MF_POPUP, (UINT_PTR)after, TEXT("Capture After"));
  }

  int command = TrackMenuOutsideGrab(menu, TPM_RETURNCMD | TPM_BOTTOMALIGN, s->popupRect.left,
                                     s->popupRect.bottom - ScreenMetrics.barHeight,
                                     s->popupWindow);
  // Destroying the menu destroys the submenu attached to it.
  if (menu != NULL) {
    DestroyMenu(menu);
  } else if (after != NULL) {
    DestroyMenu(after);
  }

  if (command >= 1 && command <= 8) {
    CloseTaskPopup();
    HideMainWindow();
    // The main bar ends as well.
    ReleaseKeys();
    if (command == 2 && applicationRow) ActivateSelectedApplication();
    if (command == 1) {
      CaptureDelayMs = 1000;
    } else if (command == 2) {
      CaptureDelayMs = 1500;
    } else {
      CaptureDelayMs = (command - 2) * 5000;
    }
    HANDLE thread = CreateThread(NULL, 0, CaptureThread, NULL, 0, NULL);
    if (thread != NULL) CloseHandle(thread);
  }
  return command;
}

// The first "<folder>\Capture_n.bmp" that names no file.
static void ProposeCaptureName(LPCWSTR folder, WCHAR name[MAX_PATH]) {
  WCHAR candidate[MAX_PATH + 32];
  for (int n = 1; n > 0; n++) {
    wsprintfW(candidate, TEXT("%s\\Capture_%i.bmp"), folder, n);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(candidate, &found);
    if (find == INVALID_HANDLE_VALUE) break;
    FindClose(find);
  }
  lstrcpynW(name, candidate, MAX_PATH);
}

// Writes the whole file; on any failure nothing of it stays behind.
static BOOL WriteCaptureFile(LPCWSTR name, const BITMAPFILEHEADER* fileHeader,
                             const BITMAPINFOHEADER* infoHeader, const void* bits,
                             DWORD bitsSize) {
  FILE* file = _wfopen(name, TEXT("wb"));
  if (file == NULL) return FALSE;
  BOOL whole = fwrite(fileHeader, 1, 14, file) == 14;
  whole = whole && fwrite(infoHeader, 1, 40, file) == 40;
  whole = whole && fwrite(bits, 1, bitsSize, file) == bitsSize;
  if (fclose(file) != 0) whole = FALSE;
  if (!whole) DeleteFileW(name);
  return whole;
}

DWORD WINAPI CaptureThread(LPVOID parameter) {
  Sleep(CaptureDelayMs);

  HDC display = CreateDCW(TEXT("DISPLAY"), NULL, NULL, NULL);
  int width = GetDeviceCaps(display, HORZRES);
  int height = GetDeviceCaps(display, VERTRES);
  HDC memory = CreateCompatibleDC(display);

  BITMAPINFO info;
  ZeroMemory(&info, sizeof(info));
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // positive: rows stored bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = NULL;
  HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  HGDIOBJ previous = NULL;
  if (dib != NULL && memory != NULL) {
    previous = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width, height, display, 0, 0, SRCCOPY);
  }

  DWORD stride = ((DWORD)width * 3 + 3) & ~3u;
  DWORD bitsSize = stride * (DWORD)height;
  BITMAPFILEHEADER fileHeader;
  ZeroMemory(&fileHeader, sizeof(fileHeader));
  fileHeader.bfType = 0x4D42;  // "BM"
  fileHeader.bfSize = BMP_HEADERS_SIZE + bitsSize;
  fileHeader.bfOffBits = BMP_HEADERS_SIZE;

  WCHAR folder[MAX_PATH];
  folder[0] = 0;
  SHGetSpecialFolderPath(GetForegroundWindow(), folder, CSIDL_PERSONAL, FALSE);
  WCHAR name[MAX_PATH];
  ProposeCaptureName(folder, name);

  // The key grab may have been taken again meanwhile.
  if (KeysGrabbed) {
    HideMainWindow();
    ReleaseKeys();
  }

  HWND owner = CreateWindowExW(0, TEXT("QELVO_HALYARD"), TEXT("Halyard Print Screen"), WS_CAPTION,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, NULL,
                               NULL, StartupArgs.instance, NULL);
  if (owner != NULL) ShowWindow(owner, SW_SHOW);

  OPENFILENAMEW dialog;
  ZeroMemory(&dialog, sizeof(dialog));
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFile = name;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrTitle = TEXT("Save Print Screen");
  dialog.Flags = OFN_OVERWRITEPROMPT;
  dialog.lpstrDefExt = TEXT("bmp");
  if (GetSaveFileNameW(&dialog) && bits != NULL) {
    if (!WriteCaptureFile(name, &fileHeader, &info.bmiHeader, bits, bitsSize)) {
      // A full device or a name the device refuses: say so rather than
      // leave the user believing the picture was kept.
      WCHAR text[MAX_PATH + 64];
      wsprintfW(text, TEXT("The screen capture could not be saved as\n%s"), name);
      ShowMessageBox(owner, TEXT("Save Print Screen"), text, TEXT("OK"), NULL, TRUE, 10);
    }
  }

  if (owner != NULL) DestroyWindow(owner);
  if (previous != NULL) SelectObject(memory, previous);
  if (memory != NULL) DeleteDC(memory);
  if (dib != NULL) DeleteObject(dib);
  if (display != NULL) DeleteDC(display);
  return 0;
}
