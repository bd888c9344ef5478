// The clipboard: one opener at a time, text that outlives its program, and
// the block handed over belonging to the clipboard.
#include "tests/platform/common/phone_fixture.h"

namespace {

class Clipboard : public PhoneTest {
 protected:
  static HLOCAL Block(const std::u16string& s) {
    HLOCAL h = LocalAlloc(LMEM_FIXED, (s.size() + 1) * sizeof(WCHAR));
    s.copy(static_cast<WCHAR*>(h), s.size());
    static_cast<WCHAR*>(h)[s.size()] = 0;
    return h;
  }
};

TEST_F(Clipboard, TextPassesBetweenProgramsAndOutlivesItsWriter) {
  OnPhone([&] {
    DWORD pid = GetCurrentProcessId();
    SIZE_T before = device::LocalBytes(pid);
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HLOCAL block = Block(u"Hello, phone");
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
    // The clipboard took the block.
    EXPECT_EQ(device::LocalBytes(pid), before);
    EXPECT_TRUE(CloseClipboard());
  });
  EXPECT_EQ(user::ClipboardText(), u"Hello, phone");
  std::u16string read;
  BOOL available = FALSE;
  OnPhone([&] {
    available = IsClipboardFormatAvailable(CF_UNICODETEXT);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(h, nullptr);
    read = static_cast<const WCHAR*>(h);
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
    CloseClipboard();
  });
  EXPECT_TRUE(available);
  EXPECT_EQ(read, u"Hello, phone");
}

TEST_F(Clipboard, OneOpenerAtATime) {
  // A program opens the clipboard and keeps it open until told.
  bool release = false;
  Start(u"\\Windows\\holder.exe", [&](LPWSTR) {
    OpenClipboard(nullptr);
    while (!release) Sleep(10);
    CloseClipboard();
    return 0;
  });
  OnPhone([&] {
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Not open by this thread: nothing can be set or read.
    HLOCAL block = Block(u"x");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    LocalFree(block);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
  });
  release = true;
  kern::RunFor(100);
  OnPhone([&] {
    EXPECT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
  });
}

TEST_F(Clipboard, AThreadThatEndsLetsGo) {
  OnPhone([&] { ASSERT_TRUE(OpenClipboard(nullptr)); });  // and ends without closing
  OnPhone([&] {
    EXPECT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(CountClipboardFormats(), 0);
    CloseClipboard();
  });
  EXPECT_EQ(user::ClipboardText(), u"");
}

}  // namespace
