/*
 * Lets several programs run on one phone through a single entry function: StartProgram stores a
 * body under its path, and ProgramEntry finds it again by the path of its own module.
 */
#include "core_fixture.h"

#include <map>

namespace coretest {
namespace {

std::map<std::u16string, std::function<void()>> g_programs;

int ProgramEntry(HINSTANCE, LPWSTR) {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(NULL, path, MAX_PATH);
  auto it = g_programs.find(path);
  if (it != g_programs.end() && it->second) it->second();
  return 0;
}

}  // namespace

void CoreTest::SetUp() {
  programtest::PhoneSetup setup;
  setup.configure = configure;
  setup.program = u"\\Windows\\coretest.exe";
  BootPhone(setup);
}

void CoreTest::TearDown() {
  // The phone shuts down first, so no program is still running a body when the map destroys it.
  BarePhoneTest::TearDown();
  g_programs.clear();
}

DWORD StartProgram(const char16_t* path, std::function<void()> body) {
  g_programs[path] = std::move(body);
  kern::ProgramSpec spec;
  spec.entry = ProgramEntry;
  kern::RegisterProgram(path, spec);
  return kern::StartProcess(path, u"");
}

}  // namespace coretest
