// The device's interface to the rest of the phone: the battery, memory and
// volume the script and the front-end set and read, the backlight the window
// shows, and the hook through which the phone carries out a reboot or a
// power-off. Like every platform state, the host touches it only while the
// phone is not running (between kern::RunFor calls) or through kern::Post.
#pragma once
// The standard headers first, as the kernel's header explains.
#include <cstdint>
#include <functional>
#include <optional>

#include <windows.h>

namespace device {

// ---------------------------------------------------------------- lifetime
// Back to a fresh device: the default battery, memory, volume and backlight,
// no power handler, the power call answering. Tests and a fresh phone.
void Reset();
// What the device does at each boot (also after a reboot): reads the volume
// and the backlight timeouts from the registry and counts the idle time from
// now. Call after the registry is loaded.
void Boot();

// ---------------------------------------------------------------- battery
// The script's `battery PERCENT [ac=N] [temp=TENTHS]`. percent 0...100, or
// 255 for no reading; ac 0 offline, 1 online, 2 backup power, 255 unknown;
// an omitted part keeps its value. False (nothing changed) for values out of
// range.
bool SetBattery(int percent, std::optional<int> ac = std::nullopt,
                std::optional<int> tempTenths = std::nullopt);
int BatteryPercent();
int AcLine();
int BatteryTemperature();  // tenths of a degree Celsius
// While set, the power calls fail as a broken battery driver's would.
void SetPowerStatusFails(bool fails);

// ---------------------------------------------------------------- memory
// The script's `memory TOTAL_KB AVAIL_KB`: what GlobalMemoryStatus reports
// from now on; later allocations and frees move the available figure.
// False when avail exceeds total.
bool SetMemory(DWORD totalKB, DWORD availKB);
DWORD TotalPhys();  // bytes
DWORD AvailPhys();  // bytes
// Memory a program keeps without the local heap (caches it gives back on
// WM_HIBERNATE). It counts against the available figure until released or
// until the process ends.
void HoldMemory(DWORD pid, DWORD bytes);
DWORD ReleaseHeld(DWORD pid, DWORD bytes);  // returns what was released
DWORD HeldMemory(DWORD pid);
// Bytes of live LocalAlloc blocks the process owns.
SIZE_T LocalBytes(DWORD pid);

// ---------------------------------------------------------------- volume
// The device level of the louder channel, 0...65535.
DWORD Volume();
// The script's `volume LEVEL` and the phone's volume keys: both channels to
// that level, kept in HKCU\ControlPanel\Volume "Volume" as the shell keeps it.
bool SetVolume(DWORD level);

// ---------------------------------------------------------------- backlight
enum class Backlight { On, Dim, Off };
// HKCU\ControlPanel\Backlight "BatteryTimeout" / "ACTimeout": seconds of
// idle before the screen dims; 0 never dims; this value keeps it off.
constexpr DWORD kBacklightAlwaysOff = 0xFFFFFFFFu;
// The key path calls this for every key event.
void NoteInput();
uint64_t LastInputUs();
Backlight BacklightState(uint64_t nowUs);
DWORD BacklightTimeout(bool onAc);  // seconds, as last read

// ---------------------------------------------------------------- power
enum class PowerAction { Reboot, PowerOff, Suspend };
const char* PowerActionName(PowerAction action);
// The phone carries these out: a reboot ends every process and boots again,
// a power-off ends every process and waits dark for Power; a suspend only
// darkens the screen until Power. The hook runs on the phone side from the
// inbox, never on the stack of the thread that asked. cause names the call
// ("ExitWindowsEx", "SetSystemPowerState", "KernelIoControl").
using PowerHandler = std::function<void(PowerAction action, const char* cause)>;
void SetPowerHandler(PowerHandler handler);
// Asks for a reboot or power-off: writes the debug line naming the cause and
// hands the action to the handler through kern::Post. A request while one is
// pending joins it.
void RequestPower(PowerAction action, const char* cause);

}  // namespace device
