/*
 * Sets up phones for the Start menu tests and reads the program's state back for them. The model
 * half boots a bare phone, fills its device folder from the host side and runs ReadFolder
 * directly, so Boot must come before any folder or file is made, and ListFolder belongs inside a
 * body on the phone. The scenario half presses keys on a whole phone and looks at Halyard's
 * globals by name. A null global there means that the menu, walk or list is not open.
 */
#include "startmenu_fixture.h"

#include <fstream>

#include "files/files.h"
#include "phone/phone.h"

namespace smtest {

namespace hs = phone::harness;

std::string Utf8(const std::u16string& s) { return hs::Utf8(s); }

// ---------------------------------------------------------------- model

void ModelTest::Boot(const char* profile) {
  programtest::PhoneSetup setup;
  setup.profile = profile;
  setup.services = programtest::Services::All;
  setup.program = u"\\Windows\\smtest.exe";
  BootPhone(setup);
  // A fatal failure inside BootPhone returns only from BootPhone, so it is checked here before
  // anything is mounted.
  if (HasFatalFailure()) return;
  MountDeviceFolder({u"\\Windows", u"\\Windows\\Start Menu", u"\\My Documents"});
}

void ModelTest::Folder(const std::u16string& path) { ASSERT_TRUE(files::MakeDir(path)); }

void ModelTest::File(const std::u16string& path, const std::string& text, DWORD attributes) {
  ASSERT_TRUE(files::WriteText(path, text)) << Utf8(path);
  if (attributes) {
    ASSERT_TRUE(files::SetAttributes(path, attributes));
  }
}

void ModelTest::HostFile(const std::u16string& folder, const std::string& name) {
  std::string host;
  // Finds the host directory behind the phone's folder and writes there directly, without going
  // through files::WriteText.
  ASSERT_TRUE(files::HostPath(folder, &host));
  std::ofstream(host + "/" + name) << "x";
}

// ReadFolder gets no path argument: it takes the folder and the previous path from CurrentBrowse,
// which must be set first. The names are copied out before FreeFolderNames releases them, and that
// call needs the record, so LocalFree comes after it.
Listed ListFolder(const std::u16string& path, int mode, int rows,
                  const std::u16string& previous) {
  BrowseState walk{};
  CopyText(walk.currentPath, MAX_PATH, path.c_str());
  CopyText(walk.previousPath, MAX_PATH, previous.c_str());
  CurrentBrowse = &walk;
  FolderListing* l = (FolderListing*)LocalAlloc(LPTR, sizeof(FolderListing));
  // Must be set before reading, as the top row and cursor are worked out from it.
  l->rows = rows;
  ReadFolder(l, mode);
  Listed out;
  for (int i = 0; i < l->total; ++i) out.names.push_back(EntryName(l, i));
  out.folders = l->folderCount;
  out.files = l->fileCount;
  out.top = l->top;
  out.cursor = l->cursor;
  FreeFolderNames(l);
  LocalFree(l);
  CurrentBrowse = nullptr;
  return out;
}

// ---------------------------------------------------------------- scenario

bool MenuScenario::MenuOpen() { return Global<StartMenuState*>("CurrentStartMenu") != nullptr; }
// Returns a copy, or a zeroed record when no menu is open, so a test can read fields without a
// null check.
StartMenuState MenuScenario::Menu() {
  StartMenuState* s = Global<StartMenuState*>("CurrentStartMenu");
  return s ? *s : StartMenuState{};
}
bool MenuScenario::Walking() { return Global<BrowseState*>("CurrentBrowse") != nullptr; }
BrowseState MenuScenario::Walk() {
  BrowseState* s = Global<BrowseState*>("CurrentBrowse");
  return s ? *s : BrowseState{};
}
bool MenuScenario::ListOpen() { return Global<FolderListing*>("CurrentListing") != nullptr; }
FolderListing MenuScenario::List() {
  FolderListing* s = Global<FolderListing*>("CurrentListing");
  return s ? *s : FolderListing{};
}
FileClipboardRecord MenuScenario::Clip() { return Global<FileClipboardRecord>("FileClipboard"); }

std::u16string MenuScenario::Entry(int index) {
  FolderListing* l = Global<FolderListing*>("CurrentListing");
  if (!l || index < 0 || index >= l->total) return u"";
  // Folders come first in the index range: with 512 folders, index 521 is file 9.
  return index < l->folderCount ? l->folderNames[index] : l->fileNames[index - l->folderCount];
}

// The resident's kinds (programtest::kResidentKinds) first, in their order.
const programtest::Kinds MenuScenario::kMenuKinds = {
    kern::Kind::DC,     kern::Kind::Bitmap, kern::Kind::Brush, kern::Kind::Pen,
    kern::Kind::Font,   kern::Kind::ThreadHandle, kern::Kind::Window, kern::Kind::Thread,
    kern::Kind::Icon,   kern::Kind::Menu,   kern::Kind::Find,  kern::Kind::RegKey};

void MenuScenario::OpenMenu() {
  hs::Press(VK_LWIN);
  hs::Wait(800);
  hs::Press(VK_F1);
  ASSERT_GE(WaitFor([&] { return MenuOpen(); }, 1000), 0);
  hs::Wait(300);
}

// The path is compared as well as the list being open, so a list still showing another folder does
// not count. WaitFor gives a negative value on timeout, which becomes false here.
bool MenuScenario::WaitForList(const std::u16string& path, uint32_t timeoutMs) {
  bool ok = WaitFor(
                [&] {
                  if (!ListOpen()) return false;
                  FolderListing l = List();
                  return std::u16string(l.path) == path;
                },
                timeoutMs) >= 0;
  hs::Wait(400);  // the opening pause and the animation
  return ok;
}

}  // namespace smtest
