// The look every application of the phone shares: white windows under the
// tray with a caption-coloured title line, and the soft-key bar (class
// MS_SOFTKEY_CE_1.0) each application window owns at the bottom of the
// screen. Also the small helpers the programs all need: registering their
// classes, the standard message loop, a list drawn in the phone's style,
// and keys that act at their release. Handing a document to a program that
// already runs is in handover.h.
//
// Nothing here keeps state between calls: every program runs in its own
// process, and whatever a window needs lives in a struct its program
// allocated (or in the window itself).
#pragma once
#include <windows.h>

namespace phone::programs::look {

constexpr const char16_t* kSoftKeyClass = u"MS_SOFTKEY_CE_1.0";

// ---------------------------------------------------------------- metrics
// The tray's height; the soft-key bar is as tall.
int TrayHeight();
int SoftKeyHeight();
int TitleHeight();
// The part of an application window's client area between its title line
// and its soft-key bar.
RECT ContentRect(HWND app);
// The rectangle an application window covers: below the tray, to the
// bottom of the screen (the soft-key bar lies over its lowest part).
RECT AppRect();

// ---------------------------------------------------------------- fonts
// The phone's fonts, in pixels of character height. The caller deletes.
HFONT MakeFont(int pixelHeight, bool bold);
int BodyFontHeight();   // list rows and text
int TitleFontHeight();  // title line and soft keys

// ---------------------------------------------------------------- classes
// Registers the soft-key bar class for the calling process (every program
// registers it once before it makes its windows).
BOOL RegisterSoftKeyClass(HINSTANCE instance);
// An application class: no class brush (the programs paint everything).
BOOL RegisterAppClass(HINSTANCE instance, LPCWSTR name, WNDPROC proc);

// ---------------------------------------------------------------- windows
// Makes an application window (popup, AppRect, hidden) with its soft-key
// bar, then shows it in front. param reaches WM_CREATE as lpCreateParams.
// The soft-key bar is owned by the window and goes with it.
HWND CreateAppWindow(HINSTANCE instance, LPCWSTR cls, LPCWSTR title, LPCWSTR leftKey,
                     LPCWSTR rightKey, LPVOID param);
// A soft-key bar for another window of an application (a card, a page):
// owned by it, at the bottom of the screen, shown without activation.
HWND CreateSoftKeyBar(HWND owner, LPCWSTR leftKey, LPCWSTR rightKey);
// The soft-key bar owned by an application window (NULL when none).
HWND SoftKeyBarOf(HWND app);
// Changes the labels (NULL or "" leaves a side empty) and redraws.
void SetSoftKeys(HWND app, LPCWSTR leftKey, LPCWSTR rightKey);

// ---------------------------------------------------------------- window procedures
// On WM_CREATE: keeps the param CreateWindowExW was given (lpCreateParams)
// as the window's GWLP_USERDATA, where its procedure finds it, and returns it.
template <typename T = void>
T* KeepCreateParams(HWND hwnd, LPARAM lParam) {
  void* param = reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(param));
  return static_cast<T*>(param);
}

// WM_PAINT: paint(hdc) between BeginPaint and EndPaint, when there is a DC.
template <typename Paint>
void PaintWindow(HWND hwnd, Paint paint) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (hdc) paint(hdc);
  EndPaint(hwnd, &ps);
}
// The same for a window painted from its program's data: paint(data, hdc),
// and nothing drawn while data is null (a message before WM_CREATE).
template <typename T, typename Paint>
void PaintWindow(HWND hwnd, T* data, Paint paint) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (hdc && data) paint(data, hdc);
  EndPaint(hwnd, &ps);
}
// ... and drawn off screen (see Buffer), for windows that are on the screen
// all the time.
template <typename T, typename Paint>
void PaintWindowBuffered(HWND hwnd, T* data, Paint paint);

// The rest of an application's main window: it paints every pixel itself
// (no background erase), and its end ends the program's message loop.
LRESULT DefAppWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------- drawing
// White background and the title line with its text. Draws on the whole
// client rectangle of the window.
void PaintFrame(HDC hdc, HWND app, LPCWSTR title);
// Text in the content area: centred lines (\n breaks), dark grey.
void PaintCenteredText(HDC hdc, const RECT& area, LPCWSTR text, int pixelHeight, bool bold);

// Colours mixed from the scheme: Darker keeps num/den of each channel,
// Lighter goes num/den of the way to white.
COLORREF Darker(COLORREF c, int num, int den);
COLORREF Lighter(COLORREF c, int num, int den);
void FillSolid(HDC hdc, const RECT& r, COLORREF color);
// top at r.top, bottom (almost) at r.bottom, as GradientFill runs.
void VerticalGradient(HDC hdc, const RECT& r, COLORREF top, COLORREF bottom);

// Painting off screen: a memory DC as large as the window's client area,
// drawn in client coordinates and copied onto the window in one go, so that
// nobody looking at the screen (the front-end, a screenshot) ever sees half
// a frame. EndBuffer copies and frees everything BeginBuffer made; when the
// memory cannot be had, dc is the window's own DC and nothing is copied.
struct Buffer {
  HDC dc;
  HDC target;
  HBITMAP bitmap;
  HGDIOBJ oldBitmap;
  int width;
  int height;
};
void BeginBuffer(HWND hwnd, HDC target, Buffer* buffer);
void EndBuffer(Buffer* buffer);

template <typename T, typename Paint>
void PaintWindowBuffered(HWND hwnd, T* data, Paint paint) {
  PaintWindow(hwnd, data, [hwnd, &paint](T* d, HDC hdc) {
    Buffer buffer;
    BeginBuffer(hwnd, hdc, &buffer);
    paint(d, buffer.dc);
    EndBuffer(&buffer);
  });
}

// A numbered list: rows of (number) text, the selected one on the
// highlight. first is the row drawn at the top (scrolling).
struct ListRow {
  LPCWSTR text;
  HICON icon;     // may be NULL: a small square is drawn instead when
  bool folder;    //   drawIcons is set (folders get a folder shape)
};
int ListRowHeight();
// How many rows fit in area.
int ListRowsVisible(const RECT& area);
void PaintList(HDC hdc, const RECT& area, const ListRow* rows, int count, int selected, int first,
               bool numbered, bool drawIcons);
// Keeps the selection visible: returns the new first row.
int ListScrollTo(int selected, int first, int count, int visible);

// ---------------------------------------------------------------- keys
// Keys act at their release, and only when this window saw the press, so a
// key whose press went to the window before (the one that started this
// program) does half nothing here. One bit per virtual key.
struct KeyPresses {
  DWORD bits[8];
};
void NotePress(KeyPresses* keys, WPARAM vk);
// True (and forgets the press) when the release matches a press seen.
bool TakeRelease(KeyPresses* keys, WPARAM vk);
void ForgetPresses(KeyPresses* keys);
// '1'...'9' for the keypad's digits (0 for other keys).
int DigitOf(WPARAM vk);

// ---------------------------------------------------------------- the loop
int RunMessageLoop();

// ---------------------------------------------------------------- text
// The argument of a command line: the quoted part when it starts with a
// quote (the shell quotes documents and folders), else the whole line
// without the blanks around it.
void UnquoteArgument(LPCWSTR cmdLine, LPWSTR out, int size);

}  // namespace phone::programs::look
