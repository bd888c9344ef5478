// The handle table: one table for every kind of object, with generation
// counts so that a stale handle never becomes valid again.
//
// A handle value is ((generation << 20) | slot) << 2, so it fits 32 bits
// (process and thread ids are handle values too) and is never NULL or -1.
// A slot whose generation would wrap is retired for good.
#include "kernel/kernel.h"

#include <array>
#include <deque>
#include <map>
#include <utility>

namespace kern {
namespace {

constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kGenMax = (1u << 10) - 1;

struct Entry {
  void* object = nullptr;
  DWORD owner = 0;
  uint32_t gen = 1;
  Kind kind = Kind::Free;
};

struct Table {
  std::deque<Entry> entries;  // slot 0 unused
  std::deque<uint32_t> freeSlots;  // FIFO: the oldest freed slot is reused first
  std::map<std::pair<DWORD, Kind>, int> counts;
};

Table& table() {
  static Table t;
  return t;
}

bool Decode(const void* handle, uint32_t* slot, uint32_t* gen) {
  uintptr_t v = reinterpret_cast<uintptr_t>(handle);
  if (v == 0 || (v & 3) != 0 || v > 0xFFFFFFFFu) return false;
  v >>= 2;
  *slot = static_cast<uint32_t>(v & kSlotMask);
  *gen = static_cast<uint32_t>(v >> kSlotBits);
  return *slot != 0 && *slot < table().entries.size();
}

Entry* Live(const void* handle) {
  uint32_t slot, gen;
  if (!Decode(handle, &slot, &gen)) return nullptr;
  Entry& e = table().entries[slot];
  if (e.kind == Kind::Free || e.gen != gen) return nullptr;
  return &e;
}

}  // namespace

const char* KindName(Kind kind) {
  static const char* const names[] = {
      "free",  "process", "thread", "process-handle", "thread-handle", "window", "dc",
      "bitmap", "brush",  "pen",    "font",           "icon",          "cursor", "menu",
      "region", "regkey", "file",   "find",           "module",        "event"};
  static_assert(sizeof(names) / sizeof(names[0]) == static_cast<size_t>(Kind::Count));
  return names[static_cast<size_t>(kind)];
}

namespace {
// Armed failures per kind: -1 off, otherwise successful creations to let
// through before the one that fails.
int& FailCountdown(Kind kind) {
  static int countdown[static_cast<int>(Kind::Count)] = {};
  static bool init = [] {
    for (int& c : countdown) c = -1;
    return true;
  }();
  (void)init;
  return countdown[static_cast<int>(kind)];
}
}  // namespace

void FailNextCreation(Kind kind, int skip) { FailCountdown(kind) = skip < 0 ? 0 : skip; }

void ClearCreationFailures() {
  for (int k = 0; k < static_cast<int>(Kind::Count); ++k) FailCountdown(static_cast<Kind>(k)) = -1;
}

bool CreationFails(Kind kind) {
  int& c = FailCountdown(kind);
  if (c < 0) return false;
  if (c > 0) {
    --c;
    return false;
  }
  c = -1;
  return true;
}

HANDLE NewHandle(Kind kind, void* object, DWORD ownerPid) {
  Table& t = table();
  if (t.entries.empty()) t.entries.emplace_back();
  uint32_t slot;
  if (!t.freeSlots.empty()) {
    slot = t.freeSlots.front();
    t.freeSlots.pop_front();
  } else {
    slot = static_cast<uint32_t>(t.entries.size());
    if (slot > kSlotMask) return nullptr;
    t.entries.emplace_back();
  }
  Entry& e = t.entries[slot];
  e.kind = kind;
  e.object = object;
  e.owner = ownerPid;
  if (ownerPid != 0) ++t.counts[{ownerPid, kind}];
  uintptr_t v = ((static_cast<uintptr_t>(e.gen) << kSlotBits) | slot) << 2;
  return reinterpret_cast<HANDLE>(v);
}

void* Lookup(const void* handle, Kind kind) {
  Entry* e = Live(handle);
  return e && e->kind == kind ? e->object : nullptr;
}

Kind KindOf(const void* handle) {
  Entry* e = Live(handle);
  return e ? e->kind : Kind::Free;
}

DWORD OwnerOf(const void* handle) {
  Entry* e = Live(handle);
  return e ? e->owner : 0;
}

void SetObject(const void* handle, void* object) {
  if (Entry* e = Live(handle)) e->object = object;
}

bool FreeHandle(const void* handle) {
  Entry* e = Live(handle);
  if (!e) return false;
  Table& t = table();
  if (e->owner != 0) {
    auto it = t.counts.find({e->owner, e->kind});
    if (it != t.counts.end() && --it->second == 0) t.counts.erase(it);
  }
  uint32_t slot, gen;
  Decode(handle, &slot, &gen);
  e->kind = Kind::Free;
  e->object = nullptr;
  e->owner = 0;
  if (e->gen < kGenMax) {
    ++e->gen;
    t.freeSlots.push_back(slot);
  }  // else: retired, never handed out again
  return true;
}

std::vector<HANDLE> HandlesOf(DWORD pid, Kind kind) {
  std::vector<HANDLE> out;
  Table& t = table();
  for (uint32_t slot = 1; slot < t.entries.size(); ++slot) {
    const Entry& e = t.entries[slot];
    if (e.kind == Kind::Free || e.owner != pid) continue;
    if (kind != Kind::Free && e.kind != kind) continue;
    out.push_back(reinterpret_cast<HANDLE>(
        ((static_cast<uintptr_t>(e.gen) << kSlotBits) | slot) << 2));
  }
  return out;
}

int ObjectCount(DWORD pid, Kind kind) {
  auto& c = table().counts;
  auto it = c.find({pid, kind});
  return it == c.end() ? 0 : it->second;
}

// Used by Shutdown: every handle dies, and the generations go on counting,
// so a handle of an earlier boot never names an object of a later one.
void ResetHandles() {
  Table& t = table();
  for (uint32_t slot = 1; slot < t.entries.size(); ++slot) {
    Entry& e = t.entries[slot];
    if (e.kind == Kind::Free) continue;
    e.kind = Kind::Free;
    e.object = nullptr;
    e.owner = 0;
    if (e.gen < kGenMax) {
      ++e.gen;
      t.freeSlots.push_back(slot);
    }
  }
  t.counts.clear();
}

}  // namespace kern
