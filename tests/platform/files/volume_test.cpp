// Resolution of device paths on the host: case, escapes, links, lengths.
#include "files_fixture.h"

namespace files_test {
namespace {

class Resolution : public FilesTest {};

// Looks up one entry by several spellings, with both kinds of separator. Whatever spelling a call
// uses, the entry keeps the one it was made with.
TEST_F(Resolution, NamesMatchWithoutRegardToCase) {
  MakeFolder(u"\\My Documents");
  Make(u"\\My Documents\\Notes.txt", "hello");
  EXPECT_EQ(GetFileAttributesW(u"\\MY DOCUMENTS\\notes.TXT"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesW(u"/my documents/NOTES.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  std::string text;
  ASSERT_TRUE(files::ReadText(u"\\my documents\\notes.txt", &text));
  EXPECT_EQ(text, "hello");
  // Writing through another case overwrites the entry, it makes no second one.
  HANDLE h = CreateFileW(u"\\MY DOCUMENTS\\NOTES.TXT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS succeeds and still sets this code when the file was there before. It has to be
  // read before the next call can change it.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  files::CloseFileHandle(h);
  // One entry, under its first name and not the one the last open used.
  EXPECT_EQ(List(u"\\My Documents\\*"), std::vector<std::u16string>{u"Notes.txt"});
  EXPECT_TRUE(HostExists(Host("My Documents/Notes.txt")));
  // Latin letters beyond ASCII fold too.
  Make(u"\\\u017dluv\u00e9.txt");
  // U+017E and U+017D are one letter in two cases, as are U+00E9 and U+00C9, so this path differs
  // from the made one in every letter of the stem.
  EXPECT_TRUE(files::Exists(u"\\\u017eLUV\u00c9.TXT"));
}

// Lookup takes an exact match if there is one and otherwise the first entry that matches without
// case. The test needs a host file system that tells names apart by case, or the twins would be
// one file.
TEST_F(Resolution, ExactCaseWinsElseTheEarlierEntry) {
  MakeFolder(u"\\Docs");
  Make(u"\\Docs\\Report.txt", "device");
  // A twin that only the host can make, after the device's entry; by name
  // alone it would sort first ('E' < 'e').
  HostWrite(Host("Docs/REPORT.txt"), "host");
  std::string text;
  // This spelling fits neither twin exactly, so the earlier entry, made by the device, is the
  // answer.
  ASSERT_TRUE(files::ReadText(u"\\Docs\\report.TXT", &text));
  EXPECT_EQ(text, "device");
  ASSERT_TRUE(files::ReadText(u"\\Docs\\REPORT.txt", &text));
  EXPECT_EQ(text, "host");
  ASSERT_TRUE(files::ReadText(u"\\Docs\\Report.txt", &text));
  EXPECT_EQ(text, "device");
  EXPECT_EQ(List(u"\\Docs\\*"), (std::vector<std::u16string>{u"Report.txt", u"REPORT.txt"}));
  // Both made on the host: the earlier in name order.
  HostMkdir(Host("Twins"));
  // The lower-case twin is written first, so that order of writing can't explain the result. By
  // name N (0x4E) comes before n (0x6E), and Note.txt wins.
  HostWrite(Host("Twins/note.txt"), "lower");
  HostWrite(Host("Twins/Note.txt"), "upper");
  ASSERT_TRUE(files::ReadText(u"\\twins\\NOTE.TXT", &text));
  EXPECT_EQ(text, "upper");
  EXPECT_EQ(List(u"\\Twins\\*"), (std::vector<std::u16string>{u"Note.txt", u"note.txt"}));
}

// The secret file really exists where the dotted paths lead, so a call that followed one would
// find something instead of failing by luck. Every kind of call has to refuse, as each could have
// its own way to the host.
TEST_F(Resolution, EscapesAreRefused) {
  HostMkdir(Outside("outside"));
  HostWrite(Outside("outside/secret.txt"), "secret");
  MakeFolder(u"\\Docs");
  const std::u16string outsideAbs = U(Outside("outside/secret.txt"));
  struct Case {
    std::u16string path;
    DWORD error;
  };
  // Dots are refused as names and never worked out. That is why \Docs\.\x.txt fails too, although
  // it would stay inside.
  const Case cases[] = {
      {u"\\..\\outside\\secret.txt", ERROR_INVALID_NAME},
      {u"..\\..\\outside\\secret.txt", ERROR_INVALID_NAME},
      {u"\\Docs\\..\\..\\outside\\secret.txt", ERROR_INVALID_NAME},
      {u"\\Docs\\.\\x.txt", ERROR_INVALID_NAME},
      {u"\\Docs\\..", ERROR_INVALID_NAME},
      {u"/../outside/secret.txt", ERROR_INVALID_NAME},
      // A host path is just a device path that leads nowhere.
      {outsideAbs, ERROR_PATH_NOT_FOUND},
  };
  auto before = Snapshot();
  for (const auto& c : cases) {
    std::string shown(c.path.begin(), c.path.end());
    EXPECT_EQ(GetFileAttributesW(c.path.c_str()), INVALID_FILE_ATTRIBUTES) << shown;
    EXPECT_EQ(GetLastError(), c.error) << shown;
    // OPEN_ALWAYS is the strict choice here: if the path got through, it would create a missing
    // file, and the snapshot could show it.
    HANDLE h = CreateFileW(c.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << shown;
    EXPECT_EQ(GetLastError(), c.error) << shown;
    EXPECT_FALSE(DeleteFileW(c.path.c_str())) << shown;
    EXPECT_FALSE(CopyFileW(u"\\Docs", c.path.c_str(), FALSE)) << shown;
    EXPECT_EQ(_wfopen(c.path.c_str(), u"w"), nullptr) << shown;
    std::string host;
    EXPECT_FALSE(files::HostPath(c.path, &host)) << shown;
  }
  EXPECT_EQ(Snapshot(), before);
}

// Puts links in the volume that lead to an outside folder, an outside file and a folder inside,
// then tries each call on them. A link is refused both as the last name and as a folder on the
// way.
TEST_F(Resolution, SymbolicLinksAreNeverFollowed) {
  HostMkdir(Outside("outside"));
  HostWrite(Outside("outside/secret.txt"), "secret");
  MakeFolder(u"\\Docs");
  Make(u"\\Docs\\real.txt", "real");
  ASSERT_EQ(::symlink(Outside("outside").c_str(), Host("link").c_str()), 0);
  ASSERT_EQ(::symlink(Outside("outside/secret.txt").c_str(), Host("Docs/file.txt").c_str()), 0);
  // Shows that the rule looks at the link itself and not at where it leads.
  ASSERT_EQ(::symlink(Host("Docs").c_str(), Host("alias").c_str()), 0);  // inside, still refused
  // Taken once the links are in place, so it also proves that no call removed or replaced one.
  auto before = Snapshot();

  const std::u16string refused[] = {u"\\link", u"\\link\\secret.txt", u"\\Docs\\file.txt",
                                    u"\\alias\\real.txt"};
  for (const auto& p : refused) {
    std::string shown(p.begin(), p.end());
    EXPECT_EQ(GetFileAttributesW(p.c_str()), INVALID_FILE_ATTRIBUTES) << shown;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << shown;
    // The last two would empty the target if the link were followed, so a mistake here shows up in
    // the contents checked at the end.
    for (DWORD disp : {DWORD(OPEN_EXISTING), DWORD(CREATE_ALWAYS), DWORD(TRUNCATE_EXISTING)}) {
      HANDLE h = CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disp, 0, nullptr);
      EXPECT_EQ(h, INVALID_HANDLE_VALUE) << shown;
    }
    EXPECT_EQ(_wfopen(p.c_str(), u"r"), nullptr) << shown;
    EXPECT_EQ(_wfopen(p.c_str(), u"w"), nullptr) << shown;
    EXPECT_FALSE(DeleteFileW(p.c_str())) << shown;
    EXPECT_FALSE(RemoveDirectoryW(p.c_str())) << shown;
    EXPECT_FALSE(SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_HIDDEN)) << shown;
    EXPECT_FALSE(CopyFileW(p.c_str(), u"\\Docs\\copy.txt", FALSE)) << shown;
    EXPECT_FALSE(CopyFileW(u"\\Docs\\real.txt", p.c_str(), FALSE)) << shown;
    // real.txt must still be there after this fails, because the next round and the listing below
    // use it.
    EXPECT_FALSE(MoveFileW(u"\\Docs\\real.txt", p.c_str())) << shown;
    std::string host;
    EXPECT_FALSE(files::HostPath(p, &host)) << shown;
  }
  // Through a link into a new name, or listing through it.
  EXPECT_FALSE(CreateDirectoryW(u"\\link\\new", nullptr));
  // The new name itself is no link, so the refusal has to come from the folder on the way.
  EXPECT_EQ(CreateFileW(u"\\link\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  WIN32_FIND_DATAW d;
  EXPECT_EQ(FindFirstFileW(u"\\link\\*", &d), INVALID_HANDLE_VALUE);
  // Another case does not find the link either: links are not entries.
  EXPECT_EQ(GetFileAttributesW(u"\\LINK\\secret.txt"), INVALID_FILE_ATTRIBUTES);
  // Neither link nor alias is listed, although both exist on the host.
  EXPECT_EQ(List(u"\\*"), std::vector<std::u16string>{u"Docs"});
  EXPECT_EQ(List(u"\\Docs\\*"), std::vector<std::u16string>{u"real.txt"});
  EXPECT_EQ(Snapshot(), before);
  // The outside file is read directly, as the last proof that nothing wrote through a link.
  EXPECT_EQ(HostRead(Outside("outside/secret.txt")), "secret");
}

// Three limits meet here: 259 characters for a path, 255 for one name, and the host's limit in
// bytes. Each failing case breaks just one of them, so the error code shows which check answered.
TEST_F(Resolution, NamesUpToMaxPath) {
  MakeFolder(u"\\Docs");
  // "\Docs\" and 253 characters: 259, the longest path MAX_PATH holds.
  std::u16string longest = u"\\Docs\\" + std::u16string(253, u'n');
  ASSERT_EQ(longest.size(), size_t(MAX_PATH - 1));
  Make(longest, "x");
  EXPECT_EQ(GetFileAttributesW(longest.c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  WIN32_FIND_DATAW d;
  // The pattern is short but the entry found has the longest path, so the search must return the
  // whole name without cutting it.
  HANDLE h = FindFirstFileW(u"\\Docs\\n*", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(d.cFileName), std::u16string(253, u'n'));
  FindClose(h);

  auto before = Snapshot();
  // The name grows to 254 characters, still allowed for a name, so only the length of the whole
  // path is at fault.
  std::u16string over = longest + u"n";  // 260
  EXPECT_EQ(CreateFileW(over.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(CreateDirectoryW(over.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  // The other way round: 257 characters are fine for a path, but the name is one over 255.
  std::u16string name256 = u"\\" + std::u16string(256, u'n');
  EXPECT_FALSE(CreateDirectoryW(name256.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
  // 200 characters fit the device but not the host's 255 bytes of UTF-8.
  std::u16string wide = u"\\" + std::u16string(200, u'\u00e9');
  EXPECT_EQ(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_EQ(Snapshot(), before);
}

// An empty path is an error and not another way to write the root, which is a single separator.
// Taking it for the root would let a delete or a write reach the whole volume.
TEST_F(Resolution, TheEmptyPathNamesNothing) {
  MakeFolder(u"\\Docs");
  // Gives the copy and the move below a good source, so that only the empty target can make them
  // fail.
  Make(u"\\Docs\\a.txt");
  auto before = Snapshot();
  EXPECT_EQ(GetFileAttributesW(u""), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(SetFileAttributesW(u"", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(CreateDirectoryW(u"", nullptr));
  EXPECT_FALSE(RemoveDirectoryW(u""));
  EXPECT_FALSE(DeleteFileW(u""));
  EXPECT_FALSE(CopyFileW(u"", u"\\Docs\\b.txt", FALSE));
  EXPECT_FALSE(CopyFileW(u"\\Docs\\a.txt", u"", FALSE));
  EXPECT_FALSE(MoveFileW(u"", u"\\Docs\\b.txt"));
  EXPECT_FALSE(MoveFileW(u"\\Docs\\a.txt", u""));
  // The five dispositions are the consecutive values 1 to 5, so the loop covers them all. The
  // error checked after it is the one from the last round.
  for (DWORD disp = CREATE_NEW; disp <= TRUNCATE_EXISTING; ++disp)
    EXPECT_EQ(CreateFileW(u"", GENERIC_WRITE, 0, nullptr, disp, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  WIN32_FIND_DATAW d;
  EXPECT_EQ(FindFirstFileW(u"", &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(_wfopen(u"", u"w"), nullptr);
  std::string host;
  EXPECT_FALSE(files::HostPath(u"", &host));
  EXPECT_FALSE(files::Exists(u""));
  EXPECT_FALSE(files::WriteText(u"", "x"));
  EXPECT_FALSE(files::Delete(u""));
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(Resolution, HostPathsForOtherParts) {
  MakeFolder(u"\\Program Files");
  Make(u"\\Program Files\\app.exe");
  std::string host;
  ASSERT_TRUE(files::HostPath(u"\\program files\\APP.EXE", &host));
  // The host path has the stored spelling, not the asked one, because the host may tell the two
  // apart.
  EXPECT_EQ(host, Host("Program Files/app.exe"));
  // A missing entry in an existing folder: the asked name, ready to create.
  ASSERT_TRUE(files::HostPath(u"\\PROGRAM FILES\\new.txt", &host));
  // The folder is corrected to its stored name, while the missing last part is kept as asked.
  EXPECT_EQ(host, Host("Program Files/new.txt"));
  // Only the last part may be missing; without its folder there is no place to create the file.
  EXPECT_FALSE(files::HostPath(u"\\Nowhere\\new.txt", &host));
  ASSERT_TRUE(files::HostPath(u"\\", &host));
  // The root comes back without a closing slash, which the fixture's own path has.
  EXPECT_EQ(host + "/", Host(""));
  EXPECT_TRUE(files::IsFolder(u"\\program files"));
  EXPECT_FALSE(files::IsFolder(u"\\program files\\app.exe"));
  EXPECT_EQ(GetFileAttributesW(u"\\"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
}

// Entries the device could not use are left out of listings: a pipe is neither file nor folder,
// and a name with a bar is refused when a path is parsed. ok.txt shows that the listing itself
// still works.
TEST_F(Resolution, SpecialHostFilesAreNotEntries) {
  ASSERT_EQ(::mkfifo(Host("pipe").c_str(), 0644), 0);
  HostWrite(Host("bad|name.txt"), "x");  // no device path can name it
  HostWrite(Host("ok.txt"), "x");
  EXPECT_EQ(List(u"\\*"), std::vector<std::u16string>{u"ok.txt"});
  // Opening a pipe would hang the phone; it is refused at once.
  EXPECT_EQ(CreateFileW(u"\\pipe", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // The C-style open has to refuse it as well, since opening a pipe for reading waits until
  // someone writes.
  EXPECT_EQ(_wfopen(u"\\pipe", u"r"), nullptr);
}

}  // namespace
}  // namespace files_test
