// The key grab, long presses and key synthesis, on the virtual clock: a
// poll is one GetAsyncKeyState and a 1 ms sleep, so poll counts show as
// milliseconds of phone time.
#include <string>
#include <vector>

#include "core_fixture.h"
#include "phone/programs/builtin.h"
#include "shell/shell.h"
#include "user/user.h"

namespace coretest {
namespace {

// ---------------------------------------------------------------- a key recorder
// A program in front with a focused window that notes every key message it
// gets, with Ctrl and Shift as the message carries them.
struct KeyRecord {
  UINT message;
  WPARAM vk;
  bool ctrl;
  bool shift;
  // Lets EXPECT_EQ compare whole recordings, so a test checks order and modifiers as well as the
  // keys.
  bool operator==(const KeyRecord& o) const {
    return message == o.message && vk == o.vk && ctrl == o.ctrl && shift == o.shift;
  }
};
// Written by the recorder's window procedure, and read and cleared by test bodies and the host. It
// outlives a single test, hence the clear in SetUp.
std::vector<KeyRecord> g_keys;

// Makes failures readable: a press of A with Ctrl held gives "down 65+ctrl; ".
std::string Describe(const std::vector<KeyRecord>& keys) {
  std::string out;
  for (const auto& k : keys) {
    out += (k.message == WM_KEYDOWN ? "down " : "up ") + std::to_string(k.vk);
    if (k.ctrl) out += "+ctrl";
    if (k.shift) out += "+shift";
    out += "; ";
  }
  return out;
}

LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN || msg == WM_KEYUP) {
    // GetKeyState follows the messages this thread has taken, not the keyboard at this instant.
    // The modifiers therefore belong to this message, even when later key events are already
    // queued.
    g_keys.push_back({msg, wParam, (GetKeyState(VK_CONTROL) & 0x8000) != 0,
                      (GetKeyState(VK_SHIFT) & 0x8000) != 0});
    return 0;
  }
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RecorderMain() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = RecorderProc;
  wc.lpszClassName = TEXT("KeyRecorder");
  RegisterClassW(&wc);
  // The window starts 26 pixels down and is 294 high, which fills the 320-pixel qvga screen below
  // the bar.
  HWND w = CreateWindowExW(0, TEXT("KeyRecorder"), TEXT("Recorder"), WS_POPUP | WS_VISIBLE, 0, 26,
                           240, 294, NULL, NULL, NULL, NULL);
  SetFocus(w);
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) DispatchMessageW(&msg);
}

class KeysTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    g_keys.clear();
  }
  void StartRecorder() {
    ASSERT_NE(StartProgram(u"\\Windows\\recorder.exe", RecorderMain), 0u);
    // Gives the recorder time to create its window and take the focus before the test goes on.
    Run(50);
  }
  // Ends a body that waits in GetMessageW for WM_HOTKEY ... WM_USER.
  static void StopBody() {
    // Runs on the phone, where MainWindow is read at the moment of posting. The body must have
    // registered the window by then.
    kern::Post([] { PostMessageW(MainWindow, WM_USER, 0, 0); });
  }
};

// A modal loop's view of the grab: the time and key of every hotkey message
// until WM_USER arrives.
struct Received {
  // Phone time at which the loop took the message out of the queue, in microseconds.
  uint64_t us;
  int key;
};
void CollectHotkeys(std::vector<Received>* out) {
  MSG msg;
  // The filter's upper bound lets WM_USER through as the end mark. The loop takes it off the
  // queue, so a second call starts afresh and one body can collect two phases in turn.
  while (GetMessageW(&msg, MainWindow, WM_HOTKEY, WM_USER) > 0 && msg.message != WM_USER)
    out->push_back({kern::NowUs(), HotkeyToKey(msg)});
}

TEST_F(KeysTest, HotkeyToKeyMapsHomeAndPassesKeyCodes) {
  struct Case {
    UINT message;
    WPARAM wParam;
    int key;
  };
  // Covers the one translated id (Home to VK_LWIN), ids passed through unchanged, and messages
  // that aren't hotkeys, which give 0 even when wParam holds a key code.
  const std::vector<Case> cases = {
      {WM_HOTKEY, HOTKEY_HOME, VK_LWIN}, {WM_HOTKEY, HOTKEY_END, 2}, {WM_HOTKEY, '5', '5'},
      {WM_HOTKEY, VK_F4, VK_F4},         {WM_HOTKEY, 0, 0},          {WM_KEYDOWN, '5', 0},
      {CommandMessage, 1000, 0},
  };
  RunOnPhone([&] {
    ASSERT_TRUE(RegisterMainWindow());
    for (const auto& c : cases) {
      MSG msg = {};
      msg.hwnd = MainWindow;
      msg.message = c.message;
      msg.wParam = c.wParam;
      EXPECT_EQ(HotkeyToKey(msg), c.key) << c.message << " " << c.wParam;
    }
  });
}

TEST_F(KeysTest, TapGivesOneMessageAndHoldRepeatsAfter150PollsThenEvery4) {
  std::vector<Received> tap, hold;
  uint64_t downAt = 0, upAt = 0;
  Start([&] {
    ASSERT_TRUE(RegisterMainWindow());
    GrabKeys();
    // The first StopBody ends the tap phase and the second ends the hold phase, all under one
    // grab.
    CollectHotkeys(&tap);
    CollectHotkeys(&hold);
    ReleaseKeys();
  });
  Run(20);
  KeyDown('5');
  Run(50);
  KeyUp('5');
  Run(50);
  StopBody();
  Run(20);
  KeyDown('5');
  Run(1);
  // Taken 1 ms after the press, so the key is held for about 300 ms in all.
  downAt = kern::NowUs();
  Run(299);
  KeyUp('5');
  upAt = kern::NowUs();
  Run(20);
  StopBody();
  ASSERT_TRUE(RunUntilDone());

  ASSERT_EQ(tap.size(), 1u);
  EXPECT_EQ(tap[0].key, '5');

  ASSERT_GE(hold.size(), 3u);
  for (const auto& r : hold) EXPECT_EQ(r.key, '5');
  EXPECT_LE(hold[0].us, downAt + 2000) << "the press is posted at once";
  // The first long-press test passes after 150 polls (149 sleeps between).
  double firstGap = (hold[1].us - hold[0].us) / 1000.0;
  EXPECT_GE(firstGap, 148.0);
  EXPECT_LE(firstGap, 151.0);
  // Then every 4 polls (3 sleeps between) until the release.
  for (size_t i = 2; i < hold.size(); ++i) {
    double gap = (hold[i].us - hold[i - 1].us) / 1000.0;
    EXPECT_GE(gap, 2.9) << i;
    EXPECT_LE(gap, 4.1) << i;
  }
  // Nothing may arrive once the key is up.
  EXPECT_LE(hold.back().us, upAt);
  // The press and the first repeat are left out of the count. With the first repeat about 150 ms
  // into a hold of 300 ms, some 150 ms remain, and at one message every 3 ms that makes about 50.
  double repeating = (upAt - hold[1].us) / 1000.0;
  EXPECT_NEAR(static_cast<double>(hold.size() - 2), repeating / 3.0, 1.5);
}

TEST_F(KeysTest, OfTwoKeysHeldOnlyTheEarlierInTheTableIsServed) {
  std::vector<Received> got;
  Start([&] {
    ASSERT_TRUE(RegisterMainWindow());
    GrabKeys();
    CollectHotkeys(&got);
    ReleaseKeys();
  });
  Run(20);
  // Up (index 13) and 7 (index 7) go down together.
  kern::Post([] {
    // Both events go into one posted call, so no poll can find one key down without the other. Up
    // is sent first, which shows that the table's order decides and not the order of the presses.
    user::KeyEvent(VK_UP, true, true);
    user::KeyEvent('7', true, true);
  });
  Run(200);
  KeyUp('7');
  // Up stays down for just 30 ms after 7 is released. That is short of the 150 polls before a
  // repeat, so a single message for Up is expected.
  Run(30);
  KeyUp(VK_UP);
  Run(20);
  StopBody();
  ASSERT_TRUE(RunUntilDone());
  ASSERT_GE(got.size(), 3u);
  size_t i = 0;
  while (i < got.size() && got[i].key == '7') ++i;
  EXPECT_GE(i, 2u) << "7 pressed and repeating";
  ASSERT_LT(i, got.size());
  EXPECT_EQ(got[i].key, VK_UP) << "Up is served once 7 is released";
  EXPECT_EQ(got.size() - i, 1u) << "Up starts with its own 150-poll delay";
}

TEST_F(KeysTest, HomeDuringAModalRunArrivesAsLWin) {
  std::vector<Received> got;
  Start([&] {
    ASSERT_TRUE(RegisterMainWindow());
    ApplyKeyBinding(KEYBIND_HOME_AND_END);
    GrabKeys();
    CollectHotkeys(&got);
    ReleaseKeys();
  });
  Run(20);
  KeyDown(VK_LWIN);
  Run(40);
  KeyUp(VK_LWIN);
  Run(20);
  KeyDown(VK_F1);
  Run(40);
  KeyUp(VK_F1);
  Run(20);
  StopBody();
  ASSERT_TRUE(RunUntilDone());
  // Exactly two messages: neither Home nor F1 may arrive twice, and 40 ms is too short for a
  // repeat.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].key, VK_LWIN);
  EXPECT_EQ(got[1].key, VK_F1);
}

TEST_F(KeysTest, GrabHoldsKeysBackAndReleaseGivesThemBack) {
  StartRecorder();
  // The flags start out as the opposite of what is expected, so a body that never gets to set them
  // fails the test.
  bool rwinDuring = false, rwinAfter = true;
  int threadsDuring = 0, threadsAfter = 0;
  Start([&] {
    ASSERT_TRUE(RegisterMainWindow());
    GrabKeys();
    rwinDuring = (GetAsyncKeyState(VK_RWIN) & 0x8000) != 0;
    Sleep(100);  // '3' is tapped meanwhile
    threadsDuring = static_cast<int>(kern::ThreadsOf(kern::CurrentProcess()).size());
    ReleaseKeys();
    rwinAfter = (GetAsyncKeyState(VK_RWIN) & 0x8000) != 0;
    threadsAfter = static_cast<int>(kern::ThreadsOf(kern::CurrentProcess()).size());
    Sleep(100);  // '4' is tapped meanwhile
    MSG msg;
    while (PeekMessageW(&msg, MainWindow, 0, 0, PM_REMOVE)) {
    }
  });
  // Counted from the start of the body, '3' is down from about 30 to 50 ms, inside the grab.
  // ReleaseKeys follows at about 100 ms, and '4' is down from about 150 to 170 ms, when keys pass
  // freely again.
  Run(30);
  KeyDown('3');
  Run(20);
  KeyUp('3');
  Run(100);
  KeyDown('4');
  Run(20);
  KeyUp('4');
  ASSERT_TRUE(RunUntilDone());
  EXPECT_TRUE(rwinDuring);
  EXPECT_FALSE(rwinAfter);
  EXPECT_EQ(threadsDuring, 2) << "the main thread and the poll thread";
  EXPECT_EQ(threadsAfter, 1) << "ReleaseKeys returns after the poll thread has ended";
  // The grab shows up as VK_RWIN held down: the recorder gets its press and its release with no
  // '3' between them, and then the whole tap of '4'.
  EXPECT_EQ(g_keys, (std::vector<KeyRecord>{{WM_KEYDOWN, VK_RWIN, false, false},
                                            {WM_KEYUP, VK_RWIN, false, false},
                                            {WM_KEYDOWN, '4', false, false},
                                            {WM_KEYUP, '4', false, false}}))
      << Describe(g_keys);
}

TEST_F(KeysTest, ReleasingAGrabBeforeItsPollThreadRanLeavesNoSecondPoller) {
  // Release and grab again before the poll thread (below the main thread's
  // priority) ever ran: still exactly one poller, one message per press.
  std::vector<Received> got;
  int threads = 0;
  Start([&] {
    ASSERT_TRUE(RegisterMainWindow());
    GrabKeys();
    ReleaseKeys();
    GrabKeys();
    threads = static_cast<int>(kern::ThreadsOf(kern::CurrentProcess()).size());
    CollectHotkeys(&got);
    ReleaseKeys();
  });
  Run(20);
  KeyDown('8');
  Run(50);
  KeyUp('8');
  Run(20);
  StopBody();
  ASSERT_TRUE(RunUntilDone());
  // The main thread and at most one poll thread.
  EXPECT_LE(threads, 2);
  // Two pollers would both have seen this press and posted it twice.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].key, '8');
}

TEST_F(KeysTest, APollThreadThatCannotBeStartedLeavesTheGrabInactive) {
  bool grabbed = true, running = true, rwinAfter = true;
  int threadsDuring = 0;
  std::vector<Received> got;
  Start([&] {
    ASSERT_TRUE(RegisterMainWindow());
    // Set right before GrabKeys, so that the poll thread is the creation that fails.
    kern::FailNextCreation(kern::Kind::Thread);
    GrabKeys();
    grabbed = KeysGrabbed != 0;
    running = KeyPollRunning != 0;
    threadsDuring = static_cast<int>(kern::ThreadsOf(kern::CurrentProcess()).size());
    Sleep(100);  // '2' is tapped meanwhile: nobody polls it
    ReleaseKeys();  // returns: there is no poller to wait for
    rwinAfter = (GetAsyncKeyState(VK_RWIN) & 0x8000) != 0;
    MSG msg;
    while (PeekMessageW(&msg, MainWindow, WM_HOTKEY, WM_HOTKEY, PM_REMOVE))
      got.push_back({kern::NowUs(), HotkeyToKey(msg)});
  });
  Run(30);
  KeyDown('2');
  Run(20);
  KeyUp('2');
  // Should ReleaseKeys wait for a poller that doesn't exist, the body would hang; the shorter
  // limit ends the test after 5 seconds of phone time.
  ASSERT_TRUE(RunUntilDone(5000));
  EXPECT_FALSE(grabbed);
  EXPECT_FALSE(running);
  EXPECT_EQ(threadsDuring, 1);
  EXPECT_FALSE(rwinAfter);
  EXPECT_TRUE(got.empty());
}

// Releases End after a number of milliseconds (one poll each), noting the
// program's tray icon just before.
struct EndRelease {
  DWORD ms;
  // -1 until the thread gets to the release, 0 when the program has no tray icon then, otherwise
  // the icon's resource id.
  int iconAtRelease = -1;
};
// The record behind param belongs to the test, which waits for this thread before it reads the
// result.
DWORD WINAPI ReleaseEndLater(LPVOID param) {
  EndRelease* r = static_cast<EndRelease*>(param);
  Sleep(r->ms);
  r->iconAtRelease = 0;
  for (const auto& icon : shell::TrayIcons())
    if (icon.window == MainWindow) r->iconAtRelease = icon.resourceId;
  keybd_event(VK_F4, 0, KEYEVENTF_KEYUP, 0);
  return 0;
}

TEST_F(KeysTest, EndIsShortBelow150PollsAndLongFrom150) {
  struct Case {
    DWORD polls;
    bool shortPress;
    int iconAtRelease;  // 131 while held, 130 once past 150 polls
  };
  // With the first poll at 0 ms, the 150th falls at 149 ms. A release after 149 ms gets in just
  // ahead of it, as the releasing thread has the higher priority, and the press is short. After
  // 150 ms that poll has already seen the key down, so the press is long; the changed icon is
  // expected from 151 ms.
  const Case cases[] = {
      {149, true, 131},
      {150, false, 131},
      {151, false, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.polls);
    // gtest has already booted a phone for this test, so it is taken down first. Each case then
    // starts on a fresh phone, with no key or icon left from the one before.
    TearDown();
    SetUp();
    BOOL shortPress = FALSE;
    EndRelease release{c.polls};
    int iconAfter = -1;
    RunOnPhone([&] {
      ASSERT_TRUE(RegisterMainWindow());
      keybd_event(VK_F4, 0, 0, 0);
      // Above this thread's priority, so that it releases End on time.
      HANDLE t = CreateThread(nullptr, 0, ReleaseEndLater, &release, 0, nullptr);
      SetThreadPriority(t, THREAD_PRIORITY_ABOVE_NORMAL);
      shortPress = IsShortPress(VK_F4);
      // The thread has to finish before its handle is closed, the icons are counted and release
      // goes out of scope.
      WaitForSingleObject(t, INFINITE);
      CloseHandle(t);
      iconAfter = static_cast<int>(shell::TrayIcons().size());
    });
    EXPECT_EQ(shortPress != FALSE, c.shortPress);
    EXPECT_EQ(release.iconAtRelease, c.iconAtRelease);
    EXPECT_EQ(iconAfter, 0) << "the icon goes with the release";
  }
}

TEST_F(KeysTest, FlushHotkeysDiscardsOnlyHotkeysAndMessage40000) {
  std::vector<UINT> left;
  RunOnPhone([&] {
    ASSERT_TRUE(RegisterMainWindow());
    MSG msg;
    // Empties the queue first, so that left can hold just the messages posted below.
    while (PeekMessageW(&msg, MainWindow, 0, 0, PM_REMOVE)) {
    }
    PostMessageW(MainWindow, WM_HOTKEY, '1', 0);
    PostMessageW(MainWindow, 40000, 0, 0);
    PostMessageW(MainWindow, CommandMessage, CMD_MAIN_BAR, 0);
    PostMessageW(MainWindow, WM_HOTKEY, HOTKEY_HOME, 0);
    PostMessageW(MainWindow, WM_KEYDOWN, '1', 0);
    FlushHotkeys();
    while (PeekMessageW(&msg, MainWindow, 0, 0, PM_REMOVE)) left.push_back(msg.message);
  });
  // The survivors also keep the order in which they were posted.
  EXPECT_EQ(left, (std::vector<UINT>{CommandMessage, WM_KEYDOWN}));
}

TEST_F(KeysTest, SendCtrlKeyGivesTheApplicationCtrlAAndKeepsShift) {
  StartRecorder();
  std::vector<KeyRecord> withShift, withoutShift, withoutGrab;
  Start([&] {
    ASSERT_TRUE(RegisterMainWindow());
    GrabKeys();
    // Shift latched while the grab holds it back from the application.
    keybd_event(VK_SHIFT, 0, KEYEVENTF_SILENT, 0);
    Sleep(20);  // the recorder takes the grab's own VK_RWIN press first
    // From here the list holds just what SendCtrlKey causes.
    g_keys.clear();
    SendCtrlKey('A');
    Sleep(20);
    withShift = g_keys;
    keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
    g_keys.clear();
    SendCtrlKey('A');
    Sleep(20);
    withoutShift = g_keys;
    ReleaseKeys();
    Sleep(20);
    g_keys.clear();
    SendCtrlKey('A');
    Sleep(20);
    withoutGrab = g_keys;
  });
  ASSERT_TRUE(RunUntilDone());
  const KeyRecord rwinUp{WM_KEYUP, VK_RWIN, false, false};
  // VK_RWIN goes up first, which lets the keys through. Its record carries Shift because Shift is
  // already down, though its press was held back. Shift is then lifted so that the application
  // gets plain Ctrl+A, and at the end Shift and VK_RWIN are pressed again.
  EXPECT_EQ(withShift, (std::vector<KeyRecord>{{WM_KEYUP, VK_RWIN, false, true},
                                               {WM_KEYUP, VK_SHIFT, false, false},
                                               {WM_KEYDOWN, VK_CONTROL, true, false},
                                               {WM_KEYDOWN, 'A', true, false},
                                               {WM_KEYUP, 'A', true, false},
                                               {WM_KEYUP, VK_CONTROL, false, false},
                                               {WM_KEYDOWN, VK_SHIFT, false, true},
                                               {WM_KEYDOWN, VK_RWIN, false, true}}))
      << Describe(withShift);
  // Without a latched Shift the sequence still presses it after Ctrl+A, but releases it at once,
  // so Shift ends up as it began.
  EXPECT_EQ(withoutShift, (std::vector<KeyRecord>{rwinUp,
                                                  {WM_KEYDOWN, VK_CONTROL, true, false},
                                                  {WM_KEYDOWN, 'A', true, false},
                                                  {WM_KEYUP, 'A', true, false},
                                                  {WM_KEYUP, VK_CONTROL, false, false},
                                                  {WM_KEYDOWN, VK_SHIFT, false, true},
                                                  {WM_KEYUP, VK_SHIFT, false, false},
                                                  {WM_KEYDOWN, VK_RWIN, false, false}}))
      << Describe(withoutShift);
  // With no grab there is no VK_RWIN to lift or to put back; the rest matches the case above.
  EXPECT_EQ(withoutGrab, (std::vector<KeyRecord>{{WM_KEYDOWN, VK_CONTROL, true, false},
                                                 {WM_KEYDOWN, 'A', true, false},
                                                 {WM_KEYUP, 'A', true, false},
                                                 {WM_KEYUP, VK_CONTROL, false, false},
                                                 {WM_KEYDOWN, VK_SHIFT, false, true},
                                                 {WM_KEYUP, VK_SHIFT, false, false}}))
      << Describe(withoutGrab);
}

TEST_F(KeysTest, NotesTakesTheInjectedCtrlAAsSelectAllWithAndWithoutShift) {
  kern::RegisterProgram(u"\\Windows\\notes.exe", {phone::programs::NotesMain, {}, nullptr});
  ASSERT_NE(kern::StartProcess(u"\\Windows\\notes.exe", u""), 0u);
  // Time for Notes to open its window and come to the front, which the body asserts before it
  // looks for the edit field.
  Run(100);
  struct Result {
    // 99 is neither of the expected ends, 0 and 11, so a selection that was never read can't pass.
    DWORD selStart = 99, selEnd = 99;
    std::u16string text;
  };
  Result withShift, withoutShift;
  Start([&] {
    ASSERT_TRUE(RegisterMainWindow());
    HWND notes = FindWindowW(TEXT("Notes"), NULL);
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(GetForegroundWindow(), notes);
    HWND edit = GetWindow(notes, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    auto run = [&](bool shift, Result* out) {
      SendMessageW(edit, WM_SETTEXT, 0, (LPARAM)TEXT("hello world"));
      // An empty selection in mid-text, so a range of 0 to 11, the full length of "hello world",
      // has to come from the select-all. Had nothing been selected, typing x here would give
      // "helxlo world".
      SendMessageW(edit, EM_SETSEL, 3, 3);
      GrabKeys();
      if (shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_SILENT, 0);
      SendCtrlKey('A');
      Sleep(50);
      SendMessageW(edit, EM_GETSEL, (WPARAM)&out->selStart, (LPARAM)&out->selEnd);
      if (shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
      ReleaseKeys();
      // Typing replaces what is selected.
      UINT chars[1] = {'x'};
      UINT states[1] = {KeyStateDownFlag};
      // The window handle -1 sends the character to whichever window has the keyboard focus.
      PostKeybdMessage((HWND)-1, 0, KeyStateDownFlag, 1, states, chars);
      Sleep(50);
      WCHAR text[64] = {0};
      SendMessageW(edit, WM_GETTEXT, 64, (LPARAM)text);
      out->text = text;
    };
    run(true, &withShift);
    run(false, &withoutShift);
  });
  ASSERT_TRUE(RunUntilDone());
  EXPECT_EQ(withShift.selStart, 0u);
  EXPECT_EQ(withShift.selEnd, 11u);
  EXPECT_EQ(withShift.text, u"x");
  EXPECT_EQ(withoutShift.selStart, 0u);
  EXPECT_EQ(withoutShift.selEnd, 11u);
  EXPECT_EQ(withoutShift.text, u"x");
}

TEST_F(KeysTest, ReplayKeyPassesOnePressThroughAndRestoresGrabAndShift) {
  StartRecorder();
  bool grabbedAfter = false, shiftAfter = false, rwinAfter = false;
  std::vector<KeyRecord> got;
  Start([&] {
    ASSERT_TRUE(RegisterMainWindow());
    GrabKeys();
    keybd_event(VK_SHIFT, 0, KEYEVENTF_SILENT, 0);
    Sleep(20);
    g_keys.clear();
    ReplayKey(VK_RETURN);
    Sleep(20);
    got = g_keys;
    // Read before the cleanup below lifts Shift and ends the grab, so these values show what
    // ReplayKey itself left behind.
    grabbedAfter = KeysGrabbed != 0;
    shiftAfter = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
    rwinAfter = (GetAsyncKeyState(VK_RWIN) & 0x8000) != 0;
    keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
    ReleaseKeys();
  });
  ASSERT_TRUE(RunUntilDone());
  EXPECT_TRUE(grabbedAfter);
  EXPECT_TRUE(shiftAfter);
  EXPECT_TRUE(rwinAfter);
  // Return arrives without Shift although Shift was latched. VK_RWIN's release carries no Shift
  // either, so Shift was lifted before it, while the grab still hid that event. Afterwards Shift
  // and then VK_RWIN go down again.
  EXPECT_EQ(got, (std::vector<KeyRecord>{{WM_KEYUP, VK_RWIN, false, false},
                                         {WM_KEYDOWN, VK_RETURN, false, false},
                                         {WM_KEYUP, VK_RETURN, false, false},
                                         {WM_KEYDOWN, VK_SHIFT, false, true},
                                         {WM_KEYDOWN, VK_RWIN, false, true}}))
      << Describe(got);
}

TEST_F(KeysTest, GivingEndToNoWindowLeavesTheKeyFree) {
  StartRecorder();
  Start([&] {
    ASSERT_TRUE(RegisterMainWindow());
    // MainWindow takes the key first, so the test covers giving it up and not merely a key that
    // was never claimed.
    GiveEndKeyTo(MainWindow);
    GiveEndKeyTo(NULL);
    Sleep(200);  // End is tapped meanwhile
  });
  Run(50);
  KeyDown(VK_F4);
  Run(40);
  KeyUp(VK_F4);
  ASSERT_TRUE(RunUntilDone());
  // Both halves of the tap reach the recorder, with no hotkey taking the press on the way.
  EXPECT_EQ(g_keys, (std::vector<KeyRecord>{{WM_KEYDOWN, VK_F4, false, false},
                                            {WM_KEYUP, VK_F4, false, false}}))
      << Describe(g_keys);
}

}  // namespace
}  // namespace coretest
