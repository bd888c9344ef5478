// The default device image: what a new phone holds before its first boot.
// A device folder has `registry.reg` (the registry) and `files/` (the root
// folder `\`).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace phone::image {

enum class EntryKind { Folder, File, Shortcut };

struct FileEntry {
  EntryKind kind;
  std::u16string path;    // device path
  std::string text;       // a file's contents (UTF-8); a shortcut's target
  std::u16string args;    // a shortcut's arguments
  DWORD attributes;       // 0: the default for its kind
};

enum class RegRoot { LocalMachine, CurrentUser };
struct RegEntry {
  RegRoot root;
  const char16_t* key;
  const char16_t* name;
  DWORD type;                         // REG_DWORD, REG_SZ or REG_MULTI_SZ
  DWORD dword;
  const char16_t* text;               // REG_SZ
  std::vector<std::u16string> multi;  // REG_MULTI_SZ
};

// The tables, in the order the image is made (folders list their entries
// in this order).
const std::vector<FileEntry>& Files();
const std::vector<RegEntry>& Registry();
// The executables every device has in \Windows (placeholders; the programs
// themselves are built into the phone).
const std::vector<std::u16string>& WindowsPrograms();
// Halyard's executable on the device.
extern const char16_t kHalyardPath[];

// The .reg text of the image's registry.
std::string RegistryText();

// Makes a device folder from the image. The folder must not hold a device
// yet. On failure returns false with a reason. Uses the files component's
// host helpers (files::Mount on kern::Config().deviceDir); the kernel need
// not run.
bool Create(const std::string& deviceDir, std::string* error);

}  // namespace phone::image
