// \Windows\solitaire.exe (in the Start menu's Games folder): Solitaire. It
// lays out a game on the green table; the left soft key deals a new one,
// Back closes. The card faces it keeps drawn in memory are given back on
// WM_HIBERNATE.
#include <memory>

#include <windows.h>

#include "phone/programs/builtin.h"
#include "phone/programs/look.h"

namespace phone::programs {
namespace {

// Shuffles a deck of 52 bytes from a seed and paints it as a fixed opening layout. No card
// positions are stored: Paint works out the whole table from the order of the deck and the size of
// the window, so a new game is just another Deal followed by a repaint. SolitaireMain owns the
// game object and deals before it creates the window, so the first paint already finds a shuffled
// deck. The window procedure reaches the same object through a pointer kept with the window.
constexpr const char16_t* kClass = u"Solitaire";
constexpr SIZE_T kFacesBytes = 224 * 1024;

struct Solitaire {
  HWND hwnd = NULL;
  BYTE deck[52] = {};  // rank 0-12 in the low nibble, suit in the high
  HLOCAL faces = NULL;
  look::KeyPresses keys = {};
};

Solitaire* GameOf(HWND hwnd) { return reinterpret_cast<Solitaire*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// The same seed gives the same deal. The unsigned arithmetic is meant to wrap at 32 bits.
void Deal(Solitaire* s, DWORD seed) {
  // Fills the deck in order, 13 cards to a suit. Card 30 becomes suit 30 / 13 = 2 and rank 30 % 13
  // = 4, stored as 0x24, the five of diamonds.
  for (int i = 0; i < 52; ++i) s->deck[i] = static_cast<BYTE>((i / 13) << 4 | (i % 13));
  DWORD x = seed * 2654435761u + 1;
  // Swaps each place, from the last down, with one at or below it. A card may stay where it is,
  // and none is lost or doubled because the deck only ever changes by swaps.
  for (int i = 51; i > 0; --i) {
    x = x * 1103515245u + 12345u;
    // Takes the upper 16 bits, because the low bits of such a generator repeat after short
    // periods. The remainder keeps j between 0 and i.
    int j = static_cast<int>((x >> 16) % static_cast<DWORD>(i + 1));
    BYTE t = s->deck[i];
    s->deck[i] = s->deck[j];
    s->deck[j] = t;
  }
}

// The suits drawn as shapes (the phone's font has no suit signs): 0 spades,
// 1 hearts, 2 diamonds, 3 clubs, in a size x size square.
void PaintSuit(HDC hdc, int x, int y, int size, int suit, COLORREF ink) {
  HBRUSH brush = CreateSolidBrush(ink);
  HPEN pen = CreatePen(PS_SOLID, 1, ink);
  HGDIOBJ oldBrush = SelectObject(hdc, brush);
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  // All shapes are built from these two lengths; a size of 12 gives half = 6 and r = 3.
  int half = size / 2, r = (size + 2) / 4;
  switch (suit) {
    case 2: {
      POINT p[4] = {{x + half, y}, {x + size, y + half}, {x + half, y + size}, {x, y + half}};
      Polygon(hdc, p, 4);
      break;
    }
    case 1: {
      // Ellipse leaves out its right and bottom edges, so the extra pixel makes the two round
      // parts meet the triangle below.
      Ellipse(hdc, x, y, x + half + 1, y + half + 1);
      Ellipse(hdc, x + half, y, x + size + 1, y + half + 1);
      POINT p[3] = {{x, y + r}, {x + size, y + r}, {x + half, y + size}};
      Polygon(hdc, p, 3);
      break;
    }
    case 0: {
      POINT p[3] = {{x + half, y}, {x + size, y + half + 1}, {x, y + half + 1}};
      Polygon(hdc, p, 3);
      Ellipse(hdc, x, y + half - r, x + half + 1, y + half + r);
      Ellipse(hdc, x + half, y + half - r, x + size + 1, y + half + r);
      POINT stem[3] = {{x + half, y + half}, {x + half + r, y + size}, {x + half - r, y + size}};
      Polygon(hdc, stem, 3);
      break;
    }
    // Clubs: three circles, each 2 * r + 1 across, at the top, left and right, with the stem drawn
    // over their middle.
    default: {
      Ellipse(hdc, x + half - r, y, x + half + r + 1, y + 2 * r + 1);
      Ellipse(hdc, x, y + half - r + 1, x + 2 * r + 1, y + half + r + 2);
      Ellipse(hdc, x + size - 2 * r, y + half - r + 1, x + size + 1, y + half + r + 2);
      POINT stem[3] = {{x + half, y + half}, {x + half + r, y + size}, {x + half - r, y + size}};
      Polygon(hdc, stem, 3);
      break;
    }
  }
  // The old objects go back first, since a brush or pen must not be deleted while it is selected.
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

// For a face-down card neither card nor font is used, so the caller may pass any value, as Paint
// does with 0 for the stock.
void PaintCard(HDC hdc, int x, int y, int w, int h, int card, bool faceUp, HFONT font) {
  HPEN edge = CreatePen(PS_SOLID, 1, RGB(40, 40, 40));
  HBRUSH fill = CreateSolidBrush(faceUp ? RGB(255, 255, 255) : RGB(30, 60, 150));
  HGDIOBJ oldPen = SelectObject(hdc, edge);
  HGDIOBJ oldBrush = SelectObject(hdc, fill);
  RoundRect(hdc, x, y, x + w, y + h, 5, 5);
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(edge);
  DeleteObject(fill);
  if (!faceUp) {
    // The back's pattern: a lighter frame inside the edge.
    HPEN frame = CreatePen(PS_SOLID, 1, RGB(120, 150, 220));
    oldPen = SelectObject(hdc, frame);
    // Without the empty brush, Rectangle would fill the inside and cover the back's colour. It is
    // a stock object and is not deleted.
    oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Rectangle(hdc, x + 2, y + 2, x + w - 2, y + h - 2);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(frame);
    return;
  }
  static const LPCWSTR kRanks[13] = {TEXT("A"), TEXT("2"), TEXT("3"),  TEXT("4"), TEXT("5"),
                                     TEXT("6"), TEXT("7"), TEXT("8"),  TEXT("9"), TEXT("10"),
                                     TEXT("J"), TEXT("Q"), TEXT("K")};
  // Undoes the packing done in Deal: 0x24 gives suit 2 and rank 4, which is the label "5" in red.
  int suit = (card >> 4) & 3, rank = card & 15;
  COLORREF ink = suit == 1 || suit == 2 ? RGB(200, 0, 0) : RGB(0, 0, 0);
  HGDIOBJ oldFont = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, ink);
  RECT r = {x + 2, y + 1, x + w - 1, y + h / 2};
  // Four bits can hold up to 15, so the remainder keeps the index inside the 13 labels.
  LPCWSTR label = kRanks[rank % 13];
  DrawTextW(hdc, label, -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SIZE extent = {};
  GetTextExtentPoint32W(hdc, label, lstrlenW(label), &extent);
  SelectObject(hdc, oldFont);
  // The suit sign follows the height of the label: text 15 pixels high gives a sign of 10, centred
  // beside it. Below 5 pixels the shapes would be too small to draw, hence the lower limit.
  int size = extent.cy * 2 / 3;
  if (size < 5) size = 5;
  PaintSuit(hdc, x + 3 + extent.cx, y + 1 + (extent.cy - size) / 2 + 1, size, suit, ink);
}

void Paint(Solitaire* s, HDC hdc) {
  look::PaintFrame(hdc, s->hwnd, TEXT("Solitaire"));
  RECT area = look::ContentRect(s->hwnd);
  HBRUSH felt = CreateSolidBrush(RGB(0, 112, 48));
  FillRect(hdc, &area, felt);
  DeleteObject(felt);
  int width = area.right - area.left;
  int gap = 3;
  // Seven columns need eight gaps, counting both borders. A width of 240 gives (240 - 24) / 7 =
  // 30, and a card height of 40.
  int w = (width - gap * 8) / 7;
  int h = w * 4 / 3;
  HFONT font = look::MakeFont(look::BodyFontHeight() - 2, true);
  int top = area.top + gap + 1;
  // Stock and waste on the left, the four foundations on the right.
  PaintCard(hdc, area.left + gap, top, w, h, 0, false, font);
  // The columns take at most 1 + 2 + ... + 7 = 28 cards from the front of the deck, so the last
  // card cannot appear twice.
  PaintCard(hdc, area.left + gap * 2 + w, top, w, h, s->deck[51], true, font);
  HPEN outline = CreatePen(PS_SOLID, 1, RGB(90, 170, 110));
  HGDIOBJ oldPen = SelectObject(hdc, outline);
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
  for (int f = 0; f < 4; ++f) {
    // The foundations stand above the last four columns; with cards 30 wide the first starts at 3
    // + 3 * 33 = 102 from the left.
    int x = area.left + gap + (3 + f) * (w + gap);
    RoundRect(hdc, x, top, x + w, top + h, 5, 5);
  }
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(outline);
  // The seven columns: column c holds c face-down cards and one face up.
  int next = 0;
  int rowTop = top + h + gap * 2;
  // Cards in a column overlap, each showing a fifth of its height but at least 4 pixels; a height
  // of 40 gives steps of 8.
  int step = h / 5 > 4 ? h / 5 : 4;
  for (int c = 0; c < 7; ++c) {
    int x = area.left + gap + c * (w + gap);
    for (int k = 0; k <= c; ++k) {
      int y = rowTop + k * step;
      if (y + h > area.bottom) break;
      PaintCard(hdc, x, y, w, h, s->deck[next++], k == c, font);
    }
  }
  DeleteObject(font);
}

LRESULT CALLBACK SolitaireProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Solitaire* s = GameOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      s = look::KeepCreateParams<Solitaire>(hwnd, lParam);
      s->hwnd = hwnd;
      return 0;
    case WM_HIBERNATE:
      if (s && s->faces) {
        LocalFree(s->faces);
        // NULL keeps a second WM_HIBERNATE, or the end of SolitaireMain, from freeing the block
        // again.
        s->faces = NULL;
      }
      return 0;
    case WM_KEYDOWN:
      if (s) look::NotePress(&s->keys, wParam);
      return 0;
    case WM_KEYUP:
      if (!s || !look::TakeRelease(&s->keys, wParam)) return 0;
      if (wParam == VK_TBACK) {
        DestroyWindow(hwnd);
      } else if (wParam == VK_TSOFT1) {
        Deal(s, GetTickCount());
        // Deal only changes the deck; the repaint makes the new game visible.
        InvalidateRect(hwnd, NULL, FALSE);
      }
      return 0;
    case WM_PAINT:
      look::PaintWindow(hwnd, s, Paint);
      return 0;
  }
  return look::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int SolitaireMain(HINSTANCE instance, LPWSTR) {
  if (!look::RegisterAppClass(instance, kClass, SolitaireProc)) return 1;
  // Freed also when the process is ended: its thread unwinds.
  std::unique_ptr<Solitaire> state(new Solitaire);
  Solitaire* s = state.get();
  Deal(s, 1);
  // A failed allocation does not stop the game: faces is then NULL, and both places that free it
  // test for that.
  s->faces = LocalAlloc(LPTR, kFacesBytes);
  HWND hwnd = look::CreateAppWindow(instance, kClass, TEXT("Solitaire"), TEXT("New Game"), TEXT(""), s);
  int code = 1;
  if (hwnd) code = look::RunMessageLoop();
  if (s->faces) LocalFree(s->faces);
  return code;
}

}  // namespace phone::programs
