// The shell's boot and clean-up, and the path helpers its files share.
#include "shell/shell.h"

#include "files/paths.h"
#include "kernel/kernel.h"
#include "shell/internal.h"

namespace shell {
namespace {

// Notices a new boot and has each family start afresh, and holds the path helpers. EnsureBoot,
// called at public entries, probes a system icon; if its handle is no longer an icon, Boot resets
// the tray and icons and registers the dialog class. The flag g_booting makes EnsureBoot return at
// once during that work, so API calls made by the resets cannot start Boot again.
bool g_booting = false;

void InstallHooks() {
  static bool installed = false;  // the kernel keeps its hooks across boots
  if (installed) return;
  installed = true;
  // After the window manager (10): the windows of the process are gone.
  kern::OnProcessExit(20, [](DWORD pid) { TrayProcessGone(pid); });
  kern::OnThreadExit([](DWORD tid) { DialogsThreadGone(tid); });
}

void Boot() {
  g_booting = true;
  InstallHooks();
  ResetTray();
  ResetIcons();
  RegisterDialogClasses();
  g_booting = false;
}

}  // namespace

void Init() { Boot(); }

void EnsureBoot() {
  if (g_booting) return;
  HICON probe = SystemIcon(kIconDocument, true);
  if (!probe || kern::KindOf(probe) != kern::Kind::Icon) Boot();
}

std::u16string BaseName(std::u16string_view path) {
  while (!path.empty() && (path.back() == u'\\' || path.back() == u'/')) path.remove_suffix(1);
  size_t slash = path.find_last_of(u"\\/");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// A dot before the last separator belongs to a folder: a.b\c has none, while x.TXT gives txt. Only
// A to Z are lowered.
std::u16string Extension(std::u16string_view name) {
  size_t dot = name.find_last_of(u'.');
  size_t slash = name.find_last_of(u"\\/");
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
    return std::u16string();
  std::u16string ext(name.substr(dot + 1));
  for (auto& c : ext)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return ext;
}

bool SameText(std::u16string_view a, std::u16string_view b) { return files::SameName(a, b); }

// Names with a separator or a leading colon come back unchanged, as does an empty one.
std::u16string InWindows(const std::u16string& name) {
  if (name.empty() || name.find_first_of(u"\\/") != std::u16string::npos || name[0] == u':')
    return name;
  return u"\\Windows\\" + name;
}

bool WindowAlive(HWND hwnd) { return hwnd && kern::KindOf(hwnd) == kern::Kind::Window; }

}  // namespace shell
