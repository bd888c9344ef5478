// The backlight: on while the user works the keys, dim after the idle
// timeout of the power source in use, off for good with 0xFFFFFFFF.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/parts.h"
#include "kernel/kernel.h"
#include "registry/registry.h"

namespace device {
namespace {

const WCHAR kBacklightKey[] = u"ControlPanel\\Backlight";
const WCHAR kBatteryValue[] = u"BatteryTimeout";
const WCHAR kAcValue[] = u"ACTimeout";
// The driver's own timeouts, for a registry without the values.
constexpr DWORD kDefaultBattery = 30;
constexpr DWORD kDefaultAc = 60;

struct Light {
  DWORD batteryTimeout = kDefaultBattery;
  DWORD acTimeout = kDefaultAc;
  uint64_t lastInputUs = 0;
};
Light light;
// Which boot's change hook is the live one: the registry keeps every hook
// until it is reset, so the hooks of earlier boots stand down.
uint64_t watchGeneration = 0;

bool SameText(const std::u16string& a, const WCHAR* b, size_t n) {
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    WCHAR x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<WCHAR>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<WCHAR>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

// A change of our key, of one above it (deleted with it) or below it.
bool Touches(const std::u16string& keyPath) {
  const size_t ours = std::char_traits<WCHAR>::length(kBacklightKey);
  const size_t n = std::min(keyPath.size(), ours);
  if (!SameText(keyPath.substr(0, n), kBacklightKey, n)) return false;
  if (keyPath.size() == ours) return true;
  if (keyPath.size() < ours) return kBacklightKey[n] == u'\\';
  return keyPath[ours] == u'\\';
}

DWORD TimeoutValue(const WCHAR* name, DWORD fallback) {
  DWORD type = 0;
  std::vector<uint8_t> data;
  if (registry::GetValue(HKEY_CURRENT_USER, kBacklightKey, name, &type, &data) != ERROR_SUCCESS ||
      type != REG_DWORD || data.size() != sizeof(DWORD))
    return fallback;
  DWORD v;
  std::memcpy(&v, data.data(), sizeof v);
  return v;
}

// The values are read in the hook, on the side that made the change, so
// that a look at the backlight (the front-end's, every frame) only reads
// what is cached here.
void Watch() {
  const uint64_t generation = ++watchGeneration;
  registry::OnChange([generation](HKEY root, const std::u16string& keyPath, const std::u16string&) {
    if (generation == watchGeneration && root == HKEY_CURRENT_USER && Touches(keyPath))
      LoadBacklightFromRegistry();
  });
}

}  // namespace

void ResetBacklight() { light = Light{}; }

void LoadBacklightFromRegistry() {
  light.batteryTimeout = TimeoutValue(kBatteryValue, kDefaultBattery);
  light.acTimeout = TimeoutValue(kAcValue, kDefaultAc);
}

void WatchBacklight() {
  Watch();
  LoadBacklightFromRegistry();
  light.lastInputUs = kern::NowUs();
}

void NoteInput() { light.lastInputUs = kern::NowUs(); }
uint64_t LastInputUs() { return light.lastInputUs; }

DWORD BacklightTimeout(bool onAc) { return onAc ? light.acTimeout : light.batteryTimeout; }

Backlight BacklightState(uint64_t nowUs) {
  const DWORD timeout = BacklightTimeout(AcLine() == AC_LINE_ONLINE);
  if (timeout == kBacklightAlwaysOff) return Backlight::Off;
  if (timeout == 0) return Backlight::On;
  const uint64_t idle = nowUs > light.lastInputUs ? nowUs - light.lastInputUs : 0;
  return idle >= static_cast<uint64_t>(timeout) * 1000000 ? Backlight::Dim : Backlight::On;
}

}  // namespace device
