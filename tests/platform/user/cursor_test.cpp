// The wait cursor: the hourglass in the middle of the screen while it is
// set, and what it covered painted again once it goes.
#include "tests/platform/common/phone_fixture.h"

namespace {

COLORREF ScreenAt(int x, int y) {
  uint32_t p = gdi::ScreenPixels()[y * gdi::ScreenWidth() + x];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

LRESULT CALLBACK RedProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &r, red);
    DeleteObject(red);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

class Cursor : public PhoneTest {
 protected:
  void SetUp() override {
    PhoneTest::SetUp();
    // A red application window under everything, painting itself.
    Start(u"\\Windows\\red.exe", [](LPWSTR) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = RedProc;
      wc.lpszClassName = u"Red";
      RegisterClassW(&wc);
      CreateWindowExW(0, u"Red", u"Red", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
      return pt::PumpUntilQuit();
    });
    kern::RunFor(50);
    ASSERT_EQ(ScreenAt(120, 160), RGB(255, 0, 0));
  }
};

TEST_F(Cursor, TheWaitCursorShowsTheHourglassUntilAnotherIsSet) {
  HCURSOR previous = reinterpret_cast<HCURSOR>(1);
  OnPhone([&] {
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    previous = SetCursor(wait);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_TRUE(user::WaitCursorShown());
    // Drawn at once: the program is busy and pumps nothing.
    EXPECT_NE(ScreenAt(120, 160), RGB(255, 0, 0));
    HWND symbol = user::FindTopLevel(u"ShellWaitSymbol");
    ASSERT_NE(symbol, nullptr);
    RECT r;
    GetWindowRect(symbol, &r);
    EXPECT_EQ((r.left + r.right) / 2, 120);
    EXPECT_EQ((r.top + r.bottom) / 2, 160);
    EXPECT_NE(GetForegroundWindow(), symbol);
    EXPECT_EQ(SetCursor(nullptr), wait);
    EXPECT_FALSE(user::WaitCursorShown());
    EXPECT_EQ(user::FindTopLevel(u"ShellWaitSymbol"), nullptr);
  });
  EXPECT_EQ(previous, nullptr);
  kern::RunFor(50);
  EXPECT_EQ(ScreenAt(120, 160), RGB(255, 0, 0)) << "what the symbol covered is painted again";
}

TEST_F(Cursor, TheArrowTakesItAwayAndSoDoesTheEndOfItsProgram) {
  OnPhone([&] {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_FALSE(user::WaitCursorShown());
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));  // and the program ends with it set
  });
  EXPECT_FALSE(user::WaitCursorShown());
  kern::RunFor(50);
  EXPECT_EQ(ScreenAt(120, 160), RGB(255, 0, 0));
}

}  // namespace
