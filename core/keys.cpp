// The key path of the modal loops and the opposite one: the key grab (a
// poll thread that turns the phone keys into WM_HOTKEY messages while
// VK_RWIN held down keeps them from every window), long presses, and keys
// injected for the application in front.
//
// Long presses and repeat rates are counted in polls: one GetAsyncKeyState
// followed by Sleep(1) while the key is down.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "res/resource.h"

// The order matters: the poll thread serves the first key found down.
const BYTE KeyTable[KEY_TABLE_SIZE] = {
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
    VK_RETURN,  // action
    VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN,
    VK_F8,      // star
    VK_F9,      // pound
    VK_ESCAPE,  // Back
    VK_F1, VK_F2,  // soft keys
    VK_F3,      // Talk
    VK_F4,      // End
    VK_F6, VK_F7,  // volume up, down
};

HANDLE KeyPollHandle = NULL;
DWORD KeyPollThreadId = 0;
int KeyPollRunning = 0;
short LastLongKey = 0;

// The phone application's own End registration uses this id.
#define PHONE_END_HOTKEY 0x73

static BOOL KeyDown(int vk) { return (GetAsyncKeyState(vk) & 0xFFFF) != 0; }

void GrabKeys() {
  // VK_RWIN already down: a grab is taken to be active.
  if (KeyDown(VK_RWIN)) return;
  // Held down, as far as the system knows, until ReleaseKeys: while a Win
  // key is down no other key reaches any window.
  keybd_event(VK_RWIN, 0, KEYEVENTF_SILENT, 0);
  if (!KeysGrabbed) {
    KeysGrabbed = 1;
    // Counted as running from here, not from its first instruction: the
    // thread runs below the main thread's priority, and ReleaseKeys must
    // wait for it even when it has not been scheduled yet.
    KeyPollRunning = 1;
    KeyPollHandle = CreateThread(NULL, 0, KeyPollThread, NULL, 0, &KeyPollThreadId);
    if (KeyPollHandle == NULL) {
      KeyPollRunning = 0;
      KeysGrabbed = 0;
      return;
    }
    SetThreadPriority(KeyPollHandle, THREAD_PRIORITY_ABOVE_IDLE);
  }
}

void ReleaseKeys() {
  KeysGrabbed = 0;
  if (KeyPollHandle != NULL) {
    CloseHandle(KeyPollHandle);
    KeyPollHandle = NULL;
  }
  while (KeyPollRunning) Sleep(2);
  keybd_event(VK_RWIN, 0, KEYEVENTF_KEYUP, 0);
}

DWORD WINAPI KeyPollThread(LPVOID parameter) {
  KeyPollRunning = 1;
  while (KeysGrabbed) {
    int code = 0;
    for (int i = 0; i < KEY_TABLE_SIZE; i++) {
      if (KeyDown(KeyTable[i])) {
        code = KeyTable[i];
        break;
      }
    }
    if (code != 0) {
      // One message now, then one for each long-press test passed: after
      // 150 polls, then every 4 polls until the key is released.
      PostMessageW(MainWindow, WM_HOTKEY, code, 0);
      while (KeyHeldLong(code, 4)) PostMessageW(MainWindow, WM_HOTKEY, code, 0);
    }
    Sleep(1);
  }
  KeyPollRunning = 0;
  return 0;
}

BOOL KeyHeldLong(int vk, int repeatPolls) {
  int limit = LastLongKey == vk ? repeatPolls : LONG_PRESS_POLLS;
  int n = 0;
  while (KeyDown(vk)) {
    n++;
    if (n >= limit) {
      LastLongKey = (short)vk;
      return TRUE;
    }
    Sleep(1);
  }
  LastLongKey = 0;
  return FALSE;
}

int HotkeyToKey(const MSG& msg) {
  if (msg.message != WM_HOTKEY) return 0;
  int key = (int)msg.wParam;
  if (key == HOTKEY_HOME) key = VK_LWIN;
  HWND fg = GetForegroundWindow();
  if (fg != MainWindow) FlushKeyMessages(fg);
  return key;
}

void FlushHotkeys() {
  MSG msg;
  while (PeekMessageW(&msg, MainWindow, WM_HOTKEY, WM_HOTKEY, PM_REMOVE)) {
  }
  while (PeekMessageW(&msg, MainWindow, 40000, 40000, PM_REMOVE)) {
  }
}

void FlushKeyMessages(HWND window) {
  MSG msg;
  while (PeekMessageW(&msg, window, WM_KEYDOWN, WM_KEYUP, PM_REMOVE)) {
  }
}

void WaitKeyRelease(int vk) {
  while (KeyDown(vk)) Sleep(1);
}

static void KeyInput(INPUT* input, int vk, BOOL up) {
  INPUT blank = {0};
  *input = blank;
  input->type = INPUT_KEYBOARD;
  input->ki.wVk = (WORD)vk;
  input->ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  input->ki.time = 0;
}

BOOL SendKeyTap(int watchVk, int vk) {
  // The grab's VK_RWIN is let go around the tap so that it reaches the
  // application.
  INPUT inputs[4];
  KeyInput(&inputs[0], VK_RWIN, TRUE);
  KeyInput(&inputs[1], vk, FALSE);
  KeyInput(&inputs[2], vk, TRUE);
  KeyInput(&inputs[3], VK_RWIN, FALSE);
  SendInput(4, inputs, sizeof(INPUT));
  return KeyHeldLong(watchVk, 8);
}

void SendCtrlKey(int vk) {
  INPUT inputs[8];
  int n = 0;
  if (KeysGrabbed) KeyInput(&inputs[n++], VK_RWIN, TRUE);
  if (KeyDown(VK_SHIFT)) {
    // Shift is let go for the chord and pressed again after it.
    KeyInput(&inputs[n++], VK_SHIFT, TRUE);
    KeyInput(&inputs[n++], VK_CONTROL, FALSE);
    KeyInput(&inputs[n++], vk, FALSE);
    KeyInput(&inputs[n++], vk, TRUE);
    KeyInput(&inputs[n++], VK_CONTROL, TRUE);
    KeyInput(&inputs[n++], VK_SHIFT, FALSE);
  } else {
    KeyInput(&inputs[n++], VK_CONTROL, FALSE);
    KeyInput(&inputs[n++], vk, FALSE);
    KeyInput(&inputs[n++], vk, TRUE);
    KeyInput(&inputs[n++], VK_CONTROL, TRUE);
    KeyInput(&inputs[n++], VK_SHIFT, FALSE);
    KeyInput(&inputs[n++], VK_SHIFT, TRUE);
  }
  if (KeysGrabbed) KeyInput(&inputs[n++], VK_RWIN, FALSE);
  SendInput(n, inputs, sizeof(INPUT));
}

void ReplayKey(int vk) {
  BOOL shift = KeyDown(VK_SHIFT);
  if (shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  BOOL grabbed = KeysGrabbed;
  if (grabbed) ReleaseKeys();
  if (KeyDown(vk)) {
    // Only the press: the physical release ends it.
    keybd_event((BYTE)vk, 0, KEYEVENTF_SILENT, 0);
    WaitKeyRelease(vk);
  } else {
    keybd_event((BYTE)vk, 0, KEYEVENTF_SILENT, 0);
    keybd_event((BYTE)vk, 0, KEYEVENTF_KEYUP, 0);
  }
  if (shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_SILENT, 0);
  if (grabbed) GrabKeys();
}

BOOL IsShortPress(int vk) {
  SetTrayIcon(IDI_END_HELD, TRUE);
  int n = 0;
  while (KeyDown(vk)) {
    n++;
    if (n > LONG_PRESS_POLLS) {
      SetTrayIcon(IDI_END_LONG, TRUE);
      WaitKeyRelease(vk);
      break;
    }
    Sleep(1);
  }
  FlushHotkeys();
  SetTrayIcon(IDI_END_HELD, FALSE);
  if (n < LONG_PRESS_POLLS) return TRUE;

  // A long press belongs to the phone application: hand it End for one
  // press and take the key back.
  if (KeyDown(VK_SHIFT)) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  GiveEndKeyTo(FindWindowW(TEXT("MSCProg"), NULL));
  ReplayKey(vk);
  GiveEndKeyTo(MainWindow);
  return FALSE;
}

void GiveEndKeyTo(HWND window) {
  UnregisterHotKey(MainWindow, HOTKEY_END);
  UnregisterFunc1(MOD_KEYUP, VK_F4);
  // Without a window the key is left free: a registration for no window
  // would be a thread hotkey that nobody reads, and End would be dead.
  if (window == NULL) return;
  RegisterHotKey(window, window == MainWindow ? HOTKEY_END : PHONE_END_HOTKEY, MOD_KEYUP, VK_F4);
}

// A system popup menu reads the keys itself: the key grab is let go for it
// and a held Shift released, and both are given back after it (Shift
// pressed again silently), so the application sees the Shift it had.
int TrackMenuOutsideGrab(HMENU menu, UINT flags, int x, int y, HWND owner) {
  BOOL shift = KeyDown(VK_SHIFT);
  ReleaseKeys();
  if (shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  int id = menu != NULL ? (int)TrackPopupMenuEx(menu, flags, x, y, owner, NULL) : 0;
  if (shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_SILENT, 0);
  GrabKeys();
  return id;
}
