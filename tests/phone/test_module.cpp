// A stand-in for the program module: built like the real one (with
// phone/module_entry.cpp) but with a WinMain that only makes Halyard's
// window, so the phone's start of \Program Files\Halyard\halyard.exe can be
// tested on its own.
#include <windows.h>

static int starts = 0;  // private to each loaded copy

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPWSTR cmdLine, int show) {
  ++starts;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = TEXT("QELVO_HALYARD");
  RegisterClassW(&wc);
  WCHAR title[64];
  wsprintfW(title, TEXT("module start %d show %d"), starts, show);
  CreateWindowExW(0, TEXT("QELVO_HALYARD"), title, WS_POPUP, 0, 0, 0, 0, NULL, NULL, instance, NULL);
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
