// Windows: creation, destruction, the tree, enumeration and the process end.
#include "user/wm.h"
#include "user_fixture.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

using ut::Log;
using ut::Make;
using ut::Start;

TEST_F(UserTest, CreationSendsOnlyNcCreateAndCreateWithTheTitleAlreadySet) {
  static HWND w;
  static std::u16string titleAtNcCreate;
  static CREATESTRUCTW cs;
  ut::ProcHook() = [](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_NCCREATE) {
      WCHAR buf[32];
      GetWindowTextW(h, buf, 32);
      titleAtNcCreate = buf;
      // The structure is copied because the pointer is good only while the message is handled. Its
      // string pointers should not be followed later.
      cs = *reinterpret_cast<CREATESTRUCTW*>(l);
    }
    return std::nullopt;
  };
  Start(u"\\create.exe", [] {
    ut::RegisterLogClass();
    // The class was registered as "T", so the lookup by "t" also shows that class names ignore
    // case.
    w = CreateWindowExW(0, TEXT("t"), TEXT("Hello"), WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr,
                        reinterpret_cast<LPVOID>(0x1234));
    return 0;
  });
  kern::RunFor(10);
  ASSERT_NE(w, nullptr);
  // The list is exact: no size, move or show message comes with creation, and the end of the
  // process adds no WM_DESTROY.
  EXPECT_EQ(ut::MessagesOf(w), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
  EXPECT_EQ(titleAtNcCreate, u"Hello");
  EXPECT_EQ(cs.lpCreateParams, reinterpret_cast<LPVOID>(0x1234));
  // Application windows cover the screen below the tray by default.
  EXPECT_EQ(cs.x, 0);
  EXPECT_EQ(cs.y, 26);
  EXPECT_EQ(cs.cx, 240);
  EXPECT_EQ(cs.cy, 320 - 26);
}

TEST_F(UserTest, CreationAbortsOnNcCreateZeroOrCreateMinusOne) {
  // Starts as a non-null marker, so the nullptr checks prove that Make returned null and not that
  // it was never called.
  static HWND a = (HWND)1, b = (HWND)1;
  static int windowsLeft = -1;
  static std::vector<UINT> seen;
  // Statics outlive one run of the test, so a repeated run would otherwise append to the old list.
  seen.clear();
  ut::ProcHook() = [](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    WCHAR t[8] = {};
    GetWindowTextW(h, t, 8);
    // The first letter of the title picks the step that refuses: "N" answers 0 to WM_NCCREATE, "C"
    // answers -1 to WM_CREATE.
    if (t[0] == u'N' && m == WM_NCCREATE) return 0;
    if (t[0] == u'C' && m == WM_CREATE) return -1;
    return std::nullopt;
  };
  DWORD pid = Start(u"\\abort.exe", [] {
    ut::RegisterLogClass();
    a = Make(TEXT("N"), WS_POPUP | WS_VISIBLE);
    b = Make(TEXT("C"), WS_POPUP | WS_VISIBLE);
    // Counted while the process still runs, because its end would remove leftover windows and hide
    // a failed cleanup.
    windowsLeft = kern::ObjectCount(kern::CurrentProcess(), kern::Kind::Window);
    for (const ut::Event& e : Log()) seen.push_back(e.msg);
    return 0;
  });
  kern::RunFor(10);
  (void)pid;
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(windowsLeft, 0);
  // A window refused at WM_NCCREATE gets only WM_NCDESTROY. One refused at WM_CREATE goes through
  // the whole destruction, WM_DESTROY first.
  EXPECT_EQ(seen, (std::vector<UINT>{WM_NCCREATE, WM_NCDESTROY,  // NCCREATE said no
                                     WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(UserTest, DestroyingAWindowDestroysWhatItOwnsAndContainsFirst) {
  static HWND parent, child, owned, grandchild;
  Start(u"\\tree.exe", [] {
    ut::RegisterLogClass();
    parent = Make(TEXT("P"), WS_POPUP);
    child = Make(TEXT("C"), WS_CHILD, {0, 0, 10, 10}, parent);
    grandchild = Make(TEXT("G"), WS_CHILD, {0, 0, 5, 5}, child);
    owned = Make(TEXT("O"), WS_POPUP, {0, 0, 10, 10}, child);  // owned by child's top-level
    // Drops the creation messages, so the log holds only what DestroyWindow causes.
    Log().clear();
    DestroyWindow(parent);
    return 0;
  });
  kern::RunFor(10);
  std::vector<std::pair<HWND, UINT>> got;
  for (const ut::Event& e : Log())
    if (e.msg == WM_DESTROY || e.msg == WM_NCDESTROY) got.emplace_back(e.hwnd, e.msg);
  // Owned windows go first, then the children from the deepest up. Each window gets its
  // WM_NCDESTROY before the next one gets WM_DESTROY, so a parent is still there while its
  // children go.
  std::vector<std::pair<HWND, UINT>> want = {
      {owned, WM_DESTROY},      {owned, WM_NCDESTROY},      {grandchild, WM_DESTROY},
      {grandchild, WM_NCDESTROY}, {child, WM_DESTROY},      {child, WM_NCDESTROY},
      {parent, WM_DESTROY},     {parent, WM_NCDESTROY}};
  EXPECT_EQ(got, want);
  for (HWND h : {parent, child, grandchild, owned}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(UserTest, ParentsOwnersAndTheWindowTree) {
  static HWND top, child, owned;
  static HWND parentOfTop, parentOfChild, parentOfOwned, ownerOfOwned, firstChild;
  static BOOL isChild, notChild;
  Start(u"\\family.exe", [] {
    ut::RegisterLogClass();
    top = Make(TEXT("Top"), WS_POPUP);
    child = Make(TEXT("Child"), WS_CHILD, {5, 6, 20, 20}, top);
    // The parent given is a child window, but the owner becomes its top-level window, so GetParent
    // and GW_OWNER both report `top`.
    owned = Make(TEXT("Owned"), WS_POPUP, {0, 0, 10, 10}, child);
    parentOfTop = GetParent(top);
    parentOfChild = GetParent(child);
    parentOfOwned = GetParent(owned);  // as on CE: the owner
    ownerOfOwned = GetWindow(owned, GW_OWNER);
    firstChild = GetWindow(top, GW_CHILD);
    isChild = IsChild(top, child);
    // Owning is not containing: the popup belongs to `top` yet is no child of it.
    notChild = IsChild(top, owned);
    return 0;
  });
  kern::RunFor(10);
  EXPECT_EQ(parentOfTop, nullptr);
  EXPECT_EQ(parentOfChild, top);
  EXPECT_EQ(parentOfOwned, top);
  EXPECT_EQ(ownerOfOwned, top);
  EXPECT_EQ(firstChild, child);
  EXPECT_TRUE(isChild);
  EXPECT_FALSE(notChild);
}

TEST_F(UserTest, EnumWindowsListsEveryTopLevelWindowFromASnapshot) {
  static HWND normalA, normalB, topmost, hidden;
  static std::vector<HWND> listed;
  static std::vector<DWORD> threads;
  listed.clear();
  threads.clear();
  Start(u"\\enum.exe", [] {
    ut::RegisterLogClass();
    hidden = Make(TEXT("Hidden"), WS_POPUP);
    normalA = Make(TEXT("A"), WS_POPUP | WS_VISIBLE);
    topmost = Make(TEXT("Top"), WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}, nullptr, WS_EX_TOPMOST);
    normalB = Make(TEXT("B"), WS_POPUP | WS_VISIBLE);
    Make(TEXT("C"), WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, normalB);  // children are not listed
    EnumWindows(
        [](HWND h, LPARAM) -> BOOL {
          listed.push_back(h);
          // The topmost window is listed first, so normalA is gone before its own turn comes. It
          // is still reported because the list was taken beforehand.
          if (h == topmost) DestroyWindow(normalA);  // gone meanwhile: still reported
          threads.push_back(GetWindowThreadProcessId(h, nullptr));
          return TRUE;
        },
        0);
    return 0;
  });
  kern::RunFor(10);
  // The topmost window leads, then the others from the newest to the oldest, hidden ones included.
  // normalA is therefore entry 2, which the thread checks below rely on.
  EXPECT_EQ(listed, (std::vector<HWND>{topmost, normalB, normalA, hidden}));
  ASSERT_EQ(threads.size(), 4u);
  EXPECT_NE(threads[2], 0u);  // the destroyed one still names its thread
  EXPECT_EQ(threads[2], threads[0]);
}

TEST_F(UserTest, FindWindowComparesClassAndTitleWithoutRegardToCase) {
  static HWND w, a, byClass, byTitle, byBoth, wrong, accented;
  Start(u"\\find.exe", [] {
    ut::RegisterLogClass(TEXT("QELVO_Halyard"));
    w = Make(TEXT("Start"), WS_POPUP, {0, 0, 1, 1}, nullptr, 0, TEXT("QELVO_Halyard"));
    // The title has accented letters and is looked up below with the case of each letter swapped,
    // so folding ASCII alone would not find it.
    a = Make(u"\u00c9t\u00e9", WS_POPUP, {0, 0, 1, 1}, nullptr, 0, TEXT("QELVO_Halyard"));
    byClass = FindWindowW(TEXT("qelvo_HALYARD"), nullptr);
    byTitle = FindWindowW(nullptr, TEXT("START"));
    byBoth = FindWindowW(TEXT("QELVO_HALYARD"), TEXT("start"));
    wrong = FindWindowW(TEXT("QELVO_HALYARD"), TEXT("Stop"));
    accented = FindWindowW(nullptr, u"\u00e9T\u00c9");
    // Keeps the windows alive for the FindTopLevel call that the test makes after the run.
    ut::PumpFor(1000);
    return 0;
  });
  kern::RunFor(10);
  EXPECT_EQ(byClass, a);  // the first in Z order
  EXPECT_EQ(byTitle, w);
  EXPECT_EQ(byBoth, w);
  EXPECT_EQ(wrong, nullptr);
  EXPECT_EQ(accented, a);
  EXPECT_EQ(user::FindTopLevel(u"qelvo_halyard", u"START"), w);
}

TEST_F(UserTest, WindowFieldsAndExtraBytesAreBoundsChecked) {
  static LONG style, userData, extraOk, extraBad;
  static DWORD badError;
  static LONG_PTR ptr;
  Start(u"\\fields.exe", [] {
    ut::RegisterLogClass();
    HWND w = Make(TEXT("W"), WS_POPUP);
    SetWindowLongW(w, GWL_USERDATA, 77);
    // The class has 16 extra bytes, so eight bytes at offset 8 just fit and leave the LONG at
    // offset 0 alone. The value needs more than 32 bits, so a truncated store would show.
    SetWindowLongPtrW(w, 8, static_cast<LONG_PTR>(0x123456789abcLL));
    SetWindowLongW(w, 0, 5);
    style = GetWindowLongW(w, GWL_STYLE);
    userData = GetWindowLongW(w, GWL_USERDATA);
    extraOk = GetWindowLongW(w, 0);
    ptr = GetWindowLongPtrW(w, 8);
    // 0 is also a valid field value; only a last error cleared beforehand tells a failed read from
    // a stored 0.
    SetLastError(0);
    extraBad = GetWindowLongW(w, 14);  // 14 + 4 > 16 bytes
    badError = GetLastError();
    return 0;
  });
  kern::RunFor(10);
  EXPECT_EQ(static_cast<DWORD>(style), static_cast<DWORD>(WS_POPUP));
  EXPECT_EQ(userData, 77);
  EXPECT_EQ(extraOk, 5);
  EXPECT_EQ(ptr, static_cast<LONG_PTR>(0x123456789abcLL));
  EXPECT_EQ(extraBad, 0);
  EXPECT_EQ(badError, ERROR_INVALID_INDEX);
}

TEST_F(UserTest, AnEndedProcessLeavesNoWindowsAndItsHandlesStayDead) {
  static HWND w, child;
  DWORD pid = Start(u"\\leaver.exe", [] {
    ut::RegisterLogClass();
    w = Make(TEXT("W"), WS_POPUP | WS_VISIBLE);
    child = Make(TEXT("C"), WS_CHILD | WS_VISIBLE, {0, 0, 5, 5}, w);
    Make(TEXT("Hidden"), WS_POPUP);
    CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
          // This window belongs to a second thread that would pump far longer than the test runs.
          // It must vanish when the main body returns, although its own thread has not finished.
          Make(TEXT("ThreadWindow"), WS_POPUP | WS_VISIBLE);
          ut::PumpFor(100000);
          return 0;
        },
        nullptr, 0, nullptr);
    ut::PumpFor(100);
    return 0;
  });
  kern::RunFor(50);
  // W, its child, the hidden window and the one of the second thread. The body pumps for 100 ms,
  // so at 50 ms all four exist, and after 200 ms more the process has ended.
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Window), 4);
  kern::RunFor(200);
  EXPECT_FALSE(kern::ProcessAlive(pid));
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Window), 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(user::FindTopLevel(u"T", u"ThreadWindow"), nullptr);
  EXPECT_EQ(user::DumpWindowsJson(), "[]");
  // Nothing is sent to the threads of an ended process.
  EXPECT_EQ(ut::CountOf(w, WM_DESTROY), 0);
}

TEST_F(UserTest, AProcessEndedInsideWM_DESTROYStillLeavesNoWindows) {
  static HWND w;
  ut::ProcHook() = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Holds the thread inside WM_DESTROY far beyond the 100 ms run, so EndProcess strikes with the
    // window half destroyed.
    if (h == w && m == WM_DESTROY) Sleep(10000);
    return std::nullopt;
  };
  DWORD pid = Start(u"\\slow.exe", [] {
    ut::RegisterLogClass();
    w = Make(TEXT("W"), WS_POPUP | WS_VISIBLE);
    Make(TEXT("C"), WS_CHILD | WS_VISIBLE, {0, 0, 5, 5}, w);
    DestroyWindow(w);
    return 0;
  });
  kern::RunFor(100);
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Window), 1);  // the child went first
  kern::EndProcess(pid, 1);
  kern::RunFor(100);
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Window), 0);
  EXPECT_FALSE(IsWindow(w));
  // The foreground must not go on naming a window whose process was ended in the middle of its
  // destruction.
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_TRUE(user::WindowManager().windows.empty());  // no record left behind either
}

TEST_F(UserTest, TheWindowDumpListsWindowsInZOrder) {
  Start(u"\\dump.exe", [] {
    ut::RegisterLogClass();
    HWND a = Make(TEXT("Back"), WS_POPUP | WS_VISIBLE, {0, 26, 240, 320});
    // Owned by the back window and therefore above it, although never shown. The quote in the
    // title has to come out escaped in the JSON.
    Make(u"Fr\"ont", WS_POPUP, {1, 2, 3, 4}, a);
    ut::PumpFor(10000);
    return 0;
  });
  kern::RunFor(10);
  std::string json = user::DumpWindowsJson();
  size_t front = json.find("\"title\":\"Fr\\\"ont\"");
  size_t back = json.find("\"title\":\"Back\"");
  ASSERT_NE(front, std::string::npos) << json;
  ASSERT_NE(back, std::string::npos) << json;
  // The dump runs from the front to the back, so a smaller offset in the text means higher in the
  // Z order.
  EXPECT_LT(front, back);
  // The four numbers are edges, not a position and a size: this window is 2 wide and 2 high.
  EXPECT_THAT(json, HasSubstr("\"rect\":[1,2,3,4],\"visible\":false")) << json;
}

}  // namespace
