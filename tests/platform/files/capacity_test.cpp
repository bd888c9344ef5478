// A device that fills up: the test cap on its free bytes.
#include "files_fixture.h"

#include <cstdio>

namespace files_test {
namespace {

class Capacity : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    MakeFolder(u"\\Docs");
    MakeFolder(u"\\Other");
    Make(u"\\Docs\\ten.txt", "0123456789");
  }
  void TearDown() override {
    files::SetCapacityForTest(UINT64_MAX);
    FilesTest::TearDown();
  }
  // The device-side names in a folder, temporaries included if visible.
  size_t HostEntries(const std::string& rel) {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(Host(rel))) n += e.exists() ? 1 : 0;
    return n;
  }
};

TEST_F(Capacity, WriteFileWritesWhatFitsThenTheDiskIsFull) {
  files::SetCapacityForTest(6);
  HANDLE h = CreateFileW(u"\\Docs\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(h, "abcd", 4, &written, nullptr));
  EXPECT_EQ(written, 4u);
  SetLastError(0);
  EXPECT_FALSE(WriteFile(h, "efgh", 4, &written, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
  EXPECT_EQ(written, 2u);
  // Overwriting in place takes no room.
  EXPECT_NE(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_TRUE(WriteFile(h, "ABCDEF", 6, &written, nullptr));
  CloseHandle(h);
  EXPECT_EQ(HostRead(Host("Docs/new.txt")), "ABCDEF");
  // Off again: room for everything.
  files::SetCapacityForTest(UINT64_MAX);
  h = CreateFileW(u"\\Docs\\new.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFilePointer(h, 0, nullptr, FILE_END);
  EXPECT_TRUE(WriteFile(h, "0123456789", 10, &written, nullptr));
  CloseHandle(h);
}

TEST_F(Capacity, CopiesAndMovesToAnotherFolderNeedRoomForTheWholeEntry) {
  files::SetCapacityForTest(9);
  SetLastError(0);
  EXPECT_FALSE(CopyFileW(u"\\Docs\\ten.txt", u"\\Other\\ten.txt", FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
  EXPECT_EQ(HostEntries("Other"), 0u) << "no part of the copy stays";
  SetLastError(0);
  EXPECT_FALSE(MoveFileW(u"\\Docs\\ten.txt", u"\\Other\\ten.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
  EXPECT_EQ(HostRead(Host("Docs/ten.txt")), "0123456789");
  // A rename in its folder takes no room.
  EXPECT_TRUE(MoveFileW(u"\\Docs\\ten.txt", u"\\Docs\\renamed.txt"));
  files::SetCapacityForTest(10);
  EXPECT_TRUE(CopyFileW(u"\\Docs\\renamed.txt", u"\\Other\\ten.txt", FALSE));
  EXPECT_EQ(HostRead(Host("Other/ten.txt")), "0123456789");
}

TEST_F(Capacity, StreamsFailTheirWrites) {
  files::SetCapacityForTest(100);
  FILE* f = _wfopen(u"\\Docs\\big.bin", u"wb");
  ASSERT_NE(f, nullptr);
  std::string block(1000, 'x');
  size_t put = fwrite(block.data(), 1, block.size(), f);
  int closed = fclose(f);
  EXPECT_TRUE(put < block.size() || closed != 0) << "the write or the close reports the failure";
  // A stream's file takes its name only when it was written whole.
  EXPECT_FALSE(std::filesystem::exists(Host("Docs/big.bin")));
  EXPECT_EQ(GetFileAttributesW(u"\\Docs\\big.bin"), INVALID_FILE_ATTRIBUTES);
  // A small file still goes through as usual.
  f = _wfopen(u"\\Docs\\small.bin", u"wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fwrite("abc", 1, 3, f), 3u);
  EXPECT_EQ(fclose(f), 0);
  EXPECT_EQ(HostRead(Host("Docs/small.bin")), "abc");
}

}  // namespace
}  // namespace files_test
