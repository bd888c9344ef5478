// Fuzz target for the registry file reader: any bytes are read without a
// crash, and whatever is accepted writes back to a text that reads as the
// same registry and writes the same bytes again.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "registry/regfile.h"

namespace {

bool SameKey(const registry::Key& a, const registry::Key& b) {
  if (a.name != b.name || a.values.size() != b.values.size() ||
      a.subkeys.size() != b.subkeys.size())
    return false;
  for (size_t i = 0; i < a.values.size(); ++i) {
    const registry::Value &x = a.values[i], &y = b.values[i];
    if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
  }
  for (size_t i = 0; i < a.subkeys.size(); ++i)
    if (!SameKey(*a.subkeys[i], *b.subkeys[i])) return false;
  return true;
}

}  // namespace

// The entry for the plain unit test (and the fuzzer below): the number of
// checks that failed for this input.
int HalyardFuzzRegistry(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  registry::Tree tree;
  std::string error;
  if (!registry::ParseRegFile(bytes, &tree, &error))
    return error.rfind("line ", 0) == 0 ? 0 : 1;  // refused, with its line
  std::string text = registry::WriteRegFile(tree);
  registry::Tree back;
  if (!registry::ParseRegFile(text, &back, &error)) return 1;
  int problems = 0;
  for (int r = 0; r < registry::kRootCount; ++r)
    if (!SameKey(*tree.roots[r], *back.roots[r])) ++problems;
  if (registry::WriteRegFile(back) != text) ++problems;
  return problems;
}

#ifdef HALYARD_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (HalyardFuzzRegistry(data, size) != 0) std::abort();
  return 0;
}
#endif
