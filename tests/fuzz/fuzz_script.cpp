// libFuzzer target: the phone's script parser on any bytes. It must never
// crash, and what it accepts must hold together (every command has a line
// in range and its source text).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "phone/script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  phone::script::Script script;
  phone::script::ParseError error;
  if (phone::script::Parse(text, &script, &error)) {
    int lines = 1;
    for (char c : text) lines += c == '\n';
    int last = 0;
    for (const auto& c : script.commands) {
      if (c.line < 1 || c.line > lines || c.line <= last || c.source.empty()) std::abort();
      if (c.op == phone::script::Op::WaitUntil && !c.check) std::abort();
      last = c.line;
    }
  } else if (error.line < 1 || error.reason.empty()) {
    std::abort();
  }
  // Quoting any valid text and reading it back gives the text again.
  std::u16string probe;
  if (phone::script::Utf8ToUtf16(text, &probe) && text.find('\n') == std::string_view::npos &&
      text.find('\r') == std::string_view::npos) {
    bool control = false;
    for (unsigned char c : text) control = control || (c < 0x20 && c != '\t');
    if (!control) {
      std::string line = "type " + phone::script::Quote(text);
      phone::script::Script again;
      if (!phone::script::Parse(line, &again, &error) || again.commands.size() != 1 ||
          phone::script::Utf16ToUtf8(again.commands[0].text) != text)
        std::abort();
    }
  }
  return 0;
}
