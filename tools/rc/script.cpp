/*
 * Turns a resource script into a list of icons, bitmaps and strings. CompileScript hands the work
 * to a Compiler, which runs in two passes. ProcessFile cleans a file, obeys its directives and
 * appends the macro-expanded tokens of its other lines to one flat list, calling itself for an
 * #include so that tokens land in reading order. ParseStatements then walks that list and adds a
 * resource for each statement, decoding pictures on the way. Tokens carry a file index and a line,
 * which error messages and the resources themselves use. The first failure is kept and ends both
 * passes.
 */
#include "rc/script.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace rc {
namespace {

// The script itself is depth 0. Since nothing remembers which headers were already read, this
// limit is also what stops a file that includes itself without a guard.
constexpr int kMaxIncludeDepth = 32;
constexpr int kMaxFilesRead = 256;  // includes and pictures together
// Counts every token Expand looks at during the whole run, macro names and #if conditions
// included, not just those that reach the parser.
constexpr size_t kMaxExpandedTokens = 1 << 17;  // far beyond any real script
constexpr int kMaxExpandDepth = 256;
// Bounds recursion, not length. Each pair of parentheses costs two levels, one in Binary and one
// in Primary, so a lone number may sit inside 127 pairs.
constexpr int kMaxExprDepth = 256;
constexpr size_t kMaxString = 65535;  // a string resource's length is a WORD

// A string's text is what stands between the quotes with its escapes untouched, because file names
// and string resources decode it differently. value is set for numbers only, and file is an index
// into the compiler's files_.
struct Token {
  enum Type { Name, Number, String, Punct } type = Punct;
  std::string text;  // name, punctuator, number spelling, or a string's raw body
  bool wide = false; // L"..."
  uint64_t value = 0;
  int file = 0;
  int line = 0;
};

// Text after comments are taken out and continued lines joined, with the
// source line of every character kept beside it.
struct CleanText {
  // Both members grow together through Put, so chars[i] always comes from source line lines[i],
  // counted from 1.
  std::string chars;
  std::vector<int> lines;
  void Put(char c, int line) {
    chars.push_back(c);
    lines.push_back(line);
  }
};

CleanText Clean(const std::string& text) {
  CleanText out;
  int line = 1;
  bool inString = false;
  size_t i = 0;
  // Skips a UTF-8 byte order mark, which Lex would reject as an unexpected character. On a text
  // shorter than three bytes the comparison just fails.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  for (; i < text.size(); ++i) {
    char c = text[i];
    // Dropping the carriage return makes CRLF and LF files look the same to everything later.
    if (c == '\r') continue;
    // Tested before the string state, so a string literal can be continued over lines too. i is
    // left on the newline and the loop's own ++i steps past it.
    if (c == '\\' && i + 1 < text.size() &&
        (text[i + 1] == '\n' || (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n'))) {
      i += text[i + 1] == '\r' ? 2 : 1;
      ++line;
      continue;
    }
    if (c == '\n') {
      // A quote left open affects its own line only; the next line starts outside any string, and
      // Lex reports the open one.
      inString = false;
      out.Put('\n', line++);
      continue;
    }
    if (inString) {
      // The escaped character is copied along with its backslash, so that \" does not end the
      // string here.
      if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
        out.Put(c, line);
        out.Put(text[++i], line);
        continue;
      }
      // A doubled quote closes the string and reopens it at the next character, so the state is
      // right again after the pair.
      if (c == '"') inString = false;
      out.Put(c, line);
      continue;
    }
    if (c == '"') {
      inString = true;
      out.Put(c, line);
      continue;
    }
    // The skip stops just before the newline, which the next round then emits as the end of the
    // logical line.
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      // Kept for the error: an unclosed comment is reported where it starts, not at the end of the
      // file.
      int startLine = line;
      i += 2;
      while (i < text.size() && !(text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/')) {
        if (text[i] == '\n') ++line;
        ++i;
      }
      if (i >= text.size()) {
        // Reported by the caller through the marker line.
        out.Put('\x01', startLine);
        return out;
      }
      ++i;
      out.Put(' ', line);
      continue;
    }
    out.Put(c, line);
  }
  return out;
}

// The ranges are written out, so the result depends neither on the locale nor on whether char is
// signed.
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// For messages: a printable character comes back in quotes, anything else in hex, so a space reads
// as byte 0x20.
std::string Show(char c) {
  if (c > ' ' && c < 127) return std::string("'") + c + "'";
  static const char* hex = "0123456789ABCDEF";
  uint8_t u = static_cast<uint8_t>(c);
  return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
}

// Reads C spelling: 0x10L gives 16, 010 gives 8, while 08 and a bare 0x are refused. *value is
// written only on success.
bool ParseNumber(const std::string& s, uint64_t* value) {
  size_t end = s.size();
  // Takes off any run of L and U in either case. None of them is a hex digit, so no digits are
  // lost.
  while (end > 0 && (s[end - 1] == 'L' || s[end - 1] == 'l' || s[end - 1] == 'U' || s[end - 1] == 'u'))
    --end;
  if (end == 0) return false;
  int base = 10;
  size_t i = 0;
  // The length tests leave a lone 0 to base 10 and send 0x without digits to the octal branch,
  // where the x fails as a digit.
  if (end > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    i = 2;
  } else if (end > 1 && s[0] == '0') {
    base = 8;
    i = 1;
  }
  uint64_t v = 0;
  for (; i < end; ++i) {
    char c = s[i];
    // 99 is above every base, so a character that is no digit fails the same test as a digit too
    // large for the base.
    int d = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : 99;
    if (d >= base) return false;
    // Tested before multiplying: v * base + d fits in 64 bits exactly when v is at most
    // (UINT64_MAX - d) / base, so v never wraps.
    if (v > (UINT64_MAX - d) / base) return false;
    v = v * base + d;
  }
  *value = v;
  return true;
}

// Windows-1252's letters in 0x80..0x9F (narrow strings are in the device's
// ANSI code page); the holes stay as they are.
char16_t FromCp1252(uint8_t b) {
  static const char16_t high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Outside 0x80..0x9F the code page agrees with Latin-1, where the byte equals the code point.
  // Only \x and octal escapes of narrow strings come through here; literal characters are decoded
  // as UTF-8.
  return b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b);
}

// The -1 for other characters is what ends the digit loop of a \x escape.
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A string literal's body (source text in UTF-8) to UTF-16, with the
// escapes of resource scripts: "" and \" for a quote, \\ \n \t \r \a \b \f
// \v \' \?, \x with up to 2 hex digits (4 in L"..."), octal up to 3 digits.
bool DecodeString(const std::string& raw, bool wide, std::u16string* out, std::string* reason) {
  // Output is appended to *out, never cleared first; StringTable relies on this to join adjacent
  // literals. After a failure *out holds the part decoded so far.
  for (size_t i = 0; i < raw.size();) {
    uint8_t c = static_cast<uint8_t>(raw[i]);
    if (c == '"') {  // the lexer only lets "" through
      out->push_back(u'"');
      i += 2;
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= raw.size()) {
        *reason = "string ends in a lone backslash";
        return false;
      }
      char e = raw[i + 1];
      // i now stands behind the escape letter, so the numeric escapes can read on from there. The
      // continue in each case goes to the next round of the for loop and skips the UTF-8 part
      // below.
      i += 2;
      switch (e) {
        case 'n': out->push_back(u'\n'); continue;
        case 't': out->push_back(u'\t'); continue;
        case 'r': out->push_back(u'\r'); continue;
        case 'a': out->push_back(u'\a'); continue;
        case 'b': out->push_back(u'\b'); continue;
        case 'f': out->push_back(u'\f'); continue;
        case 'v': out->push_back(u'\v'); continue;
        case '\\': out->push_back(u'\\'); continue;
        case '"': out->push_back(u'"'); continue;
        case '\'': out->push_back(u'\''); continue;
        case '?': out->push_back(u'?'); continue;
        case 'x': case 'X': {
          // The digit limit decides where the escape ends: "\x804" is byte 0x80, giving U+20AC,
          // followed by the character 4, whereas L"\x20AC" is a single unit.
          int max = wide ? 4 : 2, n = 0;
          uint32_t v = 0;
          while (n < max && i < raw.size() && Hex(raw[i]) >= 0) v = v * 16 + Hex(raw[i++]), ++n;
          if (n == 0) {
            *reason = "\\x without hex digits";
            return false;
          }
          out->push_back(wide ? char16_t(v) : FromCp1252(uint8_t(v)));
          continue;
        }
        default:
          if (e >= '0' && e <= '7') {
            // The first digit is already in v, hence n starts at 1. Three digits reach 0777 = 511,
            // which fits a wide unit but not a byte: in a narrow string \377 passes and \400 is
            // refused.
            uint32_t v = e - '0';
            for (int n = 1; n < 3 && i < raw.size() && raw[i] >= '0' && raw[i] <= '7'; ++n)
              v = v * 8 + (raw[i++] - '0');
            if (!wide && v > 0xFF) {
              *reason = "octal escape out of range";
              return false;
            }
            out->push_back(wide ? char16_t(v) : FromCp1252(uint8_t(v)));
            continue;
          }
          *reason = std::string("unknown escape \\") + (e > ' ' && e < 127 ? std::string(1, e) : Show(e));
          return false;
      }
    }
    if (c < 0x80) {
      out->push_back(c);
      ++i;
      continue;
    }
    // UTF-8: the shortest form only, no surrogates, at most U+10FFFF.
    int n = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
    // The chain above gives 0xF5 and up a length of 2, as they are also at least 0xE0; this takes
    // them out again. n is the number of bytes that follow the lead byte.
    if (c >= 0xF5) n = -1;
    // Keeps the lead byte's payload bits, to which each following byte adds six. For E2 82 AC that
    // is 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, or U+20AC.
    uint32_t cp = n == 3 ? c & 7 : n == 2 ? c & 15 : c & 31;
    bool ok = n > 0 && i + n < raw.size() + 1;
    for (int k = 1; ok && k <= n; ++k) {
      // This is the exact bound. The test before the loop still lets i + n equal the size, which
      // would read one byte too far.
      if (i + k >= raw.size()) { ok = false; break; }
      uint8_t cc = static_cast<uint8_t>(raw[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = cp << 6 | (cc & 0x3F);
    }
    // Two-byte forms need no check for excess length, since their lead bytes start at 0xC2.
    if (ok && ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF)))
      ok = false;
    if (!ok) {
      *reason = "string is not valid UTF-8";
      return false;
    }
    // Splits a code point above U+FFFF into a surrogate pair. U+1F600 leaves 0xF600; its upper
    // bits 0x3D give D83D and its lower ten bits 0x200 give DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out->push_back(char16_t(0xD800 + (cp >> 10)));
      out->push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out->push_back(char16_t(cp));
    }
    i += n + 1;
  }
  return true;
}

// Keeps the slash, so a name can be appended directly: a/b.rc gives "a/" and b.rc gives an empty
// string.
std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Tells ProcessFile which files to read for their directives only. The dot must be in the last
// path component, so a.h/script is no header, and the extension is compared in lower case.
bool IsHeaderFile(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == "h" || ext == "hh" || ext == "hpp" || ext == "hxx" || ext == "c" || ext == "inl";
}

// Words that may stand before a file name or a table body. They are skipped without effect and
// match in upper case only.
const std::set<std::string>& MemoryFlags() {
  static const std::set<std::string> flags = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE",
                                              "DISCARDABLE", "PURE", "IMPURE", "SHARED",
                                              "NONSHARED"};
  return flags;
}

// Types that are recognised only to give a clearer message than "unknown resource type".
const std::set<std::string>& OtherTypes() {
  static const std::set<std::string> types = {
      "ACCELERATORS", "CURSOR", "DIALOG", "DIALOGEX", "DLGINIT", "FONT", "HTML", "MENU",
      "MENUEX", "MESSAGETABLE", "RCDATA", "TOOLBAR", "VERSIONINFO", "PLUGPLAY", "VXD",
      "ANICURSOR", "ANIICON", "DLGINCLUDE", "TEXTINCLUDE", "SHMENUBAR", "REGISTRY"};
  return types;
}

// Serves one compilation. The methods that can fail return false after calling Fail, so callers
// just pass the false on; Duplicate is the exception and returns true when it has reported an
// error. The reader, script and diagnostic belong to the caller and must outlive the object.
class Compiler {
 public:
  Compiler(const FileReader& read, Script* out, Diagnostic* err) : read_(read), out_(out), err_(err) {}

  bool Run(const std::string& path) {
    // The -1 says that no file includes this one. Parsing starts only when all tokens of all
    // included files are in place.
    bool ok = ProcessFile(path, 0, -1, 0) && ParseStatements();
    // Copied on failure as well, so the caller sees which files were opened. Pictures are listed
    // too, and a file included twice appears twice.
    out_->files = files_;
    return ok;
  }

 private:
  // ------------------------------------------------------------ errors
  bool Fail(int file, int line, std::string reason) {
    // Only the first error is kept, as later calls may be mere consequences of it.
    if (!failed_) {
      failed_ = true;
      // An index outside files_ leaves the name empty; Diagnostic::Format then puts the tool's
      // name in its place.
      err_->file = file >= 0 && file < int(files_.size()) ? files_[file] : std::string();
      err_->line = line;
      err_->reason = std::move(reason);
    }
    return false;
  }
  bool Fail(const Token& at, std::string reason) { return Fail(at.file, at.line, std::move(reason)); }

  // ------------------------------------------------------------ lexing
  // Splits one logical line (chars [begin, end) of the clean text) into tokens.
  bool Lex(const CleanText& t, size_t begin, size_t end, int file, std::vector<Token>* out) {
    size_t i = begin;
    while (i < end) {
      char c = t.chars[i];
      // A token takes the line of its first character, which in a continued line can differ from
      // that of its neighbours.
      int line = t.lines[i];
      if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
        ++i;
        continue;
      }
      Token tok;
      tok.file = file;
      tok.line = line;
      // Only an L directly before the quote marks a wide string; any other L falls through to the
      // names below.
      if ((c == 'L' || c == 'l') && i + 1 < end && t.chars[i + 1] == '"') {
        tok.wide = true;
        c = '"';
        ++i;
      }
      if (c == '"') {
        tok.type = Token::String;
        ++i;
        while (true) {
          if (i >= end) return Fail(file, line, "unterminated string");
          char s = t.chars[i];
          if (s == '\\' && i + 1 < end) {
            // Escapes are copied in pairs and stay undecoded, so an escaped quote cannot end the
            // token.
            tok.text += s;
            tok.text += t.chars[i + 1];
            i += 2;
            continue;
          }
          if (s == '"') {
            if (i + 1 < end && t.chars[i + 1] == '"') {
              // Both quotes are kept, because DecodeString and FileName each expect the pair and
              // turn it into one quote.
              tok.text += "\"\"";
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          tok.text += s;
          ++i;
        }
        out->push_back(std::move(tok));
        continue;
      }
      if (IsNameStart(c)) {
        tok.type = Token::Name;
        while (i < end && IsNameChar(t.chars[i])) tok.text += t.chars[i++];
        out->push_back(std::move(tok));
        continue;
      }
      if (c >= '0' && c <= '9') {
        // Takes letters as well as digits. That admits 0x1F and 10L, and makes 12ab one bad number
        // instead of a number followed by a name.
        tok.type = Token::Number;
        while (i < end && IsNameChar(t.chars[i])) tok.text += t.chars[i++];
        if (!ParseNumber(tok.text, &tok.value)) return Fail(file, line, "bad number '" + tok.text + "'");
        out->push_back(std::move(tok));
        continue;
      }
      static const char* const twoChar[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||"};
      tok.type = Token::Punct;
      // Pairs are tried first, otherwise << would come out as two < tokens.
      if (i + 1 < end) {
        std::string two{c, t.chars[i + 1]};
        for (const char* p : twoChar)
          if (two == p) tok.text = two;
      }
      if (tok.text.empty()) {
        if (c == '\0' || std::string("(),+-*/%|&^~!<>{}#").find(c) == std::string::npos)
          return Fail(file, line, "unexpected " + Show(c));
        tok.text = std::string(1, c);
      }
      i += tok.text.size();
      out->push_back(std::move(tok));
    }
    return true;
  }

  // ------------------------------------------------------------ macros
  // Object-like macros only. A macro is not expanded inside its own
  // expansion, and the total output is bounded.
  bool Expand(const std::vector<Token>& in, std::vector<Token>* out) {
    // The names of the macros now being expanded, outermost first.
    std::vector<std::string> active;
    return ExpandInto(in, out, &active, 0, in.empty() ? Token() : in[0]);
  }

  bool ExpandInto(const std::vector<Token>& in, std::vector<Token>* out,
                  std::vector<std::string>* active, int depth, const Token& site) {
    if (depth > kMaxExpandDepth) return Fail(site, "macros nest too deeply");
    for (const Token& tok : in) {
      // The count is taken at every level, which stops macros that double: twenty of them, each
      // naming the next one twice, would yield over a million tokens, but the run ends after
      // 131072.
      if (++expanded_ > kMaxExpandedTokens) return Fail(site, "the script is too large after macro expansion");
      auto it = tok.type == Token::Name ? macros_.find(tok.text) : macros_.end();
      bool blocked = false;
      if (it != macros_.end())
        for (const std::string& a : *active) blocked |= a == tok.text;
      // A name met inside its own expansion passes through as a plain name, so #define A A leaves
      // A and does not loop.
      if (it == macros_.end() || blocked) {
        Token t = tok;
        // Tokens from a macro body take the position of the outermost use, so that errors point at
        // the line that used the macro and not at its #define.
        if (depth > 0) {
          t.file = site.file;
          t.line = site.line;
        }
        out->push_back(std::move(t));
        continue;
      }
      active->push_back(tok.text);
      const Token& where = depth > 0 ? site : tok;
      // Macros cannot change within one line, so the body stays put.
      if (!ExpandInto(it->second, out, active, depth + 1, where)) return false;
      active->pop_back();
    }
    return true;
  }

  // ------------------------------------------------------------ expressions
  // C integer expressions over 64 bits (wrapping). In #if an unknown name is
  // 0; in a statement it is an error.
  struct Expr {
    // A reference, so the token list must outlive the Expr. After Binary returns, pos is the first
    // token that is not part of the expression, and the caller has to pick it up from there.
    const std::vector<Token>& toks;
    size_t pos;
    bool unknownIsZero;
    int depth = 0;
  };

  bool Peek(Expr& e, const char* punct) {
    return e.pos < e.toks.size() && e.toks[e.pos].type == Token::Punct && e.toks[e.pos].text == punct;
  }
  // The token to blame in a message; past the end that is the last one.
  const Token& Here(Expr& e) {
    static const Token none;
    if (e.toks.empty()) return none;
    return e.pos < e.toks.size() ? e.toks[e.pos] : e.toks.back();
  }

  bool Primary(Expr& e, int64_t* v) {
    // Counted here as well as in Binary because a chain such as - - - 1 recurses through Primary
    // alone.
    if (++e.depth > kMaxExprDepth) return Fail(Here(e), "expression nests too deeply");
    bool ok = PrimaryInner(e, v);
    --e.depth;
    return ok;
  }

  bool PrimaryInner(Expr& e, int64_t* v) {
    if (e.pos >= e.toks.size()) {
      if (e.toks.empty()) return Fail(-1, 0, "expected a number");
      return Fail(e.toks.back(), "expected a number at the end of the line");
    }
    const Token& t = e.toks[e.pos];
    if (t.type == Token::Number) {
      ++e.pos;
      *v = int64_t(t.value);
      return true;
    }
    if (t.type == Token::Name) {
      // Macros have been replaced by now, so a name that is still here has no value.
      if (e.unknownIsZero) {
        ++e.pos;
        *v = 0;
        return true;
      }
      return Fail(t, "'" + t.text + "' is not defined (resources need numeric ids)");
    }
    if (t.type == Token::Punct) {
      const std::string& p = t.text;
      if (p == "(") {
        ++e.pos;
        if (!Binary(e, 0, v)) return false;
        if (!Peek(e, ")")) return Fail(Here(e), "expected ')'");
        ++e.pos;
        return true;
      }
      if (p == "-" || p == "+" || p == "~" || p == "!") {
        ++e.pos;
        // The operand is read with Primary, not Binary, so a sign binds tighter than any operator:
        // -2 + 3 is 1. The negation goes through uint64_t since negating INT64_MIN as a signed
        // value would overflow.
        int64_t x;
        if (!Primary(e, &x)) return false;
        *v = p == "-" ? int64_t(0 - uint64_t(x)) : p == "+" ? x : p == "~" ? ~x : !x;
        return true;
      }
    }
    if (t.type == Token::String) return Fail(t, "expected a number, found a string");
    return Fail(t, "expected a number, found '" + t.text + "'");
  }

  // A higher number binds tighter. Punctuation that is no operator, such as a comma or a closing
  // parenthesis, gives -1 and thereby ends the expression.
  static int Precedence(const std::string& op) {
    static const std::map<std::string, int> prec = {
        {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5},  {"==", 6}, {"!=", 6},
        {"<", 7},  {">", 7},  {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9},
        {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10}};
    auto it = prec.find(op);
    return it == prec.end() ? -1 : it->second;
  }

  // Precedence climbing: reads one operand, then takes operators for as long as they bind at least
  // as tightly as minPrec.
  bool Binary(Expr& e, int minPrec, int64_t* v) {
    if (++e.depth > kMaxExprDepth) return Fail(Here(e), "expression nests too deeply");
    int64_t lhs;
    if (!Primary(e, &lhs)) return false;
    while (e.pos < e.toks.size() && e.toks[e.pos].type == Token::Punct) {
      const Token& opTok = e.toks[e.pos];
      int prec = Precedence(opTok.text);
      if (prec < 0 || prec < minPrec) break;
      std::string op = opTok.text;
      ++e.pos;
      int64_t rhs;
      // prec + 1 makes equal operators group to the left: in 10 - 4 - 3 the right side stops after
      // 4, lhs becomes 6, and the loop then subtracts 3.
      if (!Binary(e, prec + 1, &rhs)) return false;
      // Sums, products and left shifts use the unsigned copies, where overflow wraps instead of
      // being undefined.
      uint64_t a = uint64_t(lhs), b = uint64_t(rhs);
      if (op == "+") lhs = int64_t(a + b);
      else if (op == "-") lhs = int64_t(a - b);
      else if (op == "*") lhs = int64_t(a * b);
      else if (op == "/" || op == "%") {
        if (rhs == 0) return Fail(opTok, "division by zero");
        // The one quotient that does not fit in 64 bits. Dividing directly is undefined and traps
        // on common processors, so the wrapped result is written out.
        if (lhs == INT64_MIN && rhs == -1) lhs = op == "/" ? INT64_MIN : 0;
        else lhs = op == "/" ? lhs / rhs : lhs % rhs;
      } else if (op == "<<" || op == ">>") {
        // Shifting a 64-bit value by a negative count or by 64 and more is undefined in C++.
        if (rhs < 0 || rhs > 63) return Fail(opTok, "shift out of range");
        lhs = op == "<<" ? int64_t(a << rhs) : lhs >> rhs;
      } else if (op == "&") lhs = int64_t(a & b);
      else if (op == "|") lhs = int64_t(a | b);
      else if (op == "^") lhs = int64_t(a ^ b);
      else if (op == "&&") lhs = lhs && rhs;
      else if (op == "||") lhs = lhs || rhs;
      else if (op == "==") lhs = lhs == rhs;
      else if (op == "!=") lhs = lhs != rhs;
      else if (op == "<") lhs = lhs < rhs;
      else if (op == ">") lhs = lhs > rhs;
      else if (op == "<=") lhs = lhs <= rhs;
      else if (op == ">=") lhs = lhs >= rhs;
    }
    --e.depth;
    *v = lhs;
    return true;
  }

  // ------------------------------------------------------------ files
  bool ProcessFile(const std::string& path, int depth, int fromFile, int fromLine) {
    if (depth > kMaxIncludeDepth) return Fail(fromFile, fromLine, "#include nests too deeply");
    if (++filesRead_ > kMaxFilesRead) return Fail(fromFile, fromLine, "too many files read");
    std::string text;
    if (!read_(path, &text)) {
      // No line can be blamed for the top script. Its path is not in files_ yet, so it is put into
      // the error by hand.
      if (fromFile < 0) {
        Fail(-1, 0, "cannot open the script");
        err_->file = path;
        return false;
      }
      return Fail(fromFile, fromLine, "cannot open include file '" + path + "'");
    }
    // Taken before any nested #include adds to files_. Tokens refer to their file by this number,
    // so files_ may only ever be appended to.
    int file = int(files_.size());
    files_.push_back(path);
    // From a header only the directives count; its C declarations are passed over without being
    // lexed.
    bool statements = !IsHeaderFile(path);
    CleanText t = Clean(text);
    if (!t.chars.empty() && t.chars.back() == '\x01') return Fail(file, t.lines.back(), "unterminated comment");
    struct Cond {
      // active: lines of the current branch are in use. taken: some branch was already chosen, so
      // later ones are not. parentActive: whether the enclosing text is in use, without which no
      // branch can be. The #if fills these in by position, so their order matters.
      bool active, taken, sawElse, parentActive;
      int line;
    };
    // Local to the file, so an #if has to be closed in the file that opens it.
    std::vector<Cond> conds;
    auto active = [&] { return conds.empty() || conds.back().active; };
    size_t i = 0;
    while (i < t.chars.size()) {
      size_t end = t.chars.find('\n', i);
      if (end == std::string::npos) end = t.chars.size();
      size_t first = i;
      while (first < end && (t.chars[first] == ' ' || t.chars[first] == '\t')) ++first;
      if (first < end && t.chars[first] == '#') {
        // Directives are handled in skipped text too, or a nested #endif there would close the
        // wrong #if. Directive finds its line number at first, the position just before the one
        // passed.
        if (!Directive(t, first + 1, end, file, depth, &conds)) return false;
      } else if (active() && statements && first < end) {
        std::vector<Token> line;
        if (!Lex(t, first, end, file, &line)) return false;
        // Line ends leave no token behind, so a statement may run over several lines, or even
        // begin in one file and go on in an included one.
        if (!Expand(line, &tokens_)) return false;
      }
      i = end + 1;
    }
    if (!conds.empty()) return Fail(file, conds.back().line, "#if without #endif");
    return true;
  }

  template <class Conds>
  bool Directive(const CleanText& t, size_t at, size_t end, int file, int depth, Conds* conds) {
    // A template because Cond is local to ProcessFile and its type can only be deduced here.
    int line = t.lines[at - 1];
    while (at < end && (t.chars[at] == ' ' || t.chars[at] == '\t')) ++at;
    std::string name;
    while (at < end && IsNameChar(t.chars[at])) name += t.chars[at++];
    bool active = conds->empty() || conds->back().active;
    auto lexRest = [&](std::vector<Token>* out) { return Lex(t, at, end, file, out); };
    auto condition = [&](bool* value) {
      // raw is the line as written, resolved has each defined test replaced by 1 or 0, and
      // expanded is what gets evaluated. Expanding first would turn defined(X) into defined(5) if
      // X is 5.
      std::vector<Token> raw, resolved, expanded;
      if (!lexRest(&raw)) return false;
      // defined NAME / defined(NAME) before macros are replaced.
      for (size_t k = 0; k < raw.size(); ++k) {
        if (raw[k].type == Token::Name && raw[k].text == "defined") {
          size_t n = k + 1;
          bool paren = n < raw.size() && raw[n].type == Token::Punct && raw[n].text == "(";
          if (paren) ++n;
          if (n >= raw.size() || raw[n].type != Token::Name)
            return Fail(raw[k], "expected a name after 'defined'");
          if (paren && !(n + 1 < raw.size() && raw[n + 1].text == ")"))
            return Fail(raw[k], "expected ')' after 'defined(NAME'");
          // Copied from the defined token, so the number keeps its file and line for later
          // messages.
          Token one = raw[k];
          one.type = Token::Number;
          one.value = macros_.count(raw[n].text) ? 1 : 0;
          one.text = one.value ? "1" : "0";
          resolved.push_back(one);
          // k is put on the last token used; the loop's ++k moves past it.
          k = paren ? n + 1 : n;
          continue;
        }
        resolved.push_back(raw[k]);
      }
      if (!Expand(resolved, &expanded)) return false;
      if (expanded.empty()) return Fail(file, line, "#" + name + " without a condition");
      Expr e{expanded, 0, true};
      int64_t v;
      if (!Binary(e, 0, &v)) return false;
      // Catches what the expression left over, such as the second number in #if 1 2.
      if (e.pos != expanded.size()) return Fail(expanded[e.pos], "unexpected '" + expanded[e.pos].text + "' in #" + name);
      *value = v != 0;
      return true;
    };
    auto nameArg = [&](std::string* out) {
      // The name is not macro-expanded, since #ifdef and #undef are about the name itself.
      std::vector<Token> rest;
      if (!lexRest(&rest)) return false;
      if (rest.empty() || rest[0].type != Token::Name) return Fail(file, line, "#" + name + " needs a name");
      if (rest.size() > 1) return Fail(rest[1], "unexpected '" + rest[1].text + "' after #" + name + " " + rest[0].text);
      *out = rest[0].text;
      return true;
    };

    if (name == "if" || name == "ifdef" || name == "ifndef") {
      bool value = false;
      // In skipped text the condition is not even read. The entry is still pushed, to pair with
      // its #endif.
      if (active) {
        if (name == "if") {
          if (!condition(&value)) return false;
        } else {
          std::string n;
          if (!nameArg(&n)) return false;
          value = macros_.count(n) != 0;
          if (name == "ifndef") value = !value;
        }
      }
      conds->push_back({active && value, value, false, active, line});
      return true;
    }
    if (name == "elif" || name == "else") {
      if (conds->empty()) return Fail(file, line, "#" + name + " without #if");
      auto& c = conds->back();
      if (c.sawElse) return Fail(file, line, "#" + name + " after #else");
      // For #else this is the answer: it applies if no branch did before. Take #if 0, #elif 1,
      // #else: the #elif sets active and taken, so the #else gets false.
      bool value = !c.taken;
      if (name == "else") {
        c.sawElse = true;
      } else if (c.parentActive && !c.taken) {
        if (!condition(&value)) return false;
      } else {
        value = false;
      }
      c.active = c.parentActive && value;
      c.taken = c.taken || value;
      return true;
    }
    if (name == "endif") {
      if (conds->empty()) return Fail(file, line, "#endif without #if");
      conds->pop_back();
      return true;
    }
    // The conditionals above had to run regardless; everything below has an effect only in active
    // text, and an unknown directive in skipped text is no error.
    if (!active) return true;
    if (name.empty()) {
      if (at < end && t.chars[at] != ' ') return Fail(file, line, "unknown directive");
      return true;  // the null directive
    }
    if (name == "include") {
      while (at < end && (t.chars[at] == ' ' || t.chars[at] == '\t')) ++at;
      size_t stop = end;
      while (stop > at && (t.chars[stop - 1] == ' ' || t.chars[stop - 1] == '\t')) --stop;
      std::string arg = t.chars.substr(at, stop - at);
      // Accepted but not read, so names that such a header would define stay undefined.
      if (arg.size() >= 2 && arg.front() == '<' && arg.back() == '>') return true;  // system headers
      if (arg.size() < 3 || arg.front() != '"' || arg.back() != '"' ||
          arg.find('"', 1) != arg.size() - 1)
        return Fail(file, line, "#include needs \"file\" or <file>");
      std::string target = FileName(arg.substr(1, arg.size() - 2));
      // The name is taken relative to the folder of the file holding the #include; no other
      // folders are searched.
      return ProcessFile(Resolve(file, target), depth + 1, file, line);
    }
    if (name == "define") {
      while (at < end && (t.chars[at] == ' ' || t.chars[at] == '\t')) ++at;
      std::string macro;
      while (at < end && IsNameChar(t.chars[at])) macro += t.chars[at++];
      if (macro.empty() || !IsNameStart(macro[0])) return Fail(file, line, "#define needs a name");
      // Only a parenthesis right behind the name counts: #define A (1) has a space and is an
      // ordinary macro.
      if (at < end && t.chars[at] == '(') return Fail(file, line, "function-like macros are not supported");
      if (at < end && t.chars[at] != ' ' && t.chars[at] != '\t')
        return Fail(file, line, "expected a space after the macro name");
      std::vector<Token> body;
      if (!lexRest(&body)) return false;
      // The body is stored unexpanded and looked up at use, so it may name macros that are defined
      // later. A new definition replaces the old one, and an empty body still counts as defined.
      macros_[macro] = std::move(body);
      return true;
    }
    if (name == "undef") {
      std::string n;
      if (!nameArg(&n)) return false;
      macros_.erase(n);
      return true;
    }
    if (name == "error") {
      std::string text = t.chars.substr(at, end - at);
      size_t b = text.find_first_not_of(" \t");
      return Fail(file, line, "#error" + (b == std::string::npos ? std::string() : " " + text.substr(b)));
    }
    if (name == "pragma" || name == "line" || name == "warning") return true;
    return Fail(file, line, "unknown directive #" + name);
  }

  // A file name as written in the script: "" and \\ stand for themselves
  // once, and either slash separates folders.
  static std::string FileName(const std::string& raw) {
    std::string name;
    for (size_t i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      // Backslashes are no escapes in a file name: img\new.bmp becomes img/new.bmp and
      // img\\new.bmp gives the same. This is why names do not go through DecodeString.
      if ((c == '"' || c == '\\') && i + 1 < raw.size() && raw[i + 1] == c) ++i;
      name += c == '\\' ? '/' : c;
    }
    return name;
  }

  std::string Resolve(int file, const std::string& name) const {
    if (!name.empty() && name[0] == '/') return name;
    return DirOf(files_[file]) + name;
  }

  // ------------------------------------------------------------ statements
  bool AtEnd() const { return pos_ >= tokens_.size(); }
  // Must not be called when AtEnd() is true.
  const Token& Cur() const { return tokens_[pos_]; }
  bool IsName(const char* name) const {
    return !AtEnd() && Cur().type == Token::Name && Cur().text == name;
  }
  bool IsPunct(const char* p) const {
    return !AtEnd() && Cur().type == Token::Punct && Cur().text == p;
  }
  bool FailAtEnd(const std::string& reason) {
    if (tokens_.empty()) return Fail(0, 0, reason);
    return Fail(tokens_.back(), reason + " at the end of the script");
  }

  bool Number(int64_t* v) {
    if (AtEnd()) return FailAtEnd("expected a number");
    // The expression runs over the shared token list and ends at the first token that cannot
    // continue it, so in 100 + 1 ICON it takes three tokens and leaves pos_ on ICON. Here an
    // undefined name is an error.
    Expr e{tokens_, pos_, false};
    if (!Binary(e, 0, v)) return false;
    pos_ = e.pos;
    return true;
  }

  bool Id(const Token& at, int64_t v, int64_t min, uint16_t* id) {
    // Checked on the full 64 bits before narrowing, as 65536 would otherwise turn into id 0. The
    // caller chooses min: 1 for pictures, 0 for strings.
    if (v < min || v > 65535)
      return Fail(at, "id " + std::to_string(v) + " out of range (" + std::to_string(min) + "..65535)");
    *id = uint16_t(v);
    return true;
  }

  void SkipMemoryFlags() {
    while (!AtEnd() && Cur().type == Token::Name && MemoryFlags().count(Cur().text)) ++pos_;
  }

  bool ParseStatements() {
    while (!AtEnd()) {
      // Remembered as the position of the whole statement: id errors, duplicates and the finished
      // resource all refer to it.
      const Token start = Cur();
      if (IsName("STRINGTABLE")) {
        if (!StringTable()) return false;
        continue;
      }
      if (IsName("LANGUAGE")) {
        ++pos_;
        // The two numbers are checked for form and then dropped.
        int64_t a, b;
        if (!Number(&a)) return false;
        if (!IsPunct(",")) return AtEnd() ? FailAtEnd("expected ','") : Fail(Cur(), "expected ',' in LANGUAGE");
        ++pos_;
        if (!Number(&b)) return false;
        continue;
      }
      if (start.type == Token::Name &&
          (start.text == "ICON" || start.text == "BITMAP" || OtherTypes().count(start.text)))
        return Fail(start, "expected a resource id before " + start.text);
      int64_t value;
      if (!Number(&value)) return false;
      if (AtEnd()) return FailAtEnd("expected a resource type");
      const Token type = Cur();
      if (type.type != Token::Name) return Fail(type, "expected a resource type after the id");
      ++pos_;
      if (type.text == "ICON" || type.text == "BITMAP") {
        uint16_t id;
        if (!Id(start, value, 1, &id)) return false;
        SkipMemoryFlags();
        if (AtEnd()) return FailAtEnd("expected a quoted file name");
        if (Cur().type != Token::String) return Fail(Cur(), "expected a quoted file name");
        const Token fileTok = Cur();
        ++pos_;
        if (!Picture(start, type.text == "ICON" ? ResourceKind::Icon : ResourceKind::Bitmap, id,
                     fileTok))
          return false;
        continue;
      }
      if (OtherTypes().count(type.text)) return Fail(type, "resource type " + type.text + " is not supported");
      return Fail(type, "unknown resource type '" + type.text + "'");
    }
    return true;
  }

  // The pointer goes into out_->resources and is good only until the next Add. The kind is part of
  // the key, so ICON 5 and BITMAP 5 can both exist.
  const Resource* Find(ResourceKind kind, uint16_t id) const {
    auto it = defined_.find({int(kind), id});
    return it == defined_.end() ? nullptr : &out_->resources[it->second];
  }
  void Add(Resource r) {
    // The index is taken before the push, when size() is still the new element's position. Add
    // does not look for an earlier entry, so callers go through Duplicate first.
    defined_[{int(r.kind), r.id}] = out_->resources.size();
    out_->resources.push_back(std::move(r));
  }

  bool Duplicate(const Token& at, ResourceKind kind, uint16_t id) {
    const Resource* prev = Find(kind, id);
    if (!prev) return false;
    const char* what = kind == ResourceKind::Icon ? "ICON" : kind == ResourceKind::Bitmap ? "BITMAP" : "string";
    Fail(at, std::string(what) + " " + std::to_string(id) + " is defined twice (first at " + prev->file +
                 ":" + std::to_string(prev->line) + ")");
    return true;
  }

  bool Picture(const Token& at, ResourceKind kind, uint16_t id, const Token& fileTok) {
    // Done before reading, so a repeated id costs no file access.
    if (Duplicate(at, kind, id)) return false;
    std::string name = FileName(fileTok.text);
    if (name.empty()) return Fail(fileTok, "empty file name");
    std::string path = Resolve(fileTok.file, name);
    std::string data;
    if (++filesRead_ > kMaxFilesRead) return Fail(fileTok, "too many files read");
    if (!read_(path, &data)) return Fail(fileTok, "cannot open '" + name + "'");
    // Added only once the file has been read, which makes the picture the last entry; the .pxa
    // error below depends on that.
    files_.push_back(path);
    Resource r;
    r.kind = kind;
    r.id = id;
    // The script that holds the statement, not the picture file.
    r.file = files_[at.file];
    r.line = at.line;
    PictureError perr;
    PictureFormat format = SniffPicture(data);
    bool icon = kind == ResourceKind::Icon;
    bool ok = false;
    if (format == PictureFormat::Pxa) {
      r.pictures.emplace_back();
      // A .pxa file is text with lines, so its errors point into the picture file. Errors in the
      // binary formats are reported at the file name in the script.
      if (!DecodePxa(data, icon ? PictureUse::Icon : PictureUse::Bitmap, &r.pictures[0], &perr))
        return Fail(int(files_.size()) - 1, perr.line, perr.reason);
      ok = true;
    } else if (format == PictureFormat::Bmp && !icon) {
      r.pictures.emplace_back();
      ok = DecodeBmp(data, &r.pictures[0], &perr);
    } else if (format == PictureFormat::Ico && icon) {
      ok = DecodeIco(data, &r.pictures, &perr);
    } else if (format == PictureFormat::Unknown) {
      return Fail(fileTok, "'" + name + "' is not a .pxa, .bmp or .ico picture");
    } else {
      return Fail(fileTok, std::string("'") + name + "' is " + (icon ? "a bitmap; an ICON needs an .ico or .pxa file"
                                                                     : "an icon; a BITMAP needs a .bmp or .pxa file"));
    }
    if (!ok) return Fail(fileTok, name + ": " + perr.reason);
    Add(std::move(r));
    return true;
  }

  bool StringTable() {
    // Kept so that a table without its END is reported at its beginning.
    const Token head = Cur();
    ++pos_;
    SkipMemoryFlags();
    // These may come in any order and number; their values are read and dropped.
    while (IsName("LANGUAGE") || IsName("CHARACTERISTICS") || IsName("VERSION")) {
      bool language = IsName("LANGUAGE");
      ++pos_;
      int64_t v;
      if (!Number(&v)) return false;
      if (language) {
        if (!IsPunct(",")) return AtEnd() ? FailAtEnd("expected ','") : Fail(Cur(), "expected ',' in LANGUAGE");
        ++pos_;
        if (!Number(&v)) return false;
      }
    }
    if (!(IsName("BEGIN") || IsPunct("{"))) {
      if (AtEnd()) return Fail(head, "STRINGTABLE without BEGIN");
      return Fail(Cur(), "expected BEGIN after STRINGTABLE");
    }
    ++pos_;
    while (true) {
      if (AtEnd()) return Fail(head, "STRINGTABLE without END");
      // Either closing form ends the table, whichever one opened it.
      if (IsName("END") || IsPunct("}")) {
        ++pos_;
        return true;
      }
      const Token idTok = Cur();
      int64_t value;
      if (!Number(&value)) return false;
      uint16_t id;
      if (!Id(idTok, value, 0, &id)) return false;
      // The comma between id and text is optional.
      if (IsPunct(",")) ++pos_;
      if (AtEnd()) return Fail(head, "STRINGTABLE without END");
      if (Cur().type != Token::String) return Fail(Cur(), "expected a quoted string after string id " + std::to_string(id));
      Resource r;
      r.kind = ResourceKind::String;
      r.id = id;
      r.file = files_[idTok.file];
      r.line = idTok.line;
      // Adjacent literals form one string: "ab" "cd" gives abcd. Each piece is decoded by its own
      // L prefix.
      while (!AtEnd() && Cur().type == Token::String) {
        std::string reason;
        if (!DecodeString(Cur().text, Cur().wide, &r.text, &reason)) return Fail(Cur(), reason);
        // Tested after each piece and counted in UTF-16 units, so a character above U+FFFF counts
        // twice.
        if (r.text.size() > kMaxString) return Fail(Cur(), "string is longer than 65535 characters");
        ++pos_;
      }
      if (Duplicate(idTok, ResourceKind::String, id)) return false;
      Add(std::move(r));
    }
  }

  const FileReader& read_;
  Script* out_;
  Diagnostic* err_;
  bool failed_ = false;
  // Every file opened, in order; Token::file indexes it.
  std::vector<std::string> files_;
  std::map<std::string, std::vector<Token>> macros_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  size_t expanded_ = 0;
  // Goes up before each attempt to read, whether or not it succeeds.
  int filesRead_ = 0;
  std::map<std::pair<int, uint16_t>, size_t> defined_;  // (kind, id) -> index
};

}  // namespace

// Gives a.rc:12: error: reason, and leaves the line out when it is 0.
std::string Diagnostic::Format() const {
  std::string where = file.empty() ? std::string("halyard-rc") : file;
  if (line > 0) where += ":" + std::to_string(line);
  return where + ": error: " + reason;
}

FileReader DiskReader() {
  return [](const std::string& path, std::string* data) {
    std::error_code ec;
    // Refuses folders and devices, and a missing file as well; with ec passed in, a failure is
    // returned instead of thrown.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    auto size = std::filesystem::file_size(path, ec);
    // At most 64 MiB, checked before anything is read into memory.
    if (ec || size > (64u << 20)) return false;
    // Binary mode, because the same reader serves pictures, whose bytes must not go through
    // newline conversion.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    // For an empty file this sets failbit on buf, not on in, so the file still reads successfully
    // as empty data.
    buf << in.rdbuf();
    if (in.bad()) return false;
    *data = buf.str();
    return true;
  };
}

// Both results are reset first, so nothing of an earlier run remains. On failure *err holds the
// first error, and *out may hold the resources completed before it.
bool CompileScript(const std::string& path, const FileReader& read, Script* out, Diagnostic* err) {
  *out = Script();
  *err = Diagnostic();
  Compiler c(read, out, err);
  bool ok = c.Run(path);
  return ok;
}

}  // namespace rc
