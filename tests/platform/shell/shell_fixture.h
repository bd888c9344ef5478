// A booted phone for the shell's tests: the phone of the platform's
// interactive tests (kernel on the virtual clock, device, files, screen,
// window manager) with the shell booted too.
#pragma once
#include "shell/shell.h"
#include "tests/platform/common/phone_fixture.h"

namespace st {
using namespace pt;
}  // namespace st

class ShellTest : public PhoneTest {
 protected:
  void SetUp() override {
    PhoneTest::SetUp();
    shell::Init();
  }
};
