// \Windows\notes.exe: a text editor. An EDIT control fills the window and
// does the editing (caret, Shift selection, the clipboard keys, undo and
// redo, typing); Notes adds documents and the soft keys: the left one
// ("Save") writes the document, the right one opens the menu; Back deletes
// the character before the caret, held it clears the text, and on an empty
// text it closes Notes.
//
// Started with a document path, Notes opens that .txt file in its window in
// front. Only one Notes runs: a second start hands its document to the
// first (handover::ToRunning: the path goes through the registry, the
// window gets a registered message) and ends, and the first shows it.
//
// Scripts read the text as the WM_GETTEXT of the first EDIT child of the
// first Notes window: the edit control is made first and is the only child.
#include <memory>
#include <vector>

#include <windows.h>

#include "phone/programs/builtin.h"
#include "phone/programs/handover.h"
#include "phone/programs/look.h"

namespace phone::programs {
namespace {

// Documents larger than this are opened cut short.
constexpr DWORD kMaxDocumentBytes = 256 * 1024;

enum MenuId { kSave = 1, kUndo, kRedo, kCut, kCopy, kPaste, kSelectAll, kClose };

enum class Encoding { Utf8, Utf8Bom, Utf16 };

struct Notes {
  HWND hwnd = NULL;
  HWND edit = NULL;
  WNDPROC editProc = NULL;
  WCHAR path[MAX_PATH] = {};   // empty: a new note
  WCHAR heading[MAX_PATH] = {};
  Encoding encoding = Encoding::Utf8;
  look::KeyPresses keys = {};
  bool backErasing = false;  // this Back press began on a text: it never closes
};

Notes* NotesOf(HWND hwnd) { return reinterpret_cast<Notes*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void SetHeading(Notes* notes) {
  if (!notes->path[0]) {
    lstrcpynW(notes->heading, TEXT("Notes"), MAX_PATH);
  } else {
    LPCWSTR name = wcsrchr(notes->path, '\\');
    lstrcpynW(notes->heading, name ? name + 1 : notes->path, MAX_PATH);
    WCHAR* dot = wcsrchr(notes->heading, '.');
    if (dot && dot != notes->heading) *dot = 0;
  }
  if (notes->hwnd) {
    RECT line = {0, 0, GetSystemMetrics(SM_CXSCREEN), look::TitleHeight()};
    InvalidateRect(notes->hwnd, &line, FALSE);
  }
}

// ---------------------------------------------------------------- documents

std::vector<WCHAR> Decode(const std::vector<char>& bytes, Encoding* encoding) {
  std::vector<WCHAR> text;
  size_t n = bytes.size();
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    *encoding = Encoding::Utf16;
    for (size_t i = 2; i + 1 < n; i += 2) text.push_back(static_cast<WCHAR>(b[i] | (b[i + 1] << 8)));
    text.push_back(0);
    return text;
  }
  size_t skip = 0;
  *encoding = Encoding::Utf8;
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    skip = 3;
    *encoding = Encoding::Utf8Bom;
  }
  LPCSTR src = bytes.data() + skip;
  int srcBytes = static_cast<int>(n - skip);
  UINT codePage = CP_UTF8;
  int chars = srcBytes ? MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, src, srcBytes, NULL, 0) : 0;
  if (srcBytes && chars == 0) {
    // Not UTF-8: the phone's code page (each byte its own character).
    codePage = CP_ACP;
    chars = MultiByteToWideChar(CP_ACP, 0, src, srcBytes, NULL, 0);
  }
  text.resize(static_cast<size_t>(chars) + 1, 0);
  if (chars) MultiByteToWideChar(codePage, 0, src, srcBytes, text.data(), chars);
  text[static_cast<size_t>(chars)] = 0;
  return text;
}

bool ReadDocument(LPCWSTR path, std::vector<WCHAR>* text, Encoding* encoding) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(file, NULL);
  if (size == 0xFFFFFFFF) size = 0;
  if (size > kMaxDocumentBytes) size = kMaxDocumentBytes;
  std::vector<char> bytes(size);
  DWORD got = 0;
  bool ok = size == 0 || ReadFile(file, bytes.data(), size, &got, NULL);
  CloseHandle(file);
  if (!ok) return false;
  bytes.resize(got);
  *text = Decode(bytes, encoding);
  return true;
}

bool WriteDocument(LPCWSTR path, const std::vector<WCHAR>& text, Encoding encoding) {
  std::vector<char> bytes;
  int chars = lstrlenW(text.data());
  if (encoding == Encoding::Utf16) {
    bytes.push_back(static_cast<char>(0xFF));
    bytes.push_back(static_cast<char>(0xFE));
    for (int i = 0; i < chars; ++i) {
      bytes.push_back(static_cast<char>(text[i] & 0xFF));
      bytes.push_back(static_cast<char>(text[i] >> 8));
    }
  } else {
    if (encoding == Encoding::Utf8Bom) {
      bytes.push_back(static_cast<char>(0xEF));
      bytes.push_back(static_cast<char>(0xBB));
      bytes.push_back(static_cast<char>(0xBF));
    }
    int need = chars ? WideCharToMultiByte(CP_UTF8, 0, text.data(), chars, NULL, 0, NULL, NULL) : 0;
    size_t at = bytes.size();
    bytes.resize(at + static_cast<size_t>(need));
    if (need) WideCharToMultiByte(CP_UTF8, 0, text.data(), chars, bytes.data() + at, need, NULL, NULL);
  }
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = bytes.empty() ||
            (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL) &&
             written == bytes.size());
  CloseHandle(file);
  return ok;
}

std::vector<WCHAR> EditText(Notes* notes) {
  int len = static_cast<int>(SendMessageW(notes->edit, WM_GETTEXTLENGTH, 0, 0));
  std::vector<WCHAR> text(static_cast<size_t>(len) + 1, 0);
  SendMessageW(notes->edit, WM_GETTEXT, static_cast<WPARAM>(len + 1), reinterpret_cast<LPARAM>(text.data()));
  return text;
}

void Open(Notes* notes, LPCWSTR path) {
  std::vector<WCHAR> text;
  Encoding encoding = Encoding::Utf8;
  if (!ReadDocument(path, &text, &encoding)) {
    // A document that does not exist yet is a new note under that name.
    text.assign(1, 0);
    encoding = Encoding::Utf8;
  }
  lstrcpynW(notes->path, path, MAX_PATH);
  notes->encoding = encoding;
  SetWindowTextW(notes->edit, text.data());
  SendMessageW(notes->edit, EM_SETSEL, 0, 0);
  SendMessageW(notes->edit, EM_EMPTYUNDOBUFFER, 0, 0);
  SendMessageW(notes->edit, EM_SETMODIFY, FALSE, 0);
  SetHeading(notes);
}

// The name a new note is offered under: its first words.
void ProposeName(Notes* notes, LPWSTR name, int size) {
  std::vector<WCHAR> text = EditText(notes);
  int n = 0;
  for (const WCHAR* p = text.data(); *p && n < 20 && n < size - 1; ++p) {
    WCHAR c = *p;
    if (c == '\r' || c == '\n') break;
    if (c < 32 || wcschr(TEXT("\\/:*?\"<>|"), c)) continue;
    if (c == ' ' && n == 0) continue;
    name[n++] = c;
  }
  while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '.')) --n;
  name[n] = 0;
  if (n == 0) lstrcpynW(name, TEXT("Note"), size);
}

bool Save(Notes* notes) {
  if (!notes->path[0]) {
    WCHAR file[MAX_PATH];
    ProposeName(notes, file, MAX_PATH);
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = notes->hwnd;
    ofn.lpstrFilter = TEXT("Text (*.txt)\0*.txt\0");
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = TEXT("\\My Documents");
    ofn.lpstrDefExt = TEXT("txt");
    ofn.Flags = OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameW(&ofn)) return false;
    lstrcpynW(notes->path, file, MAX_PATH);
    SetHeading(notes);
  }
  if (!WriteDocument(notes->path, EditText(notes), notes->encoding)) {
    MessageBeep(MB_ICONHAND);
    return false;
  }
  SendMessageW(notes->edit, EM_SETMODIFY, FALSE, 0);
  return true;
}

// ---------------------------------------------------------------- menu

void Command(Notes* notes, UINT id) {
  switch (id) {
    case kSave: Save(notes); break;
    case kUndo: SendMessageW(notes->edit, EM_UNDO, 0, 0); break;
    // The edit control redoes on Ctrl+Y; it takes the key's character too.
    case kRedo: SendMessageW(notes->edit, WM_CHAR, 'Y' - 'A' + 1, 0); break;
    case kCut: SendMessageW(notes->edit, WM_CUT, 0, 0); break;
    case kCopy: SendMessageW(notes->edit, WM_COPY, 0, 0); break;
    case kPaste: SendMessageW(notes->edit, WM_PASTE, 0, 0); break;
    case kSelectAll: SendMessageW(notes->edit, EM_SETSEL, 0, -1); break;
    case kClose: DestroyWindow(notes->hwnd); break;
  }
}

void ShowMenu(Notes* notes) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  DWORD start = 0, end = 0;
  SendMessageW(notes->edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  UINT selection = start != end ? MF_STRING : MF_STRING | MF_GRAYED;
  UINT undo = SendMessageW(notes->edit, EM_CANUNDO, 0, 0) ? MF_STRING : MF_STRING | MF_GRAYED;
  AppendMenuW(menu, MF_STRING, kSave, TEXT("Save"));
  AppendMenuW(menu, undo, kUndo, TEXT("Undo"));
  AppendMenuW(menu, MF_STRING, kRedo, TEXT("Redo"));
  AppendMenuW(menu, selection, kCut, TEXT("Cut"));
  AppendMenuW(menu, selection, kCopy, TEXT("Copy"));
  AppendMenuW(menu, MF_STRING, kPaste, TEXT("Paste"));
  AppendMenuW(menu, MF_STRING, kSelectAll, TEXT("Select All"));
  AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
  AppendMenuW(menu, MF_STRING, kClose, TEXT("Close"));
  int x = GetSystemMetrics(SM_CXSCREEN);
  int y = GetSystemMetrics(SM_CYSCREEN) - look::SoftKeyHeight();
  UINT id = static_cast<UINT>(
      TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_BOTTOMALIGN, x, y, notes->hwnd, NULL));
  DestroyMenu(menu);
  if (IsWindow(notes->hwnd)) SetFocus(notes->edit);
  if (id) Command(notes, id);
}

// ---------------------------------------------------------------- Back

// Back as in a Smartphone text field: it deletes the character before the
// caret (or the selection), held down it clears the whole text, and only on
// an empty text does it close Notes (at its release, so that the release
// does not reach the window that comes forward).
void BackKey(Notes* notes, bool repeat) {
  bool empty = SendMessageW(notes->edit, WM_GETTEXTLENGTH, 0, 0) == 0;
  if (!repeat) {
    notes->backErasing = !empty;
    if (empty) {
      look::NotePress(&notes->keys, VK_TBACK);
    } else {
      // The edit control's backspace.
      CallWindowProcW(notes->editProc, notes->edit, WM_CHAR, 8, 1);
    }
    return;
  }
  if (notes->backErasing && !empty) {
    // One step of the history, so that undo brings the text back.
    CallWindowProcW(notes->editProc, notes->edit, EM_SETSEL, 0, -1);
    CallWindowProcW(notes->editProc, notes->edit, WM_CLEAR, 0, 0);
  }
}

// ---------------------------------------------------------------- windows

// The soft keys and Back belong to Notes, not to the edit control that has
// the focus: they are passed to the main window.
LRESULT CALLBACK EditHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND main = GetParent(hwnd);
  Notes* notes = NotesOf(main);
  if (!notes) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if ((msg == WM_KEYDOWN || msg == WM_KEYUP) &&
      (wParam == VK_TSOFT1 || wParam == VK_TSOFT2 || wParam == VK_TBACK))
    return SendMessageW(main, msg, wParam, lParam);
  if (msg == WM_CHAR && wParam == 27) return 0;  // Back's character
  return CallWindowProcW(notes->editProc, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK NotesProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Notes* notes = NotesOf(hwnd);
  if (notes && msg == handover::Message()) {
    WCHAR path[MAX_PATH];
    if (handover::Take(kNotesClass, wParam, path, MAX_PATH) && path[0]) Open(notes, path);
    if (!IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetFocus(notes->edit);
    return 0;
  }
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      notes = look::KeepCreateParams<Notes>(hwnd, lParam);
      notes->hwnd = hwnd;
      RECT r = look::ContentRect(hwnd);
      notes->edit = CreateWindowExW(0, TEXT("EDIT"), TEXT(""),
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                        ES_WANTRETURN,
                                    r.left + 2, r.top + 2, r.right - r.left - 4, r.bottom - r.top - 4, hwnd,
                                    NULL, cs->hInstance, NULL);
      if (!notes->edit) return -1;
      notes->editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(notes->edit, GWLP_WNDPROC));
      SetWindowLongPtrW(notes->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditHook));
      SetFocus(notes->edit);
      return 0;
    }
    case WM_ACTIVATE:
      // Presses seen before it lost the front are forgotten when it comes
      // back; a release that arrives after losing it still counts.
      if (notes && LOWORD(wParam) != WA_INACTIVE) {
        look::ForgetPresses(&notes->keys);
        SetFocus(notes->edit);
      }
      return 0;
    case WM_KEYDOWN:
      if (!notes) return 0;
      if (wParam == VK_TBACK) {
        BackKey(notes, (lParam & (LPARAM(1) << 30)) != 0);
        return 0;
      }
      look::NotePress(&notes->keys, wParam);
      return 0;
    case WM_KEYUP:
      if (!notes || !look::TakeRelease(&notes->keys, wParam)) return 0;
      if (wParam == VK_TSOFT1)
        Save(notes);
      else if (wParam == VK_TSOFT2)
        ShowMenu(notes);
      else if (wParam == VK_TBACK)
        DestroyWindow(hwnd);
      return 0;
    case WM_PAINT:
      look::PaintWindow(hwnd, notes, [hwnd](Notes* n, HDC hdc) { look::PaintFrame(hdc, hwnd, n->heading); });
      return 0;
    case WM_DESTROY:
      if (notes && notes->edit && IsWindow(notes->edit))
        SetWindowLongPtrW(notes->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(notes->editProc));
      break;  // and the program ends (DefAppWindowProc)
  }
  return look::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int NotesMain(HINSTANCE instance, LPWSTR cmdLine) {
  WCHAR path[MAX_PATH];
  look::UnquoteArgument(cmdLine, path, MAX_PATH);
  if (handover::ToRunning(kNotesClass, path)) return 0;
  handover::Clear(kNotesClass);
  if (!look::RegisterAppClass(instance, kNotesClass, NotesProc)) return 1;
  // Freed also when the process is ended: its thread unwinds.
  std::unique_ptr<Notes> state(new Notes);
  Notes* notes = state.get();
  SetHeading(notes);
  HWND hwnd = look::CreateAppWindow(instance, kNotesClass, TEXT("Notes"), TEXT("Save"), TEXT("Menu"), notes);
  int code = 1;
  if (hwnd) {
    if (path[0]) Open(notes, path);
    code = look::RunMessageLoop();
  }
  return code;
}

}  // namespace phone::programs
