/*
 * Sets an OS version in the kernel configuration and checks what GetVersionExW and GetSystemInfo
 * then tell a program. The version tests change only major and minor, so the build number has to
 * follow from that pair.
 */
#include "device_fixture.h"

namespace {

using Version = DeviceTest;

TEST_F(Version, ReportsTheConfiguredVersionOfCe) {
  struct Case {
    uint32_t major, minor;
    DWORD build;
  } cases[] = {{4, 21, 1088}, {4, 20, 1081}, {5, 1, 1700}, {3, 0, 0}};
  for (const Case& c : cases) {
    kern::Config().osMajor = c.major;
    kern::Config().osMinor = c.minor;
    OSVERSIONINFOW v;
    // The junk fill makes a field that the call leaves unwritten fail its check instead of passing
    // as zero.
    std::memset(&v, 0xCD, sizeof v);
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExW(&v));
    EXPECT_EQ(v.dwMajorVersion, c.major);
    EXPECT_EQ(v.dwMinorVersion, c.minor);
    EXPECT_EQ(v.dwBuildNumber, c.build);
    EXPECT_EQ(v.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_CE));
    EXPECT_EQ(v.szCSDVersion[0], 0);
  }
}

TEST_F(Version, DefaultIs421AndTheSizeIsChecked) {
  OSVERSIONINFOW v{};
  // Five 4-byte fields and 128 two-byte characters make 276; with one-byte characters it would be
  // 148, which is refused.
  v.dwOSVersionInfoSize = 276;
  ASSERT_TRUE(GetVersionExW(&v));
  EXPECT_EQ(v.dwMajorVersion, 4u);
  EXPECT_EQ(v.dwMinorVersion, 21u);
  v.dwOSVersionInfoSize = 148;
  SetLastError(0);
  EXPECT_FALSE(GetVersionExW(&v));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetVersionExW(nullptr));
}

TEST_F(Version, SystemInfoIsOneArmProcessor) {
  SYSTEM_INFO si;
  std::memset(&si, 0xEE, sizeof si);
  GetSystemInfo(&si);
  EXPECT_EQ(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_ARM);
  EXPECT_EQ(si.dwNumberOfProcessors, 1u);
  EXPECT_EQ(si.dwPageSize, 4096u);
}

}  // namespace
