// GetSaveFileNameW run by the keys: saving, the default extension, the
// overwrite question, cancelling, and the dialog's place in front.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "shell_fixture.h"

namespace {

// Opens the save dialog in a program of its own, drives it with characters and key presses, and
// checks what the caller gets back. A SaveRun carries the inputs in and the results out; Run
// starts the program and returns while the dialog is still open. The test then types and presses,
// and reads the results once returned is set. The program writes through a pointer to the SaveRun,
// so a test must close the dialog before that object goes out of scope.
LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_APP) return 42;  // answers sends while the dialog runs
  return DefWindowProcW(h, m, w, l);
}

// The fields down to size are inputs that Run passes to the dialog; the others are written by the
// program, and just owner and windowsBefore are set while the dialog is open.
struct SaveRun {
  std::u16string proposed;
  const char16_t* folder = u"\\My Documents";
  const char16_t* defExt = u"txt";
  DWORD flags = OFN_OVERWRITEPROMPT;
  DWORD size = MAX_PATH;
  // Set after all the results are stored, so a test that sees it true can read the rest.
  bool returned = false;
  BOOL result = -1;
  // Cancelling gives error 0, so the field starts at another value to show that it was really
  // written.
  DWORD error = 0xFFFF;
  std::u16string path, title;
  WORD offset = 0, extension = 0;
  HWND owner = nullptr;
  HWND foregroundAfter = nullptr;
  int windowsBefore = 0, windowsAfter = 0;
};

class SaveDialog : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(files::WriteText(u"\\My Documents\\Notes.txt", "old"));
  }

  void Run(SaveRun* r) {
    // A test may call Run several times, and each run gets a program path of its own.
    static int n = 0;
    std::u16string path = u"\\Windows\\saver" + st::U(std::to_string(++n)) + u".exe";
    Start(path, [r](LPWSTR) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = OwnerProc;
      wc.lpszClassName = u"Owner";
      wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
      RegisterClassW(&wc);
      r->owner = CreateWindowExW(0, u"Owner", u"Owner", WS_VISIBLE, 0, 26, 240, 294, nullptr, nullptr,
                                 nullptr, nullptr);
      std::vector<WCHAR> file(r->size, 0);
      // At most size - 1 characters are copied, so the zero-filled buffer keeps its terminator
      // even for a long proposed name.
      r->proposed.copy(file.data(), std::min<size_t>(r->proposed.size(), r->size - 1));
      WCHAR title[MAX_PATH] = {};
      OPENFILENAMEW ofn{};
      ofn.lStructSize = sizeof ofn;
      ofn.hwndOwner = r->owner;
      ofn.lpstrFile = file.data();
      ofn.nMaxFile = r->size;
      ofn.lpstrFileTitle = title;
      ofn.nMaxFileTitle = MAX_PATH;
      ofn.lpstrInitialDir = r->folder;
      ofn.lpstrDefExt = r->defExt;
      ofn.Flags = r->flags;
      // Taken after the owner exists and before the dialog does. An equal count afterwards means
      // the dialog, its controls and any question box are gone.
      r->windowsBefore = kern::ObjectCount(GetCurrentProcessId(), kern::Kind::Window);
      r->result = GetSaveFileNameW(&ofn);
      r->error = CommDlgExtendedError();
      r->windowsAfter = kern::ObjectCount(GetCurrentProcessId(), kern::Kind::Window);
      r->path = file.data();
      r->title = title;
      r->offset = ofn.nFileOffset;
      r->extension = ofn.nFileExtension;
      r->foregroundAfter = GetForegroundWindow();
      r->returned = true;
      // Keeps the program and its owner window alive after the dialog, so the test can go on using
      // the window.
      return st::PumpUntilQuit();
    });
    // Lets the program run until the dialog is up and waiting for input.
    kern::RunFor(50);
  }
  // As the script's `type`: characters to the name field.
  void Type(const std::u16string& s) {
    for (char16_t c : s)
      kern::Post([c] {
        // The name field is looked up when the posted call runs, not when it is queued; if there
        // is none, the character is dropped.
        if (HWND edit = FindChildEdit(user::FindTopLevel(u"Dialog"))) PostMessageW(edit, WM_CHAR, c, 1);
      });
    kern::RunFor(50);
  }
  // Returns the first child whose class name is exactly EDIT, or null. Returning FALSE from the
  // callback ends the search, so a later edit field cannot replace the first.
  static HWND FindChildEdit(HWND parent) {
    HWND found = nullptr;
    EnumChildWindows(
        parent,
        [](HWND h, LPARAM p) {
          WCHAR cls[16] = {};
          GetClassNameW(h, cls, 16);
          if (std::u16string(cls) == u"EDIT") {
            *reinterpret_cast<HWND*>(p) = h;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }
  // The question is posted so that it is answered inside the running kernel. RunFor must finish
  // before the return, because the posted call writes to a local variable.
  static HWND Foreground() {
    HWND fg = nullptr;
    kern::Post([&fg] { fg = GetForegroundWindow(); });
    kern::RunFor(1);
    return fg;
  }
};

TEST_F(SaveDialog, SavesTheProposedNameWithTheDefaultExtension) {
  SaveRun r;
  r.proposed = u"memo";
  Run(&r);
  HWND dialog = user::FindTopLevel(u"Dialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Foreground(), dialog) << "in front";
  EXPECT_EQ(GetParent(dialog), r.owner) << "owned by the given owner";
  // Without a buffer nothing can be copied, so the result is 0 even though the field holds text.
  EXPECT_EQ(GetWindowTextW(FindChildEdit(dialog), nullptr, 0), 0);
  WCHAR name[64] = {};
  GetWindowTextW(FindChildEdit(dialog), name, 64);
  EXPECT_EQ(std::u16string(name), u"memo") << "the name field holds the proposed name";
  // The loop handles what is sent to its thread.
  LRESULT answer = 0;
  // Sent from another program while the dialog is open. The answer 42 comes from OwnerProc, so the
  // owner's thread must still be handling sends.
  OnPhone([&] { answer = SendMessageW(r.owner, WM_APP, 0, 0); });
  EXPECT_EQ(answer, 42);
  EXPECT_FALSE(r.returned);
  Press(VK_TSOFT1);
  ASSERT_TRUE(r.returned);
  EXPECT_TRUE(r.result);
  EXPECT_EQ(r.path, u"\\My Documents\\memo.txt");
  EXPECT_EQ(r.title, u"memo.txt");
  EXPECT_EQ(r.offset, 14);
  EXPECT_EQ(r.extension, 19);
  EXPECT_EQ(r.windowsAfter, r.windowsBefore);
  EXPECT_EQ(r.foregroundAfter, r.owner);
  EXPECT_EQ(user::FindTopLevel(u"Dialog"), nullptr);
}

TEST_F(SaveDialog, TheEditedNameAndActionSave) {
  const struct {
    std::u16string proposed, typed, path;
  } cases[] = {
      {u"", u"list", u"\\My Documents\\list.txt"},
      {u"a", u"b.csv", u"\\My Documents\\ab.csv"},  // a name with an extension keeps it
      {u"\\Storage Card\\x", u"y", u"\\My Documents\\xy.txt"},  // the proposed folder is lpstrInitialDir
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(st::A(c.typed));
    SaveRun r;
    r.proposed = c.proposed;
    Run(&r);
    // Typed characters go after the proposed name: "a" and then "b.csv" give ab.csv.
    Type(c.typed);
    Press(VK_RETURN);
    ASSERT_TRUE(r.returned);
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.path, c.path);
  }
}

TEST_F(SaveDialog, AnExistingNameIsAskedAbout) {
  {
    // No: back to the name, which is changed and saved.
    SaveRun r;
    r.proposed = u"Notes";
    Run(&r);
    HWND dialog = user::FindTopLevel(u"Dialog");
    Press(VK_TSOFT1);
    EXPECT_FALSE(r.returned);
    // The question box has the same window class as the dialog, so this lookup now finds the one
    // in front.
    HWND box = user::FindTopLevel(u"Dialog");
    ASSERT_NE(box, dialog) << "a box in front of the dialog";
    EXPECT_EQ(Foreground(), box);
    Press(VK_TSOFT2);
    EXPECT_FALSE(r.returned);
    EXPECT_EQ(user::FindTopLevel(u"Dialog"), dialog);
    EXPECT_EQ(Foreground(), dialog);
    // Notes becomes Notes2, and as no Notes2.txt exists the next press saves without a question.
    Type(u"2");
    Press(VK_TSOFT1);
    ASSERT_TRUE(r.returned);
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.path, u"\\My Documents\\Notes2.txt");
  }
  {
    // Yes: the existing name.
    SaveRun r;
    r.proposed = u"Notes";
    Run(&r);
    Press(VK_TSOFT1);
    // The first press asks to save and the second answers yes in the box.
    Press(VK_TSOFT1);
    ASSERT_TRUE(r.returned);
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.path, u"\\My Documents\\Notes.txt");
    EXPECT_EQ(r.windowsAfter, r.windowsBefore);
  }
  {
    // Without OFN_OVERWRITEPROMPT nothing is asked.
    SaveRun r;
    r.proposed = u"Notes";
    r.flags = 0;
    Run(&r);
    Press(VK_TSOFT1);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.path, u"\\My Documents\\Notes.txt");
  }
}

TEST_F(SaveDialog, CancelChangesNothing) {
  for (BYTE key : {BYTE(VK_TSOFT2), BYTE(VK_ESCAPE)}) {
    SaveRun r;
    r.proposed = u"memo";
    Run(&r);
    // Edited text must not reach the caller: the path checked below is still memo, not memoxyz.
    Type(u"xyz");
    Press(key);
    ASSERT_TRUE(r.returned);
    EXPECT_FALSE(r.result);
    // FALSE with error 0 is how a caller tells a cancel from a failure.
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(r.path, u"memo");
    EXPECT_EQ(r.windowsAfter, r.windowsBefore);
    EXPECT_EQ(r.foregroundAfter, r.owner);
  }
}

TEST_F(SaveDialog, ABufferTooSmallIsAnError) {
  SaveRun r;
  r.proposed = u"memo";
  // \My Documents\memo.txt needs 22 characters and a terminator, so 10 is too few, while the
  // proposed memo still fits.
  r.size = 10;
  Run(&r);
  Press(VK_TSOFT1);
  ASSERT_TRUE(r.returned);
  EXPECT_FALSE(r.result);
  EXPECT_EQ(r.error, static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
}

// Line ends are cut off because the fingerprint is written with one. A file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string s = ss.str();
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

TEST_F(SaveDialog, GoldenImage) {
  SaveRun r;
  r.proposed = u"Shopping list";
  Run(&r);
  kern::RunFor(100);
  const std::string dir = std::string(HALYARD_SOURCE_DIR) + "/tests/golden/";
  const std::string png = dir + "shell_save_dialog.png", txt = dir + "shell_save_dialog.txt";
  // Text looks different with other fonts, so the image is compared only when the recorded font
  // fingerprint matches this one.
  const std::string fingerprint = gdi::FontFingerprint();
  const char* update = std::getenv("HALYARD_UPDATE_GOLDEN");
  std::string error, detail;
  bool compare = true;
  // In update mode the image and the fingerprint are written together, and nothing is compared.
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(gdi::SavePng(png, &error)) << error;
    std::ofstream(txt) << fingerprint << "\n";
    compare = false;
  }
  std::string recorded = ReadFile(txt);
  // The screen is compared while the dialog is still open, but the result is checked after it is
  // closed, so a mismatch does not leave the program waiting.
  bool same = compare && recorded == fingerprint && gdi::ComparePng(png, &detail);
  Press(VK_TSOFT2);
  EXPECT_TRUE(r.returned);
  if (!compare) return;
  if (recorded != fingerprint)
    GTEST_SKIP() << "not comparable: the golden image was made with \"" << recorded
                 << "\", this build has \"" << fingerprint << "\"";
  EXPECT_TRUE(same) << detail;
}

}  // namespace
