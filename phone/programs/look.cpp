// The shared look of the phone's applications: title line, soft-key bar,
// lists, and the small helpers every program uses.
#include "phone/programs/look.h"

namespace phone::programs::look {
namespace {

// What a soft-key bar shows. Allocated when the bar is made, freed with it.
struct SoftKeys {
  // Room for 31 characters and the terminating zero. CopyLabel has the same 32 written into it, so
  // both sizes have to change together.
  WCHAR left[32];
  WCHAR right[32];
};

// Null before WM_CREATE has stored the pointer and again after WM_NCDESTROY has cleared it, so
// callers test the result before reading labels.
SoftKeys* SoftKeysOf(HWND bar) {
  return reinterpret_cast<SoftKeys*>(GetWindowLongPtrW(bar, GWLP_USERDATA));
}

// lstrcpynW counts the terminator in its 32, so a longer label is cut to 31 characters and still
// ends in a zero. A null source is stored as an empty string, which keeps the later compares and
// draws free of null checks.
void CopyLabel(LPWSTR dst, LPCWSTR src) { lstrcpynW(dst, src ? src : TEXT(""), 32); }

// The strip, its lit edge and the separator are drawn before the labels are looked up: the
// background erase is suppressed, so even a bar without labels has to cover its whole client area
// here.
void PaintSoftKeys(HWND bar, HDC hdc) {
  RECT r;
  GetClientRect(bar, &r);
  COLORREF cap = GetSysColor(COLOR_ACTIVECAPTION);
  // A darker strip than the title line, lit along its top edge.
  VerticalGradient(hdc, r, Lighter(cap, 1, 5), Darker(cap, 3, 5));
  RECT edge = {r.left, r.top, r.right, r.top + 1};
  FillSolid(hdc, edge, Lighter(cap, 3, 5));
  // The middle splits the bar between the two keys. With a width of 240 the separator is the pixel
  // column at 120, the left label ends at 116 and the right one starts at 124, so a long label is
  // clipped before it reaches the other half.
  int mid = (r.left + r.right) / 2;
  RECT sep = {mid, r.top + 4, mid + 1, r.bottom - 4};
  FillSolid(hdc, sep, Lighter(cap, 2, 5));

  SoftKeys* keys = SoftKeysOf(bar);
  if (!keys) return;
  HFONT font = MakeFont(TitleFontHeight(), true);
  HGDIOBJ old = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, RGB(255, 255, 255));
  RECT left = {r.left + 6, r.top + 1, mid - 4, r.bottom};
  DrawTextW(hdc, keys->left, -1, &left, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  RECT right = {mid + 4, r.top + 1, r.right - 6, r.bottom};
  DrawTextW(hdc, keys->right, -1, &right, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The old font goes back first, because GDI objects must not be deleted while a DC still has
  // them selected.
  SelectObject(hdc, old);
  DeleteObject(font);
}

// From WM_CREATE on, the bar's window holds the SoftKeys block that CreateSoftKeyBar allocated,
// and this procedure gives it back when the window goes.
LRESULT CALLBACK SoftKeyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) {
        Buffer buffer;
        BeginBuffer(hwnd, hdc, &buffer);
        PaintSoftKeys(hwnd, buffer.dc);
        EndBuffer(&buffer);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    // The last message a window receives, so anything sent earlier in the teardown can still read
    // the labels. The pointer is cleared after the free so that SoftKeysOf cannot hand out
    // released memory.
    case WM_NCDESTROY: {
      LocalFree(SoftKeysOf(hwnd));
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Carries the search through EnumWindows: owner is the input, bar the result, left NULL when
// nothing matches.
struct FindBar {
  HWND owner;
  HWND bar;
};

// Returning TRUE goes on to the next window; FALSE stops at the first bar whose owner matches. The
// class is compared without regard to case, as Windows itself treats class names.
BOOL CALLBACK FindBarProc(HWND hwnd, LPARAM lParam) {
  auto* f = reinterpret_cast<FindBar*>(lParam);
  if (GetWindow(hwnd, GW_OWNER) != f->owner || !IsWindow(hwnd)) return TRUE;
  WCHAR cls[64];
  if (GetClassNameW(hwnd, cls, 64) && lstrcmpiW(cls, kSoftKeyClass) == 0) {
    f->bar = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// ================================================================ metrics

int TrayHeight() { return GetSystemMetrics(SM_CYCAPTION); }
int SoftKeyHeight() { return GetSystemMetrics(SM_CYMENU); }
// Three quarters of the tray, but at least 14 pixels: a tray of 26 gives 19, while a tray of 18
// would give 13 and is raised to 14.
int TitleHeight() {
  int h = TrayHeight() * 3 / 4;
  return h < 14 ? 14 : h;
}

RECT AppRect() {
  int w = GetSystemMetrics(SM_CXSCREEN);
  int h = GetSystemMetrics(SM_CYSCREEN);
  RECT r = {0, TrayHeight(), w, h};
  return r;
}

// The result is in client coordinates, while the overlap with the soft-key bar is worked out in
// screen coordinates; only the overlap's height is carried from one to the other.
RECT ContentRect(HWND app) {
  RECT r;
  GetClientRect(app, &r);
  r.top += TitleHeight();
  // The soft-key bar lies over the bottom of the window when it reaches the
  // bottom of the screen.
  RECT w;
  GetWindowRect(app, &w);
  int screenBottom = GetSystemMetrics(SM_CYSCREEN);
  // On a screen 320 high with a bar of 26, the bar starts at 294. A window reaching 320 loses 26
  // pixels; one ending at 280 gives -14 and loses nothing.
  int covered = w.bottom - (screenBottom - SoftKeyHeight());
  if (covered > 0) r.bottom -= covered;
  // A window too low for both title and bar gets an empty rectangle instead of an inverted one.
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// ================================================================ fonts

HFONT MakeFont(int pixelHeight, bool bold) {
  LOGFONTW lf = {};
  // A negative height asks GDI for character height; a positive one would mean the cell height,
  // including internal leading, and give smaller letters.
  lf.lfHeight = -pixelHeight;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfQuality = ANTIALIASED_QUALITY;
  lstrcpynW(lf.lfFaceName, TEXT("Tahoma"), LF_FACESIZE);
  return CreateFontIndirectW(&lf);
}

int BodyFontHeight() {
  // Scales by 13/26; the added 13 is half the divisor and rounds to the nearest pixel. A tray of
  // 21 is exactly 10.5 and becomes 11. TitleFontHeight does the same with 12/26, so a tray of 26
  // gives 13 for body text and 12 for titles.
  int h = (TrayHeight() * 13 + 13) / 26;
  return h < 9 ? 9 : h;
}

int TitleFontHeight() {
  int h = (TrayHeight() * 12 + 13) / 26;
  return h < 9 ? 9 : h;
}

// ================================================================ classes

BOOL RegisterSoftKeyClass(HINSTANCE instance) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = SoftKeyProc;
  wc.hInstance = instance;
  wc.lpszClassName = kSoftKeyClass;
  if (RegisterClassW(&wc)) return TRUE;
  // Registered already by this process: as good.
  WNDCLASSW have;
  // CreateSoftKeyBar registers the class for each bar it makes, so from the second bar on
  // RegisterClassW fails and this lookup turns that into success. A failure for another reason
  // stays FALSE, since the class is then not found.
  return GetClassInfoW(instance, kSoftKeyClass, &have);
}

// Unlike the soft-key class, a second registration of the same name under the same instance is
// reported as failure.
BOOL RegisterAppClass(HINSTANCE instance, LPCWSTR name, WNDPROC proc) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.lpszClassName = name;
  return RegisterClassW(&wc) != 0;
}

// ================================================================ windows

HWND CreateSoftKeyBar(HWND owner, LPCWSTR leftKey, LPCWSTR rightKey) {
  // Taken from the owner, so the bar's class is registered and looked up under the same module as
  // the window it serves.
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
  if (!RegisterSoftKeyClass(instance)) return NULL;
  // From the local heap: the device frees it with the process, also when the
  // process is ended before its windows see WM_NCDESTROY.
  auto* keys = static_cast<SoftKeys*>(LocalAlloc(LPTR, sizeof(SoftKeys)));
  if (!keys) return NULL;
  CopyLabel(keys->left, leftKey);
  CopyLabel(keys->right, rightKey);
  // The place comes from the screen, not from the owner's rectangle: a smaller card still has its
  // keys along the bottom edge of the screen.
  RECT r = AppRect();
  int h = SoftKeyHeight();
  // Untitled and owned: it goes and comes with its window and never takes
  // the foreground.
  HWND bar = CreateWindowExW(0, kSoftKeyClass, TEXT(""), WS_POPUP, r.left, r.bottom - h, r.right - r.left, h,
                             owner, NULL, instance, keys);
  if (!bar) {
    LocalFree(keys);
    return NULL;
  }
  // For a window already on the screen. CreateAppWindow calls this while its window is still
  // hidden and shows the bar itself afterwards.
  if (IsWindowVisible(owner)) ShowWindow(bar, SW_SHOWNA);
  return bar;
}

HWND CreateAppWindow(HINSTANCE instance, LPCWSTR cls, LPCWSTR title, LPCWSTR leftKey,
                     LPCWSTR rightKey, LPVOID param) {
  // WM_CREATE runs inside CreateWindowExW, before the bar exists, so a SetSoftKeys call made there
  // finds no bar and changes nothing. The first labels have to come in as leftKey and rightKey. A
  // bar that cannot be made does not stop the window from being shown.
  RECT r = AppRect();
  HWND app = CreateWindowExW(0, cls, title, WS_POPUP, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, NULL, NULL, instance, param);
  if (!app) return NULL;
  HWND bar = CreateSoftKeyBar(app, leftKey, rightKey);
  ShowWindow(app, SW_SHOW);
  if (bar) ShowWindow(bar, SW_SHOWNA);
  SetForegroundWindow(app);
  return app;
}

// An owned popup is a top-level window, so EnumWindows reaches it. Its return value is not used,
// because stopping at a match also makes it FALSE; the answer is in f.bar.
HWND SoftKeyBarOf(HWND app) {
  FindBar f = {app, NULL};
  EnumWindows(FindBarProc, reinterpret_cast<LPARAM>(&f));
  return f.bar;
}

void SetSoftKeys(HWND app, LPCWSTR leftKey, LPCWSTR rightKey) {
  HWND bar = SoftKeyBarOf(app);
  SoftKeys* keys = bar ? SoftKeysOf(bar) : NULL;
  if (!keys) return;
  // Unchanged labels cause no repaint, so a program may call this at each change of state without
  // making the bar redraw.
  if (lstrcmpW(keys->left, leftKey ? leftKey : TEXT("")) == 0 &&
      lstrcmpW(keys->right, rightKey ? rightKey : TEXT("")) == 0)
    return;
  CopyLabel(keys->left, leftKey);
  CopyLabel(keys->right, rightKey);
  InvalidateRect(bar, NULL, TRUE);
}

// ================================================================ drawing

COLORREF Darker(COLORREF c, int num, int den) {
  // Multiplying before dividing keeps the integer result: 200 at 3/5 is 600 / 5 = 120, whereas 3 /
  // 5 alone would be 0. den must not be zero.
  return RGB(GetRValue(c) * num / den, GetGValue(c) * num / den, GetBValue(c) * num / den);
}

COLORREF Lighter(COLORREF c, int num, int den) {
  // Moves each channel by a share of its distance to 255: 100 at 2/5 becomes 100 + 155 * 2 / 5 =
  // 162. While num stays between 0 and den the result cannot pass 255.
  auto up = [num, den](int v) { return v + (255 - v) * num / den; };
  return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

// FillRect leaves out the right and bottom edges, so a rectangle from top to top + 1 is a line
// exactly one pixel high; the edges, separators and rules here are drawn that way.
void FillSolid(HDC hdc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

void VerticalGradient(HDC hdc, const RECT& r, COLORREF top, COLORREF bottom) {
  TRIVERTEX v[2] = {};
  v[0].x = r.left;
  v[0].y = r.top;
  // TRIVERTEX colours have 16 bits per channel, so the 8-bit value goes into the high byte: 0x80
  // becomes 0x8000. Unshifted, the gradient would be nearly black.
  v[0].Red = static_cast<COLOR16>(GetRValue(top) << 8);
  v[0].Green = static_cast<COLOR16>(GetGValue(top) << 8);
  v[0].Blue = static_cast<COLOR16>(GetBValue(top) << 8);
  v[1].x = r.right;
  v[1].y = r.bottom;
  v[1].Red = static_cast<COLOR16>(GetRValue(bottom) << 8);
  v[1].Green = static_cast<COLOR16>(GetGValue(bottom) << 8);
  v[1].Blue = static_cast<COLOR16>(GetBValue(bottom) << 8);
  GRADIENT_RECT g = {0, 1};
  GradientFill(hdc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
}

void BeginBuffer(HWND hwnd, HDC target, Buffer* b) {
  RECT r;
  GetClientRect(hwnd, &r);
  b->target = target;
  b->width = r.right - r.left;
  b->height = r.bottom - r.top;
  b->dc = CreateCompatibleDC(target);
  // Made from the target, not from the new memory DC: that one starts with a monochrome bitmap
  // selected, and a bitmap compatible with it would lose the colours.
  b->bitmap = b->dc ? CreateCompatibleBitmap(target, b->width, b->height) : NULL;
  if (!b->bitmap) {
    if (b->dc) DeleteDC(b->dc);
    // dc equal to target is the sign EndBuffer goes by. The painter draws straight onto the window
    // and needs no case of its own.
    b->dc = target;
    b->oldBitmap = NULL;
    return;
  }
  b->oldBitmap = SelectObject(b->dc, b->bitmap);
}

void EndBuffer(Buffer* b) {
  // Also true after a completed EndBuffer, which sets dc back to target, so a second call neither
  // copies nor frees again.
  if (b->dc == b->target) return;
  BitBlt(b->target, 0, 0, b->width, b->height, b->dc, 0, 0, SRCCOPY);
  // The bitmap has to leave the DC before it can be deleted, which is what oldBitmap was kept for.
  SelectObject(b->dc, b->oldBitmap);
  DeleteObject(b->bitmap);
  DeleteDC(b->dc);
  b->dc = b->target;
}

void PaintFrame(HDC hdc, HWND app, LPCWSTR title) {
  RECT r;
  GetClientRect(app, &r);
  FillRect(hdc, &r, GetSysColorBrush(COLOR_WINDOW));
  RECT line = {r.left, r.top, r.right, r.top + TitleHeight()};
  COLORREF cap = GetSysColor(COLOR_ACTIVECAPTION);
  VerticalGradient(hdc, line, cap, Darker(cap, 4, 5));
  RECT rule = {line.left, line.bottom - 1, line.right, line.bottom};
  FillSolid(hdc, rule, Darker(cap, 3, 5));
  if (title && title[0]) {
    HFONT font = MakeFont(TitleFontHeight(), true);
    HGDIOBJ old = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_CAPTIONTEXT));
    // Ends one pixel above the line's bottom to stay clear of the darker rule drawn there.
    RECT text = {line.left + 5, line.top, line.right - 5, line.bottom - 1};
    DrawTextW(hdc, title, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(hdc, old);
    DeleteObject(font);
  }
}

void PaintCenteredText(HDC hdc, const RECT& area, LPCWSTR text, int pixelHeight, bool bold) {
  HFONT font = MakeFont(pixelHeight, bold);
  HGDIOBJ old = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, RGB(64, 64, 64));
  RECT r = area;
  DrawTextW(hdc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(hdc, old);
  DeleteObject(font);
}

int ListRowHeight() {
  int h = TrayHeight() - 4;
  return h < 14 ? 14 : h;
}

int ListRowsVisible(const RECT& area) {
  // Whole rows only: an area of 250 with rows of 22 holds 11. The minimum of 1 keeps callers from
  // scrolling by a page of zero rows.
  int n = (area.bottom - area.top) / ListRowHeight();
  return n < 1 ? 1 : n;
}

// The first two steps pull the view to the selection, the last two keep it inside the list. With
// 20 rows, 11 visible and first at 0, selecting row 15 gives 15 - 11 + 1 = 5. The clamp to 0 must
// come last: for 3 rows and 11 visible the step before it yields -8.
int ListScrollTo(int selected, int first, int count, int visible) {
  if (selected < first) first = selected;
  if (selected >= first + visible) first = selected - visible + 1;
  if (first > count - visible) first = count - visible;
  if (first < 0) first = 0;
  return first;
}

namespace {

void DrawPlaceholderIcon(HDC hdc, int x, int y, int size, bool folder, bool selected) {
  COLORREF edge = selected ? RGB(255, 255, 255) : RGB(96, 96, 96);
  HPEN pen = CreatePen(PS_SOLID, 1, edge);
  HBRUSH fill = CreateSolidBrush(folder ? RGB(240, 200, 80) : RGB(220, 228, 240));
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  HGDIOBJ oldBrush = SelectObject(hdc, fill);
  if (folder) {
    // A folder: a tab on the left of its top edge.
    Rectangle(hdc, x + 1, y + size / 4, x + size - 1, y + size - 2);
    // Drawn after the body and ending on the body's top edge row, so the two outlines share that
    // row. At size 16 the body starts at y + 4 and the tab fills rows y + 2 to y + 4.
    Rectangle(hdc, x + 1, y + size / 4 - 2, x + size / 2, y + size / 4 + 1);
  } else {
    Rectangle(hdc, x + 2, y + 1, x + size - 2, y + size - 1);
    // Lines of writing on a sheet, three pixels apart; at size 16 they fall at y + 4, y + 7 and y
    // + 10.
    for (int ly = y + 4; ly < y + size - 3; ly += 3) {
      MoveToEx(hdc, x + 4, ly, NULL);
      LineTo(hdc, x + size - 4, ly);
    }
  }
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(pen);
  DeleteObject(fill);
}

}  // namespace

// rows must hold count entries, and first is expected to come from ListScrollTo: a negative value
// would index before the array.
void PaintList(HDC hdc, const RECT& area, const ListRow* rows, int count, int selected, int first,
               bool numbered, bool drawIcons) {
  FillRect(hdc, &area, GetSysColorBrush(COLOR_WINDOW));
  int rowH = ListRowHeight();
  int iconSize = GetSystemMetrics(SM_CXSMICON);
  HFONT font = MakeFont(BodyFontHeight(), false);
  HFONT bold = MakeFont(BodyFontHeight(), true);
  HGDIOBJ old = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  int y = area.top;
  // A row that would be cut off by the bottom of the area is not drawn, which agrees with the
  // count ListRowsVisible gives.
  for (int i = first; i < count && y + rowH <= area.bottom; ++i, y += rowH) {
    bool sel = i == selected;
    RECT row = {area.left, y, area.right, y + rowH};
    if (sel) {
      RECT bar = {row.left + 2, row.top + 1, row.right - 2, row.bottom - 1};
      FillRect(hdc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
    } else {
      RECT rule = {row.left + 4, row.bottom - 1, row.right - 4, row.bottom};
      FillSolid(hdc, rule, RGB(232, 232, 232));
    }
    COLORREF ink = sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
    int x = row.left + 6;
    if (numbered) {
      WCHAR num[8];
      wsprintfW(num, TEXT("%d"), i + 1);
      SelectObject(hdc, bold);
      SetTextColor(hdc, sel ? ink : GetSysColor(COLOR_ACTIVECAPTION));
      RECT nr = {x, row.top, x + rowH - 6, row.bottom};
      // Rows from the tenth on get no number, since DigitOf knows just the keys 1 to 9. x still
      // advances below, so their text lines up with the numbered rows.
      if (i < 9) DrawTextW(hdc, num, -1, &nr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(hdc, font);
      x += BodyFontHeight();
    }
    if (drawIcons) {
      int iy = row.top + (rowH - iconSize) / 2;
      if (rows[i].icon)
        DrawIconEx(hdc, x, iy, rows[i].icon, iconSize, iconSize, 0, NULL, DI_NORMAL);
      else
        DrawPlaceholderIcon(hdc, x, iy, iconSize, rows[i].folder, sel);
      x += iconSize + 5;
    }
    SetTextColor(hdc, ink);
    RECT tr = {x, row.top, row.right - 6, row.bottom};
    DrawTextW(hdc, rows[i].text, -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  // A thin scroll mark when the list does not fit.
  int visible = ListRowsVisible(area);
  // The test also guards the division below: count - visible is at least 1 here.
  if (count > visible) {
    int h = area.bottom - area.top;
    // The thumb's length is the visible share of the list: 11 of 20 rows in a height of 250 gives
    // 137. Very long lists would shrink it to almost nothing, hence the minimum of 6.
    int thumb = h * visible / count;
    if (thumb < 6) thumb = 6;
    // first runs from 0 to count - visible, and the thumb over the height it leaves free. In the
    // same example first = 9 puts it 250 - 137 = 113 down, so it ends exactly at the bottom.
    int top = area.top + (h - thumb) * first / (count - visible);
    RECT track = {area.right - 3, area.top, area.right - 1, area.bottom};
    FillSolid(hdc, track, RGB(230, 230, 230));
    RECT mark = {area.right - 3, top, area.right - 1, top + thumb};
    FillRect(hdc, &mark, GetSysColorBrush(COLOR_ACTIVECAPTION));
  }
  SelectObject(hdc, old);
  DeleteObject(font);
  DeleteObject(bold);
}

// ================================================================ keys

void NotePress(KeyPresses* keys, WPARAM vk) {
  // Eight words of 32 bits cover codes 0 to 255; code 112 is bit 16 of word 3. Larger codes would
  // fall outside the array and are ignored. Auto-repeat sets the same bit again, so a held key
  // still counts as one press.
  if (vk < 256) keys->bits[vk / 32] |= 1u << (vk % 32);
}

bool TakeRelease(KeyPresses* keys, WPARAM vk) {
  if (vk >= 256) return false;
  DWORD bit = 1u << (vk % 32);
  if (!(keys->bits[vk / 32] & bit)) return false;
  // Cleared at once, so a second release without a new press in between is refused.
  keys->bits[vk / 32] &= ~bit;
  return true;
}

// Keys held down at this moment do nothing when they are let go.
void ForgetPresses(KeyPresses* keys) {
  for (DWORD& b : keys->bits) b = 0;
}

// The zero key gives 0 like a key that is no digit, so callers can take 0 as no choice and the
// result minus 1 as a row index.
int DigitOf(WPARAM vk) { return vk >= '1' && vk <= '9' ? static_cast<int>(vk - '0') : 0; }

// ================================================================ window procedures

LRESULT DefAppWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_DESTROY:
      // Destroying a window whose procedure falls through to here ends the thread's message loop.
      // This is how the keypad lock's DestroyWindow leads out of RunMessageLoop and back to its
      // main function.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// ================================================================ the loop

int RunMessageLoop() {
  MSG msg;
  BOOL r;
  // GetMessageW has three outcomes: 0 for WM_QUIT, -1 for an error, otherwise a message. Without
  // the test for -1 a failing call would loop forever on a stale message. The NULL filter lets the
  // soft-key bar's messages through as well.
  while ((r = GetMessageW(&msg, NULL, 0, 0)) != 0) {
    if (r == -1) return -1;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // For WM_QUIT, wParam is the code given to PostQuitMessage, which is 0 when DefAppWindowProc
  // ended the loop.
  return static_cast<int>(msg.wParam);
}

// ================================================================ text

void UnquoteArgument(LPCWSTR cmdLine, LPWSTR out, int size) {
  // size counts the terminating zero. out is made empty before anything else is looked at, so a
  // null command line leaves a valid empty string.
  if (size < 1) return;
  out[0] = 0;
  if (!cmdLine) return;
  while (*cmdLine == ' ' || *cmdLine == '\t') ++cmdLine;
  int len;
  if (*cmdLine == '"') {
    // The quoted part: what the shell gives for a document or a folder.
    ++cmdLine;
    // Stops at the closing quote and drops what follows it; if that quote is missing, the rest of
    // the line is taken. Blanks inside the quotes are kept.
    len = 0;
    while (cmdLine[len] && cmdLine[len] != '"') ++len;
  } else {
    len = lstrlenW(cmdLine);
    while (len > 0 && (cmdLine[len - 1] == ' ' || cmdLine[len - 1] == '\t')) --len;
  }
  // An argument that is too long is cut, not refused: with a size of 8, the first 7 characters are
  // kept.
  if (len > size - 1) len = size - 1;
  for (int i = 0; i < len; ++i) out[i] = cmdLine[i];
  out[len] = 0;
}

}  // namespace phone::programs::look
