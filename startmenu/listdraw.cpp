// The folder list's look: the frame and shadow drawn once per list, the
// scroll bar, the rows with their icons and names, the partial redraws
// that keep a cursor move to two rows, and the ways the list reaches the
// screen.
#include <windows.h>
#include <cesys.h>
#include <math.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "startmenu/startmenu.h"

static int BarH() { return ScreenMetrics.barHeight; }

// The scroll bar track ends before column h / 4 and the rows start after it, so that column stays
// a dividing line in the frame colour. With h = 26, row 2 spans 7 to 181 across and 53 to 79 down.
static void RowRect(const FolderListing* l, int row, RECT* r) {
  int h = BarH();
  SetRect(r, h / 4 + 1, row * h + 1, 7 * h - 1, (row + 1) * h + 1);
}

// Composes the background that later redraws copy from to erase rows. It has to run before the
// list is on the screen, because the margin right of and below the frame is taken from there for
// the shadow to darken.
void DrawListFrame(FolderListing* l) {
  int h = BarH(), s = h / 5;
  int innerWidth = l->inner.right, innerHeight = l->inner.bottom;
  DrawSurface* bg = &l->background;
  if (bg->dc == NULL) return;
  BitBlt(bg->dc, 0, 0, bg->width, bg->height, ScreenDC, l->screen.left, l->screen.top, SRCCOPY);
  if (AlphaBlendProc != NULL) {
    DrawSurface black;
    if (CreateDrawSurface(ScreenDC, innerWidth, innerHeight, &black)) {
      RECT all = {0, 0, innerWidth, innerHeight};
      FillGradient(&black, &all, RGB(0, 0, 0), RGB(0, 0, 0), GRADIENT_FILL_RECT_V);
      // A soft shadow S pixels deep to the right and below.
      for (int i = 1; i <= s; i++)
        BlendBlt(bg->dc, i, i, innerWidth, innerHeight, black.dc, 0, 0, 30);
      DeleteDrawSurface(&black);
    }
  }
  COLORREF frame = SysColor(COLOR_WINDOWFRAME);
  FillGradient(bg, &l->inner, frame, frame, GRADIENT_FILL_RECT_V);
  RECT face = {h / 4 + 1, 1, 7 * h - 1, l->rows * h + 1};
  // The shading runs left to right, so a column has one colour from top to bottom. RedrawListRows
  // relies on this: rows it shifts up or down still match the background.
  FillGradient(bg, &face, SysColor(COLOR_WINDOW), SysColor(COLOR_BTNFACE), GRADIENT_FILL_RECT_H);
}

void DrawListScrollBar(FolderListing* l) {
  int h = BarH();
  if (l->surface.dc == NULL) return;
  COLORREF c = SysColor(COLOR_ACTIVECAPTION);
  RECT track = {1, 1, h / 4, l->rows * h + 1};
  FillGradient(&l->surface, &track, MixColor(0, c, 180), MixColor(255, c, 120),
               GRADIENT_FILL_RECT_H);
  int thumbTop = track.top, thumbBottom = track.bottom;
  if (l->total > l->rows) {
    // Pixels per entry. With a 260 pixel track, 40 entries and 10 rows this is 6.5, and top = 30
    // puts the thumb at 1 + 195 = 196 to 261, exactly the track's end. A list that fits, even an
    // empty one, skips the division and its thumb fills the track.
    double scale = (double)(track.bottom - track.top) / l->total;
    thumbTop = track.top + (int)ceil(l->top * scale);
    thumbBottom = thumbTop + (int)floor(l->rows * scale);
  }
  COLORREF frame = SysColor(COLOR_WINDOWFRAME);
  RECT edge = {1, thumbTop - 1, h / 4, thumbBottom + 1};
  FillGradient(&l->surface, &edge, frame, frame, GRADIENT_FILL_RECT_V);
  RECT thumb = {1, thumbTop, h / 4, thumbBottom};
  FillGradient(&l->surface, &thumb, MixColor(255, c, 120), MixColor(0, c, 180),
               GRADIENT_FILL_RECT_H);
}

// Draws nothing when the row or the index is out of range. An unselected row is not erased here:
// the background must be restored first, or the new name lands on the old one.
void DrawListRow(FolderListing* l, int row, BOOL selected, int index) {
  int h = BarH();
  if (row < 0 || row >= l->rows || index < 0 || index >= l->total) return;
  WCHAR path[MAX_PATH];
  EntryPath(l, index, path);
  SHFILEINFO info;
  ZeroMemory(&info, sizeof(info));
  SHGetFileInfo(path, 0, &info, sizeof(info), SHGFI_ICON | SHGFI_DISPLAYNAME | SHGFI_SMALLICON);

  RECT r;
  RowRect(l, row, &r);
  if (selected) {
    COLORREF hl = SysColor(COLOR_HIGHLIGHT);
    COLORREF light = MixColor(255, hl, 200), dark = MixColor(0, hl, 150);
    // Pressed: dark at the top, as if pushed in.
    if (l->pressed)
      FillGradient(&l->surface, &r, dark, light, GRADIENT_FILL_RECT_V);
    else
      FillGradient(&l->surface, &r, light, dark, GRADIENT_FILL_RECT_V);
  }
  int iconSize = GetSystemMetrics(SM_CXSMICON);
  if (info.hIcon != NULL)
    DrawIconEx(l->surface.dc, r.left + (h - iconSize) / 2, r.top + (h - iconSize) / 2, info.hIcon,
               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0, NULL, DI_NORMAL);
  r.left += h;

  COLORREF text = SysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  COLORREF other = SysColor(selected ? COLOR_MENUTEXT : COLOR_HIGHLIGHTTEXT);
  if (EntryIsFolder(l, index)) {
    r.right -= 11;
    DrawPixelGlyph(&l->surface, 3, r.right + 3, r.top + (h - 7) / 2 + 1, other);
    DrawPixelGlyph(&l->surface, 3, r.right + 2, r.top + (h - 7) / 2, text);
  } else {
    r.right -= 2;
  }
  DrawShadowText(&l->surface, info.szDisplayName, &r, text, TEXT_SHADOWED,
                 DT_VCENTER | DT_NOPREFIX);
  // SHGetFileInfo with SHGFI_ICON leaves the icon to its caller, so every row drawn would leak one
  // without this.
  if (info.hIcon != NULL) DestroyIcon(info.hIcon);
}

void DrawListRows(FolderListing* l) {
  if (l->surface.dc == NULL || l->background.dc == NULL) return;
  if (FontSet != NULL) SelectObject(l->surface.dc, FontSet->font[1]);
  BitBlt(l->surface.dc, 0, 0, l->surface.width, l->surface.height, l->background.dc, 0, 0,
         SRCCOPY);
  // The cursor counts visible rows, not entries: with top = 12 and cursor = 3, entry 15 is
  // selected.
  for (int i = l->top; i < l->top + l->rows && i < l->total; i++)
    DrawListRow(l, i - l->top, i - l->top == l->cursor, i);
}

static void RestoreRow(FolderListing* l, int row) {
  if (row < 0 || row >= l->rows) return;
  RECT r;
  RowRect(l, row, &r);
  BitBlt(l->surface.dc, r.left, r.top, r.right - r.left, r.bottom - r.top, l->background.dc,
         r.left, r.top, SRCCOPY);
}

static void RedrawRow(FolderListing* l, int row) {
  DrawListRow(l, row, row == l->cursor, l->top + row);
}

// Expects the new position in l and the old one in the arguments. A one-row scroll under an
// unmoved cursor shifts pixels, and a cursor move without scrolling redraws two rows; other
// changes are drawn in full.
void RedrawListRows(FolderListing* l, int oldCursor, int oldTop) {
  int h = BarH();
  if (l->surface.dc == NULL || l->background.dc == NULL) return;
  int moved = l->top - oldTop;
  if ((l->cursor != oldCursor && moved != 0) || moved > 1 || moved < -1) {
    DrawListRows(l);
    return;
  }
  if (FontSet != NULL) SelectObject(l->surface.dc, FontSet->font[1]);
  int block = l->rows * h + 2 - h - 2;
  if (moved == 1) {
    // One row down: the rows move up by a row height.
    BitBlt(l->surface.dc, 0, 1, 7 * h, block, l->surface.dc, 0, h + 1, SRCCOPY);
    // The shift carried the old highlight from the last row to the one above, so that row is
    // erased and drawn plain. This needs the cursor to be on the last row, where MoveSelection
    // leaves it when scrolling down by one.
    RestoreRow(l, l->rows - 2);
    RedrawRow(l, l->cursor - 1);
    RedrawRow(l, l->cursor);
  } else if (moved == -1) {
    BitBlt(l->surface.dc, 0, h + 1, 7 * h, block, l->surface.dc, 0, 1, SRCCOPY);
    // Here the cursor is on row 0, and the old highlight has been shifted to row 1.
    RestoreRow(l, 1);
    RedrawRow(l, l->cursor);
    RedrawRow(l, l->cursor + 1);
  } else {
    // Only the old row needs erasing, since the highlight fills the new one. For OpenSelected both
    // are the same row, drawn again with its pressed look.
    RestoreRow(l, oldCursor);
    RedrawRow(l, oldCursor);
    RedrawRow(l, l->cursor);
  }
}

// The scroll bar is repainted on each call because DrawListRows copies the background over it. The
// kind is the walk's mode when a list opens, 3 after a key and -1 after the item menu; the last
// copies the shadow margin too.
void PresentList(FolderListing* l, int kind) {
  int h = BarH();
  if (l->surface.dc == NULL) return;
  DrawListScrollBar(l);
  int left = l->screen.left, top = l->screen.top, bottom = l->screen.bottom;
  int innerWidth = l->inner.right, innerHeight = l->inner.bottom;
  switch (kind) {
    case 1:
    case 10:
      // The rows slide in from the bottom edge inside the frame.
      for (int i = 0; i < 50; i++) {
        // The loop ends at 49/50 of the height, 256 of 262 lines for instance, so the full copy
        // after it is needed to complete the list.
        int d = (int)(i * innerHeight * 0.02);
        BitBlt(ScreenDC, left + h / 4, bottom - d - 1, 7 * h - h / 4, d, l->surface.dc, h / 4, 0,
               SRCCOPY);
        Sleep(1);
      }
      BitBlt(ScreenDC, left, top, innerWidth, innerHeight, l->surface.dc, 0, 0, SRCCOPY);
      break;
    case 2:
    case 3:
      BitBlt(ScreenDC, left, top, innerWidth, innerHeight, l->surface.dc, 0, 0, SRCCOPY);
      break;
    case 0:
      if (LoadFadeAnimation()) {
        // Each step blends onto the result of the one before, and the last is still not opaque;
        // the plain copy below finishes the picture.
        for (int alpha = 0; alpha <= 180; alpha += 30) {
          BlendBlt(ScreenDC, left, top, l->surface.width, l->surface.height, l->surface.dc, 0, 0,
                   alpha);
          Sleep(2);
        }
      } else {
        for (int i = 0; i < 50; i++) {
          int d = (int)(i * innerHeight * 0.02);
          BitBlt(ScreenDC, left, bottom - d, 7 * h, d, l->surface.dc, 0, 0, SRCCOPY);
          Sleep(1);
        }
      }
      BitBlt(ScreenDC, left, top, l->surface.width, l->surface.height, l->surface.dc, 0, 0,
             SRCCOPY);
      break;
    default:
      BitBlt(ScreenDC, left, top, l->surface.width, l->surface.height, l->surface.dc, 0, 0,
             SRCCOPY);
      break;
  }
}
