/*
 * Checks how the wave-out volume, the registry's Volume value and the level kept by the device
 * influence each other. The wave-out calls touch the device alone, AudioUpdateFromRegistry and
 * booting copy the registry value into it, and device::SetVolume writes both. A volume packs two
 * 16-bit channel levels into one DWORD.
 */
#include "device_fixture.h"

namespace {

using Audio = DeviceTest;

const WCHAR kKey[] = u"ControlPanel\\Volume";

TEST_F(Audio, SetAndGetRoundTripPerChannel) {
  const DWORD levels[] = {0, 0xFFFFFFFFu, 0x80004000u, 0x0000FFFFu, 0x12345678u};
  for (DWORD v : levels) {
    ASSERT_EQ(waveOutSetVolume(nullptr, v), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    // Starts at a number that is not among the levels, so a getter that writes nothing is noticed.
    DWORD got = 1;
    ASSERT_EQ(waveOutGetVolume(nullptr, &got), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(got, v);
    // The device reports the louder channel: 0x80004000 gives 0x8000 and 0x12345678 gives 0x5678.
    EXPECT_EQ(device::Volume(), std::max(LOWORD(v), HIWORD(v)));
  }
  DWORD got = 0;
  // WAVE_MAPPER cast to a handle reaches the same output as a null handle, which the next read
  // confirms.
  EXPECT_EQ(waveOutSetVolume(reinterpret_cast<HWAVEOUT>(static_cast<uintptr_t>(WAVE_MAPPER)),
                             0x11112222u),
            static_cast<MMRESULT>(MMSYSERR_NOERROR));
  EXPECT_EQ(waveOutGetVolume(nullptr, &got), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  EXPECT_EQ(got, 0x11112222u);
}

TEST_F(Audio, UnknownDevicesAndMissingOutputAreRefused) {
  DWORD v = 0;
  HWAVEOUT other = reinterpret_cast<HWAVEOUT>(static_cast<uintptr_t>(0x1234));
  EXPECT_EQ(waveOutGetVolume(other, &v), static_cast<MMRESULT>(MMSYSERR_INVALHANDLE));
  EXPECT_EQ(waveOutSetVolume(other, 0), static_cast<MMRESULT>(MMSYSERR_INVALHANDLE));
  EXPECT_EQ(waveOutGetVolume(nullptr, nullptr), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
}

TEST_F(Audio, RegistryValueReachesTheDeviceThroughAudioUpdateFromRegistry) {
  ASSERT_EQ(waveOutSetVolume(nullptr, 0xFFFFFFFFu), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  SetUserDword(kKey, u"Volume", 0x40004000u);
  DWORD v = 0;
  waveOutGetVolume(nullptr, &v);
  EXPECT_EQ(v, 0xFFFFFFFFu) << "the registry alone does not change the device";
  AudioUpdateFromRegistry();
  waveOutGetVolume(nullptr, &v);
  EXPECT_EQ(v, 0x40004000u);
  EXPECT_EQ(device::Volume(), 0x4000u);
}

TEST_F(Audio, WaveOutSetVolumeLeavesTheRegistryValue) {
  SetUserDword(kKey, u"Volume", 0x20002000u);
  AudioUpdateFromRegistry();
  waveOutSetVolume(nullptr, 0);
  DWORD reg = 0;
  ASSERT_TRUE(GetUserDword(kKey, u"Volume", &reg));
  EXPECT_EQ(reg, 0x20002000u);
  // ...so a program that muted the device restores it from there.
  AudioUpdateFromRegistry();
  EXPECT_EQ(device::Volume(), 0x2000u);
}

TEST_F(Audio, ScriptVolumeSetsBothChannelsAndTheRegistry) {
  ASSERT_TRUE(device::SetVolume(30000));
  DWORD v = 0, reg = 0;
  waveOutGetVolume(nullptr, &v);
  // 30000 is 0x7530, so both words together make 0x75307530.
  EXPECT_EQ(v, MAKELONG(30000, 30000));
  ASSERT_TRUE(GetUserDword(kKey, u"Volume", &reg));
  EXPECT_EQ(reg, v);
  EXPECT_EQ(device::Volume(), 30000u);
  // 65536 is one more than a 16-bit channel can hold; the refusal leaves the earlier level in
  // place.
  EXPECT_FALSE(device::SetVolume(65536));
  EXPECT_EQ(device::Volume(), 30000u);
}

TEST_F(Audio, BootTakesTheVolumeFromTheRegistry) {
  SetUserDword(kKey, u"Volume", 0x10001000u);
  // The fixture has already booted on an empty registry, so a second boot is needed to pick up the
  // value.
  device::Boot();
  EXPECT_EQ(device::Volume(), 0x1000u);
  // A value of another type is not a volume.
  HKEY k;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, 0, &k), ERROR_SUCCESS);
  // Ten bytes are four characters and the terminator at two bytes each.
  RegSetValueExW(k, u"Volume", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"loud"), 10);
  RegCloseKey(k);
  AudioUpdateFromRegistry();
  EXPECT_EQ(device::Volume(), 0x1000u);
}

}  // namespace
