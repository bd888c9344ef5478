// The plugin host and its pages. Every page is a function with one calling
// convention: it paints into the surface it is given and answers with a
// result code; the host owns every window, surface, transition and key.
#pragma once
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"

// Event classes (eventClass) of the page protocol.
#define PAGE_EVENT_SHOW 0    // the page has just become current: draw it
#define PAGE_EVENT_KEY 1     // a navigation key (keyEvent below)
#define PAGE_EVENT_TICK 15   // idle tick, about every 50 ms
#define PAGE_EVENT_CLOSE 255 // being left or the host closes; no surface

// Key events (keyEvent) of PAGE_EVENT_KEY.
#define PAGE_KEY_UP 16
#define PAGE_KEY_DOWN 17
#define PAGE_KEY_LEFT 18
#define PAGE_KEY_RIGHT 19
#define PAGE_KEY_ACTION 21

// Results of a page.
#define PAGE_REDRAW 0  // new content: compose and show it
#define PAGE_KEEP 1    // nothing to show
#define PAGE_EXIT 15   // close the host (honoured for keys and ticks)

// Modes of PluginStep besides the key events 16...21.
#define STEP_OPEN 0
#define STEP_PREVIOUS 1
#define STEP_NEXT 2
#define STEP_TICK 3

#define PLUGIN_PAGE_COUNT 4
#define PLUGIN_TITLE_LENGTH 16

// One run of the host, owned by its modal loop; CurrentPlugin points at it
// while the loop runs (NULL otherwise).
struct PluginState {
  int page;
  int pendingPage;             // the page of the next page change; -1 before the first
  DrawSurface composeSurface;  // the framed window's picture
  DrawSurface pageSurface;     // the page's picture, fresh for every step
  DrawSurface frameSurface;    // the framed window's background, once per run
  RECT pageRect;               // (0, 0, 8h, 6h)
  RECT innerRect;              // (1, 1, 8h - 1, 6h): the page picture's size
  WCHAR title[PLUGIN_TITLE_LENGTH];
};
extern PluginState* CurrentPlugin;

// (surface, rect = (0, 0, page width, page height), barHeight = bar height
// & 0xFF, eventClass, keyEvent) -> PAGE_REDRAW, PAGE_KEEP or PAGE_EXIT.
typedef int (*PluginPageFunc)(DrawSurface* surface, const RECT* rect, int barHeight,
                              int eventClass, int keyEvent);

// ---------------------------------------------------------------- host (host.cpp)
// One step of the current run. mode: STEP_OPEN, STEP_PREVIOUS, STEP_NEXT,
// STEP_TICK or a key event. FALSE when the page answered PAGE_EXIT.
BOOL PluginStep(DrawSurface* barSurface, int mode);
// The page function of CurrentPlugin->page; PAGE_EXIT for a page outside 0...3.
int DispatchPluginPage(DrawSurface* surface, const RECT* rect, int barHeight, int eventClass,
                       int keyEvent);
// Composes the framed window and shows it with the transition of mode.
void ComposePluginPage(int mode);
// Makes CurrentPlugin->frameSurface.
void BuildPluginFrame();
// The title of CurrentPlugin->page (an index outside 0...3 counts as 0).
void SetPluginTitle();

// ---------------------------------------------------------------- pages
// Resources (resources.cpp). ResourceRefreshTicks counts the page's idle
// ticks; the Clock page sets it back to 0 whenever it draws.
extern int ResourceRefreshTicks;
#define RESOURCE_REFRESH_TICK 90
int ResourcesPage(DrawSurface* surface, const RECT* rect, int barHeight, int eventClass,
                  int keyEvent);
// What the page shows, read afresh from the device and the settings.
#define RESOURCE_TEXT_LENGTH 64
struct ResourceTexts {
  int batteryPercent;  // for the gauge; no reading counts as 0
  float memoryUsed;    // per cent, for the gauge
  WCHAR batteryText[RESOURCE_TEXT_LENGTH];
  WCHAR sourceText[RESOURCE_TEXT_LENGTH];
  WCHAR temperatureText[RESOURCE_TEXT_LENGTH];
  WCHAR memoryText[RESOURCE_TEXT_LENGTH];
  WCHAR kilobytesText[RESOURCE_TEXT_LENGTH];
};
void ReadResourceTexts(ResourceTexts* texts);
// A glossy gauge filling rect, percent (0...100) full; shared with the
// Volume Control page.
void DrawGauge(DrawSurface* surface, const RECT* rect, float percent);

// Volume Control (volume.cpp).
int VolumePage(DrawSurface* surface, const RECT* rect, int barHeight, int eventClass,
               int keyEvent);

// About (about.cpp). The tops of its five text rows below the page's top.
#define ABOUT_ROWS 5
void AboutRowTops(int barHeight, int tops[ABOUT_ROWS]);
// "Version %s" and "Build [%s]" from the settings "Version" and "Version
// Build"; buffers of ABOUT_TEXT_LENGTH characters.
#define ABOUT_TEXT_LENGTH (MAX_PATH + 16)
void ReadAboutVersionTexts(WCHAR* versionText, WCHAR* buildText);
int AboutPage(DrawSurface* surface, const RECT* rect, int barHeight, int eventClass,
              int keyEvent);

// Clock (clock.cpp). LastClockSecond: the wSecond of the page's last call.
extern int LastClockSecond;
int ClockPage(DrawSurface* surface, const RECT* rect, int barHeight, int eventClass,
              int keyEvent);

// Selects font index (0...3) of FontSet into the surface; nothing without
// a FontSet.
void SelectPluginFont(DrawSurface* surface, int index);
