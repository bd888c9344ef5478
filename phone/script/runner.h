// Runs a parsed script on the booted phone through the harness, printing
// `ok: ...` or `FAIL line N: expected ..., got ...` for every check and
// `N passed, N failed` alone on the last line.
#pragma once
#include <cstdio>
#include <string>

#include "phone/script/script.h"

namespace phone::script {

struct RunOptions {
  std::string scriptDir;  // relative files of checks (expect screen) are found here
  std::FILE* out = stdout;
};

struct RunResult {
  int passed = 0;
  int failed = 0;
};

RunResult Run(const Script& script, const RunOptions& options);
// 0 when every check passed, 1 when one failed.
int ExitCode(const RunResult& result);

// Reads and parses a script file; on failure *error is "FILE:LINE: reason"
// (or "FILE: reason" when it cannot be read).
bool LoadFile(const std::string& file, Script* out, std::string* error);

}  // namespace phone::script
