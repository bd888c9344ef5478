// The strip every popup stands on: the cached bar background in the caption
// colour, the caption line drawn over it, and the toolbar row.
#include <windows.h>
#include <cesys.h>

#include <math.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "res/resource.h"

BarBackgroundRecord BarBackground = {{NULL, NULL, 0, 0}, CLR_INVALID};
int BarColorIndex = COLOR_ACTIVECAPTION | SYS_COLOR_INDEX_FLAG;

// ================================================================ helpers

static void FillSolid(HDC dc, const RECT* rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, rect, brush);
  DeleteObject(brush);
}

// The system brush is shared; it is never deleted.
static void FillFrameColour(HDC dc, const RECT* rect) {
  FillRect(dc, rect, GetSysColorBrush(COLOR_WINDOWFRAME));
}

static void SetRectTo(RECT* rect, int left, int top, int right, int bottom) {
  rect->left = left;
  rect->top = top;
  rect->right = right;
  rect->bottom = bottom;
}

static int TextWidth(HDC dc, LPCWSTR text) {
  SIZE size = {0, 0};
  GetTextExtentExPointW(dc, text, lstrlenW(text), 0, NULL, NULL, &size);
  return size.cx;
}

static BOOL KeyIsDown(int vk) {
  return (GetAsyncKeyState(vk) & 0xFFFF) != 0;
}

// A frame-coloured cell with a menu-to-button-face gradient inside: the
// look of an open menu's cell in the caption.
static void DrawOpenCell(DrawSurface* surface, const RECT* outer, const RECT* inner) {
  FillFrameColour(surface->dc, outer);
  FillGradient(surface, inner, SysColor(COLOR_MENU), SysColor(COLOR_BTNFACE),
               GRADIENT_FILL_RECT_V);
}

// The glow of a held soft key or the shade of an open menu's cell: every
// row but the top one, from the colour sampled at sampleX towards grey by
// weight at the outer edge (left or right) of (left, right).
static void ShadeTowardsEdge(DrawSurface* surface, int sampleX, int left, int right,
                             BOOL edgeOnLeft, unsigned grey, int weight) {
  int H = ScreenMetrics.barHeight;
  for (int y = 1; y < H; ++y) {
    COLORREF p = GetPixel(surface->dc, sampleX, y);
    COLORREF edge = MixColor(grey, p, weight);
    RECT row;
    SetRectTo(&row, left, y, right, y + 1);
    FillGradient(surface, &row, edgeOnLeft ? edge : p, edgeOnLeft ? p : edge,
                 GRADIENT_FILL_RECT_H);
  }
}

// A label with its arrow glyph at (x, y), the glyph in the label's style:
// its contrast copy first, one pixel right and down of the glyph, or for a
// sunken label at the glyph's place with the glyph moved instead.
static void DrawLabelAndArrow(DrawSurface* surface, LPCWSTR label, const RECT* rect,
                              COLORREF colour, BYTE style, UINT layout, int glyph, int x,
                              int y) {
  DrawShadowText(surface, label, rect, colour, style, layout);
  // The contrast colour of DrawShadowText: black under light, white under dark.
  DWORD sum = GetRValue(colour) + GetGValue(colour) + GetBValue(colour);
  COLORREF contrast = sum > 382 ? 0x00000000 : 0x00FFFFFF;
  if (style == TEXT_SUNKEN) {
    DrawPixelGlyph(surface, glyph, x, y, contrast);
    DrawPixelGlyph(surface, glyph, x + 1, y + 1, colour);
  } else {
    DrawPixelGlyph(surface, glyph, x + 1, y + 1, contrast);
    DrawPixelGlyph(surface, glyph, x, y, colour);
  }
}

// ================================================================ bar background

void BarRowWeights(int row, int barHeight, int screenHeight, int* edgeWeight,
                   int* centreWeight, unsigned* centreGrey) {
  int t = (int)ceil(barHeight * 0.4);
  if (row < t) {
    // Upper band: darkening towards the edges, lightening towards the
    // centre, both fading out at the band's bottom.
    double inv = 1.0 / t;
    *edgeWeight = 255 - (int)ceil((row + 1) * (inv * 130));
    *centreWeight = 200 - (int)ceil((t - row) * (inv * 80));
    *centreGrey = 255;
  } else {
    // Lower band: darker than the colour across the whole row, the centre
    // less so than the edges; measured against the screen height, so it
    // stays nearly flat.
    *edgeWeight = 110 - (int)ceil((row - t) * (100.0 / (screenHeight - t)));
    *centreWeight = 240 - (int)ceil((row - t) * (120.0 / (screenHeight - t)));
    *centreGrey = 0;
  }
}

static void PaintBarBackground(COLORREF cap) {
  DrawSurface* bar = &BarBackground.surface;
  int width = ScreenMetrics.screenWidth;
  int barHeight = ScreenMetrics.barHeight;

  // Before version 5 the system keeps the gradient's second colour apart.
  OSVERSIONINFOW version = {0};
  version.dwOSVersionInfoSize = sizeof(version);
  GetVersionExW(&version);
  COLORREF colour;
  if (version.dwMajorVersion < 5) {
    BarColorIndex = COLOR_GRADIENTACTIVECAPTION | SYS_COLOR_INDEX_FLAG;
    colour = GetSysColor(BarColorIndex);
  } else {
    BarColorIndex = COLOR_ACTIVECAPTION | SYS_COLOR_INDEX_FLAG;
    colour = cap;
  }

  int half = (int)ceil(width * 0.5);
  for (int i = 0; i < barHeight; ++i) {
    int edgeWeight, centreWeight;
    unsigned centreGrey;
    BarRowWeights(i, barHeight, ScreenMetrics.screenHeight, &edgeWeight, &centreWeight,
                  &centreGrey);
    COLORREF edge = MixColor(0, colour, edgeWeight);
    COLORREF centre = MixColor(centreGrey, colour, centreWeight);
    RECT part;
    SetRectTo(&part, 0, i, half, i + 1);
    FillGradient(bar, &part, edge, centre, GRADIENT_FILL_RECT_H);
    SetRectTo(&part, half, i, width, i + 1);
    FillGradient(bar, &part, centre, edge, GRADIENT_FILL_RECT_H);
  }

  // The top row: a third of the caption colour, a dark line along the edge.
  RECT top;
  SetRectTo(&top, 0, 0, width, 1);
  FillSolid(bar->dc, &top,
            RGB((GetRValue(cap) + 1) / 3, (GetGValue(cap) + 1) / 3, (GetBValue(cap) + 1) / 3));
}

DrawSurface* GetBarBackground() {
  DrawSurface* bar = &BarBackground.surface;
  int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  if (screenWidth != ScreenMetrics.screenWidth || screenHeight != ScreenMetrics.screenHeight) {
    if (bar->dc != NULL || bar->bitmap != NULL) {
      DebugPrintf("Delete DCBAR %i\n", (int)DeleteDC(bar->dc));
      DebugPrintf("Delete BMPBAR %i\n", (int)DeleteObject(bar->bitmap));
      bar->dc = NULL;
      bar->bitmap = NULL;
    }
    ScreenMetrics.screenWidth = screenWidth;
    ScreenMetrics.screenHeight = screenHeight;
    // The bar is as tall as the shell's status bar. Without the shell's
    // window, the caption height the system reports stands in for it.
    RECT tray;
    HWND trayWindow = FindWindowW(TEXT("tray"), TEXT("tray"));
    if (trayWindow != NULL && GetWindowRect(trayWindow, &tray))
      ScreenMetrics.barHeight = tray.bottom;
    else
      ScreenMetrics.barHeight = GetSystemMetrics(SM_CYCAPTION);

    HDC screen = GetDC(NULL);
    CreateDrawSurface(screen, screenWidth, ScreenMetrics.barHeight, bar);
    ReleaseDC(NULL, screen);
    BarBackground.captionColor = CLR_INVALID;
  }

  COLORREF cap = SysColor(COLOR_ACTIVECAPTION);
  if (BarBackground.captionColor == cap) return bar;
  BarBackground.captionColor = cap;
  PaintBarBackground(cap);
  return bar;
}

// ================================================================ caption line

// Loads a string of the module into a 75-character buffer; a missing one
// gives an empty label.
static void LoadLabel(UINT id, WCHAR* buffer) {
  buffer[0] = 0;
  LoadStringW(StartupArgs.instance, id, buffer, 75);
}

// The plugin page's Prev and Next labels, with their arrows. A held soft
// key glows and sinks its label.
static void DrawPluginSides(DrawSurface* surface) {
  int W = ScreenMetrics.screenWidth;
  int H = ScreenMetrics.barHeight;
  int T = W / 3;
  int y0 = (H - 7) / 2;
  WCHAR label[75];
  RECT rect;

  LoadLabel(IDS_PREV, label);
  SetRectTo(&rect, H, 0, T, H);
  BOOL held = KeyIsDown(VK_F1);
  if (held) ShadeTowardsEdge(surface, T - 2, 0, T, TRUE, 255, 160);
  DrawLabelAndArrow(surface, label, &rect, 0x00FFFFFF, held ? TEXT_SUNKEN : TEXT_SHADOWED,
                    LAYOUT_LEFT, 4, y0, y0);

  LoadLabel(IDS_NEXT, label);
  SetRectTo(&rect, W - T, 0, W - H, H);
  held = KeyIsDown(VK_F2);
  if (held) ShadeTowardsEdge(surface, W - T + 2, W - T, W, FALSE, 255, 160);
  DrawLabelAndArrow(surface, label, &rect, 0x00FFFFFF, held ? TEXT_SUNKEN : TEXT_SHADOWED,
                    LAYOUT_RIGHT, 3, W - y0 - 7, y0);
}

// The Start label with its button picture, and the Task label with its icon.
static void DrawStartAndTask(DrawSurface* surface, BOOL browsing) {
  HDC dc = surface->dc;
  int W = ScreenMetrics.screenWidth;
  int H = ScreenMetrics.barHeight;
  int T = W / 3;
  BOOL startOpen = CaptionState.startOpen != 0;
  WCHAR label[75];
  RECT rect;

  // The open Start menu darkens the left third towards the outer edge.
  if (startOpen) ShadeTowardsEdge(surface, T - 2, 0, T, TRUE, 0, 80);

  LoadLabel(IDS_START, label);
  SetRectTo(&rect, H, 0, T, H);
  DrawShadowText(surface, label, &rect, 0x00FFFFFF, startOpen ? TEXT_SUNKEN : TEXT_SHADOWED,
                 LAYOUT_CENTRE);
  int cx = TextWidth(dc, label);

  // The Start button: frame 1 is the lit one. The frame width is that of
  // the picture chosen by the bar height; taken from the small-icon size it
  // would cut the button in two on a tall bar with small icons (240 x 320).
  int frame = startOpen ? 1 : 0;
  int frameWidth = H > 20 ? 30 : 22;
  HBITMAP orb = LoadBitmapW(StartupArgs.instance, MAKEINTRESOURCEW(H > 20 ? IDB_ORB27 : IDB_ORB20));
  int x = T / 2 - cx / 2 - H / 4 + H / 2 - H;
  TransparentImage(dc, x, 0, frameWidth, H, orb, frame * frameWidth, 0, frameWidth, H,
                   TRANSPARENT_KEY);
  if (orb != NULL) DeleteObject(orb);

  // While a folder is browsed the right cell belongs to its options.
  if (browsing) return;
  COLORREF colour = 0x00FFFFFF;
  if (CaptionState.taskOpen) {
    RECT outer, inner;
    SetRectTo(&outer, W - T, 0, W, H);
    SetRectTo(&inner, W - T + 1, 0, W - 1, H - 1);
    DrawOpenCell(surface, &outer, &inner);
    colour = 0x00000000;
  }
  LoadLabel(IDS_TASK, label);
  SetRectTo(&rect, W - T, 0, W - H, H);
  DrawShadowText(surface, label, &rect, colour, TEXT_SHADOWED, LAYOUT_CENTRE);
  cx = TextWidth(dc, label);
  // The icon sits just right of the centred text.
  DrawStripIcon(surface, 9, W - H - (T - H) / 2 + cx / 2, 0);
}

// The time, "Plugins", or the folder being browsed.
static void DrawCaptionMiddle(DrawSurface* surface, BOOL browsing) {
  int W = ScreenMetrics.screenWidth;
  int H = ScreenMetrics.barHeight;
  int T = W / 3;
  RECT rect;

  if (!browsing) {
    WCHAR text[75];
    text[0] = 0;
    COLORREF colour = 0x00FFFFFF;
    if (CaptionState.pluginOpen) {
      RECT outer, inner;
      SetRectTo(&outer, T, 0, W - T, H);
      SetRectTo(&inner, T + 1, 0, W - T - 1, H - 1);
      DrawOpenCell(surface, &outer, &inner);
      LoadLabel(IDS_PLUGINS, text);
      colour = 0x00000000;
    } else {
      SYSTEMTIME now;
      GetLocalTime(&now);
      if (GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &now, NULL, text, 75) == 0)
        text[0] = 0;
    }
    SetRectTo(&rect, T, 1, W - T, H);
    DrawShadowText(surface, text, &rect, colour, TEXT_SHADOWED, LAYOUT_CENTRE);
    return;
  }

  SetRectTo(&rect, T + 2, 1, W - H, H);
  if (CurrentBrowse->currentPath[0] == 0) {
    DrawShadowText(surface, TEXT("Root"), &rect, 0x00FFFFFF, TEXT_SHADOWED, LAYOUT_CENTRE);
  } else {
    SHFILEINFOW info = {0};
    if (SHGetFileInfoW(CurrentBrowse->currentPath, 0, &info, sizeof(info), SHGFI_DISPLAYNAME) ==
        0)
      info.szDisplayName[0] = 0;
    DrawShadowText(surface, info.szDisplayName, &rect, 0x00FFFFFF, TEXT_SHADOWED, LAYOUT_CENTRE);
  }
  if (CaptionState.fileMenuOpen) {
    RECT outer, inner;
    SetRectTo(&outer, W - H - 2, 0, W, H);
    SetRectTo(&inner, W - H - 1, 0, W - 1, H - 1);
    DrawOpenCell(surface, &outer, &inner);
  }
  DrawStripIcon(surface, 7, W - H, 0);
}

void DrawCaption(DrawSurface* surface) {
  DrawSurface* bar = GetBarBackground();
  BitBlt(surface->dc, 0, 0, ScreenMetrics.screenWidth, ScreenMetrics.barHeight, bar->dc, 0, 0,
         SRCCOPY);
  BOOL browsing = CurrentBrowse != NULL && CurrentBrowse->active != 0;

  if (FontSet != NULL) SelectObject(surface->dc, FontSet->font[3]);
  if (CaptionState.pluginOpen)
    DrawPluginSides(surface);
  else
    DrawStartAndTask(surface, browsing);

  if (FontSet != NULL) SelectObject(surface->dc, FontSet->font[1]);
  DrawCaptionMiddle(surface, browsing);
}

// ================================================================ toolbar

// The selected look of a button (or of the "More" label) over rect.
static void DrawSelectedCell(DrawSurface* surface, const RECT* rect, BOOL pressed,
                             COLORREF cap) {
  int H = ScreenMetrics.barHeight;
  RECT inner = *rect;
  inner.left += 1;
  inner.right -= 1;
  if (pressed) {
    FillFrameColour(surface->dc, rect);
    FillGradient(surface, &inner, MixColor(0, cap, 100), cap, GRADIENT_FILL_RECT_V);
    return;
  }
  FillSolid(surface->dc, rect, 0x00FFFFFF);
  RECT upper = inner, lower = inner;
  upper.top = 0;
  upper.bottom = H / 2 - 1;
  lower.top = H / 2 - 1;
  lower.bottom = H - 1;
  FillGradient(surface, &upper, MixColor(255, cap, 30), MixColor(255, cap, 130),
               GRADIENT_FILL_RECT_V);
  FillGradient(surface, &lower, cap, MixColor(255, cap, 100), GRADIENT_FILL_RECT_V);
}

void DrawToolbar(DrawSurface* surface, int selected, BOOL pressed, BOOL firstOn) {
  HDC dc = surface->dc;
  int W = ScreenMetrics.screenWidth;
  int H = ScreenMetrics.barHeight;
  COLORREF cap = SysColor(COLOR_ACTIVECAPTION);
  int iconWidth = GetSystemMetrics(SM_CXSMICON);
  int iconHeight = GetSystemMetrics(SM_CYSMICON);
  RECT rect;

  // One pixel higher than the caption: the dark top row is hidden and the
  // bottom row keeps the frame colour.
  SetRectTo(&rect, 0, 0, W, H);
  FillFrameColour(dc, &rect);
  DrawSurface* bar = GetBarBackground();
  BitBlt(dc, 0, -1, W, H, bar->dc, 0, 0, SRCCOPY);

  // Buttons in the groups [0] [1 2 3] [4 5], three pixels apart.
  for (int u = 0; u < 6; ++u) {
    int v = u == 0 ? 0 : (u <= 3 ? 3 : 6);
    SetRectTo(&rect, v + H * u, 0, v + H * (u + 1), H - 1);
    if (u == selected) {
      DrawSelectedCell(surface, &rect, pressed, cap);
    } else if ((u == 0 && firstOn) || (u == 4 && KeyModeActive && TextMode == 1) ||
               (u == 5 && KeyModeActive && TextMode == 0)) {
      // Latched on: the Shift latch or the key mode that runs.
      FillSolid(dc, &rect, MixColor(255, cap, 80));
      RECT inner = rect;
      inner.left += 1;
      inner.right -= 1;
      FillGradient(surface, &inner, MixColor(0, cap, 150), MixColor(255, cap, 150),
                   GRADIENT_FILL_RECT_V);
    }
    HBITMAP glyphs = LoadBitmapW(StartupArgs.instance, MAKEINTRESOURCEW(IDB_TOOLBAR));
    TransparentImage(dc, H * u + (H - iconWidth) / 2 + v, (H - iconHeight) / 2, iconWidth,
                     iconHeight, glyphs, 16 * u, 0, 16, 16, TRANSPARENT_KEY);
    if (glyphs != NULL) DeleteObject(glyphs);
  }

  // Separators between the groups.
  COLORREF frameColour = SysColor(COLOR_WINDOWFRAME);
  SetRectTo(&rect, H + 1, 0, H + 2, H - 1);
  FillGradient(surface, &rect, frameColour, MixColor(255, cap, 40), GRADIENT_FILL_RECT_V);
  SetRectTo(&rect, 4 * H + 4, 0, 4 * H + 5, H - 1);
  FillGradient(surface, &rect, frameColour, MixColor(255, cap, 40), GRADIENT_FILL_RECT_V);

  // "More" with its arrow just right of the centred text.
  if (FontSet != NULL) SelectObject(dc, FontSet->font[2]);
  WCHAR label[75];
  LoadLabel(IDS_MORE, label);
  SetRectTo(&rect, 6 * H + 6, 0, W, H - 1);
  if (selected == 6) DrawSelectedCell(surface, &rect, pressed, cap);
  int cx = TextWidth(dc, label);
  int x0 = W - (W - 6 * H - 6) / 2 + cx / 2 + 3;
  int y0 = (H - 7) / 2;
  // Selected, the label is black on the light cell, or sunken while pressed.
  COLORREF colour = selected == 6 && !pressed ? 0x00000000 : 0x00FFFFFF;
  BYTE style = selected == 6 && pressed ? TEXT_SUNKEN : TEXT_SHADOWED;
  DrawLabelAndArrow(surface, label, &rect, colour, style, LAYOUT_CENTRE, 5, x0, y0);
}
