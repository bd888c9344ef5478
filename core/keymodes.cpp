// The two key modes that the toolbar's buttons 4 and 5 (and the commands
// "-2p" and "-navigate") switch on: the navigation key mode turns the
// keypad into an editing pad, the text key mode into a multitap keyboard.
// Both keep the key grab while they run and hand every key they do not
// use to the application in front. The notification icon shows which
// mode runs.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "res/resource.h"

int UpperCase = 0;
int ShiftDown = 0;

// A key mode blocks on MainWindow's queue between keys; this timer wakes it
// now and then to see whether a phone window has come to the front (an
// incoming call), which ends the mode.
#define KEYMODE_WATCH_TIMER 0x4B4D  // "KM"
#define WATCH_MS 100

static BOOL ShiftIsDown() { return (GetAsyncKeyState(VK_SHIFT) & 0xFFFF) != 0; }

void UpdateModeIcon() {
  int icon = 0;
  if (SelectionActive) {
    icon = IDI_SELECT;
  } else if (KeyModeActive && TextMode == 0) {
    icon = ShiftDown ? IDI_NAVIGATE_SHIFT : IDI_NAVIGATE;
  } else if (KeyModeActive && TextMode == 1 && UpperCase) {
    icon = ShiftDown ? IDI_TEXT_UPPER_SHIFT : IDI_TEXT_UPPER;
  } else if (KeyModeActive && TextMode == 1) {
    icon = ShiftDown ? IDI_TEXT_LOWER_SHIFT : IDI_TEXT_LOWER;
  }
  if (icon != 0)
    SetTrayIcon(icon, TRUE);
  else
    SetTrayIcon(0, FALSE);
}

// The navigation key mode's key for a digit.
static int NavigationKey(int digit) {
  static const BYTE keys[10] = {
      VK_TAB,    // '0'
      VK_HOME,   // '1'
      VK_UP,     // '2'
      VK_PRIOR,  // '3' page up
      VK_LEFT,   // '4'
      VK_RETURN, // '5'
      VK_RIGHT,  // '6'
      VK_END,    // '7'
      VK_DOWN,   // '8'
      VK_NEXT,   // '9' page down
  };
  return keys[digit - '0'];
}

// Taps vk for as long as watchVk is held (after 150 polls, then every 8),
// then drops the repeats the key poll queued meanwhile: each would
// otherwise inject one more key after the release.
static void TapWhileHeld(int watchVk, int vk) {
  while (SendKeyTap(watchVk, vk)) {
  }
  FlushHotkeys();
}

// Star toggles once per press: a star held past the key poll's first
// repeat would otherwise toggle again with every repeat, and leave the
// latch or the case at random when it is let go. The icon shows the new
// state at once, while star is still down.
static void ReleaseStar() {
  ShiftDown = ShiftIsDown();
  UpdateModeIcon();
  WaitKeyRelease(VK_F8);
  FlushHotkeys();
}

void RunKeyMode() {
  WaitKeyRelease(VK_F3);
  GrabKeys();
  SetTimer(MainWindow, KEYMODE_WATCH_TIMER, WATCH_MS, NULL);
  BOOL leave = FALSE;
  while (!leave && KeysGrabbed && KeyModeActive) {
    ShiftDown = ShiftIsDown();
    UpdateModeIcon();
    if (IsPhoneForeground()) break;
    int key = 0;
    while (key == 0 && !leave) {
      MSG msg;
      BOOL got = GetMessageW(&msg, MainWindow, 0x10, WM_HOTKEY);
      if (got == 0 || got == -1) {
        leave = TRUE;  // MainWindow is gone
      } else {
        key = HotkeyToKey(msg);
        // The watch: the icon stays as it is, only the front is looked at.
        if (key == 0 && msg.message == WM_TIMER && IsPhoneForeground()) leave = TRUE;
      }
    }
    if (leave) break;
    ShiftDown = ShiftIsDown();
    if (key == VK_LWIN) {
      RunMainBar(0);
      // The bar's power menu can end the program.
      if (!IsWindow(MainWindow))
        leave = TRUE;
      else
        UpdateModeIcon();
      continue;
    }
    if (key == VK_F3) break;
    if (key == VK_F4) {
      // The toolbar's key-mode buttons can switch this mode over or off.
      if (IsShortPress(VK_F4))
        RunToolbar();
      else
        leave = TRUE;
      continue;
    }
    if (key == VK_F9) {
      TapWhileHeld(VK_F9, VK_SPACE);
      continue;
    }
    if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
      TapWhileHeld(key, key);
      continue;
    }
    if (TextMode == 0) {
      if (key == VK_F8) {
        // The navigation mode's Shift latch.
        if (ShiftIsDown())
          keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
        else
          keybd_event(VK_SHIFT, 0, KEYEVENTF_SILENT, 0);
        ReleaseStar();
        continue;
      }
      if (key >= '0' && key <= '9') {
        TapWhileHeld(key, NavigationKey(key));
        continue;
      }
    } else {
      if (key == VK_F8) {
        UpperCase = !UpperCase;
        ReleaseStar();
        continue;
      }
      if (key >= '0' && key <= '9') {
        RunMultitap(key);
        continue;
      }
    }
    // Action, Back, the soft keys, the volume keys: unchanged to the
    // application.
    ReplayKey(key);
  }
  if (IsWindow(MainWindow)) KillTimer(MainWindow, KEYMODE_WATCH_TIMER);
  if (ShiftIsDown()) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  ReleaseKeys();
  KeyModeActive = 0;
  UpdateModeIcon();
}
