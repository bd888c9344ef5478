// A bare phone for the resident core's unit tests (the shared one of
// tests/program/common, qvga, with the registry, the device and the shell).
// Test bodies run as the main thread of \Windows\coretest.exe; the host
// drives keys and time.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/config.h"
#include "kernel/kernel.h"
#include "tests/program/common/program_test.h"

#include "core/halyard.h"

namespace coretest {

using programtest::RegistryDword;
using programtest::ResetProgramState;

class CoreTest : public programtest::BarePhoneTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Changes to the qvga profile for the next SetUp.
  std::function<void(kern::DeviceConfig*)> configure;
};

// A second program for the tests: its main thread runs body.
DWORD StartProgram(const char16_t* path, std::function<void()> body);

}  // namespace coretest
