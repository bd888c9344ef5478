// ShellExecuteEx: programs, shortcuts, documents by extension, folders and
// the shell's names. It shows nothing, ever: a failure only sets the error.
//
// How each kind is started (the command line given to WinMain):
//   a program              its parameters, verbatim
//   a shortcut             its target, with the shortcut's arguments (and the
//                          caller's parameters after one blank, if any)
//   a document or folder   the program of its kind with the path in double
//                          quotes: \Windows\notes.exe "\My Documents\a.txt"
//   :MSPIE :MSSettings :MSStart   that program, with the parameters verbatim
#include <string>

#include "files/files.h"
#include "kernel/kernel.h"
#include "shell/internal.h"
#include "shell/shell.h"

namespace shell {
namespace {

constexpr int kMaxShortcutDepth = 8;

const char16_t kNotes[] = u"\\Windows\\notes.exe";
const char16_t kBrowser[] = u"\\Windows\\iexplore.exe";
const char16_t kSettings[] = u"\\Windows\\ctlpnl.exe";
const char16_t kStart[] = u"\\Windows\\appman.exe";
const char16_t kExplorer[] = u"\\Windows\\fexplore.exe";

struct Name {
  const char16_t* name;
  const char16_t* program;
};
const Name kShellNames[] = {
    {u":MSPIE", kBrowser},
    {u":MSSettings", kSettings},
    {u":MSStart", kStart},
};

// The phone's file types: extension -> the program that opens it.
const Name kAssociations[] = {
    {u"txt", kNotes},
    {u"htm", kBrowser},
    {u"html", kBrowser},
    {u"url", kBrowser},
};

struct Started {
  DWORD pid = 0;
  DWORD error = ERROR_FILE_NOT_FOUND;
};

Started Start(const std::u16string& program, const std::u16string& cmdLine) {
  Started s;
  DWORD err = 0;
  s.pid = kern::StartProcess(program, cmdLine, &err);
  s.error = s.pid ? 0 : (err ? err : ERROR_FILE_NOT_FOUND);
  return s;
}

std::u16string Join(const std::u16string& a, const std::u16string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + u" " + b;
}

Started Open(const std::u16string& file, const std::u16string& params, int depth) {
  Started fail;
  if (file.empty()) return fail;  // the empty path names nothing
  if (file[0] == u':') {
    for (const Name& n : kShellNames)
      if (SameText(file, n.name)) return Start(n.program, params);
    return fail;
  }
  // The name is taken whole, blanks and all; a bare name may be one of
  // \Windows.
  std::u16string candidates[2] = {file, InWindows(file)};
  int count = candidates[1] != file ? 2 : 1;
  for (int c = 0; c < count; ++c) {
    const std::u16string& path = candidates[c];
    if (kern::IsProgram(path)) return Start(path, params);
    if (!files::Exists(path)) continue;
    if (files::IsFolder(path)) return Start(kExplorer, Join(DocumentArguments(path), params));
    std::u16string ext = Extension(BaseName(path));
    if (ext == u"lnk") {
      std::u16string target, args, icon;
      if (depth >= kMaxShortcutDepth || !ReadShortcut(path, &target, &args, &icon)) {
        fail.error = ERROR_BAD_FORMAT;  // launches nothing
        return fail;
      }
      return Open(InWindows(target), Join(args, params), depth + 1);
    }
    if (ext == u"exe") return Start(path, params);  // a file that is no program: the kernel says why
    for (const Name& a : kAssociations)
      if (ext == a.name) return Start(a.program, Join(DocumentArguments(path), params));
    fail.error = ERROR_NO_ASSOCIATION;
    return fail;
  }
  return fail;
}

}  // namespace
}  // namespace shell

using namespace shell;

BOOL WINAPI ShellExecuteExW(LPSHELLEXECUTEINFOW info) {
  kern::Tick();
  EnsureBoot();
  if (!info || (info->cbSize != sizeof(SHELLEXECUTEINFOW) && info->cbSize != 60)) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = nullptr;
  std::u16string file = info->lpFile ? info->lpFile : u"";
  std::u16string params = info->lpParameters ? info->lpParameters : u"";
  Started s = Open(file, params, 0);
  if (!s.pid) {
    int code = s.error == ERROR_NO_ASSOCIATION ? SE_ERR_NOASSOC
               : s.error == ERROR_PATH_NOT_FOUND ? SE_ERR_PNF
               : s.error == ERROR_ACCESS_DENIED  ? SE_ERR_ACCESSDENIED
               : s.error == ERROR_NOT_ENOUGH_MEMORY ? SE_ERR_OOM
                                                    : SE_ERR_FNF;
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(code));
    kern::SetError(s.error);
    return FALSE;
  }
  // Success is any value above 32: the new process's id, which is also its
  // instance handle.
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(s.pid));
  if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
    info->hProcess = OpenProcess(PROCESS_ALL_ACCESS, FALSE, s.pid);
  return TRUE;
}
