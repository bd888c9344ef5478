// The program's own message box: a title, a word-wrapped message and up to
// two buttons answered by the soft keys, drawn straight onto the screen over
// a translucent view of what lies behind it. It runs its own modal loop on
// the caller's thread and owns everything it creates.
#include <windows.h>
#include <cesys.h>

#include <string.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "draw/msgbox.h"

static void SetBoxRect(RECT* rect, int left, int top, int right, int bottom) {
  rect->left = left;
  rect->top = top;
  rect->right = right;
  rect->bottom = bottom;
}

void LayOutMessageBox(MessageBoxLayout* box) {
  int H = ScreenMetrics.barHeight;
  int m = H / 5;
  box->width = 8 * H;
  box->height = 7 * H;
  box->x = ScreenMetrics.screenWidth / 2 - 8 * H / 2;
  box->y = ScreenMetrics.screenHeight / 2 - 7 * H / 2;
  SetBoxRect(&box->title, m, 1, 8 * H - 2, H - 2);
  SetBoxRect(&box->panel, m, H, 8 * H - m, 6 * H);
  SetBoxRect(&box->text, 2 * m, H + m, 8 * H - 2 * m, 6 * H - m);
  SetBoxRect(&box->labelArea[BOX_FIRST], m, 6 * H, 4 * H, 7 * H - 1);
  SetBoxRect(&box->selectFrame[BOX_FIRST], m, 6 * H + 2, 4 * H, 7 * H - 3);
  SetBoxRect(&box->innerFace[BOX_FIRST], m + 1, 6 * H + 3, 4 * H - 1, 7 * H - 4);
  SetBoxRect(&box->labelArea[BOX_SECOND], 4 * H, 6 * H, 8 * H - m, 7 * H - 1);
  SetBoxRect(&box->selectFrame[BOX_SECOND], 4 * H, 6 * H + 2, 8 * H - m, 7 * H - 3);
  SetBoxRect(&box->innerFace[BOX_SECOND], 4 * H + 1, 6 * H + 3, 8 * H - m - 1, 7 * H - 4);
}

// The box's fonts follow the screen's dots per inch like the FontSet:
// height -(k * dpi) / 100, cut to a signed 8-bit value.
static HFONT CreateBoxFont(int dpi, int k, int weight) {
  LOGFONTW font = {0};
  font.lfHeight = (signed char)(-(k * dpi) / 100);
  font.lfWeight = weight;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = FONT_QUALITY;
  return CreateFontIndirectW(&font);
}

static BOOL KeyDown(int vk) {
  return (GetAsyncKeyState(vk) & 0xFFFF) != 0;
}

static void CopyLabel(WCHAR* buffer, LPCWSTR text) {
  buffer[0] = 0;
  if (text != NULL) lstrcpynW(buffer, text, BOX_LABEL_LENGTH);
}

// The screen behind the box shows through a gradient face with a
// frame-coloured border; the title and the message go on top. Done once.
static void PrepareFace(MessageBoxRun* run, LPCWSTR title, LPCWSTR text) {
  const MessageBoxLayout* box = &run->box;
  DrawSurface* face = &run->face;
  DrawSurface* frame = &run->frame;
  int H = ScreenMetrics.barHeight;
  int w = box->width;
  int h = box->height;
  HBRUSH frameBrush = GetSysColorBrush(COLOR_WINDOWFRAME);
  RECT rect;

  SetBoxRect(&rect, 0, 0, w, h);
  FillRect(frame->dc, &rect, frameBrush);
  SetBoxRect(&rect, 1, 1, w - 2, H);
  HBRUSH white = CreateSolidBrush(0x00FFFFFF);
  FillRect(frame->dc, &rect, white);
  DeleteObject(white);
  BitBlt(frame->dc, 2, 2, w - 4, h - 4, run->screen, box->x + 1, box->y + 2, SRCCOPY);

  SetBoxRect(&rect, 0, 0, w, h);
  FillGradient(face, &rect, SysColor(COLOR_BTNFACE), 0x00FFFFFF, GRADIENT_FILL_RECT_V);
  if (AlphaBlendProc != NULL)
    BlendBlt(frame->dc, 1, 1, w - 2, h - 2, face->dc, 0, 0, 200);
  else
    BitBlt(frame->dc, 1, 1, w - 2, h - 2, face->dc, 0, 0, SRCCOPY);
  BitBlt(face->dc, 0, 0, w, h, frame->dc, 0, 0, SRCCOPY);

  SelectObject(face->dc, run->titleFont);
  DrawShadowText(face, title, &box->title, 0x00000000, TEXT_SHADOWED, LAYOUT_LEFT);

  FillRect(face->dc, &box->panel, frameBrush);
  rect = box->panel;
  rect.left += 1;
  rect.top += 1;
  rect.right -= 1;
  rect.bottom -= 1;
  FillGradient(face, &rect, 0x00FFFFFF, SysColor(COLOR_BTNFACE), GRADIENT_FILL_RECT_H);
  SelectObject(face->dc, run->textFont);
  DrawShadowText(face, text, &box->text, 0x00000000, TEXT_SHADOWED, LAYOUT_WRAP);
}

BOOL OpenMessageBox(MessageBoxRun* run, HWND owner, LPCWSTR title, LPCWSTR text, LPCWSTR first,
                    LPCWSTR second, BOOL firstIsDefault, int seconds) {
  memset(run, 0, sizeof(*run));
  if (title == NULL) title = TEXT("");
  if (text == NULL) text = TEXT("");
  run->owner = owner;
  run->hasFirst = first != NULL;
  run->hasSecond = second != NULL;
  run->firstIsDefault = firstIsDefault;
  run->seconds = seconds;
  run->defaultText = firstIsDefault ? first : second;
  if (run->defaultText == NULL) run->defaultText = TEXT("");
  LayOutMessageBox(&run->box);

  // Every box registers a class of its own and takes it away at the end.
  wsprintfW(run->className, TEXT("HYD_UNIQUE_%i"), (int)GetTickCount());
  WNDCLASSW windowClass = {0};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = StartupArgs.instance;
  windowClass.lpszClassName = run->className;
  if (RegisterClassW(&windowClass) == 0) return FALSE;

  // The window holds the foreground and receives the keys; the box itself
  // is drawn straight onto the screen, never through painting messages.
  run->window = CreateWindowExW(0, run->className, title, WS_POPUP, run->box.x, run->box.y,
                                run->box.width, run->box.height, NULL, NULL,
                                StartupArgs.instance, NULL);
  if (run->window == NULL) {
    UnregisterClassW(run->className, StartupArgs.instance);
    return FALSE;
  }
  ShowWindow(run->window, SW_SHOW);
  SetForegroundWindow(run->window);
  // The box reads the keys as key messages of its own window.
  if (KeysGrabbed) ReleaseKeys();

  run->screen = GetDC(NULL);
  int dpi = GetDeviceCaps(run->screen, LOGPIXELSY);
  run->textFont = CreateBoxFont(dpi, 12, 400);
  run->buttonFont = CreateBoxFont(dpi, 13, 600);
  run->titleFont = CreateBoxFont(dpi, 14, 800);
  CreateDrawSurface(run->screen, run->box.width, run->box.height, &run->face);
  CreateDrawSurface(run->screen, run->box.width, run->box.height, &run->frame);
  SetBkMode(run->face.dc, TRANSPARENT);
  SetBkMode(run->frame.dc, TRANSPARENT);

  PrepareFace(run, title, text);
  SelectObject(run->frame.dc, run->buttonFont);
  CopyLabel(run->label[BOX_FIRST], first);
  CopyLabel(run->label[BOX_SECOND], second);
  if (seconds > 0) {
    run->counter = seconds + 1;
    run->deadline = 0;
  }
  run->redrawPending = TRUE;
  run->answer = ANSWER_NONE;
  run->selected = firstIsDefault ? BOX_FIRST : BOX_SECOND;
  run->running = TRUE;
  FlushKeyMessages(run->window);
  return TRUE;
}

static void DrawButton(MessageBoxRun* run, int button) {
  const MessageBoxLayout* box = &run->box;
  BOOL selected = run->selected == button;
  if (selected) {
    FillRect(run->frame.dc, &box->selectFrame[button], GetSysColorBrush(COLOR_WINDOWFRAME));
    COLORREF top = 0x00FFFFFF;
    COLORREF bottom = SysColor(COLOR_BTNFACE);
    if (run->confirmed) {
      top = MixColor(0, SysColor(COLOR_HIGHLIGHT), 150);
      bottom = MixColor(255, SysColor(COLOR_HIGHLIGHT), 200);
    }
    FillGradient(&run->frame, &box->innerFace[button], top, bottom, GRADIENT_FILL_RECT_V);
  }
  COLORREF colour = run->confirmed && selected ? 0x00FFFFFF : 0x00000000;
  DrawShadowText(&run->frame, run->label[button], &box->labelArea[button], colour,
                 TEXT_SHADOWED, LAYOUT_CENTRE);
}

// One frame: the face, the buttons, then the whole box onto the screen.
static void DrawBoxFrame(MessageBoxRun* run) {
  const MessageBoxLayout* box = &run->box;
  BitBlt(run->frame.dc, 0, 0, box->width, box->height, run->face.dc, 0, 0, SRCCOPY);
  run->redrawPending = FALSE;
  if (run->hasFirst)
    DrawButton(run, BOX_FIRST);
  else
    run->selected = BOX_SECOND;
  if (run->hasSecond)
    DrawButton(run, BOX_SECOND);
  else
    run->selected = BOX_FIRST;
  BitBlt(run->screen, box->x, box->y, box->width, box->height, run->frame.dc, 0, 0, SRCCOPY);
}

// What a key does; only WM_KEYDOWN gets here.
static void InterpretKey(MessageBoxRun* run, WPARAM vk) {
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
      run->selected = run->selected == BOX_FIRST ? BOX_SECOND : BOX_FIRST;
      break;
    case VK_RETURN:
      run->answer = run->selected == BOX_FIRST ? ANSWER_FIRST : ANSWER_SECOND;
      run->confirmed = TRUE;
      run->running = FALSE;
      break;
    case VK_F1:
      run->selected = BOX_FIRST;
      run->answer = ANSWER_FIRST;
      run->confirmed = TRUE;
      run->running = FALSE;
      break;
    case VK_F2:
      // Also in a box without a second button: the right soft key answers.
      run->selected = BOX_SECOND;
      run->answer = ANSWER_SECOND;
      run->confirmed = TRUE;
      run->running = FALSE;
      break;
    case VK_ESCAPE:
    case VK_F4:
      run->running = FALSE;
      break;
    default:
      break;
  }
}

void MessageBoxPass(MessageBoxRun* run) {
  if (run->seconds > 0 && run->deadline < GetTickCount()) {
    run->counter--;
    run->deadline = GetTickCount() + 1000;
    run->redrawPending = TRUE;
    if (run->counter < 0) {
      // Run out: the default button answers, without another frame.
      run->answer = run->firstIsDefault ? ANSWER_FIRST : ANSWER_SECOND;
      run->running = FALSE;
      return;
    }
    // wsprintfW writes at most 1024 characters; the label keeps what fits.
    WCHAR counted[1024];
    wsprintfW(counted, TEXT("%s (%i)"), run->defaultText, run->counter);
    lstrcpynW(run->label[run->firstIsDefault ? BOX_FIRST : BOX_SECOND], counted,
              BOX_LABEL_LENGTH);
  }

  MSG msg;
  if (PeekMessageW(&msg, run->window, WM_KEYDOWN, WM_KEYUP, PM_REMOVE)) {
    // A key that comes with a pending redraw (the first pass, a count-down
    // step) is only waited for, not acted on.
    if (!run->redrawPending) {
      if (msg.message == WM_KEYDOWN) InterpretKey(run, msg.wParam);
      if (!run->hasFirst)
        run->selected = BOX_SECOND;
      else if (!run->hasSecond)
        run->selected = BOX_FIRST;
    }
    DrawBoxFrame(run);
    if (msg.message == WM_KEYDOWN) {
      // Keys that repeat while held never reach the box.
      while (KeyDown((int)msg.wParam)) Sleep(1);
      FlushKeyMessages(run->window);
    }
  } else if (run->redrawPending) {
    DrawBoxFrame(run);
  } else {
    // A key pressed while its message went elsewhere still counts: post it
    // to the box, to be read in a later pass.
    int vk = 0;
    if (run->hasFirst && KeyDown(VK_F1))
      vk = VK_F1;
    else if (run->hasSecond && KeyDown(VK_F2))
      vk = VK_F2;
    else if (KeyDown(VK_ESCAPE))
      vk = VK_ESCAPE;
    else if (KeyDown(VK_F4))
      vk = VK_F4;
    if (vk != 0) PostMessageW(run->window, WM_KEYDOWN, vk, 0);
  }

  if (GetForegroundWindow() != run->window ||
      (run->owner != NULL && !IsWindow(run->owner))) {
    run->answer = ANSWER_NONE;
    run->running = FALSE;
  }
}

int CloseMessageBox(MessageBoxRun* run) {
  DeleteDrawSurface(&run->face);
  DeleteDrawSurface(&run->frame);
  DeleteObject(run->textFont);
  DeleteObject(run->buttonFont);
  DeleteObject(run->titleFont);
  ReleaseDC(NULL, run->screen);

  DestroyWindow(run->window);
  // The main window's queue was not served meanwhile.
  FlushHotkeys();
  if (run->owner != NULL && IsWindow(run->owner) && run->answer != ANSWER_NONE)
    SetForegroundWindow(run->owner);
  UnregisterClassW(run->className, StartupArgs.instance);
  return run->answer;
}

int ShowMessageBox(HWND owner, LPCWSTR title, LPCWSTR text, LPCWSTR first, LPCWSTR second,
                   BOOL firstIsDefault, int seconds) {
  MessageBoxRun run;
  if (!OpenMessageBox(&run, owner, title, text, first, second, firstIsDefault, seconds))
    return ANSWER_NONE;
  // Passes follow each other without waiting, so keys and the count-down
  // are seen at once.
  while (run.running) MessageBoxPass(&run);
  return CloseMessageBox(&run);
}
