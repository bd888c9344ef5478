// Listings and attributes.
#include "files_fixture.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace files_test {
namespace {

using Names = std::vector<std::u16string>;

class Listing : public FilesTest {};

TEST_F(Listing, EntriesComeInCreationOrderThenHostMadeByName) {
  MakeFolder(u"\\Docs");
  Make(u"\\Docs\\zeta.txt");
  MakeFolder(u"\\Docs\\Alpha");
  Make(u"\\Docs\\mid.txt");
  // These two bypass the API and are made in reverse, so their place in the listing shows sorting
  // by name and not by time.
  HostWrite(Host("Docs/bbb.txt"), "");
  HostWrite(Host("Docs/aaa.txt"), "");
  const Names expected = {u"zeta.txt", u"Alpha", u"mid.txt", u"aaa.txt", u"bbb.txt"};
  EXPECT_EQ(List(u"\\Docs\\*"), expected);
  EXPECT_EQ(List(u"\\Docs\\*.*"), expected);
  // The creation order has to survive a mount, so it can't be kept in memory alone.
  Restart();
  EXPECT_EQ(List(u"\\Docs\\*"), expected);
  // Made again, a name is the newest.
  ASSERT_TRUE(DeleteFileW(u"\\Docs\\zeta.txt"));
  Make(u"\\Docs\\zeta.txt");
  EXPECT_EQ(List(u"\\Docs\\*"),
            (Names{u"Alpha", u"mid.txt", u"zeta.txt", u"aaa.txt", u"bbb.txt"}));
  // Copies and moves into a folder are new there.
  ASSERT_TRUE(CopyFileW(u"\\Docs\\aaa.txt", u"\\Docs\\copy.txt", TRUE));
  // Leaving the folder gives up the place there: on its return Alpha comes after copy.txt, but
  // still ahead of the host-made names.
  ASSERT_TRUE(MoveFileW(u"\\Docs\\Alpha", u"\\Alpha"));
  ASSERT_TRUE(MoveFileW(u"\\Alpha", u"\\Docs\\Alpha"));
  EXPECT_EQ(List(u"\\Docs\\*"),
            (Names{u"mid.txt", u"zeta.txt", u"copy.txt", u"Alpha", u"aaa.txt", u"bbb.txt"}));
  // A rename in place keeps its place.
  ASSERT_TRUE(MoveFileW(u"\\Docs\\mid.txt", u"\\Docs\\Middle.txt"));
  // mid.txt was first, and under its new name it still is; deleting and making it again would have
  // put it behind Alpha.
  EXPECT_EQ(List(u"\\Docs\\*").front(), u"Middle.txt");
}

TEST_F(Listing, NeverReportsDotEntries) {
  MakeFolder(u"\\Empty");
  WIN32_FIND_DATAW d;
  // With no "." or ".." to report, an empty folder has no match at all, so the search fails at
  // once instead of returning a handle.
  EXPECT_EQ(FindFirstFileW(u"\\Empty\\*", &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  Make(u"\\Empty\\only.txt");
  EXPECT_EQ(List(u"\\Empty\\*"), Names{u"only.txt"});
  EXPECT_EQ(List(u"\\Empty\\*.*"), Names{u"only.txt"});
  EXPECT_EQ(List(u"\\*"), Names{u"Empty"});
}

TEST_F(Listing, Patterns) {
  MakeFolder(u"\\W");
  for (auto n : {u"a.lnk", u"b.LNK", u"ab.lnk", u"readme", u"x.txt", u"abc.doc"})
    Make(std::u16string(u"\\W\\") + n);
  struct Case {
    std::u16string pattern;
    Names names;
  };
  // "?" stands for one character, so "?.lnk" leaves out ab.lnk. Folder and file names match
  // without regard to case but come back as they were made, and forward slashes work as
  // separators.
  const Case cases[] = {
      {u"\\W\\*.lnk", {u"a.lnk", u"b.LNK", u"ab.lnk"}},
      {u"\\w\\?.lnk", {u"a.lnk", u"b.LNK"}},
      {u"\\W\\a?c.*", {u"abc.doc"}},
      {u"\\W\\README", {u"readme"}},
      {u"/W/x.txt", {u"x.txt"}},
      {u"\\W\\*.exe", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(List(c.pattern), c.names) << std::string(c.pattern.begin(), c.pattern.end());
  WIN32_FIND_DATAW d;
  // The empty row in the table would also pass on a wrong error, so the code is checked here. No
  // match in a real folder is a file error, while a missing folder, or a file used as one, is a
  // path error.
  EXPECT_EQ(FindFirstFileW(u"\\W\\*.exe", &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileW(u"\\None\\*", &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(FindFirstFileW(u"\\W\\x.txt\\*", &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  // Wildcards are accepted in the last part only; in a folder part they make the name invalid,
  // even though \W would match.
  EXPECT_EQ(FindFirstFileW(u"\\W*\\*", &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
}

TEST_F(Listing, RecordsAndHandles) {
  MakeFolder(u"\\Docs");
  Make(u"\\Docs\\five.txt", "12345");
  ASSERT_TRUE(SetFileAttributesW(u"\\Docs\\five.txt", FILE_ATTRIBUTE_HIDDEN));
  MakeFolder(u"\\Docs\\Sub");
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(u"\\Docs\\*", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(d.cFileName), u"five.txt");
  // Setting attributes replaces the whole word, so the archive bit the new file started with is
  // gone.
  EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(d.nFileSizeLow, 5u);
  EXPECT_EQ(d.nFileSizeHigh, 0u);
  // The high half counts steps of 2^32 × 100 ns, about 430 seconds, since 1601, so it is nonzero
  // for any real write time.
  EXPECT_NE(d.ftLastWriteTime.dwHighDateTime, 0u);
  EXPECT_EQ(d.cAlternateFileName[0], 0);
  ASSERT_TRUE(FindNextFileW(h, &d));
  EXPECT_EQ(std::u16string(d.cFileName), u"Sub");
  EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(d.nFileSizeLow, 0u);
  EXPECT_FALSE(FindNextFileW(h, &d));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindNextFileW(h, &d));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // A file handle is no find handle, and the other way round.
  HANDLE f = CreateFileW(u"\\Docs\\five.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  // The refusal must also leave the handle open: closing f with the right call still succeeds at
  // the end, and the same goes for the find handle passed to CloseFileHandle.
  EXPECT_FALSE(FindClose(f));
  h = FindFirstFileW(u"\\Docs\\*", &d);
  EXPECT_FALSE(files::CloseFileHandle(h));
  EXPECT_TRUE(FindClose(h));
  EXPECT_TRUE(files::CloseFileHandle(f));
}

class Attributes : public FilesTest {};

TEST_F(Attributes, ReportedAsStoredAndKeptAcrossRestarts) {
  MakeFolder(u"\\Docs");
  MakeFolder(u"\\Docs\\Hidden");
  MakeFolder(u"\\Storage Card");
  Make(u"\\Docs\\plain.txt");
  Make(u"\\Docs\\secret.txt");
  Make(u"\\Docs\\normal.txt");
  ASSERT_TRUE(SetFileAttributesW(u"\\Docs\\Hidden", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW(u"\\docs\\SECRET.txt",
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetFileAttributesW(u"\\Docs\\normal.txt", FILE_ATTRIBUTE_NORMAL));
  ASSERT_TRUE(files::SetAttributes(u"\\Docs\\plain.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_INROM));
  HostWrite(Host("Docs/host.txt"), "");
  struct Case {
    std::u16string path;
    DWORD attrs;
  };
  // Folders carry 0x10 whatever is stored, so hidden gives 0x10 + 0x02 = 0x12. Storage Card gets
  // 0x100 on top although the test never sets it. plain.txt is archive 0x20 plus in-ROM 0x40, and
  // host.txt shows the default, 0x20.
  const Case cases[] = {
      {u"\\Docs", 0x10},          {u"\\Docs\\Hidden", 0x12},     {u"\\Storage Card", 0x110},
      {u"\\STORAGE CARD", 0x110}, {u"\\Docs\\secret.txt", 0x03}, {u"\\Docs\\normal.txt", 0x80},
      {u"\\Docs\\plain.txt", 0x60}, {u"\\Docs\\host.txt", 0x20},  {u"\\", 0x10},
  };
  // Round 0 checks the attributes as just set and round 1 checks them as loaded by a new mount.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases)
      EXPECT_EQ(GetFileAttributesW(c.path.c_str()), c.attrs)
          << std::string(c.path.begin(), c.path.end()) << " round " << round;
    Restart();
  }
  // Listings report the same words.
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(u"\\Docs\\secret.txt", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.dwFileAttributes, 0x03u);
  FindClose(h);
  // Back to the default, and the stored record goes away too.
  ASSERT_TRUE(SetFileAttributesW(u"\\Docs\\secret.txt", FILE_ATTRIBUTE_ARCHIVE));
  // For a folder FILE_ATTRIBUTE_NORMAL means the default and reads back as 0x10, whereas on
  // normal.txt above it was kept as 0x80.
  ASSERT_TRUE(SetFileAttributesW(u"\\Docs\\Hidden", FILE_ATTRIBUTE_NORMAL));
  Restart();
  EXPECT_EQ(GetFileAttributesW(u"\\Docs\\secret.txt"), 0x20u);
  EXPECT_EQ(GetFileAttributesW(u"\\Docs\\Hidden"), 0x10u);
  // The metadata lives beside files/, out of every listing.
  EXPECT_TRUE(HostExists(Outside("device/attributes.db")));
  EXPECT_EQ(List(u"\\*"), (Names{u"Docs", u"Storage Card"}));
}

TEST_F(Attributes, StoredForHostEntriesWithoutMovingThem) {
  HostWrite(Host("b.txt"), "");
  HostWrite(Host("a.txt"), "");
  ASSERT_TRUE(SetFileAttributesW(u"\\b.txt", FILE_ATTRIBUTE_SYSTEM));
  // Storing attributes must not count as creating the entry: if it did, b.txt would move ahead of
  // a.txt.
  EXPECT_EQ(List(u"\\*"), (Names{u"a.txt", u"b.txt"}));
  Restart();
  EXPECT_EQ(GetFileAttributesW(u"\\b.txt"), DWORD(FILE_ATTRIBUTE_SYSTEM));
}

TEST_F(Attributes, RecordsOfEntriesGoneFromTheHostAreDropped) {
  Make(u"\\old.txt");
  ASSERT_TRUE(SetFileAttributesW(u"\\old.txt", FILE_ATTRIBUTE_HIDDEN));
  files::Unmount();
  ASSERT_EQ(::unlink(Host("old.txt").c_str()), 0);
  // This mount in between is essential. Without it the next one would find a file under the old
  // name again, and the hidden attribute would pass to an unrelated file.
  files::Mount();  // finds the record's entry gone
  files::Unmount();
  HostWrite(Host("old.txt"), "made again on the host");
  files::Mount();
  EXPECT_EQ(GetFileAttributesW(u"\\old.txt"), 0x20u);
}

TEST_F(Attributes, AMalformedFileKeepsItsGoodLinesAndACopy) {
  Make(u"\\a.txt");
  Make(u"\\b.txt");
  files::Unmount();
  // Written while unmounted, so that the next mount is what reads it. The second field is
  // hexadecimal: 00000002 makes a.txt hidden, while the Z spoils the last record and b.txt falls
  // back to 0x20.
  HostWrite(Outside("device/attributes.db"),
            "halyard-attributes 1\n"
            "1 00000002 a.txt\n"
            "this line is damaged\n"
            "2 0000000Z b.txt\n");
  files::Mount();
  EXPECT_EQ(GetFileAttributesW(u"\\a.txt"), 0x02u);
  EXPECT_EQ(GetFileAttributesW(u"\\b.txt"), 0x20u);
  // The damaged text is kept in a copy beside the store, so dropping the bad lines loses nothing.
  EXPECT_THAT(HostRead(Outside("device/attributes.db.bad")), HasSubstr("damaged"));
  // The good lines are written back at once, so they survive another start.
  Restart();
  EXPECT_EQ(GetFileAttributesW(u"\\a.txt"), 0x02u);
}

}  // namespace
}  // namespace files_test
