// A fresh device folder per test, with helpers to look at it from the host.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "files/files.h"
#include "kernel/config.h"
#include "kernel/kernel.h"

namespace files_test {

// A derived fixture that overrides SetUp must call this one before it touches the device, and one
// that overrides TearDown must call this one last, since mounting and removal happen here.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, hence the writable string, which afterwards holds the
    // real path.
    std::string tmpl = ::testing::TempDir() + "halyard-files-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    top_ = tmpl;
    kern::Config().deviceDir = top_ + "/device";
    files::Mount();
    ASSERT_TRUE(files::Mounted());
  }
  void TearDown() override {
    files::SetCopyFailAfterBytesForTest(-1);
    files::Unmount();
    kern::Config().deviceDir.clear();
    // With an error code remove_all does not throw, so a failed cleanup does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(top_, ec);
  }

  // Stands in for a reboot: what is seen afterwards has to come from disk. Handles and streams the
  // test still holds are not closed first.
  void Restart() {
    files::Unmount();
    files::Mount();
    ASSERT_TRUE(files::Mounted());
  }

  // Host paths below the device's files/ folder, and beside it.
  std::string Host(const std::string& rel) const { return top_ + "/device/files/" + rel; }
  std::string Outside(const std::string& rel) const { return top_ + "/" + rel; }

  static void HostWrite(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
  }
  // A file that can't be opened also gives "", so use HostExists where absence matters.
  static std::string HostRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool HostExists(const std::string& path) {
    // lstat looks at a link itself, so even a link to nothing counts as existing.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }
  static void HostMkdir(const std::string& path) {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
  }

  // Every host entry below `top_` with its content ("" for folders), to show
  // that a failed call changed nothing.
  std::vector<std::string> Snapshot() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(top_)) {
      std::string line = e.path().string().substr(top_.size());
      // is_regular_file follows links, so the second test is needed to list a link by name without
      // reading its target.
      if (e.is_regular_file() && !e.is_symlink()) line += " = " + HostRead(e.path().string());
      out.push_back(line);
    }
    // Directory iteration has no fixed order; sorting makes two snapshots comparable.
    std::sort(out.begin(), out.end());
    return out;
  }

  // The names FindFirstFileW/FindNextFileW report, in their order.
  static std::vector<std::u16string> List(const std::u16string& pattern) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(pattern.c_str(), &d);
    // Any failure gives an empty list, so tests that care about the error code call FindFirstFileW
    // themselves.
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(d.cFileName);
    while (FindNextFileW(h, &d));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
  }

  // Makes a file through the API, as a program on the phone would.
  static void Make(const std::u16string& path, const std::string& text = "") {
    // CREATE_NEW makes a name that is already taken fail instead of emptying the file.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    ASSERT_TRUE(files::CloseFileHandle(h));
  }
  static void MakeFolder(const std::u16string& path) {
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << "error " << GetLastError();
  }

  std::string top_;
};

// Widens char by char, so it is right for ASCII only; other bytes would not be decoded.
inline std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace files_test
