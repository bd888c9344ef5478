// Loading a registry file: its cost must grow with the file, not with the
// square of the values (or subkeys) that one key holds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "registry/regfile.h"
#include "registry/tree.h"

namespace {

std::string OneKeyFile(int values) {
  std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide]\n";
  char line[64];
  for (int i = 0; i < values; ++i) {
    // The zero-padded index keeps the names distinct, so the one key really ends up holding that
    // many values. The data is the same index in hex: 255 gives "Value000255"=dword:000000ff.
    std::snprintf(line, sizeof line, "\"Value%06d\"=dword:%08x\n", i, i);
    text += line;
  }
  return text;
}

std::string ManySubkeysFile(int keys) {
  std::string text = "REGEDIT4\n\n";
  char line[96];
  for (int i = 0; i < keys; ++i) {
    // Each section names a different subkey of Wide and holds one small value, so the width lies
    // in the parent. A six-digit index makes 58 characters, which fits the buffer with its
    // terminator.
    std::snprintf(line, sizeof line, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide\\Key%06d]\n\"V\"=dword:1\n\n", i);
    text += line;
  }
  return text;
}

void BM_LoadValuesInOneKey(benchmark::State& state) {
  const std::string file = OneKeyFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A fresh tree per pass keeps later passes from merely overwriting existing values; its
    // destruction is timed too.
    registry::Tree tree;
    std::string error;
    if (!registry::ParseRegFile(file, &tree, &error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(tree);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadValuesInOneKey)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_LoadSubkeysOfOneKey(benchmark::State& state) {
  const std::string file = ManySubkeysFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    registry::Tree tree;
    std::string error;
    if (!registry::ParseRegFile(file, &tree, &error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(tree);
  }
  state.SetComplexityN(state.range(0));
}
// From 10000 to 100000 subkeys, linear cost grows about tenfold, quadratic cost about a
// hundredfold.
BENCHMARK(BM_LoadSubkeysOfOneKey)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
