// The command line's mapping to commands, the main window's procedure and
// the fonts of a dispatch.
#include <string>
#include <vector>

#include "core_fixture.h"

namespace coretest {
namespace {

// Covers the start of the resident program: posting the command for a switch, the window procedure
// shared by the main window and popups, the return when no main window can be made, and the
// building of the font set. Where needed, a test sets the program's globals, such as CommandLine,
// ScreenDC or Settings, before the call under test. Failures are forced with
// kern::FailNextCreation, and object counts then show whether anything was left behind.
class StartupTest : public CoreTest {};

struct SwitchCase {
  std::u16string line;
  int command;  // 0: nothing posted
};

TEST_F(StartupTest, TheWholeCommandLineMustBeASwitch) {
  const std::vector<SwitchCase> cases = {
      {u"-mainbar", 1000},        {u"-startmenu", 1001},     {u"-taskmenu", 1002},
      {u"-plugin=resource", 1003}, {u"-plugin=volume", 1004}, {u"-plugin=about", 1005},
      {u"-plugin=clock", 1006},   {u"-toolbar", 1007},       {u"-navigate", 1008},
      {u"-2p", 1009},             {u"-startmenu-bar", 1010},
      // Exact, case-sensitive, untrimmed; a prefix or a longer text is no match.
      {u"", 0},                   {u"-MAINBAR", 0},          {u"-Plugin=clock", 0},
      {u"-plugin=clock ", 0},     {u" -plugin=clock", 0},    {u"-startmenu-ba", 0},
      {u"-plugin=clocks", 0},     {u"\"-mainbar\"", 0},      {u"mainbar", 0},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<UINT, WPARAM>> posted;
    RunOnPhone([&] {
      ASSERT_TRUE(RegisterMainWindow());
      std::u16string line = c.line;
      // CommandLine only points at the text, so the local copy has to outlive PostCommandLine.
      CommandLine = line.c_str();
      PostCommandLine();
      MSG msg;
      // Empties the queue without waiting. System messages are dropped, but whatever lies at
      // WM_USER or above is kept, so a second or unexpected post fails the size check.
      while (PeekMessageW(&msg, MainWindow, 0, 0, PM_REMOVE))
        if (msg.message >= WM_USER || msg.message == CommandMessage)
          posted.push_back({msg.message, msg.wParam});
      DestroyWindow(MainWindow);
    });
    if (c.command) {
      ASSERT_EQ(posted.size(), 1u) << std::string(c.line.begin(), c.line.end());
      EXPECT_EQ(posted[0].first, static_cast<UINT>(CommandMessage));
      EXPECT_EQ(posted[0].second, static_cast<WPARAM>(c.command));
    } else {
      EXPECT_TRUE(posted.empty()) << std::string(c.line.begin(), c.line.end());
    }
  }
}

TEST_F(StartupTest, MainWindowCannotBeClosedAndPopupsForwardTheirMessages) {
  bool mainAlive = false, popupAlive = false;
  std::vector<UINT> forwarded;
  RunOnPhone([&] {
    ASSERT_TRUE(RegisterMainWindow());
    HWND popup = CreateWindowExW(0, TEXT("QELVO_HALYARD"), TEXT(""), WS_POPUP, 0, 0, 10, 10, NULL,
                                 NULL, StartupArgs.instance, NULL);
    ASSERT_NE(popup, nullptr);
    MSG msg;
    // Clears what window creation queued; otherwise it would be taken for forwarded messages
    // below.
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
    }
    // A result of 1 shows that the procedure handled WM_CLOSE itself; DefWindowProc would destroy
    // the window. This message goes straight to the main window and must not turn up in its queue,
    // so the one WM_CLOSE expected in forwarded is the popup's.
    EXPECT_EQ(SendMessageW(MainWindow, WM_CLOSE, 0, 0), 1);
    EXPECT_EQ(SendMessageW(popup, WM_CLOSE, 0, 0), 1);
    EXPECT_EQ(SendMessageW(popup, WM_KEYDOWN, VK_F1, 0), 1);
    SendMessageW(popup, WM_USER + 1, 0, 0);  // outside the forwarded range
    mainAlive = IsWindow(MainWindow) != FALSE;
    popupAlive = IsWindow(popup) != FALSE;
    while (PeekMessageW(&msg, MainWindow, 0, 0, PM_REMOVE)) forwarded.push_back(msg.message);
    DestroyWindow(popup);
    DestroyWindow(MainWindow);
  });
  EXPECT_TRUE(mainAlive);
  EXPECT_TRUE(popupAlive);
  EXPECT_EQ(forwarded, (std::vector<UINT>{WM_CLOSE, WM_KEYDOWN}));
}

TEST_F(StartupTest, AMainWindowThatCannotBeCreatedEndsTheStart) {
  // A non-null dummy: only the run itself can turn it into nullptr.
  HWND main = reinterpret_cast<HWND>(1);
  int windows = -1, dcs = -1, bitmaps = -1;
  RunOnPhone([&] {
    kern::FailNextCreation(kern::Kind::Window);
    RunResident();  // returns instead of waiting for messages of no window
    main = MainWindow;
    DWORD self = kern::CurrentProcess();
    windows = kern::ObjectCount(self, kern::Kind::Window);
    dcs = kern::ObjectCount(self, kern::Kind::DC);
    bitmaps = kern::ObjectCount(self, kern::Kind::Bitmap);
  }, 5000);
  EXPECT_EQ(main, nullptr);
  EXPECT_EQ(windows, 0);
  EXPECT_EQ(dcs, 0) << "no bar background without a main window";
  EXPECT_EQ(bitmaps, 0);
  EXPECT_EQ(CountLines("Ready..."), 0);
}

TEST_F(StartupTest, AFontSetWithAFontThatCannotBeMadeIsNoSet) {
  // The index is the number of fonts made before the failure: at 3, three exist already and have
  // to be deleted again.
  for (int failing = 0; failing < 4; ++failing) {
    SCOPED_TRACE(failing);
    BOOL built = TRUE;
    bool setLeft = true;
    int fonts = -1;
    RunOnPhone([&] {
      ScreenDC = GetDC(NULL);
      kern::FailNextCreation(kern::Kind::Font, failing);
      built = BuildFontSet();
      setLeft = FontSet != NULL;
      fonts = kern::ObjectCount(kern::CurrentProcess(), kern::Kind::Font);
      kern::ClearCreationFailures();
      ReleaseDC(NULL, ScreenDC);
    });
    EXPECT_FALSE(built);
    EXPECT_FALSE(setLeft);
    EXPECT_EQ(fonts, 0) << "the fonts made before it are deleted";
  }
}

TEST_F(StartupTest, FontSetHeightsTruncateTowardZero) {
  struct Case {
    short fontSize;
    int dpi;
    std::vector<int> heights;
  };
  // A negative lfHeight asks for a character height. If the height grows with the dpi, -21 at 192
  // puts the exact size at 96 between 10.5 and 11, so -10 there shows truncation; rounding would
  // give -11.
  const std::vector<Case> cases = {
      {FONT_SMALL, 96, {-10, -11, -12, -13}},
      {FONT_MEDIUM, 96, {-11, -12, -13, -14}},
      {FONT_LARGE, 96, {-12, -13, -14, -15}},
      {FONT_SMALL, 192, {-21, -23, -24, -26}},
  };
  for (const auto& c : cases) {
    // The dpi is part of the device configuration, so the phone from the fixture's SetUp is taken
    // down and set up again with configure in place. The last SetUp is matched by the framework's
    // own TearDown.
    TearDown();
    configure = [&](kern::DeviceConfig* config) { config->dpi = c.dpi; };
    SetUp();
    std::vector<int> heights, weights;
    BYTE quality = 0, charset = 0;
    int fontsAfter = -1;
    RunOnPhone([&] {
      Settings.fontSize = c.fontSize;
      ScreenDC = GetDC(NULL);
      ASSERT_TRUE(BuildFontSet());
      for (HFONT f : FontSet->font) {
        LOGFONTW lf = {};
        ASSERT_EQ(GetObjectW(f, sizeof lf, &lf), static_cast<int>(sizeof lf));
        heights.push_back(lf.lfHeight);
        weights.push_back(lf.lfWeight);
        quality = lf.lfQuality;
        charset = lf.lfCharSet;
        DeleteObject(f);
      }
      // The caller owns the set. Its fonts are deleted first because their handles are stored in
      // it, and the pointer is cleared so that nothing uses the freed memory.
      LocalFree(FontSet);
      FontSet = NULL;
      ReleaseDC(NULL, ScreenDC);
      fontsAfter = kern::ObjectCount(kern::CurrentProcess(), kern::Kind::Font);
    });
    EXPECT_EQ(heights, c.heights) << "font size " << c.fontSize << " at " << c.dpi << " dpi";
    EXPECT_EQ(weights, (std::vector<int>{400, 400, 600, 800}));
    EXPECT_EQ(quality, 5);
    EXPECT_EQ(charset, DEFAULT_CHARSET);
    EXPECT_EQ(fontsAfter, 0);
  }
}

}  // namespace
}  // namespace coretest
