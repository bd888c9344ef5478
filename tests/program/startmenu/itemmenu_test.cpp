// The item menu's questions and reports word for word: a stand-in for the
// message box records what the menu asks and answers as the test says.
// Bodies run in a process of their own with what a dispatch sets up; the
// host chooses the menu item with its digit.
#include <deque>

#include "files/files.h"
#include "startmenu_fixture.h"
#include "tests/program/plugins/program_fixture.h"

// ---- LOCAL STAND-IN for the message box ----------------------------------
// Defined here, it keeps the library's box out of this program's link.
namespace smtest {
// Runs the item menu in a phone process and checks the words of its message boxes, its result, the
// clipboard and the files. A test fills g_answers and calls Run, which presses the item's digit.
// Each box the menu then asks for lands in ShowMessageBox, which appends a Box to g_boxes and
// hands back the next answer. Both lists are globals shared by the host and the process, so they
// must be emptied between runs.
struct Box {
  std::u16string title, text, first, second;
};
std::vector<Box> g_boxes;
// Taken from the front, one for each box in the order shown. A box beyond the last answer is still
// recorded and gets ANSWER_NONE.
std::deque<int> g_answers;
}  // namespace smtest

int ShowMessageBox(HWND owner, LPCWSTR title, LPCWSTR text, LPCWSTR first, LPCWSTR second,
                   BOOL firstIsDefault, int seconds) {
  // A null button label is stored as an empty string, since a std::u16string cannot be built from
  // null; a box with only OK therefore has an empty second. Title and text must not be null. The
  // owner, default button and timeout are not recorded.
  smtest::g_boxes.push_back({title, text, first ? first : u"", second ? second : u""});
  int answer = ANSWER_NONE;
  if (!smtest::g_answers.empty()) {
    answer = smtest::g_answers.front();
    smtest::g_answers.pop_front();
  }
  return answer;
}

namespace smtest {
namespace {

class ItemMenuTest : public ModelTest {
 protected:
  void TearDown() override {
    g_boxes.clear();
    g_answers.clear();
    ModelTest::TearDown();
  }
  // ShowItemMenu(path) in the folder being listed, with the clipboard as
  // given; the host chooses the item by its digit.
  int Run(const std::u16string& folder, const std::u16string& path, BYTE item,
          FileClipboardRecord clip = {{0}, CLIP_NONE}, FileClipboardRecord* after = nullptr) {
    // Stays -1 if the menu never returns. The body captures these locals by reference, so it has
    // to finish before Run does.
    int result = -1;
    Start([&] {
      plugtest::SetUpDispatch();
      ShowBarWindow();  // a window in front owns the menu
      DrawSurface bar{};
      CreateDrawSurface(ScreenDC, ScreenMetrics.screenWidth, ScreenMetrics.barHeight, &bar);
      BrowseState walk{};
      walk.barSurface = &bar;
      walk.active = 1;
      CopyText(walk.currentPath, MAX_PATH, folder.c_str());
      // The global points at a local of this body, so it is set back to null before the body ends
      // and before the bar surface is deleted.
      CurrentBrowse = &walk;
      FileClipboard = clip;
      GrabKeys();
      result = ShowItemMenu(path.c_str());
      ReleaseKeys();
      // Copied out before the dispatch is torn down, so the caller sees the clipboard as the menu
      // left it.
      if (after) *after = FileClipboard;
      CurrentBrowse = nullptr;
      DeleteDrawSurface(&bar);
      plugtest::TearDownDispatch();
    });
    // Gives the menu half a second to come up before its digit is pressed. The base class is named
    // because this Run hides the one that lets time pass.
    BarePhoneTest::Run(500);
    KeyDown(item);
    BarePhoneTest::Run(60);
    KeyUp(item);
    // EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(RunUntilDone());
    return result;
  }
  std::string Text(const std::u16string& path) {
    std::string t;
    return files::ReadText(path, &t) ? t : "<none>";
  }
};

constexpr BYTE kPaste = '4', kDelete = '5';

TEST_F(ItemMenuTest, DeleteAsksAboutTheNameWithoutItsFolder) {
  Boot();
  Folder(u"\\Storage Card");
  File(u"\\Storage Card\\Notes.txt", "notes");
  g_answers = {ANSWER_SECOND};
  EXPECT_EQ(Run(u"\\Storage Card", u"\\Storage Card\\Notes.txt", kDelete), ITEM_NONE);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].title, u"Delete File");
  EXPECT_EQ(g_boxes[0].text, u"Are you sure you want to delete 'Notes.txt' ?");
  EXPECT_EQ(g_boxes[0].first, u"YES");
  EXPECT_EQ(g_boxes[0].second, u"NO");
  EXPECT_EQ(Text(u"\\Storage Card\\Notes.txt"), "notes");

  // Without this the first question would still be counted. The single box afterwards shows that a
  // successful delete asks but reports nothing.
  g_boxes.clear();
  g_answers = {ANSWER_FIRST};
  EXPECT_EQ(Run(u"\\Storage Card", u"\\Storage Card\\Notes.txt", kDelete), ITEM_REFRESH);
  EXPECT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(Text(u"\\Storage Card\\Notes.txt"), "<none>");
}

TEST_F(ItemMenuTest, ReportsAndQuestionsWordForWord) {
  Boot();
  Folder(u"\\A\\Sub");
  Folder(u"\\B");
  File(u"\\A\\doc.txt", "new");
  File(u"\\B\\doc.txt", "old");
  // answers holds one entry for each expected box: deleting a folder needs two, for the question
  // and then the error report.
  struct Case {
    const char* what;
    std::u16string folder, path;
    BYTE item;
    FileClipboardRecord clip;
    std::deque<int> answers;
    int result;
    std::vector<Box> boxes;
  } cases[] = {
      {"delete a folder", u"\\A", u"\\A\\Sub", kDelete, {{0}, CLIP_NONE}, {ANSWER_FIRST, ANSWER_FIRST},
       ITEM_NONE,
       {{u"Delete File", u"Are you sure you want to delete 'Sub' ?", u"YES", u"NO"},
        {u"Delete File Error!!", u"Delete file unsucessfull...", u"OK", u""}}},
      {"copy onto an existing name, NO", u"\\B", u"\\B\\doc.txt", kPaste,
       {u"\\A\\doc.txt", CLIP_COPY}, {ANSWER_SECOND}, ITEM_NONE,
       {{u"File Already Exist", u"Do you want to overwrite the file?", u"YES", u"NO"}}},
      {"copy of a folder", u"\\B", u"\\B\\doc.txt", kPaste, {u"\\A\\Sub", CLIP_COPY},
       {ANSWER_FIRST}, ITEM_NONE,
       {{u"Copy File Error!!", u"Copy file unsucessfull...", u"OK", u""}}},
      {"move onto an existing name", u"\\B", u"\\B\\doc.txt", kPaste,
       {u"\\A\\doc.txt", CLIP_CUT}, {ANSWER_FIRST}, ITEM_NONE,
       {{u"Move File Error!!", u"Move file unsucessfull...", u"OK", u""}}},
      {"paste in an empty folder", u"\\A\\Sub", u"", kPaste, {u"\\A\\doc.txt", CLIP_COPY}, {},
       ITEM_REFRESH, {}},
  };
  // The cases share one phone and its files, so their order matters. The first four are refused or
  // fail and change nothing; only the last creates a file.
  for (Case& c : cases) {
    g_boxes.clear();
    g_answers = c.answers;
    FileClipboardRecord after{};
    EXPECT_EQ(Run(c.folder, c.path, c.item, c.clip, &after), c.result) << c.what;
    // Fatal, because the loop below indexes g_boxes by the expected count.
    ASSERT_EQ(g_boxes.size(), c.boxes.size()) << c.what;
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(g_boxes[i].title, c.boxes[i].title) << c.what;
      EXPECT_EQ(g_boxes[i].text, c.boxes[i].text) << c.what;
      EXPECT_EQ(g_boxes[i].first, c.boxes[i].first) << c.what;
      EXPECT_EQ(g_boxes[i].second, c.boxes[i].second) << c.what;
    }
    // A paste empties the clipboard whether it succeeds, fails or is answered NO.
    EXPECT_EQ(after.operation, CLIP_NONE) << c.what;
    EXPECT_EQ(after.path[0], 0) << c.what;
  }
  EXPECT_EQ(Text(u"\\B\\doc.txt"), "old");
  EXPECT_EQ(Text(u"\\A\\doc.txt"), "new");
  EXPECT_EQ(Text(u"\\A\\Sub\\doc.txt"), "new");
}

}  // namespace
}  // namespace smtest
