// Shortcuts (.lnk) in the CE text form and the home screen's launch line.
// Both parsers take outside text: they read only inside the view they are
// given and never fail in any other way than returning false.
#include <string>
#include <string_view>

#include "files/files.h"
#include "files/paths.h"
#include "shell/internal.h"
#include "shell/shell.h"

namespace shell {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The text up to the first line break: a shortcut is one line.
std::u16string_view FirstLine(std::u16string_view text) {
  if (!text.empty() && text[0] == 0xFEFF) text.remove_prefix(1);
  size_t eol = text.find_first_of(u"\r\n");
  return eol == std::u16string_view::npos ? text : text.substr(0, eol);
}

// A quoted part starting at rest[0] == '"': its inside, and where the text
// after it begins. An unclosed quote runs to the end.
std::u16string_view Quoted(std::u16string_view rest, size_t* after) {
  size_t close = rest.find(u'"', 1);
  if (close == std::u16string_view::npos) {
    *after = rest.size();
    return rest.substr(1);
  }
  *after = close + 1;
  return rest.substr(1, close - 1);
}

}  // namespace

bool ParseShortcut(std::u16string_view text, std::u16string* target, std::u16string* args,
                   std::u16string* icon) {
  std::u16string t, a, i;
  std::u16string_view line = FirstLine(text);
  size_t p = 0;
  while (p < line.size() && line[p] >= u'0' && line[p] <= u'9') ++p;
  bool ok = p > 0 && p < line.size() && line[p] == u'#';
  if (ok) {
    std::u16string_view rest = line.substr(p + 1);
    // The count is not checked (as on the device), and blanks before the
    // target are forgiven.
    size_t q = 0;
    while (q < rest.size() && IsBlank(rest[q])) ++q;
    rest.remove_prefix(q);
    size_t end = 0;
    if (!rest.empty() && rest[0] == u'"') {
      t = std::u16string(Quoted(rest, &end));
    } else {
      end = rest.find_first_of(u" \t?");
      if (end == std::u16string_view::npos) end = rest.size();
      t = std::u16string(rest.substr(0, end));
    }
    if (end < rest.size() && rest[end] == u'?') {
      size_t blank = rest.find_first_of(u" \t", end);
      if (blank == std::u16string_view::npos) blank = rest.size();
      i = std::u16string(rest.substr(end + 1, blank - end - 1));
      end = blank;
    }
    if (end < rest.size() && IsBlank(rest[end])) ++end;
    if (end < rest.size()) a = std::u16string(rest.substr(end));
    ok = !t.empty();
  }
  if (!ok) t.clear(), a.clear(), i.clear();
  if (target) *target = std::move(t);
  if (args) *args = std::move(a);
  if (icon) *icon = std::move(i);
  return ok;
}

std::u16string MakeShortcut(std::u16string_view target, std::u16string_view args) {
  std::u16string body = u"\"" + std::u16string(target) + u"\"";
  if (!args.empty()) body += u" " + std::u16string(args);
  std::string n = std::to_string(body.size());
  return std::u16string(n.begin(), n.end()) + u"#" + body;
}

bool DecodeText(const std::string& bytes, std::u16string* out) {
  out->clear();
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    for (size_t k = 2; k + 1 < bytes.size(); k += 2)
      out->push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[k]) |
                                           (static_cast<unsigned char>(bytes[k + 1]) << 8)));
    return true;
  }
  std::string_view view(bytes);
  if (view.size() >= 3 && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
  if (files::Utf8ToUtf16(view, out)) return true;
  // Not UTF-8: the device's ANSI code page, Latin-1 as far as names go.
  out->clear();
  for (unsigned char c : view) out->push_back(c);
  return true;
}

bool ReadShortcut(const std::u16string& path, std::u16string* target, std::u16string* args,
                  std::u16string* icon) {
  std::string bytes;
  std::u16string text;
  if (path.empty() || files::IsFolder(path) || !files::ReadText(path, &bytes) ||
      bytes.size() > kMaxShortcutBytes || !DecodeText(bytes, &text)) {
    ParseShortcut(u"", target, args, icon);
    return false;
  }
  return ParseShortcut(text, target, args, icon);
}

bool ParseLaunchLine(std::u16string_view line, std::u16string* program, std::u16string* args) {
  std::u16string p, a;
  size_t q = 0;
  while (q < line.size() && IsBlank(line[q])) ++q;
  std::u16string_view rest = line.substr(q);
  size_t end = 0;
  if (!rest.empty() && rest[0] == u'"') {
    p = std::u16string(Quoted(rest, &end));
  } else {
    end = rest.find(u' ');
    if (end == std::u16string_view::npos) end = rest.size();
    p = std::u16string(rest.substr(0, end));
  }
  if (end < rest.size() && rest[end] == u' ') ++end;
  if (end < rest.size()) a = std::u16string(rest.substr(end));
  bool ok = !p.empty();
  if (ok && p.find(u'\\') == std::u16string::npos) p = u"\\Windows\\" + p;
  if (!ok) a.clear();
  if (program) *program = std::move(p);
  if (args) *args = std::move(a);
  return ok;
}

std::u16string DocumentArguments(const std::u16string& path) { return u"\"" + path + u"\""; }

}  // namespace shell
