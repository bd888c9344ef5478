// The phone: configuration, boot, reboot and shutdown of the emulated
// Smartphone, and the host-side helpers every driver of it (the main
// program, the script runner, the test harness) shares.
//
// All of this runs on the host. While the real-time driver runs, platform
// state is touched only through OnPhone (kern::Post); on the virtual clock
// the phone stands still between Run* calls and OnPhone calls directly.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/config.h"
#include "kernel/kernel.h"

namespace phone {

struct Options;

// Device paths of the phone's own programs.
extern const char16_t kTrayPath[];   // \Windows\telshell.exe
extern const char16_t kHomePath[];   // \Windows\home.exe
extern const char16_t kPhonePath[];  // \Windows\cprog.exe
extern const char16_t kKernelPath[]; // \Windows\nk.exe (the kernel's own process)

struct BootConfig {
  kern::ClockMode clock = kern::ClockMode::Virtual;
  kern::DeviceConfig device;  // deviceDir must hold a device (see PrepareDevice)
  // The built program module; empty: do not register Halyard at all.
  std::string moduleFile;
  bool startUp = true;  // start the shortcuts of \Windows\StartUp
};

// The device configuration of the command line (profile, then overrides).
bool ConfigFromOptions(const Options& options, kern::DeviceConfig* config, std::string* error);

// The device folder to use: --device, the user's default, or (fresh) a new
// temporary folder. A folder without a device is made from the default
// image. *temporary tells the caller to remove it after Shutdown.
bool PrepareDevice(const std::string& requested, bool fresh, std::string* dir, bool* temporary,
                   std::string* error);
// Removes a folder and everything in it (a fresh device at exit).
bool RemoveTree(const std::string& dir);

// The host file of the program module: next to the executable, else the
// one the build made. Empty when there is none.
std::string FindModule();

// Boots the phone: config, kernel, registry (a malformed file stops the
// boot: false with "registry.reg line N: reason"), files, screen, window
// manager, programs; then the tray, the home screen, the phone application
// and the programs of \Windows\StartUp, and runs until every thread waits.
bool Boot(const BootConfig& config, std::string* error);
// Ends every process and stops the kernel. The device folder stays.
void Shutdown();
bool Booted();
// Ends every process and boots again with the same configuration; writes a
// debug line naming the cause. Host side.
bool Reboot(const std::string& cause);
// A reboot or power-off the device asked for (a program's ExitWindowsEx,
// ...) is carried out here, between runs. Drivers call this after every
// run step; true when something was done.
bool ServicePowerRequests();
// While off, only Power is read; its press boots the phone.
bool PoweredOff();

// Programs the harness registers (tests): kept across reboots.
void RegisterExtraProgram(const std::u16string& devicePath, const kern::ProgramSpec& spec);
void ClearExtraPrograms();

// Runs fn on the phone side while no phone thread runs.
void OnPhone(const std::function<void()>& fn);
// Marks code that already runs on the phone side (a kern::RunUntil
// condition, inbox work), so that OnPhone inside it calls directly.
struct PhoneSide {
  PhoneSide();
  ~PhoneSide();
};
// Runs the phone until every thread waits, at most maxMs of phone time (a
// program that polls without ever waiting would keep it busy for ever).
// True when the phone came to rest.
bool Settle(uint32_t maxMs = 100);

// The process of a device program's file name ("home.exe") or path; 0 when
// none runs.
DWORD FindProcess(const std::u16string& nameOrPath);

// Host signals (SIGINT, SIGTERM, SIGHUP) ask the drivers to stop.
void InstallSignalHandlers();
bool StopRequested();

}  // namespace phone
