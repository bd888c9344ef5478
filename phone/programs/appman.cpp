// \Windows\appman.exe: the shell's own Start menu. It lists the shortcuts of
// \Windows\Start Menu in the user's order (the value "Order" of
// HKCU\SOFTWARE\Microsoft\Shell\StartMenu, a list of names; entries it does
// not name follow by name), opens folders (Games) as lists of their own, and launches the
// chosen entry through ShellExecuteEx. Up and Down move, a digit or Action
// chooses, Back leaves a folder and then closes the menu. The home screen
// starts it with "-s BootApps :MSStart tpcutil.dll AMStart"; a second start
// brings the running menu forward.
#include <memory>
#include <vector>

#include <windows.h>

#include "phone/programs/builtin.h"
#include "phone/programs/look.h"

namespace phone::programs {
namespace {

constexpr const char16_t* kStartMenuFolder = u"\\Windows\\Start Menu";
constexpr const char16_t* kOrderKey = u"SOFTWARE\\Microsoft\\Shell\\StartMenu";

struct StartEntry {
  WCHAR file[MAX_PATH];     // the name in its folder
  WCHAR display[MAX_PATH];  // shown: a shortcut without its extension
  WCHAR path[MAX_PATH];
  bool folder;
  HICON icon;
};

struct StartMenu {
  HWND hwnd = NULL;
  WCHAR folder[MAX_PATH] = {};  // the folder listed
  WCHAR heading[MAX_PATH] = {};
  std::vector<StartEntry> entries;
  int selected = 0;
  int first = 0;
  look::KeyPresses keys = {};
};

StartMenu* MenuOf(HWND hwnd) { return reinterpret_cast<StartMenu*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

bool EndsWith(LPCWSTR s, LPCWSTR tail) {
  int n = lstrlenW(s), m = lstrlenW(tail);
  return n >= m && lstrcmpiW(s + n - m, tail) == 0;
}

void FreeIcons(StartMenu* menu) {
  for (StartEntry& e : menu->entries)
    if (e.icon) DestroyIcon(e.icon);
  menu->entries.clear();
}

// The user's order: the names of the "Order" value, read whole.
struct Order {
  std::vector<WCHAR> data;      // the value, with room for its terminators
  std::vector<LPCWSTR> names;  // into data
};

void ReadOrder(Order* order) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kOrderKey, 0, 0, &key) != ERROR_SUCCESS) return;
  DWORD type = 0, bytes = 0;
  if (RegQueryValueExW(key, TEXT("Order"), NULL, &type, NULL, &bytes) == ERROR_SUCCESS &&
      type == REG_MULTI_SZ && bytes >= sizeof(WCHAR)) {
    order->data.assign(bytes / sizeof(WCHAR) + 2, 0);
    DWORD got = bytes;
    if (RegQueryValueExW(key, TEXT("Order"), NULL, &type, reinterpret_cast<LPBYTE>(order->data.data()),
                         &got) == ERROR_SUCCESS) {
      // The two extra terminators end a value that lacks its own.
      size_t end = got / sizeof(WCHAR);
      for (size_t at = 0; at < end && order->data[at];) {
        order->names.push_back(order->data.data() + at);
        at += static_cast<size_t>(lstrlenW(order->data.data() + at)) + 1;
      }
    }
  }
  RegCloseKey(key);
}

int OrderRank(const Order& order, const StartEntry& e) {
  for (size_t i = 0; i < order.names.size(); ++i)
    if (lstrcmpiW(order.names[i], e.file) == 0 || lstrcmpiW(order.names[i], e.display) == 0)
      return static_cast<int>(i);
  return -1;
}

// Listed entries first in the value's order, then the others by name.
bool Before(const Order& order, const StartEntry& a, const StartEntry& b) {
  int ra = OrderRank(order, a), rb = OrderRank(order, b);
  if (ra >= 0 || rb >= 0) {
    if (ra < 0) return false;
    if (rb < 0) return true;
    return ra < rb;
  }
  return lstrcmpiW(a.display, b.display) < 0;
}

void LoadFolder(StartMenu* menu, LPCWSTR folder) {
  FreeIcons(menu);
  lstrcpynW(menu->folder, folder, MAX_PATH);
  bool top = lstrcmpiW(folder, kStartMenuFolder) == 0;
  if (top) {
    lstrcpynW(menu->heading, TEXT("Start"), MAX_PATH);
  } else {
    LPCWSTR name = wcsrchr(folder, '\\');
    lstrcpynW(menu->heading, name ? name + 1 : folder, MAX_PATH);
  }
  WCHAR pattern[MAX_PATH];
  wsprintfW(pattern, TEXT("%s\\*"), folder);
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(pattern, &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
      StartEntry e = {};
      e.folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      lstrcpynW(e.file, fd.cFileName, MAX_PATH);
      lstrcpynW(e.display, fd.cFileName, MAX_PATH);
      if (!e.folder && (EndsWith(e.display, TEXT(".lnk")) || EndsWith(e.display, TEXT(".exe"))))
        e.display[lstrlenW(e.display) - 4] = 0;
      if (lstrlenW(folder) + 1 + lstrlenW(fd.cFileName) >= MAX_PATH) continue;
      wsprintfW(e.path, TEXT("%s\\%s"), folder, fd.cFileName);
      SHFILEINFO info = {};
      if (SHGetFileInfo(e.path, 0, &info, sizeof(info), SHGFI_ICON | SHGFI_SMALLICON)) e.icon = info.hIcon;
      menu->entries.push_back(e);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  Order order;
  if (top) ReadOrder(&order);
  // A small insertion sort: a handful of entries, and stable for equal names.
  std::vector<StartEntry>& list = menu->entries;
  for (size_t i = 1; i < list.size(); ++i) {
    StartEntry e = list[i];
    size_t j = i;
    while (j > 0 && Before(order, e, list[j - 1])) {
      list[j] = list[j - 1];
      --j;
    }
    list[j] = e;
  }
  menu->selected = 0;
  menu->first = 0;
  if (menu->hwnd) InvalidateRect(menu->hwnd, NULL, FALSE);
}

void Close(StartMenu* menu) { DestroyWindow(menu->hwnd); }

void Choose(StartMenu* menu, int index) {
  if (index < 0 || index >= static_cast<int>(menu->entries.size())) return;
  StartEntry e = menu->entries[index];
  if (e.folder) {
    LoadFolder(menu, e.path);
    return;
  }
  SHELLEXECUTEINFO sei = {};
  sei.cbSize = sizeof(sei);
  sei.fMask = SEE_MASK_FLAG_NO_UI;
  sei.hwnd = menu->hwnd;
  sei.lpFile = e.path;
  sei.nShow = SW_SHOW;
  // The menu has done its work once the program starts; it stays when
  // nothing could be started.
  if (ShellExecuteEx(&sei)) Close(menu);
}

void Back(StartMenu* menu) {
  if (lstrcmpiW(menu->folder, kStartMenuFolder) != 0) {
    // Back to the menu, on the folder that was open.
    WCHAR was[MAX_PATH];
    lstrcpynW(was, menu->folder, MAX_PATH);
    LoadFolder(menu, kStartMenuFolder);
    for (size_t i = 0; i < menu->entries.size(); ++i)
      if (lstrcmpiW(menu->entries[i].path, was) == 0) menu->selected = static_cast<int>(i);
    return;
  }
  Close(menu);
}

void Move(StartMenu* menu, int delta) {
  int n = static_cast<int>(menu->entries.size());
  if (n == 0) return;
  menu->selected = (menu->selected + delta + n) % n;
  InvalidateRect(menu->hwnd, NULL, FALSE);
}

void Paint(StartMenu* menu, HDC hdc) {
  look::PaintFrame(hdc, menu->hwnd, menu->heading);
  RECT area = look::ContentRect(menu->hwnd);
  int n = static_cast<int>(menu->entries.size());
  if (n == 0) {
    look::PaintCenteredText(hdc, area, TEXT("No items"), look::BodyFontHeight(), false);
    return;
  }
  std::vector<look::ListRow> rows;
  for (const StartEntry& e : menu->entries) rows.push_back({e.display, e.icon, e.folder});
  int visible = look::ListRowsVisible(area);
  menu->first = look::ListScrollTo(menu->selected, menu->first, n, visible);
  look::PaintList(hdc, area, rows.data(), n, menu->selected, menu->first, true, true);
}

LRESULT CALLBACK StartProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  StartMenu* menu = MenuOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      menu = look::KeepCreateParams<StartMenu>(hwnd, lParam);
      menu->hwnd = hwnd;
      return 0;
    case WM_ACTIVATE:
      // Presses seen before it lost the front are forgotten when it comes
      // back; a release that arrives after losing it still counts.
      if (menu && LOWORD(wParam) != WA_INACTIVE) look::ForgetPresses(&menu->keys);
      return 0;
    case WM_KEYDOWN:
      if (!menu) return 0;
      look::NotePress(&menu->keys, wParam);
      if (wParam == VK_TUP) Move(menu, -1);
      if (wParam == VK_TDOWN) Move(menu, 1);
      return 0;
    case WM_KEYUP:
      if (!menu || !look::TakeRelease(&menu->keys, wParam)) return 0;
      if (wParam == VK_TACTION || wParam == VK_TSOFT1) {
        Choose(menu, menu->selected);
      } else if (wParam == VK_TBACK || wParam == VK_TSOFT2) {
        Back(menu);
      } else if (int d = look::DigitOf(wParam)) {
        if (d <= static_cast<int>(menu->entries.size())) {
          menu->selected = d - 1;
          InvalidateRect(hwnd, NULL, FALSE);
          Choose(menu, d - 1);
        }
      }
      return 0;
    case WM_PAINT:
      look::PaintWindow(hwnd, menu, Paint);
      return 0;
  }
  return look::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int StartMenuMain(HINSTANCE instance, LPWSTR) {
  // One menu: a second start brings the running one forward.
  HWND running = FindWindowW(kStartClass, NULL);
  if (running) {
    if (!IsWindowVisible(running)) ShowWindow(running, SW_SHOW);
    SetForegroundWindow(running);
    return 0;
  }
  if (!look::RegisterAppClass(instance, kStartClass, StartProc)) return 1;
  // Freed also when the process is ended: its thread unwinds.
  std::unique_ptr<StartMenu> state(new StartMenu);
  StartMenu* menu = state.get();
  LoadFolder(menu, kStartMenuFolder);
  HWND hwnd = look::CreateAppWindow(instance, kStartClass, TEXT("Start"), TEXT("Select"), TEXT("Back"), menu);
  int code = 1;
  if (hwnd) code = look::RunMessageLoop();
  FreeIcons(menu);
  return code;
}

}  // namespace phone::programs
