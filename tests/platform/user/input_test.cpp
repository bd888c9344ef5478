// Keys: the key path, hotkeys, injection, key state and typematic repeat.
#include "user_fixture.h"

namespace {

using ut::Log;
using ut::Make;
using ut::Start;

// Drives key presses, from the phone's keypad and injected by programs, and checks where each one
// ends up: a hotkey, a hook, the foreground program or nowhere. Programs started by the tests
// create logging windows and pump. The test body presses keys at chosen moments of kernel time,
// then filters the shared ut::Log by window and message. Window handles pass through statics and
// g_app, so a program must have run before its handle is used. Many tests depend on how their
// sleeps, pumps and runs overlap, so changing one duration can move a key into another phase.
struct Hot {
  HWND hwnd;
  WPARAM id;
  UINT mods;
  UINT vk;
};
// A null h accepts hotkeys of any window. WM_HOTKEY packs the modifiers in the low word of lParam
// and the key in the high word: 0x005B0008 gives mods 8 (MOD_WIN) and vk 0x5B (VK_LWIN).
std::vector<Hot> HotkeysOf(HWND h) {
  std::vector<Hot> v;
  for (const ut::Event& e : Log())
    if (e.msg == WM_HOTKEY && (!h || e.hwnd == h)) v.push_back(Hot{e.hwnd, e.wParam, LOWORD(e.lParam), HIWORD(e.lParam)});
  return v;
}
// Returns wParam in log order: a virtual key for WM_KEYDOWN and WM_KEYUP, a character for WM_CHAR.
std::vector<WPARAM> KeysOf(HWND h, UINT msg = WM_KEYDOWN) {
  std::vector<WPARAM> v;
  for (const ut::Event& e : Log())
    if (e.hwnd == h && e.msg == msg) v.push_back(e.wParam);
  return v;
}

// A program with one visible window in front that pumps for `ms`.
HWND g_app;
// Overwrites g_app, as other programs in these tests do, so the handle is that of the last program
// to set it.
int App(DWORD ms) {
  ut::RegisterLogClass();
  g_app = Make(TEXT("App"), WS_POPUP | WS_VISIBLE);
  ut::PumpFor(ms);
  return 0;
}

TEST_F(UserTest, AHotkeyWithModKeyUpFiresAtPressAndRelease) {
  Start(u"\\phone.exe", [] {
    ut::RegisterLogClass();
    g_app = Make(TEXT("Phone"), WS_POPUP | WS_VISIBLE);
    RegisterHotKey(g_app, 0x73, MOD_KEYUP, VK_F4);
    ut::PumpFor(5000);
    return 0;
  });
  kern::RunFor(10);
  ut::Key(VK_F4, true);
  kern::RunFor(60);
  ut::Key(VK_F4, false);
  kern::RunFor(60);
  auto hot = HotkeysOf(g_app);
  ASSERT_EQ(hot.size(), 2u);
  EXPECT_EQ(hot[0].id, 0x73u);
  // The press carries no modifier bits; MOD_KEYUP appears just in the release, which is how a
  // program tells the two messages apart.
  EXPECT_EQ(hot[0].mods, 0u);
  EXPECT_EQ(hot[0].vk, static_cast<UINT>(VK_F4));
  EXPECT_EQ(hot[1].mods, static_cast<UINT>(MOD_KEYUP));
  EXPECT_EQ(hot[1].vk, static_cast<UINT>(VK_F4));
  // The hotkey consumed both events.
  EXPECT_TRUE(KeysOf(g_app, WM_KEYDOWN).empty());
  EXPECT_TRUE(KeysOf(g_app, WM_KEYUP).empty());
}

// The grabber holds the right Win key for 500 ms while four keys are tapped. The first three match
// no hotkey and vanish; the left Win key matches the one registered by the other program.
TEST_F(UserTest, WhileAWinKeyIsHeldOnlyHotkeysGetThrough) {
  static HWND home;
  static SHORT shiftSeen;
  Start(u"\\home.exe", [] {
    ut::RegisterLogClass();
    home = Make(TEXT(""), WS_POPUP);
    RegisterHotKey(home, 1, MOD_WIN, VK_LWIN);
    ut::PumpFor(5000);
    return 0;
  });
  kern::RunFor(10);
  Start(u"\\grabber.exe", [] {
    ut::RegisterLogClass();
    g_app = Make(TEXT("App"), WS_POPUP | WS_VISIBLE);
    keybd_event(VK_RWIN, 0, 0, 0);  // the key grab
    // Shift is down during the taps too, yet the MOD_WIN hotkey still fires: with Win in the
    // registration, the other modifiers are not compared.
    keybd_event(VK_SHIFT, 0, 0, 0);  // and a latched Shift
    ut::PumpFor(500);
    shiftSeen = GetAsyncKeyState(VK_SHIFT);
    keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_RWIN, 0, KEYEVENTF_KEYUP, 0);
    ut::PumpFor(1000);
    return 0;
  });
  kern::RunFor(50);
  // Four taps of 40 ms each take 160 ms, starting about 50 ms into the grab, so they all fall
  // inside its 500 ms.
  for (BYTE vk : {BYTE('5'), BYTE(VK_F4), BYTE(VK_RETURN), BYTE(VK_LWIN)}) {
    ut::Key(vk, true);
    kern::RunFor(20);
    ut::Key(vk, false);
    kern::RunFor(20);
  }
  // Runs past the release of Shift and Win, so that 6 is an ordinary key again.
  kern::RunFor(600);
  ut::Key('6', true);
  ut::Key('6', false);
  kern::RunFor(50);
  // The right Win key itself reached the app, being pressed before the rule applied; Shift,
  // pressed after it, did not.
  EXPECT_EQ(KeysOf(g_app), (std::vector<WPARAM>{VK_RWIN, '6'}));
  auto hot = HotkeysOf(home);
  ASSERT_EQ(hot.size(), 1u);
  EXPECT_EQ(hot[0].id, 1u);
  EXPECT_EQ(hot[0].mods, static_cast<UINT>(MOD_WIN));
  EXPECT_EQ(hot[0].vk, static_cast<UINT>(VK_LWIN));
  EXPECT_EQ(shiftSeen, static_cast<SHORT>(0x8000));
}

// Two programs compete for End (VK_F4). The second frees the first one's registration, uses the
// key for 200 ms, then gives it back and exits.
TEST_F(UserTest, UnregisterFunc1FreesAKeyWhoeverRegisteredIt) {
  static HWND phone, prog;
  static BOOL before = TRUE, freed, after, handedBack;
  static DWORD beforeError;
  Start(u"\\cprog.exe", [] {
    ut::RegisterLogClass();
    phone = Make(TEXT(""), WS_POPUP);
    RegisterHotKey(phone, 0x73, MOD_KEYUP, VK_F4);
    ut::PumpFor(10000);
    return 0;
  });
  kern::RunFor(10);
  Start(u"\\prog.exe", [] {
    ut::RegisterLogClass();
    prog = Make(TEXT("Prog"), WS_POPUP | WS_VISIBLE);
    before = RegisterHotKey(prog, 5, 0, VK_F4);  // both would match a plain End
    beforeError = GetLastError();
    // Takes modifiers and key but no window or id, so the caller need not own the registration.
    // The modifiers passed are those it was registered with.
    freed = UnregisterFunc1(MOD_KEYUP, VK_F4);
    after = RegisterHotKey(prog, 5, 0, VK_F4);
    ut::PumpFor(200);
    // Hands End back: the registration belongs to the phone's window.
    UnregisterHotKey(prog, 5);
    // Called by this program but for the other one's window, so the hotkey is still there after
    // this program ends.
    handedBack = RegisterHotKey(phone, 0x73, MOD_KEYUP, VK_F4);
    return 0;
  });
  kern::RunFor(50);
  // Comes about 50 ms into the 200 ms, while prog holds the key. Registered without MOD_KEYUP, it
  // gets one message, for the press.
  ut::Key(VK_F4, true);
  ut::Key(VK_F4, false);
  kern::RunFor(300);  // the program has ended meanwhile
  ut::Key(VK_F4, true);
  ut::Key(VK_F4, false);
  kern::RunFor(50);
  EXPECT_FALSE(before);
  EXPECT_EQ(beforeError, ERROR_HOTKEY_ALREADY_REGISTERED);
  EXPECT_TRUE(freed);
  EXPECT_TRUE(after);
  EXPECT_TRUE(handedBack);
  EXPECT_EQ(HotkeysOf(prog).size(), 1u);
  EXPECT_EQ(HotkeysOf(phone).size(), 2u);  // press and release, after the program ended
}

// Registers pairs of hotkeys on the same key and records whether the second is refused. Two
// registrations conflict when one key event could match both.
TEST_F(UserTest, HotkeyConflictsFollowTheWinRule) {
  struct Case {
    UINT first, second;
    bool conflict;
  };
  static const std::vector<Case> cases = {
      {MOD_WIN, MOD_WIN | MOD_SHIFT, true},  // Win matches whatever the others are
      {MOD_WIN, 0, false},                   // one needs Win down, the other Win up
      {MOD_SHIFT, 0, false},
      {MOD_SHIFT, MOD_SHIFT | MOD_KEYUP, true},  // both fire at the press
      {MOD_CONTROL | MOD_ALT, MOD_ALT | MOD_CONTROL, true},
  };
  static std::vector<int> got;
  // A static keeps its contents if the test is run again in the same process, and the size check
  // below counts on an empty start.
  got.clear();
  Start(u"\\conflicts.exe", [] {
    ut::RegisterLogClass();
    HWND w = Make(TEXT("W"), WS_POPUP);
    for (const Case& c : cases) {
      RegisterHotKey(w, 1, c.first, 'K');
      // Negated, so a nonzero entry means a conflict. The last entry, for the key of the destroyed
      // window, is stored as it is, and there nonzero means success.
      got.push_back(!RegisterHotKey(w, 2, c.second, 'K'));
      // Both ids are released in each round, or a leftover registration would decide the next
      // case.
      UnregisterHotKey(w, 1);
      UnregisterHotKey(w, 2);
    }
    // A registration ends with its window.
    HWND gone = Make(TEXT("Gone"), WS_POPUP);
    RegisterHotKey(gone, 1, 0, 'Q');
    DestroyWindow(gone);
    got.push_back(RegisterHotKey(w, 3, 0, 'Q'));
    return 0;
  });
  kern::RunFor(10);
  ASSERT_EQ(got.size(), cases.size() + 1);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i] != 0, cases[i].conflict) << i;
  EXPECT_TRUE(got.back());
}

// Up is pressed on the phone and released by injection; Down is pressed by injection and released
// on the phone. Either source must undo the other.
TEST_F(UserTest, InjectedAndPhysicalEventsShareOneKeyState) {
  static std::vector<SHORT> states;
  states.clear();
  Start(u"\\poll.exe", [] {
    // Up is pressed at about 10 ms, during this sleep. The second sleep likewise covers the
    // release of Down at about 160 ms.
    Sleep(100);
    states.push_back(GetAsyncKeyState(VK_UP));  // pressed on the phone
    keybd_event(VK_UP, 0, KEYEVENTF_KEYUP, 0);  // released by injection
    states.push_back(GetAsyncKeyState(VK_UP));
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = VK_DOWN;
    in.ki.dwFlags = KEYEVENTF_SILENT;
    SendInput(1, &in, sizeof in);
    Sleep(100);
    states.push_back(GetAsyncKeyState(VK_DOWN));  // released on the phone
    return 0;
  });
  kern::RunFor(10);
  ut::Key(VK_UP, true);
  kern::RunFor(150);
  ut::Key(VK_DOWN, false);
  kern::RunFor(100);
  EXPECT_EQ(states, (std::vector<SHORT>{static_cast<SHORT>(0x8000), 0, 0}));
}

// GetKeyState follows the messages the thread has taken, while GetAsyncKeyState follows the events
// themselves. The test separates them by injecting a whole series before taking any message.
TEST_F(UserTest, GetKeyStateAnswersFromTheLastKeyMessageTaken) {
  static SHORT ctrlAtC = 0, asyncAtC = 99, ctrlBefore = 99;
  static std::vector<WPARAM> chars;
  chars.clear();
  Start(u"\\notes.exe", [] {
    ut::RegisterLogClass();
    HWND w = Make(TEXT("Notes"), WS_POPUP | WS_VISIBLE);
    keybd_event(VK_CONTROL, 0, 0, 0);
    keybd_event('C', 0, 0, 0);
    keybd_event('C', 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_SHIFT, 0, 0, 0);
    keybd_event('A', 0, 0, 0);
    keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
    keybd_event('A', 0, 0, 0);
    keybd_event(VK_F8, 0, 0, 0);
    // Ctrl has already gone down and up, but this thread has taken no key message, so its own view
    // still has Ctrl up.
    ctrlBefore = GetKeyState(VK_CONTROL);  // no key message taken yet
    MSG m;
    while (PeekMessageW(&m, w, 0, 0, PM_REMOVE)) {
      if (m.message == WM_KEYDOWN && m.wParam == 'C') {
        // At the message for C, Ctrl counts as down, since its release is still in the queue. The
        // asynchronous state beside it already shows the release.
        ctrlAtC = GetKeyState(VK_CONTROL);
        asyncAtC = GetAsyncKeyState(VK_CONTROL);
      }
      if (m.message == WM_CHAR) chars.push_back(m.wParam);
      // The WM_CHAR this produces is picked up by a later pass of the same loop, so the characters
      // are collected until the queue is empty.
      TranslateMessage(&m);
    }
    return 0;
  });
  kern::RunFor(10);
  EXPECT_EQ(ctrlBefore, 0);
  EXPECT_EQ(ctrlAtC, static_cast<SHORT>(0x8000));
  EXPECT_EQ(asyncAtC, 0);
  // TranslateMessage: Ctrl+C, Shift+A, a, star.
  EXPECT_EQ(chars, (std::vector<WPARAM>{3, 'A', 'a', '*'}));
}

// The key is held for 750 ms and another program comes to the front at 550 ms. The repeats at 600
// and 700 ms must still go to the first window.
TEST_F(UserTest, AHeldKeyRepeatsToTheWindowThatGotItsFirstKeyDown) {
  static HWND first;
  Start(u"\\first.exe", [] {
    ut::RegisterLogClass();
    first = Make(TEXT("First"), WS_POPUP | WS_VISIBLE);
    ut::PumpFor(5000);
    return 0;
  });
  kern::RunFor(10);
  DWORD t0 = static_cast<DWORD>(kern::NowUs() / 1000);
  ut::Key(VK_DOWN, true);
  kern::RunFor(550);
  Start(u"\\second.exe", [] { return App(5000); });  // takes the foreground mid-hold
  kern::RunFor(200);
  ut::Key(VK_DOWN, false);
  kern::RunFor(300);
  std::vector<DWORD> downs;
  std::vector<LPARAM> lparams;
  for (const ut::Event& e : Log())
    if (e.hwnd == first && e.msg == WM_KEYDOWN) {
      downs.push_back(e.ms - t0);
      lparams.push_back(e.lParam);
    }
  // The first repeat comes after 500 ms and the next ones 100 ms apart; the release at 750 ms
  // stops the one due at 800.
  EXPECT_EQ(downs, (std::vector<DWORD>{0, 500, 600, 700}));
  ASSERT_EQ(lparams.size(), 4u);
  EXPECT_EQ(lparams[0] & (1 << 30), 0);  // the first press
  EXPECT_NE(lparams[1] & (1 << 30), 0);  // repeats: the key was down before
  EXPECT_EQ(lparams[1] & 0xFFFF, 1);
  EXPECT_TRUE(KeysOf(g_app).empty());
  // The release goes the normal way: to the window now in front.
  EXPECT_EQ(KeysOf(g_app, WM_KEYUP), (std::vector<WPARAM>{VK_DOWN}));
}

// Posts characters from one program into the focused child window of another, then checks that no
// key is left down.
TEST_F(UserTest, PostKeybdMessageTypesIntoTheFocusWindowOfTheForegroundThread) {
  static HWND edit;
  static SHORT state = 99;
  Start(u"\\editor.exe", [] {
    ut::RegisterLogClass();
    HWND main = Make(TEXT("Main"), WS_POPUP | WS_VISIBLE);
    edit = Make(TEXT("Edit"), WS_CHILD | WS_VISIBLE, {0, 0, 50, 20}, main);
    SetFocus(edit);
    ut::PumpFor(1000);
    // Read after the typing: the H arrived as a character without marking the H key as held in
    // this thread. The start value of 99 shows that the read took place.
    state = GetKeyState('H');
    return 0;
  });
  kern::RunFor(10);
  Start(u"\\typer.exe", [] {
    UINT chars[] = {'H', 'i', '!'};
    UINT shifts[] = {KeyStateDownFlag, KeyStateDownFlag, KeyStatePrevDownFlag};  // the last one is a release
    // The count of 3 covers both arrays, which run in parallel. The third entry is marked as a
    // release, so the exclamation mark gives no WM_CHAR.
    PostKeybdMessage(reinterpret_cast<HWND>(-1), 0, KeyStateDownFlag, 3, shifts, chars);
    return 0;
  });
  kern::RunFor(1500);
  EXPECT_EQ(KeysOf(edit, WM_CHAR), (std::vector<WPARAM>{'H', 'i'}));
  EXPECT_EQ(state, 0);
}

TEST_F(UserTest, ADisabledKeyboardStopsPhysicalKeysOnlyAndKeepsTheirState) {
  static SHORT seen = 0;
  Start(u"\\kbd.exe", [] {
    ut::RegisterLogClass();
    g_app = Make(TEXT("App"), WS_POPUP | WS_VISIBLE);
    EnableHardwareKeyboard(FALSE);
    ut::PumpFor(100);
    // The 7 pressed at about 10 ms made no message, but its state was recorded and it reads as
    // down.
    seen = GetAsyncKeyState('7');
    keybd_event('8', 0, 0, 0);
    ut::PumpFor(10);
    EnableHardwareKeyboard(TRUE);
    ut::PumpFor(1000);
    return 0;
  });
  kern::RunFor(10);
  ut::Key('7', true);
  // Runs past the point, at about 110 ms, where the program enables the keyboard again, so the 9
  // is delivered.
  kern::RunFor(200);
  ut::Key('7', false);
  ut::Key('9', true);
  kern::RunFor(10);
  EXPECT_EQ(seen, static_cast<SHORT>(0x8000));
  EXPECT_EQ(KeysOf(g_app), (std::vector<WPARAM>{'8', '9'}));
}

// Takes four readings of the foreground window: at the press of Home, after its release, after a
// tap with the keypad locked, and after a tap with a dialog in front.
TEST_F(UserTest, HomeBringsTheHomeScreenForwardAtItsReleaseUnlessLockedOrADialogIsInFront) {
  static HWND desk, dialog;
  static std::vector<HWND> fg;
  fg.clear();
  Start(u"\\home.exe", [] {
    ut::RegisterLogClass();
    desk = Make(TEXT(""), WS_POPUP | WS_VISIBLE);
    user::SetDesktopWindow(desk);
    ut::PumpFor(100000);
    return 0;
  });
  kern::RunFor(10);
  Start(u"\\app.exe", [] { return App(100000); });
  kern::RunFor(10);
  ut::Key(VK_LWIN, true);
  kern::RunFor(30);
  kern::Post([] { fg.push_back(GetForegroundWindow()); });  // still the program at the press
  ut::Key(VK_LWIN, false);
  kern::RunFor(30);
  kern::Post([] { fg.push_back(GetForegroundWindow()); });
  kern::RunFor(10);

  // The first Home left the home screen in front, so the app is brought back before the locked
  // case.
  kern::Post([] { SetForegroundWindow(g_app); user::SetKeypadLocked(true); });
  ut::Key(VK_LWIN, true);
  ut::Key(VK_LWIN, false);
  // Reads the foreground before unlocking, so the entry belongs to the locked tap.
  kern::Post([] { fg.push_back(GetForegroundWindow()); user::SetKeypadLocked(false); });
  kern::RunFor(10);

  Start(u"\\alert.exe", [] {
    ut::RegisterLogClass(TEXT("Dialog"));
    dialog = Make(TEXT(""), WS_POPUP | WS_VISIBLE, {0, 100, 240, 200}, nullptr, 0, TEXT("Dialog"));
    ut::PumpFor(100000);
    return 0;
  });
  kern::RunFor(10);
  ut::Key(VK_LWIN, true);
  ut::Key(VK_LWIN, false);
  kern::Post([] { fg.push_back(GetForegroundWindow()); });
  kern::RunFor(10);
  EXPECT_EQ(fg, (std::vector<HWND>{g_app, desk, g_app, dialog}));
}

// With the keypad locked, F1 and F8 must reach the lock window although another program holds a
// Win key down. Power goes to its own handler and not to the window.
TEST_F(UserTest, ALockedKeypadSendsKeysToTheForegroundWindowPastHotkeysAndTheWinRule) {
  static HWND lock, holder;
  Start(u"\\holder.exe", [] {
    ut::RegisterLogClass();
    holder = Make(TEXT(""), WS_POPUP);
    RegisterHotKey(holder, 1, 0, VK_F1);
    // Never released in this test. On an unlocked keypad a held Win key would keep F8 from the
    // window.
    keybd_event(VK_RWIN, 0, 0, 0);
    ut::PumpFor(100000);
    return 0;
  });
  kern::RunFor(10);
  Start(u"\\keylock.exe", [] {
    ut::RegisterLogClass(TEXT("KeyLock"));
    lock = Make(TEXT(""), WS_POPUP | WS_VISIBLE, {0, 0, 240, 320}, nullptr, 0, TEXT("KeyLock"));
    ut::PumpFor(100000);
    return 0;
  });
  kern::RunFor(10);
  std::vector<bool> power;
  user::SetPowerKeyHandler([&](bool down) { power.push_back(down); });
  kern::Post([] { user::SetKeypadLocked(true); });
  ut::Key(VK_F1, true);
  ut::Key(VK_F1, false);
  ut::Key(VK_F8, true);
  ut::Key(VK_F8, false);
  ut::Key(VK_OFF, true);  // Power keeps its meaning
  ut::Key(VK_OFF, false);
  kern::RunFor(10);
  // The handler refers to the local vector, so it must be taken out before the test returns.
  user::SetPowerKeyHandler(nullptr);
  EXPECT_TRUE(HotkeysOf(holder).empty());
  EXPECT_EQ(KeysOf(lock), (std::vector<WPARAM>{VK_F1, VK_F8}));
  EXPECT_EQ(power, (std::vector<bool>{true, false}));
}

// The app in front, holding Home (MOD_WIN, VK_LWIN) as a hotkey.
void StartAppWithHomeHotkey() {
  Start(u"\\app.exe", [] {
    ut::RegisterLogClass();
    g_app = Make(TEXT("App"), WS_POPUP | WS_VISIBLE);
    RegisterHotKey(g_app, 1, MOD_WIN, VK_LWIN);
    ut::PumpFor(100000);
    return 0;
  });
  kern::RunFor(10);
}

// Press and release come together, too short for a repeat, and the run lets them be handled before
// the caller looks at any result.
void Tap(BYTE vk) {
  ut::Key(vk, true);
  ut::Key(vk, false);
  kern::RunFor(10);
}

// An interceptor that returns true ends the key's journey: older interceptors are not asked and
// the window gets nothing. Hotkey listeners have no such say, and each of them hears.
TEST_F(UserTest, KeyHooksAreAskedNewestFirstAndGoOnlyWhenRemoved) {
  std::vector<std::string> asked;
  // The older interceptor takes every key; the newer one only Down.
  int older = user::AddKeyInterceptor([&](const user::KeyEventInfo& k) {
    if (k.down) asked.push_back("older " + std::to_string(k.vk));
    return true;
  });
  int newer = user::AddKeyInterceptor([&](const user::KeyEventInfo& k) {
    if (k.down) asked.push_back("newer " + std::to_string(k.vk));
    // Down stops here, while Up is passed on to the older interceptor.
    return k.vk == VK_DOWN;
  });
  std::vector<std::string> heard;
  int first = user::AddHotkeyListener([&](HWND, int, UINT, UINT) { heard.push_back("first"); });
  int second = user::AddHotkeyListener([&](HWND, int, UINT, UINT) { heard.push_back("second"); });
  StartAppWithHomeHotkey();
  Tap(VK_DOWN);
  Tap(VK_UP);
  Tap(VK_LWIN);
  // 40 is Down and 38 is Up. Home is missing because its hotkey took it before the interceptors
  // were asked.
  EXPECT_EQ(asked, (std::vector<std::string>{"newer 40", "newer 38", "older 38"}));
  EXPECT_EQ(heard, (std::vector<std::string>{"second", "first"}));

  // Removing one leaves the others as they were.
  user::RemoveKeyInterceptor(newer);
  user::RemoveHotkeyListener(second);
  asked.clear();
  heard.clear();
  Tap(VK_DOWN);
  Tap(VK_LWIN);
  // With the newer interceptor gone, Down reaches the older one, which takes it.
  EXPECT_EQ(asked, (std::vector<std::string>{"older 40"}));
  EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
  EXPECT_TRUE(KeysOf(g_app).empty());

  // The hooks refer to local vectors and so must not outlive the test.
  user::RemoveKeyInterceptor(older);
  user::RemoveHotkeyListener(first);
  asked.clear();
  heard.clear();
  Tap(VK_DOWN);
  Tap(VK_LWIN);
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(KeysOf(g_app), (std::vector<WPARAM>{VK_DOWN}));
}

// Restarts the kernel, screen and user layer with hooks still installed. The old hooks must be
// gone, and their ids must not match a hook added later.
TEST_F(UserTest, ABootForgetsTheKeyHooksAndTheirIdsAreNotGivenOutAgain) {
  int heard = 0;
  int stale = user::AddHotkeyListener([&](HWND, int, UINT, UINT) { ++heard; });
  // Takes every key it is asked about, so if it survived the boot, Down would not reach the app at
  // the end.
  int staleKeys = user::AddKeyInterceptor([](const user::KeyEventInfo&) { return true; });
  kern::Shutdown();
  kern::Init(kern::ClockMode::Virtual);
  gdi::InitScreen();
  user::Init();
  int now = 0;
  user::AddHotkeyListener([&](HWND, int, UINT, UINT) { ++now; });
  // A component of the earlier boot that cleans up late removes nothing.
  user::RemoveHotkeyListener(stale);
  // If the new boot had given out the old ids again, these late removals would take away the new
  // listener and now would stay 0.
  user::RemoveKeyInterceptor(staleKeys);
  StartAppWithHomeHotkey();
  Tap(VK_LWIN);
  Tap(VK_DOWN);
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(now, 1);
  EXPECT_EQ(KeysOf(g_app), (std::vector<WPARAM>{VK_DOWN}));
}

// The interceptor stands in for a menu that takes whatever it is offered. Home must still fire the
// hotkey and never be offered to it.
TEST_F(UserTest, AMenuTakesTheKeysThatPassButAHotkeyStillFires) {
  static HWND holder;
  std::vector<std::pair<BYTE, bool>> taken;
  std::vector<UINT> heard;
  int interceptor = user::AddKeyInterceptor([&](const user::KeyEventInfo& k) {
    // Records releases as well as presses, since the menu must get both halves of Down.
    taken.emplace_back(k.vk, k.down);
    return true;
  });
  int listener = user::AddHotkeyListener([&](HWND, int, UINT, UINT vk) { heard.push_back(vk); });
  Start(u"\\menuowner.exe", [] {
    ut::RegisterLogClass();
    holder = Make(TEXT("Owner"), WS_POPUP | WS_VISIBLE);
    RegisterHotKey(holder, 1, MOD_WIN, VK_LWIN);
    ut::PumpFor(100000);
    return 0;
  });
  kern::RunFor(10);
  ut::Key(VK_DOWN, true);
  ut::Key(VK_DOWN, false);
  ut::Key(VK_LWIN, true);
  ut::Key(VK_LWIN, false);
  kern::RunFor(10);
  user::RemoveKeyInterceptor(interceptor);
  user::RemoveHotkeyListener(listener);
  EXPECT_EQ(taken, (std::vector<std::pair<BYTE, bool>>{{VK_DOWN, true}, {VK_DOWN, false}}));
  EXPECT_EQ(heard, (std::vector<UINT>{VK_LWIN}));
  // One message for the tap, at the press, as the registration has no MOD_KEYUP.
  EXPECT_EQ(HotkeysOf(holder).size(), 1u);
  EXPECT_TRUE(KeysOf(holder).empty());
}

}  // namespace
