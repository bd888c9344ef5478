// The bar opened and closed for a long while: every opening starts the key
// poll and the bar timer, and nothing of them may pile up in the kernel, in
// the host process's threads or in its address space.
#include <dirent.h>

#include <fstream>
#include <string>

#include "phone/phone.h"
#include "phone_scenario.h"

namespace plugtest {
namespace {

namespace hs = phone::harness;

int HostThreads() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

int Mappings() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  int n = 0;
  while (std::getline(maps, line)) ++n;
  return n;
}

// VmSize of /proc/self/status, in kB.
long AddressSpaceKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  return -1;
}

class MainBarSoakTest : public PhoneScenario {
 protected:
  // Home, the bar slides in and waits for a key; Back closes it.
  void OpenAndClose() {
    hs::Press(VK_LWIN);
    ASSERT_GE(WaitFor([&] { return Global<int>("BarTimerRunning") != 0; }, 2000, 10), 0);
    hs::Press(VK_ESCAPE);
    ASSERT_GE(WaitFor([&] { return !BarShown(); }, 1000, 10), 0);
    hs::Wait(50);
  }
};

TEST_F(MainBarSoakTest, HundredsOfOpeningsLeaveNoThreadsOrStacksBehind) {
  Boot();
  // The first openings bring the allocators to their working size.
  for (int i = 0; i < 10; ++i) ASSERT_NO_FATAL_FAILURE(OpenAndClose());
  size_t liveThreads = kern::LiveThreads();
  size_t records = kern::ThreadRecords();
  int hostThreads = HostThreads();
  int mappings = Mappings();
  long addressSpace = AddressSpaceKb();
  std::vector<int> counts = Counts();
  for (int i = 0; i < 300; ++i) ASSERT_NO_FATAL_FAILURE(OpenAndClose()) << "opening " << i;
  EXPECT_EQ(kern::LiveThreads(), liveThreads);
  EXPECT_EQ(kern::ThreadRecords(), records);
  EXPECT_EQ(HostThreads(), hostThreads);
  EXPECT_EQ(Counts(), counts);
  // Two stacks a opening left behind would be 600 mappings and gigabytes;
  // the slack is for the host's allocators.
  EXPECT_LE(Mappings(), mappings + 16);
  EXPECT_LE(AddressSpaceKb(), addressSpace + 64 * 1024);
}

}  // namespace
}  // namespace plugtest
