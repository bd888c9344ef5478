// Popup menus: the menu records (kern::Kind::Menu handles, owned by the
// creating process) and TrackPopupMenuEx, a modal loop run by the keys.
//
// The loop runs on the calling thread whatever window it is given. Each
// open level is a window of the calling thread in the window manager's menu
// band, above every other window, never activated: window DCs below are
// clipped by it, and closing it exposes what it covered. While it runs the
// menu takes the keys (the window manager's key interceptor) and acts on a
// key when the key is released, so the key is up when it returns. Up and
// down move at the press (and repeat). Another window coming to the front,
// or any hotkey firing, dismisses it (the hotkey's message stays queued for
// its window).
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "user/families.h"
#include "user/user.h"

namespace user {
namespace {

const char16_t kMenuClass[] = u"#32768";
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR |
                            MF_BITMAP | MF_OWNERDRAW | MF_DEFAULT | MF_MENUBREAK | MF_MENUBARBREAK;

struct Item {
  UINT flags = 0;
  UINT_PTR id = 0;  // the command, or the submenu of an MF_POPUP item
  std::u16string text;

  bool Separator() const { return (flags & MF_SEPARATOR) != 0; }
  bool Grey() const { return (flags & (MF_GRAYED | MF_DISABLED)) != 0; }
  bool Popup() const { return (flags & MF_POPUP) != 0; }
  HMENU Sub() const { return Popup() ? reinterpret_cast<HMENU>(id) : nullptr; }
};

struct Menu {
  HMENU handle = nullptr;
  std::vector<Item> items;
};

struct Menus {
  std::map<HMENU, std::unique_ptr<Menu>> all;
};
Menus& MenuRecords() {
  static Menus m;
  return m;
}

Menu* Find(HMENU h) { return kern::Get<Menu>(h, kern::Kind::Menu); }

void FreeMenu(HMENU h, int depth) {
  Menu* m = Find(h);
  if (!m) return;
  std::vector<HMENU> subs;
  for (const Item& it : m->items)
    if (it.Popup()) subs.push_back(it.Sub());
  kern::FreeHandle(h);
  MenuRecords().all.erase(h);
  if (depth < 32)
    for (HMENU s : subs) FreeMenu(s, depth + 1);
}

HMENU NewMenu() {
  auto m = std::make_unique<Menu>();
  HMENU h = static_cast<HMENU>(kern::NewHandle(kern::Kind::Menu, m.get(), kern::CurrentProcess()));
  if (!h) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  m->handle = h;
  MenuRecords().all[h] = std::move(m);
  return h;
}

// The item an id names, in the menu or its submenus (MF_BYCOMMAND), or the
// item at a position (MF_BYPOSITION).
struct Where {
  Menu* menu = nullptr;
  size_t index = 0;
};
bool Locate(HMENU h, UINT position, UINT flags, Where* out, int depth = 0) {
  Menu* m = Find(h);
  if (!m) return false;
  if (flags & MF_BYPOSITION) {
    if (position >= m->items.size()) return false;
    *out = Where{m, position};
    return true;
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    if (!it.Popup() && !it.Separator() && it.id == position) {
      *out = Where{m, i};
      return true;
    }
  }
  if (depth < 32)
    for (const Item& it : m->items)
      if (it.Popup() && Locate(it.Sub(), position, flags, out, depth + 1)) return true;
  return false;
}

// RemoveMenu and DeleteMenu: takes the item out of its menu.
bool TakeItem(HMENU h, UINT position, UINT flags, Item* taken) {
  Where at;
  if (!Locate(h, position, flags, &at)) {
    kern::SetError(Find(h) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_MENU_HANDLE);
    return false;
  }
  *taken = std::move(at.menu->items[at.index]);
  at.menu->items.erase(at.menu->items.begin() + static_cast<long>(at.index));
  return true;
}

bool MakeItem(UINT flags, UINT_PTR id, LPCWSTR text, Item* out) {
  Item it;
  it.flags = flags & kStateBits;
  it.id = id;
  if (it.Popup() && !Find(it.Sub())) {
    kern::SetError(ERROR_INVALID_MENU_HANDLE);
    return false;
  }
  if (!it.Separator() && !(flags & (MF_BITMAP | MF_OWNERDRAW)) && text) it.text = text;
  if (it.Separator()) it.flags &= MF_SEPARATOR;
  *out = std::move(it);
  return true;
}

// AppendMenuW and InsertMenuW: the menu to add to and the new item; null
// (with the error set) when either is wrong.
Menu* MenuForNewItem(HMENU h, UINT flags, UINT_PTR id, LPCWSTR text, Item* item) {
  Menu* m = Find(h);
  if (!m) {
    kern::SetError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return MakeItem(flags, id, text, item) ? m : nullptr;
}

// "&&" shows as "&"; a single '&' marks a mnemonic, which the phone does
// not underline.
std::u16string Shown(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        out.push_back(u'&');
        ++i;
      }
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

// ================================================================ the loop

struct Layout {
  int rowHeight = 20;
  int separatorHeight = 7;
  int numberWidth = 0;
  int checkWidth = 0;
  int arrowWidth = 0;
};

struct Level {
  HMENU menu = nullptr;
  HWND window = nullptr;
  RECT rect{};  // screen
  int highlight = -1;
  int scroll = 0;  // pixels of the list above the window's top
  std::vector<int> rowTop;  // in the list, per item
  std::vector<int> rowBottom;
  int contentHeight = 0;
  Layout layout;
};

struct Run {
  DWORD tid = 0;
  HWND owner = nullptr;
  HWND foreground = nullptr;  // as found
  bool cancel = false;
  bool done = false;
  UINT_PTR result = 0;
  int observer = 0;
  std::array<bool, 256> pressed{};
  std::vector<std::unique_ptr<Level>> levels;
};

std::vector<Run*>& Running() {
  static std::vector<Run*> running;
  return running;
}

void Wake(Run* run) {
  if (!run->levels.empty() && WindowAlive(run->levels.front()->window))
    PostMessageW(run->levels.front()->window, WM_NULL, 0, 0);
}

// The window manager's hooks the menus added, while any menu runs (0: none).
// Only these are ever removed here: others may have hooks of their own.
struct KeyHooks {
  int interceptor = 0;
  int listener = 0;
};
KeyHooks& Hooks() {
  static KeyHooks hooks;
  return hooks;
}

void RemoveKeyHooks() {
  KeyHooks& h = Hooks();
  if (h.interceptor) user::RemoveKeyInterceptor(h.interceptor);
  if (h.listener) user::RemoveHotkeyListener(h.listener);
  h = KeyHooks{};
}

void InstallKeyHooks() {
  RemoveKeyHooks();  // ids of an earlier boot, which the window manager has forgotten
  KeyHooks& h = Hooks();
  h.interceptor = user::AddKeyInterceptor([](const user::KeyEventInfo& k) {
    if (Running().empty()) return false;
    Run* run = Running().back();
    if (run->levels.empty() || !WindowAlive(run->levels.front()->window)) return false;
    PostMessageW(run->levels.front()->window, k.down ? WM_KEYDOWN : WM_KEYUP, k.vk, 0);
    return true;
  });
  h.listener = user::AddHotkeyListener([](HWND, int, UINT, UINT) {
    for (Run* run : std::vector<Run*>(Running())) {
      run->cancel = true;
      Wake(run);
    }
  });
}

// Registers a run for the keys, the hotkeys and the foreground; the
// destructor (also on a thread's unwinding) undoes it without any API call.
class Registration {
 public:
  explicit Registration(Run* run) : run_(run) {
    if (Running().empty()) InstallKeyHooks();
    Running().push_back(run);
    run->observer = user::AddForegroundObserver([run](HWND, HWND now) {
      if (now != run->foreground) {
        run->cancel = true;
        Wake(run);
      }
    });
  }
  ~Registration() {
    user::RemoveForegroundObserver(run_->observer);
    std::erase(Running(), run_);
    if (Running().empty()) RemoveKeyHooks();
  }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  Run* run_;
};

int ScreenW() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenH() { return GetSystemMetrics(SM_CYSCREEN); }

// The level's rows and size, measured with the system font.
SIZE Measure(Level* level, const Menu& m, HDC dc) {
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  Layout& L = level->layout;
  L.rowHeight = std::max<int>(18, tm.tmHeight + 6);
  SIZE digit{};
  GetTextExtentPoint32W(dc, u"9", 1, &digit);
  L.numberWidth = 5 + digit.cx + 5;
  bool checks = false, popups = false;
  int textWidth = 0;
  for (const Item& it : m.items) {
    if (it.Separator()) continue;
    checks = checks || (it.flags & MF_CHECKED);
    popups = popups || it.Popup();
    std::u16string s = Shown(it.text);
    SIZE sz{};
    GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &sz);
    textWidth = std::max<int>(textWidth, sz.cx);
  }
  L.checkWidth = checks ? 11 : 0;
  L.arrowWidth = popups ? 12 : 0;
  SelectObject(dc, oldFont);

  level->rowTop.clear();
  level->rowBottom.clear();
  int y = 0;
  for (const Item& it : m.items) {
    level->rowTop.push_back(y);
    y += it.Separator() ? L.separatorHeight : L.rowHeight;
    level->rowBottom.push_back(y);
  }
  level->contentHeight = y;
  int width = 1 + L.numberWidth + L.checkWidth + textWidth + 8 + L.arrowWidth + 1;
  width = std::clamp(width, std::min(100, ScreenW()), ScreenW());
  int height = std::min(y + 2, ScreenH());
  return SIZE{width, height};
}

void DrawCheck(HDC dc, int x, int cy, COLORREF c) {
  // A tick seven pixels wide, two thick.
  static const int dy[7] = {0, 1, 2, 1, 0, -1, -2};
  for (int i = 0; i < 7; ++i) {
    SetPixel(dc, x + i, cy + dy[i], c);
    SetPixel(dc, x + i, cy + dy[i] + 1, c);
  }
}

void DrawArrow(HDC dc, int x, int cy, HBRUSH brush) {
  for (int k = 0; k < 4; ++k) {
    RECT r{x + k, cy - 3 + k, x + k + 1, cy + 4 - k};
    FillRect(dc, &r, brush);
  }
}

void Paint(const Level& level, HDC dc) {
  Menu* m = Find(level.menu);
  int w = level.rect.right - level.rect.left, h = level.rect.bottom - level.rect.top;
  RECT all{0, 0, w, h};
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
  RECT inner{1, 1, w - 1, h - 1};
  FillRect(dc, &inner, GetSysColorBrush(COLOR_MENU));
  if (!m) return;
  const Layout& L = level.layout;
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  int number = 0;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    int top = 1 + level.rowTop[i] - level.scroll, bottom = 1 + level.rowBottom[i] - level.scroll;
    if (bottom <= 1 || top >= h - 1) {
      if (!it.Separator()) ++number;
      continue;
    }
    if (it.Separator()) {
      RECT line{5, (top + bottom) / 2, w - 5, (top + bottom) / 2 + 1};
      FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
      continue;
    }
    ++number;
    bool lit = static_cast<int>(i) == level.highlight;
    RECT row{1, std::max(top, 1), w - 1, std::min(bottom, h - 1)};
    if (lit) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
    int colour = it.Grey() ? (lit ? COLOR_3DLIGHT : COLOR_GRAYTEXT)
                           : (lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    COLORREF ink = GetSysColor(colour);
    SetTextColor(dc, ink);
    int x = 1;
    if (number <= 9) {
      WCHAR digit[2] = {static_cast<WCHAR>(u'0' + number), 0};
      RECT r{x + 5, top, x + L.numberWidth, bottom};
      DrawTextW(dc, digit, 1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    x += L.numberWidth;
    if (it.flags & MF_CHECKED) DrawCheck(dc, x, (top + bottom) / 2 - 1, ink);
    x += L.checkWidth;
    std::u16string s = Shown(it.text);
    RECT r{x, top, w - 1 - L.arrowWidth - 4, bottom};
    DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (it.Popup()) {
      HBRUSH brush = GetSysColorBrush(colour);
      DrawArrow(dc, w - 1 - L.arrowWidth + 4, (top + bottom) / 2, brush);
    }
  }
  SelectObject(dc, oldFont);
}

void Repaint(const Level& level) {
  if (!WindowAlive(level.window)) return;
  HDC dc = GetDC(level.window);
  Paint(level, dc);
  ReleaseDC(level.window, dc);
  ValidateRect(level.window, nullptr);
}

LRESULT CALLBACK MenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      for (Run* run : Running())
        for (auto& level : run->levels)
          if (level->window == hwnd) Paint(*level, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int FirstChoice(const Menu& m) {
  for (size_t i = 0; i < m.items.size(); ++i)
    if (!m.items[i].Separator()) return static_cast<int>(i);
  return -1;
}

// Keeps the highlighted row inside the window.
void ScrollToHighlight(Level* level) {
  int visible = (level->rect.bottom - level->rect.top) - 2;
  if (level->highlight < 0 || level->contentHeight <= visible) {
    level->scroll = 0;
    return;
  }
  int top = level->rowTop[level->highlight], bottom = level->rowBottom[level->highlight];
  if (top < level->scroll) level->scroll = top;
  if (bottom > level->scroll + visible) level->scroll = bottom - visible;
}

// Opens a level for the menu: at (x, y) by the flags for the top one, beside
// the parent's row for a submenu.
bool OpenLevel(Run* run, HMENU menu, UINT flags, int x, int y) {
  Menu* m = Find(menu);
  if (!m || FirstChoice(*m) < 0) return false;
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kMenuClass, u"", WS_POPUP, 0, 0, 1,
                              1, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return false;
  auto level = std::make_unique<Level>();
  level->menu = menu;
  level->window = hwnd;
  HDC dc = GetDC(hwnd);
  SIZE size = Measure(level.get(), *m, dc);
  ReleaseDC(hwnd, dc);
  const int W = ScreenW(), H = ScreenH();
  int left, top;
  if (run->levels.empty()) {
    left = (flags & TPM_RIGHTALIGN) ? x - size.cx : (flags & TPM_CENTERALIGN) ? x - size.cx / 2 : x;
    top = (flags & TPM_BOTTOMALIGN) ? y - size.cy : (flags & TPM_VCENTERALIGN) ? y - size.cy / 2 : y;
  } else {
    // Beside the parent, overlapping its frame; to the left when the right
    // has no room.
    const Level& parent = *run->levels.back();
    left = parent.rect.right - 1;
    if (left + size.cx > W) left = parent.rect.left - size.cx + 1;
    top = y - 1;
  }
  // On screen, whatever was asked.
  left = std::clamp(left, 0, std::max(0, W - static_cast<int>(size.cx)));
  top = std::clamp(top, 0, std::max(0, H - static_cast<int>(size.cy)));
  level->rect = RECT{left, top, left + size.cx, top + size.cy};
  level->highlight = FirstChoice(*m);
  ScrollToHighlight(level.get());
  user::SetWindowBand(hwnd, user::Band::Menu);
  SetWindowPos(hwnd, nullptr, left, top, size.cx, size.cy,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  run->levels.push_back(std::move(level));
  Repaint(*run->levels.back());
  return true;
}

void CloseLevel(Run* run) {
  if (run->levels.empty()) return;
  HWND hwnd = run->levels.back()->window;
  run->levels.pop_back();
  if (WindowAlive(hwnd)) DestroyWindow(hwnd);
}

void Move(Level* level, const Menu& m, int step) {
  int n = static_cast<int>(m.items.size());
  if (n == 0) return;
  int i = level->highlight < 0 ? (step > 0 ? -1 : 0) : level->highlight;
  for (int k = 0; k < n; ++k) {
    i = ((i + step) % n + n) % n;
    if (!m.items[static_cast<size_t>(i)].Separator()) {
      level->highlight = i;
      ScrollToHighlight(level);
      Repaint(*level);
      return;
    }
  }
}

void OpenSubmenu(Run* run, int index) {
  Level& level = *run->levels.back();
  Menu* m = Find(level.menu);
  if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return;
  const Item& it = m->items[static_cast<size_t>(index)];
  if (!it.Popup() || it.Grey()) return;
  int rowTop = level.rect.top + 1 + level.rowTop[static_cast<size_t>(index)] - level.scroll;
  OpenLevel(run, it.Sub(), 0, 0, rowTop);
}

// Action, a digit: opens a submenu item, chooses any other item that is
// not grey.
void Activate(Run* run, int index) {
  Level& level = *run->levels.back();
  Menu* m = Find(level.menu);
  if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return;
  const Item& it = m->items[static_cast<size_t>(index)];
  if (it.Separator() || it.Grey()) return;
  if (it.Popup()) {
    OpenSubmenu(run, index);
    return;
  }
  run->result = it.id;
  run->done = true;
}

void KeyReleased(Run* run, UINT vk) {
  Level& level = *run->levels.back();
  Menu* m = Find(level.menu);
  if (!m) {
    run->cancel = true;
    return;
  }
  switch (vk) {
    case VK_RETURN:  // action
      Activate(run, level.highlight);
      return;
    case VK_RIGHT:
      OpenSubmenu(run, level.highlight);
      return;
    case VK_LEFT:
      if (run->levels.size() > 1) CloseLevel(run);
      return;
    case VK_ESCAPE:  // Back
      if (run->levels.size() > 1)
        CloseLevel(run);
      else
        run->cancel = true;
      return;
    case VK_LWIN:  // Home
    case VK_RWIN:
    case VK_HOME:
    case VK_F4:  // End
    case VK_END:
      run->cancel = true;
      return;
  }
  if (vk >= '1' && vk <= '9') {
    // The n-th item, counting every item but separators.
    int want = static_cast<int>(vk - '0'), seen = 0;
    for (size_t i = 0; i < m->items.size(); ++i) {
      if (m->items[i].Separator()) continue;
      if (++seen != want) continue;
      level.highlight = static_cast<int>(i);
      ScrollToHighlight(&level);
      Repaint(level);
      Activate(run, static_cast<int>(i));
      return;
    }
  }
}

void Key(Run* run, UINT vk, bool down) {
  if (vk == 0 || vk > 255 || run->levels.empty()) return;
  if (down) {
    run->pressed[vk] = true;
    if (vk == VK_UP || vk == VK_DOWN) {
      Level& level = *run->levels.back();
      if (Menu* m = Find(level.menu)) Move(&level, *m, vk == VK_UP ? -1 : 1);
    }
    return;
  }
  // Only a key pressed while the menu runs acts, at its release.
  if (!run->pressed[vk]) return;
  run->pressed[vk] = false;
  KeyReleased(run, vk);
}

bool IsLevelWindow(const Run& run, HWND hwnd) {
  for (const auto& level : run.levels)
    if (level->window == hwnd) return true;
  return false;
}

// TRUE: an item was chosen (its id in run->result).
bool Track(HMENU menu, UINT flags, int x, int y, HWND hwnd, UINT_PTR* chosen) {
  Run run;
  run.tid = kern::CurrentThread();
  run.owner = hwnd;
  run.foreground = GetForegroundWindow();
  if (!OpenLevel(&run, menu, flags, x, y)) return false;
  Registration registration(&run);
  while (!run.done && !run.cancel) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      WaitMessage();
      continue;
    }
    // A dismissal leaves the rest (a hotkey's message) to the program.
    if (run.cancel) break;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      run.cancel = true;
      break;
    }
    if (IsLevelWindow(run, msg.hwnd)) {
      if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) {
        Key(&run, static_cast<UINT>(msg.wParam), msg.message == WM_KEYDOWN);
        continue;
      }
      if (msg.message == WM_NULL) continue;
    }
    DispatchMessageW(&msg);
    if (!WindowAlive(hwnd)) run.cancel = true;
  }
  while (!run.levels.empty()) CloseLevel(&run);
  *chosen = run.result;
  return run.done;
}

}  // namespace

void ResetMenus() {
  // The handles of an earlier boot are gone; so are the loops.
  MenuRecords().all.clear();
  Running().clear();
  RemoveKeyHooks();
}

void RegisterMenuClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = MenuProc;
  wc.lpszClassName = kMenuClass;
  user::RegisterSystemClass(wc);
}

void MenusProcessGone(DWORD pid) {
  for (HANDLE h : kern::HandlesOf(pid, kern::Kind::Menu)) {
    kern::FreeHandle(h);
    MenuRecords().all.erase(static_cast<HMENU>(h));
  }
}

void MenusThreadGone(DWORD tid) {
  // A loop unwinding with its thread has already deregistered itself.
  std::erase_if(Running(), [tid](Run* r) { return r->tid == tid; });
  if (Running().empty()) RemoveKeyHooks();
}

bool MenuRunning() { return !Running().empty(); }

std::vector<OpenMenuItem> OpenMenuItems(int depth, RECT* rect) {
  std::vector<OpenMenuItem> items;
  if (rect) *rect = RECT{};
  if (Running().empty() || depth < 0) return items;
  const Run& run = *Running().back();
  if (static_cast<size_t>(depth) >= run.levels.size()) return items;
  const Level& level = *run.levels[depth];
  if (rect) *rect = level.rect;
  if (const Menu* m = Find(level.menu))
    for (const Item& item : m->items) items.push_back({item.text, item.flags, item.id});
  return items;
}

}  // namespace user

using namespace user;

HMENU WINAPI CreatePopupMenu(void) {
  kern::Tick();
  return NewMenu();
}

HMENU WINAPI CreateMenu(void) {
  kern::Tick();
  return NewMenu();
}

BOOL WINAPI DestroyMenu(HMENU menu) {
  kern::Tick();
  if (!Find(menu)) {
    kern::SetError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  FreeMenu(menu, 0);
  return TRUE;
}

BOOL WINAPI IsMenu(HMENU menu) {
  kern::Tick();
  return Find(menu) ? TRUE : FALSE;
}

BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
  kern::Tick();
  Item it;
  Menu* m = MenuForNewItem(menu, flags, idNewItem, newItem, &it);
  if (!m) return FALSE;
  m->items.push_back(std::move(it));
  return TRUE;
}

BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem,
                        LPCWSTR newItem) {
  kern::Tick();
  Item it;
  Menu* m = MenuForNewItem(menu, flags, idNewItem, newItem, &it);
  if (!m) return FALSE;
  Where at;
  if (flags & MF_BYPOSITION) {
    // Past the end (or -1) appends.
    size_t index = std::min<size_t>(position, m->items.size());
    m->items.insert(m->items.begin() + static_cast<long>(index), std::move(it));
    return TRUE;
  }
  if (!Locate(menu, position, MF_BYCOMMAND, &at)) {
    m->items.push_back(std::move(it));  // no such command: at the end
    return TRUE;
  }
  at.menu->items.insert(at.menu->items.begin() + static_cast<long>(at.index), std::move(it));
  return TRUE;
}

BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags) {
  kern::Tick();
  Item it;
  return TakeItem(menu, position, flags, &it);
}

BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags) {
  kern::Tick();
  Item it;
  if (!TakeItem(menu, position, flags, &it)) return FALSE;
  if (it.Popup()) FreeMenu(it.Sub(), 0);
  return TRUE;
}

DWORD WINAPI CheckMenuItem(HMENU menu, UINT idCheckItem, UINT check) {
  kern::Tick();
  Where at;
  if (!Locate(menu, idCheckItem, check, &at)) return static_cast<DWORD>(-1);
  Item& it = at.menu->items[at.index];
  DWORD previous = it.flags & MF_CHECKED;
  it.flags = (it.flags & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
  return previous;
}

BOOL WINAPI EnableMenuItem(HMENU menu, UINT idEnableItem, UINT enable) {
  kern::Tick();
  Where at;
  if (!Locate(menu, idEnableItem, enable, &at)) return -1;
  Item& it = at.menu->items[at.index];
  BOOL previous = static_cast<BOOL>(it.flags & (MF_GRAYED | MF_DISABLED));
  it.flags = (it.flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return previous;
}

int WINAPI GetMenuItemCount(HMENU menu) {
  kern::Tick();
  Menu* m = Find(menu);
  if (!m) {
    kern::SetError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return static_cast<int>(m->items.size());
}

UINT WINAPI GetMenuItemID(HMENU menu, int position) {
  kern::Tick();
  Menu* m = Find(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return static_cast<UINT>(-1);
  const Item& it = m->items[static_cast<size_t>(position)];
  if (it.Popup()) return static_cast<UINT>(-1);
  return it.Separator() ? 0 : static_cast<UINT>(it.id);
}

HMENU WINAPI GetSubMenu(HMENU menu, int position) {
  kern::Tick();
  Menu* m = Find(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return nullptr;
  return m->items[static_cast<size_t>(position)].Sub();
}

BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS params) {
  kern::Tick();
  if (!Find(menu)) {
    kern::SetError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(hwnd)) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  DWORD tid = kern::CurrentThread();
  if (!kern::OnPhoneThread() ||
      std::any_of(Running().begin(), Running().end(), [tid](Run* r) { return r->tid == tid; })) {
    kern::SetError(ERROR_INVALID_PARAMETER);  // one menu at a time on a thread
    return FALSE;
  }
  UINT_PTR id = 0;
  bool chosen = Track(menu, flags, x, y, hwnd, &id);
  if (flags & TPM_RETURNCMD) return chosen ? static_cast<BOOL>(id) : 0;
  if (!chosen) return FALSE;
  if (!(flags & TPM_NONOTIFY)) PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND hwnd,
                           const RECT* rect) {
  return TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr);
}
