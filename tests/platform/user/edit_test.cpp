// The edit control in a small Notes-like program: typing, the caret keys,
// Shift selection, the clipboard keys, undo and redo, its messages.
#include "tests/platform/common/phone_fixture.h"

namespace {

COLORREF ScreenAt(int x, int y) {
  uint32_t p = gdi::ScreenPixels()[y * gdi::ScreenWidth() + x];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// WM_APP shows another window of the program in front: activation takes
// the focus there without a word to the edit control.
LRESULT CALLBACK EditorProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_APP) {
    CreateWindowExW(0, u"Editor", u"Other", WS_VISIBLE, 0, 200, 240, 120, nullptr, nullptr, nullptr, nullptr);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

class Edit : public PhoneTest {
 protected:
  // A program with a window and an edit control that has the focus.
  void StartEditor(DWORD style, const char16_t* text = u"") {
    Start(u"\\Windows\\editor.exe", [this, style, text](LPWSTR) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = EditorProc;
      wc.lpszClassName = u"Editor";
      RegisterClassW(&wc);
      main_ = CreateWindowExW(0, u"Editor", u"Editor", WS_VISIBLE, 0, 26, 240, 294, nullptr, nullptr,
                              nullptr, nullptr);
      edit_ = CreateWindowExW(0, u"EDIT", text, WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 100, main_,
                              reinterpret_cast<HMENU>(5), nullptr, nullptr);
      SetFocus(edit_);
      return pt::PumpUntilQuit();
    });
    ASSERT_NE(edit_, nullptr);
  }
  // As the script's `type`: characters to the focus window.
  void Type(const std::u16string& s) {
    for (char16_t c : s) kern::Post([this, c] { PostMessageW(edit_, WM_CHAR, c, 1); });
    kern::RunFor(50);
  }
  void Chord(BYTE modifier, BYTE vk, int times = 1) {
    pt::Key(modifier, true);
    kern::RunFor(10);
    for (int i = 0; i < times; ++i) Press(vk, 20);
    pt::Key(modifier, false);
    kern::RunFor(20);
  }
  std::u16string Text() {
    WCHAR buf[512] = {};
    GetWindowTextW(edit_, buf, 512);
    return buf;
  }
  std::pair<DWORD, DWORD> Selection() {
    DWORD a = 0, b = 0;
    OnPhone([&] { SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b)); });
    return {a, b};
  }
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) {
    LRESULT r = 0;
    OnPhone([&] { r = SendMessageW(edit_, msg, w, l); });
    return r;
  }

  HWND main_ = nullptr, edit_ = nullptr;
};

TEST_F(Edit, TypingSelectingAndTheClipboardKeys) {
  StartEditor(ES_MULTILINE);
  Type(u"Hello world");
  EXPECT_EQ(Text(), u"Hello world");
  Chord(VK_SHIFT, VK_LEFT, 5);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(6), DWORD(11)));
  Chord(VK_CONTROL, 'C');
  EXPECT_EQ(user::ClipboardText(), u"world");
  Press(VK_END);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(11), DWORD(11)));
  Chord(VK_CONTROL, 'V');
  EXPECT_EQ(Text(), u"Hello worldworld");
  Chord(VK_CONTROL, 'Z');
  EXPECT_EQ(Text(), u"Hello world");
  Chord(VK_CONTROL, 'Y');
  EXPECT_EQ(Text(), u"Hello worldworld");
  Chord(VK_CONTROL, 'A');
  Chord(VK_CONTROL, 'X');
  EXPECT_EQ(Text(), u"");
  EXPECT_EQ(user::ClipboardText(), u"Hello worldworld");
  // Undo goes back step by step; the typing was one step.
  Chord(VK_CONTROL, 'Z');
  EXPECT_EQ(Text(), u"Hello worldworld");
  Chord(VK_CONTROL, 'Z', 2);
  EXPECT_EQ(Text(), u"");
  EXPECT_EQ(Send(EM_CANUNDO), FALSE);
  Chord(VK_CONTROL, 'Y');
  EXPECT_EQ(Text(), u"Hello world");
}

TEST_F(Edit, TheCaretKeys) {
  StartEditor(ES_MULTILINE);
  Type(u"one\rtwo two\rthree");
  EXPECT_EQ(Text(), u"one\r\ntwo two\r\nthree");  // Enter makes a line break
  Press(VK_HOME);
  EXPECT_EQ(Selection().first, 14u);
  Press(VK_UP);
  EXPECT_EQ(Selection().first, 5u);
  Press(VK_END);
  EXPECT_EQ(Selection().first, 12u);
  Press(VK_DOWN);
  EXPECT_EQ(Selection().first, 19u) << "the end of the shorter line below";
  Press(VK_PRIOR);
  EXPECT_EQ(Selection().first, 3u) << "a page up, keeping the column";
  Press(VK_NEXT);
  EXPECT_EQ(Selection().first, 19u);
  // Left over a line break is one step; Delete removes the break whole.
  Press(VK_HOME);
  Press(VK_LEFT);
  EXPECT_EQ(Selection().first, 12u);
  Press(VK_DELETE);
  EXPECT_EQ(Text(), u"one\r\ntwo twothree");
  Type(u"\t");
  EXPECT_EQ(Text(), u"one\r\ntwo two\tthree");
  Chord(VK_SHIFT, VK_HOME);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(5), DWORD(13)));
  Type(u"\b");
  EXPECT_EQ(Text(), u"one\r\nthree");
  Chord(VK_CONTROL, VK_HOME);
  Chord(VK_SHIFT, VK_RIGHT, 2);
  Press(VK_DELETE);
  EXPECT_EQ(Text(), u"e\r\nthree");
}

TEST_F(Edit, TheKeysOfAnEditingPad) {
  // What a keypad driven as a navigation pad sends: Tab and Enter as keys,
  // Shift with Home, End and the page keys selecting, select-all then Delete.
  StartEditor(ES_MULTILINE);
  Type(u"ab\rcd\ref");
  EXPECT_EQ(Text(), u"ab\r\ncd\r\nef");
  Press(VK_UP);
  Press(VK_TAB);
  EXPECT_EQ(Text(), u"ab\r\ncd\t\r\nef");
  Press(VK_RETURN);
  EXPECT_EQ(Text(), u"ab\r\ncd\t\r\n\r\nef");
  EXPECT_EQ(Selection(), std::make_pair(DWORD(9), DWORD(9)));
  Chord(VK_SHIFT, VK_HOME);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(9), DWORD(9))) << "already at the line's start";
  Chord(VK_SHIFT, VK_PRIOR);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(0), DWORD(9))) << "a page up: the first line";
  Press(VK_NEXT);  // without Shift the selection goes; a page down: the last line
  EXPECT_EQ(Selection(), std::make_pair(DWORD(11), DWORD(11)));
  Chord(VK_SHIFT, VK_END);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(11), DWORD(13)));
  Chord(VK_SHIFT, VK_HOME);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(11), DWORD(11)));
  Chord(VK_SHIFT, VK_NEXT);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(11), DWORD(13))) << "on the last line: to the end";
  Chord(VK_CONTROL, 'A');
  Press(VK_DELETE);
  EXPECT_EQ(Text(), u"");
  Chord(VK_CONTROL, 'Z');
  EXPECT_EQ(Text(), u"ab\r\ncd\t\r\n\r\nef") << "Clear All is one step back";
}

TEST_F(Edit, CtrlIsReadFromTheKeyMessage) {
  StartEditor(ES_MULTILINE, u"copy me");
  Send(EM_SETSEL, 0, -1);
  // An injected Ctrl+C, Ctrl released before the editor reads its keys.
  OnPhone([] {
    keybd_event(VK_CONTROL, 0, 0, 0);
    keybd_event('C', 0, 0, 0);
    keybd_event('C', 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
  });
  kern::RunFor(50);
  EXPECT_EQ(user::ClipboardText(), u"copy me");
  EXPECT_EQ(Text(), u"copy me") << "no 'c' typed";
}

TEST_F(Edit, Messages) {
  StartEditor(0, u"line\r\none");
  EXPECT_EQ(Text(), u"lineone") << "a single line holds no breaks";
  EXPECT_EQ(Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Name.txt")), TRUE);
  EXPECT_EQ(Text(), u"Name.txt");
  WCHAR buf[5];
  EXPECT_EQ(Send(WM_GETTEXT, 5, reinterpret_cast<LPARAM>(buf)), 4);
  EXPECT_EQ(std::u16string(buf), u"Name");
  EXPECT_EQ(Send(WM_GETTEXTLENGTH), 8);
  Send(EM_SETSEL, 0, 4);
  Send(WM_COPY);
  EXPECT_EQ(user::ClipboardText(), u"Name");
  Send(EM_SETSEL, 8, 8);
  Send(WM_PASTE);
  EXPECT_EQ(Text(), u"Name.txtName");
  EXPECT_EQ(Send(EM_CANUNDO), TRUE);
  Send(WM_UNDO);
  EXPECT_EQ(Text(), u"Name.txt");
  Send(EM_SETSEL, 4, 8);
  Send(WM_CUT);
  EXPECT_EQ(Text(), u"Name");
  EXPECT_EQ(user::ClipboardText(), u".txt");
  EXPECT_EQ(Send(EM_UNDO), TRUE);
  EXPECT_EQ(Text(), u"Name.txt");
  Send(EM_SETSEL, 0, -1);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(0), DWORD(8)));
  Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"x"));
  EXPECT_EQ(Text(), u"x");
  Send(EM_LIMITTEXT, 3);
  Type(u"abcdef");
  EXPECT_EQ(Text(), u"xab");
}

TEST_F(Edit, TheCaretBlinksWhileItHasTheFocus) {
  StartEditor(ES_MULTILINE | WS_BORDER);
  kern::RunFor(100);
  // The caret stands at the text's start: the control's inner left, 3 pixels in.
  const int x = 10 + 3, y = 26 + 10 + 5;
  auto dark = [&] { return ScreenAt(x, y) == RGB(0, 0, 0); };
  bool first = dark();
  kern::RunFor(500);
  bool second = dark();
  kern::RunFor(500);
  bool third = dark();
  EXPECT_NE(first, second);
  EXPECT_EQ(first, third);
  // Without the focus, no caret (the other window leaves the caret's place uncovered).
  OnPhone([&] { PostMessageW(main_, WM_APP, 0, 0); });
  kern::RunFor(600);
  EXPECT_FALSE(dark());
  kern::RunFor(600);
  EXPECT_FALSE(dark());
}

}  // namespace
