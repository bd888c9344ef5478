// The special folders of the phone's shell.
#include "kernel/kernel.h"
#include "shell/internal.h"

namespace {

const char16_t* FolderOf(int csidl) {
  switch (csidl & 0xFF) {  // the high bits are flags (CSIDL_FLAG_CREATE and friends)
    case CSIDL_PERSONAL: return u"\\My Documents";
    case CSIDL_WINDOWS: return u"\\Windows";
    // The Smartphone's Start menu is its programs folder.
    case CSIDL_STARTMENU:
    case CSIDL_PROGRAMS: return u"\\Windows\\Start Menu";
    case CSIDL_STARTUP: return u"\\Windows\\StartUp";
    case CSIDL_PROGRAM_FILES: return u"\\Program Files";
    default: return nullptr;
  }
}

}  // namespace

// The path is given whether or not the folder exists; with create a missing
// folder is made (and a failure to make it fails the call).
BOOL WINAPI SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create) {
  kern::Tick();
  shell::EnsureBoot();
  const char16_t* folder = FolderOf(csidl);
  if (!path || !folder) {
    if (path) path[0] = 0;
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string f(folder);
  if (create && GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) {
    // Make each missing folder on the way.
    for (size_t at = f.find(u'\\', 1);; at = f.find(u'\\', at + 1)) {
      std::u16string part = f.substr(0, at);
      if (GetFileAttributesW(part.c_str()) == INVALID_FILE_ATTRIBUTES &&
          !CreateDirectoryW(part.c_str(), nullptr)) {
        path[0] = 0;
        return FALSE;
      }
      if (at == std::u16string::npos) break;
    }
  }
  f.copy(path, f.size());
  path[f.size()] = 0;
  return TRUE;
}
