// The process-wide values shared by the subsystems (declared in halyard.h).
// The phone loads a private copy of the module for every process, so each
// process starts with these initial values.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"

// Start-up.
StartupArgsRecord StartupArgs = {NULL, NULL, NULL, 0};

// Main window and the per-dispatch resources.
HWND MainWindow = NULL;
HDC WindowDC = NULL;
HDC ScreenDC = NULL;
HWND PreviousForeground = NULL;
FontSetRecord* FontSet = NULL;
AlphaBlendFunc AlphaBlendProc = NULL;
CaptionStateRecord CaptionState = {0, 0, 0, 0};

// Settings, with the values that apply before the first load.
SettingsRecord Settings = {30, 1, 1, 1, 0, 0, FONT_SMALL};

// Keys and key modes.
int KeysGrabbed = 0;
int KeyModeActive = 0;
int TextMode = 0;

// Screen measures; zero until the first GetBarBackground.
ScreenMetricsRecord ScreenMetrics = {0, 0, 0};

// The folder walk in progress, if any.
BrowseState* CurrentBrowse = NULL;
