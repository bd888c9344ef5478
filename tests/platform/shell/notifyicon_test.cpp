// Shell_NotifyIcon: what the tray is given, keeps and is told.
#include "gdi/objects_factory.h"
#include "shell_fixture.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

// Adds, changes and removes tray icons through Shell_NotifyIconW and reads the result back from
// the shell's icon list, its JSON dump and its change counter. Notify fills one record and sends
// it; ResourceIcon and MakeWindow act for the calling process, so they are used inside a program
// run by Start or OnPhone. Posted messages and the end of a program take effect once the kernel
// has run, which is why RunFor stands before the checks that depend on them.
class NotifyIcon : public ShellTest {
 protected:
  // An icon as LoadIconW makes it: owned by the process, remembering its id.
  static HICON ResourceIcon(WORD id) {
    // The id is added to the colour, so icons with different small ids also differ in their
    // pixels.
    std::vector<uint32_t> px(16 * 16, 0x00FF00 + id);
    DWORD pid = GetCurrentProcessId();
    return gdi::NewIcon(16, 16, px.data(), nullptr, pid, reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(pid)), id);
  }
  static HWND MakeWindow(LPCWSTR cls) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = cls;
    RegisterClassW(&wc);
    return CreateWindowExW(0, cls, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  // The callback message is filled in on each call, but it is meant to count only when flags has
  // NIF_MESSAGE. The size can be overridden to try records of other lengths.
  static BOOL Notify(DWORD msg, HWND hwnd, UINT id, UINT flags, HICON icon, const char16_t* tip,
                     DWORD size = sizeof(NOTIFYICONDATAW)) {
    NOTIFYICONDATAW d{};
    d.cbSize = size;
    d.hWnd = hwnd;
    d.uID = id;
    d.uFlags = flags;
    d.uCallbackMessage = WM_APP + 5;
    d.hIcon = icon;
    // copy writes no terminator and does not know the size of szTip. The zeroed record supplies
    // the terminator, so a tip must be shorter than the array.
    if (tip) std::u16string(tip).copy(d.szTip, std::u16string(tip).size());
    return Shell_NotifyIconW(msg, &d);
  }
};

TEST_F(NotifyIcon, TheTrayKeepsItsOwnCopyWithTheResourceId) {
  // The tray: counts the change messages it is posted.
  std::vector<WPARAM> told;
  // Started before the first icon is added, so that its window is there for every change message.
  // The loop records the messages without dispatching them.
  Start(u"\\Windows\\telshell.exe", [&](LPWSTR) {
    HWND tray = MakeWindow(u"tray");
    UINT changed = RegisterWindowMessageW(shell::kTrayChangedMessage);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
      if (m.hwnd == tray && m.message == changed) told.push_back(m.wParam);
    return 0;
  });
  // The program's window lives in a program of its own.
  HWND app = nullptr;
  DWORD appPid = Start(u"\\Windows\\app.exe", [&](LPWSTR) {
    // The icons are added from another program than the one that owns this window. The dump must
    // name the window's process, which is checked against appPid below.
    app = MakeWindow(u"App");
    return st::PumpUntilQuit();
  });
  ASSERT_NE(app, nullptr);
  HICON copy = nullptr;
  OnPhone([&] {
    HICON mine = ResourceIcon(123);
    ASSERT_TRUE(Notify(NIM_ADD, app, 7, NIF_ICON | NIF_TIP | NIF_MESSAGE, mine, u"Halyard"));
    // The program may destroy its own at once.
    EXPECT_TRUE(DestroyIcon(mine));
    auto icons = shell::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].window, app);
    EXPECT_EQ(icons[0].id, 7u);
    EXPECT_EQ(icons[0].resourceId, 123);
    EXPECT_EQ(icons[0].tip, u"Halyard");
    EXPECT_EQ(icons[0].callbackMessage, static_cast<UINT>(WM_APP + 5));
    copy = icons[0].icon;
    EXPECT_TRUE(gdi::IconPixels(copy, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(kern::OwnerOf(copy), 0u);  // the tray's, not the program's

    // Modify: a new copy, the old one freed; the tip stays unless given.
    HICON next = ResourceIcon(124);
    ASSERT_TRUE(Notify(NIM_MODIFY, app, 7, NIF_ICON, next, nullptr));
    DestroyIcon(next);
    icons = shell::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].resourceId, 124);
    EXPECT_EQ(icons[0].tip, u"Halyard");
    // copy is the handle kept from the add; replacing the picture must free it, or each change
    // would leak an icon.
    EXPECT_EQ(kern::KindOf(copy), kern::Kind::Free);
  });
  // Gives the tray's loop time to take the two posted messages, one for the add and one for the
  // modify.
  kern::RunFor(50);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_LT(told[0], told[1]);
  // The counter has 64 bits and the message carries its low 32, so the same mask is applied before
  // comparing.
  EXPECT_EQ(told[1], static_cast<WPARAM>(shell::TrayChangeCount() & 0xFFFFFFFF));
  std::string dump = shell::DumpTrayJson();
  EXPECT_THAT(dump, HasSubstr("\"id\":7")) << dump;
  EXPECT_THAT(dump, HasSubstr("\"icon\":124")) << dump;
  EXPECT_THAT(dump, HasSubstr("\"tip\":\"Halyard\"")) << dump;
  EXPECT_THAT(dump, HasSubstr("\"process\":" + std::to_string(appPid) + ",")) << dump;

  OnPhone([&] {
    // Window and id name the icon to delete; no flags or other fields are needed.
    ASSERT_TRUE(Notify(NIM_DELETE, app, 7, 0, nullptr, nullptr));
    EXPECT_TRUE(shell::TrayIcons().empty());
  });
  kern::RunFor(50);
  EXPECT_EQ(told.size(), 3u);
  EXPECT_EQ(shell::DumpTrayJson(), "[]");
}

TEST_F(NotifyIcon, RefusesWhatDoesNotFit) {
  OnPhone([&] {
    HWND app = MakeWindow(u"App");
    HICON icon = ResourceIcon(5);
    // The device's record size is accepted too.
    EXPECT_TRUE(Notify(NIM_ADD, app, 1, NIF_ICON, icon, nullptr, 152));
    // Window and id together are the key, so a second add with the same pair is refused and not
    // taken as a change.
    EXPECT_FALSE(Notify(NIM_ADD, app, 1, NIF_ICON, icon, nullptr)) << "already there";
    EXPECT_FALSE(Notify(NIM_MODIFY, app, 2, NIF_TIP, nullptr, u"x")) << "no such icon";
    EXPECT_FALSE(Notify(NIM_DELETE, app, 2, 0, nullptr, nullptr));
    EXPECT_FALSE(Notify(NIM_ADD, app, 3, 0, nullptr, nullptr, 40)) << "a record of another size";
    EXPECT_FALSE(Notify(NIM_ADD, reinterpret_cast<HWND>(0x1234), 3, 0, nullptr, nullptr));
    EXPECT_FALSE(Notify(NIM_ADD, app, 3, NIF_ICON, reinterpret_cast<HICON>(0x5678), nullptr));
    // 7 is none of NIM_ADD, NIM_MODIFY and NIM_DELETE.
    EXPECT_FALSE(Notify(7, app, 1, 0, nullptr, nullptr));
    // Just the first add counts; no refused call may leave a half-made entry behind.
    EXPECT_EQ(shell::TrayIcons().size(), 1u);
  });
}

TEST_F(NotifyIcon, AnEndedProgramsIconsGo) {
  DWORD pid = Start(u"\\Windows\\app.exe", [&](LPWSTR) {
    HWND app = MakeWindow(u"App");
    Notify(NIM_ADD, app, 1, NIF_ICON, ResourceIcon(9), u"one");
    // An icon entry without a picture is kept as well, so two are expected.
    Notify(NIM_ADD, app, 2, NIF_TIP, nullptr, u"two");
    return st::PumpUntilQuit();
  });
  ASSERT_EQ(shell::TrayIcons().size(), 2u);
  // Handle and counter are noted before the program ends, because the list is empty afterwards.
  HICON copy = shell::TrayIcons()[0].icon;
  uint64_t changes = shell::TrayChangeCount();
  // The program is ended without sending NIM_DELETE, so the shell itself has to notice and clear
  // its entries.
  ASSERT_TRUE(kern::EndProcess(pid, 0));
  kern::RunFor(50);
  EXPECT_TRUE(shell::TrayIcons().empty());
  EXPECT_GT(shell::TrayChangeCount(), changes);
  EXPECT_EQ(kern::KindOf(copy), kern::Kind::Free) << "the tray's copy is freed";
}

}  // namespace
