// The root menu's look: the frame composed once per run (gloss, panels,
// shadow), the fourteen cells drawn over it on every pass, the glass
// highlight of the selected cell, and the copies to the screen.
//
// Geometry, with H the bar height and S = H / 5: the menu is Wm = S + 7H
// wide and Hm = 7H + 17 high and stands at the left edge directly above the
// bar; the right column starts at Xs = Wm - 2S - 4 - H.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "startmenu/startmenu.h"

static int BarH() { return ScreenMetrics.barHeight; }
static int Shadow() { return ScreenMetrics.barHeight / 5; }
static int MenuWidth() { return Shadow() + 7 * BarH(); }
static int MenuHeight() { return 7 * BarH() + 17; }
// For H = 26: S = 5, the menu is 187 wide and 199 high, the right column starts at 147 and ends at
// 180. That leaves it H + S + 2 = 33 pixels, room for an icon and a digit.
static int SplitX() { return MenuWidth() - 2 * Shadow() - 4 - BarH(); }
static int RightEdge() { return MenuWidth() - Shadow() - 2; }
static COLORREF Accent() { return GetSysColor(BarColorIndex); }

// NULL while there is no menu state, so callers have to allow for that.
HWND StartMenuWindow() { return CurrentStartMenu != NULL ? CurrentStartMenu->window : NULL; }

// Rows 0 to 5 are H high; row 6 is one pixel higher and stands apart. With H = 26, row 5 ends at
// 163 and row 6 runs from 166 to 193, and the separator drawn by DrawStartMenuFrame lies in the
// gap at 164. The right and bottom edges are exclusive.
void StartMenuCell(int column, int row, RECT* cell) {
  int h = BarH();
  if (row < 6) {
    cell->top = 7 + row * h;
    cell->bottom = 7 + (row + 1) * h;
  } else {
    cell->top = 6 * h + 10;
    cell->bottom = 7 * h + 11;
  }
  if (column == 0) {
    cell->left = 5;
    cell->right = SplitX() - 1;
  } else {
    cell->left = SplitX();
    cell->right = RightEdge();
  }
}

static void FillSolid(DrawSurface* surface, int left, int top, int right, int bottom,
                      COLORREF colour) {
  RECT r = {left, top, right, bottom};
  FillGradient(surface, &r, colour, colour, GRADIENT_FILL_RECT_V);
}

static void Gradient(DrawSurface* surface, int left, int top, int right, int bottom,
                     COLORREF from, COLORREF to, ULONG direction) {
  RECT r = {left, top, right, bottom};
  FillGradient(surface, &r, from, to, direction);
}

// ---------------------------------------------------------------- frame

void DrawStartMenuFrame(StartMenuState* state) {
  // The frame is built in scratch, which leaves the background surface free as a source of plain
  // colour for the gloss. The screen is read here, so this must run before the menu is shown, or
  // the menu would be blended into itself.
  int h = BarH(), s = Shadow(), wm = MenuWidth(), hm = MenuHeight(), xs = SplitX();
  DrawSurface scratch;
  if (!CreateDrawSurface(ScreenDC, wm, hm, &state->background)) return;
  if (!CreateDrawSurface(ScreenDC, wm, hm, &scratch)) return;
  // What lies under the menu shows through the blended parts.
  BitBlt(scratch.dc, 0, 0, wm, hm, ScreenDC, 0, state->windowTop, SRCCOPY);

  COLORREF accent = Accent();
  COLORREF dark = MixColor(0, accent, 90);
  COLORREF light = MixColor(255, accent, 40);

  // Rounded at the top only: the bottom corners fall below the surface.
  HBRUSH brush = CreateSolidBrush(dark);
  HPEN framePen = CreatePen(PS_SOLID, 1, SysColor(COLOR_WINDOWFRAME));
  HPEN menuPen = CreatePen(PS_SOLID, 1, SysColor(COLOR_MENU));
  HGDIOBJ oldBrush = SelectObject(scratch.dc, brush);
  HGDIOBJ oldPen = SelectObject(scratch.dc, framePen);
  RoundRect(scratch.dc, 0, 0, wm - s, hm + 4, 6, 6);
  SelectObject(scratch.dc, menuPen);
  RoundRect(scratch.dc, 1, 1, wm - s - 1, hm + 4, 6, 6);
  // The old pen and brush go back first, because a GDI object must not be deleted while it is
  // selected into a DC.
  SelectObject(scratch.dc, oldPen);
  SelectObject(scratch.dc, oldBrush);
  DeleteObject(menuPen);
  DeleteObject(framePen);
  DeleteObject(brush);

  Gradient(&scratch, 2, 4, wm - s - 2, hm, dark, accent, GRADIENT_FILL_RECT_V);
  // The lower edges of both outlines fall below the surface, so the last line is painted
  // separately to close the border.
  FillSolid(&scratch, 2, hm - 1, wm - s - 2, hm, SysColor(COLOR_MENU));

  if (AlphaBlendProc != NULL) {
    BlendBlt(scratch.dc, 1, 2, wm - s - 2, hm, ScreenDC, 1, state->windowTop + 2, 50);
    // The gloss: lines of the light colour, fading downward over the top
    // H + 1 lines.
    FillSolid(&state->background, 0, 0, wm, hm, light);
    // The background surface holds only the light colour at this point. The division is a whole
    // number: with H = 26 the step is 7, and the strength falls from 220 at i = 0 to 38 at i = 26.
    // It cannot drop below 30 for any H.
    for (int i = 0; i <= h; i++)
      BlendBlt(scratch.dc, 2, i + 2, wm - s - 4, 1, state->background.dc, 2, i + 2,
               220 - i * (190 / h));
  }

  // The left panel and the separators above row 6.
  Gradient(&scratch, 4, 5, xs, hm - 4, SysColor(COLOR_WINDOWFRAME), RGB(0, 0, 0),
           GRADIENT_FILL_RECT_V);
  // One pixel smaller on each side than the fill before it, which leaves that fill as a border.
  // The inside, 5 to xs - 1, is exactly the width of a left-hand cell.
  Gradient(&scratch, 5, 6, xs - 1, hm - 5, RGB(255, 255, 255), RGB(230, 230, 230),
           GRADIENT_FILL_RECT_V);
  Gradient(&scratch, 5, hm - h - 9, xs - 1, hm - h - 8, RGB(230, 230, 230), RGB(140, 140, 140),
           GRADIENT_FILL_RECT_H);
  Gradient(&scratch, xs, hm - h - 9, wm - s - 2, hm - h - 8, RGB(255, 255, 255), accent,
           GRADIENT_FILL_RECT_H);

  // This replaces the gloss colour in the background with the finished frame. It has to come
  // before the shadow, which turns scratch black to use it as the source.
  BitBlt(state->background.dc, 0, 0, wm, hm, scratch.dc, 0, 0, SRCCOPY);

  if (AlphaBlendProc != NULL) {
    // The shadow on the right, one column per step, lighter outward.
    FillSolid(&scratch, 0, 0, wm, hm, RGB(0, 0, 0));
    // With S = 5 the columns 182 to 186 get strengths 120, 90, 60, 30 and 0. They still hold the
    // screen content copied at the start, so the shadow darkens what lies beside the menu; without
    // the blend function that content stays as it is.
    for (int i = 1; i <= s; i++)
      BlendBlt(state->background.dc, wm - s + i - 1, i + 4, 1, hm - i, scratch.dc, 0, 0,
               150 - i * (150 / s));
  }
  DeleteDrawSurface(&scratch);
}

// ---------------------------------------------------------------- cells

void DrawGlassHighlight(StartMenuState* state, const RECT* cell) {
  COLORREF accent = Accent();
  int b = 110, d = 90, f = 60, l = 5;
  if (state->pressed) {
    b = 150;
    d = 130;
    f = 110;
    l = 30;
  }
  // An odd height gives the extra line to the upper half: for 166 to 193 the middle is 180, with
  // 14 lines above and 13 below.
  int mid = cell->bottom - (cell->bottom - cell->top) / 2;
  COLORREF cb = MixColor(255, accent, b);
  FillGradient(&state->surface, cell, cb, cb, GRADIENT_FILL_RECT_V);
  // The two gradients leave out the first and the last line, so the solid fill under them remains
  // visible as a thin edge at top and bottom.
  Gradient(&state->surface, cell->left, cell->top + 1, cell->right, mid, MixColor(255, accent, l),
           MixColor(255, accent, f), GRADIENT_FILL_RECT_V);
  Gradient(&state->surface, cell->left, mid, cell->right, cell->bottom - 1,
           MixColor(255, accent, d), MixColor(255, accent, f), GRADIENT_FILL_RECT_V);
}

static BOOL Selected(StartMenuState* state, int column, int row) {
  return state->column == column && state->selectedRow == row;
}

// The digit of a right-hand cell, with its one-pixel contrast copy.
static void DrawCellDigit(StartMenuState* state, const RECT* cell, int digit, BOOL selected) {
  COLORREF first = selected ? RGB(255, 255, 255) : RGB(0, 0, 0);
  COLORREF second = selected ? RGB(0, 0, 0) : RGB(255, 255, 255);
  // The contrast copy, one pixel right and down, has to be drawn first so that the digit itself
  // lies on top. A selected cell swaps the two colours.
  DrawPixelDigit(&state->surface, digit, cell->left + 4, cell->bottom - 6, first);
  DrawPixelDigit(&state->surface, digit, cell->left + 3, cell->bottom - 7, second);
}

// Expects a fresh copy of the background on the surface, as PresentStartMenu provides: nothing is
// erased here, so the highlight of a cell that lost the selection would otherwise stay.
void DrawStartMenuItems(StartMenuState* state) {
  int h = BarH();
  DrawSurface* surface = &state->surface;
  if (FontSet != NULL) SelectObject(surface->dc, FontSet->font[1]);
  int iconWidth = GetSystemMetrics(SM_CXSMICON);
  int iconHeight = GetSystemMetrics(SM_CYSMICON);

  for (int r = 0; r < 6; r++) {
    QuickLaunchSlot* slot = &state->slots[r];
    RECT cell;
    StartMenuCell(0, r, &cell);
    if (Selected(state, 0, r)) DrawGlassHighlight(state, &cell);
    if (slot->smallIcon != NULL)
      DrawIconEx(surface->dc, cell.left + (h - iconWidth) / 2, cell.top + (h - iconHeight) / 2,
                 slot->smallIcon, iconWidth, iconHeight, 0, NULL, DI_NORMAL);
    cell.left += h + 2;
    if (slot->isFolder) {
      // Room for the glyph is taken off before the name is drawn, so the name's rectangle ends to
      // the left of it.
      cell.right -= 9;
      DrawPixelGlyph(surface, 3, cell.right + 1, cell.top + (h - 7) / 2 + 1, RGB(255, 255, 255));
      DrawPixelGlyph(surface, 3, cell.right, cell.top + (h - 7) / 2, RGB(0, 0, 0));
    }
    cell.right -= 2;
    DrawShadowText(surface, slot->displayName, &cell, RGB(0, 0, 0), TEXT_SHADOWED,
                   DT_VCENTER | DT_NOPREFIX);
  }

  for (int r = 0; r < 6; r++) {
    RECT cell;
    StartMenuCell(1, r, &cell);
    BOOL selected = Selected(state, 1, r);
    if (selected) DrawGlassHighlight(state, &cell);
    DrawStripIcon(surface, r, cell.left + 4, cell.top);
    DrawCellDigit(state, &cell, r + 1, selected);
  }

  RECT cell;
  StartMenuCell(0, 6, &cell);
  if (Selected(state, 0, 6)) DrawGlassHighlight(state, &cell);
  // The glyph takes the place an icon has in the rows above, centred in the same H by H square.
  DrawPixelGlyph(surface, 3, cell.left + (h - 7) / 2 + 1, cell.top + (h - 7) / 2 + 1,
                 RGB(255, 255, 255));
  DrawPixelGlyph(surface, 3, cell.left + (h - 7) / 2, cell.top + (h - 7) / 2, RGB(0, 0, 0));
  cell.left += h + 2;
  cell.right -= 2;
  DrawShadowText(surface, TEXT("All Programs"), &cell, RGB(0, 0, 0), TEXT_SHADOWED,
                 DT_VCENTER | DT_NOPREFIX);

  StartMenuCell(1, 6, &cell);
  BOOL selected = Selected(state, 1, 6);
  if (selected) DrawGlassHighlight(state, &cell);
  DrawStripIcon(surface, 6, SplitX() + 4, cell.top);
  // The digits above run from 1 to 6, but this cell shows 9 although it is the seventh.
  DrawCellDigit(state, &cell, 9, selected);
}

// ---------------------------------------------------------------- screen

static void RedrawMainBar(DrawSurface* bar, HDC dc) {
  if (bar == NULL || bar->dc == NULL) return;
  DrawCaption(bar);
  BitBlt(dc, 0, 0, ScreenMetrics.screenWidth, BarH(), bar->dc, 0, 0, SRCCOPY);
}

// Rebuilds the whole surface from background and cells before anything of the menu reaches the
// screen, so this is the call that makes a changed selection or pressed state visible.
// RepaintStartMenu only copies the surface as this left it.
void PresentStartMenu(StartMenuState* state, BOOL animate) {
  int wm = MenuWidth(), hm = MenuHeight();
  RedrawMainBar(state->barSurface, WindowDC);
  BitBlt(state->surface.dc, 0, 0, wm, hm, state->background.dc, 0, 0, SRCCOPY);
  DrawStartMenuItems(state);
  if (animate) {
    if (LoadFadeAnimation()) {
      for (int alpha = 0; alpha <= 180; alpha += 30) {
        BlendBlt(ScreenDC, 0, state->windowTop, wm, hm, state->surface.dc, 0, 0, alpha);
        Sleep(2);
      }
    } else {
      // Up out of the bar: the top h lines of the menu just above it.
      int bottom = ScreenMetrics.screenHeight - BarH();
      for (int i = 0; i < 50; i++) {
        // The slide ends at 49/50 of the height, 195 of 199 lines, and leaves out the shadow
        // columns. The copy at the end of the method adds both, and also makes the fade opaque.
        int lines = (int)(i * hm * 0.02);
        BitBlt(ScreenDC, 0, bottom - lines, wm - Shadow(), lines, state->surface.dc, 0, 0,
               SRCCOPY);
        Sleep(1);
      }
    }
  }
  BitBlt(ScreenDC, 0, state->windowTop, wm, hm, state->surface.dc, 0, 0, SRCCOPY);
}

void RepaintStartMenu() {
  StartMenuState* state = CurrentStartMenu;
  if (state == NULL || state->window == NULL) return;
  // The window's first repaint comes before the menu is composed: there is
  // nothing to copy yet, and the screen keeps what lies under the menu.
  BOOL composed = state->surface.dc != NULL;
  // During a walk the window reaches from the top of the screen down to the bar, as
  // RestackStartMenu sizes it, so screen positions serve as window positions. Otherwise the menu
  // is copied to the window's own origin.
  if (BrowseActive) {
    HDC barDC = GetDC(MainWindow);
    RedrawMainBar(state->barSurface, barDC);
    ReleaseDC(MainWindow, barDC);
    HDC dc = GetDC(state->window);
    if (composed)
      BitBlt(dc, 0, state->windowTop, MenuWidth() + Shadow(), MenuHeight(), state->surface.dc, 0,
             0, SRCCOPY);
    // Between two lists of a walk there is no list to copy.
    FolderListing* listing = CurrentListing;
    // The list is copied after the menu because it overlaps it. RunFolderList sets CurrentListing
    // before the list's surfaces exist, so the DC has to be checked as well; it clears the pointer
    // before deleting them.
    if (CurrentBrowse != NULL && listing != NULL && listing->surface.dc != NULL)
      BitBlt(dc, listing->screen.left, listing->screen.top, listing->surface.width,
             listing->surface.height, listing->surface.dc, 0, 0, SRCCOPY);
    ReleaseDC(state->window, dc);
  } else {
    HDC dc = GetDC(state->window);
    if (composed) BitBlt(dc, 0, 0, MenuWidth(), MenuHeight(), state->surface.dc, 0, 0, SRCCOPY);
    ReleaseDC(state->window, dc);
    HDC barDC = GetDC(MainWindow);
    RedrawMainBar(state->barSurface, barDC);
    ReleaseDC(MainWindow, barDC);
  }
}

// Hides the window and shows it again as topmost in its enlarged size. It draws nothing itself:
// callers follow it with RepaintStartMenu to bring the content back.
void RestackStartMenu() {
  StartMenuState* state = CurrentStartMenu;
  if (state == NULL || state->window == NULL) return;
  int h = BarH(), s = Shadow(), hs = ScreenMetrics.screenHeight;
  SetWindowPos(state->window, HWND_TOPMOST, 0, 0, 0, hs - h, SWP_HIDEWINDOW | SWP_FRAMECHANGED);
  // Just large enough for the list with its shadow: that begins at S + H + 1 and is 7H + S - 1
  // wide, which ends at 8H + 2S, or 218 for H = 26. Its lower end is hs - h, the top of the bar. A
  // change in LayOutFolderList or in the list's surface size has to be matched here.
  SetWindowPos(state->window, HWND_TOPMOST, 0, 0, 8 * h + 2 * s, hs - h,
               SWP_SHOWWINDOW | SWP_FRAMECHANGED);
}
