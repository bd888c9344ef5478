// Physical memory and the local heap. LocalAlloc takes its blocks from the
// device's memory, so GlobalMemoryStatus sees them go and come back; the
// blocks of a process are freed when it ends. (malloc stays the C library's.)
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

#include "device/device.h"
#include "device/parts.h"
#include "kernel/kernel.h"

namespace device {
namespace {

static_assert(sizeof(MEMORYSTATUS) == 32, "MEMORYSTATUS keeps the device's layout");

constexpr uint64_t kDefaultTotal = 32768ull * 1024;
constexpr uint64_t kDefaultAvail = 20480ull * 1024;
// Each process has a 32 MB slot of address space.
constexpr DWORD kProcessSlot = 32u * 1024 * 1024;

struct Block {
  SIZE_T size;
  DWORD pid;
};

struct Memory {
  uint64_t total = kDefaultTotal;
  // What the rest of the system leaves free, before the heap blocks and the
  // held figures are taken from it.
  uint64_t free = kDefaultAvail;
  uint64_t used = 0;  // heap blocks and held memory together
  std::unordered_map<void*, Block> blocks;
  std::map<DWORD, uint64_t> held;
  std::map<DWORD, uint64_t> heap;  // heap bytes per process
};
Memory memory;

uint64_t Avail() { return memory.used >= memory.free ? 0 : memory.free - memory.used; }

void Take(DWORD pid, SIZE_T bytes) {
  memory.used += bytes;
  memory.heap[pid] += bytes;
}

void Give(DWORD pid, SIZE_T bytes) {
  memory.used -= std::min<uint64_t>(memory.used, bytes);
  auto it = memory.heap.find(pid);
  if (it == memory.heap.end()) return;
  it->second -= std::min<uint64_t>(it->second, bytes);
  if (it->second == 0) memory.heap.erase(it);
}

void FreeBlock(std::unordered_map<void*, Block>::iterator it) {
  Give(it->second.pid, it->second.size);
  std::free(it->first);
  memory.blocks.erase(it);
}

void ReleaseProcess(DWORD pid) {
  for (auto it = memory.blocks.begin(); it != memory.blocks.end();) {
    auto next = std::next(it);
    if (it->second.pid == pid) FreeBlock(it);
    it = next;
  }
  ReleaseHeld(pid, 0xFFFFFFFFu);
}

struct ExitHook {
  ExitHook() { kern::OnProcessExit(40, ReleaseProcess); }
} exitHook;

DWORD Clamp(uint64_t v) { return static_cast<DWORD>(std::min<uint64_t>(v, 0xFFFFFFFFu)); }

}  // namespace

void ResetMemory() {
  // Blocks of the host side (pid 0) and of processes that ended without the
  // hook (a kernel shutdown) go with the device.
  for (auto& [p, b] : memory.blocks) std::free(p);
  memory = Memory{};
}

bool SetMemory(DWORD totalKB, DWORD availKB) {
  if (availKB > totalKB || totalKB == 0) return false;
  memory.total = static_cast<uint64_t>(totalKB) * 1024;
  memory.free = static_cast<uint64_t>(availKB) * 1024 + memory.used;
  return true;
}

DWORD TotalPhys() { return Clamp(memory.total); }
DWORD AvailPhys() { return Clamp(std::min(Avail(), memory.total)); }

void HoldMemory(DWORD pid, DWORD bytes) {
  memory.held[pid] += bytes;
  memory.used += bytes;
}

DWORD ReleaseHeld(DWORD pid, DWORD bytes) {
  auto it = memory.held.find(pid);
  if (it == memory.held.end()) return 0;
  uint64_t n = std::min<uint64_t>(it->second, bytes);
  it->second -= n;
  memory.used -= std::min(memory.used, n);
  if (it->second == 0) memory.held.erase(it);
  return static_cast<DWORD>(n);
}

DWORD HeldMemory(DWORD pid) {
  auto it = memory.held.find(pid);
  return it == memory.held.end() ? 0 : Clamp(it->second);
}

SIZE_T LocalBytes(DWORD pid) {
  auto it = memory.heap.find(pid);
  return it == memory.heap.end() ? 0 : static_cast<SIZE_T>(it->second);
}

}  // namespace device

void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS status) {
  kern::Tick();
  if (!status) return;
  const uint64_t total = device::memory.total;
  const uint64_t avail = std::min(device::Avail(), total);
  status->dwLength = sizeof(MEMORYSTATUS);
  status->dwMemoryLoad = static_cast<DWORD>(total ? (total - avail) * 100 / total : 0);
  status->dwTotalPhys = device::Clamp(total);
  status->dwAvailPhys = device::Clamp(avail);
  // No page file on the phone.
  status->dwTotalPageFile = 0;
  status->dwAvailPageFile = 0;
  const uint64_t mine = device::LocalBytes(kern::CurrentProcess());
  status->dwTotalVirtual = device::kProcessSlot;
  status->dwAvailVirtual =
      device::Clamp(device::kProcessSlot - std::min<uint64_t>(mine, device::kProcessSlot));
}

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
  kern::Tick();
  // A moveable block would need LocalLock, which the phone does not have.
  if ((flags & ~static_cast<UINT>(LMEM_ZEROINIT | LMEM_NOCOMPACT | LMEM_NODISCARD)) != 0) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bytes > device::Avail()) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* p = (flags & LMEM_ZEROINIT) ? std::calloc(1, std::max<SIZE_T>(bytes, 1))
                                    : std::malloc(std::max<SIZE_T>(bytes, 1));
  if (!p) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DWORD pid = kern::CurrentProcess();
  device::memory.blocks[p] = {bytes, pid};
  device::Take(pid, bytes);
  return p;
}

HLOCAL WINAPI LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags) {
  kern::Tick();
  auto it = device::memory.blocks.find(block);
  if (it == device::memory.blocks.end()) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (flags & LMEM_MODIFY) return block;  // a fixed block has no attributes to change
  device::Block& b = it->second;
  if (bytes <= b.size) {
    // Shrinking stays in place.
    device::Give(b.pid, b.size - bytes);
    b.size = bytes;
    return block;
  }
  const SIZE_T more = bytes - b.size;
  // A fixed block grows only where it may move.
  if (!(flags & LMEM_MOVEABLE) || more > device::Avail()) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* p = std::realloc(block, bytes);
  if (!p) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (flags & LMEM_ZEROINIT) std::memset(static_cast<char*>(p) + b.size, 0, more);
  device::Block moved{bytes, b.pid};
  device::memory.blocks.erase(it);
  device::memory.blocks[p] = moved;
  device::Take(moved.pid, more);
  return p;
}

HLOCAL WINAPI LocalFree(HLOCAL block) {
  kern::Tick();
  if (!block) return nullptr;
  auto it = device::memory.blocks.find(block);
  if (it == device::memory.blocks.end()) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return block;
  }
  device::FreeBlock(it);
  return nullptr;
}

SIZE_T WINAPI LocalSize(HLOCAL block) {
  kern::Tick();
  auto it = device::memory.blocks.find(block);
  if (it == device::memory.blocks.end()) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return it->second.size;
}
