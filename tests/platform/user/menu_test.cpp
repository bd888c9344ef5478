// Popup menus: the records, and TrackPopupMenuEx run by the keys on the
// phone's screen, over an application window and the topmost tray.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/platform/common/phone_fixture.h"

namespace {

// Screen pixels hold red in bits 16 to 23 while a COLORREF holds it in the low byte, so the
// channels are taken apart and packed again: pixel 0x00000078 becomes RGB(0, 0, 120), the tray's
// colour. The index is row times width plus column, with no bounds check, so x and y must lie on
// the screen.
COLORREF ScreenAt(int x, int y) {
  uint32_t p = gdi::ScreenPixels()[y * gdi::ScreenWidth() + x];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// A window that paints itself in one colour (its GWLP_USERDATA).
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    // The colour is read again at each paint, so it has to be stored in the window before the
    // first WM_PAINT arrives.
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(h, GWLP_USERDATA)));
    FillRect(dc, &r, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

// Takes edges, not a size: {0, 26, 240, 320} makes a window 240 wide and 294 high at (0, 26).
// Without WS_VISIBLE in the style the window stays hidden, which is how the runners get an owner
// that draws nothing.
HWND Plain(LPCWSTR cls, COLORREF colour, RECT r, DWORD style, DWORD exStyle = 0) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = cls;
  RegisterClassW(&wc);
  // WS_VISIBLE is held back here because the colour can only be stored once the handle exists; a
  // window shown at creation could paint with a zero colour first.
  HWND h = CreateWindowExW(exStyle, cls, u"", style & ~WS_VISIBLE, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(h, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
  // SW_SHOW also activates the window. The App and Other windows come to the foreground this way,
  // and the tests rely on it.
  if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return h;
}

const COLORREF kAppColour = RGB(0, 160, 0);
const COLORREF kTrayColour = RGB(0, 0, 120);

// The test menu: 1 Copy, 2 Paste (grey), ----, 3 Fish & Chips (checked),
// 4 More > (1 Sub one, 2 Sub two), 5 Last.
HMENU BuildMenu() {
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 21, u"Sub one");
  AppendMenuW(sub, MF_STRING, 22, u"Sub two");
  HMENU m = CreatePopupMenu();
  AppendMenuW(m, MF_STRING, 11, u"&Copy");
  // The grey item still takes a place in the digit count, so '3' means Fish and '5' means Last.
  AppendMenuW(m, MF_STRING | MF_GRAYED, 12, u"Paste");
  AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
  // A doubled ampersand stands for one literal ampersand; a single one, as in Copy, marks the next
  // letter as the mnemonic.
  AppendMenuW(m, MF_STRING | MF_CHECKED, 13, u"Fish && Chips");
  // With MF_POPUP the id argument carries the submenu's handle. From then on the submenu belongs
  // to this menu, and DestroyMenu on the outer one frees both.
  AppendMenuW(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More");
  AppendMenuW(m, MF_STRING, 14, u"Last");
  return m;
}

// Settings and results of one menu run, shared between the test's stack and the runner process.
// The test fills the upper fields before Run, and the record must stay alive until returned is
// true, since the runner writes to it through a plain pointer.
struct MenuRun {
  UINT flags = TPM_RETURNCMD;
  int x = 20, y = 60;
  HWND owner = nullptr;  // null: the runner's own hidden window
  bool returned = false;
  // Starts at -1 so that a call that has not come back can be told from 0, the result of a
  // dismissed menu.
  BOOL result = -1;
  SHORT actionAtReturn = 0;
  HWND foregroundAtReturn = nullptr;
  bool hotkeyQueued = false;
  int windowsBefore = 0, windowsAfter = 0;
  // Before and after refer to DestroyMenu, not to building the menu, so a BuildMenu run expects 2
  // and then 0.
  int menusBefore = 0, menusAfter = 0;
  UINT registerHotkey = 0;  // a hotkey on the runner's own window
  // A function rather than a handle, because the menu has to be created inside the runner process
  // for the per-process counts to include it.
  HMENU (*build)() = BuildMenu;
};

// Thirty items: taller than the screen.
HMENU LongMenu() {
  // Each id equals the item's position counted from 1, so a result of 30 proves that the last item
  // was chosen.
  HMENU m = CreatePopupMenu();
  for (int i = 1; i <= 30; ++i) {
    std::u16string text = u"Item " + pt::U(std::to_string(i));
    AppendMenuW(m, MF_STRING, static_cast<UINT_PTR>(i), text.c_str());
  }
  return m;
}

// Sets the scene for each test with three processes: a topmost tray over the top 26 rows, an app
// window filling the rest as the foreground, and a hidden window that can own a menu from another
// process. Run then adds a process that blocks in TrackPopupMenuEx while the test presses keys and
// reads the screen.
class Menus : public PhoneTest {
 protected:
  void SetUp() override {
    PhoneTest::SetUp();
    Start(u"\\Windows\\telshell.exe", [this](LPWSTR) {
      tray_ = Plain(u"tray", kTrayColour, {0, 0, 240, 26}, WS_POPUP);
      // The tray is shown with SWP_NOACTIVATE, so it stands on top without becoming the foreground
      // window.
      SetWindowPos(tray_, HWND_TOPMOST, 0, 0, 240, 26, SWP_SHOWWINDOW | SWP_NOACTIVATE);
      return pt::PumpUntilQuit();
    });
    Start(u"\\Windows\\app.exe", [this](LPWSTR) {
      app_ = Plain(u"App", kAppColour, {0, 26, 240, 320}, WS_POPUP | WS_VISIBLE);
      return pt::PumpUntilQuit();
    });
    Start(u"\\Windows\\hidden.exe", [this](LPWSTR) {
      hidden_ = Plain(u"Hidden", 0, {0, 0, 10, 10}, WS_POPUP);
      return pt::PumpUntilQuit();
    });
    // The window members are filled in by the started processes, so time has to pass before they
    // are read.
    kern::RunFor(50);
    ASSERT_EQ(user::FindTopLevel(u"App"), app_);
    OnPhone([this] { ASSERT_EQ(GetForegroundWindow(), app_); });
  }

  // Starts a program that runs the test menu and waits.
  void Run(MenuRun* r) {
    // The counter lives across calls, so each run gets its own program path, such as runner1.exe
    // and then runner2.exe, even within one test's loop.
    static int n = 0;
    std::u16string path = u"\\Windows\\runner" + pt::U(std::to_string(++n)) + u".exe";
    Start(path, [r](LPWSTR) {
      HWND own = Plain(u"Runner", 0, {0, 0, 10, 10}, WS_POPUP);
      if (r->registerHotkey) RegisterHotKey(own, 1, 0, r->registerHotkey);
      DWORD pid = GetCurrentProcessId();
      HMENU menu = r->build();
      // Counted after the runner's own window exists, so any difference from windowsAfter comes
      // from the menu's windows alone.
      r->windowsBefore = kern::ObjectCount(pid, kern::Kind::Window);
      r->result = TrackPopupMenuEx(menu, r->flags, r->x, r->y, r->owner ? r->owner : own, nullptr);
      // Read straight after the return: zero means the choosing key is neither down nor remembered
      // as pressed, so the program does not take the same press for its own.
      r->actionAtReturn = GetAsyncKeyState(VK_RETURN);
      r->foregroundAtReturn = GetForegroundWindow();
      r->windowsAfter = kern::ObjectCount(pid, kern::Kind::Window);
      MSG m;
      // The filter on this window and WM_HOTKEY finds only a hotkey message that the menu left in
      // the queue.
      r->hotkeyQueued = PeekMessageW(&m, own, WM_HOTKEY, WM_HOTKEY, PM_REMOVE) != FALSE;
      r->menusBefore = kern::ObjectCount(pid, kern::Kind::Menu);
      DestroyMenu(menu);
      r->menusAfter = kern::ObjectCount(pid, kern::Kind::Menu);
      // Set last, so a test that sees it true can rely on the other results being filled in.
      r->returned = true;
      // The process keeps pumping, so its windows and hotkey outlive the menu and the counts are
      // not hidden by a process ending.
      return pt::PumpUntilQuit();
    });
  }

  // The menu windows from the top (the open levels).
  static std::vector<HWND> Levels() {
    // Holds at most one handle, whatever FindTopLevel gives for the menu window class. Once a
    // submenu is open the tests read its rectangle from index 0, so a root rectangle has to be
    // fetched before the submenu opens.
    std::vector<HWND> out;
    HWND h = user::FindTopLevel(u"#32768");
    if (h) out.push_back(h);
    return out;
  }
  static RECT RectOf(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
  }

  HWND tray_ = nullptr, app_ = nullptr, hidden_ = nullptr;
};

BYTE KeyOf(const std::string& name) {
  if (name == "UP") return VK_UP;
  if (name == "DOWN") return VK_DOWN;
  if (name == "LEFT") return VK_LEFT;
  if (name == "RIGHT") return VK_RIGHT;
  if (name == "ACTION") return VK_RETURN;
  if (name == "BACK") return VK_ESCAPE;
  // HOME and END are the phone's keys, sent as VK_LWIN and VK_F4, not the keyboard's VK_HOME and
  // VK_END.
  if (name == "HOME") return VK_LWIN;
  if (name == "END") return VK_F4;
  // The virtual key of a digit equals its character code, so "4" gives 0x34. Any name not listed
  // above also ends here with its first character, and the name must not be empty.
  return static_cast<BYTE>(name[0]);  // a digit
}

TEST_F(Menus, TheKeysMoveOpenAndChoose) {
  // Each row is played on a fresh menu. In the second one DOWN moves from Copy to the grey Paste,
  // ACTION does nothing there, DOWN passes the separator to Fish & Chips, and ACTION returns 13. A
  // result of 0 means nothing was chosen.
  const struct {
    std::vector<std::string> keys;
    BOOL result;
  } cases[] = {
      {{"ACTION"}, 11},                      // the highlight starts on the first item
      {{"DOWN", "ACTION", "DOWN", "ACTION"}, 13},  // a grey item is highlighted but not chosen; separators are skipped
      {{"UP", "ACTION"}, 14},                // wrapping
      {{"DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "ACTION"}, 11},
      {{"1"}, 11},
      {{"3"}, 13},                           // counting every item but separators
      {{"2", "5"}, 14},                      // a grey item's digit chooses nothing
      {{"9", "1"}, 11},                      // no ninth item
      {{"4", "ACTION"}, 21},                 // a digit opens a submenu, its first item highlighted
      {{"4", "2"}, 22},
      {{"4", "DOWN", "DOWN", "ACTION"}, 21},
      {{"DOWN", "DOWN", "DOWN", "RIGHT", "DOWN", "ACTION"}, 22},
      {{"DOWN", "DOWN", "DOWN", "ACTION", "ACTION"}, 21},  // action opens it too
      {{"4", "LEFT", "ACTION", "ACTION"}, 21},  // left closes it; the highlight stays on More
      {{"4", "BACK", "BACK"}, 0},            // Back closes the submenu, then the menu
      {{"RIGHT", "LEFT", "1"}, 11},          // right on a plain item, left at the top: nothing
      {{"BACK"}, 0},
      {{"HOME"}, 0},
      {{"4", "END"}, 0},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const auto& k : c.keys) trace += k + " ";
    SCOPED_TRACE(trace);
    MenuRun r;
    Run(&r);
    // The menu must still be waiting here; otherwise the keys would go to the app and the row
    // would prove nothing.
    ASSERT_FALSE(r.returned);
    for (const auto& k : c.keys) Press(KeyOf(k));
    kern::RunFor(50);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.actionAtReturn, 0);
    EXPECT_EQ(r.windowsAfter, r.windowsBefore) << "the menu's windows are gone";
    EXPECT_TRUE(Levels().empty());
    EXPECT_EQ(r.foregroundAtReturn, app_) << "the foreground as it was";
    // The root and its submenu.
    EXPECT_EQ(r.menusBefore, 2);
    EXPECT_EQ(r.menusAfter, 0) << "DestroyMenu frees the submenu too";
  }
}

TEST_F(Menus, ActsWhenTheKeyIsReleased) {
  MenuRun r;
  Run(&r);
  // A key pressed before the menu ran does nothing at its release.
  pt::Key(VK_RETURN, false);
  // This release had no press inside the menu, so the menu must still be open afterwards.
  kern::RunFor(50);
  EXPECT_FALSE(r.returned);
  pt::Key(VK_RETURN, true);
  // Held for 300 ms without a release, which also shows that holding the key does not choose.
  kern::RunFor(300);
  EXPECT_FALSE(r.returned) << "acted at the press";
  pt::Key(VK_RETURN, false);
  kern::RunFor(50);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.result, 11);
  EXPECT_EQ(r.actionAtReturn, 0);
}

TEST_F(Menus, StandsAboveTheTrayWithoutTakingTheForeground) {
  MenuRun r;
  // At (0, 0) the menu covers the tray's 26 rows and part of the app below, so one run checks both
  // what it hides and what is restored.
  r.x = 0;
  r.y = 0;
  r.owner = hidden_;  // a hidden window of another process
  Run(&r);
  std::vector<HWND> levels = Levels();
  ASSERT_EQ(levels.size(), 1u);
  RECT m = RectOf(levels[0]);
  EXPECT_EQ(m.left, 0);
  EXPECT_EQ(m.top, 0);
  EXPECT_NE(ScreenAt(5, 5), kTrayColour) << "drawn over the topmost tray";
  EXPECT_EQ(ScreenAt(0, 5), GetSysColor(COLOR_WINDOWFRAME));  // its frame
  EXPECT_EQ(ScreenAt(5, 5), GetSysColor(COLOR_HIGHLIGHT));    // the first item, highlighted
  // Just right of the menu and below the tray, so this pixel must still belong to the app.
  EXPECT_EQ(ScreenAt(m.right + 2, 100), kAppColour);
  // The tray repainting itself is clipped by the menu.
  OnPhone([&] {
    InvalidateRect(tray_, nullptr, TRUE);
    EXPECT_NE(GetForegroundWindow(), levels[0]);
    EXPECT_EQ(GetForegroundWindow(), app_);
  });
  // Gives the tray time to handle the invalidation; checking the pixel at once would pass even if
  // the tray then drew over the menu.
  kern::RunFor(50);
  EXPECT_NE(ScreenAt(5, 5), kTrayColour);
  Press(VK_ESCAPE);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.result, 0);
  kern::RunFor(50);
  // What it covered is painted again.
  EXPECT_EQ(ScreenAt(5, 5), kTrayColour);
  EXPECT_EQ(ScreenAt(5, 100), kAppColour);
}

TEST_F(Menus, PositionsKeepItOnScreen) {
  const int W = 240, H = 320;
  {
    MenuRun r;
    // With these flags x and y name the right and bottom edges instead of the left and top ones,
    // so the rectangle must end at exactly 200 and 294.
    r.flags = TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_BOTTOMALIGN;
    r.x = 200;
    r.y = 294;
    Run(&r);
    RECT m = RectOf(Levels()[0]);
    EXPECT_EQ(m.right, 200);
    EXPECT_EQ(m.bottom, 294);
    Press(VK_ESCAPE);
    ASSERT_TRUE(r.returned);
  }
  {
    MenuRun r;
    // Only 10 pixels remain to the right and below, so the menu has to be moved to fit.
    r.x = 230;
    r.y = 310;
    Run(&r);
    RECT m = RectOf(Levels()[0]);
    EXPECT_LE(m.right, W);
    EXPECT_LE(m.bottom, H);
    EXPECT_GE(m.left, 0);
    EXPECT_GE(m.top, 0);
    Press(VK_ESCAPE);
    ASSERT_TRUE(r.returned);
  }
  {
    // At the right edge a submenu opens to the left.
    MenuRun r;
    r.flags = TPM_RETURNCMD | TPM_RIGHTALIGN;
    r.x = W;
    r.y = 40;
    Run(&r);
    RECT root = RectOf(Levels()[0]);
    EXPECT_EQ(root.right, W);
    Press('4');
    RECT sub = RectOf(Levels()[0]);
    EXPECT_NE(sub.left, root.left);
    // Right edges are exclusive, so the submenu's last column is the root's first one: the two
    // frames share one pixel column.
    EXPECT_EQ(sub.right, root.left + 1);
    EXPECT_GE(sub.left, 0);
    // Two presses, because the first Back closes only the submenu.
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    ASSERT_TRUE(r.returned);
  }
  {
    // With room, to the right, beside the item that opened it.
    MenuRun r;
    r.x = 0;
    r.y = 40;
    Run(&r);
    RECT root = RectOf(Levels()[0]);
    Press('4');
    RECT sub = RectOf(Levels()[0]);
    // The mirror case: the submenu starts on the root's last column, so the frames overlap by one
    // pixel again.
    EXPECT_EQ(sub.left, root.right - 1);
    EXPECT_GT(sub.top, root.top);
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    ASSERT_TRUE(r.returned);
  }
}

TEST_F(Menus, ATallMenuStaysOnScreenAndScrollsToTheHighlight) {
  MenuRun r;
  r.build = LongMenu;
  // From y = 100 only 220 rows are left, yet the menu must move up and use all 320.
  r.y = 100;
  Run(&r);
  RECT m = RectOf(Levels()[0]);
  EXPECT_EQ(m.top, 0);
  EXPECT_EQ(m.bottom, 320);
  Press(VK_UP);  // wraps to the last item, scrolled into view
  kern::RunFor(20);
  // The highlight bar is at the bottom of the menu now.
  EXPECT_EQ(ScreenAt(m.left + 3, m.bottom - 4), GetSysColor(COLOR_HIGHLIGHT));
  Press(VK_RETURN);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.result, 30);
}

TEST_F(Menus, AnotherWindowComingToTheFrontDismissesIt) {
  MenuRun r;
  Run(&r);
  // Filled in by the new process through the reference, and read only after time has passed.
  HWND other = nullptr;
  Start(u"\\Windows\\other.exe", [&](LPWSTR) {
    other = Plain(u"Other", RGB(1, 2, 3), {0, 26, 240, 320}, WS_POPUP | WS_VISIBLE);
    return pt::PumpUntilQuit();
  });
  kern::RunFor(50);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.result, 0);
  // Dismissal must leave the newcomer in front, not bring back the app that was there when the
  // menu opened.
  EXPECT_EQ(r.foregroundAtReturn, other);
  EXPECT_TRUE(Levels().empty());
}

TEST_F(Menus, AHotkeyDismissesItAndIsStillPosted) {
  MenuRun r;
  r.registerHotkey = VK_F8;  // star, on the runner's own window
  Run(&r);
  // Opens the submenu first, so the hotkey has to close two levels.
  Press('4');
  Press(VK_F8);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.hotkeyQueued) << "the hotkey's message is there for the program";
  EXPECT_TRUE(Levels().empty());
}

TEST_F(Menus, TheKeyHooksOfOthersOutliveAMenuAndEveryThreadThatEnds) {
  std::vector<UINT> heard;
  std::vector<BYTE> asked;
  int listener = user::AddHotkeyListener([&](HWND, int, UINT, UINT vk) { heard.push_back(vk); });
  int interceptor = user::AddKeyInterceptor([&](const user::KeyEventInfo& k) {
    // Only presses are recorded, so a full Press counts once; returning false lets the key go on.
    if (k.down) asked.push_back(k.vk);
    return false;
  });
  MenuRun r;
  r.registerHotkey = VK_F8;
  Run(&r);
  Press(VK_DOWN);
  Press(VK_F8);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(asked.empty()) << "the running menu, the newer hook, took the key first";
  OnPhone([] {});  // a process, and its thread, that end while no menu runs
  // With the menu gone the interceptor is asked again. The runner still pumps and keeps its
  // hotkey, so the second F8 reaches the listener as well, and neither F8 shows up in asked.
  Press(VK_DOWN);
  Press(VK_F8);
  EXPECT_EQ(heard, (std::vector<UINT>{VK_F8, VK_F8}));
  EXPECT_EQ(asked, (std::vector<BYTE>{VK_DOWN}));
  // Both hooks hold references to local vectors, so they must be removed before the test returns.
  user::RemoveHotkeyListener(listener);
  user::RemoveKeyInterceptor(interceptor);
}

TEST_F(Menus, WithoutReturnCmdItPostsTheCommand) {
  std::vector<WPARAM> commands;
  BOOL result = -1;
  Start(u"\\Windows\\poster.exe", [&](LPWSTR) {
    HWND own = Plain(u"Poster", 0, {0, 0, 10, 10}, WS_POPUP);
    HMENU menu = BuildMenu();
    // Without TPM_RETURNCMD the result only says whether the call succeeded; the chosen id arrives
    // as a WM_COMMAND posted to the owner, which the loop below collects.
    result = TrackPopupMenuEx(menu, 0, 10, 40, own, nullptr);
    DestroyMenu(menu);
    MSG m;
    while (PeekMessageW(&m, own, WM_COMMAND, WM_COMMAND, PM_REMOVE)) commands.push_back(m.wParam);
    return pt::PumpUntilQuit();
  });
  Press('3');
  EXPECT_TRUE(result);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0]), 13);
}

TEST_F(Menus, RecordsAreTheProcesssObjects) {
  DWORD pid = 0;
  HMENU kept = nullptr;
  pid = Start(u"\\Windows\\maker.exe", [&](LPWSTR) {
    DWORD me = GetCurrentProcessId();
    HMENU m = CreatePopupMenu();
    EXPECT_EQ(kern::ObjectCount(me, kern::Kind::Menu), 1);
    EXPECT_TRUE(AppendMenuW(m, MF_STRING, 1, u"One"));
    EXPECT_TRUE(AppendMenuW(m, MF_STRING, 2, u"Two"));
    EXPECT_FALSE(AppendMenuW(m, MF_POPUP, 0x4444, u"Bad"));
    EXPECT_FALSE(AppendMenuW(reinterpret_cast<HMENU>(0x1234), MF_STRING, 1, u"x"));
    // Still 2: neither the bad submenu handle nor the bad menu handle added anything.
    EXPECT_EQ(GetMenuItemCount(m), 2);
    // CheckMenuItem returns the state before the change, so the first call reports unchecked and
    // the next one checked.
    EXPECT_EQ(CheckMenuItem(m, 2, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(m, 2, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(EnableMenuItem(m, 0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    // No item has id 9, and -1 tells that apart from any earlier state.
    EXPECT_EQ(EnableMenuItem(m, 9, MF_BYCOMMAND | MF_GRAYED), -1);
    EXPECT_TRUE(InsertMenuW(m, 0, MF_BYPOSITION | MF_STRING, 3, u"Zero"));
    EXPECT_EQ(GetMenuItemID(m, 0), 3u);
    // By command, so 3 is the id of the item just inserted at position 0; afterwards One is first
    // again.
    EXPECT_TRUE(DeleteMenu(m, 3, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemID(m, 0), 1u);
    HMENU sub = CreatePopupMenu();
    EXPECT_TRUE(AppendMenuW(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Sub"));
    EXPECT_EQ(GetSubMenu(m, 2), sub);
    EXPECT_EQ(kern::ObjectCount(me, kern::Kind::Menu), 2);
    EXPECT_TRUE(DestroyMenu(m));
    EXPECT_FALSE(IsMenu(sub)) << "destroyed with its menu";
    EXPECT_EQ(kern::ObjectCount(me, kern::Kind::Menu), 0);
    EXPECT_FALSE(DestroyMenu(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    kept = CreatePopupMenu();  // left for the end of the process
    return pt::PumpUntilQuit();
  });
  ASSERT_NE(kept, nullptr);
  // Of all the menus made above only the kept one remains, so ending the process has exactly one
  // to free.
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Menu), 1);
  kern::EndProcess(pid, 0);
  kern::RunFor(20);
  EXPECT_EQ(kern::KindOf(kept), kern::Kind::Free);
}

// ---------------------------------------------------------------- golden image
std::string ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty string rather than an error. Trailing line ends
  // are cut, because the fingerprint is written with one and compared without.
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string s = ss.str();
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

TEST_F(Menus, GoldenImageOfAMenuWithItsSubmenu) {
  MenuRun r;
  r.x = 10;
  r.y = 60;
  Run(&r);
  // Three steps down lead from Copy over Paste and Fish & Chips to More; RIGHT opens the submenu
  // on its first item, and the last DOWN highlights Sub two.
  Press(VK_DOWN);
  Press(VK_DOWN);
  Press(VK_DOWN);
  Press(VK_RIGHT);
  Press(VK_DOWN);
  kern::RunFor(100);
  const std::string dir = std::string(HALYARD_SOURCE_DIR) + "/tests/golden/";
  const std::string png = dir + "shell_menu.png", txt = dir + "shell_menu.txt";
  // Glyphs depend on the fonts in use, so pixels are compared only when the recorded fingerprint
  // matches this one.
  const std::string fingerprint = gdi::FontFingerprint();
  const char* update = std::getenv("HALYARD_UPDATE_GOLDEN");
  std::string error, detail;
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(gdi::SavePng(png, &error)) << error;
    // Written only after the image was saved, so a failed save does not leave a new fingerprint
    // beside an old image.
    std::ofstream(txt) << fingerprint << "\n";
  } else {
    std::string recorded = ReadFile(txt);
    if (recorded != fingerprint) {
      // The skip leaves the test at once, so the menu is closed first, while the record its runner
      // writes to is still alive.
      Press(VK_ESCAPE);
      Press(VK_ESCAPE);
      GTEST_SKIP() << "not comparable: the golden image was made with \"" << recorded
                   << "\", this build has \"" << fingerprint << "\"";
    }
    EXPECT_TRUE(gdi::ComparePng(png, &detail)) << detail;
  }
  Press(VK_ESCAPE);
  Press(VK_ESCAPE);
  EXPECT_TRUE(r.returned);
}

}  // namespace
