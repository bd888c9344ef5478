// The plugin host: the framed window above the main bar that shows one of
// the four information pages. It is a modal loop on the main window's
// thread; the soft keys page through the pages with a slide, the
// navigation keys go to the page, and the page gets an idle tick about
// every 50 ms.
//
// Geometry, with h the bar height and b = h / 5: the framed window is
// (8h + 2b) x 7h, centred directly above the bar; its top strip holds the
// title and the page frame below it is 8h x 6h.
#include <windows.h>
#include <cesys.h>
#include <math.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "plugins/plugins.h"

PluginState* CurrentPlugin = NULL;

static const PluginPageFunc PluginPages[PLUGIN_PAGE_COUNT] = {
    ResourcesPage,  // PAGE_RESOURCES
    VolumePage,     // PAGE_VOLUME
    AboutPage,      // PAGE_ABOUT
    ClockPage,      // PAGE_CLOCK
};

static LPCWSTR const PluginTitles[PLUGIN_PAGE_COUNT] = {
    TEXT("Resources"),
    TEXT("Volume Control"),
    TEXT("About"),
    TEXT("Clock"),
};

// ---------------------------------------------------------------- geometry

static int BarHeight() { return ScreenMetrics.barHeight; }
static int FrameBorder() { return BarHeight() / 5; }
static int FrameWidth() { return 8 * BarHeight() + 2 * FrameBorder(); }
static int FrameHeight() { return 7 * BarHeight(); }
// Where the framed window stands on the screen.
static int FrameLeft() { return (ScreenMetrics.screenWidth - FrameWidth()) / 2; }
static int FrameTop() { return ScreenMetrics.screenHeight - FrameHeight() - BarHeight(); }
static int PageWidth() { return CurrentPlugin->innerRect.right - CurrentPlugin->innerRect.left; }
static int PageHeight() { return CurrentPlugin->innerRect.bottom - CurrentPlugin->innerRect.top; }

void SelectPluginFont(DrawSurface* surface, int index) {
  if (FontSet != NULL && surface->dc != NULL) SelectObject(surface->dc, FontSet->font[index]);
}

// The caption line, drawn afresh and copied to the bar's place on screen:
// it shows "Prev", "Plugins" and "Next" while the host runs.
static void RefreshMainBar(DrawSurface* barSurface) {
  DrawCaption(barSurface);
  BitBlt(ScreenDC, 0, ScreenMetrics.screenHeight - BarHeight(), ScreenMetrics.screenWidth,
         BarHeight(), barSurface->dc, 0, 0, SRCCOPY);
}

static void ClosePage() {
  DispatchPluginPage(NULL, NULL, BarHeight() & 0xFF, PAGE_EVENT_CLOSE, 0);
}

// ---------------------------------------------------------------- the page protocol

int DispatchPluginPage(DrawSurface* surface, const RECT* rect, int barHeight, int eventClass,
                       int keyEvent) {
  int page = CurrentPlugin->page;
  if (page < 0 || page >= PLUGIN_PAGE_COUNT) return PAGE_EXIT;
  return PluginPages[page](surface, rect, barHeight, eventClass, keyEvent);
}

void SetPluginTitle() {
  int page = CurrentPlugin->page;
  if (page < 0 || page >= PLUGIN_PAGE_COUNT) page = 0;
  lstrcpynW(CurrentPlugin->title, PluginTitles[page], PLUGIN_TITLE_LENGTH);
}

void BuildPluginFrame() {
  PluginState* state = CurrentPlugin;
  int width = FrameWidth();
  int height = FrameHeight();
  CreateDrawSurface(ScreenDC, width, height, &state->frameSurface);
  DrawSurface scratch;
  CreateDrawSurface(ScreenDC, width, height, &scratch);

  RECT all = {0, 0, width, height};
  FillRect(scratch.dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
  RECT inside = {1, 1, width - 1, height};
  FillGradient(&scratch, &inside, SysColor(COLOR_MENU), SysColor(COLOR_BTNFACE),
               GRADIENT_FILL_RECT_V);
  // A faint image of what was on screen when the host opened; opaque where
  // the platform cannot blend.
  if (AlphaBlendProc != NULL) {
    BlendBlt(scratch.dc, 2, 2, width - 4, height - 2, ScreenDC,
             ScreenMetrics.screenWidth / 2 - width / 2 + 2, FrameTop() + 2, 90);
  }
  BitBlt(state->frameSurface.dc, 0, 0, width, height, scratch.dc, 0, 0, SRCCOPY);
  DeleteDrawSurface(&scratch);
}

void ComposePluginPage(int mode) {
  PluginState* state = CurrentPlugin;
  int h = BarHeight();
  int b = FrameBorder();
  int width = FrameWidth();
  int height = FrameHeight();
  int left = FrameLeft();
  int top = FrameTop();
  int screenHeight = ScreenMetrics.screenHeight;
  HDC compose = state->composeSurface.dc;

  SelectPluginFont(&state->composeSurface, 3);
  BitBlt(compose, 0, 0, width, height, state->frameSurface.dc, 0, 0, SRCCOPY);
  RECT titleRect = {b, 0, b + 8 * h, h};
  DrawShadowText(&state->composeSurface, state->title, &titleRect, 0x00000000, TEXT_SHADOWED,
                 LAYOUT_CENTRE);
  RECT pageFrame = {b, h, b + 8 * h, 7 * h};
  FillRect(compose, &pageFrame, GetSysColorBrush(COLOR_WINDOWFRAME));
  BitBlt(compose, b + 1, h + 1, PageWidth(), PageHeight(), state->pageSurface.dc, 0, 0, SRCCOPY);

  if (mode == STEP_OPEN) {
    if (LoadFadeAnimation()) {
      for (int i = 0; i <= 6; i++) {
        BlendBlt(ScreenDC, left, top, width, height, compose, 0, 0, i * 30);
        Sleep(2);
      }
    } else {
      // The window rises from behind the bar, its top rows first.
      float f = (float)height * 0.02f;
      for (int i = 0; i < 50; i++) {
        int rows = (int)floorf((float)i * f);
        if (rows > 0) {
          BitBlt(ScreenDC, left, screenHeight - rows - h, width, rows, compose, 0, 0, SRCCOPY);
        }
        Sleep(1);
      }
    }
  } else if (mode == STEP_PREVIOUS || mode == STEP_NEXT) {
    // Only the page body slides; the title changes with the final copy.
    int x0 = (ScreenMetrics.screenWidth - 8 * h) / 2;
    float g = (float)(8 * h) * 0.02f;
    for (int i = 0; i < 50; i++) {
      int d = (short)(int)floorf((float)i * g);
      if (d - 1 > 0) {
        if (mode == STEP_NEXT) {
          // In from the left edge of the frame, the page's right part first.
          BitBlt(ScreenDC, x0 + 1, screenHeight - 7 * h, d - 1, 6 * h, compose, b + 8 * h - d, h,
                 SRCCOPY);
        } else {
          // In from the right edge, the page's left part first.
          BitBlt(ScreenDC, x0 + 8 * h - d, screenHeight - 7 * h, d - 1, 6 * h, compose, b + 1, h,
                 SRCCOPY);
        }
      }
      Sleep(5);
    }
  }
  BitBlt(ScreenDC, left, top, width, height, compose, 0, 0, SRCCOPY);
}

BOOL PluginStep(DrawSurface* barSurface, int mode) {
  PluginState* state = CurrentPlugin;
  RefreshMainBar(barSurface);

  int eventClass;
  int keyEvent = 0;
  if (mode == STEP_OPEN || mode == STEP_PREVIOUS || mode == STEP_NEXT) {
    if (state->pendingPage == -1) {
      state->pendingPage = state->page;
    } else {
      ClosePage();
      state->page = state->pendingPage;
    }
    SetPluginTitle();
    eventClass = PAGE_EVENT_SHOW;
  } else if (mode >= PAGE_KEY_UP && mode <= PAGE_KEY_ACTION) {
    eventClass = PAGE_EVENT_KEY;
    keyEvent = mode;
  } else if (mode == STEP_TICK) {
    eventClass = PAGE_EVENT_TICK;
  } else {
    return TRUE;
  }

  // A fresh picture for every call, starting with the host's background.
  CreateDrawSurface(ScreenDC, PageWidth(), PageHeight(), &state->pageSurface);
  SelectPluginFont(&state->pageSurface, 1);
  RECT rect = {0, 0, PageWidth(), PageHeight()};
  FillGradient(&state->pageSurface, &rect, SysColor(COLOR_BTNFACE), SysColor(COLOR_MENU),
               GRADIENT_FILL_RECT_V);

  int result =
      DispatchPluginPage(&state->pageSurface, &rect, BarHeight() & 0xFF, eventClass, keyEvent);
  if (result == PAGE_REDRAW || eventClass == PAGE_EVENT_SHOW) ComposePluginPage(mode);

  DeleteDrawSurface(&state->pageSurface);
  return result != PAGE_EXIT;
}

// ---------------------------------------------------------------- the modal loop

// The navigation keys and their keypad twins; 0 for any other key.
static int PageKeyOf(int key) {
  switch (key) {
    case VK_UP:
    case '2':
      return PAGE_KEY_UP;
    case VK_DOWN:
    case '8':
      return PAGE_KEY_DOWN;
    case VK_LEFT:
    case '4':
      return PAGE_KEY_LEFT;
    case VK_RIGHT:
    case '6':
      return PAGE_KEY_RIGHT;
    case VK_RETURN:
    case '5':
      return PAGE_KEY_ACTION;
  }
  return 0;
}

BOOL RunPluginHost(DrawSurface* barSurface, int key, int page) {
  PluginState state = {0};
  state.page = page;
  state.pendingPage = -1;
  CurrentPlugin = &state;
  SetCaptionFlag(1, CAPTION_PLUGIN);

  int h = BarHeight();
  SetRect(&state.pageRect, 0, 0, 8 * h, 6 * h);
  SetRect(&state.innerRect, 1, 1, 8 * h - 1, 6 * h);
  BuildPluginFrame();
  CreateDrawSurface(ScreenDC, FrameWidth(), FrameHeight(), &state.composeSurface);
  if (state.composeSurface.dc != NULL) SetBkMode(state.composeSurface.dc, TRANSPARENT);

  // The main window covers the bottom 8h rows; the host draws straight
  // onto the screen over it.
  SetWindowPos(MainWindow, HWND_TOPMOST, 0, ScreenMetrics.screenHeight - 8 * h,
               ScreenMetrics.screenWidth, 8 * h, SWP_SHOWWINDOW | SWP_FRAMECHANGED);

  SetPluginTitle();
  PluginStep(barSurface, STEP_OPEN);
  WaitKeyRelease(key);
  FlushHotkeys();

  BOOL running = TRUE;
  BOOL homeOrEnd = FALSE;
  int endKey = 0;
  while (KeysGrabbed && running) {
    RefreshMainBar(barSurface);
    FlushKeyMessages(MainWindow);
    Sleep(50);
    if (GetForegroundWindow() != MainWindow) {
      ShowBarWindow();
      break;
    }

    MSG msg;
    if (!PeekMessageW(&msg, MainWindow, WM_HOTKEY, WM_HOTKEY, PM_REMOVE)) {
      if (!PluginStep(barSurface, STEP_TICK)) {
        ShowBarWindow();
        running = FALSE;
      }
      continue;
    }

    int k = HotkeyToKey(msg);
    int pageKey = PageKeyOf(k);
    if (k == 0) {
      // Not a key: nothing.
    } else if (k == VK_LWIN || k == VK_F4) {
      ShowBarWindow();
      WaitKeyRelease(k);
      SetCaptionFlag(0, CAPTION_PLUGIN);
      FlushHotkeys();
      ClosePage();
      homeOrEnd = TRUE;
      running = FALSE;
    } else if (k == VK_F1) {
      state.pendingPage = state.page == 0 ? PLUGIN_PAGE_COUNT - 1 : state.page - 1;
      PluginStep(barSurface, STEP_PREVIOUS);
      WaitKeyRelease(k);
      FlushHotkeys();
    } else if (k == VK_F2) {
      state.pendingPage = state.page == PLUGIN_PAGE_COUNT - 1 ? 0 : state.page + 1;
      PluginStep(barSurface, STEP_NEXT);
      WaitKeyRelease(k);
      FlushHotkeys();
    } else if (k == VK_F6 || k == VK_F7) {
      // The phone's volume keys: 8 points here, plus the page's own step
      // when the Volume Control page is already shown.
      ChangeVolume(k == VK_F6 ? 8 : -8);
      if (state.page == PAGE_VOLUME) {
        PluginStep(barSurface, k == VK_F6 ? PAGE_KEY_RIGHT : PAGE_KEY_LEFT);
      } else {
        state.pendingPage = PAGE_VOLUME;
        PluginStep(barSurface, k == VK_F6 ? STEP_PREVIOUS : STEP_NEXT);
      }
    } else if (pageKey != 0) {
      if (!PluginStep(barSurface, pageKey)) {
        ShowBarWindow();
        endKey = k;
        running = FALSE;
      } else {
        KeyHeldLong(k, 8);
        FlushHotkeys();
      }
    } else {
      // Any other key closes the host and leaves the bar running.
      ShowBarWindow();
      ClosePage();
      endKey = k;
      running = FALSE;
    }
  }

  DeleteDrawSurface(&state.composeSurface);
  DeleteDrawSurface(&state.frameSurface);
  SetCaptionFlag(0, CAPTION_PLUGIN);
  CurrentPlugin = NULL;
  if (homeOrEnd) return FALSE;

  if (endKey != 0) WaitKeyRelease(endKey);
  FlushHotkeys();
  SetWindowPos(MainWindow, HWND_TOPMOST, 0, ScreenMetrics.screenHeight - h,
               ScreenMetrics.screenWidth, h, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  SetForegroundWindow(MainWindow);
  return TRUE;
}
