// Shortcut text and launch lines from anywhere: the bytes of a .lnk file
// (decoded as the shell decodes them), and the same bytes read as UTF-16.
// Whatever the input, nothing crashes, and what the parsers give back holds
// together: a parsed shortcut has a target, pieces come from the input, and
// a shortcut made from a target parses back to it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/internal.h"
#include "shell/shell.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "fuzz_shortcut: %s\n", what);
  std::abort();
}

bool Within(const std::u16string& part, const std::u16string& whole) {
  return part.empty() || whole.find(part) != std::u16string::npos;
}

void Check(const std::u16string& text) {
  std::u16string target, args, icon;
  if (shell::ParseShortcut(text, &target, &args, &icon)) {
    if (target.empty()) Broken("a shortcut without a target");
    if (!Within(target, text) || !Within(args, text) || !Within(icon, text))
      Broken("a piece that is not in the text");
    if (target.find_first_of(u"\r\n") != std::u16string::npos ||
        args.find_first_of(u"\r\n") != std::u16string::npos)
      Broken("a piece past the first line");
  } else if (!target.empty() || !args.empty() || !icon.empty()) {
    Broken("a malformed shortcut gave pieces");
  }
  std::u16string program, params;
  if (shell::ParseLaunchLine(text, &program, &params)) {
    if (program.empty()) Broken("a launch line without a program");
    if (!Within(params, text)) Broken("parameters that are not in the line");
  } else if (!program.empty() || !params.empty()) {
    Broken("a refused launch line gave pieces");
  }
  // A target without quotes or line breaks survives a round trip.
  std::u16string line = text.substr(0, text.find_first_of(u"\r\n\""));
  if (!line.empty() && line[0] != 0xFEFF) {
    std::u16string t2, a2, i2;
    if (!shell::ParseShortcut(shell::MakeShortcut(line, u"-x"), &t2, &a2, &i2) || t2 != line || a2 != u"-x")
      Broken("a made shortcut does not parse back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::u16string decoded;
  if (!shell::DecodeText(bytes, &decoded)) Broken("decoding failed");
  Check(decoded);
  std::u16string wide(size / 2, u'\0');
  for (size_t i = 0; i < wide.size(); ++i)
    wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  Check(wide);
  return 0;
}
