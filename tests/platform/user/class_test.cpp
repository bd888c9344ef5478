// Window classes: per process, with the platform's own seen by all.
#include "user_fixture.h"

namespace {

using ut::Start;

// Runs small programs under the test kernel and checks which window class names they can register,
// look up and use. Each program leaves its results in static variables, which a lambda without
// captures can reach. The test body makes its checks after kern::RunFor has given the programs
// time to run. One test follows a class through its life inside a program; the other uses a class
// registered from outside any program.
TEST_F(UserTest, ClassesBelongToTheirProcess) {
  static ATOM first, again, second;
  static DWORD againError, unregisterError;
  static BOOL unregisterWhileUsed, unregisterAfter, infoOk;
  static WNDCLASSW info;
  Start(u"\\one.exe", [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = TEXT("Shared");
    wc.cbWndExtra = 8;
    first = RegisterClassW(&wc);
    again = RegisterClassW(&wc);
    againError = GetLastError();
    // Registered as Shared but looked up as SHARED, and used as shared in the next call: class
    // names match whatever their case.
    infoOk = GetClassInfoW(nullptr, TEXT("SHARED"), &info);
    HWND w = CreateWindowExW(0, TEXT("shared"), TEXT(""), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                             nullptr, nullptr);
    unregisterWhileUsed = UnregisterClassW(TEXT("Shared"), nullptr);
    // Read before DestroyWindow, since a later call may replace the thread's last error.
    unregisterError = GetLastError();
    DestroyWindow(w);
    unregisterAfter = UnregisterClassW(TEXT("Shared"), nullptr);
    Sleep(100);
    return 0;
  });
  kern::RunFor(10);
  Start(u"\\two.exe", [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = TEXT("Shared");
    second = RegisterClassW(&wc);  // another process: a class of its own
    return 0;
  });
  kern::RunFor(10);
  EXPECT_NE(first, 0);
  EXPECT_EQ(again, 0);
  EXPECT_EQ(againError, ERROR_CLASS_ALREADY_EXISTS);
  EXPECT_TRUE(infoOk);
  EXPECT_EQ(info.cbWndExtra, 8);
  EXPECT_EQ(info.lpfnWndProc, DefWindowProcW);
  EXPECT_FALSE(unregisterWhileUsed);
  EXPECT_EQ(unregisterError, ERROR_CLASS_HAS_WINDOWS);
  EXPECT_TRUE(unregisterAfter);
  EXPECT_NE(second, 0);
}

TEST_F(UserTest, SystemClassesAreSeenByEveryProcessAndUnknownOnesFail) {
  // The non-null start value means a null result later can come only from the failed
  // CreateWindowExW.
  static HWND made = nullptr, unknown = (HWND)1;
  static DWORD unknownError;
  static WCHAR name[32];
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = TEXT("Dialog");
  ASSERT_NE(user::RegisterSystemClass(wc), 0);
  Start(u"\\user.exe", [] {
    made = CreateWindowExW(0, TEXT("dialog"), TEXT(""), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                           nullptr, nullptr);
    // The window was created as dialog, yet the name read back is Dialog, the spelling given at
    // registration.
    GetClassNameW(made, name, 32);
    unknown = CreateWindowExW(0, TEXT("Nope"), TEXT(""), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              nullptr, nullptr);
    unknownError = GetLastError();
    return 0;
  });
  kern::RunFor(10);
  EXPECT_NE(made, nullptr);
  EXPECT_EQ(std::u16string(name), u"Dialog");
  EXPECT_EQ(unknown, nullptr);
  EXPECT_EQ(unknownError, static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

}  // namespace
