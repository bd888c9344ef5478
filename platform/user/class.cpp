// Window classes: each process has its own, the platform's are seen by all.
#include <memory>
#include <string>
#include <vector>

#include "user/wm.h"

namespace user {
namespace {

struct Classes {
  std::vector<std::shared_ptr<Class>> list;
  ATOM nextAtom = 0xC000;
};
Classes& WindowClasses() {
  static Classes c;
  return c;
}

bool IsAtom(LPCWSTR s) { return s && IS_INTRESOURCE(s); }

std::shared_ptr<Class> Lookup(LPCWSTR nameOrAtom, DWORD pid, bool systemToo) {
  if (!nameOrAtom) return nullptr;
  std::u16string name = IsAtom(nameOrAtom) ? std::u16string() : std::u16string(nameOrAtom);
  ATOM atom = IsAtom(nameOrAtom) ? static_cast<ATOM>(reinterpret_cast<uintptr_t>(nameOrAtom)) : 0;
  std::shared_ptr<Class> system;
  for (auto& c : WindowClasses().list) {
    bool match = atom ? c->atom == atom : SameName(c->name, name);
    if (!match) continue;
    if (c->pid == pid) return c;
    if (c->pid == 0 && !system) system = c;
  }
  return systemToo ? system : nullptr;
}

ATOM Register(const WNDCLASSW* wc, DWORD pid) {
  if (!wc || !wc->lpszClassName || IsAtom(wc->lpszClassName) || !wc->lpszClassName[0]) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (Lookup(wc->lpszClassName, pid, false)) {
    kern::SetError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  if (wc->cbWndExtra < 0 || wc->cbClsExtra < 0 || wc->cbWndExtra > 4096) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto c = std::make_shared<Class>();
  c->name = wc->lpszClassName;
  c->pid = pid;
  c->atom = WindowClasses().nextAtom++;
  c->wc = *wc;
  if (wc->lpszMenuName && !IsAtom(wc->lpszMenuName)) {
    c->menuName = wc->lpszMenuName;
    c->wc.lpszMenuName = nullptr;  // pointed into the caller's memory; rebuilt on demand
  }
  c->wc.lpszClassName = nullptr;
  WindowClasses().list.push_back(c);
  return c->atom;
}

}  // namespace

std::shared_ptr<Class> FindClass(LPCWSTR nameOrAtom, DWORD pid) {
  return Lookup(nameOrAtom, pid, true);
}

void ResetClasses() { WindowClasses() = Classes(); }

void DropProcessClasses(DWORD pid) {
  auto& l = WindowClasses().list;
  for (size_t i = 0; i < l.size();) {
    if (l[i]->pid == pid && pid != 0)
      l.erase(l.begin() + static_cast<long>(i));
    else
      ++i;
  }
}

ATOM RegisterSystemClass(const WNDCLASSW& wc) { return Register(&wc, 0); }

}  // namespace user

using namespace user;

ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
  kern::Tick();
  return Register(wc, kern::CurrentProcess());
}

BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
  kern::Tick();
  auto c = Lookup(className, kern::CurrentProcess(), false);
  if (!c) {
    kern::SetError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (c->windows > 0) {
    kern::SetError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  auto& l = WindowClasses().list;
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i] == c) {
      l.erase(l.begin() + static_cast<long>(i));
      break;
    }
  return TRUE;
}

BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSW wc) {
  kern::Tick();
  auto c = FindClass(className, kern::CurrentProcess());
  if (!c || !wc) {
    kern::SetError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *wc = c->wc;
  wc->lpszClassName = className;  // as on Win32: the caller's own string
  if (!c->menuName.empty()) wc->lpszMenuName = c->menuName.c_str();
  return TRUE;
}

int WINAPI GetClassNameW(HWND hwnd, LPWSTR name, int maxCount) {
  kern::Tick();
  Window* w = Live(hwnd);
  if (!w) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!name || maxCount <= 0) return 0;
  const std::u16string& n = w->cls->name;
  int len = static_cast<int>(n.size());
  if (len > maxCount - 1) len = maxCount - 1;
  n.copy(name, static_cast<size_t>(len));
  name[len] = 0;
  return len;
}
