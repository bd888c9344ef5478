// Positions, the Z order, activation and the foreground fallback.
#include <climits>

#include "user_fixture.h"

namespace {

using ut::Log;
using ut::Make;
using ut::Start;

TEST_F(UserTest, ShowingAWindowActivatesItUnlessToldNotTo) {
  struct Case {
    const char* name;
    std::function<void(HWND)> show;
    bool activates;
  };
  // Static, so the program body below can read the table without a capture.
  static const std::vector<Case> cases = {
      {"ShowWindow SW_SHOW", [](HWND h) { ShowWindow(h, SW_SHOW); }, true},
      {"ShowWindow SW_SHOWNORMAL", [](HWND h) { ShowWindow(h, SW_SHOWNORMAL); }, true},
      {"ShowWindow SW_SHOWNA", [](HWND h) { ShowWindow(h, SW_SHOWNA); }, false},
      {"ShowWindow SW_SHOWNOACTIVATE", [](HWND h) { ShowWindow(h, SW_SHOWNOACTIVATE); }, false},
      {"SetWindowPos SWP_SHOWWINDOW",
       [](HWND h) { SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW); },
       true},
      {"SetWindowPos SWP_SHOWWINDOW|SWP_NOACTIVATE",
       [](HWND h) {
         SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
       },
       false},
      {"SetWindowPos insert-after itself", [](HWND h) { SetWindowPos(h, h, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW); }, true},
  };
  static std::vector<int> activated;
  activated.clear();
  Start(u"\\show.exe", [] {
    ut::RegisterLogClass();
    HWND base = Make(TEXT("Base"), WS_POPUP | WS_VISIBLE);  // activated by WS_VISIBLE
    activated.push_back(GetForegroundWindow() == base);
    for (const Case& c : cases) {
      // Puts the base window in front before each case, so the answer depends only on the call
      // being tested.
      SetForegroundWindow(base);
      // Created without WS_VISIBLE, so creation does not activate it and the call under test does
      // the showing.
      HWND w = Make(TEXT("W"), WS_POPUP);
      c.show(w);
      activated.push_back(GetForegroundWindow() == w);
      DestroyWindow(w);
    }
    return 0;
  });
  kern::RunFor(100);
  ASSERT_EQ(activated.size(), cases.size() + 1);
  EXPECT_TRUE(activated[0]);
  // Entry 0 is the check of the base window, so case i is found at i + 1.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(activated[i + 1] != 0, cases[i].activates) << cases[i].name;
}

TEST_F(UserTest, TheForegroundFallsBackToTheOwnerThenTheHistoryNeverTheTrayElseTheDesktop) {
  static HWND desk, tray, a, b, owned;
  static std::vector<HWND> fg;
  fg.clear();
  Start(u"\\shell.exe", [] {
    ut::RegisterLogClass();
    ut::RegisterLogClass(TEXT("tray"));
    desk = Make(TEXT(""), WS_POPUP | WS_VISIBLE);
    // Names the window that the foreground falls back to when neither an owner nor the history
    // offers one.
    user::SetDesktopWindow(desk);
    tray = Make(TEXT("Tray"), WS_POPUP | WS_VISIBLE, {0, 0, 240, 26}, nullptr, WS_EX_TOPMOST, TEXT("tray"));
    a = Make(TEXT("A"), WS_POPUP | WS_VISIBLE);
    b = Make(TEXT("B"), WS_POPUP | WS_VISIBLE);
    owned = Make(TEXT("Owned"), WS_POPUP | WS_VISIBLE, {0, 100, 240, 200}, a);
    fg.push_back(GetForegroundWindow());  // owned
    SetForegroundWindow(tray);            // explicitly, the tray may be in front
    SetForegroundWindow(owned);
    ShowWindow(owned, SW_HIDE);
    fg.push_back(GetForegroundWindow());  // its owner, although b came later
    DestroyWindow(a);
    fg.push_back(GetForegroundWindow());  // b: the one in front before a
    ShowWindow(b, SW_HIDE);
    fg.push_back(GetForegroundWindow());  // not the tray: the home screen
    // Shows b without activating it, so the desktop stays in front until the next line hides it.
    ShowWindow(b, SW_SHOWNA);
    ShowWindow(desk, SW_HIDE);
    fg.push_back(GetForegroundWindow());  // b, visible again and in the history
    // Only the tray is still visible now, and it is never chosen by itself, so the foreground
    // becomes null.
    ShowWindow(b, SW_HIDE);
    fg.push_back(GetForegroundWindow());  // nothing left
    return 0;
  });
  kern::RunFor(100);
  EXPECT_EQ(fg, (std::vector<HWND>{owned, a, b, desk, b, nullptr}));
}

TEST_F(UserTest, ActivationMessagesReachAnotherThreadWithoutTheCallerWaiting) {
  static HWND mine, theirs;
  static DWORD callerDoneMs;
  Start(u"\\theirs.exe", [] {
    ut::RegisterLogClass();
    theirs = Make(TEXT("Theirs"), WS_POPUP | WS_VISIBLE);
    // Sleeps without pumping, so messages for this window have to wait until the thread wakes.
    Sleep(300);
    ut::PumpFor(100);
    return 0;
  });
  kern::RunFor(10);
  // Removes the activation that this window got on its own creation; only the loss of the
  // foreground is of interest.
  Log().clear();
  Start(u"\\mine.exe", [] {
    ut::RegisterLogClass();
    mine = Make(TEXT("Mine"), WS_POPUP | WS_VISIBLE);  // takes the foreground from a sleeping thread
    callerDoneMs = GetTickCount();
    ut::PumpFor(500);
    return 0;
  });
  kern::RunFor(50);
  // The clock is virtual and the program starts at about 10 ms. Had the caller waited for the
  // sleeping thread, this would be about 300.
  EXPECT_LT(callerDoneMs, 20u);
  std::vector<UINT> act = {WM_ACTIVATE, WM_NCACTIVATE};
  // The same list serves as filter and as expected result, so the order is checked too:
  // WM_ACTIVATE comes before WM_NCACTIVATE.
  EXPECT_EQ(ut::MessagesOf(mine, act), act);
  EXPECT_TRUE(ut::MessagesOf(theirs, act).empty());  // not yet: it sleeps
  // Runs to about 360 ms. The other thread wakes at about 300 and pumps for 100, so it has handled
  // its messages by then.
  kern::RunFor(300);
  EXPECT_EQ(ut::MessagesOf(theirs, act), act);
  for (const ut::Event& e : Log())
    if (e.hwnd == theirs && e.msg == WM_ACTIVATE) {
      // The window losing the foreground is told WA_INACTIVE, and lParam names the one that takes
      // over.
      EXPECT_EQ(LOWORD(e.wParam), WA_INACTIVE);
      EXPECT_EQ(reinterpret_cast<HWND>(e.lParam), mine);
    }
}

TEST_F(UserTest, RaisingAWindowRaisesWhatItOwnsDirectlyAboveItWithinItsBand) {
  static HWND main, box, other, top;
  static std::vector<HWND> order;
  Start(u"\\raise.exe", [] {
    ut::RegisterLogClass();
    top = Make(TEXT("Top"), WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}, nullptr, WS_EX_TOPMOST);
    main = Make(TEXT("Main"), WS_POPUP | WS_VISIBLE);
    box = Make(TEXT("Box"), WS_POPUP | WS_VISIBLE, {20, 60, 200, 200}, main);
    // Created last and so above main and its box until main is raised.
    other = Make(TEXT("Other"), WS_POPUP | WS_VISIBLE);
    SetForegroundWindow(main);
    // Walks from the highest top-level window down, so the list runs from front to back.
    for (HWND h = GetWindow(top, GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT)) order.push_back(h);
    return 0;
  });
  kern::RunFor(10);
  // The box moves up with its owner and stays directly above it. Both pass the other window but
  // stay below the topmost one.
  EXPECT_EQ(order, (std::vector<HWND>{top, box, main, other}));
}

TEST_F(UserTest, SetWindowPosKeepsOrderForItselfAndMovesBetweenBands) {
  static HWND a, b, c;
  static std::vector<std::vector<HWND>> orders;
  static std::vector<BOOL> topmost;
  orders.clear();
  topmost.clear();
  Start(u"\\order.exe", [] {
    ut::RegisterLogClass();
    // Each new window goes on top, so creating C, B, A gives the order a b c.
    c = Make(TEXT("C"), WS_POPUP | WS_VISIBLE);
    b = Make(TEXT("B"), WS_POPUP | WS_VISIBLE);
    a = Make(TEXT("A"), WS_POPUP | WS_VISIBLE);  // a b c
    // Records the present Z order from top to bottom. The callback is a plain function without
    // captures, so the vector travels through the LPARAM.
    auto snap = [] {
      std::vector<HWND> o;
      EnumWindows([](HWND h, LPARAM l) -> BOOL { reinterpret_cast<std::vector<HWND>*>(l)->push_back(h); return TRUE; },
                  reinterpret_cast<LPARAM>(&o));
      orders.push_back(o);
    };
    SetWindowPos(c, c, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
    SetWindowPos(c, c, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    snap();  // a b c: hiding and showing with itself as insert-after keeps the order
    SetWindowPos(c, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The style bit has to follow the band: set after HWND_TOPMOST and clear again after
    // HWND_NOTOPMOST.
    topmost.push_back((GetWindowLongW(c, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    snap();  // c a b: the topmost band stays above
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    snap();  // c b a
    // Leaves c at the top of the normal band, which is why it still comes first in the last
    // snapshot.
    SetWindowPos(c, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    topmost.push_back((GetWindowLongW(c, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
    // The second argument is the window to be placed behind, so b goes below a and c b a becomes c
    // a b.
    SetWindowPos(b, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    snap();  // c a b
    return 0;
  });
  kern::RunFor(10);
  ASSERT_EQ(orders.size(), 4u);
  EXPECT_EQ(orders[0], (std::vector<HWND>{a, b, c}));
  EXPECT_EQ(orders[1], (std::vector<HWND>{c, a, b}));
  EXPECT_EQ(orders[2], (std::vector<HWND>{c, b, a}));
  EXPECT_EQ(orders[3], (std::vector<HWND>{c, a, b}));
  EXPECT_EQ(topmost, (std::vector<BOOL>{TRUE, FALSE}));
}

TEST_F(UserTest, FarOffPositionsAndSizesAreClampedWithoutOverflow) {
  static RECT far, huge, zero, moved;
  Start(u"\\far.exe", [] {
    ut::RegisterLogClass();
    HWND w = Make(TEXT("W"), WS_POPUP | WS_VISIBLE, {10, 20, 110, 220});
    // 0x80000000 becomes the smallest int, the hardest case for any sum or difference of
    // coordinates. SWP_NOSIZE must keep the 100 by 200 size.
    SetWindowPos(w, nullptr, static_cast<int>(0x80000000), static_cast<int>(0x80000000), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(w, &far);
    // Position plus size exceeds INT_MAX; an unclamped sum would overflow and could put the right
    // edge left of the left one.
    SetWindowPos(w, nullptr, INT_MAX - 5, 0, INT_MAX, INT_MAX, SWP_NOZORDER);
    GetWindowRect(w, &huge);
    // A negative width counts as 0, so left and right are both 3, and the height of 0 makes top
    // and bottom both 4.
    SetWindowPos(w, nullptr, 3, 4, -5, 0, SWP_NOZORDER);
    GetWindowRect(w, &zero);
    MoveWindow(w, 7, 8, 20, 30, TRUE);
    GetWindowRect(w, &moved);
    return 0;
  });
  kern::RunFor(10);
  // Only the rough magnitude is checked, so the exact clamping limit may change without breaking
  // the test.
  EXPECT_LT(far.left, -1000000);
  EXPECT_EQ(far.right - far.left, 100);  // the size is kept
  EXPECT_EQ(far.bottom - far.top, 200);
  EXPECT_GT(huge.left, 1000000);
  EXPECT_GE(huge.right, huge.left);
  EXPECT_GE(huge.bottom, huge.top);
  EXPECT_EQ(zero.left, 3);
  EXPECT_EQ(zero.right, 3);
  EXPECT_EQ(zero.bottom, 4);
  EXPECT_EQ(moved.left, 7);
  // MoveWindow takes a size, so the bottom is 8 + 30.
  EXPECT_EQ(moved.bottom, 38);
}

TEST_F(UserTest, ChildCoordinatesFollowTheirParent) {
  static RECT childRect, client;
  static POINT pt{1, 2};
  Start(u"\\coords.exe", [] {
    ut::RegisterLogClass();
    HWND p = Make(TEXT("P"), WS_POPUP | WS_VISIBLE, {10, 30, 110, 130});
    HWND c = Make(TEXT("C"), WS_CHILD | WS_VISIBLE, {5, 6, 25, 26}, p);
    // The parent moves after the child was made; the child's screen position must follow without a
    // call of its own.
    SetWindowPos(p, nullptr, 20, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(c, &childRect);
    GetClientRect(c, &client);
    ClientToScreen(c, &pt);
    return 0;
  });
  kern::RunFor(10);
  // The parent's new origin 20,40 plus the child's offset 5,6 gives 25,46.
  EXPECT_EQ(childRect.left, 25);
  EXPECT_EQ(childRect.top, 46);
  EXPECT_EQ(client.right, 20);
  EXPECT_EQ(client.bottom, 20);
  // The client point 1,2 is added to the child's screen origin 25,46, which gives 26,48.
  EXPECT_EQ(pt.x, 26);
  EXPECT_EQ(pt.y, 48);
}

TEST_F(UserTest, ForegroundObserversHearEveryChange) {
  static HWND a, b;
  std::vector<std::pair<HWND, HWND>> seen;
  // The observer keeps a reference to `seen`, so it has to be removed before the test returns and
  // the vector is gone.
  int id = user::AddForegroundObserver([&](HWND o, HWND n) { seen.emplace_back(o, n); });
  Start(u"\\obs.exe", [] {
    ut::RegisterLogClass();
    a = Make(TEXT("A"), WS_POPUP | WS_VISIBLE);
    b = Make(TEXT("B"), WS_POPUP | WS_VISIBLE);
    DestroyWindow(b);
    ut::PumpFor(50);
    return 0;
  });
  // Stops while the program is still pumping, so the change caused by the end of the process is
  // not in the list.
  kern::RunFor(10);
  user::RemoveForegroundObserver(id);
  // Each pair is the old and the new foreground window, so every entry starts with the window the
  // one before ended on.
  EXPECT_EQ(seen, (std::vector<std::pair<HWND, HWND>>{{nullptr, a}, {a, b}, {b, a}}));
}

}  // namespace
