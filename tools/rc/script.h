// The resource compiler's front end: reads a resource script (.rc syntax,
// with the #include/#define/#if preprocessor of a C compiler) and the
// pictures it names, and yields the resources to embed. A library of its own
// so that tests and the fuzz target can call it on files held in memory.
//
// Input is untrusted: every fault is reported as file:line and a reason,
// never by crashing. Limits (include depth, macro expansion, picture size)
// keep hostile input from running away.
#pragma once
#include "rc/picture.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rc {

enum class ResourceKind { Bitmap, Icon, String };

struct Resource {
  ResourceKind kind = ResourceKind::String;
  uint16_t id = 0;
  std::vector<Picture> pictures;  // bitmap: one; icon: one per size
  std::u16string text;            // string
  std::string file;               // where the statement stands
  int line = 0;
};

struct Script {
  std::vector<Resource> resources;  // in the order of the script
  std::vector<std::string> files;   // every file read (script, includes, pictures)
};

struct Diagnostic {
  std::string file;
  int line = 0;
  std::string reason;
  std::string Format() const;  // "file:line: error: reason"
};

// Reads a whole file; false when it cannot be read.
using FileReader = std::function<bool(const std::string& path, std::string* data)>;
FileReader DiskReader();

bool CompileScript(const std::string& path, const FileReader& read, Script* out,
                   Diagnostic* err);

// The C++ source that embeds the resources: an accessor named `symbol`
// returning the table, whose types come from tableHeader.
std::string EmitSource(const Script& script, const std::string& symbol,
                       const std::string& tableHeader, const std::string& scriptName);
// A make-style dependency file naming every file the script read.
std::string EmitDepfile(const Script& script, const std::string& output);
bool ValidSymbol(const std::string& symbol);

}  // namespace rc
