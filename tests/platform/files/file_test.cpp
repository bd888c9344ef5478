// File handles and C streams.
#include "files_fixture.h"

namespace files_test {
namespace {

class Files : public FilesTest {
 protected:
  // Reads from the handle's current position, so a caller that has just written must seek back
  // first. The loop ends on a read that succeeds with 0 bytes: "hello world" arrives as 7, then 4,
  // then 0. A failing read ends it too, so an error here looks like a short file.
  static std::string ReadAll(HANDLE h) {
    std::string out;
    char buf[7];  // small, so reads take several turns
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
    return out;
  }
};

TEST_F(Files, Dispositions) {
  // One row for each pairing of the five dispositions with an absent and a present file.
  // ERROR_ALREADY_EXISTS comes with a valid handle in two rows, so the last error alone does not
  // tell whether the open failed.
  struct Case {
    DWORD disposition;
    bool existed;
    bool opens;
    DWORD error;          // last error after the call
    std::string content;  // of the file afterwards ("-": absent)
  };
  const Case cases[] = {
      {CREATE_NEW, false, true, 0, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, 0, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "-"},
      {OPEN_EXISTING, true, true, 0, "old"},
      {OPEN_ALWAYS, false, true, 0, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "-"},
      {TRUNCATE_EXISTING, true, true, 0, ""},
  };
  for (const auto& c : cases) {
    // Each row starts without the file, whatever the row before left. The result is ignored
    // because there may be nothing to delete.
    files::Delete(u"\\f.txt");
    if (c.existed) {
      ASSERT_TRUE(files::WriteText(u"\\f.txt", "old"));
    }
    // Clears what the setup calls may have left, so an expected error code must come from
    // CreateFileW itself.
    SetLastError(0);
    // The name is in capitals while setup and the later read use small letters, so every row also
    // relies on lookups that ignore case.
    HANDLE h = CreateFileW(u"\\F.TXT", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.disposition << " " << c.existed;
    EXPECT_EQ(GetLastError(), c.error) << c.disposition << " " << c.existed;
    if (h != INVALID_HANDLE_VALUE) files::CloseFileHandle(h);
    std::string content;
    // A failed read counts as "-", which keeps an absent file apart from an empty one, whose
    // content is "".
    EXPECT_EQ(files::ReadText(u"\\f.txt", &content) ? content : "-", c.content)
        << c.disposition << " " << c.existed;
  }
  // The last row left \f.txt in place, so this is not a missing file: truncating without
  // GENERIC_WRITE is refused as a bad parameter. The next call fails the same way because 0 is
  // none of the dispositions.
  EXPECT_EQ(CreateFileW(u"\\f.txt", GENERIC_READ, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateFileW(u"\\f.txt", GENERIC_READ, 0, nullptr, 0, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(CreateDirectoryW(u"\\Folder", nullptr));
  EXPECT_EQ(CreateFileW(u"\\Folder", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // CREATE_ALWAYS makes files but not folders, and a missing parent is reported as a path error,
  // unlike the missing file in the table.
  EXPECT_EQ(CreateFileW(u"\\None\\f.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(Files, ReadWriteSeekAndTruncate) {
  HANDLE h = CreateFileW(u"\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
  EXPECT_EQ(ReadAll(h), "hello world");
  // At the end a read succeeds with nothing.
  char c;
  ASSERT_TRUE(ReadFile(h, &c, 1, &n, nullptr));
  EXPECT_EQ(n, 0u);
  // Seeks from the end add the signed distance to the size: 11 - 5 = 6, the "w" of "world". The
  // one-byte write then moves the position to 7, and two back from there is 5.
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  ASSERT_TRUE(WriteFile(h, "W", 1, &n, nullptr));
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 7u);
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), 5u);
  // The file is cut at the current position, 5, so "hello" is what remains.
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 5u);
  // A target before the start fails and must leave the position alone, which the query two checks
  // further on confirms by still giving 5.
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 5u);  // unchanged
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // Past the end: a write there fills the gap with zeros.
  EXPECT_EQ(SetFilePointer(h, 8, nullptr, FILE_BEGIN), 8u);
  // The file was 5 bytes long, so this write at 8 makes offsets 5 to 7 zeros and the size 9.
  ASSERT_TRUE(WriteFile(h, "!", 1, &n, nullptr));
  // The high half and the low 8 form one 64-bit offset, and the new high half comes back through
  // the same variable. Seeking alone does not grow the file, so its size is still 9 below.
  LONG high = 1;  // 4 GiB + 8
  EXPECT_EQ(SetFilePointer(h, 8, &high, FILE_BEGIN), 8u);
  EXPECT_EQ(high, 1);
  // Starts at a value other than 0 to show that the call really stores the high half.
  DWORD sizeHigh = 7;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 9u);
  EXPECT_EQ(sizeHigh, 0u);
  EXPECT_TRUE(FlushFileBuffers(h));
  ASSERT_TRUE(files::CloseFileHandle(h));
  std::string text;
  ASSERT_TRUE(files::ReadText(u"\\data.bin", &text));
  // The length is passed because the literal holds zero bytes; without it the string would end
  // after "hello".
  EXPECT_EQ(text, std::string("hello\0\0\0!", 9));

  // A closed handle is dead for every call.
  EXPECT_FALSE(ReadFile(h, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_FALSE(SetEndOfFile(h));
  EXPECT_FALSE(FlushFileBuffers(h));
  EXPECT_FALSE(files::CloseFileHandle(h));
  EXPECT_FALSE(files::CloseFileHandle(INVALID_HANDLE_VALUE));
  EXPECT_FALSE(files::CloseFileHandle(nullptr));
}

TEST_F(Files, AccessIsWhatWasAskedFor) {
  ASSERT_TRUE(files::WriteText(u"\\a.txt", "abc"));
  // Both handles share reading and writing because each open has to be compatible with the other:
  // the reader must admit the writer, and the writer must accept the reader already there.
  HANDLE r = CreateFileW(u"\\a.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  HANDLE w = CreateFileW(u"\\a.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  DWORD n;
  char c;
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetEndOfFile(r));
  EXPECT_FALSE(ReadFile(w, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // Each handle has its own position.
  ASSERT_TRUE(WriteFile(w, "X", 1, &n, nullptr));
  // The reader is still at 0 after the other handle wrote one byte, so it gets the whole file, and
  // it sees the change before the writer is closed.
  EXPECT_EQ(ReadAll(r), "Xbc");
  files::CloseFileHandle(r);
  files::CloseFileHandle(w);
}

TEST_F(Files, SharingModes) {
  ASSERT_TRUE(files::WriteText(u"\\a.txt", "abc"));
  // Share mode 0 shuts out every other open, even one that only wants to read. The capital
  // spelling below must be recognised as the same file for this to hold.
  HANDLE excl = CreateFileW(u"\\a.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(excl, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileW(u"\\A.TXT", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                        nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(DeleteFileW(u"\\a.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileW(u"\\a.txt", u"\\b.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  // The source is a file nobody has open and overwriting is permitted, so the violation can only
  // come from the target that is held open.
  ASSERT_TRUE(files::WriteText(u"\\c.txt", "c"));
  EXPECT_FALSE(CopyFileW(u"\\c.txt", u"\\a.txt", FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  files::CloseFileHandle(excl);

  HANDLE r1 = CreateFileW(u"\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                          nullptr);
  HANDLE r2 = CreateFileW(u"\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                          nullptr);
  EXPECT_NE(r1, INVALID_HANDLE_VALUE);
  EXPECT_NE(r2, INVALID_HANDLE_VALUE);
  // Readers that share only reading keep writers out.
  EXPECT_EQ(CreateFileW(u"\\a.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                        nullptr),
            INVALID_HANDLE_VALUE);
  // Neither reader shares deletion, so both have to be closed before DeleteFileW can succeed.
  files::CloseFileHandle(r1);
  files::CloseFileHandle(r2);
  EXPECT_TRUE(DeleteFileW(u"\\a.txt"));
  // A handle that shares deletion lets the file go; it reads on unharmed.
  ASSERT_TRUE(files::WriteText(u"\\d.txt", "still here"));
  HANDLE d = CreateFileW(u"\\d.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(d, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(DeleteFileW(u"\\d.txt"));
  char buf[16] = {};
  DWORD n = 0;
  // Reading at most 15 of the 16 zeroed bytes leaves a terminator for the string made from the
  // buffer.
  EXPECT_TRUE(ReadFile(d, buf, sizeof buf - 1, &n, nullptr));
  EXPECT_EQ(std::string(buf), "still here");
  files::CloseFileHandle(d);
}

TEST_F(Files, ReadOnlyFilesRefuseWriting) {
  ASSERT_TRUE(files::WriteText(u"\\ro.txt", "keep"));
  ASSERT_TRUE(SetFileAttributesW(u"\\ro.txt", FILE_ATTRIBUTE_READONLY));
  // CREATE_NEW is not in the list because it fails on any existing file with ERROR_FILE_EXISTS,
  // whatever the attributes.
  for (DWORD disp : {DWORD(OPEN_EXISTING), DWORD(OPEN_ALWAYS), DWORD(CREATE_ALWAYS),
                     DWORD(TRUNCATE_EXISTING)}) {
    EXPECT_EQ(CreateFileW(u"\\ro.txt", GENERIC_WRITE, 0, nullptr, disp, 0, nullptr),
              INVALID_HANDLE_VALUE)
        << disp;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << disp;
  }
  // Asking only to read does not help here: CREATE_ALWAYS would empty the file, so the read-only
  // attribute still refuses it.
  EXPECT_EQ(CreateFileW(u"\\ro.txt", GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  // The three modes cover emptying, appending and updating in place; "r+" is refused because it
  // can write, although it starts with "r". Plain "rb" below is let through.
  EXPECT_EQ(_wfopen(u"\\ro.txt", u"w"), nullptr);
  EXPECT_EQ(_wfopen(u"\\ro.txt", u"a"), nullptr);
  EXPECT_EQ(_wfopen(u"\\ro.txt", u"r+"), nullptr);
  HANDLE r = CreateFileW(u"\\ro.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(r), "keep");
  files::CloseFileHandle(r);
  FILE* f = _wfopen(u"\\ro.txt", u"rb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  std::string text;
  // Shows that none of the refused opens emptied the file before failing.
  ASSERT_TRUE(files::ReadText(u"\\ro.txt", &text));
  EXPECT_EQ(text, "keep");
}

TEST_F(Files, NewFilesTakeTheirAttributes) {
  // The archive bit is added to whatever the creator asks for, so hidden becomes hidden plus
  // archive. FILE_ATTRIBUTE_NORMAL adds nothing of its own and leaves archive alone, as the second
  // file shows.
  HANDLE h = CreateFileW(u"\\h.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  files::CloseFileHandle(h);
  EXPECT_EQ(GetFileAttributesW(u"\\h.txt"), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  h = CreateFileW(u"\\n.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  files::CloseFileHandle(h);
  EXPECT_EQ(GetFileAttributesW(u"\\n.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(Files, CStreams) {
  FILE* f = _wfopen(u"\\log.txt", u"w");
  ASSERT_NE(f, nullptr);
  fputs("one\n", f);
  fclose(f);
  // Appending through another spelling must reach the same file; otherwise the text below would
  // lack a line and the listing would show two names.
  f = _wfopen(u"\\LOG.TXT", u"a");
  ASSERT_NE(f, nullptr);
  fwrite("two\n", 1, 4, f);
  fclose(f);
  std::string text;
  ASSERT_TRUE(files::ReadText(u"\\log.txt", &text));
  EXPECT_EQ(text, "one\ntwo\n");
  f = _wfopen(u"\\log.txt", u"r+b");
  ASSERT_NE(f, nullptr);
  // "one\n" takes 4 bytes, with no carriage return added, so offset 4 is where "two" starts.
  fseek(f, 4, SEEK_SET);
  EXPECT_EQ(ftell(f), 4);
  char buf[4] = {};
  EXPECT_EQ(fread(buf, 1, 3, f), 3u);
  EXPECT_EQ(std::string(buf), "two");
  fclose(f);
  EXPECT_EQ(List(u"\\*"), std::vector<std::u16string>{u"log.txt"});

  // A failed open reports twice, through errno for C code and through the last error for Windows
  // code, and both are checked.
  errno = 0;
  EXPECT_EQ(_wfopen(u"\\missing.txt", u"r"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // Unknown, unsupported and empty modes are refused. "wx" begins like a valid mode, so the whole
  // string has to be judged before anything is created; the Exists check at the end confirms that
  // no file appeared.
  EXPECT_EQ(_wfopen(u"\\x.txt", u"q"), nullptr);
  EXPECT_EQ(_wfopen(u"\\x.txt", u"wx"), nullptr);
  EXPECT_EQ(_wfopen(u"\\x.txt", u""), nullptr);
  EXPECT_EQ(_wfopen(nullptr, u"r"), nullptr);
  EXPECT_FALSE(files::Exists(u"\\x.txt"));
}

}  // namespace
}  // namespace files_test

namespace files_test {
namespace {
// The attribute store is replaced through a temporary; a link planted at
// that name must not carry the write outside the device folder.
TEST_F(Files, ALinkAtTheAttributeStoresTemporaryIsNeverFollowed) {
  const std::string outside = Outside("outside.txt");
  HostWrite(outside, "precious\n");
  const std::string db = top_ + "/device/attributes.db";
  // The link has to be there before the attribute change below causes the store to be written.
  std::filesystem::create_symlink(outside, db + ".new");
  ASSERT_TRUE(files::WriteText(u"\\a.txt", "a"));
  ASSERT_TRUE(SetFileAttributesW(u"\\a.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(HostRead(outside), "precious\n");
  // Moving the link itself into place would spare the outside file yet turn the store into a link,
  // so this is checked separately.
  EXPECT_FALSE(std::filesystem::is_symlink(db));
  // The attributes are read back from disk after a new mount, which proves that the store was
  // still written in spite of the link.
  Restart();
  EXPECT_EQ(GetFileAttributesW(u"\\a.txt"), DWORD(FILE_ATTRIBUTE_READONLY));
}
}  // namespace
}  // namespace files_test

namespace files_test {
namespace {
// A file written through a "w" stream keeps its old content until the
// stream is closed, and a stream that is never closed (the phone dies)
// leaves the old file and no trace after the next mount.
TEST_F(Files, AWriteStreamReplacesTheFileOnlyWhenClosed) {
  ASSERT_TRUE(files::WriteText(u"\\doc.txt", "old content"));
  FILE* f = _wfopen(u"\\doc.txt", u"wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fwrite("new", 1, 3, f), 3u);
  // Pushes the bytes out of the C buffer, so the old content seen next is not just the effect of
  // buffering.
  fflush(f);
  EXPECT_EQ(HostRead(Host("doc.txt")), "old content");
  ASSERT_EQ(fclose(f), 0);
  EXPECT_EQ(HostRead(Host("doc.txt")), "new");

  f = _wfopen(u"\\fresh.txt", u"w");
  ASSERT_NE(f, nullptr);
  fputs("half", f);
  fflush(f);
  // Unlike doc.txt this name had no earlier file, so until the close the device must report it as
  // absent.
  EXPECT_EQ(GetFileAttributesW(u"\\fresh.txt"), INVALID_FILE_ATTRIBUTES);
  // The phone goes before the stream is closed: the next mount sweeps the
  // temporary and the device shows nothing of it.
  Restart();
  EXPECT_EQ(GetFileAttributesW(u"\\fresh.txt"), INVALID_FILE_ATTRIBUTES);
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(u"\\*", &fd);
  int entries = 0;
  if (find != INVALID_HANDLE_VALUE) {
    // FindFirstFileW has already delivered one entry, so the count goes up before the next one is
    // requested.
    do ++entries; while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  EXPECT_EQ(entries, 1) << "only doc.txt";
  int left = 0;
  // The count is repeated on the host because a listing through the API could hide a temporary
  // that is still on disk.
  for (auto& e : std::filesystem::directory_iterator(Host(""))) left += e.is_regular_file();
  EXPECT_EQ(left, 1) << "the temporary was swept";
  fclose(f);  // the stream itself is host memory; closing it now places nothing
}
}  // namespace
}  // namespace files_test
