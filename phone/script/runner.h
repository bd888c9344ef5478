// Runs a parsed script on the booted phone through the harness, printing
// `ok: ...` or `FAIL line N: expected ..., got ...` for every check and
// `N passed, N failed` alone on the last line.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "phone/script/script.h"

namespace phone::script {

struct RunOptions {
  std::string scriptDir;  // relative files of checks (expect screen) are found here
  std::FILE* out = stdout;
};

// One counted outcome: a check, or a command that could not be carried out.
struct CheckRecord {
  int line = 0;
  std::string source;   // the command as written
  bool ok = false;
  std::string message;  // what ok: or FAIL printed after the line number
};

struct RunResult {
  int passed = 0;
  int failed = 0;
  std::vector<CheckRecord> checks;
};

RunResult Run(const Script& script, const RunOptions& options);

// The live console: reads commands from `in` line by line and carries each
// out at once on the running phone (`help` lists them, `quit` or the end of
// the input ends it), printing as a script does; the summary comes last.
RunResult RunConsole(std::FILE* in, const RunOptions& options);
// The console's list of commands.
const char* ConsoleHelp();

// JUnit XML of script runs (one suite per script, one case per check).
struct SuiteResult {
  std::string name;  // the script's file
  RunResult result;
  double seconds = 0;
  std::string error;  // set when the script could not be run at all
};
std::string JUnitXml(const std::vector<SuiteResult>& suites);
// 0 when every check passed, 1 when one failed.
int ExitCode(const RunResult& result);

// Reads and parses a script file; on failure *error is "FILE:LINE: reason"
// (or "FILE: reason" when it cannot be read).
bool LoadFile(const std::string& file, Script* out, std::string* error);

}  // namespace phone::script
