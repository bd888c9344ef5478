// Painting: exposure, update regions, window DCs and their clipping.
#include "user_fixture.h"

namespace {

using ut::Log;
using ut::Make;
using ut::Start;

// The frame buffer holds rows one after another with red in bits 16 to 23, while a COLORREF keeps
// red in its low byte, so the channels are swapped: 0x00FF0000 comes back as RGB(255, 0, 0).
// Nothing is range checked, so x and y must lie on the screen.
COLORREF ScreenAt(int x, int y) {
  uint32_t p = gdi::ScreenPixels()[y * gdi::ScreenWidth() + x];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

TEST_F(UserTest, HidingAPopupErasesWhatItCoveredAtOnceAndPaintsItLater) {
  // Static, so that the hook and the program body can share them without captures and the test can
  // read them after the run.
  static HWND back, popup;
  static std::vector<UINT> atOnce;
  static RECT paintRect;
  static int paints;
  ut::ProcHook() = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_PAINT && h == back) {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      paintRect = ps.rcPaint;
      ++paints;
      EndPaint(h, &ps);
      return 0;
    }
    return std::nullopt;
  };
  Start(u"\\popups.exe", [] {
    ut::RegisterLogClass();
    back = Make(TEXT("Back"), WS_POPUP | WS_VISIBLE, {0, 26, 240, 320});
    popup = Make(TEXT("Box"), WS_POPUP | WS_VISIBLE, {20, 100, 220, 200});
    ut::PumpFor(50);  // both painted once
    // Both windows have had their first paint by now; only what the hiding causes may count from
    // here on.
    paints = 0;
    Log().clear();
    ShowWindow(popup, SW_HIDE);
    // The log is read before anything is pumped again, so an erase found here was sent inside
    // ShowWindow and not dispatched later.
    for (const ut::Event& e : Log())
      if (e.hwnd == back) atOnce.push_back(e.msg);
    ut::PumpFor(50);
    return 0;
  });
  kern::RunFor(200);
  // The window of the same thread was erased inside ShowWindow...
  EXPECT_NE(std::find(atOnce.begin(), atOnce.end(), static_cast<UINT>(WM_ERASEBKGND)), atOnce.end());
  // ...and painted once afterwards, over what the box covered.
  EXPECT_EQ(paints, 1);
  // rcPaint is in client coordinates: the box at 20,100 to 220,200 less the origin 0,26 of the
  // back window gives 20,74 to 220,174.
  EXPECT_EQ(paintRect.left, 20);
  EXPECT_EQ(paintRect.top, 100 - 26);
  EXPECT_EQ(paintRect.right, 220);
  EXPECT_EQ(paintRect.bottom, 200 - 26);
}

TEST_F(UserTest, AWindowOfAnotherThreadIsErasedInsideItsBeginPaint) {
  static HWND back;
  static bool erasedBeforeBeginPaint, erasedInBeginPaint;
  // 99 is neither TRUE nor FALSE, so the check below fails if the hook never stored a value.
  static BOOL fErase = 99;
  ut::ProcHook() = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == back && m == WM_PAINT) {
      // LogProc logs each message before it calls the hook, so comparing the count before and
      // after BeginPaint shows where the erase was sent.
      erasedBeforeBeginPaint = ut::CountOf(back, WM_ERASEBKGND) > 0;
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      erasedInBeginPaint = ut::CountOf(back, WM_ERASEBKGND) > 0;
      fErase = ps.fErase;
      EndPaint(h, &ps);
      return 0;
    }
    return std::nullopt;
  };
  Start(u"\\home.exe", [] {
    ut::RegisterLogClass();
    back = Make(TEXT(""), WS_POPUP | WS_VISIBLE, {0, 26, 240, 320});
    ut::PumpFor(50);
    // Forgets the erase of the first paint; otherwise erasedBeforeBeginPaint would be true for the
    // second one.
    Log().clear();
    // Keeps this program alive and pumping while the second one covers and uncovers its window.
    ut::PumpFor(100000);
    return 0;
  });
  kern::RunFor(100);
  Start(u"\\box.exe", [] {
    ut::RegisterLogClass();
    HWND box = Make(TEXT("Box"), WS_POPUP | WS_VISIBLE, {20, 100, 220, 200});
    Sleep(10);
    // Uncovers the back window from a thread that does not own it, which is the case under test.
    DestroyWindow(box);
    return 0;
  });
  kern::RunFor(100);
  EXPECT_FALSE(erasedBeforeBeginPaint);
  EXPECT_TRUE(erasedInBeginPaint);
  EXPECT_EQ(fErase, TRUE);  // no class brush: DefWindowProcW left the erasing to the program
}

TEST_F(UserTest, MovingAWindowExposesOnlyWhatItUncovers) {
  static HWND back, mover;
  static RECT backPaint;
  static int moverPaints, backPaints;
  ut::ProcHook() = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      if (h == back) {
        backPaint = ps.rcPaint;
        ++backPaints;
      } else {
        ++moverPaints;
      }
      EndPaint(h, &ps);
      return 0;
    }
    return std::nullopt;
  };
  Start(u"\\move.exe", [] {
    ut::RegisterLogClass();
    back = Make(TEXT("Back"), WS_POPUP | WS_VISIBLE, {0, 0, 240, 320});
    mover = Make(TEXT("Mover"), WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    ut::PumpFor(20);
    // Drops the first paints, so the counters speak only of the two calls below.
    moverPaints = backPaints = 0;
    // The window goes from rows 0 to 100 down to rows 50 to 150 and so uncovers the strip 0,0 to
    // 100,50. SWP_NOSIZE makes the zero width and height count for nothing.
    SetWindowPos(mover, nullptr, 0, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ut::PumpFor(20);
    SetWindowPos(mover, nullptr, 0, 50, 100, 200, SWP_NOZORDER | SWP_NOACTIVATE);  // grows: nothing
    ut::PumpFor(20);
    return 0;
  });
  kern::RunFor(100);
  EXPECT_EQ(moverPaints, 0);
  EXPECT_EQ(backPaints, 1);
  EXPECT_EQ(backPaint.top, 0);
  EXPECT_EQ(backPaint.bottom, 50);
  EXPECT_EQ(backPaint.right, 100);
}

TEST_F(UserTest, HiddenWindowsGetNoPaintAndRaisingExposesWhatWasCovered) {
  static HWND a;
  static int hiddenPaints;
  static RECT raisedPaint;
  ut::ProcHook() = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      if (h == a) raisedPaint = ps.rcPaint;
      EndPaint(h, &ps);
      return 0;
    }
    return std::nullopt;
  };
  Start(u"\\raise.exe", [] {
    ut::RegisterLogClass();
    HWND hidden = Make(TEXT("Hidden"), WS_POPUP, {0, 0, 50, 50});
    // Gives the hidden window an update region, so the missing WM_PAINT is due to its being hidden
    // and not to having nothing to paint.
    InvalidateRect(hidden, nullptr, TRUE);
    a = Make(TEXT("A"), WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    Make(TEXT("B"), WS_POPUP | WS_VISIBLE, {50, 50, 150, 150});
    ut::PumpFor(20);
    hiddenPaints = ut::CountOf(hidden, WM_PAINT);
    // Clears the rectangle of A's first paint, so the values checked below can only come from the
    // raise.
    raisedPaint = RECT{};
    SetForegroundWindow(a);
    ut::PumpFor(20);
    return 0;
  });
  kern::RunFor(100);
  EXPECT_EQ(hiddenPaints, 0);
  // A starts at 0,0, so client and screen coordinates agree: A up to 100,100 and B from 50,50
  // overlap in 50,50 to 100,100.
  EXPECT_EQ(raisedPaint.left, 50);
  EXPECT_EQ(raisedPaint.top, 50);
  EXPECT_EQ(raisedPaint.right, 100);
  EXPECT_EQ(raisedPaint.bottom, 100);
}

TEST_F(UserTest, AWindowDcDrawsWhereTheWindowIsNowAndOnlyWhereNothingCoversIt) {
  static HBRUSH red, blue;
  static bool done;
  Start(u"\\dc.exe", [] {
    ut::RegisterLogClass();
    red = CreateSolidBrush(RGB(255, 0, 0));
    blue = CreateSolidBrush(RGB(0, 0, 255));
    HWND under = Make(TEXT("Under"), WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    HWND over = Make(TEXT("Over"), WS_POPUP | WS_VISIBLE, {50, 50, 150, 150}, nullptr, WS_EX_TOPMOST);
    ut::PumpFor(20);
    HDC dc = GetDC(under);  // taken before the move
    HDC overDc = GetDC(over);
    // Relative to the window of the DC: through overDc it covers the screen from 50,50 to 150,150.
    RECT all{0, 0, 100, 100};
    FillRect(overDc, &all, blue);
    SetWindowPos(under, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The old DC has to follow the move: the fill lands on 10,10 to 110,110, less the part from
    // 50,50 on that the topmost window covers.
    FillRect(dc, &all, red);
    // The class has no brush and nothing is pumped before the next fill, so the blue pixels stay
    // on the screen for the checks below.
    ShowWindow(over, SW_HIDE);
    HDC hiddenDc = GetDC(over);
    FillRect(hiddenDc, &all, red);  // a hidden window draws nothing
    ReleaseDC(over, hiddenDc);
    ReleaseDC(under, dc);
    ReleaseDC(over, overDc);
    done = true;
    // Keeps the process and its windows in existence while the test reads the screen.
    ut::PumpFor(10000);
    return 0;
  });
  kern::RunFor(100);
  ASSERT_TRUE(done);
  EXPECT_EQ(ScreenAt(10, 10), RGB(255, 0, 0));   // at its new place
  // Column 109 is the last one of the moved window (10 + 100 - 1) and row 49 the last one above
  // the topmost window.
  EXPECT_EQ(ScreenAt(109, 49), RGB(255, 0, 0));  // beside the topmost window
  EXPECT_EQ(ScreenAt(60, 60), RGB(0, 0, 255));   // the topmost window kept its pixels
  EXPECT_EQ(ScreenAt(140, 140), RGB(0, 0, 255)); // the hidden window drew nothing
  EXPECT_EQ(ScreenAt(5, 5), RGB(0, 0, 0));       // where the window was before the move
}

TEST_F(UserTest, GeometryCountsEveryVisibleWindowAboveAndClipsChildrenToTheirParent) {
  static HWND under, child;
  Start(u"\\geo.exe", [] {
    ut::RegisterLogClass();
    under = Make(TEXT("Under"), WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    // Reaches from column 80 to 140, which is 40 past the right edge of its parent.
    child = Make(TEXT("Child"), WS_CHILD | WS_VISIBLE, {80, 0, 140, 20}, under);
    Make(TEXT("Above"), WS_POPUP | WS_VISIBLE, {0, 50, 100, 100}, nullptr, WS_EX_TOPMOST);
    Make(TEXT("HiddenAbove"), WS_POPUP, {0, 0, 100, 100}, nullptr, WS_EX_TOPMOST);
    ut::PumpFor(100000);
    return 0;
  });
  kern::RunFor(10);
  gdi::WindowGeometry g;
  ASSERT_TRUE(user::WindowGeometryFor(under, &g));
  EXPECT_TRUE(g.visible);
  // One part is left, rows 0 to 50. The hidden topmost window takes nothing away, and neither does
  // the child: without its corner the rest would be an L shape, which needs two rectangles.
  ASSERT_EQ(g.visibleParts.size(), 1u);
  EXPECT_EQ(g.visibleParts[0].bottom, 50);
  ASSERT_TRUE(user::WindowGeometryFor(child, &g));
  // The rectangle itself is not clipped; only the visible parts are.
  EXPECT_EQ(g.rect.right, 140);
  ASSERT_EQ(g.visibleParts.size(), 1u);
  EXPECT_EQ(g.visibleParts[0].right, 100);  // clipped to the parent
}

TEST_F(UserTest, DefWindowProcErasesWithTheClassBrush) {
  static bool done;
  Start(u"\\brush.exe", [] {
    ut::RegisterLogClass(TEXT("Green"), CreateSolidBrush(RGB(0, 255, 0)));
    // A system colour passed as a class brush is its index plus one, so that index 0 does not look
    // like a null brush.
    ut::RegisterLogClass(TEXT("Sys"), reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    Make(TEXT("G"), WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, nullptr, 0, TEXT("Green"));
    Make(TEXT("S"), WS_POPUP | WS_VISIBLE, {60, 0, 110, 50}, nullptr, 0, TEXT("Sys"));
    ut::PumpFor(20);
    done = true;
    ut::PumpFor(10000);
    return 0;
  });
  kern::RunFor(100);
  ASSERT_TRUE(done);
  EXPECT_EQ(ScreenAt(25, 25), RGB(0, 255, 0));
  EXPECT_EQ(ScreenAt(80, 25), GetSysColor(COLOR_WINDOW));
}

}  // namespace
