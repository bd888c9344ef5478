// The power menu of the Start menu's power cell: lock the keypad, restart,
// shut down, or end the program. The three drastic choices ask first.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "res/resource.h"
#include "startmenu/startmenu.h"

#define ID_LOCK_KEYPAD 1
#define ID_RESTART 2
#define ID_SHUTDOWN 3
#define ID_TERMINATE 4

// Menu texts from the string table hold at most 75 characters.
#define MENU_TEXT_LENGTH 76

static void AddStringItem(HMENU menu, UINT id, UINT stringId) {
  WCHAR text[MENU_TEXT_LENGTH];
  text[0] = 0;
  LoadStringW(StartupArgs.instance, stringId, text, MENU_TEXT_LENGTH);
  AppendMenuW(menu, MF_STRING, id, text);
}

static BOOL Confirm(HWND owner, LPCWSTR title, LPCWSTR question) {
  ReleaseKeys();
  return ShowMessageBox(owner, title, question, TEXT("YES"), TEXT("NO"), TRUE, 0) == ANSWER_FIRST;
}

// The Start menu and the bar go before anything drastic happens.
static void CloseStartMenuAndBar(StartMenuState* state) {
  if (state->window != NULL) DestroyWindow(state->window);
  state->window = NULL;
  HideMainWindow();
}

int ShowPowerMenu() {
  StartMenuState* state = CurrentStartMenu;
  if (state == NULL) return 0;

  HMENU menu = CreatePopupMenu();
  AddStringItem(menu, ID_LOCK_KEYPAD, IDS_LOCK_KEYPAD);
  AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
  AddStringItem(menu, ID_RESTART, IDS_RESTART);
  AddStringItem(menu, ID_SHUTDOWN, IDS_SHUTDOWN);
  AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
  AddStringItem(menu, ID_TERMINATE, IDS_TERMINATE);

  int h = ScreenMetrics.barHeight;
  int s = h / 5;
  int id = TrackMenuOutsideGrab(menu, TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_RIGHTALIGN,
                                state->windowWidth - s, state->windowTop + 6 * h + 11,
                                state->window);
  DestroyMenu(menu);

  switch (id) {
    case ID_LOCK_KEYPAD:
      CloseStartMenuAndBar(state);
      ReleaseKeys();
      // The lock starts from the home screen.
      SetForegroundWindow(GetDesktopWindow());
      PostMessageW(MainWindow, LockMessage, 1004, 0);
      return ID_LOCK_KEYPAD;
    case ID_RESTART:
      if (!Confirm(state->window, TEXT("Halyard Softreset"), TEXT("Reboot The Phone Now ?"))) break;
      CloseStartMenuAndBar(state);
      DestroyWindow(MainWindow);
      SetForegroundWindow(GetDesktopWindow());
      Sleep(200);
      RestartPhone();
      return ID_RESTART;
    case ID_SHUTDOWN:
      if (!Confirm(state->window, TEXT("Halyard Shutdown"), TEXT("Shutdown The Phone Now ?"))) break;
      CloseStartMenuAndBar(state);
      DestroyWindow(MainWindow);
      SetForegroundWindow(GetDesktopWindow());
      ShutdownPhone();
      return ID_SHUTDOWN;
    case ID_TERMINATE:
      if (!Confirm(state->window, TEXT("Halyard"), TEXT("Terminate The Halyard Now ?"))) break;
      CloseStartMenuAndBar(state);
      // The message loop ends once the main window is gone, and the
      // program with it.
      DestroyWindow(MainWindow);
      SetForegroundWindow(GetDesktopWindow());
      return ID_TERMINATE;
    default:
      return 0;
  }
  // A question that was not confirmed: back to the Start menu.
  GrabKeys();
  return 0;
}
