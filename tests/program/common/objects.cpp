/*
 * Takes readings from the phone for the tests: object counts by kind, registry DWORDs and debug
 * lines. The counts are snapshots taken at the call, while debug lines keep arriving through a
 * sink from CollectDebugLines until StopCollecting.
 */
#include "tests/program/common/objects.h"

#include <cstring>

#include "registry/registry.h"

namespace programtest {

const Kinds kGdiKinds = {kern::Kind::DC, kern::Kind::Bitmap, kern::Kind::Brush, kern::Kind::Pen,
                         kern::Kind::Font};
const Kinds kDispatchKinds = {kern::Kind::DC,   kern::Kind::Bitmap, kern::Kind::Brush,
                              kern::Kind::Pen,  kern::Kind::Font,   kern::Kind::ThreadHandle,
                              kern::Kind::Window};
const Kinds kResidentKinds = {kern::Kind::DC,     kern::Kind::Bitmap, kern::Kind::Brush,
                              kern::Kind::Pen,    kern::Kind::Font,   kern::Kind::ThreadHandle,
                              kern::Kind::Window, kern::Kind::Thread};

std::vector<int> ObjectCounts(DWORD process, const Kinds& kinds) {
  std::vector<int> counts;
  for (kern::Kind k : kinds) counts.push_back(kern::ObjectCount(process, k));
  return counts;
}

// A kind listed twice gives one entry here, while ObjectCounts returns a count for both.
std::map<kern::Kind, int> ObjectCountMap(DWORD process, const Kinds& kinds) {
  std::map<kern::Kind, int> counts;
  for (kern::Kind k : kinds) counts[k] = kern::ObjectCount(process, k);
  return counts;
}

// The 64-bit result keeps the error apart from the data: a stored 0xFFFFFFFF comes back as
// 4294967295, not as -1.
int64_t RegistryDword(HKEY root, const std::u16string& key, const std::u16string& name) {
  DWORD type = 0;
  std::vector<uint8_t> data;
  if (registry::GetValue(root, key, name, &type, &data) != ERROR_SUCCESS || type != REG_DWORD ||
      data.size() != 4)
    return -1;
  DWORD v;
  std::memcpy(&v, data.data(), 4);
  return v;
}

// A line counts once however often text occurs in it.
int CountLines(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const auto& line : lines)
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

void CollectDebugLines(std::vector<std::string>* lines) {
  lines->clear();
  // The sink holds the bare pointer, so the vector must outlive the collecting.
  kern::SetDebugSink([lines](const std::string& line) { lines->push_back(line); });
}

void StopCollecting() { kern::SetDebugSink(nullptr); }

}  // namespace programtest
