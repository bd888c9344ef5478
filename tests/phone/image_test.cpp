// The default device image as the booted phone sees it.
#include <gtest/gtest.h>
#include <windows.h>

#include "phone/harness.h"
#include "phone/image/image.h"
#include "phone/phone.h"
#include "shell/shell.h"
#include "phone/script/script.h"
#include "files/files.h"

namespace h = phone::harness;

namespace {

// Boots the default image once per test and compares what the running phone reports through the
// Win32 file and registry calls with literal values and with the image's own tables. Tests that
// walk a table cover new entries by themselves, while the literal lists and counts have to be
// updated together with the image.
class Image : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    h::BootOptions options;
    // Programs in the start-up folder are not run, so none of them can change files or registry
    // values before the checks.
    options.startUp = false;
    ASSERT_TRUE(h::Boot(options, &error)) << error;
  }
  void TearDown() override { h::Shutdown(); }
};

// Returns the names in the order the file system hands them out, unsorted, because the Start menu
// test compares that order. A folder that cannot be searched gives an empty list.
std::vector<std::u16string> List(const std::u16string& folder) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW((folder + u"\\*").c_str(), &fd);
  if (f == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileW has already filled in the first entry, so it is stored before the next one is
  // asked for.
  do names.push_back(fd.cFileName);
  while (FindNextFileW(f, &fd));
  FindClose(f);
  return names;
}

TEST_F(Image, HoldsTheShellsRegistryValues) {
  // All checks run before the loop starts, so one wrong value does not hide the others.
  for (auto c : {h::ExpectRegDword(HKEY_CURRENT_USER, u"ControlPanel\\Volume", u"Volume", 0x99999999),
                 h::ExpectRegDword(HKEY_CURRENT_USER, u"ControlPanel\\Backlight", u"BatteryTimeout", 10),
                 h::ExpectRegDword(HKEY_CURRENT_USER, u"ControlPanel\\Backlight", u"ACTimeout", 60),
                 h::ExpectRegString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Shell\\Rai\\:MSStart", u"1",
                                    u"appman.exe -s BootApps :MSStart tpcutil.dll AMStart")})
    EXPECT_TRUE(c.ok) << c.message;
}

TEST_F(Image, TheStartMenuOrderNamesTheStartMenuInItsOrder) {
  DWORD type = 0;
  BYTE data[2048];
  // Goes in as the buffer's capacity in bytes and comes back as the size of the value.
  DWORD size = sizeof data;
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"\\SOFTWARE\\Microsoft\\Shell\\StartMenu", 0, 0, &key),
            ERROR_SUCCESS);
  ASSERT_EQ(RegQueryValueExW(key, u"Order", nullptr, &type, data, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  std::vector<std::u16string> order;
  const WCHAR* p = reinterpret_cast<const WCHAR*>(data);
  // A REG_MULTI_SZ value is a row of null-terminated strings closed by an empty one. The loop
  // stops at that empty string, and the + 1 steps over each terminator.
  while (*p) {
    order.emplace_back(p);
    p += order.back().size() + 1;
  }
  // Equal as sequences: the listing must match the stored order, not just hold the same names.
  EXPECT_EQ(List(u"\\Windows\\Start Menu"), order);
  ASSERT_EQ(order.size(), 9u);
  EXPECT_EQ(order.front(), u"Internet Explorer.lnk");
  EXPECT_EQ(order.back(), u"Games");
  EXPECT_EQ(List(u"\\Windows\\Start Menu\\Games").size(), 1u);
}

TEST_F(Image, EveryShortcutNamesAProgramOfTheDevice) {
  std::vector<std::u16string> shortcuts;
  for (const auto& e : phone::image::Files())
    if (e.kind == phone::image::EntryKind::Shortcut) shortcuts.push_back(e.path);
  // Keeps the loop below from passing on an empty or nearly empty list.
  ASSERT_GE(shortcuts.size(), 10u);
  for (const auto& lnk : shortcuts) {
    std::string text;
    ASSERT_TRUE(files::ReadText(lnk, &text)) << h::Utf8(lnk);
    std::u16string wide, target, args, icon;
    // The length is checked on the UTF-16 text, so a character of several UTF-8 bytes is not
    // counted once per byte.
    ASSERT_TRUE(phone::script::Utf8ToUtf16(text, &wide));
    ASSERT_TRUE(shell::ParseShortcut(wide, &target, &args, &icon)) << text;
    // N counts the characters after '#'.
    EXPECT_EQ(std::to_string(wide.size() - wide.find(u'#') - 1), text.substr(0, text.find('#')));
    EXPECT_NE(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES) << h::Utf8(target);
  }
  std::string halyard;
  ASSERT_TRUE(files::ReadText(u"\\Windows\\StartUp\\Halyard.lnk", &halyard));
  // 36 is the path's 34 characters plus the two quotes.
  EXPECT_EQ(halyard, "36#\"\\Program Files\\Halyard\\halyard.exe\"");
  for (const auto& exe : phone::image::WindowsPrograms())
    EXPECT_NE(GetFileAttributesW(exe.c_str()), INVALID_FILE_ATTRIBUTES) << h::Utf8(exe);
}

TEST_F(Image, KeepsTheAttributesOfItsEntries) {
  struct {
    const char16_t* path;
    DWORD attributes;
  } cases[] = {
      {u"\\My Documents\\desktop.ini", FILE_ATTRIBUTE_HIDDEN},
      {u"\\My Documents\\pim.vol", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
      {u"\\My Documents\\Private", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
      {u"\\Storage Card", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY},
      {u"\\My Documents\\Notes.txt", FILE_ATTRIBUTE_ARCHIVE},
      {u"\\My Documents\\icon.lnk", FILE_ATTRIBUTE_ARCHIVE},
      {u"\\My Documents\\Personal", FILE_ATTRIBUTE_DIRECTORY},
      {u"\\Program Files\\Halyard\\halyard.exe", FILE_ATTRIBUTE_ARCHIVE},
  };
  // An exact comparison, so an extra attribute fails as well as a missing one. A missing path
  // gives INVALID_FILE_ATTRIBUTES, which matches no row.
  for (const auto& c : cases)
    EXPECT_EQ(GetFileAttributesW(c.path), c.attributes) << h::Utf8(c.path);
}

TEST_F(Image, TheRegistryTextIsWhatTheRegistryReads) {
  // Every value of the table is in the booted registry, with its type.
  for (const auto& e : phone::image::Registry()) {
    HKEY root = e.root == phone::image::RegRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(root, e.key, 0, 0, &key), ERROR_SUCCESS) << h::Utf8(e.key);
    DWORD type = 0;
    // Passing no buffer asks for the type alone; the data of the value is not compared here.
    EXPECT_EQ(RegQueryValueExW(key, e.name, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, e.type) << h::Utf8(e.name);
    RegCloseKey(key);
  }
}

}  // namespace
