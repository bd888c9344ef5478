// \Windows\tmail.exe: Messaging. Lists the message folders; Action (or a
// digit) opens one, Back returns to the list and then closes. It keeps its
// message index in memory, which it gives back on WM_HIBERNATE.
#include <memory>

#include <windows.h>

#include "phone/programs/builtin.h"
#include "phone/programs/look.h"

namespace phone::programs {
namespace {

// Shows a fixed list of folder names and, once a folder is opened, its name over a placeholder
// text. One Messaging object holds the whole state: MessagingMain owns it and passes its address
// to window creation, and MessagingOf reads it back from the window's user data for each message.
// Key messages change the selection or the open folder and invalidate the window, and Paint then
// draws from those fields.
constexpr const char16_t* kClass = u"tmail";
constexpr SIZE_T kIndexBytes = 160 * 1024;

const LPCWSTR kFolders[] = {TEXT("Inbox"), TEXT("Outbox"), TEXT("Drafts"), TEXT("Sent Items"),
                            TEXT("Deleted Items")};
constexpr int kFolderCount = sizeof(kFolders) / sizeof(kFolders[0]);

struct Messaging {
  HWND hwnd = NULL;
  int selected = 0;
  int first = 0;
  int open = -1;  // the folder shown, -1: the list
  HLOCAL index = NULL;
  look::KeyPresses keys = {};
};

// Null for messages that arrive before WM_CREATE has stored the pointer, so handlers test it
// first.
Messaging* MessagingOf(HWND hwnd) { return reinterpret_cast<Messaging*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// The soft key reads Open only while the list shows, because VK_TSOFT1 does nothing inside a
// folder.
void Show(Messaging* m, int folder) {
  m->open = folder;
  look::SetSoftKeys(m->hwnd, folder < 0 ? TEXT("Open") : TEXT(""), TEXT(""));
  InvalidateRect(m->hwnd, NULL, FALSE);
}

void Paint(Messaging* m, HDC hdc) {
  look::PaintFrame(hdc, m->hwnd, m->open < 0 ? TEXT("Messaging") : kFolders[m->open]);
  RECT area = look::ContentRect(m->hwnd);
  if (m->open >= 0) {
    FillRect(hdc, &area, GetSysColorBrush(COLOR_WINDOW));
    look::PaintCenteredText(hdc, area, TEXT("No messages"), look::BodyFontHeight(), false);
    return;
  }
  look::ListRow rows[kFolderCount];
  for (int i = 0; i < kFolderCount; ++i) rows[i] = {kFolders[i], NULL, true};
  // Scrolling is settled at paint time, when the number of visible rows is known, and kept for the
  // next paint.
  m->first = look::ListScrollTo(m->selected, m->first, kFolderCount, look::ListRowsVisible(area));
  look::PaintList(hdc, area, rows, kFolderCount, m->selected, m->first, true, true);
}

LRESULT CALLBACK MessagingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Messaging* m = MessagingOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      m = look::KeepCreateParams<Messaging>(hwnd, lParam);
      m->hwnd = hwnd;
      return 0;
    case WM_HIBERNATE:
      if (m && m->index) {
        LocalFree(m->index);
        // Clearing the handle keeps a second WM_HIBERNATE, or the cleanup in MessagingMain, from
        // freeing the block again.
        m->index = NULL;
      }
      return 0;
    case WM_KEYDOWN:
      if (!m) return 0;
      look::NotePress(&m->keys, wParam);
      if (m->open < 0 && (wParam == VK_TUP || wParam == VK_TDOWN)) {
        // Wraps both ways without going negative: up from 0 gives (0 + 4) % 5 = 4, down from 4
        // gives 5 % 5 = 0.
        m->selected = (m->selected + (wParam == VK_TUP ? kFolderCount - 1 : 1)) % kFolderCount;
        InvalidateRect(hwnd, NULL, FALSE);
      }
      return 0;
    case WM_KEYUP:
      if (!m || !look::TakeRelease(&m->keys, wParam)) return 0;
      if (wParam == VK_TBACK) {
        if (m->open >= 0)
          Show(m, -1);
        else
          DestroyWindow(hwnd);
      } else if (m->open < 0 && (wParam == VK_TACTION || wParam == VK_TSOFT1)) {
        Show(m, m->selected);
      } else if (m->open < 0 && look::DigitOf(wParam) && look::DigitOf(wParam) <= kFolderCount) {
        // Digits count from 1, so 3 selects index 2, Drafts. A zero fails the test above and
        // cannot become index -1.
        m->selected = look::DigitOf(wParam) - 1;
        Show(m, m->selected);
      }
      return 0;
    case WM_PAINT:
      look::PaintWindow(hwnd, m, Paint);
      return 0;
  }
  return look::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int MessagingMain(HINSTANCE instance, LPWSTR) {
  if (!look::RegisterAppClass(instance, kClass, MessagingProc)) return 1;
  // Freed also when the process is ended: its thread unwinds.
  std::unique_ptr<Messaging> state(new Messaging);
  Messaging* m = state.get();
  // A failed allocation leaves NULL, which both places that free it allow for, so the program
  // still runs.
  m->index = LocalAlloc(LPTR, kIndexBytes);
  HWND hwnd = look::CreateAppWindow(instance, kClass, TEXT("Messaging"), TEXT("Open"), TEXT(""), m);
  int code = 1;
  if (hwnd) code = look::RunMessageLoop();
  if (m->index) LocalFree(m->index);
  return code;
}

}  // namespace phone::programs
