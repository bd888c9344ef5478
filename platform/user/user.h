// The window manager's interface to the rest of the phone: boot, the key
// path for the front-end and scripts, the shell's hooks, and what the
// platform's own menus and dialogs need. Program code never sees this.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "user/zorder.h"

namespace gdi {
struct WindowGeometry;
}

namespace user {

// Called at boot, after kern::Init. Forgets every window, class, hotkey
// and key state, menu, the clipboard and the wait cursor of an earlier
// boot, and registers the system classes "EDIT" and "#32768" (menu levels)
// for every process.
void Init();

// ---------------------------------------------------------------- keys
// The one key path. The front-end and scripts call it through kern::Post
// (physical = true); keybd_event and SendInput call it directly.
void KeyEvent(BYTE vk, bool down, bool physical);

// While locked a key skips the hotkeys and the Win rule and goes to the
// foreground window (the lock window, or the phone during a call).
void SetKeypadLocked(bool locked);
bool KeypadLocked();

// Power (VK_OFF) keeps its meaning whatever the state of the keys.
void SetPowerKeyHandler(std::function<void(bool down)> handler);
// Keys the device acts on itself (0xC6 locks the keypad): called after the
// key state changed; returning true consumes the event.
void SetSystemKeyHandler(std::function<bool(BYTE vk, bool down, bool physical)> handler);

struct KeyEventInfo {
  BYTE vk;
  bool down;
  bool physical;
};
// Hooks are kept in lists: Add returns an id for Remove, the newest hook
// is called first, and each component removes only the hooks it added.
// Init forgets them all (components add theirs after it); an id is never
// given out twice, so removing one of an earlier boot removes nothing.
//
// While a popup menu or a platform dialog runs it takes the keys that pass
// the hotkeys and the Win rule: the interceptors are asked in turn, and the
// first that returns true has taken the key.
int AddKeyInterceptor(std::function<bool(const KeyEventInfo&)> interceptor);
void RemoveKeyInterceptor(int id);
// Every listener is told of every hotkey that fires (a running menu is
// dismissed by one).
// The windows (or, for thread hotkeys, null) that hold a hotkey for the key,
// with their modifiers: for tests and dumps.
struct HotkeyHolder {
  HWND hwnd;
  DWORD tid;
  int id;
  UINT modifiers;
};
std::vector<HotkeyHolder> HotkeysFor(BYTE vk);
int AddHotkeyListener(std::function<void(HWND hwnd, int id, UINT modifiers, UINT vk)> listener);
void RemoveHotkeyListener(int id);

// ---------------------------------------------------------------- shell
// The home screen's window: GetDesktopWindow returns it. It goes to the
// bottom of the normal band, and to the front when nothing else is.
void SetDesktopWindow(HWND hwnd);

// Called after every change of the foreground window (old, new); a list as
// the key hooks above.
int AddForegroundObserver(std::function<void(HWND oldFg, HWND newFg)> observer);
void RemoveForegroundObserver(int id);

// Popup menus live in a band above the topmost one and are never activated.
void SetWindowBand(HWND hwnd, Band band);

// A class of the platform's own (dialogs, menus, controls): owned by no
// process, visible to all.
ATOM RegisterSystemClass(const WNDCLASSW& wc);

// ---------------------------------------------------------------- checks
// The first top-level window in Z order of that class (and title), as
// FindWindowW finds it; hidden ones included.
HWND FindTopLevel(const std::u16string& cls, std::optional<std::u16string> title = std::nullopt);
// Every top-level window in Z order: class, title, rect, visibility, owner,
// process, thread. JSON array.
std::string DumpWindowsJson();

// The geometry GDI asks for at each drawing call (exposed for tests).
bool WindowGeometryFor(HWND hwnd, gdi::WindowGeometry* out);

// ---------------------------------------------------------------- menus, clipboard, cursor
// `expect clipboard`: the CF_UNICODETEXT text ("" when there is none).
std::u16string ClipboardText();
// True while the wait cursor is set (the hourglass is on the screen).
bool WaitCursorShown();
// True while a popup menu runs on some thread.
bool MenuRunning();
// One item of an open menu level: its text (as given, "&&" included), its
// MF_ flags (MF_CHECKED, MF_GRAYED, MF_POPUP, MF_SEPARATOR, ...) and its id.
struct OpenMenuItem {
  std::u16string text;
  UINT flags = 0;
  UINT_PTR id = 0;
};
// The items of the open level `depth` (0 the top level) of the menu that
// runs (the most recent one), and the level's screen rectangle; empty when
// no such level is open.
std::vector<OpenMenuItem> OpenMenuItems(int depth, RECT* rect = nullptr);

}  // namespace user
