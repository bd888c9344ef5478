// Reading a folder into a list: what is left out, the order, the caps, the
// entry selected on the way back up; entry, parent and file-name paths.
#include <algorithm>

#include "files/files.h"
#include "startmenu_fixture.h"

namespace smtest {
namespace {

using Names = std::vector<std::u16string>;

// Compared by character code, "Beta" and "Zeta" would both come before "alpha", because capitals
// have lower codes. The expected order therefore only comes out when case is ignored.
TEST_F(ModelTest, FilesSortWithoutRegardToCase) {
  Boot();
  Folder(u"\\F");
  for (const char16_t* n : {u"Zeta", u"alpha", u"Beta"}) File(std::u16string(u"\\F\\") + n);
  Listed got;
  RunOnPhone([&] { got = ListFolder(u"\\F"); });
  EXPECT_EQ(got.names, (Names{u"alpha", u"Beta", u"Zeta"}));
}

TEST_F(ModelTest, NamesEqualWithoutCaseKeepTheirEnumerationOrder) {
  Boot();
  Folder(u"\\F");
  File(u"\\F\\b");
  HostFile(u"\\F", "Notes");
  HostFile(u"\\F", "NOTES");
  File(u"\\F\\a");
  // The test does not know which of the two names the phone hands out first. It enumerates the
  // folder itself and expects the listing to keep that same order.
  Names raw;
  Listed got;
  RunOnPhone([&] {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(u"\\F\\*", &found);
    // A failed ASSERT here leaves only the lambda, not the test. The raw list then stays empty and
    // the size check after the run stops the test before raw[0] is read.
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
      if (_wcsicmp(found.cFileName, u"notes") == 0) raw.push_back(found.cFileName);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    got = ListFolder(u"\\F");
  });
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(got.names, (Names{u"a", u"b", raw[0], raw[1]}));
}

TEST_F(ModelTest, FoldersComeFirstAndEachKindIsCappedAt512) {
  Boot();
  Folder(u"\\F");
  // Folders and files interleaved, so that the files read after the folder
  // cap was reached still count.
  for (int i = 0; i < 600; ++i) {
    char16_t name[16];
    // Writes i as three digits, last digit first: 59 puts '9' in name[2], '5' in name[1] and '0'
    // in name[0], giving "059". The leading zeros make text order equal to number order.
    for (int k = 0, v = i; k < 3; ++k, v /= 10) name[2 - k] = u'0' + v % 10;
    name[3] = 0;
    Folder(std::u16string(u"\\F\\d") + name);
    // True for 59, 119 and so on up to 599, so ten files in all. The last two, 539 and 599, are
    // made after folder number 512.
    if (i % 60 == 59) File(std::u16string(u"\\F\\f") + name);
  }
  Listed got;
  RunOnPhone([&] { got = ListFolder(u"\\F"); });
  EXPECT_EQ(got.folders, 512);
  EXPECT_EQ(got.files, 10);
  ASSERT_EQ(got.names.size(), 522u);
  EXPECT_EQ(got.names[0], u"d000");
  EXPECT_EQ(got.names[511], u"d511");
  // Files follow the folders in one index range, so with 512 folders the first file is entry 512
  // and the tenth is entry 521.
  EXPECT_EQ(got.names[512], u"f059");
  EXPECT_EQ(got.names[521], u"f599");
}

TEST_F(ModelTest, HiddenAloneIsLeftOutAndIconLinksAreNeverListed) {
  Boot();
  Folder(u"\\F");
  // 0x2 is hidden alone, 0x3 is hidden and read-only, and 0x12 is a hidden directory. Only the
  // first is expected to be missing, so a listing that tested just the hidden bit would fail here.
  File(u"\\F\\hidden.txt", "x", 0x2);
  File(u"\\F\\hiddenro.txt", "x", 0x3);
  Folder(u"\\F\\HiddenFolder");
  ASSERT_TRUE(files::SetAttributes(u"\\F\\HiddenFolder", 0x12));
  File(u"\\F\\ICON.LNK");
  Folder(u"\\F\\sub");
  File(u"\\F\\sub\\Icon.lnk");
  Folder(u"\\G\\icon.lnk");
  File(u"\\F\\plain.txt");
  Listed got, sub, folder;
  RunOnPhone([&] {
    got = ListFolder(u"\\F");
    sub = ListFolder(u"\\F\\sub");
    folder = ListFolder(u"\\G");
  });
  EXPECT_EQ(got.names, (Names{u"HiddenFolder", u"sub", u"hiddenro.txt", u"plain.txt"}));
  EXPECT_EQ(got.folders, 2);
  EXPECT_TRUE(sub.names.empty());
  EXPECT_EQ(folder.names, (Names{u"icon.lnk"})) << "a folder of that name is listed";
}

TEST_F(ModelTest, AFolderThatCannotBeReadListsEmpty) {
  Boot();
  // With its backslash this path has 301 characters, more than the 260 of MAX_PATH.
  std::u16string deep(300, u'a');
  Listed missing, tooLong;
  RunOnPhone([&] {
    missing = ListFolder(u"\\No such folder");
    tooLong = ListFolder(u"\\" + deep);
  });
  EXPECT_TRUE(missing.names.empty());
  EXPECT_TRUE(tooLong.names.empty());
}

TEST_F(ModelTest, BackInTheStartFolderSelectsTheFolderJustLeft) {
  Boot();
  Folder(u"\\Windows\\Start Menu\\Games");
  for (const char16_t* n : {u"Alarm", u"Books", u"Zoo"})
    Folder(std::u16string(u"\\Windows\\Start Menu\\") + n);
  // "Games" is index 2 of Alarm, Books, Games, Zoo.
  struct Case {
    // Mode 10 is the only one tried here that looks for the previous folder. Modes 1 and 2 start
    // at the first entry even with the same previous path.
    int mode, rows;
    std::u16string previous;
    // The cursor counts from the top row shown, so the selected entry is top + cursor. "Games" at
    // index 2 is 0 + 2 with three or seven rows, but 1 + 1 with two.
    int top, cursor;
  } cases[] = {
      {10, 7, u"\\Windows\\Start Menu\\Games", 0, 2},
      {10, 2, u"\\Windows\\Start Menu\\Games", 1, 1},  // scrolled into the last row
      {10, 3, u"\\Windows\\Start Menu\\Games", 0, 2},
      {10, 7, u"\\Windows\\Start Menu\\games", 0, 0},  // the name compares exactly
      {10, 7, u"\\Windows\\Start Menu", 0, 0},         // listed again: nothing left
      {2, 7, u"\\Windows\\Start Menu\\Games", 0, 0},   // only when back in the start
      {1, 7, u"\\Windows\\Start Menu\\Games", 0, 0},
  };
  std::vector<Listed> got(std::size(cases));
  RunOnPhone([&] {
    for (size_t i = 0; i < std::size(cases); ++i)
      got[i] = ListFolder(u"\\Windows\\Start Menu", cases[i].mode, cases[i].rows,
                          cases[i].previous);
  });
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(got[i].top, cases[i].top) << i;
    EXPECT_EQ(got[i].cursor, cases[i].cursor) << i;
  }
}

TEST_F(ModelTest, RootEntriesParentsAndFileNames) {
  Boot();
  // A path directly under the root has an empty parent, not a backslash. Text without any
  // backslash is all name and has an empty parent too.
  struct Path {
    const char16_t* path;
    const char16_t* parent;
    const char16_t* name;
  } paths[] = {{u"\\Storage Card", u"", u"Storage Card"},
               {u"\\Windows\\Start Menu\\Games", u"\\Windows\\Start Menu", u"Games"},
               {u"\\Storage Card\\Notes.txt", u"\\Storage Card", u"Notes.txt"},
               {u"Notes.txt", u"", u"Notes.txt"},
               {u"", u"", u""}};
  std::vector<std::u16string> parents, names;
  std::u16string rootEntry, cut;
  RunOnPhone([&] {
    for (const Path& p : paths) {
      WCHAR parent[MAX_PATH];
      ParentPath(p.path, parent);
      parents.push_back(parent);
      names.push_back(FileNameOf(p.path));
    }
    FolderListing* l = (FolderListing*)LocalAlloc(LPTR, sizeof(FolderListing));
    // The current path stays empty, which stands for the root folder when ReadFolder takes it from
    // CurrentBrowse.
    BrowseState walk{};
    CurrentBrowse = &walk;
    l->rows = 7;
    ReadFolder(l, 0);
    for (int i = 0; i < l->total; ++i)
      if (std::u16string(EntryName(l, i)) == u"Windows") {
        WCHAR path[MAX_PATH];
        // Joining the empty root path and "Windows" must give a single leading backslash. If the
        // entry were not found, rootEntry would stay empty and fail the check below.
        EntryPath(l, i, path);
        rootEntry = path;
      }
    FreeFolderNames(l);
    // A name that does not fit is cut to the buffer.
    WCHAR joined[MAX_PATH];
    std::u16string longName(400, u'n');
    JoinPath(joined, MAX_PATH, u"\\F", longName.c_str());
    cut = joined;
    LocalFree(l);
    // The walk is a local of this body, so the global must not keep pointing at it once the body
    // ends.
    CurrentBrowse = nullptr;
  });
  for (size_t i = 0; i < std::size(paths); ++i) {
    EXPECT_EQ(parents[i], paths[i].parent) << i;
    EXPECT_EQ(names[i], paths[i].name) << i;
  }
  EXPECT_EQ(rootEntry, u"\\Windows");
  // One place of the buffer is left for the ending null: 3 characters of "\F\" and 256 of the long
  // name make 259.
  EXPECT_EQ(cut.size(), size_t(MAX_PATH - 1));
  EXPECT_EQ(cut.substr(0, 4), u"\\F\\n");
}

}  // namespace
}  // namespace smtest
