// The task popup's pictures: the button row, the list rows and the scroll
// bar composed on the popup's off-screen surface, the opening animation,
// the copy to the screen, and the repaint after an exposure.
#include <windows.h>
#include <cesys.h>
#include <math.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "tasks/tasks.h"

// The popup window lives across the build passes of one run; the window
// procedure asks for it to route background repaints.
HWND TaskPopup = NULL;

HWND TaskPopupWindow() { return TaskPopup; }

// ---------------------------------------------------------------- geometry

static int BarHeight() { return ScreenMetrics.barHeight; }
static int PopupWidth() { return CurrentTaskList->localRect.right; }
static int PopupHeight() { return CurrentTaskList->localRect.bottom; }
static BOOL HasRows() { return CurrentTaskList->rowCount > 0; }

// The x range of a button of the bottom row.
static void ButtonZone(int button, int* left, int* right) {
  int h = BarHeight();
  int w = PopupWidth();
  switch (button) {
    case 0:
      *left = 0;
      *right = h + 13;
      break;
    case 1:
      *left = h + 13;
      *right = HasRows() ? w - 2 * h : w;
      break;
    case 2:
      *left = w - 2 * h;
      *right = w - h;
      break;
    default:
      *left = w - h;
      *right = w;
      break;
  }
}

// The colours of the highlight: light at the top, deep at the bottom.
static COLORREF HighlightLight() { return MixColor(255, SysColor(COLOR_HIGHLIGHT), 200); }
static COLORREF HighlightDeep() { return MixColor(0, SysColor(COLOR_HIGHLIGHT), 150); }

// ---------------------------------------------------------------- the bar

// The caption line drawn afresh and copied to the main window.
void RefreshTaskBar(DrawSurface* bar) {
  if (bar == NULL) return;
  DrawCaption(bar);
  BitBlt(WindowDC, 0, 0, ScreenMetrics.screenWidth, BarHeight(), bar->dc, 0, 0, SRCCOPY);
}

static void RefreshMainBar() {
  if (CurrentTaskList != NULL) RefreshTaskBar(CurrentTaskList->barSurface);
}


// ---------------------------------------------------------------- composers

void DrawTaskButtons() {
  TaskListState* s = CurrentTaskList;
  DrawSurface* surface = &s->popupSurface;
  int h = BarHeight();
  int w = PopupWidth();
  int height = PopupHeight();
  int rowTop = height - h;

  RECT row = {1, rowTop, w - 1, height};
  FillGradient(surface, &row, SysColor(COLOR_MENU), SysColor(COLOR_BTNFACE), GRADIENT_FILL_RECT_V);

  // The focused zone: a frame-coloured line at each side that does not
  // touch the popup's own border, the highlight inside.
  BOOL lastOfRow = s->focusButton == 3 || (s->focusButton == 1 && !HasRows());
  RECT focus;
  ButtonZone(s->focusButton, (int*)&focus.left, (int*)&focus.right);
  focus.top = rowTop;
  focus.bottom = height;
  if (s->focusButton == 0) focus.left++;
  if (lastOfRow) focus.right--;
  FillRect(surface->dc, &focus, GetSysColorBrush(COLOR_WINDOWFRAME));
  if (s->focusButton != 0) focus.left++;
  if (!lastOfRow) focus.right--;
  if (s->busy) {
    FillGradient(surface, &focus, HighlightDeep(), HighlightLight(), GRADIENT_FILL_RECT_V);
  } else {
    FillGradient(surface, &focus, HighlightLight(), HighlightDeep(), GRADIENT_FILL_RECT_V);
  }

  // Embossed glyphs: the shadow one pixel right and down, then the face.
  int v = (h - 7) / 2;
  int buttons = HasRows() ? 4 : 2;
  for (int b = 0; b < buttons; b++) {
    int left, right;
    ButtonZone(b, &left, &right);
    BOOL focused = s->focusButton == b;
    COLORREF shadow = SysColor(focused ? COLOR_WINDOWTEXT : COLOR_HIGHLIGHTTEXT);
    COLORREF face = SysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    if (b >= 2) {
      int glyph = b == 3 ? 0 : (s->view == VIEW_APPLICATIONS ? 1 : 7);
      DrawPixelGlyph(surface, glyph, left + v + 2, rowTop + v + 1, shadow);
      DrawPixelGlyph(surface, glyph, left + v + 1, rowTop + v, face);
    } else {
      DrawPixelGlyph(surface, 6, right - 10, rowTop + v + 1, shadow);
      DrawPixelGlyph(surface, 6, right - 11, rowTop + v, face);
      DrawStripIcon(surface, b == 0 ? 8 : 7, left + 1, rowTop);
    }
  }

  int optionsLeft, optionsRight;
  ButtonZone(1, &optionsLeft, &optionsRight);
  RECT label = {2 * h + 14, rowTop, optionsRight, height};
  if (FontSet != NULL) SelectObject(surface->dc, FontSet->font[1]);
  DrawShadowText(surface, TEXT("Options"), &label,
                 SysColor(s->focusButton == 1 ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT),
                 TEXT_SHADOWED, DT_NOPREFIX | DT_VCENTER);
}

void DrawTaskRows() {
  TaskListState* s = CurrentTaskList;
  if (s->rowCount <= 0) return;
  DrawSurface* surface = &s->popupSurface;
  int h = BarHeight();
  int w = PopupWidth();
  int height = PopupHeight();

  // The line above the button row keeps the frame colour.
  RECT text = {h + 1, 1, w - 1, height - h - 1};
  FillGradient(surface, &text, SysColor(COLOR_MENU), SysColor(COLOR_BTNFACE), GRADIENT_FILL_RECT_H);
  RECT icons = {1, 1, h + 1, height - h - 1};
  FillGradient(surface, &icons, SysColor(COLOR_MENU), SysColor(COLOR_BTNFACE),
               GRADIENT_FILL_RECT_H);

  if (FontSet != NULL) SelectObject(surface->dc, FontSet->font[1]);
  int cxIcon = GetSystemMetrics(SM_CXSMICON);
  int cyIcon = GetSystemMetrics(SM_CYSMICON);
  int index = 0;  // of the row in the whole list
  int shown = 0;
  int highlighted = s->topRow + s->cursorRow;
  for (int e = 0; e < s->entryCount && shown < s->pageRows; e++) {
    TaskEntry* entry = s->entries[e];
    // Applications: a row per window of the entry; processes: one a entry.
    int rows = s->view == VIEW_APPLICATIONS ? entry->windowCount : 1;
    for (int wi = 0; wi < rows && shown < s->pageRows; wi++, index++) {
      if (index < s->topRow) continue;
      shown++;
      RECT rect = {1, (shown - 1) * h + 1, w - 1, shown * h + 1};
      COLORREF colour = entry->isProtected ? 0x757575 : 0x000000;
      if (index == highlighted) {
        s->selectedEntry = e;
        s->selectedWindow = s->view == VIEW_APPLICATIONS ? wi : -1;
        colour = SysColor(COLOR_HIGHLIGHTTEXT);
        FillGradient(surface, &rect, HighlightLight(), HighlightDeep(), GRADIENT_FILL_RECT_V);
      }
      RECT label = rect;
      label.left = h + h / 5;
      DrawShadowText(surface, entry->name, &label, colour, TEXT_SHADOWED,
                     DT_NOPREFIX | DT_VCENTER);
      if (entry->icon != NULL) {
        DrawIconEx(surface->dc, (h - cxIcon) / 2 + 1, rect.top + (h - cyIcon) / 2, entry->icon,
                   0, 0, 0, NULL, DI_NORMAL);
      } else {
        DrawStripIcon(surface, s->view == VIEW_APPLICATIONS ? 10 : 9, 1, rect.top);
      }
    }
  }
}

void DrawTaskScrollBar() {
  TaskListState* s = CurrentTaskList;
  if (s->rowCount <= s->pageRows) return;
  DrawSurface* surface = &s->popupSurface;
  int h = BarHeight();
  int w = PopupWidth();
  int height = PopupHeight();
  COLORREF caption = SysColor(COLOR_ACTIVECAPTION);
  COLORREF light = MixColor(255, caption, 120);
  COLORREF dark = MixColor(0, caption, 180);

  RECT track = {w - h / 4 - 1, 1, w - 1, height - h - 1};
  FillRect(surface->dc, &track, GetSysColorBrush(COLOR_WINDOWFRAME));
  track.left++;
  FillGradient(surface, &track, dark, light, GRADIENT_FILL_RECT_H);

  float scale = (float)(height - h - 2) / (float)s->rowCount;
  int thumbTop = 1 + (int)ceilf((float)s->topRow * scale);
  int thumbBottom = thumbTop + (int)floorf((float)s->pageRows * scale);
  RECT frame = {track.left, thumbTop - 1, w - 1, thumbBottom + 1};
  FillRect(surface->dc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
  RECT thumb = {track.left, thumbTop, w - 1, thumbBottom};
  FillGradient(surface, &thumb, light, dark, GRADIENT_FILL_RECT_H);
}

// ---------------------------------------------------------------- the popup on screen

static void OpeningAnimation() {
  TaskListState* s = CurrentTaskList;
  int left = s->popupRect.left;
  int top = s->popupRect.top;
  int bottom = s->popupRect.bottom;
  int width = PopupWidth();
  int height = PopupHeight();
  if (LoadFadeAnimation()) {
    for (int i = 0; i <= 6; i++) {
      BlendBlt(ScreenDC, left, top, width, height, s->popupSurface.dc, 0, 0, i * 30);
      Sleep(2);
    }
  } else {
    // Out of the main bar: the top rows of the popup rise from its bottom edge.
    float step = (float)height * 0.02f;
    for (int i = 0; i < 50; i++) {
      int rows = (int)floorf((float)i * step);
      BitBlt(ScreenDC, left, bottom - rows, width, rows, s->popupSurface.dc, 0, 0, SRCCOPY);
      Sleep(1);
    }
  }
}

void RedrawTaskPopup(int part) {
  TaskListState* s = CurrentTaskList;
  if (s == NULL) return;
  if (part == PART_ALL || part == PART_BUTTONS) DrawTaskButtons();
  if (part == PART_ALL || part == PART_LIST) DrawTaskRows();
  DrawTaskScrollBar();
  if (part == PART_ALL) OpeningAnimation();
  BitBlt(ScreenDC, s->popupRect.left, s->popupRect.top, PopupWidth(), PopupHeight(),
         s->popupSurface.dc, 0, 0, SRCCOPY);
  RefreshMainBar();
}

void RepaintTaskPopup() {
  TaskListState* s = CurrentTaskList;
  if (s == NULL || s->popupSurface.dc == NULL || !IsWindow(s->popupWindow)) return;
  HDC dc = GetDC(s->popupWindow);
  if (dc != NULL) {
    BitBlt(dc, 0, 0, PopupWidth(), PopupHeight(), s->popupSurface.dc, 0, 0, SRCCOPY);
    ReleaseDC(s->popupWindow, dc);
  }
  RefreshMainBar();
}

void CloseTaskPopup() {
  if (TaskPopup == NULL) return;
  // An action may have removed it already.
  if (IsWindow(TaskPopup)) {
    SetWindowPos(TaskPopup, HWND_TOPMOST, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_FRAMECHANGED);
    DestroyWindow(TaskPopup);
  }
  TaskPopup = NULL;
  if (CurrentTaskList != NULL) CurrentTaskList->popupWindow = NULL;
}

void HideTaskPopup() {
  if (TaskPopup != NULL && IsWindow(TaskPopup)) {
    SetWindowPos(TaskPopup, TaskPopup, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

