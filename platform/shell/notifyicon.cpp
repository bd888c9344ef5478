// Shell_NotifyIcon: the notification icons the tray shows. The tray keeps a
// copy of each icon it is given (a system object, so the program may destroy
// its own at once), with the resource id the icon was loaded with.
#include <cstdio>
#include <string>
#include <vector>

#include "gdi/objects_factory.h"
#include "kernel/kernel.h"
#include "shell/internal.h"
#include "shell/shell.h"
#include "user/user.h"

namespace shell {
namespace {

// Keeps the list of icons that programs add, change and delete, and gives it out as entries, a
// change count or JSON text. Shell_NotifyIconW checks a request, edits the one Tray record and
// ends in Changed(), which raises the count and posts to the tray window. At process exit
// TrayProcessGone drops entries whose windows are dead but only sets their icon copies aside,
// since an exit hook may not call DestroyIcon; FreeRetired destroys them later.
constexpr DWORD kDeviceNotifySize = 152;

// Window and id together identify an entry, so id 1 in two windows makes two entries.
struct Entry {
  HWND window = nullptr;
  UINT id = 0;
  UINT callbackMessage = 0;
  HICON icon = nullptr;
  WORD resourceId = 0;
  std::u16string tip;
};

struct Tray {
  std::vector<Entry> icons;
  std::vector<HICON> retired;  // copies to destroy at the next call (see the exit hook)
  uint64_t changes = 0;
};
Tray& TrayState() {
  static Tray t;
  return t;
}

// The list is swapped out before the first DestroyIcon, so anything retired while the loop runs
// lands in the fresh list and no handle is destroyed twice.
void FreeRetired() {
  std::vector<HICON> retired;
  retired.swap(TrayState().retired);
  for (HICON icon : retired) DestroyIcon(icon);
}

// Tells the tray to repaint.
void NotifyTray() {
  HWND tray = user::FindTopLevel(u"tray");
  if (!tray) return;
  UINT msg = RegisterWindowMessageW(kTrayChangedMessage);
  // Only the low 32 bits of the count are sent: 0x100000002 arrives as 2.
  if (msg) PostMessageW(tray, msg, static_cast<WPARAM>(TrayState().changes & 0xFFFFFFFFu), 0);
}

void Changed() {
  ++TrayState().changes;
  NotifyTray();
}

std::string Hex(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return buf;
}

// Surrogate pairs are joined and written as UTF-8: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
// 0x1F600, the bytes F0 9F 98 80. A lone surrogate has no UTF-8 form, so it is escaped like a
// control character.
std::string JsonString(const std::u16string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || (c >= 0xD800 && c < 0xE000)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out + "\"";
}

}  // namespace

void ResetTray() {
  // The copies of an earlier boot went with the kernel's handles.
  TrayState().icons.clear();
  TrayState().retired.clear();
  // Goes up rather than back to 0, so a reader comparing counts sees the reset as a change.
  ++TrayState().changes;
}

// The process id is not used: entries go by whether their window is still alive. The hook must
// therefore run after the windows are destroyed, which its order number in InstallHooks arranges.
void TrayProcessGone(DWORD) {
  // The process's windows are gone by now, and their icons with them.
  Tray& t = TrayState();
  bool any = false;
  for (size_t i = 0; i < t.icons.size();) {
    if (WindowAlive(t.icons[i].window)) {
      ++i;
      continue;
    }
    if (t.icons[i].icon) t.retired.push_back(t.icons[i].icon);
    t.icons.erase(t.icons.begin() + static_cast<long>(i));
    any = true;
  }
  if (!any) return;
  ++t.changes;
  // Posting and destroying are API calls: done while no phone thread runs.
  kern::Post([] {
    FreeRetired();
    NotifyTray();
  });
}

// A window can die while its process lives on, so dead ones are left out here too. The icon
// handles are the tray's own copies, and the caller must not destroy them.
std::vector<TrayIcon> TrayIcons() {
  std::vector<TrayIcon> out;
  for (const Entry& e : TrayState().icons) {
    if (!WindowAlive(e.window)) continue;
    out.push_back(TrayIcon{e.window, e.id, e.callbackMessage, e.icon, e.resourceId, e.tip});
  }
  return out;
}

uint64_t TrayChangeCount() { return TrayState().changes; }

std::string DumpTrayJson() {
  std::string out = "[";
  bool first = true;
  for (const TrayIcon& e : TrayIcons()) {
    DWORD pid = kern::OwnerOf(e.window);
    if (!first) out += ",";
    first = false;
    out += "{\"window\":\"" + Hex(e.window) + "\",\"process\":" + std::to_string(pid) +
           ",\"id\":" + std::to_string(e.id) + ",\"icon\":" + std::to_string(e.resourceId) +
           ",\"tip\":" + JsonString(e.tip) + "}";
  }
  return out + "]";
}

}  // namespace shell

using namespace shell;

BOOL WINAPI Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
  kern::Tick();
  EnsureBoot();
  FreeRetired();
  if (!data || (data->cbSize != sizeof(NOTIFYICONDATAW) && data->cbSize != kDeviceNotifySize) ||
      message > NIM_DELETE) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(data->hWnd)) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Tray& t = TrayState();
  // The list's size stands for "not found"; the delete branch and the add-or-change test below
  // both rely on it.
  size_t at = t.icons.size();
  for (size_t i = 0; i < t.icons.size(); ++i)
    if (t.icons[i].window == data->hWnd && t.icons[i].id == data->uID) at = i;

  if (message == NIM_DELETE) {
    if (at == t.icons.size()) {
      kern::SetError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (t.icons[at].icon) DestroyIcon(t.icons[at].icon);
    t.icons.erase(t.icons.begin() + static_cast<long>(at));
    Changed();
    return TRUE;
  }
  if ((message == NIM_ADD) != (at == t.icons.size())) {
    // Adding one that is there, or changing one that is not.
    kern::SetError(message == NIM_ADD ? ERROR_ALREADY_EXISTS : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The copy is made before the list is touched, so a failed copy leaves the tray as it was.
  HICON copy = nullptr;
  if ((data->uFlags & NIF_ICON) && data->hIcon) {
    copy = gdi::CopyIconFor(data->hIcon, 0);
    if (!copy) {
      kern::SetError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  if (message == NIM_ADD) {
    Entry e;
    e.window = data->hWnd;
    e.id = data->uID;
    t.icons.push_back(e);
    at = t.icons.size() - 1;
  }
  Entry& e = t.icons[at];
  if (data->uFlags & NIF_MESSAGE) e.callbackMessage = data->uCallbackMessage;
  // NIF_ICON with a null hIcon takes the icon away: copy is still null, and the resource id
  // becomes 0.
  if (data->uFlags & NIF_ICON) {
    if (e.icon) DestroyIcon(e.icon);
    e.icon = copy;
    e.resourceId = copy ? gdi::IconResourceId(copy) : 0;
  }
  if (data->uFlags & NIF_TIP) {
    // At most 63 characters are taken, so a tip that fills the field without a terminator is not
    // read past its end.
    size_t n = 0;
    while (n < 63 && data->szTip[n]) ++n;
    e.tip.assign(data->szTip, n);
  }
  Changed();
  return TRUE;
}
