// Keyboard focus: per thread, and where key messages go.
#include "user_fixture.h"

namespace {

using ut::Log;
using ut::Make;
using ut::Start;

// Checks which window gets the keys as the foreground moves between programs, and what a focus
// change tells the windows involved. The programs pump messages while the test body presses keys,
// and the windows' messages collect in the shared ut::Log, which is read afterwards. The times
// matter: a key must be pressed while the intended program is still pumping and in front.
TEST_F(UserTest, KeysGoToTheFocusWindowInsideTheForegroundWindowElseToTheForegroundWindow) {
  static HWND main, edit, other;
  static HWND focusAfterReturn;
  Start(u"\\notes.exe", [] {
    ut::RegisterLogClass();
    main = Make(TEXT("Main"), WS_POPUP | WS_VISIBLE);
    edit = Make(TEXT("Edit"), WS_CHILD | WS_VISIBLE, {0, 0, 100, 20}, main);
    SetFocus(edit);
    // Long enough to cover all three keys, pressed at about 50, 150 and 650 ms. The other program
    // is in front from about 100 to 300 ms, so 1 and 3 fall to this one and 2 does not.
    ut::PumpFor(2000);
    focusAfterReturn = GetFocus();
    ut::PumpFor(1000);
    return 0;
  });
  kern::RunFor(50);
  ut::Key('1', true);
  ut::Key('1', false);
  kern::RunFor(50);
  Start(u"\\other.exe", [] {
    ut::RegisterLogClass();
    other = Make(TEXT("Other"), WS_POPUP | WS_VISIBLE);  // no focus window of its own
    ut::PumpFor(200);
    return 0;  // its window goes: Notes is in front again
  });
  kern::RunFor(50);
  ut::Key('2', true);
  ut::Key('2', false);
  kern::RunFor(500);
  ut::Key('3', true);
  ut::Key('3', false);
  kern::RunFor(3000);
  auto keysOf = [](HWND h) {
    std::vector<WPARAM> v;
    for (const ut::Event& e : Log())
      if (e.hwnd == h && e.msg == WM_KEYDOWN) v.push_back(e.wParam);
    return v;
  };
  EXPECT_EQ(keysOf(edit), (std::vector<WPARAM>{'1', '3'}));
  EXPECT_EQ(keysOf(other), (std::vector<WPARAM>{'2'}));
  EXPECT_TRUE(keysOf(main).empty());
  EXPECT_EQ(focusAfterReturn, edit);  // back where it was
}

TEST_F(UserTest, SetFocusTellsBothWindowsAndIsPerThread) {
  static HWND a, b;
  // Starts non-null, so the null checked later proves that the second thread ran and had no focus
  // window.
  static HWND prev, focusOfOtherThread = (HWND)1;
  Start(u"\\focus.exe", [] {
    ut::RegisterLogClass();
    a = Make(TEXT("A"), WS_POPUP | WS_VISIBLE);
    b = Make(TEXT("B"), WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, a);
    SetFocus(a);
    // Drops the messages from creating the windows and from the first SetFocus, leaving just the
    // move from a to b to be counted.
    Log().clear();
    prev = SetFocus(b);
    CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
          focusOfOtherThread = GetFocus();
          return 0;
        },
        nullptr, 0, nullptr);
    // Gives the new thread time to run before the program returns.
    ut::PumpFor(50);
    return 0;
  });
  kern::RunFor(100);
  EXPECT_EQ(prev, a);
  EXPECT_EQ(focusOfOtherThread, nullptr);
  std::vector<ut::Event> focus;
  for (const ut::Event& e : Log())
    if (e.msg == WM_KILLFOCUS || e.msg == WM_SETFOCUS) focus.push_back(e);
  // The window losing the focus hears first, and each message names the other window in wParam.
  ASSERT_EQ(focus.size(), 2u);
  EXPECT_EQ(focus[0].hwnd, a);
  EXPECT_EQ(focus[0].msg, static_cast<UINT>(WM_KILLFOCUS));
  EXPECT_EQ(reinterpret_cast<HWND>(focus[0].wParam), b);
  EXPECT_EQ(focus[1].hwnd, b);
  EXPECT_EQ(focus[1].msg, static_cast<UINT>(WM_SETFOCUS));
  EXPECT_EQ(reinterpret_cast<HWND>(focus[1].wParam), a);
}

}  // namespace
