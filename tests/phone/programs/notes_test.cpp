// Notes: documents in and out, editing through its edit control with keys
// as the user and programs send them, the clipboard, the menu, and the one
// running Notes that later starts hand their documents to.
#include "programs_fixture.h"

namespace progtest {
namespace {

constexpr const char16_t* kNotes = u"\\Windows\\notes.exe";

class NotesTest : public ProgramsTest {
 protected:
  DWORD Open(const std::u16string& doc) {
    DWORD pid = Start(kNotes, u"\"" + doc + u"\"");
    EXPECT_EQ(ForegroundClass(), "Notes");
    return pid;
  }
  std::string Clipboard() { return Utf8(user::ClipboardText()); }
  std::string Text() { return Utf8(EditTextOf(u"Notes")); }
};

TEST_F(NotesTest, OpensTheDocumentItIsStartedWith) {
  Open(u"\\My Documents\\Notes.txt");
  EXPECT_EQ(Text(), "Buy milk\r\n");
  HWND notes = Find(u"Notes");
  EXPECT_EQ(Title(notes), "Notes");
  // The edit control is the window's first child and has the focus.
  HWND edit = GetWindow(notes, GW_CHILD);
  EXPECT_EQ(ClassOf(edit), u"EDIT");
}

TEST_F(NotesTest, TypingShiftSelectionClipboardUndoAndRedo) {
  Open(u"\\My Documents\\Notes.txt");
  Type(u"Hi ");
  EXPECT_EQ(Text(), "Hi Buy milk\r\n");
  // Shift held (physically) over three Lefts selects what was typed.
  Key(VK_SHIFT, true);
  Run(30);
  for (int i = 0; i < 3; ++i) Press(VK_LEFT);
  Key(VK_SHIFT, false);
  Run(30);
  Chord(VK_CONTROL, 'C');
  EXPECT_EQ(Clipboard(), "Hi ");
  EXPECT_EQ(Text(), "Hi Buy milk\r\n");
  Chord(VK_CONTROL, VK_END);
  Chord(VK_CONTROL, 'V');
  EXPECT_EQ(Text(), "Hi Buy milk\r\nHi ");
  Chord(VK_CONTROL, 'Z');
  EXPECT_EQ(Text(), "Hi Buy milk\r\n");
  Chord(VK_CONTROL, 'Y');
  EXPECT_EQ(Text(), "Hi Buy milk\r\nHi ");
  // Cut takes the selection away and onto the clipboard.
  Inject(VK_SHIFT, true);
  Inject(VK_UP, true);
  Inject(VK_UP, false);
  Inject(VK_SHIFT, false);
  Chord(VK_CONTROL, 'X');
  EXPECT_EQ(Clipboard(), "Buy milk\r\nHi ");
  EXPECT_EQ(Text(), "Hi ");
}

TEST_F(NotesTest, LeftSoftKeySavesTheDocument) {
  Open(u"\\My Documents\\Notes.txt");
  Type(u"Now: ");
  EXPECT_EQ(FileText(u"\\My Documents\\Notes.txt"), "Buy milk\r\n");
  Press(VK_TSOFT1);
  EXPECT_EQ(FileText(u"\\My Documents\\Notes.txt"), "Now: Buy milk\r\n");
  EXPECT_EQ(ForegroundClass(), "Notes");
}

TEST_F(NotesTest, BackDeletesBeforeTheCaretOrTheSelection) {
  DWORD pid = Open(u"\\My Documents\\Notes.txt");
  // In the middle of the text: after "Buy".
  for (int i = 0; i < 3; ++i) Press(VK_RIGHT);
  Press(VK_ESCAPE);
  EXPECT_EQ(Text(), "Bu milk\r\n");
  // With a selection: the selection goes, nothing before it.
  Key(VK_SHIFT, true);
  Run(30);
  for (int i = 0; i < 3; ++i) Press(VK_RIGHT);
  Key(VK_SHIFT, false);
  Run(30);
  Press(VK_ESCAPE);
  EXPECT_EQ(Text(), "Bulk\r\n");
  EXPECT_TRUE(kern::ProcessAlive(pid));
  EXPECT_EQ(ForegroundClass(), "Notes");
  // At the very start Back has nothing to delete and Notes stays.
  Chord(VK_CONTROL, VK_HOME);
  Press(VK_ESCAPE);
  EXPECT_EQ(Text(), "Bulk\r\n");
  EXPECT_TRUE(kern::ProcessAlive(pid));
}

TEST_F(NotesTest, HoldingBackClearsTheTextAsOneUndoStep) {
  DWORD pid = Open(u"\\My Documents\\Notes.txt");
  Chord(VK_CONTROL, VK_END);
  // The first press deletes one character; the first repeat (after 500 ms)
  // clears the rest; the release closes nothing.
  Key(VK_ESCAPE, true);
  Run(300);
  EXPECT_EQ(Text(), "Buy milk");  // the line break went
  Run(400);
  EXPECT_EQ(Text(), "");
  Key(VK_ESCAPE, false);
  Run(100);
  EXPECT_TRUE(kern::ProcessAlive(pid));
  Chord(VK_CONTROL, 'Z');
  EXPECT_EQ(Text(), "Buy milk");
}

TEST_F(NotesTest, BackOnAnEmptyTextClosesWithoutSaving) {
  DWORD pid = Open(u"\\My Documents\\Notes.txt");
  Type(u"x");
  Press(VK_ESCAPE, 700);  // held: the text is cleared
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(kern::ProcessAlive(pid));
  Press(VK_ESCAPE);
  EXPECT_TRUE(Ended(pid));
  EXPECT_EQ(FileText(u"\\My Documents\\Notes.txt"), "Buy milk\r\n");
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Free), 0);
  EXPECT_EQ(GetForegroundWindow(), home_);
}

TEST_F(NotesTest, DocumentsInEveryEncodingReadAndWriteBack) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;   // as the edit control holds it (ASCII shown, ? for others)
    std::string saved;  // the file after typing "x" and saving
  } cases[] = {
      {"plain", "abc", "abc", "xabc"},
      {"UTF-8", "caf\xC3\xA9", "caf?", "xcaf\xC3\xA9"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" "ab", "ab", "\xEF\xBB\xBF" "xab"},
      {"UTF-16", std::string("\xFF\xFE" "a\0b\0", 6), "ab", std::string("\xFF\xFE" "x\0a\0b\0", 8)},
      {"Latin-1", "caf\xE9", "caf?", "xcaf\xC3\xA9"},
      {"empty", "", "", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(files::WriteText(u"\\My Documents\\Coded.txt", c.bytes));
    DWORD pid = Open(u"\\My Documents\\Coded.txt");
    EXPECT_EQ(Text(), c.text);
    Type(u"x");
    Press(VK_TSOFT1);
    EXPECT_EQ(FileText(u"\\My Documents\\Coded.txt"), c.saved);
    Press(VK_TSOFT2);  // Close
    Press('8');
    EXPECT_TRUE(Ended(pid));
  }
}

TEST_F(NotesTest, ASecondStartBringsTheRunningNotesForwardWithItsDocument) {
  DWORD first = Open(u"\\My Documents\\Notes.txt");
  Start(u"\\Windows\\stubborn.exe");
  ASSERT_EQ(ForegroundClass(), "Stubborn");
  DWORD second = Start(kNotes, u"\"\\My Documents\\Plan.txt\"");
  EXPECT_TRUE(Ended(second));
  EXPECT_TRUE(kern::ProcessAlive(first));
  EXPECT_EQ(Running(kNotes), 1);
  EXPECT_EQ(ForegroundClass(), "Notes");
  EXPECT_EQ(Text(), "Plan");
  // The edit control has the keys again.
  Type(u"A ");
  EXPECT_EQ(Text(), "A Plan");
  Press(VK_TSOFT1);
  EXPECT_EQ(FileText(u"\\My Documents\\Plan.txt"), "A Plan");
  // Nothing of the hand-over stays in the registry.
  EXPECT_FALSE(registry::KeyExists(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Shell\\HandOver") &&
               registry::GetValue(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Shell\\HandOver",
                                  u"Notes." + U(std::to_string(second)), nullptr, nullptr) == ERROR_SUCCESS);
  // Without a document it only comes forward.
  Start(u"\\Windows\\stubborn.exe");
  Start(kNotes);
  EXPECT_EQ(ForegroundClass(), "Notes");
  EXPECT_EQ(Text(), "A Plan");
}

TEST_F(NotesTest, ANewNoteIsSavedUnderItsFirstWords) {
  Start(kNotes);
  EXPECT_EQ(Text(), "");
  Type(u"Shopping: eggs\rbread");
  Press(VK_TSOFT1);  // the save dialog, with the proposed name
  Press(VK_TSOFT1);  // saves
  EXPECT_EQ(ForegroundClass(), "Notes");
  EXPECT_EQ(FileText(u"\\My Documents\\Shopping eggs.txt"), "Shopping: eggs\r\nbread");
  // From then on the left soft key writes that file at once.
  Type(u"!");
  Press(VK_TSOFT1);
  EXPECT_EQ(FileText(u"\\My Documents\\Shopping eggs.txt"), "Shopping: eggs\r\nbread!");
}

TEST_F(NotesTest, TheMenuCopiesSelectsAllAndCloses) {
  DWORD pid = Open(u"\\My Documents\\Notes.txt");
  // Save 1, Undo 2, Redo 3, Cut 4, Copy 5, Paste 6, Select All 7, Close 8.
  Press(VK_TSOFT2);
  Press('7');
  Press(VK_TSOFT2);
  Press('5');
  EXPECT_EQ(Clipboard(), "Buy milk\r\n");
  Press(VK_TSOFT2);
  Press(VK_ESCAPE);  // Back closes the menu, not Notes
  EXPECT_TRUE(kern::ProcessAlive(pid));
  Press(VK_TSOFT2);
  Press('8');
  EXPECT_TRUE(Ended(pid));
}

}  // namespace
}  // namespace progtest
