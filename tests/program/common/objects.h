// What every program test reads, counts and collects, bare phone or whole
// phone: a process's process-wide values, its objects by kind, registry
// DWORDs, and the debug lines the phone writes.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "kernel/kernel.h"

namespace programtest {

// One of a process's process-wide values (an unmangled global of its
// module), or null when its module has none of that name.
template <typename T>
T* ProcessGlobal(DWORD process, const char* name) {
  return static_cast<T*>(kern::ProcessSymbol(process, name));
}

using Kinds = std::vector<kern::Kind>;

// The kinds the tests compare, each set in the order its counts come. (For
// use at run time: a folder's own set, defined at namespace scope, lists its
// kinds itself rather than copy one of these during static start-up.)
// GDI objects: DC, bitmap, brush, pen, font.
extern const Kinds kGdiKinds;
// kGdiKinds, thread handle, window (what a dispatch of the program makes).
extern const Kinds kDispatchKinds;
// kDispatchKinds, thread (the resident program on the whole phone).
extern const Kinds kResidentKinds;

// The objects process owns now, one count per kind, in the kinds' order.
std::vector<int> ObjectCounts(DWORD process, const Kinds& kinds);
// The same by kind.
std::map<kern::Kind, int> ObjectCountMap(DWORD process, const Kinds& kinds);

// A registry value as a DWORD, read straight from the registry (from the
// host or a phone thread alike); -1 when it is missing or not a REG_DWORD of
// four bytes.
int64_t RegistryDword(HKEY root, const std::u16string& key, const std::u16string& name);

// The lines that contain text.
int CountLines(const std::vector<std::string>& lines, const std::string& text);

// Every debug line the phone writes from now on goes to lines (until
// StopCollecting).
void CollectDebugLines(std::vector<std::string>* lines);
void StopCollecting();

}  // namespace programtest
