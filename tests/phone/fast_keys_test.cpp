// Keys pressed quickly, as a person presses them: digits typed on the home
// screen while the dialer starts, and keys sent straight after the keypad
// lock is reported on.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "phone/harness.h"
#include "phone/input.h"
#include "phone/keys.h"
#include "phone/programs/handover.h"
#include "phone/programs/look.h"
#include "test_programs.h"

namespace h = phone::harness;
namespace handover = phone::programs::handover;

namespace {

// The phone application, reduced to what the dialer hands it: the number
// becomes its title ("call 1234").
LRESULT CALLBACK CallTakerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == handover::Message()) {
    WCHAR number[64] = {}, title[80];
    handover::Take(u"MSCProg", wParam, number, 64);
    wsprintfW(title, u"call %s", number);
    SetWindowTextW(hwnd, title);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int CallTakerMain(HINSTANCE instance, LPWSTR) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = CallTakerProc;
  wc.hInstance = instance;
  wc.lpszClassName = u"MSCProg";
  RegisterClassW(&wc);
  CreateWindowExW(0, wc.lpszClassName, u"Phone", WS_POPUP, 0, 0, 10, 10, NULL, NULL, instance, NULL);
  MSG m;
  while (GetMessageW(&m, NULL, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}

class FastKeys : public ::testing::Test {
 protected:
  void TearDown() override { h::Shutdown(); }
};

TEST_F(FastKeys, TheDialerTakesEveryDigitPressedWhileItStarts) {
  struct Case {
    const char* name;
    uint32_t holdMs;  // each key held this long, the next pressed at once
  } cases[] = {{"a usual press", 60}, {"a short tap", 5}, {"a long press", 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h::RegisterTestProgram(u"\\Windows\\cprog.exe", CallTakerMain);
    std::string error;
    ASSERT_TRUE(h::Boot({}, &error)) << error;
    for (uint8_t vk : {'1', '2', '3', '4'}) h::Press(vk, c.holdMs);
    h::Press(VK_TTALK);
    auto called = h::ExpectWindow(u"MSCProg", std::u16string(u"call 1234"), h::WindowState::Visible);
    EXPECT_TRUE(called) << called.message << h::DumpWindows();
    h::Shutdown();
  }
}

TEST_F(FastKeys, DigitsHeldAcrossEachOtherStayInOrder) {
  h::RegisterTestProgram(u"\\Windows\\cprog.exe", CallTakerMain);
  std::string error;
  ASSERT_TRUE(h::Boot({}, &error)) << error;
  // 5 goes down, 6 goes down before 5 is up, then both come up.
  h::Down('5');
  h::Down('6');
  h::Wait(30);
  h::Up('5');
  h::Up('6');
  h::Press('7');
  h::Press(VK_TTALK);
  auto called = h::ExpectWindow(u"MSCProg", std::u16string(u"call 567"), h::WindowState::Visible);
  EXPECT_TRUE(called) << called.message;
}

TEST_F(FastKeys, KeysRightAfterTheLockIsReportedReachTheLockWindow) {
  std::string error;
  ASSERT_TRUE(h::Boot({}, &error)) << error;
  h::Inject(0xC6, phone::script::InjectAction::Tap);
  auto locked = h::WaitUntil([] { return h::ExpectLocked(true); }, 5000);
  ASSERT_TRUE(locked) << locked.message;
  // Straight after: the unlock sequence.
  h::Press(VK_TSOFT1);
  h::Press(VK_TSTAR);
  auto open = h::ExpectLocked(false);
  EXPECT_TRUE(open) << open.message;
  auto front = h::ExpectForeground(u"DesktopExplorerWindow");
  EXPECT_TRUE(front) << front.message;
}

TEST_F(FastKeys, TheWindowsTextAndDeleteKeyReachTheFocusedEditControl) {
  h::RegisterTestProgram(u"\\Windows\\editor.exe", phonetest::EditorMain);
  std::string error;
  ASSERT_TRUE(h::Boot({}, &error)) << error;
  ASSERT_TRUE(h::Launch(u"\\Windows\\editor.exe").ok);
  namespace k = phone::keys;
  k::Matcher pc;
  // What the window does with "café" typed, then Left and Delete.
  phone::input::Text(k::TypedText("caf\xC3\xA9!"));
  for (k::PcKey key : {k::PcKey::Left, k::PcKey::Left, k::PcKey::Delete}) {
    for (k::KeyAction a : {k::KeyAction::Down, k::KeyAction::Up}) {
      auto e = k::MatchPcKey(&pc, key, a, false);
      ASSERT_TRUE(e);
      phone::input::Key(e->vk, e->action, phone::input::KeySource::Physical);
      h::Wait(20);
    }
  }
  auto text = h::ExpectText(u"Editor", u"caf!");
  EXPECT_TRUE(text) << text.message;
}

}  // namespace
