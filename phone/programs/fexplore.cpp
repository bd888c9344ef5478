// \Windows\fexplore.exe: File Explorer (the shell starts it for folders,
// with the folder in quotes). Lists the folder it is started with (\My
// Documents without one): folders first, then files, each by name, without
// hidden and system entries. Up and Down move; Action (or the left soft key)
// opens a folder here and launches a file through ShellExecuteEx; Back (or
// the right soft key) goes up a folder, and closes at the top.
#include <memory>
#include <vector>

#include <windows.h>

#include "phone/programs/builtin.h"
#include "phone/programs/look.h"

namespace phone::programs {
namespace {

constexpr const char16_t* kClass = u"FileExplorer";

// Copied freely while sorting, and the copies share one icon handle. Only FreeIcons destroys it,
// so an entry must not be dropped from the list any other way.
struct Entry {
  WCHAR name[MAX_PATH];
  bool folder;
  HICON icon;
};

struct Explorer {
  HWND hwnd = NULL;
  WCHAR folder[MAX_PATH] = {};  // "" is the root folder
  std::vector<Entry> entries;
  int selected = 0;
  int first = 0;
  look::KeyPresses keys = {};
};

Explorer* ExplorerOf(HWND hwnd) { return reinterpret_cast<Explorer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// Empties the list along with the icons, so a second call finds nothing to destroy twice.
void FreeIcons(Explorer* x) {
  for (Entry& e : x->entries)
    if (e.icon) DestroyIcon(e.icon);
  x->entries.clear();
}

// Folders sort ahead of files, then names compare without regard to case. Equal entries give false
// both ways, which keeps their order in the sort.
bool Before(const Entry& a, const Entry& b) {
  if (a.folder != b.folder) return a.folder;
  return lstrcmpiW(a.name, b.name) < 0;
}

// Joins the shown folder and a name; out must hold MAX_PATH characters. The 1 is the backslash,
// and >= leaves room for the terminator: with MAX_PATH at 260, a folder of 200 characters takes a
// name of up to 58. In the root the result is "\name".
bool PathOf(const Explorer* x, LPCWSTR name, LPWSTR out) {
  if (lstrlenW(x->folder) + 1 + lstrlenW(name) >= MAX_PATH) return false;
  wsprintfW(out, TEXT("%s\\%s"), x->folder, name);
  return true;
}

// Replaces the list with the contents of folder and puts the selection on the entry named select,
// or on the first row if that is NULL or not found. The old entries and x->folder are overwritten
// early, so neither argument may point into them; Open and Up pass local copies.
void Load(Explorer* x, LPCWSTR folder, LPCWSTR select) {
  FreeIcons(x);
  lstrcpynW(x->folder, folder, MAX_PATH);
  // No trailing backslash: "" is the root.
  int len = lstrlenW(x->folder);
  while (len > 0 && x->folder[len - 1] == '\\') x->folder[--len] = 0;
  WCHAR pattern[MAX_PATH + 4];
  wsprintfW(pattern, TEXT("%s\\*"), x->folder);
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(pattern, &fd);
  // A folder that cannot be read simply leaves the list empty, and Paint then says "No files".
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // continue in a do-while goes to the condition, so the search still advances past a skipped
      // entry.
      if (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
      Entry e = {};
      lstrcpynW(e.name, fd.cFileName, MAX_PATH);
      e.folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      WCHAR path[MAX_PATH];
      SHFILEINFO info = {};
      // An entry whose path is too long or that has no icon is still listed, with a NULL icon.
      if (PathOf(x, e.name, path) && SHGetFileInfo(path, 0, &info, sizeof(info), SHGFI_ICON | SHGFI_SMALLICON))
        e.icon = info.hIcon;
      x->entries.push_back(e);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  std::vector<Entry>& list = x->entries;
  // Insertion sort. From b.txt, a.txt, Docs (a folder), the first pass gives a.txt, b.txt, and the
  // second moves Docs past both to the front.
  for (size_t i = 1; i < list.size(); ++i) {
    Entry e = list[i];
    size_t j = i;
    while (j > 0 && Before(e, list[j - 1])) {
      list[j] = list[j - 1];
      --j;
    }
    list[j] = e;
  }
  x->selected = 0;
  x->first = 0;
  if (select)
    for (size_t i = 0; i < list.size(); ++i)
      if (lstrcmpiW(list[i].name, select) == 0) x->selected = static_cast<int>(i);
  // On the first load there is no window yet.
  if (x->hwnd) InvalidateRect(x->hwnd, NULL, FALSE);
}

void Open(Explorer* x) {
  // Also covers the empty list, where selected is 0 and so is the size.
  if (x->selected >= static_cast<int>(x->entries.size())) return;
  Entry e = x->entries[x->selected];
  WCHAR path[MAX_PATH];
  if (!PathOf(x, e.name, path)) return;
  if (e.folder) {
    Load(x, path, NULL);
    return;
  }
  SHELLEXECUTEINFO sei = {};
  sei.cbSize = sizeof(sei);
  // The shell shows no error box of its own, so the beep below is the only sign of a failed
  // launch.
  sei.fMask = SEE_MASK_FLAG_NO_UI;
  sei.hwnd = x->hwnd;
  sei.lpFile = path;
  sei.nShow = SW_SHOW;
  if (!ShellExecuteEx(&sei)) MessageBeep(MB_ICONEXCLAMATION);
}

// Goes to the parent and selects the folder just left. From "\My Documents\Work" it loads "\My
// Documents" with "Work" selected; from "\My Documents" the parent is "", the root, where the next
// Up closes the window.
void Up(Explorer* x) {
  if (!x->folder[0]) {
    DestroyWindow(x->hwnd);
    return;
  }
  WCHAR was[MAX_PATH];
  // A copy, because Load overwrites x->folder while it still needs the name to select.
  lstrcpynW(was, x->folder, MAX_PATH);
  WCHAR* slash = wcsrchr(was, '\\');
  WCHAR parent[MAX_PATH] = {};
  if (slash) {
    *slash = 0;
    lstrcpynW(parent, was, MAX_PATH);
    Load(x, parent, slash + 1);
  } else {
    Load(x, TEXT(""), was);
  }
}

void Paint(Explorer* x, HDC hdc) {
  look::PaintFrame(hdc, x->hwnd, TEXT("File Explorer"));
  RECT area = look::ContentRect(x->hwnd);
  // The folder's path on a grey line under the title.
  RECT where = {area.left, area.top, area.right, area.top + look::ListRowHeight() - 4};
  HBRUSH grey = CreateSolidBrush(RGB(236, 236, 236));
  FillRect(hdc, &where, grey);
  DeleteObject(grey);
  HFONT font = look::MakeFont(look::BodyFontHeight() - 1, false);
  HGDIOBJ old = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, RGB(64, 64, 64));
  RECT text = {where.left + 6, where.top, where.right - 6, where.bottom};
  DrawTextW(hdc, x->folder[0] ? x->folder : TEXT("\\"), -1, &text,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(hdc, old);
  DeleteObject(font);
  // The path line is taken off before the rows are counted, or the selected row could scroll out
  // of sight below the edge.
  area.top = where.bottom;
  int n = static_cast<int>(x->entries.size());
  if (n == 0) {
    FillRect(hdc, &area, GetSysColorBrush(COLOR_WINDOW));
    look::PaintCenteredText(hdc, area, TEXT("No files"), look::BodyFontHeight(), false);
    return;
  }
  std::vector<look::ListRow> rows;
  for (const Entry& e : x->entries) rows.push_back({e.name, e.icon, e.folder});
  x->first = look::ListScrollTo(x->selected, x->first, n, look::ListRowsVisible(area));
  look::PaintList(hdc, area, rows.data(), n, x->selected, x->first, false, true);
}

LRESULT CALLBACK ExplorerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Explorer* x = ExplorerOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      x = look::KeepCreateParams<Explorer>(hwnd, lParam);
      x->hwnd = hwnd;
      return 0;
    case WM_KEYDOWN: {
      if (!x) return 0;
      look::NotePress(&x->keys, wParam);
      int n = static_cast<int>(x->entries.size());
      if (n && (wParam == VK_TUP || wParam == VK_TDOWN)) {
        // Wraps at both ends, as n - 1 steps down equal one step up: with 5 entries, Up on row 0
        // gives 4. The check for n above avoids a division by zero.
        x->selected = (x->selected + (wParam == VK_TUP ? n - 1 : 1)) % n;
        InvalidateRect(hwnd, NULL, FALSE);
      }
      return 0;
    }
    case WM_KEYUP:
      if (!x || !look::TakeRelease(&x->keys, wParam)) return 0;
      if (wParam == VK_TACTION || wParam == VK_TSOFT1)
        Open(x);
      else if (wParam == VK_TBACK || wParam == VK_TSOFT2)
        Up(x);
      return 0;
    case WM_PAINT:
      look::PaintWindow(hwnd, x, Paint);
      return 0;
  }
  return look::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int ExplorerMain(HINSTANCE instance, LPWSTR cmdLine) {
  WCHAR folder[MAX_PATH];
  look::UnquoteArgument(cmdLine, folder, MAX_PATH);
  if (!folder[0]) lstrcpynW(folder, TEXT("\\My Documents"), MAX_PATH);
  if (!look::RegisterAppClass(instance, kClass, ExplorerProc)) return 1;
  // Freed also when the process is ended: its thread unwinds.
  std::unique_ptr<Explorer> state(new Explorer);
  Explorer* x = state.get();
  // Loaded before the window exists, so that its first paint already has the entries.
  Load(x, folder, NULL);
  HWND hwnd = look::CreateAppWindow(instance, kClass, TEXT("File Explorer"), TEXT("Open"), TEXT("Up"), x);
  int code = 1;
  if (hwnd) code = look::RunMessageLoop();
  // Explorer has no destructor to release the icon handles, so the last folder's are destroyed
  // here, also when no window could be created.
  FreeIcons(x);
  return code;
}

}  // namespace phone::programs
