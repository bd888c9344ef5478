/*
 * Puts Notes in front of the resident program, then observes what keys did to its text, selection,
 * tray icons and the Shift state. Reads go through phone::OnPhone and return copies. NotesText,
 * Selection, Clipboard and TrayIcons settle the phone first; SelectionNow, ShiftIsDown and
 * StatusBarShown sample the current moment, so they also work while a key is held.
 */
#include "toolbar_fixture.h"

#include "phone/phone.h"
#include "tests/program/common/program_test.h"
#include "shell/shell.h"
#include "user/user.h"

namespace tbtest {

const programtest::Kinds ToolbarTest::kToolbarKinds = {
    kern::Kind::DC,     kern::Kind::Bitmap, kern::Kind::Brush,        kern::Kind::Pen,
    kern::Kind::Font,   kern::Kind::Icon,   kern::Kind::ThreadHandle, kern::Kind::Window,
    kern::Kind::Thread, kern::Kind::Menu};

// A fatal failure inside Boot only returns from Boot, hence the check before Notes is launched.
// Typing waits until Notes is in front, because the keys go to the foreground window.
void ToolbarTest::BootWithNotes(const std::u16string& text, const char* profile,
                                std::function<void(kern::DeviceConfig*)> configure) {
  Boot(profile, std::move(configure));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(hs::Launch(u"\\Windows\\notes.exe"));
  ASSERT_TRUE(hs::WaitUntil([] { return hs::ExpectForeground(u"Notes"); }));
  if (!text.empty()) hs::Type(text);
  hs::Wait(100);
}

// Looks the window up on each call, so no handle outlives a reboot within one test. Call it inside
// phone::OnPhone; it gives null when Notes isn't running.
static HWND NotesEdit() {
  HWND notes = FindWindowW(u"Notes", nullptr);
  return notes ? GetWindow(notes, GW_CHILD) : nullptr;
}

// Gives an empty string without Notes, and at most 4095 characters, as the buffer keeps room for
// the terminator.
std::u16string ToolbarTest::NotesText() {
  hs::Settle();
  std::u16string text;
  phone::OnPhone([&] {
    HWND edit = NotesEdit();
    if (!edit) return;
    WCHAR buf[4096] = {};
    GetWindowTextW(edit, buf, 4096);
    text = buf;
  });
  return text;
}

std::pair<DWORD, DWORD> ToolbarTest::Selection() {
  hs::Settle();
  return SelectionNow();
}

std::pair<DWORD, DWORD> ToolbarTest::SelectionNow() {
  DWORD a = 0, b = 0;
  phone::OnPhone([&] {
    HWND edit = NotesEdit();
    // The control's own procedure, called here: a message sent from the
    // host side would not be answered.
    if (edit) {
      WNDPROC proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC));
      CallWindowProcW(proc, edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a),
                      reinterpret_cast<LPARAM>(&b));
    }
  });
  return {a, b};
}

std::u16string ToolbarTest::Clipboard() {
  hs::Settle();
  std::u16string text;
  phone::OnPhone([&] { text = user::ClipboardText(); });
  return text;
}

std::vector<WORD> ToolbarTest::TrayIcons() {
  hs::Settle();
  std::vector<WORD> shown;
  phone::OnPhone([&] {
    for (const auto& icon : shell::TrayIcons()) shown.push_back(icon.resourceId);
  });
  return shown;
}

bool ToolbarTest::ShiftIsDown() {
  bool down = false;
  phone::OnPhone([&] { down = (GetAsyncKeyState(VK_SHIFT) & 0xFFFF) != 0; });
  return down;
}

// Needs both windows visible; a tray window that isn't found counts as not shown.
bool ToolbarTest::StatusBarShown() {
  bool shown = false;
  phone::OnPhone([&] {
    shown = IsWindowVisible(FindWindowW(u"tray", u"tray")) && IsWindowVisible(GetDesktopWindow());
  });
  return shown;
}

std::vector<uint32_t> ToolbarTest::ScreenTop(int width, int height) {
  return programtest::ScreenArea(0, 0, width, height);
}

}  // namespace tbtest
