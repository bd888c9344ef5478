// SHGetFileInfo and the special folders.
#include <cstring>

#include "gdi/objects_factory.h"
#include "gdi/resource_table.h"
#include "shell_fixture.h"

namespace {

// Asks the shell for names, attributes, icon indexes and folder paths over a small file tree that
// SetUp writes before each test. Ask runs one query inside OnPhone and hands back the return value
// with the filled record, so the tables can compare both in the test body. Tests that need the
// icon handle or the last error call SHGetFileInfoW themselves, since Ask destroys the icon before
// it returns. ProgramIcons builds on the same tree and registers two programs that carry an icon
// resource.
class FileInfo : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(files::MakeDir(u"\\My Documents\\Pictures"));
    ASSERT_TRUE(files::MakeDir(u"\\Windows\\Start Menu\\Games"));
    ASSERT_TRUE(files::MakeDir(u"\\Storage Card"));
    // Windows CE marks the folder of a removable card as directory plus temporary. The icon table
    // expects the card picture here and the plain folder picture for Pictures, so the two
    // attributes must stay together.
    ASSERT_TRUE(files::SetAttributes(u"\\Storage Card", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY));
    ASSERT_TRUE(files::WriteText(u"\\My Documents\\Notes.txt", "hello"));
    ASSERT_TRUE(files::WriteText(u"\\My Documents\\archive.tar.gz", "x"));
    ASSERT_TRUE(files::WriteText(u"\\My Documents\\page.htm", "<p>"));
    ASSERT_TRUE(files::WriteText(u"\\Windows\\tool.exe", "MZ"));
    // The number counts the characters after the #: \Windows\notes.exe has 18, and the two quotes
    // make it 20.
    ASSERT_TRUE(files::WriteText(u"\\Windows\\Start Menu\\Notes.lnk", "20#\"\\Windows\\notes.exe\""));
    ASSERT_TRUE(files::WriteText(u"\\Windows\\Start Menu\\Games.lnk", "27#\"\\Windows\\Start Menu\\Games\""));
    ASSERT_TRUE(files::WriteText(u"\\Windows\\Start Menu\\Web.lnk", "6#:MSPIE"));
    ASSERT_TRUE(files::WriteText(u"\\Windows\\Start Menu\\Doc.LNK", "24#\"\\My Documents\\Notes.txt\""));
    // Without digits and a # in front this is no valid shortcut. The icon test still expects the
    // lookup to succeed, with the plain document picture.
    ASSERT_TRUE(files::WriteText(u"\\Windows\\Start Menu\\Broken.lnk", "\\Windows\\notes.exe"));
    st::Program(u"\\Windows\\notes.exe");  // in ROM: no file
  }

  // Both members start at zero, so hIcon stays null unless the call wrote a handle; the cleanup in
  // Ask relies on that.
  struct Info {
    DWORD_PTR result = 0;
    SHFILEINFOW fi{};
  };
  Info Ask(const std::u16string& path, UINT flags) {
    Info info;
    OnPhone([&] {
      info.result = SHGetFileInfoW(path.c_str(), 0, &info.fi, sizeof info.fi, flags);
      // With SHGFI_ICON the caller owns the handle, so it is destroyed here by the program that
      // got it. The value left in the returned record is stale and must not be used.
      if (info.fi.hIcon) DestroyIcon(info.fi.hIcon);
    });
    return info;
  }
};

// The extension goes for .lnk and .exe, in either letter case (Doc.LNK gives Doc), and stays for
// other files, so archive.tar.gz keeps both of its dots. A trailing backslash on a folder does not
// change its name.
TEST_F(FileInfo, DisplayNamesHideTheExtensionOfShortcutsAndPrograms) {
  const struct {
    std::u16string path, name;
  } cases[] = {
      {u"\\My Documents\\Notes.txt", u"Notes.txt"},
      {u"\\My Documents\\archive.tar.gz", u"archive.tar.gz"},
      {u"\\Windows\\Start Menu\\Notes.lnk", u"Notes"},
      {u"\\Windows\\Start Menu\\Doc.LNK", u"Doc"},
      {u"\\Windows\\tool.exe", u"tool"},
      {u"\\Windows\\notes.exe", u"notes"},
      {u"\\My Documents\\Pictures", u"Pictures"},
      {u"\\My Documents\\Pictures\\", u"Pictures"},
      {u"\\Windows\\Start Menu\\Games", u"Games"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(st::A(c.path));
    Info info = Ask(c.path, SHGFI_DISPLAYNAME);
    EXPECT_NE(info.result, 0u);
    EXPECT_EQ(std::u16string(info.fi.szDisplayName), c.name);
  }
}

TEST_F(FileInfo, TheFolderAttributeIsForFoldersOnly) {
  const UINT flags = SHGFI_ICON | SHGFI_DISPLAYNAME | SHGFI_ATTRIBUTES | SHGFI_SMALLICON;
  // 0x100 for the icon, 0x200 for the name, 0x800 for the attributes and 0x1 for the small size
  // add up to 0xB01. The check pins the header's constants, which the table alone would not.
  ASSERT_EQ(flags, 0xB01u);
  const struct {
    std::u16string path;
    bool folder;
  } cases[] = {
      {u"\\My Documents\\Pictures", true},
      {u"\\Windows\\Start Menu\\Games", true},
      {u"\\Storage Card", true},
      {u"\\Windows\\Start Menu\\Games.lnk", false},  // a shortcut to a folder is launched, not walked
      {u"\\Windows\\Start Menu\\Notes.lnk", false},
      {u"\\My Documents\\Notes.txt", false},
      {u"\\Windows\\notes.exe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(st::A(c.path));
    Info info = Ask(c.path, flags);
    ASSERT_NE(info.result, 0u);
    // Other attribute bits may be set as well, so the folder bit is masked out and compared as a
    // yes or no.
    EXPECT_EQ((info.fi.dwAttributes & SFGAO_FOLDER) != 0, c.folder);
  }
  // The folder bit is missing for Games.lnk, but the entry must still be recognisable as a
  // shortcut.
  EXPECT_NE(Ask(u"\\Windows\\Start Menu\\Games.lnk", flags).fi.dwAttributes & SFGAO_LINK, 0u);
}

// The index of a shortcut comes from what it points at: Games.lnk gets the folder picture and
// Doc.LNK that of a text file. For other files the extension decides, and notes.exe gets its
// picture although no file was written for it.
TEST_F(FileInfo, SystemIconIndexByType) {
  const struct {
    std::u16string path;
    int index;
  } cases[] = {
      {u"\\Windows\\notes.exe", shell::kIconProgram},  // index 2: the generic program icon
      {u"\\Windows\\tool.exe", shell::kIconProgram},
      {u"\\Windows\\Start Menu\\Notes.lnk", shell::kIconProgram},  // the target's icon
      {u"\\Windows\\Start Menu\\Games.lnk", shell::kIconFolder},
      {u"\\Windows\\Start Menu\\Web.lnk", shell::kIconWeb},
      {u"\\Windows\\Start Menu\\Doc.LNK", shell::kIconText},
      {u"\\Windows\\Start Menu\\Broken.lnk", shell::kIconDocument},
      {u"\\My Documents\\Pictures", shell::kIconFolder},
      {u"\\Storage Card", shell::kIconStorageCard},
      {u"\\My Documents\\Notes.txt", shell::kIconText},
      {u"\\My Documents\\page.htm", shell::kIconWeb},
      {u"\\My Documents\\archive.tar.gz", shell::kIconDocument},
  };
  // The table compares against the named constant, so this line pins the number itself.
  EXPECT_EQ(shell::kIconProgram, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(st::A(c.path));
    Info info = Ask(c.path, SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_SMALLICON);
    ASSERT_NE(info.result, 0u);
    EXPECT_EQ(info.fi.iIcon, c.index);
  }
}

TEST_F(FileInfo, AMissingOrEmptyPathGivesZeroAndAZeroedRecord) {
  for (std::u16string path : {u"\\My Documents\\nothing.txt", u"\\Nowhere\\x.lnk", u""}) {
    SCOPED_TRACE(st::A(path));
    // Starts at 1 so that the zero expected below can only come from the call.
    DWORD_PTR result = 1;
    SHFILEINFOW fi;
    // A pattern other than zero shows whether the call cleared the record or just left it alone.
    std::memset(&fi, 0xCD, sizeof fi);
    DWORD error = 0;
    OnPhone([&] {
      result = SHGetFileInfoW(path.c_str(), 0, &fi, sizeof fi, 0x4301);
      // Read at once and on the same thread, because a later call could replace the last error.
      error = GetLastError();
    });
    EXPECT_EQ(result, 0u);
    EXPECT_NE(error, 0u);
    SHFILEINFOW zero{};
    // Compares every byte, so a name or handle left behind by a half-done lookup would fail here
    // too.
    EXPECT_EQ(std::memcmp(&fi, &zero, sizeof fi), 0);
  }
  // The record must be at least the device's size.
  DWORD_PTR result = 1;
  OnPhone([&] {
    SHFILEINFOW fi{};
    // 100 bytes cannot hold the record, whose display name alone is MAX_PATH characters of two
    // bytes. The call has to refuse instead of writing past the size it was given.
    result = SHGetFileInfoW(u"\\My Documents\\Notes.txt", 0, &fi, 100, SHGFI_DISPLAYNAME);
  });
  EXPECT_EQ(result, 0u);
}

TEST_F(FileInfo, TheIconIsTheCallersCopyOfTheSystemPicture) {
  OnPhone([&] {
    DWORD pid = GetCurrentProcessId();
    // Icons are counted for the calling process, so the count, the lookups and the clean-up all
    // run in this one OnPhone call.
    int before = kern::ObjectCount(pid, kern::Kind::Icon);
    SHFILEINFOW small{}, large{};
    // A failed ASSERT inside the lambda leaves the lambda and not the whole test.
    ASSERT_NE(SHGetFileInfoW(u"\\Windows\\notes.exe", 0, &small, sizeof small, SHGFI_ICON | SHGFI_SMALLICON), 0u);
    ASSERT_NE(SHGetFileInfoW(u"\\Windows\\notes.exe", 0, &large, sizeof large, SHGFI_ICON), 0u);
    // One new icon for each of the two calls; a shared system handle would not raise the count.
    EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Icon), before + 2);
    int w = 0, h = 0;
    std::vector<uint32_t> px, sys;
    ASSERT_TRUE(gdi::IconPixels(small.hIcon, &w, &h, &px, nullptr));
    EXPECT_EQ(w, GetSystemMetrics(SM_CXSMICON));
    ASSERT_TRUE(gdi::IconPixels(shell::SystemIcon(shell::kIconProgram, true), nullptr, nullptr, &sys, nullptr));
    // Equal pixels under a handle of its own: the caller got a copy of the small system picture.
    EXPECT_EQ(px, sys);
    ASSERT_TRUE(gdi::IconPixels(large.hIcon, &w, &h, nullptr, nullptr));
    EXPECT_EQ(w, 32);
    EXPECT_TRUE(DestroyIcon(small.hIcon));
    EXPECT_TRUE(DestroyIcon(large.hIcon));
    // Back at the starting count, so the lookups left no further icon behind in this process.
    EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Icon), before);
    // The system's own picture is still there.
    EXPECT_TRUE(gdi::IconPixels(shell::SystemIcon(shell::kIconProgram, true), nullptr, nullptr, nullptr, nullptr));
  });
}

TEST_F(FileInfo, SpecialFolders) {
  const struct {
    int csidl;
    std::u16string path;
  } cases[] = {
      {CSIDL_PERSONAL, u"\\My Documents"},
      {CSIDL_WINDOWS, u"\\Windows"},
      {CSIDL_STARTMENU, u"\\Windows\\Start Menu"},
      {CSIDL_PROGRAMS, u"\\Windows\\Start Menu"},
      {CSIDL_STARTUP, u"\\Windows\\StartUp"},
      {CSIDL_PROGRAM_FILES, u"\\Program Files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(st::A(c.path));
    // Filled with junk so that a call which reports success without writing a path is caught.
    WCHAR buf[MAX_PATH] = u"junk";
    BOOL ok = FALSE;
    // The last argument is the create flag. With FALSE the path is still given for a folder that
    // does not exist, as \Windows\StartUp does not at this point.
    OnPhone([&] { ok = SHGetSpecialFolderPathW(nullptr, buf, c.csidl, FALSE); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::u16string(buf), c.path);  // no trailing backslash
  }
  WCHAR buf[MAX_PATH];
  BOOL ok = TRUE;
  // An id the shell does not know must fail; ok starts as TRUE so that the FALSE comes from the
  // call.
  OnPhone([&] { ok = SHGetSpecialFolderPathW(nullptr, buf, 0x77, FALSE); });
  EXPECT_FALSE(ok);
  // With create, a missing folder is made.
  EXPECT_FALSE(files::Exists(u"\\Windows\\StartUp"));
  // This has to come after the table: the check just before it shows that asking for the StartUp
  // path without create made no folder.
  OnPhone([&] { ok = SHGetSpecialFolderPathW(nullptr, buf, CSIDL_STARTUP, TRUE); });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(files::IsFolder(u"\\Windows\\StartUp"));
}

}  // namespace

namespace {

// A program that carries an icon of its own: a 2 x 2 picture, red, green,
// blue and a transparent corner.
const uint32_t kIconPixels[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00000000};
// One byte for each pixel, in the same order as the colours; 1 marks the pixel as transparent,
// here the bottom right one.
const uint8_t kIconMask[4] = {0, 0, 0, 1};
// The image, entry and table point at one another and are handed on by address, so they are
// constants that live as long as the test program.
const gdi::ResourceImage kIconImage = {2, 2, 32, 0, nullptr,
                                       reinterpret_cast<const uint8_t*>(kIconPixels), kIconMask};
const gdi::ResourceEntry kIconEntry = {gdi::kResourceIcon, 100, 1, &kIconImage, nullptr};
const gdi::ResourceTable kIconTable = {gdi::kResourceTableMagic, gdi::kResourceTableVersion, 1,
                                       &kIconEntry};

// Both programs share one resource table. Their pictures are therefore the same, and a difference
// in index can only come from the program's path.
class ProgramIcons : public FileInfo {
 protected:
  void SetUp() override {
    FileInfo::SetUp();
    for (const char16_t* path : {u"\\Windows\\painted.exe", u"\\Windows\\other.exe"}) {
      kern::ProgramSpec spec;
      spec.resources = &kIconTable;
      kern::RegisterProgram(path, spec);
    }
  }
};

TEST_F(ProgramIcons, AProgramWithAnIconResourceHasAnIndexOfItsOwn) {
  Info painted = Ask(u"\\Windows\\painted.exe", SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  Info other = Ask(u"\\Windows\\other.exe", SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  // The same program in other letter case must find the index already given out, not get a second
  // one.
  Info again = Ask(u"\\WINDOWS\\Painted.exe", SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  Info plain = Ask(u"\\Windows\\notes.exe", SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  // Indexes below kIconCount belong to the built-in pictures; a program's own icon is numbered
  // from there on.
  EXPECT_GE(painted.fi.iIcon, shell::kIconCount);
  EXPECT_GE(other.fi.iIcon, shell::kIconCount);
  EXPECT_NE(painted.fi.iIcon, other.fi.iIcon);
  EXPECT_EQ(again.fi.iIcon, painted.fi.iIcon);
  EXPECT_EQ(plain.fi.iIcon, 2) << "no icon resource: the generic program picture";
  // A shortcut to it shows its icon too.
  ASSERT_TRUE(files::WriteText(u"\\Windows\\Start Menu\\Painted.lnk", "22#\"\\Windows\\painted.exe\""));
  // Asked without SHGFI_SMALLICON, yet the index must match the one from the small lookup: it does
  // not depend on the size.
  EXPECT_EQ(Ask(u"\\Windows\\Start Menu\\Painted.lnk", SHGFI_SYSICONINDEX).fi.iIcon,
            painted.fi.iIcon);
}

TEST_F(ProgramIcons, TheIconIsTheProgramsPictureAtTheSmallIconSize) {
  OnPhone([&] {
    SHFILEINFOW fi{};
    ASSERT_NE(SHGetFileInfoW(u"\\Windows\\painted.exe", 0, &fi, sizeof fi,
                             SHGFI_ICON | SHGFI_SMALLICON | SHGFI_SYSICONINDEX),
              0u);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    std::vector<uint8_t> mask;
    ASSERT_TRUE(gdi::IconPixels(fi.hIcon, &w, &h, &px, &mask));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    // Nearest pixel: each source pixel is an 8 x 8 block.
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x0000FFu);
    // Index 15 is x = 15, y = 0, and 15 / 8 = 1 picks the second source pixel, green. Index 15 *
    // 16 = 240 is x = 0, y = 15, which picks the third, blue. The top byte is masked off because
    // the colours alone are compared.
    EXPECT_EQ(px[15] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(px[15 * 16] & 0xFFFFFF, 0xFF0000u);
    // Index 15 * 16 + 15 = 255 is the bottom right pixel, taken from the fourth source pixel,
    // whose mask byte is 1.
    EXPECT_NE(mask[15 * 16 + 15], 0) << "the transparent corner";
    EXPECT_EQ(mask[0], 0);
    EXPECT_TRUE(DestroyIcon(fi.hIcon));
    // The system keeps its own copy.
    EXPECT_NE(shell::SystemIcon(fi.iIcon, true), nullptr);
  });
}

}  // namespace
