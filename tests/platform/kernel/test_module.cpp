// A tiny program module: its global counts how often this copy was entered.
#include <windows.h>

static int timesEntered = 0;

extern "C" int PhoneModuleMain(HINSTANCE, LPWSTR cmdLine) {
  ++timesEntered;
  // "wait" keeps the process alive so that a second copy runs beside it.
  if (cmdLine && cmdLine[0] == u'w') Sleep(1000);
  return timesEntered * 100 + (cmdLine && cmdLine[0] ? 1 : 0);
}
