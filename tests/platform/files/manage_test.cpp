// Making, removing, copying and moving, and what each refuses.
#include "files_fixture.h"

#include <gmock/gmock.h>

#include <functional>

#include "files/volume.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace files_test {
namespace {

using Names = std::vector<std::u16string>;

// Builds the small tree the tests below start from. The order of making matters: the listings
// expect a.txt, b.txt, ro.txt and Sub in just this order, so a new entry in \Docs must be added to
// them as well.
class Manage : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    MakeFolder(u"\\Docs");
    Make(u"\\Docs\\a.txt", "A");
    Make(u"\\Docs\\b.txt", "B");
    Make(u"\\Docs\\ro.txt", "RO");
    // Comes after the file has its contents, and the tests rely on this bit to see deletes and
    // overwrites refused.
    ASSERT_TRUE(SetFileAttributesW(u"\\Docs\\ro.txt", FILE_ATTRIBUTE_READONLY));
    MakeFolder(u"\\Docs\\Sub");
    Make(u"\\Docs\\Sub\\c.txt", "C");
    // Left empty on purpose of the table below: when removing it fails, the reason can't be that
    // something is in it.
    MakeFolder(u"\\Storage Card");
  }
};

// Each row is one call that must fail, with the error it must leave. Many rows break two rules at
// once, and the expected code shows which one is checked first: copying the missing none.txt onto
// the folder Sub gives ERROR_ACCESS_DENIED, not ERROR_FILE_NOT_FOUND.
TEST_F(Manage, ErrorsInTheDevicesOrder) {
  using Op = std::function<BOOL()>;
  struct Case {
    const char* what;
    Op op;
    DWORD error;
  };
  // These helpers only wrap a call; it runs later, in the loop. The inner lambda must capture by
  // value, because the parameters of the outer one are gone by then. The pointers stay good since
  // the rows pass string literals.
  auto copy = [](const char16_t* a, const char16_t* b, BOOL failIfExists) {
    return [=] { return CopyFileW(a, b, failIfExists); };
  };
  auto move = [](const char16_t* a, const char16_t* b) { return [=] { return MoveFileW(a, b); }; };
  auto del = [](const char16_t* a) { return [=] { return DeleteFileW(a); }; };
  auto rmdir = [](const char16_t* a) { return [=] { return RemoveDirectoryW(a); }; };
  auto mkdir = [](const char16_t* a) { return [=] { return CreateDirectoryW(a, nullptr); }; };
  // This call reports failure by a special value, not by FALSE, so it is turned into the same true
  // or false as the others.
  auto attrs = [](const char16_t* a) {
    return [=] { return GetFileAttributesW(a) != INVALID_FILE_ATTRIBUTES; };
  };
  // Rows come in order of precedence. Copying onto ro.txt shows it with one pair of files: with
  // fail-if-exists the name is found first and gives ERROR_ALREADY_EXISTS, without it the
  // read-only bit gives ERROR_ACCESS_DENIED.
  const Case cases[] = {
      // A folder as source or target comes first...
      {"copy a folder", copy(u"\\Docs\\Sub", u"\\Docs\\new.txt", FALSE), ERROR_ACCESS_DENIED},
      {"copy onto a folder", copy(u"\\Docs\\a.txt", u"\\Docs\\Sub", FALSE), ERROR_ACCESS_DENIED},
      {"copy onto a folder, fail-if-exists", copy(u"\\Docs\\a.txt", u"\\docs\\SUB", TRUE),
       ERROR_ACCESS_DENIED},
      {"copy a folder onto a folder", copy(u"\\Docs\\Sub", u"\\Docs", TRUE), ERROR_ACCESS_DENIED},
      {"copy a missing file onto a folder", copy(u"\\Docs\\none.txt", u"\\Docs\\Sub", FALSE),
       ERROR_ACCESS_DENIED},
      // ...then a copy onto itself...
      {"copy onto itself", copy(u"\\Docs\\a.txt", u"\\DOCS\\A.TXT", FALSE), ERROR_ACCESS_DENIED},
      {"copy onto itself, fail-if-exists", copy(u"\\Docs\\a.txt", u"/docs/a.txt", TRUE),
       ERROR_ACCESS_DENIED},
      // ...then an existing name...
      {"copy onto a name, fail-if-exists", copy(u"\\Docs\\a.txt", u"\\Docs\\B.txt", TRUE),
       ERROR_ALREADY_EXISTS},
      {"copy onto read-only, fail-if-exists", copy(u"\\Docs\\a.txt", u"\\Docs\\ro.txt", TRUE),
       ERROR_ALREADY_EXISTS},
      {"move onto a name", move(u"\\Docs\\a.txt", u"\\Docs\\b.txt"), ERROR_ALREADY_EXISTS},
      {"move onto a folder", move(u"\\Docs\\a.txt", u"\\Docs\\Sub"), ERROR_ALREADY_EXISTS},
      {"move a folder onto a file", move(u"\\Docs\\Sub", u"\\Docs\\a.txt"), ERROR_ALREADY_EXISTS},
      // ...then what folders and read-only files refuse.
      {"delete a folder", del(u"\\Docs\\Sub"), ERROR_ACCESS_DENIED},
      {"delete read-only", del(u"\\Docs\\ro.txt"), ERROR_ACCESS_DENIED},
      {"overwrite read-only", copy(u"\\Docs\\a.txt", u"\\Docs\\ro.txt", FALSE), ERROR_ACCESS_DENIED},
      {"move a folder into itself", move(u"\\Docs", u"\\Docs\\Docs"), ERROR_ACCESS_DENIED},
      {"move a folder below itself", move(u"\\Docs", u"\\docs\\sub\\Docs"), ERROR_ACCESS_DENIED},
      {"move the storage card", move(u"\\Storage Card", u"\\Card"), ERROR_ACCESS_DENIED},
      {"remove the storage card", rmdir(u"\\Storage Card"), ERROR_ACCESS_DENIED},
      {"remove the root", rmdir(u"\\"), ERROR_ACCESS_DENIED},
      {"move the root", move(u"\\", u"\\Root"), ERROR_ACCESS_DENIED},
      {"remove a full folder", rmdir(u"\\Docs"), ERROR_DIR_NOT_EMPTY},
      {"remove a file as folder", rmdir(u"\\Docs\\a.txt"), ERROR_DIRECTORY},
      {"make an existing folder", mkdir(u"\\DOCS\\sub"), ERROR_ALREADY_EXISTS},
      {"make a folder over a file", mkdir(u"\\Docs\\a.txt"), ERROR_ALREADY_EXISTS},
      // Missing source, then a missing folder on the way.
      {"copy a missing file", copy(u"\\Docs\\none.txt", u"\\Docs\\x.txt", FALSE),
       ERROR_FILE_NOT_FOUND},
      {"move a missing file", move(u"\\Docs\\none.txt", u"\\Docs\\x.txt"), ERROR_FILE_NOT_FOUND},
      {"delete a missing file", del(u"\\Docs\\none.txt"), ERROR_FILE_NOT_FOUND},
      {"remove a missing folder", rmdir(u"\\Docs\\None"), ERROR_FILE_NOT_FOUND},
      {"attributes of a missing file", attrs(u"\\Docs\\none.txt"), ERROR_FILE_NOT_FOUND},
      {"copy from a missing folder", copy(u"\\None\\a.txt", u"\\Docs\\x.txt", FALSE),
       ERROR_PATH_NOT_FOUND},
      {"copy into a missing folder", copy(u"\\Docs\\a.txt", u"\\None\\x.txt", FALSE),
       ERROR_PATH_NOT_FOUND},
      {"move into a missing folder", move(u"\\Docs\\a.txt", u"\\None\\x.txt"), ERROR_PATH_NOT_FOUND},
      {"delete in a missing folder", del(u"\\None\\a.txt"), ERROR_PATH_NOT_FOUND},
      {"make in a missing folder", mkdir(u"\\None\\x"), ERROR_PATH_NOT_FOUND},
      {"a file as a folder on the way", attrs(u"\\Docs\\a.txt\\x"), ERROR_PATH_NOT_FOUND},
      {"attributes in a missing folder", attrs(u"\\None\\a.txt"), ERROR_PATH_NOT_FOUND},
  };
  // Taken once for the whole table, as no row may change anything. If one does, the rows after it
  // report a difference too, so the first failure is the one to look at.
  const auto before = Snapshot();
  for (const auto& c : cases) {
    // Clears the code of the row before, which could otherwise pass for the right answer when a
    // call fails without setting one.
    SetLastError(0);
    EXPECT_FALSE(c.op()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    EXPECT_EQ(Snapshot(), before) << c.what << " changed something";
  }
}

// Covers the three ways a copy can land: in another folder, beside its source, and over an
// existing file. In each the target ends up with the source's attributes, and the overwritten
// b.txt loses its own.
TEST_F(Manage, CopyKeepsTheSourcesAttributesAndReplacesWhole) {
  ASSERT_TRUE(SetFileAttributesW(u"\\Docs\\a.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(CopyFileW(u"\\Docs\\a.txt", u"\\Docs\\Sub\\a copy.txt", TRUE));
  ASSERT_TRUE(CopyFileW(u"\\Docs\\ro.txt", u"\\Docs\\ro copy.txt", TRUE));
  ASSERT_TRUE(CopyFileW(u"\\Docs\\a.txt", u"\\docs\\B.TXT", FALSE));  // over b.txt
  // The checks come after a restart, so attributes and order have to survive it and can't merely
  // be remembered from the calls above.
  Restart();
  // 0x06 is hidden (0x02) plus system (0x04). The archive bit 0x20 is absent, because the copy
  // takes the source's attributes exactly and adds none.
  EXPECT_EQ(GetFileAttributesW(u"\\Docs\\Sub\\a copy.txt"), 0x06u);
  EXPECT_EQ(GetFileAttributesW(u"\\Docs\\ro copy.txt"), DWORD(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(u"\\Docs\\b.txt"), 0x06u);
  EXPECT_EQ(HostRead(Host("Docs/b.txt")), "A");  // kept its own name
  // The overwritten b.txt keeps its second place and its spelling although the copy named B.TXT.
  // Only the new name goes to the end.
  EXPECT_EQ(List(u"\\Docs\\*"),
            (Names{u"a.txt", u"b.txt", u"ro.txt", u"Sub", u"ro copy.txt"}));
  EXPECT_EQ(HostRead(Host("Docs/Sub/a copy.txt")), "A");
  // A read-only copy is as read-only as its source.
  EXPECT_FALSE(DeleteFileW(u"\\Docs\\ro copy.txt"));
}

// Adds a file of 307200 bytes, large enough to stop a copy at several points on the way. The tests
// break the copy by a byte limit or a hook, then check that a target is either complete or as it
// was before.
class InterruptedCopy : public Manage {
 protected:
  void SetUp() override {
    Manage::SetUp();
    big_.resize(300 * 1024);
    // Steps through the alphabet by 7, giving a, h, o, v, c and so on, and repeats after 26 bytes.
    // 65536 is no multiple of 26, so a 64 KiB block that is lost or written in the wrong place
    // changes the contents.
    for (size_t i = 0; i < big_.size(); ++i) big_[i] = static_cast<char>('a' + i * 7 % 26);
    ASSERT_TRUE(files::WriteText(u"\\Docs\\big.bin", big_));
  }
  void TearDown() override {
    // The hook can hold a pointer to this test object, so it has to go before the object does.
    // Doing it here also covers a test that stops early.
    files::SetCopyProgressHookForTest(nullptr);
    Manage::TearDown();
  }
  // Nothing but the named entries, and no temporary left on the host.
  void ExpectOnlyWholeFiles(const std::string& folder, const Names& names) {
    EXPECT_EQ(List(u"\\Docs\\*"), names);
    // The device listing above does not show temporaries, so only a look at the host folder itself
    // can find one left behind.
    for (auto& e : std::filesystem::directory_iterator(Host(folder)))
      EXPECT_THAT(e.path().filename().string(), Not(HasSubstr(".halyard-copy"))) << e.path();
    // The source must come through a failed copy unharmed as well.
    EXPECT_EQ(HostRead(Host("Docs/big.bin")), big_);
  }
  std::string big_;
};

TEST_F(InterruptedCopy, ANewTargetIsAbsent) {
  // Stops before the first byte, after one, at 64 KiB, in the middle of a later stretch, and one
  // byte short of the end at 307199.
  for (long long after : {0LL, 1LL, 65536LL, 100000LL, 300LL * 1024 - 1}) {
    files::SetCopyFailAfterBytesForTest(after);
    SetLastError(0);
    // Without fail-if-exists a target left by an earlier round would not be the cause of this
    // failure, so the check for absence below has to find it.
    EXPECT_FALSE(CopyFileW(u"\\Docs\\big.bin", u"\\Docs\\copy.bin", FALSE)) << after;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL)) << after;
    EXPECT_FALSE(files::Exists(u"\\Docs\\copy.bin")) << after;
    ExpectOnlyWholeFiles("Docs", {u"a.txt", u"b.txt", u"ro.txt", u"Sub", u"big.bin"});
  }
  // Room for all of it: the copy goes through.
  files::SetCopyFailAfterBytesForTest(300 * 1024);
  // The limit now equals the size, 307200 bytes, and the copy passes: it fails only when it needs
  // more than the limit.
  ASSERT_TRUE(CopyFileW(u"\\Docs\\big.bin", u"\\Docs\\copy.bin", FALSE));
  EXPECT_EQ(HostRead(Host("Docs/copy.bin")), big_);
}

// The old target is the single byte "B" and the copy breaks off after 70000 of 307200 bytes.
// Opening the target and truncating it at the start would already have lost that byte, so the old
// file may be replaced only once the new contents are complete.
TEST_F(InterruptedCopy, AnOldTargetStaysWhole) {
  files::SetCopyFailAfterBytesForTest(70000);
  EXPECT_FALSE(CopyFileW(u"\\Docs\\big.bin", u"\\Docs\\b.txt", FALSE));
  EXPECT_EQ(HostRead(Host("Docs/b.txt")), "B");
  ExpectOnlyWholeFiles("Docs", {u"a.txt", u"b.txt", u"ro.txt", u"Sub", u"big.bin"});
}

TEST_F(InterruptedCopy, TheTargetFolderGoesAwayHalfway) {
  // The folder is removed straight on the host while the copy is running. The test is for at least
  // 65536 because the count need not stop at exactly that value, and removing a folder that is
  // already gone does no harm if the hook runs again.
  files::SetCopyProgressHookForTest([this](uint64_t bytes) {
    if (bytes >= 65536) std::filesystem::remove_all(Host("Docs/Sub"));
  });
  EXPECT_FALSE(CopyFileW(u"\\Docs\\big.bin", u"\\Docs\\Sub\\copy.bin", FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  // Sub is missing from the names: an entry removed on the host drops out of the device's listing
  // too.
  ExpectOnlyWholeFiles("Docs", {u"a.txt", u"b.txt", u"ro.txt", u"big.bin"});
}

TEST_F(InterruptedCopy, ALeftoverTemporaryIsInvisibleAndSweptAtMount) {
  // What a crash in the middle of a copy leaves.
  std::string temp = Host("Docs/Sub/") + std::string(files::kCopyTempPrefix) + "99-1";
  HostWrite(temp, "half");
  EXPECT_EQ(List(u"\\Docs\\Sub\\*"), Names{u"c.txt"});
  Restart();
  EXPECT_FALSE(HostExists(temp));
  // With c.txt gone the folder must really be empty. A temporary still lying there, though
  // invisible, would keep the host from removing the folder.
  ASSERT_TRUE(DeleteFileW(u"\\Docs\\Sub\\c.txt"));
  EXPECT_TRUE(RemoveDirectoryW(u"\\Docs\\Sub"));
}

// Follows entries through moves between folders, a rename by case alone, and the storage card. The
// steps build on each other: the later listings of \Docs are short because Sub and ro.txt have
// already left it.
TEST_F(Manage, MovesFilesAndFolders) {
  ASSERT_TRUE(SetFileAttributesW(u"\\Docs\\Sub\\c.txt", FILE_ATTRIBUTE_HIDDEN));
  // Made after c.txt, which gives the folder an order that the move has to carry along.
  Make(u"\\Docs\\Sub\\d.txt", "D");
  MakeFolder(u"\\Archive");
  // A folder goes with everything in it: contents, order, attributes.
  ASSERT_TRUE(MoveFileW(u"\\docs\\sub", u"\\Archive\\Old"));
  EXPECT_FALSE(files::Exists(u"\\Docs\\Sub"));
  // What moved with the folder has to be found again after a restart under the new path, the
  // hidden bit of c.txt included.
  Restart();
  EXPECT_EQ(List(u"\\Archive\\Old\\*"), (Names{u"c.txt", u"d.txt"}));
  EXPECT_EQ(GetFileAttributesW(u"\\Archive\\Old\\c.txt"), DWORD(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(HostRead(Host("Archive/Old/d.txt")), "D");
  // Read-only files move, and stay read-only.
  ASSERT_TRUE(MoveFileW(u"\\Docs\\ro.txt", u"\\Archive\\ro.txt"));
  EXPECT_EQ(GetFileAttributesW(u"\\Archive\\ro.txt"), DWORD(FILE_ATTRIBUTE_READONLY));
  // Listed in order of arrival, as Old was moved here before ro.txt.
  EXPECT_EQ(List(u"\\Archive\\*"), (Names{u"Old", u"ro.txt"}));
  // A rename that changes only the case keeps the entry and its place.
  ASSERT_TRUE(MoveFileW(u"\\Docs\\a.txt", u"\\Docs\\A.TXT"));
  // Still ahead of b.txt. A rename done as a delete and a new entry would have put it last.
  EXPECT_EQ(List(u"\\Docs\\*"), (Names{u"A.TXT", u"b.txt"}));
  EXPECT_EQ(HostRead(Host("Docs/A.TXT")), "A");
  ASSERT_TRUE(MoveFileW(u"\\Docs\\A.TXT", u"\\Docs\\A.TXT"));  // nothing to do
  EXPECT_EQ(List(u"\\Docs\\*"), (Names{u"A.TXT", u"b.txt"}));
  // Into the storage card and out again.
  ASSERT_TRUE(MoveFileW(u"\\Archive\\Old", u"\\Storage Card\\Old"));
  EXPECT_EQ(List(u"\\Storage Card\\Old\\*"), (Names{u"c.txt", u"d.txt"}));
}

// Takes one folder through its whole life, then empties and removes another. Read-only protects a
// folder from removal just as it protects a file from deletion.
TEST_F(Manage, FoldersComeAndGo) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Docs\\New", nullptr));
  EXPECT_EQ(GetFileAttributesW(u"\\Docs\\NEW"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  ASSERT_TRUE(SetFileAttributesW(u"\\Docs\\New", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(RemoveDirectoryW(u"\\Docs\\New"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // Attributes of 0 clear read-only but don't stop it from being a folder, as the removal that
  // follows shows.
  ASSERT_TRUE(SetFileAttributesW(u"\\Docs\\New", 0));
  ASSERT_TRUE(RemoveDirectoryW(u"\\docs\\new"));
  EXPECT_FALSE(files::Exists(u"\\Docs\\New"));
  // Has to come first, since a folder with anything in it is refused with ERROR_DIR_NOT_EMPTY.
  ASSERT_TRUE(DeleteFileW(u"\\Docs\\Sub\\c.txt"));
  ASSERT_TRUE(RemoveDirectoryW(u"\\Docs\\Sub"));
  EXPECT_EQ(List(u"\\Docs\\*"), (Names{u"a.txt", u"b.txt", u"ro.txt"}));
}

// The calls in namespace files act for the host and are looser than the device's: they make
// missing folders, write over read-only files and delete whole trees. The device calls in between
// check that both see the same entries and attributes.
TEST_F(Manage, HostHelpers) {
  ASSERT_TRUE(files::MakeDir(u"\\Windows\\Start Menu\\Programs"));
  ASSERT_TRUE(files::WriteText(u"\\Windows\\Start Menu\\Programs\\Tasks.lnk", "22#\"\\x.exe\""));
  ASSERT_TRUE(files::WriteText(u"\\New\\Deep\\file.txt", "deep"));  // folders made on the way
  EXPECT_TRUE(files::IsFolder(u"\\new\\deep"));
  ASSERT_TRUE(files::SetAttributes(u"\\Windows", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  // 0x16 is the directory bit 0x10 plus hidden 0x02 and system 0x04. The directory bit was not
  // passed in; it comes from the entry being a folder.
  EXPECT_EQ(GetFileAttributesW(u"\\Windows"), 0x16u);
  ASSERT_TRUE(files::SetAttributes(u"\\Docs\\ro.txt", FILE_ATTRIBUTE_READONLY));
  // The host's hand ignores read-only and keeps the attributes.
  ASSERT_TRUE(files::WriteText(u"\\Docs\\ro.txt", "rewritten"));
  EXPECT_EQ(GetFileAttributesW(u"\\Docs\\ro.txt"), DWORD(FILE_ATTRIBUTE_READONLY));
  // Missing folders are made on the way, but a file in the way is not replaced by one.
  EXPECT_FALSE(files::MakeDir(u"\\Docs\\a.txt\\x"));
  EXPECT_FALSE(files::WriteText(u"\\Docs", "x"));
  // Delete takes a folder with what is in it, records included.
  ASSERT_TRUE(files::SetAttributes(u"\\Docs\\Sub\\c.txt", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(files::Delete(u"\\DOCS"));
  EXPECT_FALSE(HostExists(Host("Docs")));
  // Makes the same path again, folders included. The old c.txt was hidden, so a record that
  // outlived the delete would show up here as the hidden bit in place of plain archive.
  ASSERT_TRUE(files::WriteText(u"\\Docs\\Sub\\c.txt", ""));
  EXPECT_EQ(GetFileAttributesW(u"\\Docs\\Sub\\c.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  // \Docs exists again by now, so it is the missing entry itself that makes this fail.
  EXPECT_FALSE(files::Delete(u"\\Docs\\missing"));
}

}  // namespace
}  // namespace files_test
