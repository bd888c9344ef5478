// Fuzz target for the resource compiler's front end (tools/rc). The input
// is a resource script; after its first NUL byte comes the content of every
// other file the script names (headers, includes and pictures alike), so
// the picture decoders are fuzzed too. Names containing "missing" do not
// exist.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rc/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t nul = input.find('\0');
  std::string script = input.substr(0, nul);
  std::string other = nul == std::string::npos ? std::string() : input.substr(nul + 1);
  rc::FileReader reader = [&](const std::string& path, std::string* out) {
    if (path == "fuzz.rc") {
      *out = script;
      return true;
    }
    if (path.find("missing") != std::string::npos) return false;
    *out = other;
    return true;
  };
  rc::Script compiled;
  rc::Diagnostic err;
  if (rc::CompileScript("fuzz.rc", reader, &compiled, &err)) {
    std::string source = rc::EmitSource(compiled, "FuzzTable", "resource_table.h", "fuzz.rc");
    std::string deps = rc::EmitDepfile(compiled, "fuzz.cpp");
    (void)source;
    (void)deps;
  } else {
    std::string message = err.Format();
    (void)message;
  }
  return 0;
}
