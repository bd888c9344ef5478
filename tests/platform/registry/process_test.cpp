// Keys a process leaves open are counted as its objects and closed when it
// ends.
#include <gtest/gtest.h>
#include <windows.h>

#include "kernel/kernel.h"
#include "registry/registry.h"

namespace {

// Starts at -1, which no count gives, so the check for 2 fails if the program never ran.
int g_openWhileRunning = -1;

int LeakyProgram(HINSTANCE, LPWSTR) {
  HKEY a, b, c;
  DWORD disp;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Leaky", 0, nullptr, 0, 0, nullptr, &a, &disp);
  RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, 0, &b);
  // A null subkey name opens the key behind a once more, and that handle counts on its own: three
  // opens less the closed b leave the 2 expected.
  RegOpenKeyExW(a, nullptr, 0, 0, &c);
  RegCloseKey(b);
  g_openWhileRunning = kern::ObjectCount(GetCurrentProcessId(), kern::Kind::RegKey);
  return 0;  // ends with a and c still open
}

TEST(RegistryProcess, KeysLeftOpenAreClosedWhenTheProcessEnds) {
  registry::Reset();
  kern::Init(kern::ClockMode::Virtual);
  kern::ProgramSpec spec;
  spec.entry = LeakyProgram;
  kern::RegisterProgram(u"\\Windows\\leaky.exe", spec);
  DWORD pid = kern::StartProcess(u"\\Windows\\leaky.exe", u"");
  ASSERT_NE(pid, 0u);
  // LeakyProgram writes its count within this time, so the checks on it must come after.
  kern::RunFor(100);
  EXPECT_FALSE(kern::ProcessAlive(pid));
  EXPECT_EQ(g_openWhileRunning, 2);
  // The pid is asked about after the process has ended and must still give 0.
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::RegKey), 0);
  EXPECT_EQ(registry::OpenKeyCount(), 0);
  EXPECT_TRUE(registry::KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Leaky"));
  kern::UnregisterPrograms();
  kern::Shutdown();
  registry::Reset();
}

}  // namespace
