// The wave volume: one output device whose level the registry keeps in
// HKEY_CURRENT_USER\ControlPanel\Volume "Volume" (low word left, high word
// right, as waveOutSetVolume takes it).
#include <algorithm>

#include "device/device.h"
#include "device/parts.h"
#include "kernel/kernel.h"

namespace device {
namespace {

const WCHAR kVolumeKey[] = u"ControlPanel\\Volume";
const WCHAR kVolumeValue[] = u"Volume";

DWORD volume = 0xFFFFFFFFu;

// The only device is the mapper's: NULL, WAVE_MAPPER and device id 0.
bool IsOurDevice(HWAVEOUT device) {
  uintptr_t v = reinterpret_cast<uintptr_t>(device);
  return v == 0 || v == WAVE_MAPPER || v == UINTPTR_MAX;
}

}  // namespace

void ResetAudio() { volume = 0xFFFFFFFFu; }

void LoadVolumeFromRegistry() {
  DWORD v;
  if (ReadUserDword(kVolumeKey, kVolumeValue, &v)) volume = v;
}

DWORD Volume() { return std::max<DWORD>(LOWORD(volume), HIWORD(volume)); }

bool SetVolume(DWORD level) {
  if (level > 0xFFFF) return false;
  volume = MAKELONG(level, level);
  WriteUserDword(kVolumeKey, kVolumeValue, volume);
  return true;
}

}  // namespace device

MMRESULT WINAPI waveOutGetVolume(HWAVEOUT device, LPDWORD volume) {
  kern::Tick();
  if (!device::IsOurDevice(device)) return MMSYSERR_INVALHANDLE;
  if (!volume) return MMSYSERR_INVALPARAM;
  *volume = device::volume;
  return MMSYSERR_NOERROR;
}

// As on CE, this sets the device only; the control panel's value in the
// registry stays as it was until someone writes it.
MMRESULT WINAPI waveOutSetVolume(HWAVEOUT device, DWORD volume) {
  kern::Tick();
  if (!device::IsOurDevice(device)) return MMSYSERR_INVALHANDLE;
  device::volume = volume;
  return MMSYSERR_NOERROR;
}

void WINAPI AudioUpdateFromRegistry(void) {
  kern::Tick();
  device::LoadVolumeFromRegistry();
}
