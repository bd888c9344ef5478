// The message box: geometry, count-down, keys, closing and cleanup. The box
// runs in a process of its own on the virtual clock; keys come from the host
// as the front-end sends them.
#include <cstring>
#include <string>

#include "draw/msgbox.h"
#include "gdi/gdi.h"
#include "phone_fixture.h"
#include "user/user.h"

namespace drawtest {
namespace {

const char16_t kTitle[] = u"Halyard";
const char16_t kQuestion[] = u"Terminate The Halyard Now ?";
const char16_t kNotice[] = u"Process information: a longer notice that the box wraps over "
                           u"several lines of its panel.";

// Bands of colour behind the box, so that what shows through it is known.
void PaintBackdrop() {
  int w = ScreenMetrics.screenWidth, h = ScreenMetrics.screenHeight;
  static const COLORREF kBands[] = {0x00C04020, 0x0020A0C0, 0x00F0F0F0, 0x00303030,
                                    0x0040C040, 0x00A020A0, 0x000080FF, 0x00806040};
  for (int i = 0; i < 8; ++i) {
    RECT r = {0, h * i / 8, w, h * (i + 1) / 8};
    HBRUSH b = CreateSolidBrush(kBands[i]);
    FillRect(ScreenDC, &r, b);
    DeleteObject(b);
  }
}

// One ShowMessageBox call and what the process saw around it.
struct BoxCall {
  const char16_t* text = kQuestion;
  const char16_t* first = u"YES";
  const char16_t* second = u"NO";
  BOOL firstIsDefault = TRUE;
  int seconds = 0;
  bool withOwner = true;
  bool grabbed = false;
  BYTE hotkey = 0;  // a soft key that is some other window's hotkey
  // An object the box cannot make: after failSkip more creations of the
  // kind, the next fails (none when failSkip < 0).
  kern::Kind failKind = kern::Kind::Window;
  int failSkip = -1;

  int answer = -1;
  HWND owner = nullptr, other = nullptr, foregroundAfter = nullptr;
  DWORD opened = 0, closed = 0;
  std::vector<int> gdiBefore, gdiAfter;
  int windowsBefore = 0, windowsAfter = 0;
  bool grabbedAfter = true;
  bool hotkeysLeft = true;
};

// Runs the calls one after the other, each over a fresh backdrop.
void RunBoxes(std::vector<BoxCall>* calls) {
  SetUpDispatch();
  MainWindow = CreatePlainWindow(u"main", 0, 0, 1, 1);
  for (BoxCall& c : *calls) {
    PaintBackdrop();
    if (c.withOwner) c.owner = CreatePlainWindow(u"owner", 0, 0, 40, 40);
    // Another window above the owner, so that the owner comes forward only
    // when the box brings it.
    c.other = CreatePlainWindow(u"other", 0, 40, 40, 40);
    SetForegroundWindow(c.other);
    KeysGrabbed = c.grabbed;
    if (c.hotkey) RegisterHotKey(MainWindow, 7, 0, c.hotkey);
    PostMessageW(MainWindow, 0x312, VK_F1, 0);
    PostMessageW(MainWindow, 40000, 0, 0);
    DWORD pid = kern::CurrentProcess();
    c.gdiBefore = GdiCounts();
    c.windowsBefore = kern::ObjectCount(pid, kern::Kind::Window);
    c.opened = GetTickCount();
    if (c.failSkip >= 0) kern::FailNextCreation(c.failKind, c.failSkip);
    c.answer = ShowMessageBox(c.owner, kTitle, c.text, c.first, c.second, c.firstIsDefault,
                              c.seconds);
    c.closed = GetTickCount();
    kern::ClearCreationFailures();
    c.foregroundAfter = GetForegroundWindow();
    c.gdiAfter = GdiCounts();
    c.windowsAfter = kern::ObjectCount(pid, kern::Kind::Window);
    c.grabbedAfter = KeysGrabbed != 0;
    MSG msg;
    c.hotkeysLeft = PeekMessageW(&msg, MainWindow, 0x312, 0x312, PM_NOREMOVE) ||
                    PeekMessageW(&msg, MainWindow, 40000, 40000, PM_NOREMOVE);
    if (c.hotkey) UnregisterHotKey(MainWindow, 7);
    DestroyWindow(c.other);
    if (c.owner) DestroyWindow(c.owner);
  }
  TearDownDispatch();
}

class MessageBoxTest : public PhoneTest {
 protected:
  // A key as the front-end sends it: pressed, held, released.
  void Press(BYTE vk, uint32_t heldMs = 20) {
    PhoneTest::Press(vk, heldMs);
    Run(20);
  }
  void Hold(BYTE vk, bool down) {
    Key(vk, down);
    Run(1);
  }
  void Start(std::vector<BoxCall>* calls) {
    PhoneTest::Start([calls] { RunBoxes(calls); });
  }
  bool Done() { return !kern::ProcessAlive(pid); }
  // The box's area on the screen now.
  std::vector<uint32_t> BoxArea() {
    MessageBoxLayout box;
    LayOutMessageBox(&box);
    return ScreenArea(box.x, box.y, box.width, box.height);
  }
  void ExpectClean(const BoxCall& c) {
    EXPECT_EQ(c.gdiBefore, c.gdiAfter) << "GDI objects left behind";
    EXPECT_EQ(c.windowsBefore, c.windowsAfter) << "the box window is gone";
    EXPECT_FALSE(c.hotkeysLeft) << "hotkeys queued meanwhile are discarded";
  }
};

TEST_F(MessageBoxTest, GeometryAtBothProfiles) {
  struct Expected {
    const char* profile;
    RECT rect;
  } cases[] = {{"qvga", {16, 69, 224, 251}}, {"sp176", {8, 40, 168, 180}}};
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.profile);
    Boot(e.profile);
    std::vector<BoxCall> calls(1);
    Start(&calls);
    kern::RunFor(100);
    HWND box = GetForegroundWindow();
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(box, &rect));
    EXPECT_EQ(rect.left, e.rect.left);
    EXPECT_EQ(rect.top, e.rect.top);
    EXPECT_EQ(rect.right, e.rect.right);
    EXPECT_EQ(rect.bottom, e.rect.bottom);
    WCHAR cls[64] = {};
    GetClassNameW(box, cls, 64);
    EXPECT_EQ(std::u16string(cls).rfind(u"HYD_UNIQUE_", 0), 0u);
    WCHAR title[64] = {};
    GetWindowTextW(box, title, 64);
    EXPECT_EQ(std::u16string(title), kTitle);
    // Drawn exactly over its rectangle: a frame-coloured border, the
    // backdrop just outside.
    uint32_t frame = GetSysColor(COLOR_WINDOWFRAME);
    frame = GetRValue(frame) << 16 | GetGValue(frame) << 8 | GetBValue(frame);
    auto px = [](int x, int y) { return gdi::ScreenPixels()[y * gdi::ScreenWidth() + x] & 0xFFFFFF; };
    EXPECT_EQ(px(e.rect.left, e.rect.top), frame);
    EXPECT_EQ(px(e.rect.right - 1, e.rect.bottom - 1), frame);
    EXPECT_NE(px(e.rect.left - 1, e.rect.top), frame);
    EXPECT_NE(px(e.rect.right, e.rect.bottom - 1), frame);
    Press(VK_ESCAPE);
    ASSERT_TRUE(RunUntilDone(1000));
    EXPECT_EQ(calls[0].answer, ANSWER_NONE);
    ExpectClean(calls[0]);
  }
}

TEST(MessageBoxLayoutTest, RectanglesFromTheBarHeight) {
  ScreenMetricsRecord saved = ScreenMetrics;
  ScreenMetrics = {240, 320, 26};
  MessageBoxLayout b;
  LayOutMessageBox(&b);
  auto r = [](const RECT& x) {
    return std::to_string(x.left) + "," + std::to_string(x.top) + "," + std::to_string(x.right) +
           "," + std::to_string(x.bottom);
  };
  EXPECT_EQ(b.width, 208);
  EXPECT_EQ(b.height, 182);
  EXPECT_EQ(b.x, 16);
  EXPECT_EQ(b.y, 69);
  EXPECT_EQ(r(b.title), "5,1,206,24");  // m = 5
  EXPECT_EQ(r(b.panel), "5,26,203,156");
  EXPECT_EQ(r(b.text), "10,31,198,151");
  EXPECT_EQ(r(b.labelArea[BOX_FIRST]), "5,156,104,181");
  EXPECT_EQ(r(b.selectFrame[BOX_FIRST]), "5,158,104,179");
  EXPECT_EQ(r(b.innerFace[BOX_FIRST]), "6,159,103,178");
  EXPECT_EQ(r(b.labelArea[BOX_SECOND]), "104,156,203,181");
  EXPECT_EQ(r(b.selectFrame[BOX_SECOND]), "104,158,203,179");
  EXPECT_EQ(r(b.innerFace[BOX_SECOND]), "105,159,202,178");
  // Each half divides on its own: Hs/2 - 7H/2, not (Hs - 7H)/2.
  ScreenMetrics = {240, 320, 25};
  LayOutMessageBox(&b);
  EXPECT_EQ(b.x, 20);
  EXPECT_EQ(b.y, 73);
  ScreenMetrics = saved;
}

TEST_F(MessageBoxTest, CountDownLabelsThenTheDefaultAnswers) {
  Boot("qvga");
  // The frames a box shows with the label "NO (k)" written out are the
  // frames the count-down must show at k.
  std::vector<BoxCall> calls;
  for (int k = 10; k >= 0; --k) {
    BoxCall ref;
    static std::u16string labels[11];
    labels[k] = u"NO (" + std::u16string(k == 10 ? u"10" : std::u16string(1, char16_t(u'0' + k))) + u")";
    ref.second = labels[k].c_str();
    ref.firstIsDefault = FALSE;
    calls.push_back(ref);
  }
  BoxCall countdown;
  countdown.firstIsDefault = FALSE;
  countdown.seconds = 10;
  calls.push_back(countdown);
  Start(&calls);

  std::vector<std::vector<uint32_t>> refs;
  for (int k = 10; k >= 0; --k) {
    kern::RunFor(50);
    refs.push_back(BoxArea());
    Press(VK_ESCAPE);
  }
  for (size_t i = 1; i < refs.size(); ++i) ASSERT_NE(refs[i], refs[i - 1]);

  // Follow the count-down box in steps of 10 ms.
  std::vector<std::pair<uint64_t, size_t>> shown;  // time, which reference
  uint64_t start = kern::NowUs();
  std::vector<uint32_t> last;
  while (!Done() && kern::NowUs() - start < 13000000) {
    kern::RunFor(10);
    if (Done()) break;
    std::vector<uint32_t> now = BoxArea();
    if (now == last) continue;
    last = now;
    size_t which = refs.size();
    for (size_t i = 0; i < refs.size(); ++i)
      if (refs[i] == now) which = i;
    shown.push_back({kern::NowUs(), which});
  }
  ASSERT_TRUE(RunUntilDone(1000));
  ASSERT_EQ(shown.size(), refs.size()) << "one frame per second, (10) to (0)";
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].second, i) << "frame " << i << " shows the label of (" << 10 - i << ")";
    // The first frame came up while the last reference box closed: its
    // time is known only roughly.
    if (i > 1) {
      EXPECT_NEAR(double(shown[i].first - shown[i - 1].first), 1000000.0, 20000.0);
    }
  }
  const BoxCall& c = calls.back();
  EXPECT_EQ(c.answer, ANSWER_SECOND);
  // About seconds + 1 seconds after it opened.
  EXPECT_NEAR(double(c.closed - c.opened), 11000.0, 20.0);
  EXPECT_EQ(c.foregroundAfter, c.owner);
  ExpectClean(c);
}

TEST_F(MessageBoxTest, KeysAndWhatTheyAnswer) {
  struct KeyCase {
    std::vector<BYTE> keys;
    BOOL firstIsDefault;
    int answer;
  } cases[] = {
      {{VK_ESCAPE}, TRUE, ANSWER_NONE},  // Back
      {{VK_F4}, TRUE, ANSWER_NONE},      // End
      {{VK_F1}, FALSE, ANSWER_FIRST},
      {{VK_F2}, TRUE, ANSWER_SECOND},
      {{VK_RETURN}, TRUE, ANSWER_FIRST},
      {{VK_RETURN}, FALSE, ANSWER_SECOND},
      {{VK_RIGHT, VK_RETURN}, TRUE, ANSWER_SECOND},
      {{VK_LEFT, VK_LEFT, VK_RETURN}, FALSE, ANSWER_SECOND},
      {{'5', VK_UP, VK_RETURN}, TRUE, ANSWER_FIRST},  // other keys do nothing
  };
  for (const KeyCase& k : cases) {
    SCOPED_TRACE("keys starting with " + std::to_string(k.keys[0]) + ", first default " +
                 std::to_string(k.firstIsDefault));
    Boot("qvga");
    std::vector<BoxCall> calls(1);
    calls[0].firstIsDefault = k.firstIsDefault;
    calls[0].grabbed = true;
    Start(&calls);
    kern::RunFor(50);
    for (BYTE vk : k.keys) Press(vk);
    ASSERT_TRUE(RunUntilDone(1000));
    const BoxCall& c = calls[0];
    EXPECT_EQ(c.answer, k.answer);
    // The owner comes forward only for an answer.
    if (k.answer == ANSWER_NONE)
      EXPECT_NE(c.foregroundAfter, c.owner);
    else
      EXPECT_EQ(c.foregroundAfter, c.owner);
    EXPECT_FALSE(c.grabbedAfter) << "the box gives up the key grab";
    ExpectClean(c);
  }
}

TEST_F(MessageBoxTest, ConfirmedAnswerHighlightsTheChosenButton) {
  Boot("qvga");
  std::vector<BoxCall> calls(1);
  calls[0].firstIsDefault = FALSE;
  Start(&calls);
  kern::RunFor(50);
  std::vector<uint32_t> before = BoxArea();
  Press(VK_RETURN);
  ASSERT_TRUE(RunUntilDone(1000));
  EXPECT_EQ(calls[0].answer, ANSWER_SECOND);
  MessageBoxLayout box;
  LayOutMessageBox(&box);
  const RECT& face = box.innerFace[BOX_SECOND];
  // Mix(0, COLOR_HIGHLIGHT 0x00C56A31, 150) = 0x00733E1C; a gradient's end
  // keeps each channel as v * 255 >> 8: 0x00723D1B, here as 0x00RRGGBB.
  uint32_t expected = 0x001B3D72;
  std::vector<uint32_t> after = BoxArea();
  EXPECT_EQ(after[face.top * box.width + face.left], expected);
  EXPECT_NE(after, before);
}

TEST_F(MessageBoxTest, SingleButtonBox) {
  // Without one of the buttons the selection cannot move to it, its soft key
  // is not read from the key state, but its key message still answers.
  struct Single {
    const char16_t* first;
    const char16_t* second;
    BYTE missingKey;
    int answer;
  } cases[] = {{u"OK", nullptr, VK_F2, ANSWER_SECOND}, {nullptr, u"OK", VK_F1, ANSWER_FIRST}};
  for (const Single& k : cases) {
    SCOPED_TRACE(k.first ? "no second button" : "no first button");
    Boot("qvga");
    std::vector<BoxCall> calls(1);
    calls[0].text = kNotice;
    calls[0].first = k.first;
    calls[0].second = k.second;
    calls[0].firstIsDefault = k.first != nullptr;
    calls[0].hotkey = k.missingKey;
    Start(&calls);
    kern::RunFor(50);
    std::vector<uint32_t> shown = BoxArea();
    Press(VK_RIGHT);
    EXPECT_EQ(BoxArea(), shown);
    Press(VK_LEFT);
    EXPECT_EQ(BoxArea(), shown);
    EXPECT_FALSE(Done());

    // Held down while its key message went elsewhere (a hotkey took it).
    Hold(k.missingKey, true);
    kern::RunFor(300);
    EXPECT_FALSE(Done()) << "the missing button's soft key is not read from its state";
    Hold(k.missingKey, false);
    kern::RunFor(50);
    EXPECT_FALSE(Done());
    // Its key message reaching the box answers.
    BYTE vk = k.missingKey;
    kern::Post([vk] { PostMessageW(GetForegroundWindow(), WM_KEYDOWN, vk, 0); });
    ASSERT_TRUE(RunUntilDone(1000));
    EXPECT_EQ(calls[0].answer, k.answer);
    ExpectClean(calls[0]);
  }
}

TEST_F(MessageBoxTest, HeldSoftKeyIsReadFromTheKeyState) {
  // The same with a second button: the key-state check posts the key.
  Boot("qvga");
  std::vector<BoxCall> calls(1);
  calls[0].hotkey = VK_F2;
  Start(&calls);
  kern::RunFor(50);
  Hold(VK_F2, true);
  kern::RunFor(50);
  EXPECT_FALSE(Done()) << "it waits for the release";
  Hold(VK_F2, false);
  ASSERT_TRUE(RunUntilDone(1000));
  EXPECT_EQ(calls[0].answer, ANSWER_SECOND);
  ExpectClean(calls[0]);
}

// ---------------------------------------------------------------- closing

HWND g_owner = nullptr;
HWND g_other = nullptr;

DWORD WINAPI DestroyOwnerLater(LPVOID) {
  g_owner = CreatePlainWindow(u"owner", 0, 0, 40, 40);
  Sleep(200);
  DestroyWindow(g_owner);
  return 0;
}

DWORD WINAPI TakeForegroundLater(LPVOID) {
  g_other = CreatePlainWindow(u"other", 0, 0, 40, 40);
  Sleep(200);
  SetForegroundWindow(g_other);
  Sleep(100);
  return 0;
}

TEST_F(MessageBoxTest, ClosesWhenTheOwnerGoesOrTheForegroundMoves) {
  for (auto thread : {DestroyOwnerLater, TakeForegroundLater}) {
    Boot("qvga");
    int answer = -1;
    DWORD elapsed = 0;
    std::vector<int> before, after;
    g_owner = g_other = nullptr;
    RunOnPhone([&] {
      SetUpDispatch();
      // Above the box's priority: the box's loop never waits.
      HANDLE t = CreateThread(nullptr, 0, thread, nullptr, 0, nullptr);
      SetThreadPriority(t, THREAD_PRIORITY_ABOVE_NORMAL);
      while (!g_owner && !g_other) Sleep(1);
      HWND owner = g_owner ? g_owner : CreatePlainWindow(u"owner", 0, 0, 40, 40);
      before = GdiCounts();
      DWORD t0 = GetTickCount();
      answer = ShowMessageBox(owner, kTitle, kQuestion, u"YES", u"NO", TRUE, 0);
      elapsed = GetTickCount() - t0;
      after = GdiCounts();
      WaitForSingleObject(t, INFINITE);
      CloseHandle(t);
      TearDownDispatch();
    });
    EXPECT_EQ(answer, ANSWER_NONE);
    EXPECT_GE(elapsed, 190u);
    EXPECT_LE(elapsed, 260u);
    EXPECT_EQ(before, after);
  }
}

TEST_F(MessageBoxTest, ClassThatCannotBeRegisteredOpensNothing) {
  Boot("qvga");
  int answer = -1, windowsBefore = 0, windowsAfter = 0;
  RunOnPhone([&] {
    SetUpDispatch();
    // Every name the box could make in the next few milliseconds is taken.
    DWORD now = GetTickCount();
    for (DWORD t = now; t < now + 5; ++t) {
      WCHAR name[32];
      wsprintfW(name, u"HYD_UNIQUE_%i", int(t));
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = StartupArgs.instance;
      wc.lpszClassName = name;
      RegisterClassW(&wc);
    }
    windowsBefore = kern::ObjectCount(kern::CurrentProcess(), kern::Kind::Window);
    answer = ShowMessageBox(nullptr, kTitle, kQuestion, u"YES", u"NO", TRUE, 0);
    windowsAfter = kern::ObjectCount(kern::CurrentProcess(), kern::Kind::Window);
    TearDownDispatch();
  });
  EXPECT_EQ(answer, ANSWER_NONE);
  EXPECT_EQ(windowsBefore, windowsAfter);
}

TEST_F(MessageBoxTest, AWindowFontOrSurfaceThatCannotBeMadeLeavesNothingBehind) {
  struct Case {
    const char* what;
    kern::Kind kind;
    int skip;
    bool opens;  // the box still runs and answers the soft key
  } cases[] = {
      {"no window", kern::Kind::Window, 0, false},
      {"no face bitmap", kern::Kind::Bitmap, 0, true},
      {"no frame DC", kern::Kind::DC, 1, true},
      {"no button font", kern::Kind::Font, 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Boot("qvga");
    std::vector<BoxCall> calls(1);
    calls[0].failKind = k.kind;
    calls[0].failSkip = k.skip;
    calls[0].grabbed = true;
    Start(&calls);
    kern::RunFor(50);
    if (k.opens) Press(VK_F1);
    ASSERT_TRUE(RunUntilDone(1000));
    const BoxCall& c = calls[0];
    if (k.opens) {
      EXPECT_EQ(c.answer, ANSWER_FIRST);
      EXPECT_FALSE(c.grabbedAfter);
      ExpectClean(c);
    } else {
      // Nothing is shown: no answer, at once, and the grab stays.
      EXPECT_EQ(c.answer, ANSWER_NONE);
      EXPECT_LT(c.closed - c.opened, 5u);
      EXPECT_TRUE(c.grabbedAfter);
      EXPECT_EQ(c.gdiBefore, c.gdiAfter);
      EXPECT_EQ(c.windowsBefore, c.windowsAfter);
    }
  }
}

// ---------------------------------------------------------------- single passes

// Releases a key after a while, from a thread of its own.
DWORD WINAPI ReleaseLater(LPVOID key) {
  Sleep(40);
  keybd_event(BYTE(uintptr_t(key)), 0, KEYEVENTF_KEYUP, 0);
  return 0;
}

struct PassResult {
  BOOL running = FALSE;
  int answer = -1;
  int counter = -1;
  std::u16string label;
  DWORD waited = 0;
  BOOL keyLeft = TRUE;
};

// Presses F1 (its key message reaches the box) and runs one pass.
PassResult PassWithF1(MessageBoxRun* run) {
  PostMessageW(run->window, WM_KEYDOWN, VK_F1, 0);
  keybd_event(VK_F1, 0, 0, 0);
  HANDLE t = CreateThread(nullptr, 0, ReleaseLater, reinterpret_cast<LPVOID>(VK_F1), 0, nullptr);
  DWORD t0 = GetTickCount();
  MessageBoxPass(run);
  PassResult r;
  r.waited = GetTickCount() - t0;
  r.running = run->running;
  r.answer = run->answer;
  r.counter = run->counter;
  r.label = run->label[BOX_SECOND];
  MSG msg;
  r.keyLeft = PeekMessageW(&msg, run->window, WM_KEYDOWN, WM_KEYUP, PM_NOREMOVE);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  return r;
}

TEST_F(MessageBoxTest, KeyWithAPendingRedrawIsWaitedForNotActedOn) {
  Boot("qvga");
  PassResult first, tick, plain;
  int firstCounter = -1;
  RunOnPhone([&] {
    SetUpDispatch();
    MessageBoxRun run;
    // The very first pass.
    ASSERT_TRUE(OpenMessageBox(&run, nullptr, kTitle, kQuestion, u"YES", u"NO", FALSE, 0));
    first = PassWithF1(&run);
    for (int i = 0; i < 10; ++i) MessageBoxPass(&run);
    EXPECT_TRUE(run.running) << "the key is gone for good";
    run.running = FALSE;
    CloseMessageBox(&run);

    // A count-down step: the pass after the deadline.
    ASSERT_TRUE(OpenMessageBox(&run, nullptr, kTitle, kQuestion, u"YES", u"NO", FALSE, 5));
    MessageBoxPass(&run);
    firstCounter = run.counter;
    while (GetTickCount() <= run.deadline) MessageBoxPass(&run);
    tick = PassWithF1(&run);
    // Without a pending redraw the same key answers.
    plain = PassWithF1(&run);
    CloseMessageBox(&run);
    TearDownDispatch();
  });
  EXPECT_TRUE(first.running);
  EXPECT_EQ(first.answer, ANSWER_NONE);
  EXPECT_GE(first.waited, 40u) << "it waits for the key's release";
  EXPECT_FALSE(first.keyLeft) << "and discards the key's messages";

  EXPECT_EQ(firstCounter, 5);
  EXPECT_TRUE(tick.running);
  EXPECT_EQ(tick.answer, ANSWER_NONE);
  EXPECT_EQ(tick.counter, 4);
  EXPECT_EQ(tick.label, u"NO (4)");
  EXPECT_GE(tick.waited, 40u);
  EXPECT_FALSE(tick.keyLeft);

  EXPECT_FALSE(plain.running);
  EXPECT_EQ(plain.answer, ANSWER_FIRST);
}

TEST_F(MessageBoxTest, CountDownRunsOutWithoutAnotherFrame) {
  Boot("qvga");
  int answer = -1, passes = 0;
  uint64_t generationBefore = 0, generationAfter = 1;
  DWORD elapsed = 0;
  std::u16string lastLabel;
  RunOnPhone([&] {
    SetUpDispatch();
    MessageBoxRun run;
    ASSERT_TRUE(OpenMessageBox(&run, nullptr, kTitle, kQuestion, u"YES", u"NO", FALSE, 1));
    DWORD t0 = GetTickCount();
    while (run.running) {
      generationBefore = gdi::ScreenGeneration();
      lastLabel = run.label[BOX_SECOND];
      MessageBoxPass(&run);
      generationAfter = gdi::ScreenGeneration();
      ++passes;
    }
    elapsed = GetTickCount() - t0;
    answer = CloseMessageBox(&run);
    TearDownDispatch();
  });
  EXPECT_EQ(answer, ANSWER_SECOND);
  EXPECT_EQ(lastLabel, u"NO (0)");
  EXPECT_EQ(generationAfter, generationBefore) << "the last pass draws nothing";
  EXPECT_NEAR(double(elapsed), 2000.0, 5.0);
  EXPECT_GT(passes, 100);
}

// ---------------------------------------------------------------- golden images

class MessageBoxGolden : public MessageBoxTest, public ::testing::WithParamInterface<Profile> {
 protected:
  void SetUp() override {
    std::string why;
    if (!GoldenComparable(&why)) GTEST_SKIP() << why;
    Boot(GetParam().name);
  }
  void Check(const std::string& look) {
    MessageBoxLayout box;
    LayOutMessageBox(&box);
    ExpectGolden(std::string(GetParam().name) + "_" + look, box.width, box.height, BoxArea());
  }
};

TEST_P(MessageBoxGolden, TwoButtons) {
  std::vector<BoxCall> calls(1);
  Start(&calls);
  kern::RunFor(50);
  Check("msgbox_two");
  Press(VK_RETURN);
  ASSERT_TRUE(RunUntilDone(1000));
  Check("msgbox_confirmed");
}

TEST_P(MessageBoxGolden, OneButtonWithACountDown) {
  std::vector<BoxCall> calls(1);
  calls[0].text = kNotice;
  calls[0].first = u"OK";
  calls[0].second = nullptr;
  calls[0].seconds = 10;
  Start(&calls);
  kern::RunFor(50);
  Check("msgbox_countdown");
  Press(VK_ESCAPE);
  ASSERT_TRUE(RunUntilDone(1000));
}

TEST_P(MessageBoxGolden, OpaqueWithoutAlphaBlend) {
  std::vector<BoxCall> calls(1);
  PhoneTest::Start([&calls] {
    SetUpDispatch(0, false);
    PaintBackdrop();
    calls[0].answer = ShowMessageBox(nullptr, kTitle, kQuestion, u"End Now", u"Cancel", TRUE, 7);
    TearDownDispatch();
  });
  kern::RunFor(50);
  Check("msgbox_opaque");
  Press(VK_F4);
  ASSERT_TRUE(RunUntilDone(1000));
  EXPECT_EQ(calls[0].answer, ANSWER_NONE);
}

INSTANTIATE_TEST_SUITE_P(Profiles, MessageBoxGolden, ::testing::ValuesIn(kProfiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace drawtest
