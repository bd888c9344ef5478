/*
 * Checks the phone's memory accounting. device::SetMemory fixes total and available physical
 * memory, local blocks and held memory are taken from the available figure, and GlobalMemoryStatus
 * reports the result. Both kinds of use belong to a process and are returned when it ends. Most
 * tests therefore note the available figure first and compare later readings with it.
 */
#include "device_fixture.h"

namespace {

using Memory = DeviceTest;

MEMORYSTATUS Status() {
  MEMORYSTATUS ms{};
  ms.dwLength = sizeof ms;
  GlobalMemoryStatus(&ms);
  return ms;
}

TEST_F(Memory, ScriptFiguresAreWhatGlobalMemoryStatusReports) {
  // The figures are in kilobytes, total first and available second, while the status is in bytes.
  // The load is the used share: (16384 - 4096) / 16384 = 75 percent.
  ASSERT_TRUE(device::SetMemory(16384, 4096));
  MEMORYSTATUS ms = Status();
  // Eight 32-bit fields.
  EXPECT_EQ(ms.dwLength, 32u);
  EXPECT_EQ(ms.dwTotalPhys, 16384u * 1024);
  EXPECT_EQ(ms.dwAvailPhys, 4096u * 1024);
  EXPECT_EQ(ms.dwMemoryLoad, 75u);
  EXPECT_FALSE(device::SetMemory(1000, 2000));
  EXPECT_EQ(Status().dwAvailPhys, 4096u * 1024);
}

TEST_F(Memory, LocalAllocTakesFromPhysicalMemoryAndLocalFreeGivesBack) {
  ASSERT_TRUE(device::SetMemory(16384, 8192));
  const DWORD before = Status().dwAvailPhys;
  HLOCAL a = LocalAlloc(LPTR, 100000);
  ASSERT_NE(a, nullptr);
  // Exactly the requested bytes are charged, with no rounding or block header.
  EXPECT_EQ(Status().dwAvailPhys, before - 100000);
  EXPECT_EQ(LocalSize(a), 100000u);
  const BYTE* bytes = static_cast<const BYTE*>(a);
  EXPECT_EQ(std::count(bytes, bytes + 100000, 0), 100000) << "LPTR zeroes the block";

  // Growing may move the block, but just the new size stays charged, and the 200000 added bytes
  // must be zero too.
  HLOCAL b = LocalReAlloc(a, 300000, LMEM_MOVEABLE | LMEM_ZEROINIT);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Status().dwAvailPhys, before - 300000);
  EXPECT_EQ(LocalSize(b), 300000u);
  bytes = static_cast<const BYTE*>(b);
  EXPECT_EQ(std::count(bytes, bytes + 300000, 0), 300000);

  HLOCAL c = LocalReAlloc(b, 1000, 0);
  EXPECT_EQ(c, b) << "shrinking stays in place";
  EXPECT_EQ(Status().dwAvailPhys, before - 1000);
  EXPECT_EQ(LocalFree(c), nullptr);
  EXPECT_EQ(Status().dwAvailPhys, before);
}

TEST_F(Memory, MoreThanIsAvailableFails) {
  ASSERT_TRUE(device::SetMemory(1024, 64));
  SetLastError(0);
  // One byte more than the 64 KB available.
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, 64 * 1024 + 1), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  HLOCAL a = LocalAlloc(LMEM_FIXED, 60 * 1024);
  ASSERT_NE(a, nullptr);
  // With 60 KB held 4 KB remain, so 65 KB is too much even for a block that may move. 61 KB would
  // fit, and fails below for the missing LMEM_MOVEABLE.
  EXPECT_EQ(LocalReAlloc(a, 65 * 1024, LMEM_MOVEABLE), nullptr);
  EXPECT_EQ(LocalReAlloc(a, 61 * 1024, 0), nullptr) << "a fixed block does not move unasked";
  EXPECT_EQ(LocalSize(a), 60u * 1024) << "a failed resize keeps the block";
  EXPECT_EQ(LocalFree(a), nullptr);
}

TEST_F(Memory, BadBlocksAreRefused) {
  int notABlock = 0;
  SetLastError(0);
  // LocalFree reports failure by returning the handle it was given, and success by returning null.
  EXPECT_EQ(LocalFree(&notABlock), &notABlock);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(LocalSize(&notABlock), 0u);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
  EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, 10), nullptr);
  HLOCAL a = LocalAlloc(LMEM_FIXED, 10);
  ASSERT_EQ(LocalFree(a), nullptr);
  EXPECT_EQ(LocalFree(a), a) << "a block is freed once";
}

TEST_F(Memory, BlocksOfAProcessAreFreedWhenItEnds) {
  ASSERT_TRUE(device::SetMemory(16384, 8192));
  const DWORD before = Status().dwAvailPhys;
  // The program is a lambda without captures, so it hands its readings to the test through
  // statics.
  static DWORD seenAvail;
  static DWORD seenVirtual;
  DWORD pid = RunProgram(u"\\Windows\\leaky.exe", [](HINSTANCE, LPWSTR) {
    LocalAlloc(LMEM_FIXED, 5000);
    LocalAlloc(LPTR, 7000);
    MEMORYSTATUS ms{};
    GlobalMemoryStatus(&ms);
    seenAvail = ms.dwAvailPhys;
    // The virtual figures show the use by the calling process: 5000 + 7000 = 12000.
    seenVirtual = ms.dwTotalVirtual - ms.dwAvailVirtual;
    return 0;
  });
  EXPECT_FALSE(kern::ProcessAlive(pid));
  EXPECT_EQ(seenAvail, before - 12000);
  EXPECT_EQ(seenVirtual, 12000u);
  EXPECT_EQ(Status().dwAvailPhys, before);
  EXPECT_EQ(device::LocalBytes(pid), 0u);
}

TEST_F(Memory, HeldMemoryIsGivenBackOnReleaseAndAtTheEnd) {
  ASSERT_TRUE(device::SetMemory(16384, 8192));
  const DWORD before = Status().dwAvailPhys;
  static DWORD heldInside;
  kern::RegisterProgram(u"\\Windows\\calendar.exe", {[](HINSTANCE, LPWSTR) {
                          device::HoldMemory(GetCurrentProcessId(), 2 * 1024 * 1024);
                          heldInside = device::HeldMemory(GetCurrentProcessId());
                          // The program must stay alive while the test inspects and releases its
                          // memory from outside.
                          for (;;) Sleep(1000);
                          return 0;
                        }});
  DWORD pid = kern::StartProcess(u"\\Windows\\calendar.exe", u"");
  kern::RunFor(10);
  EXPECT_EQ(heldInside, 2u * 1024 * 1024);
  EXPECT_EQ(Status().dwAvailPhys, before - 2 * 1024 * 1024);
  // A program that hibernates gives part of it back.
  EXPECT_EQ(device::ReleaseHeld(pid, 1024 * 1024), 1024u * 1024);
  EXPECT_EQ(Status().dwAvailPhys, before - 1024 * 1024);
  EXPECT_EQ(device::ReleaseHeld(pid, 5 * 1024 * 1024), 1024u * 1024) << "only what it holds";
  // Everything was released above, so something is held again for the end of the process to give
  // back.
  device::HoldMemory(pid, 4096);
  kern::EndProcess(pid, 0);
  kern::RunFor(10);
  EXPECT_EQ(device::HeldMemory(pid), 0u);
  EXPECT_EQ(Status().dwAvailPhys, before);
}

TEST_F(Memory, SettingTheFiguresWhileBlocksLiveCountsFromThere) {
  HLOCAL a = LocalAlloc(LMEM_FIXED, 4096);
  // The new figure already allows for the live block. Freeing it later adds its 4096 bytes on top:
  // 1048576 + 4096 = 1052672.
  ASSERT_TRUE(device::SetMemory(8192, 1024));
  EXPECT_EQ(Status().dwAvailPhys, 1024u * 1024);
  LocalFree(a);
  EXPECT_EQ(Status().dwAvailPhys, 1024u * 1024 + 4096);
}

}  // namespace
