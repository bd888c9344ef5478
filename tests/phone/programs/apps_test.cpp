// Every application: its window and title, its soft-key bar, Back, what it
// frees when it ends and on WM_HIBERNATE; the fixtures Stubborn and Dialogs;
// the dialer handing a call to the phone; File Explorer's folders.
#include "programs_fixture.h"

namespace progtest {
namespace {

struct App {
  const char16_t* path;
  const char16_t* args;
  const char* cls;
  const char* title;
  std::vector<BYTE> close;  // the keys that end it
};

const App kApps[] = {
    {u"\\Windows\\appman.exe", u"", "MSStart", "Start", {VK_ESCAPE}},
    {u"\\Windows\\notes.exe", u"", "Notes", "Notes", {VK_ESCAPE}},
    {u"\\Windows\\iexplore.exe", u":MSPIE", "IExplore", "Internet Explorer", {VK_ESCAPE}},
    {u"\\Windows\\ctlpnl.exe", u"", "Settings", "Settings", {VK_RETURN, VK_ESCAPE, VK_ESCAPE}},
    {u"\\Windows\\fexplore.exe", u"\"\\My Documents\"", "FileExplorer", "File Explorer", {VK_ESCAPE, VK_ESCAPE}},
    {u"\\Windows\\poutlook.exe", u"", "MSContactsUI", "Contacts", {VK_RETURN, VK_ESCAPE, VK_ESCAPE}},
    {u"\\Windows\\cdial.exe", u"5", "MSCDial", "Phone", {VK_ESCAPE, VK_ESCAPE}},
    {u"\\Windows\\calendar.exe", u"", "Calendar", "Calendar", {VK_ESCAPE}},
    {u"\\Windows\\tmail.exe", u"", "tmail", "Messaging", {VK_RETURN, VK_ESCAPE, VK_ESCAPE}},
    {u"\\Windows\\calc.exe", u"", "Calculator", "Calculator", {'7', VK_ESCAPE, VK_ESCAPE}},
    {u"\\Windows\\solitaire.exe", u"", "Solitaire", "Solitaire", {VK_ESCAPE}},
    {u"\\Windows\\stubborn.exe", u"", "Stubborn", "Stubborn", {VK_ESCAPE}},
    {u"\\Windows\\dialogs.exe", u"-dialog", "DialogsBox", "Question", {VK_RETURN, VK_ESCAPE}},
};

int GdiObjects(DWORD pid) {
  int n = 0;
  for (kern::Kind k : {kern::Kind::DC, kern::Kind::Bitmap, kern::Kind::Brush, kern::Kind::Pen,
                       kern::Kind::Font, kern::Kind::Icon, kern::Kind::Region})
    n += kern::ObjectCount(pid, k);
  return n;
}

TEST_F(ProgramsTest, EachApplicationShowsItsWindowAndFreesEverythingWhenClosed) {
  for (const App& app : kApps) {
    SCOPED_TRACE(Utf8(app.path));
    DWORD pid = Start(app.path, app.args);
    HWND fg = GetForegroundWindow();
    EXPECT_EQ(ForegroundClass(), app.cls);
    EXPECT_EQ(Title(fg), app.title);
    EXPECT_EQ(ProcessOf(fg), pid);
    // The application window (the box's owner for Dialogs) owns a visible
    // soft-key bar.
    HWND main = GetWindow(fg, GW_OWNER) ? GetWindow(fg, GW_OWNER) : fg;
    HWND bar = phone::programs::look::SoftKeyBarOf(main);
    EXPECT_TRUE(bar && IsWindowVisible(bar));
    RECT r;
    GetWindowRect(main, &r);
    EXPECT_EQ(r.top, GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_GT(kern::ObjectCount(pid, kern::Kind::Window), 0);
    // Painting again and again makes no GDI objects that stay.
    int gdi = GdiObjects(pid);
    for (int i = 0; i < 3; ++i) {
      InvalidateRect(fg, NULL, TRUE);
      InvalidateRect(bar, NULL, TRUE);
      Run(50);
    }
    EXPECT_EQ(GdiObjects(pid), gdi);
    for (BYTE vk : app.close) Press(vk);
    EXPECT_TRUE(Ended(pid));
    EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Free), 0);
    EXPECT_EQ(device::LocalBytes(pid), 0u);
    EXPECT_EQ(GetForegroundWindow(), home_);
  }
}

TEST_F(ProgramsTest, TheOthersGiveTheirMemoryBackOnHibernate) {
  const char16_t* others[] = {u"\\Windows\\calendar.exe", u"\\Windows\\tmail.exe", u"\\Windows\\calc.exe",
                              u"\\Windows\\solitaire.exe"};
  for (const char16_t* path : others) {
    SCOPED_TRACE(Utf8(path));
    DWORD pid = Start(path);
    SIZE_T held = device::LocalBytes(pid);
    EXPECT_GE(held, 32u * 1024);
    DWORD availBefore = device::AvailPhys();
    HWND main = GetForegroundWindow();
    kern::Post([main] { PostMessageW(main, WM_HIBERNATE, 0, 0); });
    Run(100);
    EXPECT_LE(device::LocalBytes(pid), held - 32 * 1024);
    EXPECT_GT(device::AvailPhys(), availBefore);
    // A second request finds nothing more to give and does no harm.
    kern::Post([main] { PostMessageW(main, WM_HIBERNATE, 0, 0); });
    Run(100);
    EXPECT_TRUE(kern::ProcessAlive(pid));
    Press(VK_ESCAPE);
    EXPECT_TRUE(Ended(pid));
  }
}

TEST_F(ProgramsTest, StubbornIgnoresWmClose) {
  DWORD pid = Start(u"\\Windows\\stubborn.exe");
  HWND w = Find(u"Stubborn");
  ASSERT_TRUE(w);
  kern::Post([w] { PostMessageW(w, WM_CLOSE, 0, 0); });
  Run(200);
  OnPhoneThread([w] { SendMessageW(w, WM_CLOSE, 0, 0); });
  Run(200);
  EXPECT_TRUE(IsWindow(w));
  EXPECT_TRUE(kern::ProcessAlive(pid));
  EXPECT_EQ(GetForegroundWindow(), w);
}

TEST_F(ProgramsTest, DialogsShowsItsOwnedBoxInFront) {
  DWORD pid = Start(u"\\Windows\\dialogs.exe", u"-dialog");
  HWND main = Find(u"Dialogs");
  HWND box = Find(u"DialogsBox");
  ASSERT_TRUE(main);
  ASSERT_TRUE(box);
  EXPECT_EQ(GetForegroundWindow(), box);
  EXPECT_EQ(GetWindow(box, GW_OWNER), main);
  EXPECT_EQ(GetParent(box), main);
  EXPECT_EQ(ProcessOf(box), pid);
  // The box closes and the program is in front; its left soft key shows the
  // box again.
  Press(VK_RETURN);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(GetForegroundWindow(), main);
  Press(VK_TSOFT1);
  EXPECT_EQ(ForegroundClass(), "DialogsBox");
}

TEST_F(ProgramsTest, DialogsWithoutTheOptionShowsNoBox) {
  Start(u"\\Windows\\dialogs.exe");
  EXPECT_EQ(ForegroundClass(), "Dialogs");
  EXPECT_FALSE(Find(u"DialogsBox"));
}

TEST_F(ProgramsTest, TheDialerCallsThroughThePhoneApplication) {
  DWORD pid = Start(u"\\Windows\\cdial.exe", u"5");
  EXPECT_EQ(ForegroundClass(), "MSCDial");
  Press('5');
  Press('0');
  Press(VK_ESCAPE);  // deletes the 0
  Press(VK_TSTAR);
  Press('1');
  Press(VK_TTALK);
  EXPECT_TRUE(Ended(pid));
  EXPECT_EQ(Title(phone_), "call 55*1");
  EXPECT_EQ(GetForegroundWindow(), phone_);
}

TEST_F(ProgramsTest, ASecondDialerStartAddsItsDigits) {
  DWORD first = Start(u"\\Windows\\cdial.exe", u"1");
  DWORD second = Start(u"\\Windows\\cdial.exe", u"2");
  EXPECT_TRUE(Ended(second));
  EXPECT_TRUE(kern::ProcessAlive(first));
  Press(VK_TTALK);
  EXPECT_EQ(Title(phone_), "call 12");
}

TEST_F(ProgramsTest, AContactCardOpensAndCalls) {
  Start(u"\\Windows\\poutlook.exe");
  Press(VK_DOWN);
  Press(VK_RETURN);
  HWND card = GetForegroundWindow();
  EXPECT_EQ(ClassOf(card), u"CONTACTS_SUMMARY_CARD");
  EXPECT_EQ(GetWindow(card, GW_OWNER), Find(u"MSContactsUI"));
  EXPECT_EQ(Title(card), "Ben Carter");
  Press(VK_TTALK);
  EXPECT_EQ(Title(phone_), "call 5550101");
}

TEST_F(ProgramsTest, FileExplorerWalksFoldersAndOpensFiles) {
  DWORD pid = Start(u"\\Windows\\fexplore.exe", u"\"\\My Documents\"");
  // Folders first: Personal, then Notes.txt, Plan.txt.
  Press(VK_RETURN);  // into Personal
  Press(VK_RETURN);  // Diary.txt opens in Notes
  EXPECT_EQ(ForegroundClass(), "Notes");
  EXPECT_EQ(EditTextOf(u"Notes"), u"Dear diary");
  Press(VK_TSOFT2);  // Notes' menu: Close (Back would delete a character)
  Press('8');
  EXPECT_EQ(ForegroundClass(), "FileExplorer");
  Press(VK_ESCAPE);  // up to \My Documents, on Personal
  Press(VK_DOWN);
  Press(VK_DOWN);
  Press(VK_RETURN);  // Plan.txt
  EXPECT_EQ(EditTextOf(u"Notes"), u"Plan");
  Press(VK_TSOFT2);  // Close
  Press('8');
  EXPECT_EQ(ForegroundClass(), "FileExplorer");
  Press(VK_ESCAPE);  // up to the root
  Press(VK_ESCAPE);  // and closed
  EXPECT_TRUE(Ended(pid));
}

TEST_F(ProgramsTest, TheBrowserShowsTheAddressOfAUrlFile) {
  ASSERT_TRUE(files::WriteText(u"\\My Documents\\News.url", "[InternetShortcut]\r\nURL=http://news.example/\r\n"));
  DWORD pid = Start(u"\\Windows\\iexplore.exe", u"\"\\My Documents\\News.url\"");
  EXPECT_EQ(ForegroundClass(), "IExplore");
  // A second start hands its address over and ends.
  DWORD second = Start(u"\\Windows\\iexplore.exe", u":MSPIE");
  EXPECT_TRUE(Ended(second));
  EXPECT_TRUE(kern::ProcessAlive(pid));
  EXPECT_EQ(Running(u"\\Windows\\iexplore.exe"), 1);
}

}  // namespace
}  // namespace progtest
