// The Start menu's tests. ModelTest: a bare phone with the registry, the
// shell and a device folder of its own that each test fills (the test
// device image), with the program's code linked in; bodies run as the main
// thread of \Windows\smtest.exe. MenuScenario: the whole phone with
// Halyard resident (the default device image plus what a test adds),
// driven on the virtual clock.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/config.h"
#include "kernel/kernel.h"
#include "phone/harness.h"
#include "tests/program/common/program_test.h"
#include "tests/program/common/phone_scenario.h"

#include "core/halyard.h"
#include "draw/draw.h"
#include "startmenu/startmenu.h"

namespace smtest {

using programtest::kProfiles;
using programtest::Profile;

class ModelTest : public programtest::BarePhoneTest {
 protected:
  // A fresh phone with an empty device folder.
  void Boot(const char* profile = "qvga");
  // Host side, before or between runs: entries of the test device.
  void Folder(const std::u16string& path);
  void File(const std::u16string& path, const std::string& text = "x", DWORD attributes = 0);
  // A file made on the host beside the device's own records (so two names
  // may differ only in case).
  void HostFile(const std::u16string& folder, const std::string& name);
};

// Inside a body: the names a folder lists as (folders first, then files),
// read with rows rows and the walk's previous path.
struct Listed {
  std::vector<std::u16string> names;
  int folders = 0, files = 0, top = 0, cursor = 0;
};
Listed ListFolder(const std::u16string& path, int mode = 0, int rows = 7,
                  const std::u16string& previous = u"");

class MenuScenario : public programtest::PhoneScenario {
 protected:
  // Halyard's state records while they exist (copies), or null.
  bool MenuOpen();
  StartMenuState Menu();
  bool Walking();
  BrowseState Walk();
  bool ListOpen();
  FolderListing List();
  FileClipboardRecord Clip();
  // The names of the open list's entries, by index.
  std::u16string Entry(int index);
  // Home, then the left soft key: the root menu is open.
  void OpenMenu();
  // Waits until a list of that folder is open and past its opening pause.
  bool WaitForList(const std::u16string& path, uint32_t timeoutMs = 3000);
  HWND MenuWindow() { return MenuOpen() ? Menu().window : nullptr; }
  // The counts of PhoneScenario, with Halyard's icons, menus, find handles
  // and registry keys.
  std::vector<int> AllCounts() { return Counts(kMenuKinds); }
  static const programtest::Kinds kMenuKinds;
};

std::string Utf8(const std::u16string& s);

}  // namespace smtest
