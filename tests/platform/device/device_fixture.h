// A fresh kernel and device for every test, on the virtual clock, with the
// phone's debug output captured.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "device/device.h"
#include "kernel/config.h"
#include "kernel/kernel.h"
#include "registry/registry.h"

// Base of the device tests. Setup builds the kernel, registry and device anew, and teardown undoes
// it, because all of these are global and would carry over into the next test.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kern::Config() = kern::DeviceConfig{};
    kern::Init(kern::ClockMode::Virtual);
    kern::SetDebugSink([this](const std::string& line) { debug.push_back(line); });
    // The registry is emptied before the boot, since booting reads settings such as the volume
    // from it.
    registry::Reset();  // an empty registry in memory
    device::Reset();
    device::Boot();
  }
  void TearDown() override {
    kern::Shutdown();
    kern::UnregisterPrograms();
    // The sink holds a pointer to this fixture, so it has to be detached before the object is
    // destroyed.
    kern::SetDebugSink(nullptr);
    device::Reset();
    registry::Reset();
    kern::Config() = kern::DeviceConfig{};
  }

  // A failed assertion leaves this helper only; the calling test carries on.
  static void SetUserDword(LPCWSTR key, LPCWSTR name, DWORD value) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, 0, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
        ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // False covers a missing key, a missing value and a value of another type. Use the output only
  // after true.
  static bool GetUserDword(LPCWSTR key, LPCWSTR name, DWORD* value) {
    HKEY k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, 0, &k) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = sizeof *value;
    LONG r = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS && type == REG_DWORD;
  }
  static void DeleteUserValue(LPCWSTR key, LPCWSTR name) {
    HKEY k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, 0, &k) != ERROR_SUCCESS) return;
    RegDeleteValueW(k, name);
    RegCloseKey(k);
  }

  // Starts a built-in program and runs the phone until it has ended.
  static DWORD RunProgram(const char16_t* path, kern::ProgramEntry entry, uint32_t ms = 1000) {
    kern::RegisterProgram(path, {entry});
    DWORD pid = kern::StartProcess(path, u"");
    // Waiting ends after ms even if the program is still running, so a caller that depends on its
    // end should check ProcessAlive.
    kern::RunUntil([pid] { return !kern::ProcessAlive(pid); }, ms);
    return pid;
  }

  std::vector<std::string> debug;
};
