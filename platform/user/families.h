// What the window manager's boot and exit hooks call in the families built
// on it: the popup menus, the edit control, the clipboard and the cursor.
// They keep their records beside the window manager's (not in wm.h: they
// reach windows only through the public API and user.h).
//
// Exit hooks call no public API (nothing that ticks): they drop the
// families' own records only.
#pragma once
#include <windows.h>

#include "kernel/kernel.h"

namespace user {

// Each family's part of user::Init: forget an earlier boot, and register
// the system classes ("#32768" the menu levels, "EDIT", the wait symbol).
void ResetMenus();
void ResetEdits();
void ResetClipboard();
void ResetCursor();
void RegisterMenuClass();
void RegisterEditClass();
void RegisterCursorClass();

// Exit hooks, run after the window manager's own (the windows of an ended
// process are gone by then).
void MenusProcessGone(DWORD pid);
void MenusThreadGone(DWORD tid);
void EditsProcessGone(DWORD pid);
void CursorProcessGone(DWORD pid);
void ClipboardThreadGone(DWORD tid);

// A live window handle (no tick: usable from hooks and the host).
inline bool WindowAlive(HWND hwnd) { return hwnd && kern::KindOf(hwnd) == kern::Kind::Window; }

}  // namespace user
