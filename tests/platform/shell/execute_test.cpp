// ShellExecuteEx: every kind of target, the command lines the programs get,
// the failures and their codes.
#include "shell_fixture.h"

namespace {

// Runs ShellExecuteExW on programs, shortcuts, documents, folders and the shell's own names, and
// checks which program starts and with what command line. SetUp registers the programs and writes
// the files; Exec makes the call on the phone, keeps the result and lets the kernel run on so that
// a started program gets its turn. What was started is then read from st::Launches(), which the
// table tests clear before each case. The last two tests cover the process handle and the
// foreground window.
const char16_t kApp[] = u"\\Program Files\\My App\\app.exe";

class Execute : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    for (const char16_t* p : {u"\\Windows\\notes.exe", u"\\Windows\\iexplore.exe", u"\\Windows\\ctlpnl.exe",
                              u"\\Windows\\appman.exe", u"\\Windows\\fexplore.exe", kApp})
      st::Program(p);
    // Some of these names contain a space, so a command line that lost its quotes would no longer
    // match.
    ASSERT_TRUE(files::MakeDir(u"\\My Documents\\Sub Folder"));
    ASSERT_TRUE(files::WriteText(u"\\My Documents\\a b.txt", "text"));
    ASSERT_TRUE(files::WriteText(u"\\My Documents\\page.htm", "<p>"));
    ASSERT_TRUE(files::WriteText(u"\\My Documents\\link.url", "[InternetShortcut]"));
    ASSERT_TRUE(files::WriteText(u"\\My Documents\\data.xyz", "?"));
    auto lnk = [](const std::u16string& path, const std::u16string& text) {
      // Narrows each UTF-16 unit to one byte, which is right only for ASCII text, as all the
      // shortcuts here are.
      std::string utf8(text.begin(), text.end());
      ASSERT_TRUE(files::WriteText(path, utf8));
    };
    lnk(u"\\Windows\\Start Menu\\App.lnk", shell::MakeShortcut(kApp, u"-x \"q\""));
    lnk(u"\\Windows\\Start Menu\\Notes.lnk", u"9#notes.exe");
    lnk(u"\\Windows\\Start Menu\\Web.lnk", u"21#:MSPIE http://a.b/c");
    lnk(u"\\Windows\\Start Menu\\Docs.lnk", shell::MakeShortcut(u"\\My Documents\\Sub Folder"));
    lnk(u"\\Windows\\Start Menu\\Text.lnk", shell::MakeShortcut(u"\\My Documents\\a b.txt"));
    // A bare path without the number and '#' in front is no valid shortcut, even though the
    // program it names exists.
    lnk(u"\\Windows\\Start Menu\\Broken.lnk", u"\\Program Files\\My App\\app.exe");
    lnk(u"\\Windows\\Start Menu\\Empty.lnk", u"2#\"\"");
    // A shortcut to itself: following it has to end in an error and not go on forever.
    lnk(u"\\Windows\\Start Menu\\Loop.lnk", shell::MakeShortcut(u"\\Windows\\Start Menu\\Loop.lnk"));
  }

  // The defaults read as a failure, so a call that never ran cannot pass for a success.
  struct Result {
    BOOL ok = FALSE;
    DWORD error = 0;
    HINSTANCE inst = nullptr;
  };
  Result Exec(const std::u16string& file, const char16_t* params = nullptr) {
    Result r;
    OnPhone([&] {
      SHELLEXECUTEINFOW sei{};
      sei.cbSize = sizeof sei;
      sei.fMask = SEE_MASK_FLAG_NO_UI;
      sei.lpFile = file.c_str();
      sei.lpParameters = params;
      sei.nShow = SW_SHOW;
      SetLastError(0);
      r.ok = ShellExecuteExW(&sei);
      // Read straight after the call, before anything else on the phone can change the last error.
      r.error = GetLastError();
      r.inst = sei.hInstApp;
    });
    // ShellExecuteExW may return before the new program has run. Without this time the checks on
    // launches and windows could come too early.
    kern::RunFor(100);  // the started program runs
    return r;
  }
};

// The row with "A B.TXT" shows that files and extensions are matched without regard to case, while
// the program gets the path as the caller spelled it. For App.lnk with "more", the two argument
// strings are joined by one space.
TEST_F(Execute, StartsEachKindOfTarget) {
  const struct {
    std::u16string file;
    const char16_t* params;
    std::u16string program, cmdLine;
  } cases[] = {
      // A program: lpFile whole, the parameters verbatim.
      {kApp, u"  -a \"b c\" ", kApp, u"  -a \"b c\" "},
      {kApp, nullptr, kApp, u""},
      {u"notes.exe", u"x", u"\\Windows\\notes.exe", u"x"},
      // Shortcuts: the target with the shortcut's arguments (the caller's after them).
      {u"\\Windows\\Start Menu\\App.lnk", nullptr, kApp, u"-x \"q\""},
      {u"\\Windows\\Start Menu\\App.lnk", u"more", kApp, u"-x \"q\" more"},
      {u"\\Windows\\Start Menu\\Notes.lnk", nullptr, u"\\Windows\\notes.exe", u""},
      {u"\\Windows\\Start Menu\\Web.lnk", nullptr, u"\\Windows\\iexplore.exe", u"http://a.b/c"},
      {u"\\Windows\\Start Menu\\Docs.lnk", nullptr, u"\\Windows\\fexplore.exe", u"\"\\My Documents\\Sub Folder\""},
      {u"\\Windows\\Start Menu\\Text.lnk", nullptr, u"\\Windows\\notes.exe", u"\"\\My Documents\\a b.txt\""},
      // Documents by extension, with the path in quotes.
      {u"\\My Documents\\a b.txt", nullptr, u"\\Windows\\notes.exe", u"\"\\My Documents\\a b.txt\""},
      {u"\\my documents\\A B.TXT", nullptr, u"\\Windows\\notes.exe", u"\"\\my documents\\A B.TXT\""},
      {u"\\My Documents\\page.htm", nullptr, u"\\Windows\\iexplore.exe", u"\"\\My Documents\\page.htm\""},
      {u"\\My Documents\\link.url", nullptr, u"\\Windows\\iexplore.exe", u"\"\\My Documents\\link.url\""},
      // Folders: the file explorer.
      {u"\\My Documents\\Sub Folder", nullptr, u"\\Windows\\fexplore.exe", u"\"\\My Documents\\Sub Folder\""},
      // The shell's names.
      {u":MSPIE", u"http://x/?a b", u"\\Windows\\iexplore.exe", u"http://x/?a b"},
      {u":mssettings", nullptr, u"\\Windows\\ctlpnl.exe", u""},
      {u":MSStart", nullptr, u"\\Windows\\appman.exe", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(st::A(c.file));
    st::Launches().clear();
    Result r = Exec(c.file, c.params);
    EXPECT_TRUE(r.ok) << "error " << r.error;
    // By the Win32 convention a value above 32 in hInstApp means success, and smaller ones are
    // SE_ERR_ codes.
    EXPECT_GT(reinterpret_cast<uintptr_t>(r.inst), 32u);
    ASSERT_EQ(st::Launches().size(), 1u);
    // Paths are compared without regard to case, but the command line must match exactly, spaces
    // and quotes included.
    EXPECT_EQ(st::Upper(st::Launches()[0].path), st::Upper(c.program));
    EXPECT_EQ(st::Launches()[0].cmdLine, c.cmdLine);
  }
}

// The last error and hInstApp are separate answers: a bad shortcut gives ERROR_BAD_FORMAT in the
// first but SE_ERR_FNF in the second.
TEST_F(Execute, FailuresLaunchNothingShowNothingAndSayWhy) {
  const struct {
    std::u16string file;
    DWORD error;
    uintptr_t inst;
  } cases[] = {
      {u"", ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
      {u"\\My Documents\\missing.txt", ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
      {u"\\Windows\\nothing.exe", ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
      {u"\\My Documents\\data.xyz", ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC},
      {u":MSNothing", ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
      {u"\\Windows\\Start Menu\\Broken.lnk", ERROR_BAD_FORMAT, SE_ERR_FNF},
      {u"\\Windows\\Start Menu\\Empty.lnk", ERROR_BAD_FORMAT, SE_ERR_FNF},
      {u"\\Windows\\Start Menu\\Loop.lnk", ERROR_BAD_FORMAT, SE_ERR_FNF},
      // lpFile is taken whole: a program path with arguments glued on is no program.
      {std::u16string(kApp) + u" -x", ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
  };
  // Pins the number itself, since the table only compares the constant with what the shell
  // returns.
  EXPECT_EQ(ERROR_NO_ASSOCIATION, 1155);
  for (const auto& c : cases) {
    SCOPED_TRACE(st::A(c.file));
    st::Launches().clear();
    // A dump of all windows before and after the call shows whether a message box or any other
    // window appeared.
    std::string windowsBefore = user::DumpWindowsJson();
    Result r = Exec(c.file);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r.inst), c.inst);
    EXPECT_TRUE(st::Launches().empty());
    EXPECT_EQ(user::DumpWindowsJson(), windowsBefore);
  }
  // A record of the wrong size.
  BOOL ok = TRUE;
  DWORD error = 0;
  OnPhone([&] {
    SHELLEXECUTEINFOW sei{};
    // lpFile names a program that exists, so only the wrong size can be the reason for the
    // failure.
    sei.cbSize = 12;
    sei.lpFile = kApp;
    ok = ShellExecuteExW(&sei);
    error = GetLastError();
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(st::Launches().empty());
}

TEST_F(Execute, NoCloseProcessGivesAHandleToTheProgram) {
  st::Program(u"\\Windows\\seven.exe", [](LPWSTR) { return 7; });
  DWORD code = 0;
  OnPhone([&] {
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof sei;
    sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    sei.lpFile = u"\\Windows\\seven.exe";
    ASSERT_TRUE(ShellExecuteExW(&sei));
    ASSERT_NE(sei.hProcess, nullptr);
    // The exit code is final only once the process has ended, so the wait comes first. The handle
    // belongs to the caller, who has to close it.
    EXPECT_EQ(WaitForSingleObject(sei.hProcess, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(sei.hProcess, &code));
    EXPECT_TRUE(CloseHandle(sei.hProcess));
  });
  EXPECT_EQ(code, 7u);
}

TEST_F(Execute, AStartedProgramComesToTheFront) {
  HWND shown = nullptr;
  st::Program(u"\\Windows\\front.exe", [&](LPWSTR) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"Front";
    RegisterClassW(&wc);
    shown = CreateWindowExW(0, u"Front", u"Front", WS_VISIBLE, 0, 26, 240, 294, nullptr, nullptr, nullptr, nullptr);
    // Pumping messages keeps the process, and with it the window, alive well past the 100 that
    // Exec runs.
    st::PumpFor(10000);
    return 0;
  });
  // Started first so that another window of the same size is already up, and the new program has
  // to take the front from it.
  Start(u"\\Windows\\other.exe", [](LPWSTR) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"Other";
    RegisterClassW(&wc);
    CreateWindowExW(0, u"Other", u"Other", WS_VISIBLE, 0, 26, 240, 294, nullptr, nullptr, nullptr, nullptr);
    st::PumpFor(10000);
    return 0;
  });
  EXPECT_TRUE(Exec(u"\\Windows\\front.exe").ok);
  ASSERT_NE(shown, nullptr);
  HWND fg = nullptr;
  // Asked from a phone process, as a program would ask.
  OnPhone([&] { fg = GetForegroundWindow(); });
  EXPECT_EQ(fg, shown);
}

}  // namespace
