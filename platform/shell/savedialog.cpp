// GetSaveFileNameW: the phone's save dialog. A window of class "Dialog" in
// front (owned by the given owner) with a name field, an edit control that
// holds the proposed name with the caret at its end. The left soft key or
// action saves, the right soft key or Back cancels; like every box of the
// platform it acts on a key when the key is released. With
// OFN_OVERWRITEPROMPT a name that exists is asked about in a box of the
// platform's own: the left soft key replaces it, the right soft key (or
// Back) goes back to the name. The loop is a GetMessageW loop, so messages
// sent to the thread are handled while it runs.
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>

#include "files/paths.h"
#include "kernel/kernel.h"
#include "shell/internal.h"
#include "shell/shell.h"
#include "user/user.h"

namespace shell {
namespace {

const char16_t kDialogClass[] = u"Dialog";
constexpr DWORD kDeviceOfnSize = 76;
constexpr int kNameFieldId = 100;

enum class Face { Save, Confirm };

struct Look {
  Face face = Face::Save;
  std::u16string title;
  std::u16string text;    // the confirm box's question
  std::u16string folder;  // the save dialog's folder
  std::u16string left, right;  // soft-key labels
  int nameTop = 0;        // where the name field is (client y)
};

std::map<HWND, Look>& Looks() {
  static std::map<HWND, Look> looks;
  return looks;
}

DWORD& LastError() {
  static DWORD error = 0;
  return error;
}

int TitleHeight() { return std::max(18, GetSystemMetrics(SM_CYCAPTION) * 3 / 4); }
int BarHeight() { return GetSystemMetrics(SM_CYMENU); }

HFONT BoldFont() {
  LOGFONTW lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_BOLD;
  const char16_t face[] = u"Tahoma";
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

void DrawLabel(HDC dc, const std::u16string& s, RECT r, UINT format, int colour) {
  SetTextColor(dc, GetSysColor(colour));
  DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r, format | DT_NOPREFIX);
}

// The caption line, the face's content and the soft-key bar.
void PaintLook(HWND hwnd, const Look& look, HDC dc) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const int w = client.right, h = client.bottom, th = TitleHeight(), bh = BarHeight();
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  HFONT bold = BoldFont();
  HGDIOBJ old = SelectObject(dc, bold ? static_cast<HGDIOBJ>(bold) : GetStockObject(SYSTEM_FONT));
  RECT title{0, 0, w, th};
  if (look.face == Face::Confirm) {
    // A box: a frame around it, the caption inside.
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
    RECT in{1, 1, w - 1, h - 1};
    FillRect(dc, &in, GetSysColorBrush(COLOR_WINDOW));
    title = RECT{1, 1, w - 1, th + 1};
  }
  FillRect(dc, &title, GetSysColorBrush(COLOR_ACTIVECAPTION));
  RECT tr{title.left + 5, title.top, title.right - 4, title.bottom};
  DrawLabel(dc, look.title, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE, COLOR_CAPTIONTEXT);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  if (look.face == Face::Save) {
    RECT name{6, look.nameTop - 16, w - 6, look.nameTop - 2};
    DrawLabel(dc, u"Name:", name, DT_LEFT | DT_BOTTOM | DT_SINGLELINE, COLOR_WINDOWTEXT);
    int y = look.nameTop + 26;
    RECT label{6, y, w - 6, y + 15};
    DrawLabel(dc, u"Folder:", label, DT_LEFT | DT_TOP | DT_SINGLELINE, COLOR_WINDOWTEXT);
    RECT folder{6, y + 16, w - 6, y + 31};
    std::u16string f = look.folder.empty() ? u"\\" : look.folder;
    DrawLabel(dc, f, folder, DT_LEFT | DT_TOP | DT_SINGLELINE, COLOR_GRAYTEXT);
  } else {
    RECT text{8, th + 8, w - 8, h - bh - 4};
    DrawLabel(dc, look.text, text, DT_LEFT | DT_TOP | DT_WORDBREAK, COLOR_WINDOWTEXT);
  }
  // The soft-key bar, labels at the two ends.
  int inset = look.face == Face::Confirm ? 1 : 0;
  RECT bar{inset, h - bh - inset, w - inset, h - inset};
  FillRect(dc, &bar, GetSysColorBrush(COLOR_ACTIVECAPTION));
  RECT divider{w / 2, bar.top + 4, w / 2 + 1, bar.bottom - 4};
  FillRect(dc, &divider, GetSysColorBrush(COLOR_CAPTIONTEXT));
  SelectObject(dc, bold ? static_cast<HGDIOBJ>(bold) : GetStockObject(SYSTEM_FONT));
  RECT l{bar.left + 4, bar.top, w / 2 - 2, bar.bottom}, r{w / 2 + 2, bar.top, bar.right - 4, bar.bottom};
  DrawLabel(dc, look.left, l, DT_CENTER | DT_VCENTER | DT_SINGLELINE, COLOR_CAPTIONTEXT);
  DrawLabel(dc, look.right, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, COLOR_CAPTIONTEXT);
  SelectObject(dc, old);
  if (bold) DeleteObject(bold);
}

LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      auto it = Looks().find(hwnd);
      if (it != Looks().end()) PaintLook(hwnd, it->second, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      return 0;  // the loop closes it
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool ValidName(const std::u16string& name) {
  if (name.empty()) return false;
  for (char16_t c : name)
    if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos)
      return false;
  return name.find_first_not_of(u'.') != std::u16string::npos;
}

std::u16string Trim(const std::u16string& s) {
  size_t a = s.find_first_not_of(u' '), b = s.find_last_not_of(u' ');
  return a == std::u16string::npos ? std::u16string() : s.substr(a, b - a + 1);
}

struct Proposal {
  std::u16string folder;  // no trailing backslash; "" for the root
  std::u16string name;
};

Proposal Propose(const OPENFILENAMEW& ofn) {
  Proposal p;
  std::u16string file;
  if (ofn.lpstrFile) {
    DWORD n = 0;
    while (n < ofn.nMaxFile && ofn.lpstrFile[n]) ++n;
    file.assign(ofn.lpstrFile, n);
  }
  size_t slash = file.find_last_of(u"\\/");
  std::u16string fromFile;
  if (slash != std::u16string::npos) {
    fromFile = file.substr(0, slash);
    file = file.substr(slash + 1);
  }
  p.name = file;
  if (ofn.lpstrInitialDir && ofn.lpstrInitialDir[0])
    p.folder = ofn.lpstrInitialDir;
  else if (slash != std::u16string::npos)
    p.folder = fromFile;
  else
    p.folder = u"\\My Documents";
  while (!p.folder.empty() && (p.folder.back() == u'\\' || p.folder.back() == u'/')) p.folder.pop_back();
  if (!p.folder.empty() && p.folder[0] != u'\\') p.folder = u"\\" + p.folder;
  return p;
}

struct Run {
  HWND dialog = nullptr;
  HWND edit = nullptr;
  HWND box = nullptr;
  std::array<bool, 256> pressed{};
  bool done = false;
  bool saved = false;
  std::u16string path;  // the chosen file
  size_t nameAt = 0;    // where its name starts in path
};

HWND MakeWindow(HWND owner, const RECT& r, Look look) {
  HWND hwnd = CreateWindowExW(0, kDialogClass, look.title.c_str(), WS_POPUP, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, owner, nullptr, nullptr, nullptr);
  if (hwnd) Looks()[hwnd] = std::move(look);
  return hwnd;
}

void Forget(HWND hwnd) {
  Looks().erase(hwnd);
  if (WindowAlive(hwnd)) DestroyWindow(hwnd);
}

void AskOverwrite(Run* run, const std::u16string& name) {
  const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  const int boxH = TitleHeight() + 58 + BarHeight();
  Look look;
  look.face = Face::Confirm;
  look.title = u"Save As";
  look.text = name + u" already exists. Do you want to replace it?";
  look.left = u"Yes";
  look.right = u"No";
  run->box = MakeWindow(run->dialog, RECT{0, H - boxH, W, H}, std::move(look));
  if (!run->box) {
    run->done = run->saved = true;  // no box to ask with: as if asked and answered yes
    return;
  }
  ShowWindow(run->box, SW_SHOW);
}

void CloseBox(Run* run) {
  Forget(run->box);
  run->box = nullptr;
  if (WindowAlive(run->dialog)) {
    SetForegroundWindow(run->dialog);
    SetFocus(run->edit);
  }
}

void TrySave(Run* run, const Proposal& p, const std::u16string& defExt, DWORD flags) {
  WCHAR buf[MAX_PATH] = {};
  GetWindowTextW(run->edit, buf, MAX_PATH);
  std::u16string name = Trim(buf);
  if (!ValidName(name)) {
    MessageBeep(MB_OK);
    return;
  }
  // The default extension goes on a name without one.
  if (!defExt.empty() && Extension(name).empty() && name.back() != u'.') name += u"." + defExt;
  run->path = p.folder + u"\\" + name;
  run->nameAt = p.folder.size() + 1;
  if ((flags & OFN_OVERWRITEPROMPT) && GetFileAttributesW(run->path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    AskOverwrite(run, name);
    return;
  }
  run->done = run->saved = true;
}

void Act(Run* run, UINT vk, const Proposal& p, const std::u16string& defExt, DWORD flags) {
  if (run->box) {
    if (vk == VK_TSOFT1) run->done = run->saved = true;
    if (vk == VK_TSOFT2 || vk == VK_ESCAPE) CloseBox(run);
    return;
  }
  if (vk == VK_TSOFT1 || vk == VK_RETURN) TrySave(run, p, defExt, flags);
  if (vk == VK_TSOFT2 || vk == VK_ESCAPE) run->done = true;
}

bool Ours(const Run& run, HWND hwnd) {
  return hwnd && (hwnd == run.dialog || hwnd == run.edit || hwnd == run.box);
}

}  // namespace

void RegisterDialogClasses() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DialogProc;
  wc.lpszClassName = kDialogClass;
  user::RegisterSystemClass(wc);
}

void DialogsThreadGone(DWORD) {
  std::erase_if(Looks(), [](const auto& kv) { return !WindowAlive(kv.first); });
}

}  // namespace shell

using namespace shell;

BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) {
  kern::Tick();
  EnsureBoot();
  LastError() = 0;
  if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != kDeviceOfnSize)) {
    LastError() = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0 || !kern::OnPhoneThread()) {
    LastError() = CDERR_INITIALIZATION;
    return FALSE;
  }
  Proposal p = Propose(*ofn);
  std::u16string defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : u"";
  while (!defExt.empty() && defExt[0] == u'.') defExt.erase(0, 1);
  HWND owner = IsWindow(ofn->hwndOwner) ? ofn->hwndOwner : nullptr;

  const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  const int tray = GetSystemMetrics(SM_CYCAPTION);
  Look look;
  look.face = Face::Save;
  look.title = ofn->lpstrTitle && ofn->lpstrTitle[0] ? ofn->lpstrTitle : u"Save As";
  look.folder = p.folder;
  look.left = u"Save";
  look.right = u"Cancel";
  look.nameTop = TitleHeight() + 22;
  int nameTop = look.nameTop;
  Run run;
  run.dialog = MakeWindow(owner, RECT{0, tray, W, H}, std::move(look));
  if (!run.dialog) {
    LastError() = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  run.edit = CreateWindowExW(0, u"EDIT", p.name.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                             6, nameTop, W - 12, 20, run.dialog,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(kNameFieldId)), nullptr, nullptr);
  if (!run.edit) {
    Forget(run.dialog);
    LastError() = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  SendMessageW(run.edit, EM_SETSEL, p.name.size(), p.name.size());
  ShowWindow(run.dialog, SW_SHOW);
  SetFocus(run.edit);

  while (!run.done) {
    MSG msg;
    BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the program's own loop
      break;
    }
    if (r < 0) break;
    bool key = msg.message == WM_KEYDOWN || msg.message == WM_KEYUP;
    UINT vk = static_cast<UINT>(msg.wParam);
    if (key && Ours(run, msg.hwnd) && vk < 256 &&
        (vk == VK_TSOFT1 || vk == VK_TSOFT2 || vk == VK_RETURN || vk == VK_ESCAPE)) {
      // Acts at the release of a key pressed while the dialog runs.
      if (msg.message == WM_KEYDOWN) {
        run.pressed[vk] = true;
      } else if (run.pressed[vk]) {
        run.pressed[vk] = false;
        Act(&run, vk, p, defExt, ofn->Flags);
      }
      continue;
    }
    if (key && run.box && Ours(run, msg.hwnd)) continue;  // the box takes only its keys
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    if (!WindowAlive(run.dialog)) break;
  }
  if (run.box) Forget(run.box);
  Forget(run.dialog);
  if (!run.saved) return FALSE;  // cancelled: CommDlgExtendedError is 0

  if (run.path.size() + 1 > ofn->nMaxFile) {
    // As Windows: the first word of the buffer gets the size needed.
    if (ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(run.path.size() + 1, 0xFFFF));
    LastError() = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  run.path.copy(ofn->lpstrFile, run.path.size());
  ofn->lpstrFile[run.path.size()] = 0;
  std::u16string name = run.path.substr(run.nameAt);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    size_t n = std::min<size_t>(name.size(), ofn->nMaxFileTitle - 1);
    name.copy(ofn->lpstrFileTitle, n);
    ofn->lpstrFileTitle[n] = 0;
  }
  ofn->nFileOffset = static_cast<WORD>(std::min<size_t>(run.nameAt, 0xFFFF));
  size_t dot = name.find_last_of(u'.');
  size_t ext = dot == std::u16string::npos ? run.path.size() : run.nameAt + dot + 1;
  ofn->nFileExtension = static_cast<WORD>(std::min<size_t>(ext, 0xFFFF));
  return TRUE;
}

DWORD WINAPI CommDlgExtendedError(void) {
  kern::Tick();
  return LastError();
}
