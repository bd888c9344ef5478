/*
 * Converts between the bytes of a registry file and a Tree. Reading decodes the whole input to
 * UTF-16 first, then a Parser joins continued lines into logical ones and handles each as a
 * signature, a key header or a value line. The signature has to come first, and a header sets the
 * key that the following values go into. Writing walks the tree depth first and picks for each
 * value the readable form if that keeps its exact bytes, or else hex. The two halves share the
 * escape rules, so a change to one needs its match in the other.
 */
#include "registry/regfile.h"

#include "crt/case.h"
#include "crt/utf.h"

#include <cstdio>
#include <cstring>

namespace registry {
namespace {

constexpr std::u16string_view kSignature5 = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kSignature4 = u"REGEDIT4";
constexpr const char* kHexDigits = "0123456789abcdef";

bool IsBlank(char16_t c) { return c == ' ' || c == '\t'; }

// Returns -1 for anything but a hex digit, so callers use `>= 0` as the digit test.
int HexValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F; }

// ---------------------------------------------------------------- reading

class Parser {
 public:
  Parser(Tree* tree, std::string* error) : tree_(tree), error_(error) {}

  // Gathers physical lines into logical_ until one does not end in a backslash, then hands the
  // result to Statement. Stops at the first error, leaving in the tree what was stored before it.
  bool Run(const std::u16string& text) {
    size_t pos = 0;
    int number = 0;
    bool pending = false;  // the logical line goes on
    while (pos < text.size()) {
      size_t end = pos;
      while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
      std::u16string_view line(text.data() + pos, end - pos);
      ++number;
      pos = end;
      if (pos < text.size()) {  // past \n, \r\n or \r
        ++pos;
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
      }

      size_t lead = 0;
      while (lead < line.size() && IsBlank(line[lead])) ++lead;
      if (!pending) {
        logical_.clear();
        pieces_.clear();
        // Comments are recognised only at the start of a logical line. Inside a continued one a
        // ';' is ordinary text, and a comment that ends in a backslash does not swallow the next
        // line.
        if (lead < line.size() && line[lead] == ';') continue;  // a comment
      } else {
        line.remove_prefix(lead);  // a continued line starts at its text
      }
      while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
      // Recorded before the text is appended, so the offset is where this physical line begins
      // within logical_. Trailing blanks are already gone, so a backslash followed by spaces still
      // continues the line.
      pieces_.push_back({logical_.size(), number});
      pending = !line.empty() && line.back() == '\\';
      if (pending) line.remove_suffix(1);
      logical_.append(line);
      if (!pending && !Statement()) return false;
    }
    // The input ended right after a continuation backslash; what has been gathered is still a
    // statement.
    if (pending && !Statement()) return false;
    return true;
  }

 private:
  // Maps a position in the joined logical_ back to a line of the file, for error messages.
  struct Piece {
    size_t offset;
    int line;
  };

  bool Fail(size_t offset, const char* reason) {
    int line = pieces_.empty() ? 1 : pieces_.front().line;
    for (const Piece& p : pieces_)
      if (p.offset <= offset) line = p.line;
    *error_ = "line " + std::to_string(line) + ": " + reason;
    return false;
  }

  void SkipBlanks(size_t* p) const {
    while (*p < logical_.size() && IsBlank(logical_[*p])) ++*p;
  }

  // Blank lines are accepted even before the signature. Until the signature is seen, any other
  // statement is an error.
  bool Statement() {
    const std::u16string& s = logical_;
    size_t p = 0;
    SkipBlanks(&p);
    if (p == s.size()) return true;
    if (!signed_) {
      std::u16string_view t(s.data() + p, s.size() - p);
      // The match is exact, including case.
      if (t == kSignature5 || t == kSignature4) {
        signed_ = true;
        return true;
      }
      return Fail(p, "expected REGEDIT4 or Windows Registry Editor Version 5.00");
    }
    if (s[p] == '[') return Header(p);
    if (s[p] == '"' || s[p] == '@') return ValueLine(p);
    return Fail(p, "unexpected text");
  }

  // A quoted string at s[*p] == '"'. Key names know no \\ escape.
  bool Quoted(size_t* p, std::u16string* out, bool keyName) {
    // *p moves past the closing quote only on success; on failure `out` may hold part of the text.
    const std::u16string& s = logical_;
    size_t start = *p;
    out->clear();
    for (size_t i = start + 1; i < s.size();) {
      char16_t c = s[i];
      if (c == '"') {
        *p = i + 1;
        return true;
      }
      if (c != '\\') {
        out->push_back(c);
        ++i;
        continue;
      }
      if (i + 1 >= s.size()) break;
      char16_t n = s[i + 1];
      if (n == '"') {
        out->push_back(u'"');
        i += 2;
      } else if (n == '\\' && !keyName) {
        out->push_back(u'\\');
        i += 2;
      } else if (n == 'u' && i + 5 < s.size() && HexValue(s[i + 2]) >= 0 &&
                 HexValue(s[i + 3]) >= 0 && HexValue(s[i + 4]) >= 0 && HexValue(s[i + 5]) >= 0) {
        out->push_back(static_cast<char16_t>(HexValue(s[i + 2]) << 12 | HexValue(s[i + 3]) << 8 |
                                             HexValue(s[i + 4]) << 4 | HexValue(s[i + 5])));
        i += 6;
      } else if (keyName) {
        return Fail(i, "bad escape in a key name");
      } else {
        // Keeps the backslash and steps over it alone, so the next character is read in its own
        // right: \t in a value stays a backslash and a t.
        out->push_back(u'\\');
        ++i;
      }
    }
    return Fail(start, keyName ? "unterminated quoted key name" : "unterminated string");
  }

  // Walks the path from its root key, creating what is missing, and makes the last key current. A
  // header that names an existing key reuses it, so its values are added to those already there.
  bool Header(size_t p) {
    const std::u16string& s = logical_;
    if (s.back() != ']' || s.size() - p < 2) return Fail(p, "key name without closing ]");
    size_t end = s.size() - 1;  // the last ']'
    size_t i = p + 1;
    if (i < end && s[i] == '-') return Fail(i, "key deletion is not supported");
    size_t cut = i;
    while (cut < end && s[cut] != '\\') ++cut;
    int root = RootIndexByName(std::u16string_view(s.data() + i, cut - i));
    if (root < 0) return Fail(i, "unknown root key");
    Key* key = tree_->roots[root].get();
    std::u16string name;
    size_t depth = 0;
    while (cut < end) {
      // Counts levels below the root, so a root by itself has depth 0.
      if (++depth > kMaxDepth) return Fail(cut, "key path too deep");
      i = cut + 1;  // past the backslash
      if (i < end && s[i] == '"') {
        size_t q = i;
        if (!Quoted(&q, &name, true)) return false;
        if (q > end) return Fail(i, "unterminated quoted key name");
        if (q < end && s[q] != '\\') return Fail(q, "unexpected text after a quoted key name");
        cut = q;
      } else {
        cut = i;
        while (cut < end && s[cut] != '\\') ++cut;
        // Unquoted names are taken literally up to the next backslash or the last ']'; no escapes
        // are read in them.
        name.assign(s, i, cut - i);
      }
      if (name.empty()) return Fail(i, "empty key name");
      if (name.size() > kMaxKeyName) return Fail(i, "key name too long");
      std::shared_ptr<Key> sub = key->FindSubkey(name);
      if (!sub) {
        sub = std::make_shared<Key>();
        sub->name = name;
        sub->root = key->root;
        // The parent link is a raw pointer, as are `key` and current_. They rely on the tree
        // holding the keys while parsing goes on.
        sub->parent = key;
        key->AddSubkey(sub);
      }
      key = sub.get();
    }
    current_ = key;
    return true;
  }

  // Needs p <= logical_.size(), because the subtraction is unsigned.
  bool StartsWithNoCase(size_t p, std::u16string_view word) const {
    if (logical_.size() - p < word.size()) return false;
    return crt::EqualNoCase(std::u16string_view(logical_.data() + p, word.size()), word);
  }

  bool AtEnd(size_t p) const {
    SkipBlanks(&p);
    return p == logical_.size();
  }

  // Parses the whole line into a local Value and stores it only at the end, so a bad line leaves
  // the current key as it was.
  bool ValueLine(size_t p) {
    const std::u16string& s = logical_;
    if (!current_) return Fail(p, "value outside any key");
    Value v;
    // '@' leaves the name empty, so it means the same value as a quoted empty name.
    if (s[p] == '@') {
      ++p;
    } else {
      size_t at = p;
      if (!Quoted(&p, &v.name, false)) return false;
      if (v.name.size() > kMaxValueName) return Fail(at, "value name too long");
    }
    SkipBlanks(&p);
    if (p == s.size() || s[p] != '=') return Fail(p, "expected = after the value name");
    ++p;
    SkipBlanks(&p);
    if (p == s.size()) return Fail(p, "missing value data");
    if (s[p] == '"') {
      std::u16string text;
      if (!Quoted(&p, &text, false)) return false;
      if (!AtEnd(p)) return Fail(p, "unexpected text after the value");
      v.type = REG_SZ;
      // The extra unit is the terminator, zero from resize. "AB" becomes 41 00 42 00 00 00.
      v.data.resize((text.size() + 1) * 2);
      for (size_t k = 0; k < text.size(); ++k) {
        v.data[2 * k] = static_cast<uint8_t>(text[k]);
        v.data[2 * k + 1] = static_cast<uint8_t>(text[k] >> 8);
      }
    } else if (StartsWithNoCase(p, u"dword:")) {
      size_t at = p;
      p += 6;
      uint32_t x = 0;
      size_t digits = 0;
      for (; p < s.size() && HexValue(s[p]) >= 0; ++p, ++digits) x = x << 4 | HexValue(s[p]);
      // More than eight digits would have shifted the high ones out of x, so the count is checked
      // before x is used. Shorter numbers are fine: dword:1f is stored as 1f 00 00 00.
      if (digits == 0 || digits > 8 || !AtEnd(p)) return Fail(at, "bad dword value");
      v.type = REG_DWORD;
      v.data = {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8),
                static_cast<uint8_t>(x >> 16), static_cast<uint8_t>(x >> 24)};
    } else if (StartsWithNoCase(p, u"hex")) {
      p += 3;
      v.type = REG_BINARY;
      if (p < s.size() && s[p] == '(') {
        size_t at = p;
        uint32_t t = 0;
        size_t digits = 0;
        // The type in parentheses is hexadecimal, up to eight digits, and need not be a known one:
        // hex(10) means type 16.
        for (++p; p < s.size() && HexValue(s[p]) >= 0; ++p, ++digits) t = t << 4 | HexValue(s[p]);
        if (digits == 0 || digits > 8 || p == s.size() || s[p] != ')') return Fail(at, "bad hex type");
        ++p;
        v.type = t;
      }
      if (p == s.size() || s[p] != ':') return Fail(p, "expected : after hex");
      ++p;
      if (!HexBytes(p, &v.data)) return false;
    } else if (s[p] == '-') {
      return Fail(p, "value deletion is not supported");
    } else {
      return Fail(p, "unknown value type");
    }
    // If a name occurs twice under a key, the later data wins, while the value keeps its place and
    // the spelling of its first line.
    if (Value* old = current_->FindValue(v.name)) {
      old->type = v.type;
      old->data = std::move(v.data);
    } else {
      current_->AddValue(std::move(v));
    }
    return true;
  }

  // Bytes of one or two hex digits, separated by commas; a trailing comma
  // is allowed.
  bool HexBytes(size_t p, std::vector<uint8_t>* out) {
    // "1,ff," gives 01 ff, and an empty list gives no bytes. "abc" fails: ab is one byte, and c
    // stands where a comma is needed.
    const std::u16string& s = logical_;
    for (;;) {
      SkipBlanks(&p);
      if (p == s.size()) return true;
      int hi = HexValue(s[p]);
      if (hi < 0) return Fail(p, "bad hex data");
      int b = hi;
      ++p;
      if (p < s.size() && HexValue(s[p]) >= 0) b = b << 4 | HexValue(s[p++]);
      out->push_back(static_cast<uint8_t>(b));
      SkipBlanks(&p);
      if (p == s.size()) return true;
      if (s[p] != ',') return Fail(p, "bad hex data");
      ++p;
    }
  }

  Tree* tree_;
  std::string* error_;
  bool signed_ = false;
  Key* current_ = nullptr;
  std::u16string logical_;
  std::vector<Piece> pieces_;
};

// Counts as Run does: a CR directly before an LF is left to the LF, so \r\n is one line break.
int LineOfByte(std::string_view bytes, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset && i < bytes.size(); ++i)
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')))
      ++line;
  return line;
}

int LineOfUnit(std::u16string_view text, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
      ++line;
  return line;
}

// The byte-order mark selects the encoding; without one the input is read as UTF-8. The UTF-16
// branch copies units as they are and does not check surrogates.
bool Decode(std::string_view bytes, std::u16string* text, std::string* error) {
  if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
    bytes.remove_prefix(2);
    text->resize(bytes.size() / 2);
    for (size_t i = 0; i < text->size(); ++i)
      (*text)[i] = static_cast<char16_t>(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
    // Tested after the whole units are decoded, because the line number is counted in them.
    if (bytes.size() % 2) {
      *error = "line " + std::to_string(LineOfUnit(*text, text->size())) + ": truncated UTF-16 text";
      return false;
    }
  } else {
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0)
      bytes.remove_prefix(3);
    size_t bad = 0;
    if (!crt::DecodeUtf8(bytes, text, &bad)) {
      *error = "line " + std::to_string(LineOfByte(bytes, bad)) + ": invalid UTF-8";
      return false;
    }
  }
  size_t nul = text->find(u'\0');
  if (nul != std::u16string::npos) {
    *error = "line " + std::to_string(LineOfUnit(*text, nul)) + ": NUL character";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- writing

void Escape4(std::string* out, char16_t c) {
  char b[6] = {'\\', 'u', kHexDigits[c >> 12], kHexDigits[(c >> 8) & 15],
               kHexDigits[(c >> 4) & 15], kHexDigits[c & 15]};
  out->append(b, 6);
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Appends a name with escapes; `keyName` names know no backslash.
void AppendEscaped(std::string* out, std::u16string_view s, bool keyName) {
  // Within a pair the high half is tested together with its partner first; only then is a
  // surrogate known to stand alone and need an escape.
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      // A run of plain ASCII goes in at once.
      size_t j = i + 1;
      while (j < s.size() && s[j] >= 0x20 && s[j] < 0x7F && s[j] != '"' && s[j] != '\\') ++j;
      size_t at = out->size();
      out->resize(at + (j - i));
      for (size_t k = i; k < j; ++k) (*out)[at + k - i] = static_cast<char>(s[k]);
      // The loop's own ++i moves on to j, the first character not copied.
      i = j - 1;
    } else if (c < 0x80) {
      if (IsControl(c)) {
        Escape4(out, c);
      } else {
        if (c == '"' || (c == '\\' && !keyName)) out->push_back('\\');
        out->push_back(static_cast<char>(c));
      }
    } else if (IsHigh(c) && i + 1 < s.size() && IsLow(s[i + 1])) {
      crt::AppendUtf8(out, s.substr(i, 2));
      ++i;
    } else if (IsHigh(c) || IsLow(c)) {
      Escape4(out, c);
    } else {
      crt::AppendUtf8(out, static_cast<char32_t>(c));
    }
  }
}

// Quotes and backslashes do not count here. They fit on a line, and AppendEscaped deals with them
// where the context requires it.
bool NeedsEscape(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (IsControl(c)) return true;
    if (IsHigh(c) && i + 1 < s.size() && IsLow(s[i + 1])) {
      ++i;
    } else if (IsHigh(c) || IsLow(c)) {
      return true;
    }
  }
  return false;
}

// A name that starts with a quote has to be quoted itself, or Header would read that quote as the
// opening of a quoted name. A quote further in needs nothing.
void AppendKeyName(std::string* out, std::u16string_view name) {
  if (!name.empty() && name[0] != '"' && !NeedsEscape(name)) {
    crt::AppendUtf8(out, name);  // written as it is
    return;
  }
  out->push_back('"');
  AppendEscaped(out, name, true);
  out->push_back('"');
}

// The text of a REG_SZ whose bytes are exactly "text" and one terminator,
// with no character a quoted line could not hold.
bool PlainString(const std::vector<uint8_t>& data, std::u16string* text) {
  if (data.size() < 2 || data.size() % 2) return false;
  // The units before the terminator: 41 00 00 00 has four bytes, so n is 1, bytes 2 and 3 must be
  // zero and the text is "A".
  size_t n = data.size() / 2 - 1;
  if (data[2 * n] || data[2 * n + 1]) return false;
  text->resize(n);
  for (size_t i = 0; i < n; ++i) {
    char16_t c = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    // An embedded NUL would pass for a terminator, so such data goes out as hex.
    if (c == 0) return false;
    (*text)[i] = c;
  }
  return !NeedsEscape(*text);
}

// `lineStart` is where the value's line begins in `out`, so the name and prefix count towards the
// width of the first line.
void AppendHex(std::string* out, const char* prefix, DWORD type, const std::vector<uint8_t>& data,
               size_t lineStart) {
  out->append(prefix);
  if (type != REG_BINARY) {
    char t[16];
    // The type is printed in hex, as ValueLine reads it. The longest form, (ffffffff), is ten
    // characters and fits the buffer.
    int n = std::snprintf(t, sizeof t, "(%x)", static_cast<unsigned>(type));
    out->append(t, static_cast<size_t>(n));
  }
  out->push_back(':');
  if (data.empty()) return;
  // Written in place: three characters a byte, and a wrap ("\\\n  ", as the
  // registry editor does) at most every 23 bytes.
  size_t col = out->size() - lineStart;
  size_t at = out->size();
  // An upper bound, trimmed after the loop. A continued line starts at column 2 and wraps once
  // past 76, which takes 25 bytes (2 + 75 = 77). After a long name the first line may wrap after
  // one byte; the + 1 makes room for that.
  out->resize(at + data.size() * 3 + (data.size() / 23 + 1) * 4);
  char* p = out->data() + at;
  for (size_t i = 0; i < data.size(); ++i) {
    *p++ = kHexDigits[data[i] >> 4];
    *p++ = kHexDigits[data[i] & 15];
    // The last byte gets neither a comma nor a wrap, so the data never ends in a continuation
    // backslash.
    if (i + 1 == data.size()) break;
    *p++ = ',';
    col += 3;
    if (col > 76) {
      *p++ = '\\';
      *p++ = '\n';
      *p++ = ' ';
      *p++ = ' ';
      col = 2;
    }
  }
  out->resize(static_cast<size_t>(p - out->data()));
}

void WriteValue(std::string* out, const Value& v) {
  size_t lineStart = out->size();
  if (v.name.empty()) {
    out->push_back('@');
  } else {
    out->push_back('"');
    AppendEscaped(out, v.name, false);
    out->push_back('"');
  }
  out->push_back('=');
  std::u16string text;
  // Both readable forms are conditional on the data, not just the type. A REG_SZ without a
  // terminator becomes hex(1) and a three-byte REG_DWORD hex(4), so reading the file back restores
  // the same bytes.
  if (v.type == REG_SZ && PlainString(v.data, &text)) {
    out->push_back('"');
    AppendEscaped(out, text, false);
    out->push_back('"');
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    char d[16];
    uint32_t x = v.data[0] | v.data[1] << 8 | v.data[2] << 16 | uint32_t(v.data[3]) << 24;
    std::snprintf(d, sizeof d, "dword:%08x", x);
    out->append(d);
  } else {
    AppendHex(out, "hex", v.type, v.data, lineStart);
  }
  out->push_back('\n');
}

// A key without values still gets a header, since otherwise it would be lost on reading. A root is
// written only if it has values, because the parser finds the roots already in the tree.
void WriteKey(std::string* out, const Key& key, std::string* path) {
  if (key.parent || !key.values.empty()) {
    out->append("\n[");
    out->append(*path);
    out->append("]\n");
    for (const Value& v : key.values) WriteValue(out, v);
  }
  size_t keep = path->size();
  for (const auto& sub : key.subkeys) {
    path->push_back('\\');
    // `path` holds names in their written form, quoted and escaped once here and then reused in
    // the header of each descendant.
    AppendKeyName(path, sub->name);
    WriteKey(out, *sub, path);
    path->resize(keep);
  }
}

}  // namespace

// Nothing is cleared first: keys and values are merged into whatever the tree already holds.
bool ParseRegFile(std::string_view bytes, Tree* tree, std::string* error) {
  std::u16string text;
  if (!Decode(bytes, &text, error)) return false;
  Parser parser(tree, error);
  return parser.Run(text);
}

std::string WriteRegFile(const Tree& tree) {
  std::string out;
  out.reserve(4096);
  out.append("Windows Registry Editor Version 5.00\n");
  std::string path;
  for (int r = 0; r < kRootCount; ++r) {
    path = crt::Utf8FromWide(RootName(r));
    WriteKey(&out, *tree.roots[r], &path);
  }
  return out;
}

}  // namespace registry
