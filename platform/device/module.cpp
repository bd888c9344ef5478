// The system modules a program loads by name to find the optional entry
// points: coredll.dll and aygshell.dll. Which entries a module has depends
// on the device: AlphaBlend only when the phone was started with it,
// SetSystemPowerState from 4.20, ExitWindowsEx (aygshell) from 5.0.
#include <cstring>
#include <string>

#include "device/device.h"
#include "device/parts.h"
#include "kernel/config.h"
#include "kernel/kernel.h"

// The drawing entries are GDI's; the device looks them up without requiring
// GDI in every program that links the device alone (unit tests). A missing
// one is a missing entry point.
decltype(AlphaBlend) AlphaBlend __attribute__((weak));
decltype(TransparentImage) TransparentImage __attribute__((weak));

namespace device {
namespace {

enum class Module { Coredll, Aygshell };

struct Library {
  Module module;
  int refs;
};

using Entry = void (*)();
template <class F>
Entry AsEntry(F* fn) {
  return reinterpret_cast<Entry>(fn);
}

bool FromVersion(DWORD major, DWORD minor) {
  const kern::DeviceConfig& c = kern::Config();
  return c.osMajor > major || (c.osMajor == major && c.osMinor >= minor);
}

struct Export {
  Module module;
  const char* name;
  Entry fn;
  bool (*present)();
};

bool Always() { return true; }
bool HasAlphaBlend() { return kern::Config().alphaBlend; }
bool HasPowerState() { return FromVersion(4, 20); }
bool HasExitWindows() { return FromVersion(5, 0); }

const Export* FindExport(Module module, const char* name) {
  static const Export exports[] = {
      {Module::Coredll, "AlphaBlend", AsEntry(&AlphaBlend), HasAlphaBlend},
      {Module::Coredll, "TransparentImage", AsEntry(&TransparentImage), Always},
      {Module::Coredll, "SetSystemPowerState", AsEntry(&SetSystemPowerState), HasPowerState},
      {Module::Coredll, "GetSystemPowerStatusEx2", AsEntry(&GetSystemPowerStatusEx2), Always},
      {Module::Coredll, "GetSystemPowerStatusEx", AsEntry(&GetSystemPowerStatusEx), Always},
      {Module::Coredll, "KernelIoControl", AsEntry(&KernelIoControl), Always},
      {Module::Coredll, "GlobalMemoryStatus", AsEntry(&GlobalMemoryStatus), Always},
      {Module::Coredll, "GetVersionExW", AsEntry(&GetVersionExW), Always},
      {Module::Coredll, "GetSystemInfo", AsEntry(&GetSystemInfo), Always},
      {Module::Coredll, "waveOutGetVolume", AsEntry(&waveOutGetVolume), Always},
      {Module::Coredll, "waveOutSetVolume", AsEntry(&waveOutSetVolume), Always},
      {Module::Coredll, "AudioUpdateFromRegistry", AsEntry(&AudioUpdateFromRegistry), Always},
      {Module::Coredll, "LoadLibraryW", AsEntry(&LoadLibraryW), Always},
      {Module::Coredll, "FreeLibrary", AsEntry(&FreeLibrary), Always},
      {Module::Coredll, "GetProcAddressW", AsEntry(&GetProcAddressW), Always},
      {Module::Coredll, "LocalAlloc", AsEntry(&LocalAlloc), Always},
      {Module::Coredll, "LocalReAlloc", AsEntry(&LocalReAlloc), Always},
      {Module::Coredll, "LocalFree", AsEntry(&LocalFree), Always},
      {Module::Coredll, "LocalSize", AsEntry(&LocalSize), Always},
      {Module::Aygshell, "ExitWindowsEx", AsEntry(&ExitWindowsEx), HasExitWindows},
  };
  for (const Export& e : exports)
    if (e.module == module && std::strcmp(e.name, name) == 0 && e.fn && e.present()) {
      for (const std::string& missing : kern::Config().missingEntries)
        if (missing == e.name) return nullptr;
      return &e;
    }
  return nullptr;
}

char Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char>(c - u'A' + 'a') : static_cast<char>(c);
}

// The file part of a module name, lower case, ".dll" added when it has no
// extension (a trailing dot means none). False for names no module has.
bool ModuleOf(LPCWSTR name, Module* module) {
  const WCHAR* file = name;
  for (const WCHAR* p = name; *p; ++p)
    if (*p == u'\\' || *p == u'/') file = p + 1;
  std::string n;
  bool dot = false;
  for (const WCHAR* p = file; *p; ++p) {
    if (*p > 0x7F || n.size() > MAX_PATH) return false;
    n += Lower(*p);
    if (*p == u'.') dot = true;
  }
  if (!n.empty() && n.back() == '.')
    n.pop_back();
  else if (!dot)
    n += ".dll";
  if (n == "coredll.dll") {
    *module = Module::Coredll;
    return true;
  }
  if (n == "aygshell.dll") {
    *module = Module::Aygshell;
    return true;
  }
  return false;
}

void ReleaseProcess(DWORD pid) {
  for (HANDLE h : kern::HandlesOf(pid, kern::Kind::Module)) {
    delete kern::Get<Library>(h, kern::Kind::Module);
    kern::FreeHandle(h);
  }
}

struct ExitHook {
  ExitHook() { kern::OnProcessExit(40, ReleaseProcess); }
} exitHook;

// spellable: false for a name no export can have (not ASCII, too long).
FARPROC Resolve(HMODULE module, const char* name, bool spellable) {
  if (!name) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (auto* lib = kern::Get<Library>(module, kern::Kind::Module)) {
    if (const Export* e = spellable ? FindExport(lib->module, name) : nullptr)
      return reinterpret_cast<FARPROC>(e->fn);
    kern::SetError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // A process's instance handle: the entries of its own module.
  if (kern::KindOf(module) == kern::Kind::Process) {
    DWORD pid = static_cast<DWORD>(reinterpret_cast<uintptr_t>(module));
    if (void* sym = spellable ? kern::ProcessSymbol(pid, name) : nullptr)
      return reinterpret_cast<FARPROC>(sym);
    kern::SetError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  kern::SetError(ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace

void ResetModules() {
  // Handles of the host side (owner 0) are not freed by any process end.
  ReleaseProcess(0);
}

}  // namespace device

HMODULE WINAPI LoadLibraryW(LPCWSTR name) {
  kern::Tick();
  device::Module module;
  if (!name || !*name) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!device::ModuleOf(name, &module)) {
    kern::SetError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  const DWORD pid = kern::CurrentProcess();
  for (HANDLE h : kern::HandlesOf(pid, kern::Kind::Module)) {
    auto* lib = kern::Get<device::Library>(h, kern::Kind::Module);
    if (lib && lib->module == module) {
      ++lib->refs;
      return static_cast<HMODULE>(h);
    }
  }
  return static_cast<HMODULE>(
      kern::NewHandle(kern::Kind::Module, new device::Library{module, 1}, pid));
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  kern::Tick();
  auto* lib = kern::Get<device::Library>(module, kern::Kind::Module);
  if (!lib) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (--lib->refs == 0) {
    delete lib;
    kern::FreeHandle(module);
  }
  return TRUE;
}

FARPROC WINAPI GetProcAddressW(HMODULE module, LPCWSTR name) {
  kern::Tick();
  if (name && IS_INTRESOURCE(name)) {
    // The phone's modules export by name only.
    kern::SetError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  std::string narrow;
  bool spellable = true;
  for (const WCHAR* p = name; p && *p && spellable; ++p) {
    spellable = *p <= 0x7F && narrow.size() < 256;
    narrow += static_cast<char>(*p);
  }
  return device::Resolve(module, name ? narrow.c_str() : nullptr, spellable);
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  kern::Tick();
  if (name && IS_INTRESOURCE(name)) {
    kern::SetError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return device::Resolve(module, name, true);
}
