/*
 * Checks how programs' requests to reboot, power off or suspend reach the phone. A request writes
 * a debug line and is put aside, the call returns to the program, and the installed power handler
 * runs later when the kernel is run. The fixture's handler records its calls for the tests to
 * inspect. Requests made while one is pending are merged into it, and a device reset drops what is
 * pending.
 */
#include "device_fixture.h"

namespace {

// Adds a recording power handler to the device fixture.
class Power : public DeviceTest {
 protected:
  void SetUp() override {
    // The base resets the device, so the handler is installed after it.
    DeviceTest::SetUp();
    calls.clear();
    device::SetPowerHandler([](device::PowerAction action, const char* cause) {
      calls.push_back({action, cause, kern::NowUs(), kern::OnPhoneThread()});
    });
  }
  struct Call {
    device::PowerAction action;
    std::string cause;
    uint64_t atUs;
    bool onPhoneThread;
  };
  // Static so that handlers and programs without captures can reach it. It outlives a single test,
  // which is why setup clears it.
  static std::vector<Call> calls;
};
std::vector<Power::Call> Power::calls;

using Action = device::PowerAction;
using Request = BOOL (*)();

struct Case {
  const char* name;
  Request request;
  Action action;
  const char* cause;
  const char* line;
};

// Different calls can lead to the same action and the same line: forcing a reboot does not change
// the text, and the name "Reboot" is reported as POWER_STATE_RESET. Shutdown counts as power off,
// but its line keeps the flag that was passed.
const Case kCases[] = {
    {"reboot", [] { return ExitWindowsEx(EWX_REBOOT, 0); }, Action::Reboot, "ExitWindowsEx",
     "device: reboot requested by ExitWindowsEx(EWX_REBOOT)"},
    {"forced reboot", [] { return ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0); }, Action::Reboot,
     "ExitWindowsEx", "device: reboot requested by ExitWindowsEx(EWX_REBOOT)"},
    {"poweroff", [] { return ExitWindowsEx(EWX_POWEROFF, 0); }, Action::PowerOff, "ExitWindowsEx",
     "device: power off requested by ExitWindowsEx(EWX_POWEROFF)"},
    {"shutdown", [] { return ExitWindowsEx(EWX_SHUTDOWN, 0); }, Action::PowerOff, "ExitWindowsEx",
     "device: power off requested by ExitWindowsEx(EWX_SHUTDOWN)"},
    {"reset",
     [] {
       // This call returns an error code with zero for success, so the comparison turns it into
       // the BOOL the table expects.
       return static_cast<BOOL>(SetSystemPowerState(nullptr, POWER_STATE_RESET, POWER_FORCE) ==
                                ERROR_SUCCESS);
     },
     Action::Reboot, "SetSystemPowerState",
     "device: reboot requested by SetSystemPowerState(POWER_STATE_RESET)"},
    {"off",
     [] {
       return static_cast<BOOL>(SetSystemPowerState(nullptr, POWER_STATE_OFF, 0) == ERROR_SUCCESS);
     },
     Action::PowerOff, "SetSystemPowerState",
     "device: power off requested by SetSystemPowerState(POWER_STATE_OFF)"},
    {"suspend",
     [] {
       return static_cast<BOOL>(SetSystemPowerState(nullptr, POWER_STATE_SUSPEND, 0) ==
                                ERROR_SUCCESS);
     },
     Action::Suspend, "SetSystemPowerState",
     "device: suspend requested by SetSystemPowerState(POWER_STATE_SUSPEND)"},
    {"named reboot",
     [] { return static_cast<BOOL>(SetSystemPowerState(u"Reboot", 0, 0) == ERROR_SUCCESS); },
     Action::Reboot, "SetSystemPowerState",
     "device: reboot requested by SetSystemPowerState(POWER_STATE_RESET)"},
    {"hal reboot",
     [] { return KernelIoControl(IOCTL_HAL_REBOOT, nullptr, 0, nullptr, 0, nullptr); },
     Action::Reboot, "KernelIoControl",
     "device: reboot requested by KernelIoControl(IOCTL_HAL_REBOOT)"},
};

// Each request from a program: the call returns to it, the debug line names
// the call, and the handler runs afterwards on the phone side, not on the
// caller's stack.
TEST_F(Power, EachCallNamesItsCauseAndReachesTheHandlerAfterReturning) {
  static const Case* current;
  static BOOL result;
  static size_t callsWhenReturned;
  for (const Case& c : kCases) {
    calls.clear();
    debug.clear();
    current = &c;
    result = FALSE;
    // An impossible count, so a program that never got past its request cannot pass for one that
    // saw no handler call.
    callsWhenReturned = 99;
    kern::RegisterProgram(u"\\Windows\\restart.exe", {[](HINSTANCE, LPWSTR) {
                            result = current->request();
                            // Still zero here, because the handler must not run inside the
                            // request.
                            callsWhenReturned = calls.size();
                            for (;;) Sleep(1000);  // the phone ends it
                            return 0;
                          }});
    DWORD pid = kern::StartProcess(u"\\Windows\\restart.exe", u"");
    ASSERT_NE(pid, 0u);
    kern::RunFor(100);
    EXPECT_TRUE(result) << c.name;
    EXPECT_EQ(callsWhenReturned, 0u) << c.name;
    ASSERT_EQ(calls.size(), 1u) << c.name;
    EXPECT_EQ(calls[0].action, c.action) << c.name;
    EXPECT_EQ(calls[0].cause, c.cause) << c.name;
    EXPECT_FALSE(calls[0].onPhoneThread) << c.name;
    ASSERT_EQ(debug.size(), 1u) << c.name;
    EXPECT_EQ(debug[0], c.line) << c.name;
    // The program loops forever, so it is ended and unregistered before the next row registers the
    // same path again.
    kern::EndProcess(pid, 0);
    kern::RunFor(10);
    kern::UnregisterPrograms();
  }
}

TEST_F(Power, TheHandlerCanEndEveryProcessLikeAReboot) {
  // Replaces the recording handler with one that also ends the programs, including the one that
  // made the request.
  device::SetPowerHandler([](Action action, const char* cause) {
    calls.push_back({action, cause, kern::NowUs(), kern::OnPhoneThread()});
    kern::EndAllProcesses();
  });
  static bool returned;
  kern::RegisterProgram(u"\\Windows\\bystander.exe", {[](HINSTANCE, LPWSTR) {
                          for (;;) Sleep(10);
                          return 0;
                        }});
  kern::RegisterProgram(u"\\Windows\\rebooter.exe", {[](HINSTANCE, LPWSTR) {
                          Sleep(500);
                          ExitWindowsEx(EWX_REBOOT, 0);
                          // Reached only if the request returns before the handler ends this
                          // process.
                          returned = true;
                          for (;;) Sleep(1000);
                          return 0;
                        }});
  DWORD a = kern::StartProcess(u"\\Windows\\bystander.exe", u"");
  DWORD b = kern::StartProcess(u"\\Windows\\rebooter.exe", u"");
  kern::RunFor(1000);
  ASSERT_EQ(calls.size(), 1u);
  // The request is made after 500 ms, and the handler must follow within 10 ms.
  EXPECT_GE(calls[0].atUs, 500000u);
  EXPECT_LT(calls[0].atUs, 510000u);
  EXPECT_TRUE(returned);
  EXPECT_FALSE(kern::ProcessAlive(a));
  EXPECT_FALSE(kern::ProcessAlive(b));
}

// The kernel is not run between the first two requests, so the second finds the first still
// pending: two lines, one handler call. Once that has been carried out, the power off counts as a
// new request.
TEST_F(Power, ARequestWhileOneIsPendingJoinsIt) {
  ExitWindowsEx(EWX_REBOOT, 0);
  KernelIoControl(IOCTL_HAL_REBOOT, nullptr, 0, nullptr, 0, nullptr);
  kern::RunFor(10);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(debug.size(), 2u) << "both calls are named";
  ExitWindowsEx(EWX_POWEROFF, 0);
  kern::RunFor(10);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].action, Action::PowerOff);
}

// Switching to the state "on" succeeds without any effect, while log off, an unknown state name,
// empty flags and an unknown control code are refused. None of them may leave a debug line or a
// handler call.
TEST_F(Power, RequestsThatAreNotRebootOrOffDoNothing) {
  SetLastError(0);
  EXPECT_FALSE(ExitWindowsEx(EWX_LOGOFF, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetSystemPowerState(nullptr, POWER_STATE_ON, 0), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(SetSystemPowerState(u"nonsense", 0, 0), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetSystemPowerState(nullptr, 0, 0), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(KernelIoControl(0x01010000, nullptr, 0, nullptr, 0, nullptr));
  kern::RunFor(10);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(debug.empty());
}

TEST_F(Power, AResetDropsARequestNotYetCarriedOut) {
  ExitWindowsEx(EWX_REBOOT, 0);
  device::Reset();
  // Installed again after the reset, so an empty list shows that the request was dropped and not
  // merely that nobody was listening.
  device::SetPowerHandler([](Action action, const char* cause) {
    calls.push_back({action, cause, 0, false});
  });
  kern::RunFor(10);
  EXPECT_TRUE(calls.empty());
  // The reset must also clear the pending mark, or this request would join the dropped one and
  // never arrive.
  ExitWindowsEx(EWX_REBOOT, 0);
  kern::RunFor(10);
  EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
