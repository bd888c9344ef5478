/*
 * Checks loading of system modules and lookup of their entry points. LoadLibraryW gives a handle
 * that is counted per load, and GetProcAddressW searches that module for a name, subject to the
 * configured OS version and the AlphaBlend switch. Handles are kernel objects of a process and
 * disappear with it. The tests cover name matching, optional entries, bad handles and the lifetime
 * of a handle.
 */
#include "device_fixture.h"

// LOCAL STAND-IN for GDI's AlphaBlend while this test links the device
// without GDI. Weak, so GDI's own definition wins wherever it is linked.
__attribute__((weak)) BOOL WINAPI AlphaBlend(HDC, int, int, int, int, HDC, int, int, int, int,
                                             BLENDFUNCTION) {
  return TRUE;
}

namespace {

using Modules = DeviceTest;

// Cuts each character down to one byte, which is enough for the plain ASCII module names shown in
// failure messages.
std::string Narrow(const char16_t* s) {
  std::string r;
  for (; *s; ++s) r += static_cast<char>(*s);
  return r;
}

// Goes through void (*)() because compilers accept that type as a neutral step between unrelated
// function pointer types, where a direct cast can draw a warning.
template <class F>
FARPROC Entry(F* fn) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(fn));
}

// A directory is ignored, case does not matter, and a name without a dot is taken as a DLL. A
// final dot means an explicitly empty extension, so "coredll." does not match.
TEST_F(Modules, SystemModulesAreFoundWithoutRegardToCaseOrPath) {
  struct Case {
    const char16_t* name;
    bool found;
  } cases[] = {
      {u"coredll.dll", true},
      {u"COREDLL.DLL", true},
      {u"CoreDll", true},
      {u"\\Windows\\coredll.dll", true},
      {u"\\windows\\AYGSHELL.dll", true},
      {u"aygshell", true},
      {u"coredll.exe", false},
      {u"coredll.", false},  // a trailing dot: the file "coredll", no extension
      {u"core.dll", false},
      {u"\\Windows\\", false},
      {u"ole32.dll", false},
      {u"coredll.dll.dll", false},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    HMODULE m = LoadLibraryW(c.name);
    EXPECT_EQ(m != nullptr, c.found) << Narrow(c.name);
    if (m) {
      // Gives back the load made for this row, so no count carries over to the next one.
      EXPECT_TRUE(FreeLibrary(m));
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
  }
}

TEST_F(Modules, AlphaBlendIsPresentUnlessThePhoneStartsWithout) {
  HMODULE core = LoadLibraryW(u"coredll.dll");
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(GetProcAddressW(core, u"AlphaBlend"), Entry(&AlphaBlend));
  EXPECT_EQ(GetProcAddress(core, "AlphaBlend"), Entry(&AlphaBlend));
  // The module stays loaded while the switch changes: the setting is consulted at each lookup, not
  // fixed at load time.
  kern::Config().alphaBlend = false;
  SetLastError(0);
  EXPECT_EQ(GetProcAddressW(core, u"AlphaBlend"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  // Everything else is still there.
  EXPECT_EQ(GetProcAddressW(core, u"GetSystemPowerStatusEx2"), Entry(&GetSystemPowerStatusEx2));
  FreeLibrary(core);
}

// SetSystemPowerState appears from 4.20 and ExitWindowsEx from 5.0. Both handles are loaded once
// before the loop, so lookups have to follow the version as it changes.
TEST_F(Modules, OptionalEntriesFollowTheVersion) {
  struct Case {
    uint32_t major, minor;
    bool powerState, exitWindows;
  } cases[] = {{4, 10, false, false},
               {4, 20, true, false},
               {4, 21, true, false},
               {5, 0, true, true},
               {5, 1, true, true}};
  HMODULE core = LoadLibraryW(u"coredll.dll");
  HMODULE ayg = LoadLibraryW(u"aygshell.dll");
  ASSERT_NE(core, nullptr);
  ASSERT_NE(ayg, nullptr);
  for (const Case& c : cases) {
    kern::Config().osMajor = c.major;
    kern::Config().osMinor = c.minor;
    EXPECT_EQ(GetProcAddressW(core, u"SetSystemPowerState"),
              c.powerState ? Entry(&SetSystemPowerState) : nullptr)
        << c.major << "." << c.minor;
    EXPECT_EQ(GetProcAddressW(ayg, u"ExitWindowsEx"),
              c.exitWindows ? Entry(&ExitWindowsEx) : nullptr)
        << c.major << "." << c.minor;
    // Each lives in its own module only.
    EXPECT_EQ(GetProcAddressW(core, u"ExitWindowsEx"), nullptr);
    EXPECT_EQ(GetProcAddressW(ayg, u"SetSystemPowerState"), nullptr);
  }
  FreeLibrary(core);
  FreeLibrary(ayg);
}

TEST_F(Modules, UnknownNamesAndBadHandlesFail) {
  HMODULE core = LoadLibraryW(u"coredll.dll");
  struct Case {
    HMODULE module;
    const char16_t* name;
    DWORD error;
  } cases[] = {
      {core, u"NoSuchEntry", ERROR_PROC_NOT_FOUND},
      {core, u"alphablend", ERROR_PROC_NOT_FOUND},  // entry names keep their case
      {core, u"GetSystemPowerStatusEx2\u00e9", ERROR_PROC_NOT_FOUND},
      {core, reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(12)), ERROR_PROC_NOT_FOUND},
      {nullptr, u"AlphaBlend", ERROR_INVALID_HANDLE},
      {reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0xDEAD0)), u"AlphaBlend",
       ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddressW(c.module, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  FreeLibrary(core);
}

// The program records its results in statics and the test judges them after it has ended. Two
// loads under different spellings share one handle and one kernel object, so the first free leaves
// lookups working, the second closes the handle and a third fails.
TEST_F(Modules, EachLoadCountsAndTheLastFreeClosesTheHandle) {
  static HMODULE first, second;
  static BOOL freed1, freed2, freed3;
  static FARPROC afterFirstFree, afterLastFree;
  static int countWhileLoaded;
  DWORD pid = RunProgram(u"\\Windows\\loader.exe", [](HINSTANCE, LPWSTR) {
    first = LoadLibraryW(u"coredll.dll");
    second = LoadLibraryW(u"\\Windows\\COREDLL.DLL");
    countWhileLoaded = kern::ObjectCount(GetCurrentProcessId(), kern::Kind::Module);
    freed1 = FreeLibrary(first);
    afterFirstFree = GetProcAddressW(second, u"AlphaBlend");
    freed2 = FreeLibrary(second);
    // Both variables hold the same handle, so the earlier one is closed as well.
    afterLastFree = GetProcAddressW(first, u"AlphaBlend");
    freed3 = FreeLibrary(first);
    return 0;
  });
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(countWhileLoaded, 1);
  EXPECT_TRUE(freed1);
  EXPECT_NE(afterFirstFree, nullptr);
  EXPECT_TRUE(freed2);
  EXPECT_EQ(afterLastFree, nullptr);
  EXPECT_FALSE(freed3);
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Module), 0);
}

TEST_F(Modules, LibrariesOfAProcessGoWhenItEnds) {
  static HMODULE lib;
  kern::RegisterProgram(u"\\Windows\\holder.exe", {[](HINSTANCE, LPWSTR) {
                          lib = LoadLibraryW(u"aygshell.dll");
                          // A second load of the same library raises its count without adding an
                          // object, so three loads make two modules.
                          LoadLibraryW(u"aygshell.dll");
                          LoadLibraryW(u"coredll.dll");
                          for (;;) Sleep(1000);
                          return 0;
                        }});
  DWORD pid = kern::StartProcess(u"\\Windows\\holder.exe", u"");
  kern::RunFor(10);
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Module), 2);
  // The program never frees its libraries; ending it must close them whatever their load counts.
  kern::EndProcess(pid, 0);
  kern::RunFor(10);
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Module), 0);
  EXPECT_EQ(GetProcAddressW(lib, u"ExitWindowsEx"), nullptr);
}

}  // namespace
