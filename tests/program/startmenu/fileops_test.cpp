// The item menu of a walk: copy, cut, paste, delete and pin, with the
// questions and reports they ask and give, and no file ever lost.
#include "files/files.h"
#include "phone/phone.h"
#include "startmenu_fixture.h"

namespace smtest {
namespace {

namespace hs = phone::harness;

// The item menu's items as its digits choose them.
constexpr BYTE kPin = '1', kCopy = '2', kCut = '3', kPaste = '4', kDelete = '5';

class FileOpsTest : public MenuScenario {
 protected:
  void SetUp() override {
    Boot();
    ASSERT_TRUE(hs::FileMkdir(u"\\W\\A"));
    ASSERT_TRUE(hs::FileMkdir(u"\\W\\B"));
    ASSERT_TRUE(hs::FileWrite(u"\\W\\A\\doc.txt", "the first line\r\nthe second line\r\n"));
    ASSERT_TRUE(hs::RegSetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qelvo\\Halyard", u"_CFG_QL0",
                                 u"\\W"));
    before = AllCounts();
    OpenMenu();
    Key(VK_DOWN);
    Key(VK_RETURN, 100);
    ASSERT_TRUE(WaitForList(u"\\W"));
  }
  std::string Text(const std::u16string& path) {
    std::string text;
    bool ok = false;
    phone::OnPhone([&] { ok = files::ReadText(path, &text); });
    return ok ? text : "<none>";
  }
  HWND Box(const char16_t* title) {
    HWND w = nullptr;
    phone::OnPhone([&] { w = FindWindowW(nullptr, title); });
    return w;
  }
  // The item menu, then one of its items.
  void Item(BYTE item, uint32_t waitMs = 500) {
    Key(VK_F2, 400);
    Key(item, waitMs);
  }
  // Into A or B from \W, and back up.
  void Into(const char16_t* name) {
    Key('1');
    if (name[0] == u'B') Key(VK_DOWN);
    Key(VK_RETURN, 100);
    ASSERT_TRUE(WaitForList(std::u16string(u"\\W\\") + name));
  }
  void Up() {
    Key(VK_ESCAPE, 100);
    ASSERT_TRUE(WaitForList(u"\\W"));
  }
  void CloseAndCount() {
    Key(VK_F1, 500);
    Key(VK_ESCAPE, 500);
    Key(VK_ESCAPE, 500);
    hs::Wait(200);
    EXPECT_EQ(AllCounts(), before) << "menus, boxes and lists leave nothing";
  }

  std::vector<int> before;
  const std::string kDoc = "the first line\r\nthe second line\r\n";
};

TEST_F(FileOpsTest, CopyThenPasteInAnotherFolderPastesOnce) {
  Into(u"A");
  Item(kCopy);
  EXPECT_EQ(Clip().operation, CLIP_COPY);
  EXPECT_EQ(std::u16string(Clip().path), u"\\W\\A\\doc.txt");
  Up();
  Into(u"B");
  EXPECT_EQ(List().total, 0);
  // The empty folder's menu offers Paste.
  Key(VK_F2, 400);
  hs::Press(kPaste);
  ASSERT_GE(WaitFor([&] { return Text(u"\\W\\B\\doc.txt") != "<none>"; }, 1000), 0);
  uint64_t pasted = NowMs();
  EXPECT_EQ(Text(u"\\W\\B\\doc.txt"), kDoc);
  EXPECT_EQ(Text(u"\\W\\A\\doc.txt"), kDoc);
  EXPECT_EQ(Clip().operation, CLIP_NONE);
  EXPECT_EQ(Clip().path[0], 0);
  // Listed again after the pause.
  ASSERT_GE(WaitFor([&] { return ListOpen() && List().total == 1; }, 2000), 0);
  EXPECT_GE(NowMs() - pasted, 800u) << "listed again after the pause";
  hs::Wait(400);
  // Paste is grey now: choosing it does nothing, Back dismisses the menu.
  Item(kPaste, 400);
  Key(VK_ESCAPE, 400);
  EXPECT_TRUE(ListOpen());
  EXPECT_EQ(std::u16string(List().path), u"\\W\\B");
  CloseAndCount();
}

TEST_F(FileOpsTest, CutThenPasteMovesTheFile) {
  Into(u"A");
  Item(kCut);
  EXPECT_EQ(Clip().operation, CLIP_CUT);
  Up();
  Into(u"B");
  Item(kPaste, 1500);
  EXPECT_EQ(Text(u"\\W\\B\\doc.txt"), kDoc);
  EXPECT_EQ(Text(u"\\W\\A\\doc.txt"), "<none>");
  EXPECT_EQ(Clip().operation, CLIP_NONE);
  CloseAndCount();
}

TEST_F(FileOpsTest, AnExistingTargetAsksAboutOverwritingAndNoKeepsIt) {
  ASSERT_TRUE(hs::FileWrite(u"\\W\\B\\doc.txt", "older"));
  for (BYTE answer : {VK_F2, VK_F1}) {  // NO, then YES
    Into(u"A");
    Item(kCopy);
    Up();
    Into(u"B");
    Key('1');
    Item(kPaste, 600);
    ASSERT_NE(Box(u"File Already Exist"), nullptr);
    Key(answer, 1500);
    EXPECT_EQ(Box(u"File Already Exist"), nullptr);
    EXPECT_EQ(Clip().operation, CLIP_NONE) << "emptied whatever the answer";
    EXPECT_EQ(Text(u"\\W\\B\\doc.txt"), answer == VK_F2 ? "older" : kDoc);
    EXPECT_EQ(Text(u"\\W\\A\\doc.txt"), kDoc);
    ASSERT_TRUE(ListOpen());
    Up();
  }
  CloseAndCount();
}

// Pasted back into its own folder, a file is its own target: overwriting it
// with itself, or moving it onto itself, never loses it.
TEST_F(FileOpsTest, PastingAFileIntoItsOwnFolderKeepsIt) {
  Into(u"A");
  Item(kCopy);
  Item(kPaste, 600);
  // The device refuses a copy onto the source itself (the copy error); a
  // question to overwrite, answered YES, must keep the file just as well.
  bool asked = Box(u"File Already Exist") != nullptr;
  ASSERT_TRUE(asked || Box(u"Copy File Error!!") != nullptr);
  Key(VK_F1, 1500);  // YES, or OK
  EXPECT_EQ(Text(u"\\W\\A\\doc.txt"), kDoc);
  EXPECT_EQ(Clip().operation, CLIP_NONE);
  ASSERT_GE(WaitFor([&] { return ListOpen() && List().total == 1; }, 2000), 0);
  hs::Wait(400);
  Item(kCut);
  Item(kPaste, 600);
  HWND report = Box(u"Move File Error!!");
  if (report != nullptr) Key(VK_F1, 1500);
  EXPECT_EQ(Text(u"\\W\\A\\doc.txt"), kDoc);
  EXPECT_EQ(Clip().operation, CLIP_NONE);
  ASSERT_GE(WaitFor([&] { return ListOpen() && List().total == 1; }, 2000), 0);
  hs::Wait(400);
  CloseAndCount();
}

TEST_F(FileOpsTest, OtherCopyAndMoveFailuresAreReported) {
  // A folder as the source: ERROR_ACCESS_DENIED, not 183.
  Item(kCopy);  // \W\A itself
  Into(u"B");
  Item(kPaste, 600);
  EXPECT_NE(Box(u"Copy File Error!!"), nullptr);
  Key(VK_F1, 600);
  EXPECT_EQ(Box(u"Copy File Error!!"), nullptr);
  EXPECT_EQ(Clip().operation, CLIP_NONE);
  EXPECT_TRUE(ListOpen());
  Up();
  // A move onto an existing name fails with the move error.
  ASSERT_TRUE(hs::FileWrite(u"\\W\\B\\doc.txt", "older"));
  Into(u"A");
  Item(kCut);
  Up();
  Into(u"B");
  Item(kPaste, 600);
  EXPECT_NE(Box(u"Move File Error!!"), nullptr);
  Key(VK_F1, 600);
  EXPECT_EQ(Text(u"\\W\\B\\doc.txt"), "older");
  EXPECT_EQ(Text(u"\\W\\A\\doc.txt"), kDoc);
  CloseAndCount();
}

TEST_F(FileOpsTest, ACopyIntoAFullDeviceLeavesTheSourceWholeAndReports) {
  Into(u"A");
  Item(kCopy);
  Up();
  Into(u"B");
  phone::OnPhone([] { files::SetCopyFailAfterBytesForTest(10); });
  Item(kPaste, 600);
  phone::OnPhone([] { files::SetCopyFailAfterBytesForTest(-1); });
  EXPECT_NE(Box(u"Copy File Error!!"), nullptr);
  Key(VK_F1, 600);
  EXPECT_EQ(Text(u"\\W\\A\\doc.txt"), kDoc);
  EXPECT_EQ(Text(u"\\W\\B\\doc.txt"), "<none>") << "nothing half-written";
  CloseAndCount();
}

// The same on a device that is really full.
TEST_F(FileOpsTest, ACopyIntoAFullDeviceLeavesTheSourceWhole) {
  Into(u"A");
  Item(kCopy);
  Up();
  Into(u"B");
  phone::OnPhone([] { files::SetCapacityForTest(0); });
  Item(kPaste, 600);
  EXPECT_NE(Box(u"Copy File Error!!"), nullptr);
  Key(VK_F1, 600);
  phone::OnPhone([] { files::SetCapacityForTest(UINT64_MAX); });
  EXPECT_EQ(Text(u"\\W\\A\\doc.txt"), kDoc);
  EXPECT_EQ(Text(u"\\W\\B\\doc.txt"), "<none>");
  CloseAndCount();
}

TEST_F(FileOpsTest, DeleteAsksAndAFolderReportsTheError) {
  Into(u"A");
  Item(kDelete, 600);
  ASSERT_NE(Box(u"Delete File"), nullptr);
  Key(VK_F2, 600);  // NO
  EXPECT_EQ(Text(u"\\W\\A\\doc.txt"), kDoc);
  Item(kDelete, 600);
  Key(VK_F1, 1500);  // YES
  EXPECT_EQ(Text(u"\\W\\A\\doc.txt"), "<none>");
  ASSERT_GE(WaitFor([&] { return ListOpen() && List().total == 0; }, 2000), 0);
  hs::Wait(300);
  Up();
  // \W\A is a folder: DeleteFileW refuses it.
  Key('1');
  Item(kDelete, 600);
  Key(VK_F1, 600);
  EXPECT_NE(Box(u"Delete File Error!!"), nullptr);
  Key(VK_F1, 600);
  EXPECT_TRUE(hs::ExpectFile(u"\\W\\A", true));
  EXPECT_TRUE(ListOpen());
  CloseAndCount();
}

TEST_F(FileOpsTest, PinningEndsTheWalkAndShowsAtTheNextOpening) {
  Into(u"A");
  Key(VK_F2, 400);
  Key(kPin, 300);
  Key('6', 800);  // Launcher #6
  EXPECT_TRUE(hs::ExpectRegString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qelvo\\Halyard", u"_CFG_QL5",
                                  u"\\W\\A\\doc.txt"));
  EXPECT_FALSE(Walking());
  EXPECT_FALSE(MenuOpen());
  EXPECT_TRUE(BarShown()) << "back to the main bar";
  Key(VK_F1, 500);
  ASSERT_TRUE(MenuOpen());
  EXPECT_EQ(std::u16string(Menu().slots[5].path), u"\\W\\A\\doc.txt");
  EXPECT_EQ(std::u16string(Menu().slots[5].displayName), u"doc.txt");
  Key(VK_ESCAPE, 500);
  Key(VK_ESCAPE, 500);
}

TEST_F(FileOpsTest, AFolderPinnedToLauncher3IsWalkedFromItsSlot) {
  Key('1');
  Key(VK_DOWN);  // B
  Key(VK_F2, 400);
  Key(kPin, 300);
  Key('3', 800);
  EXPECT_FALSE(MenuOpen());
  Key(VK_F1, 500);
  ASSERT_TRUE(MenuOpen());
  EXPECT_EQ(Menu().slots[2].isFolder, 1);
  for (int i = 0; i < 4; ++i) Key(VK_UP);
  ASSERT_EQ(Menu().selectedRow, 2);
  Key(VK_RETURN, 100);
  EXPECT_TRUE(WaitForList(u"\\W\\B"));
  Key(VK_F1, 500);
  Key(VK_ESCAPE, 500);
}

}  // namespace
}  // namespace smtest
