// The message box's run, step by step: ShowMessageBox is OpenMessageBox,
// MessageBoxPass while running, then CloseMessageBox. Kept apart so that a
// single pass can be examined; the rest of the program calls ShowMessageBox.
#pragma once
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"

#define BOX_FIRST 0
#define BOX_SECOND 1
#define BOX_LABEL_LENGTH MAX_PATH

// Where everything of one box lies, from the bar height H.
struct MessageBoxLayout {
  int x, y, width, height;  // on the screen
  RECT title, panel, text;
  RECT labelArea[2], selectFrame[2], innerFace[2];
};

struct MessageBoxRun {
  // What the caller asked for.
  HWND owner;
  BOOL hasFirst, hasSecond;
  BOOL firstIsDefault;
  int seconds;
  LPCWSTR defaultText;  // the default button's label before the count is added

  // What the box owns until it closes.
  WCHAR className[32];
  HWND window;
  HDC screen;
  HFONT textFont, buttonFont, titleFont;
  DrawSurface face;   // prepared once
  DrawSurface frame;  // rebuilt for every redraw
  MessageBoxLayout box;

  // The state of the loop.
  int selected;  // BOX_FIRST or BOX_SECOND
  BOOL running;
  int answer;          // ANSWER_*
  BOOL confirmed;      // chosen by a key: changes the look of the final frame
  BOOL redrawPending;
  int counter;         // the count-down's number
  DWORD deadline;      // GetTickCount of its next step
  WCHAR label[2][BOX_LABEL_LENGTH];
};

void LayOutMessageBox(MessageBoxLayout* box);
// Registers the class, shows the window and prepares the face; FALSE when the
// class cannot be registered or the window made (nothing is left behind).
BOOL OpenMessageBox(MessageBoxRun* run, HWND owner, LPCWSTR title, LPCWSTR text, LPCWSTR first,
                    LPCWSTR second, BOOL firstIsDefault, int seconds);
// One pass of the modal loop; clears run->running when the box is to close.
void MessageBoxPass(MessageBoxRun* run);
// Frees everything, gives the foreground back and returns the answer.
int CloseMessageBox(MessageBoxRun* run);
