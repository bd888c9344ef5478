// halyard-rc: compiles a resource script into a C++ source that embeds its
// resources as a table.
//
//   halyard-rc --symbol NAME [--header PATH] [--depfile PATH] -o OUT SCRIPT
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "rc/script.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: halyard-rc --symbol NAME [--header PATH] [--depfile PATH] -o OUT SCRIPT\n");
  return 2;
}

// Writes only when the text changed, so an unchanged table does not
// recompile what includes it; through a temporary file so that a stopped
// build never leaves half a source.
bool WriteFile(const std::string& path, const std::string& text) {
  std::string old;
  if (rc::DiskReader()(path, &old) && old == text) return true;
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  std::string symbol, header = "platform/gdi/resource_table.h", depfile, output, script;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    if (a == "--symbol") {
      if (!value(&symbol)) return Usage();
    } else if (a == "--header") {
      if (!value(&header)) return Usage();
    } else if (a == "--depfile") {
      if (!value(&depfile)) return Usage();
    } else if (a == "-o") {
      if (!value(&output)) return Usage();
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else if (script.empty()) {
      script = a;
    } else {
      return Usage();
    }
  }
  if (script.empty() || output.empty() || symbol.empty()) return Usage();
  if (!rc::ValidSymbol(symbol)) {
    std::fprintf(stderr, "halyard-rc: error: '%s' is not a C++ identifier\n", symbol.c_str());
    return 2;
  }
  rc::Script compiled;
  rc::Diagnostic err;
  if (!rc::CompileScript(script, rc::DiskReader(), &compiled, &err)) {
    std::fprintf(stderr, "%s\n", err.Format().c_str());
    return 1;
  }
  if (!WriteFile(output, rc::EmitSource(compiled, symbol, header, script))) {
    std::fprintf(stderr, "halyard-rc: error: cannot write '%s'\n", output.c_str());
    return 1;
  }
  if (!depfile.empty() && !WriteFile(depfile, rc::EmitDepfile(compiled, output))) {
    std::fprintf(stderr, "halyard-rc: error: cannot write '%s'\n", depfile.c_str());
    return 1;
  }
  return 0;
}
