// The key lock and power save, and the idle watcher that arms the lock by
// itself. Both ways of locking end in LockMessage, which the message loop
// hands to LockKeypad on the main window's thread.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"

static const WCHAR BacklightKey[] = TEXT("ControlPanel\\Backlight");
static const WCHAR BatteryTimeout[] = TEXT("BatteryTimeout");
static const WCHAR AcTimeout[] = TEXT("ACTimeout");

// The key whose press and release make the phone lock its keypad.
#define VK_KEYLOCK 0xC6
// The backlight timeouts while the phone is locked: 1 second to settle,
// then off for good.
#define BACKLIGHT_SETTLE 1
#define BACKLIGHT_OFF 0xFFFFFFFF

// The two backlight timeouts as they were before the lock. A value that
// could not be read has no saved value: it is left as it is for the whole
// lock, since writing the power-saving value into it would leave nothing to
// put back and the backlight would stay off after the lock.
struct SavedBacklight {
  BOOL haveBattery;
  BOOL haveAc;
  DWORD battery;
  DWORD ac;
};

static BOOL ReadBacklightValue(LPCWSTR name, DWORD& value) {
  HKEY key = NULL;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, BacklightKey, 0, KEY_READ, &key) != ERROR_SUCCESS ||
      key == NULL)
    return FALSE;
  return ReadOpenKeyValue(key, name, value);
}

static void WriteLockBacklight(const SavedBacklight& saved, DWORD value) {
  if (saved.haveBattery) WriteBacklightDword(BatteryTimeout, value);
  if (saved.haveAc) WriteBacklightDword(AcTimeout, value);
}

static void RestoreBacklight(const SavedBacklight& saved) {
  if (saved.haveBattery) WriteBacklightDword(BatteryTimeout, saved.battery);
  if (saved.haveAc) WriteBacklightDword(AcTimeout, saved.ac);
}

static void InjectLockKey() {
  keybd_event(VK_KEYLOCK, 0, KEYEVENTF_SILENT, 0);
  keybd_event(VK_KEYLOCK, 0, KEYEVENTF_KEYUP, 0);
}

void LockKeypad() {
  if (LoadPowerSave() == 0) {
    InjectLockKey();
    return;
  }

  // No key may reach the phone while the lock settles.
  EnableHardwareKeyboard(FALSE);

  SavedBacklight saved = {FALSE, FALSE, 0, 0};
  saved.haveBattery = ReadBacklightValue(BatteryTimeout, saved.battery);
  saved.haveAc = ReadBacklightValue(AcTimeout, saved.ac);

  WriteLockBacklight(saved, BACKLIGHT_SETTLE);
  InjectLockKey();

  // Arming messages that come while the lock settles would only start a
  // watcher for a phone that is locked already.
  Sleep(1000);
  MSG msg;
  while (PeekMessageW(&msg, MainWindow, IdleArmMessage, IdleArmMessage, PM_REMOVE)) {
  }
  Sleep(1000);

  HWND lockWindow = GetForegroundWindow();
  EnableHardwareKeyboard(TRUE);

  // The phone's own user interface keeps the processor while we wait.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
  BOOL dim = TRUE;
  BOOL restored = FALSE;
  for (;;) {
    if (dim) {
      WriteLockBacklight(saved, BACKLIGHT_OFF);
      Sleep(1000);
    }
    Sleep(1000);
    dim = FALSE;
    HWND front = GetForegroundWindow();
    if (front == GetDesktopWindow()) break;
    // The program is ending (its main window was destroyed from outside):
    // the backlight goes back now, not when the phone is unlocked.
    if (!IsWindow(MainWindow)) break;
    if (front != lockWindow) {
      // Another window is in front (an incoming call): the user needs the
      // light while it is there.
      RestoreBacklight(saved);
      restored = TRUE;
    } else {
      // Back at the locked state: dark again one pass later.
      dim = restored;
      restored = FALSE;
    }
  }
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  RestoreBacklight(saved);
}

// Any of the keys 8 to 189 down counts as key activity.
static BOOL AnyKeyDown() {
  for (int vk = 0x08; vk <= 0xBD; vk++) {
    if (GetAsyncKeyState(vk) & 0xFFFF) return TRUE;
  }
  return FALSE;
}

DWORD WINAPI IdleWatcherThread(LPVOID parameter) {
  HWND startWindow = GetForegroundWindow();
  DWORD last = GetTickCount();
  for (;;) {
    if (AnyKeyDown()) last = GetTickCount();
    // The idle time in unsigned 32-bit arithmetic, as the tick count wraps:
    // comparing the sum last + limit instead would lock at once whenever
    // that sum passes 2^32 before the tick count does.
    DWORD idle = GetTickCount() - last;
    if (idle > (DWORD)Settings.autoKeyLockSeconds * 1000) {
      PostMessageW(MainWindow, LockMessage, 1004, 0);
      break;
    }
    Sleep(10);
    if (GetForegroundWindow() != startWindow || IdleWatcherHandle == NULL) break;
  }
  // Cleared so that the message loop may start a new watcher.
  HANDLE self = IdleWatcherHandle;
  IdleWatcherHandle = NULL;
  if (self != NULL) CloseHandle(self);
  return 0;
}
