// The registry file on disk: written after every change, atomically, and
// never over a file that could not be read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/kernel.h"
#include "registry/registry.h"

using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// Reads in binary so that comparisons hold byte for byte. A missing file gives an empty string,
// not an error.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces the whole content. The stream closes on return, so a Load that follows sees all of it.
void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Serves as the file's identity: writing in place keeps the inode, while renaming a new file over
// the old one changes it. A missing file gives 0.
ino_t Inode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Gives each test a folder of its own and an empty registry. No file is attached until the test
// calls Load, so that it can prepare the disk first.
class RegistryFile : public testing::Test {
 protected:
  void SetUp() override {
    registry::Reset();
    // Must be a writable array, as mkdtemp puts the real name in place of the X characters.
    char tmpl[] = "/tmp/halyard-reg-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ / "registry.reg";
  }
  void TearDown() override {
    // Reset comes first so that the registry lets go of its contents before the folder disappears.
    // The error code overload keeps a failed removal from throwing.
    registry::Reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Creates or opens the key, writes the value and closes the key again, so no handle outlives the
  // call. On a new key this makes two changes, the key and then the value. Returns the first
  // error.
  static LONG SetDword(const WCHAR* path, const WCHAR* name, DWORD v) {
    HKEY k;
    DWORD disp;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, 0, nullptr, &k, &disp);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    RegCloseKey(k);
    return rc;
  }
  // Gives 0xDEAD for a value that is missing or not four bytes long, so tests must not store that
  // number. The type is not checked.
  static DWORD GetDword(const WCHAR* path, const WCHAR* name) {
    DWORD type = 0;
    std::vector<uint8_t> data;
    if (registry::GetValue(HKEY_LOCAL_MACHINE, path, name, &type, &data) != ERROR_SUCCESS ||
        data.size() != 4)
      return 0xDEAD;
    // The low byte comes first: 7, 0, 0, 0 gives 7. The top byte is made unsigned before the
    // shift, as 0x80 or more moved up by 24 would not fit a signed int.
    return data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24;
  }

  fs::path dir_, file_;
};

TEST_F(RegistryFile, EveryChangeIsWrittenAndReadsWriteNothing) {
  std::string error;
  ASSERT_TRUE(registry::Load(file_.string(), &error)) << error;  // missing: empty
  EXPECT_FALSE(fs::exists(file_));
  ASSERT_EQ(SetDword(u"Software\\A", u"One", 1), ERROR_SUCCESS);
  ASSERT_TRUE(fs::exists(file_));
  // The old file still exists while its replacement is written, so the two cannot share an inode
  // and the comparison below is reliable.
  ino_t first = Inode(file_);
  ASSERT_EQ(SetDword(u"Software\\A", u"Two", 2), ERROR_SUCCESS);
  ino_t second = Inode(file_);
  EXPECT_NE(first, second);  // replaced by a new file, not written in place

  // Reads, opens, setting a value to what it holds: the file stays.
  EXPECT_EQ(GetDword(u"Software\\A", u"Two"), 2u);
  HKEY k;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\A", 0, 0, &k), ERROR_SUCCESS);
  DWORD two = 2;
  EXPECT_EQ(RegSetValueExW(k, u"Two", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_SUCCESS);
  // A flush with nothing pending succeeds and leaves the file alone.
  EXPECT_EQ(RegFlushKey(k), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(Inode(file_), second);

  // What is on disk is the whole registry.
  registry::Reset();
  ASSERT_TRUE(registry::Load(file_.string(), &error)) << error;
  EXPECT_EQ(GetDword(u"software\\a", u"one"), 1u);
  EXPECT_EQ(GetDword(u"software\\a", u"two"), 2u);
  EXPECT_FALSE(fs::exists(file_.string() + ".tmp"));
}

TEST_F(RegistryFile, ACrashBeforeTheRenameLeavesTheOldFileWhole) {
  std::string error;
  ASSERT_TRUE(registry::Load(file_.string(), &error));
  ASSERT_EQ(SetDword(u"Software\\A", u"Value", 1), ERROR_SUCCESS);
  const std::string before = ReadAll(file_);

  std::vector<std::string> lines;
  // The sink holds a reference to the local vector, so it is taken out again before the test ends.
  kern::SetDebugSink([&](const std::string& l) { lines.push_back(l); });
  // From here a save writes the temporary file but stops before renaming it over the real one.
  registry::SetCrashBeforeRenameForTest(true);
  // The calls still succeed, since the change is made in memory; the trouble with the file shows
  // up in the debug lines.
  ASSERT_EQ(SetDword(u"Software\\A", u"Value", 2), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(u"Software\\B", u"Other", 3), ERROR_SUCCESS);
  kern::SetDebugSink(nullptr);
  EXPECT_FALSE(lines.empty());

  // The old file is untouched; the new one lies beside it, complete.
  EXPECT_EQ(ReadAll(file_), before);
  // The second change is in it too, so a later save writes the temporary file anew.
  std::string pending = ReadAll(file_.string() + ".tmp");
  EXPECT_THAT(pending, HasSubstr("\"Other\"=dword:00000003"));

  // A phone that boots from the disk now sees the old registry, whole.
  registry::Reset();
  ASSERT_TRUE(registry::Load(file_.string(), &error)) << error;
  EXPECT_EQ(GetDword(u"Software\\A", u"Value"), 1u);
  EXPECT_FALSE(registry::KeyExists(HKEY_LOCAL_MACHINE, u"Software\\B"));

  // Without the crash the next change lands, and replaces the leftover.
  ASSERT_EQ(SetDword(u"Software\\A", u"Value", 4), ERROR_SUCCESS);
  registry::Reset();
  ASSERT_TRUE(registry::Load(file_.string(), &error)) << error;
  EXPECT_EQ(GetDword(u"Software\\A", u"Value"), 4u);
  EXPECT_FALSE(fs::exists(file_.string() + ".tmp"));
}

TEST_F(RegistryFile, AMalformedFileIsRefusedAndNeverOverwritten) {
  // The broken string stands on the fourth line, as the blank one counts, and the error message
  // must say so.
  const std::string bad = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n\"Name\"=\"unterminated\n";
  WriteAll(file_, bad);
  std::string error;
  EXPECT_FALSE(registry::Load(file_.string(), &error));
  EXPECT_EQ(error, "line 4: unterminated string");
  // After the refused load no file is attached, and this is what protects the bad one from later
  // saves.
  EXPECT_EQ(registry::File(), "");
  // The phone may go on in memory; nothing reaches the file.
  ASSERT_EQ(SetDword(u"Software", u"Name", 1), ERROR_SUCCESS);
  // Without a file there is nothing to write, and that counts as success for Save and for the
  // flush below.
  EXPECT_TRUE(registry::Save(&error));
  HKEY k;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, 0, &k), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(k), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(ReadAll(file_), bad);
  EXPECT_FALSE(fs::exists(file_.string() + ".tmp"));
}

TEST_F(RegistryFile, ReloadingStalesOpenKeys) {
  std::string error;
  ASSERT_TRUE(registry::Load(file_.string(), &error));
  ASSERT_EQ(SetDword(u"Software\\A", u"Value", 1), ERROR_SUCCESS);
  HKEY k;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\A", 0, 0, &k), ERROR_SUCCESS);
  // Loading rebuilds the tree even from the same file. The old handle then behaves like one to a
  // deleted key, although a key of that name exists, and it still has to be closed.
  ASSERT_TRUE(registry::Load(file_.string(), &error));
  DWORD size;
  EXPECT_EQ(RegQueryValueExW(k, u"Value", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(u"Software\\A", u"Value"), 1u);
}

TEST_F(RegistryFile, ABatchWritesOnce) {
  std::string error;
  ASSERT_TRUE(registry::Load(file_.string(), &error));
  ASSERT_EQ(SetDword(u"Start", u"Zero", 0), ERROR_SUCCESS);
  ino_t before = Inode(file_);
  {
    // Saving is held back while this object lives and happens when it goes out of scope, so the
    // braces decide when the file is written.
    registry::Batch batch;
    for (DWORD i = 0; i < 50; ++i)
      ASSERT_EQ(registry::SetValue(HKEY_LOCAL_MACHINE, u"Image\\Key" + std::u16string(1, u'A' + i % 26),
                                   u"V" + std::u16string(1, u'a' + i % 26), REG_DWORD,
                                   registry::DwordBytes(i)),
                ERROR_SUCCESS);
    // Fifty values and their new keys have been set, and the file is still the old one.
    EXPECT_EQ(Inode(file_), before);
  }
  EXPECT_NE(Inode(file_), before);
  registry::Reset();
  ASSERT_TRUE(registry::Load(file_.string(), &error));
  // Letters repeat after 26, so X is written twice: first with 23, then with 49, as 49 modulo 26
  // is 23. The later value must win.
  EXPECT_EQ(GetDword(u"Image\\KeyX", u"Vx"), 49u);
}

TEST_F(RegistryFile, AFailedWriteStaysPendingAndIsReported) {
  fs::path sub = dir_ / "device";
  fs::create_directory(sub);
  std::string error;
  ASSERT_TRUE(registry::Load((sub / "registry.reg").string(), &error));
  // The folder goes after Load has accepted the path, so the save fails at creating its file.
  fs::remove_all(sub);
  std::vector<std::string> lines;
  kern::SetDebugSink([&](const std::string& l) { lines.push_back(l); });
  // Succeeds because the value is kept in memory; a setter does not pass on the failed save.
  ASSERT_EQ(SetDword(u"Software", u"Kept", 7), ERROR_SUCCESS);
  kern::SetDebugSink(nullptr);
  ASSERT_FALSE(lines.empty());
  // rfind with position 0 tests whether the line starts with this text.
  EXPECT_EQ(lines[0].rfind("registry: cannot create ", 0), 0u) << lines[0];

  HKEY k;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, 0, &k), ERROR_SUCCESS);
  // Unlike the setter, a flush tries the write again and returns its failure.
  EXPECT_EQ(RegFlushKey(k), ERROR_CANTWRITE);
  fs::create_directory(sub);
  // Nothing was changed in between, so this writes the file only because the failed save was
  // remembered as pending.
  EXPECT_EQ(RegFlushKey(k), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_THAT(ReadAll(sub / "registry.reg"), HasSubstr("\"Kept\"=dword:00000007"));
}

}  // namespace

namespace {
// A link planted at the temporary name must not carry the write outside the
// device folder, nor turn registry.reg into a link.
TEST_F(RegistryFile, ALinkAtTheTemporaryNameIsNeverFollowed) {
  const fs::path outside = dir_ / "outside.txt";
  WriteAll(outside, "precious\n");
  std::string error;
  ASSERT_TRUE(registry::Load(file_.string(), &error)) << error;
  // Planted after Load, because Load sweeps the temporary name and would remove it.
  fs::create_symlink(outside, file_.string() + ".tmp");
  ASSERT_EQ(SetDword(u"Software\\A", u"Value", 7), ERROR_SUCCESS);
  EXPECT_EQ(ReadAll(outside), "precious\n");
  EXPECT_FALSE(fs::is_symlink(file_));
  EXPECT_THAT(ReadAll(file_), HasSubstr("\"Value\"=dword:00000007"));
  // symlink_status looks at the link itself, so even a link whose target is missing would count as
  // existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(file_.string() + ".tmp"))));
}

TEST_F(RegistryFile, AStaleTemporaryIsSweptAtLoad) {
  // The header alone is a valid, empty registry, so Load succeeds and the cut-off temporary beside
  // it is removed without being read as a registry.
  WriteAll(file_, "REGEDIT4\n");
  WriteAll(file_.string() + ".tmp", "half a regis");
  std::string error;
  ASSERT_TRUE(registry::Load(file_.string(), &error)) << error;
  EXPECT_FALSE(fs::exists(file_.string() + ".tmp"));
}
}  // namespace
