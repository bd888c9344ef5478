// The script parser: lines into tokens, tokens into commands.
#include <cctype>
#include <cstring>

#include "phone/script/script.h"

namespace phone::script {
namespace {

// A word of a line. Bare words run to the next blank; a quoted string may
// stand alone or after a `key=` prefix (title="Start").
struct Token {
  // For key=value this is only the part after the equals sign.
  std::string text;    // the value (unescaped for quoted strings)
  // Keeps the quotes, escapes and any key= prefix, for error messages and for Str, which needs a
  // bare key=value whole.
  std::string raw;     // the whole token as written
  std::string key;     // `key` of key=value, else empty
  bool hasKey = false;
  bool quoted = false;
  // Half-open. Parse cuts the command's source text from the first token's begin to the last
  // token's end.
  size_t begin = 0, end = 0;  // byte range in the line
};

// The carriage return counts as a blank, so lines ending in CR LF parse like those ending in LF.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Digits and underscores are left out, so a1=b stays one plain word without a key.
bool KeyChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

// Splits one line. Returns false with a reason on a malformed string.
bool Lex(std::string_view line, std::vector<Token>* out, std::string* why) {
  // One index walks the line: each pass skips blanks, takes a bare run and then perhaps a quoted
  // string. On failure the tokens found so far stay in out.
  size_t i = 0, n = line.size();
  for (;;) {
    while (i < n && Blank(line[i])) ++i;
    // A # starts a comment only where a token could begin; inside a bare word, as in a#b, it is an
    // ordinary character.
    if (i >= n || line[i] == '#') return true;
    Token t;
    t.begin = i;
    // A bare run, possibly `key=` in front of a quoted string.
    while (i < n && !Blank(line[i]) && line[i] != '"') {
      char c = line[i];
      // Only the first equals sign after letters and hyphens splits the word: title=a=b gives the
      // key title and the text a=b. With nothing before it, as in =x, the sign is plain text.
      if (c == '=' && !t.hasKey && !t.text.empty()) {
        bool keyLike = true;
        for (char k : t.text) keyLike = keyLike && KeyChar(k);
        if (keyLike) {
          t.key = t.text;
          t.hasKey = true;
          t.text.clear();
          ++i;
          continue;
        }
      }
      t.text.push_back(c);
      ++i;
    }
    if (i < n && line[i] == '"') {
      // A key= prefix has already been moved out of text, so anything left here is a word running
      // into the quote, such as ab"c".
      if (!t.text.empty()) {
        *why = "unexpected quote in '" + std::string(line.substr(t.begin, i + 1 - t.begin)) + "'";
        return false;
      }
      ++i;
      t.quoted = true;
      bool closed = false;
      while (i < n) {
        char c = line[i];
        if (c == '\\' && i + 1 < n && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          t.text.push_back(line[i + 1]);
          i += 2;
          continue;
        }
        if (c == '"') {
          closed = true;
          ++i;
          break;
        }
        t.text.push_back(c);
        ++i;
      }
      if (!closed) {
        *why = "unterminated string";
        return false;
      }
      // Without this test "a"b would quietly become two tokens. A # may follow directly and starts
      // a comment.
      if (i < n && !Blank(line[i]) && line[i] != '#') {
        *why = "expected a blank after the closing quote";
        return false;
      }
    } else if (t.hasKey && t.text.empty()) {
      *why = "'" + t.key + "=' needs a value";
      // An empty value has to be written as title="", which the quoted branch above accepts.
      return false;
    }
    t.end = i;
    t.raw = std::string(line.substr(t.begin, t.end - t.begin));
    out->push_back(std::move(t));
  }
}

// Compares whole strings and folds only a, so b must be given in lower case.
bool Lower(std::string_view a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// Parses the digits as a magnitude, then puts the sign back. A lone minus sign leaves an empty
// string, which ParseUnsigned refuses.
bool ParseSigned(std::string_view s, int64_t min, int64_t max, int64_t* out) {
  bool neg = !s.empty() && s[0] == '-';
  uint64_t v;
  // The magnitude of min is found without negating min itself, which would overflow for the lowest
  // int64_t. For -10000 it is 9999 + 1 = 10000.
  uint64_t limit = neg ? static_cast<uint64_t>(-(min + 1)) + 1 : static_cast<uint64_t>(max);
  // The assignment below goes through v - 1 for the same reason. For -0 that wraps to all ones,
  // which casts to -1 and ends as 1 - 1 = 0.
  if (!ParseUnsigned(neg ? s.substr(1) : s, limit, &v)) return false;
  *out = neg ? -static_cast<int64_t>(v - 1) - 1 : static_cast<int64_t>(v);
  return true;
}

// The month must be 1 to 12, as it indexes the table. By the leap rule 2000 has 29 days in
// February and 1900 has 28.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// Reads the fixed-width digits of a date or time part.
bool Digits(std::string_view s, size_t at, size_t count, int* out) {
  if (at + count > s.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

// Turns the tokens of one line into one Command. Word, Str, Number and KeyArg take the next token
// and move pos_ on, while More, Peek and PeekWord only look. A parsing method that returns false
// has left its reason through Fail. An object serves for one line, since parsing uses up its
// tokens.
class LineParser {
 public:
  LineParser(std::vector<Token> tokens, int line) : t_(std::move(tokens)), line_(line) {}

  bool Parse(Command* c, std::string* why) {
    // Must come before anything that can call Fail, which writes through this pointer.
    why_ = why;
    c->line = line_;
    std::string cmd = Word();
    if (cmd.empty()) return Fail("expected a command");
    // Folded once here, so the comparisons below can be exact.
    for (char& ch : cmd) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    bool ok = false;
    if (cmd == "press") ok = ParsePress(c);
    else if (cmd == "down" || cmd == "up") ok = ParseKey(c, cmd == "down" ? Op::Down : Op::Up);
    else if (cmd == "wait") ok = ParseWait(c);
    else if (cmd == "wait-until") ok = ParseWaitUntil(c);
    else if (cmd == "type") ok = ParseTextArg(c, Op::Type);
    else if (cmd == "inject") ok = ParseInject(c);
    else if (cmd == "clock") ok = ParseClock(c);
    else if (cmd == "battery") ok = ParseBattery(c);
    else if (cmd == "memory") ok = ParseMemory(c);
    else if (cmd == "volume") ok = ParseNumber(c, Op::Volume, 0xFFFF);
    else if (cmd == "call") ok = ParseChoice(c, Op::Call, {"incoming", "end"});
    else if (cmd == "launch") ok = ParseLaunch(c);
    else if (cmd == "alert") ok = ParseTextArg(c, Op::Alert);
    else if (cmd == "reg") ok = ParseReg(c);
    else if (cmd == "file") ok = ParseFile(c);
    else if (cmd == "syscolor") ok = ParseSysColor(c);
    else if (cmd == "expect") ok = ParseExpect(c);
    else if (cmd == "screenshot") ok = ParseTextArg(c, Op::Screenshot, true);
    else if (cmd == "dump") ok = ParseChoice(c, Op::Dump, {"windows", "tray", "reg", "processes"});
    else return Fail("unknown command '" + cmd + "'");
    if (!ok) return false;
    // Catches surplus tokens for all commands, so the methods above may stop at the last argument
    // they know.
    if (pos_ < t_.size()) return Fail("unexpected '" + t_[pos_].raw + "'");
    return true;
  }

 private:
  // Keeps the first reason given, the one nearest the cause, so the string must be empty when
  // parsing starts. Returning false lets callers write return Fail(...).
  bool Fail(const std::string& why) {
    if (why_->empty()) *why_ = why;
    return false;
  }
  bool More() const { return pos_ < t_.size(); }
  const Token* Peek() const { return More() ? &t_[pos_] : nullptr; }
  // A bare word (no key=, not quoted); empty when there is none.
  std::string Word() {
    // Leaves pos_ alone when the next token is quoted or has a key. A bare token is never empty,
    // so an empty result always means there was none.
    if (!More() || t_[pos_].quoted || t_[pos_].hasKey) return std::string();
    return t_[pos_++].text;
  }
  bool PeekWord(const char* w) const {
    const Token* t = Peek();
    return t && !t->quoted && !t->hasKey && Lower(t->text, w);
  }
  // A string argument: quoted, or a bare word (key=value written bare is
  // taken whole).
  bool Str(std::u16string* out, const char* what) {
    if (!More()) return Fail(std::string("expected ") + what);
    const Token& t = t_[pos_];
    // A quoted value with a key is refused, because its raw form would carry the quotes and
    // escapes into the string.
    if (t.hasKey && t.quoted) return Fail(std::string("expected ") + what + ", got '" + t.raw + "'");
    // For a bare a=b, text holds only b, so raw is used to get the argument whole.
    std::string s = t.quoted ? t.text : t.raw;
    ++pos_;
    if (!Utf8ToUtf16(s, out)) return Fail("invalid UTF-8 in " + std::string(what));
    return true;
  }
  // The limit max is itself allowed. A quoted number is refused, since Word does not take quoted
  // tokens.
  bool Number(uint64_t max, uint64_t* out, const char* what, bool hex = false) {
    std::string w = Word();
    if (w.empty()) return Fail(std::string("expected ") + what);
    if (!ParseUnsigned(w, max, out, hex))
      return Fail(std::string("'") + w + "' is not a valid " + what);
    return true;
  }
  bool KeyArg(uint8_t* vk) {
    std::string w = Word();
    if (w.empty()) return Fail("expected a key name");
    auto k = KeyByName(w);
    if (!k) return Fail("unknown key '" + w + "'");
    *vk = *k;
    return true;
  }

  bool ParsePress(Command* c) {
    c->op = Op::Press;
    if (!KeyArg(&c->vk)) return false;
    // Used when no duration follows the key.
    c->ms = 60;
    if (More()) {
      uint64_t ms;
      // The limit is 24 hours in milliseconds, which fits in 32 bits, so the cast below loses
      // nothing.
      if (!Number(86400000, &ms, "duration in ms")) return false;
      c->ms = static_cast<uint32_t>(ms);
    }
    return true;
  }
  bool ParseKey(Command* c, Op op) {
    c->op = op;
    return KeyArg(&c->vk);
  }
  bool ParseWait(Command* c) {
    c->op = Op::Wait;
    uint64_t ms;
    if (!Number(86400000, &ms, "duration in ms")) return false;
    c->ms = static_cast<uint32_t>(ms);
    return true;
  }
  bool ParseWaitUntil(Command* c) {
    c->op = Op::WaitUntil;
    // The default time-out. One given in the script is taken off the end of the tokens first, so
    // that ParseCheck sees the check alone.
    c->ms = 5000;
    // [timeout MS] or timeout=MS at the end.
    if (t_.size() >= pos_ + 2) {
      // The test above makes sure both tokens are still unread. A check that itself ends in the
      // bare word timeout and one more bare word is read as a time-out; quoting either word
      // prevents that.
      const Token& a = t_[t_.size() - 2];
      const Token& b = t_.back();
      if (!a.quoted && !a.hasKey && Lower(a.text, "timeout") && !b.quoted && !b.hasKey) {
        uint64_t ms;
        if (!ParseUnsigned(b.text, 86400000, &ms)) return Fail("'" + b.text + "' is not a valid time-out");
        c->ms = static_cast<uint32_t>(ms);
        // Both a and b refer into t_ and dangle after this, so the value had to be read first.
        t_.resize(t_.size() - 2);
      }
    }
    // Tested after the two-word form has been removed, so in "timeout=5 timeout 6" both are taken
    // and the 5 wins.
    if (!t_.empty() && pos_ < t_.size() && t_.back().hasKey && Lower(t_.back().key, "timeout")) {
      uint64_t ms;
      if (t_.back().quoted || !ParseUnsigned(t_.back().text, 86400000, &ms))
        return Fail("'" + t_.back().raw + "' is not a valid time-out");
      c->ms = static_cast<uint32_t>(ms);
      t_.pop_back();
    }
    // The word is optional: "wait-until expect locked yes" and "wait-until locked yes" mean the
    // same.
    if (PeekWord("expect")) ++pos_;
    // The check becomes a Command of its own with its own op, while the outer one keeps the
    // time-out.
    auto check = std::make_shared<Command>();
    check->line = line_;
    if (!ParseCheck(check.get())) return false;
    c->check = check;
    return true;
  }
  bool ParseTextArg(Command* c, Op op, bool path = false) {
    c->op = op;
    return Str(path ? &c->path : &c->text, path ? "a file name" : "a text");
  }
  bool ParseInject(Command* c) {
    c->op = Op::Inject;
    std::string w = Word();
    if (w.empty()) return Fail("expected a virtual key");
    // This takes VK_ names and numbers, not the phone key names that KeyArg accepts for press,
    // down and up.
    auto vk = VirtualKey(w);
    if (!vk) return Fail("'" + w + "' is not a virtual key (a VK_ name or a number 1-254)");
    c->vk = *vk;
    // A missing action gives an empty word, which matches none of the three and fails below.
    std::string a = Word();
    if (Lower(a, "down")) c->inject = InjectAction::Down;
    else if (Lower(a, "up")) c->inject = InjectAction::Up;
    else if (Lower(a, "tap")) c->inject = InjectAction::Tap;
    else return Fail("expected down, up or tap");
    return true;
  }
  bool ParseClock(Command* c) {
    c->op = Op::Clock;
    // Declarators are initialised from left to right, so the date is taken before the time.
    std::string d = Word(), t = Word();
    ClockTime& ct = c->time;
    // The length is tested first, which keeps the fixed positions read after it inside the string.
    if (d.size() != 10 || d[4] != '-' || d[7] != '-' || !Digits(d, 0, 4, &ct.year) ||
        !Digits(d, 5, 2, &ct.month) || !Digits(d, 8, 2, &ct.day))
      return Fail("expected a date YYYY-MM-DD");
    if (t.size() != 8 || t[2] != ':' || t[5] != ':' || !Digits(t, 0, 2, &ct.hour) ||
        !Digits(t, 3, 2, &ct.minute) || !Digits(t, 6, 2, &ct.second))
      return Fail("expected a time HH:MM:SS");
    // The month is checked before DaysInMonth uses it as an index. 2023-02-29 gets this far and
    // fails here, as that February has 28 days.
    if (ct.year < 1601 || ct.month < 1 || ct.month > 12 || ct.day < 1 ||
        ct.day > DaysInMonth(ct.year, ct.month))
      return Fail("no such date '" + d + "'");
    if (ct.hour > 23 || ct.minute > 59 || ct.second > 59) return Fail("no such time '" + t + "'");
    return true;
  }
  bool ParseBattery(Command* c) {
    c->op = Op::Battery;
    uint64_t pct;
    // 255 is the device's "no reading".
    if (!Number(255, &pct, "battery percentage (0-100, or 255 for no reading)")) return false;
    // The values 101 to 254 pass Number's single upper limit and are refused here.
    if (pct > 100 && pct != 255)
      return Fail("'" + std::to_string(pct) +
                  "' is not a valid battery percentage (0-100, or 255 for no reading)");
    c->number = static_cast<int64_t>(pct);
    // The options may come in either order, and a repeated one overwrites the earlier value. The
    // has flags tell a given 0 from an option left out.
    while (More()) {
      const Token& t = t_[pos_];
      if (!t.hasKey || t.quoted) return Fail("unexpected '" + t.raw + "'");
      if (Lower(t.key, "ac")) {
        uint64_t v;
        if (!ParseUnsigned(t.text, 255, &v)) return Fail("'" + t.raw + "' is not a valid ac= value");
        c->hasAc = true;
        c->ac = static_cast<int64_t>(v);
      } else if (Lower(t.key, "temp")) {
        int64_t v;
        if (!ParseSigned(t.text, -10000, 10000, &v)) return Fail("'" + t.raw + "' is not a valid temperature");
        c->hasTemp = true;
        c->temp = v;
      } else {
        return Fail("unexpected '" + t.raw + "'");
      }
      ++pos_;
    }
    return true;
  }
  bool ParseMemory(Command* c) {
    c->op = Op::Memory;
    uint64_t total, avail;
    // The total is read first, because || evaluates its left side before its right.
    if (!Number(0xFFFFFFFFull, &total, "total in KB") || !Number(0xFFFFFFFFull, &avail, "available KB"))
      return false;
    if (avail > total) return Fail("available memory exceeds the total");
    c->number = static_cast<int64_t>(total);
    c->number2 = static_cast<int64_t>(avail);
    return true;
  }
  bool ParseNumber(Command* c, Op op, uint64_t max) {
    c->op = op;
    uint64_t v;
    if (!Number(max, &v, "number")) return false;
    c->number = static_cast<int64_t>(v);
    return true;
  }
  bool ParseChoice(Command* c, Op op, std::initializer_list<const char*> words) {
    c->op = op;
    std::string w = Word();
    for (const char* choice : words)
      if (Lower(w, choice)) {
        // Stores the spelling from the list, not the script's, so "call END" is kept as end.
        c->word = choice;
        return true;
      }
    // Builds the message from the same list, for example "expected incoming|end".
    std::string list;
    for (const char* choice : words) list += (list.empty() ? "" : "|") + std::string(choice);
    return Fail("expected " + list);
  }
  bool ParseLaunch(Command* c) {
    c->op = Op::Launch;
    if (!Str(&c->path, "a program path")) return false;
    if (More()) {
      // Tells an empty argument string, written "", from none at all.
      c->hasText = true;
      if (!Str(&c->text, "arguments")) return false;
    }
    return true;
  }
  bool ParseRegPath(RegSpec* r) {
    std::u16string path;
    if (!Str(&path, "a registry key ROOT\\KEY")) return false;
    // Without a backslash this is npos: the whole path is then taken as the root and the key stays
    // empty.
    size_t slash = path.find(u'\\');
    std::u16string root = path.substr(0, slash);
    std::string rootUtf8 = Utf16ToUtf8(root);
    if (Lower(rootUtf8, "hklm") || Lower(rootUtf8, "hkey_local_machine"))
      r->root = RegRoot::LocalMachine;
    else if (Lower(rootUtf8, "hkcu") || Lower(rootUtf8, "hkey_current_user"))
      r->root = RegRoot::CurrentUser;
    else
      return Fail("unknown registry root '" + rootUtf8 + "' (HKLM or HKCU)");
    // The test for npos is needed because npos + 1 wraps to 0, which would make the whole path the
    // key.
    std::u16string key = slash == std::u16string::npos ? std::u16string() : path.substr(slash + 1);
    while (!key.empty() && key.back() == u'\\') key.pop_back();
    if (key.find(u"\\\\") != std::u16string::npos || (!key.empty() && key[0] == u'\\'))
      return Fail("empty key name in '" + Utf16ToUtf8(path) + "'");
    // Counts UTF-16 units over the whole key below the root, 2040 at most.
    if (key.size() > 255 * 8) return Fail("key path too long");
    r->key = key;
    return true;
  }
  // dword N | sz "TEXT" | multi "A" "B" ... [| absent when allowed]
  bool ParseRegValue(RegSpec* r, bool allowAbsent) {
    std::string kind = Word();
    if (Lower(kind, "dword")) {
      uint64_t v;
      if (!More()) return Fail("expected a number");
      std::string w = Word();
      int64_t sv;
      // The unsigned form is tried first. A negative number then goes through ParseSigned and is
      // stored in two's complement, so -1 becomes 0xFFFFFFFF.
      if (ParseUnsigned(w, 0xFFFFFFFFull, &v)) {
        r->dword = static_cast<uint32_t>(v);
      } else if (ParseSigned(w, INT32_MIN, 0, &sv)) {
        r->dword = static_cast<uint32_t>(static_cast<int32_t>(sv));
      } else {
        return Fail("'" + w + "' is not a valid dword");
      }
      r->kind = RegKind::Dword;
      return true;
    }
    if (Lower(kind, "sz")) {
      r->kind = RegKind::String;
      return Str(&r->text, "a string");
    }
    if (Lower(kind, "multi")) {
      r->kind = RegKind::Multi;
      // Takes every token left on the line. No strings at all is accepted and gives an empty list.
      while (More()) {
        std::u16string s;
        if (!Str(&s, "a string")) return false;
        // A NUL ends each string of a multi-string registry value, so one inside would split the
        // string.
        if (s.find(u'\0') != std::u16string::npos) return Fail("a string of a multi value cannot hold NUL");
        r->multi.push_back(std::move(s));
      }
      return true;
    }
    if (allowAbsent && Lower(kind, "absent")) {
      r->kind = RegKind::Absent;
      return true;
    }
    return Fail(allowAbsent ? "expected dword, sz, multi or absent" : "expected dword, sz or multi");
  }
  bool ParseReg(Command* c) {
    std::string sub = Word();
    if (Lower(sub, "set")) {
      c->op = Op::RegSet;
      if (!ParseRegPath(&c->reg)) return false;
      c->reg.hasName = true;
      if (!Str(&c->reg.name, "a value name")) return false;
      return ParseRegValue(&c->reg, false);
    }
    if (Lower(sub, "delete")) {
      c->op = Op::RegDelete;
      if (!ParseRegPath(&c->reg)) return false;
      // With no name after the key, hasName stays false, which sets "reg delete KEY" apart from
      // "reg delete KEY """, where the name is given but empty.
      if (More()) {
        c->reg.hasName = true;
        return Str(&c->reg.name, "a value name");
      }
      return true;
    }
    return Fail("expected reg set or reg delete");
  }
  bool ParseFile(Command* c) {
    std::string sub = Word();
    if (Lower(sub, "write")) {
      c->op = Op::FileWrite;
      // The && keeps the order of arguments, and a bad path stops before the text is read.
      return Str(&c->path, "a device path") && Str(&c->text, "the file's text");
    }
    if (Lower(sub, "mkdir")) {
      c->op = Op::FileMkdir;
      return Str(&c->path, "a device path");
    }
    if (Lower(sub, "delete")) {
      c->op = Op::FileDelete;
      return Str(&c->path, "a device path");
    }
    if (Lower(sub, "attrib")) {
      c->op = Op::FileAttrib;
      if (!Str(&c->path, "a device path")) return false;
      uint64_t v;
      // Digits are hexadecimal even without a 0x prefix, so 20 means 32.
      if (!Number(0xFFFFFFFFull, &v, "attribute word (hex)", true)) return false;
      c->number = static_cast<int64_t>(v);
      return true;
    }
    return Fail("expected file write, mkdir, attrib or delete");
  }
  bool ParseSysColor(Command* c) {
    c->op = Op::SysColor;
    uint64_t index, colour;
    // Unlike the attribute word, a colour needs 0x to be read as hexadecimal: FF0000 fails and
    // 0xFF0000 is accepted.
    if (!Number(255, &index, "colour index") || !Number(0xFFFFFF, &colour, "colour 0xBBGGRR"))
      return false;
    c->number = static_cast<int64_t>(index);
    c->number2 = static_cast<int64_t>(colour);
    return true;
  }
  // class=NAME [title="T"]
  bool ParseWindowSpec(WindowSpec* w) {
    const Token* t = Peek();
    if (!t || !t->hasKey || !Lower(t->key, "class")) return Fail("expected class=NAME");
    // Both values are read from text, so they may be bare or quoted.
    if (!Utf8ToUtf16(t->text, &w->className)) return Fail("invalid UTF-8 in class name");
    ++pos_;
    t = Peek();
    if (t && t->hasKey && Lower(t->key, "title")) {
      // Set even for title="", so an empty title differs from no title. Any other token here is
      // left for the caller.
      w->hasTitle = true;
      if (!Utf8ToUtf16(t->text, &w->title)) return Fail("invalid UTF-8 in title");
      ++pos_;
    }
    return true;
  }
  // Like ParseChoice, but stores the State paired with the word. The names must be in lower case
  // for Lower to match them.
  bool ParseState(Command* c, std::initializer_list<std::pair<const char*, State>> states) {
    std::string w = Word();
    for (auto& [name, st] : states)
      if (Lower(w, name)) {
        c->state = st;
        return true;
      }
    std::string list;
    for (auto& [name, st] : states) list += (list.empty() ? "" : "|") + std::string(name);
    return Fail("expected " + list);
  }
  bool ParseExpect(Command* c) { return ParseCheck(c); }
  // Shared by expect and wait-until, so a check added here works in both. IsCheck lists each op
  // set here, so a new one belongs there too.
  bool ParseCheck(Command* c) {
    std::string what = Word();
    for (char& ch : what) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (what == "foreground") {
      c->op = Op::ExpectForeground;
      return ParseWindowSpec(&c->window);
    }
    if (what == "window") {
      c->op = Op::ExpectWindow;
      return ParseWindowSpec(&c->window) &&
             ParseState(c, {{"visible", State::Visible}, {"hidden", State::Hidden}, {"absent", State::Absent}});
    }
    if (what == "reg") {
      c->op = Op::ExpectReg;
      c->reg.hasName = true;
      return ParseRegPath(&c->reg) && Str(&c->reg.name, "a value name") && ParseRegValue(&c->reg, true);
    }
    if (what == "file") {
      c->op = Op::ExpectFile;
      if (!Str(&c->path, "a device path") ||
          !ParseState(c, {{"exists", State::Exists}, {"absent", State::Absent}}))
        return false;
      const Token* t = Peek();
      if (t && t->hasKey && Lower(t->key, "size")) {
        // A size makes no sense for a file that is expected to be absent, so the combination is
        // refused.
        if (c->state != State::Exists) return Fail("size= goes with exists");
        if (t->quoted || !ParseUnsigned(t->text, UINT64_MAX, &c->size))
          return Fail("'" + t->raw + "' is not a valid size");
        c->hasSize = true;
        ++pos_;
      }
      return true;
    }
    if (what == "process") {
      c->op = Op::ExpectProcess;
      return Str(&c->text, "a program name") &&
             ParseState(c, {{"running", State::Running}, {"absent", State::Absent}});
    }
    if (what == "tray-icon") {
      c->op = Op::ExpectTrayIcon;
      if (PeekWord("none")) {
        ++pos_;
        c->state = State::None;
        // Lies outside the range of real ids, which Number limits to 0 to 65535 below.
        c->number = -1;
        return true;
      }
      uint64_t id;
      if (!Number(0xFFFF, &id, "icon id")) return false;
      c->number = static_cast<int64_t>(id);
      return true;
    }
    if (what == "text") {
      c->op = Op::ExpectText;
      return ParseWindowSpec(&c->window) && Str(&c->text, "the expected text");
    }
    if (what == "clipboard") {
      c->op = Op::ExpectClipboard;
      return Str(&c->text, "the expected text");
    }
    if (what == "debug") {
      c->op = Op::ExpectDebug;
      return Str(&c->text, "the text of a trace line");
    }
    if (what == "pixel") {
      c->op = Op::ExpectPixel;
      uint64_t x, y, colour;
      // The three numbers are read in the order x, y, colour; the first bad one stops the rest.
      if (!Number(65535, &x, "x") || !Number(65535, &y, "y") || !Number(0xFFFFFF, &colour, "colour 0xBBGGRR"))
        return false;
      c->x = static_cast<int>(x);
      c->y = static_cast<int>(y);
      c->number = static_cast<int64_t>(colour);
      return true;
    }
    if (what == "volume") {
      c->op = Op::ExpectVolume;
      uint64_t v;
      if (!Number(0xFFFF, &v, "volume level (0-65535)")) return false;
      c->number = static_cast<int64_t>(v);
      return true;
    }
    if (what == "locked") {
      c->op = Op::ExpectLocked;
      return ParseState(c, {{"yes", State::Yes}, {"no", State::No}});
    }
    if (what == "screen") {
      c->op = Op::ExpectScreen;
      return Str(&c->path, "a PNG file");
    }
    if (what.empty()) return Fail("expected what to check");
    return Fail("unknown check '" + what + "'");
  }

  // Read from the front through pos_ and, for wait-until, also shortened at the back.
  std::vector<Token> t_;
  size_t pos_ = 0;
  int line_;
  // Belongs to the caller of Parse and is null until Parse sets it.
  std::string* why_ = nullptr;
};

}  // namespace

// Accepts a string made up of digits alone, up to and including max, and writes out only on
// success. A 0x prefix selects hexadecimal whatever hexDefault says.
bool ParseUnsigned(std::string_view s, uint64_t max, uint64_t* out, bool hexDefault) {
  int base = hexDefault ? 16 : 10;
  size_t i = 0;
  // Needs at least one character after the prefix; 0x alone is not taken as one and fails at the
  // x.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    i = 2;
  }
  if (i >= s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    // Tests the limit before multiplying, so v cannot overflow even when max is UINT64_MAX. With
    // max 254 and v 25, the digit 4 passes, as (254 - 4) / 10 = 25, and 5 fails, as (254 - 5) / 10
    // = 24. The first test keeps max - d from wrapping.
    if (static_cast<uint64_t>(d) > max || v > (max - d) / base) return false;
    v = v * base + d;
  }
  *out = v;
  return true;
}

// WaitUntil counts as a check because it carries one. An op missing from this list is silently
// treated as no check.
bool IsCheck(Op op) {
  switch (op) {
    case Op::WaitUntil:
    case Op::ExpectForeground:
    case Op::ExpectWindow:
    case Op::ExpectReg:
    case Op::ExpectFile:
    case Op::ExpectProcess:
    case Op::ExpectTrayIcon:
    case Op::ExpectText:
    case Op::ExpectClipboard:
    case Op::ExpectDebug:
    case Op::ExpectPixel:
    case Op::ExpectVolume:
    case Op::ExpectLocked:
    case Op::ExpectScreen:
      return true;
    default:
      return false;
  }
}

// Stops at the first error and reports its line. Commands from earlier lines then remain in out,
// so the result must be tested before they are used.
bool Parse(std::string_view text, Script* out, ParseError* error) {
  out->commands.clear();
  int line = 0;
  size_t at = 0;
  // Editors that save UTF-8 may put a byte-order mark first.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
  // Equality lets empty text, or the empty line after a final newline, go through the loop once;
  // the break below ends it.
  while (at <= text.size()) {
    size_t nl = text.find('\n', at);
    std::string_view l = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    ++line;
    for (char ch : l) {
      // The cast matters where char is signed: bytes of 0x80 and above would otherwise be negative
      // and count as control characters.
      if (ch == '\0' || (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\r')) {
        *error = {line, "control character in the line"};
        return false;
      }
    }
    std::u16string probe;
    // Only the verdict is wanted, and the converted text is dropped. Checking the whole line also
    // covers its comments.
    if (!Utf8ToUtf16(l, &probe)) {
      *error = {line, "the line is not valid UTF-8"};
      return false;
    }
    std::vector<Token> tokens;
    std::string why;
    if (!Lex(l, &tokens, &why)) {
      *error = {line, why};
      return false;
    }
    if (!tokens.empty()) {
      Command c;
      // Built before the tokens are moved into the parser. It leaves out the blanks around the
      // command and any comment after it.
      c.source = std::string(l.substr(tokens.front().begin, tokens.back().end - tokens.front().begin));
      LineParser p(std::move(tokens), line);
      if (!p.Parse(&c, &why)) {
        *error = {line, why.empty() ? "malformed command" : why};
        return false;
      }
      out->commands.push_back(std::move(c));
    }
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  return true;
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      // A backslash stands for itself unless a quote or a backslash follows
      // it (or it ends the string, where the closing quote follows).
      bool escape = i + 1 == s.size() || s[i + 1] == '"' || s[i + 1] == '\\';
      out += escape ? "\\\\" : "\\";
    } else {
      out.push_back(c);
    }
  }
  out += "\"";
  return out;
}

// Strict: malformed input gives false, not replacement characters, and out then holds whatever was
// converted before the fault.
bool Utf8ToUtf16(std::string_view in, std::u16string* out) {
  out->clear();
  size_t i = 0, n = in.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    uint32_t cp;
    int extra;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      // Lead bytes 0xC0 and 0xC1 are left out above because they could only begin overlong forms
      // of ASCII.
      cp = c & 0x1F;
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      cp = c & 0x0F;
      extra = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      cp = c & 0x07;
      extra = 3;
    } else {
      return false;
    }
    // The sum is the index of the sequence's last byte, so this refuses a sequence cut off by the
    // end of the input.
    if (extra > 0 && i + static_cast<size_t>(extra) >= n) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(in[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses overlong forms, surrogates and values above U+10FFFF. The bytes E0 80 AF, for
    // instance, decode to 0x2F, which is below 0x800 and should have been one byte.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    if (cp >= 0x10000) {
      // Splits the remaining 20 bits into two halves: U+1F600 leaves 0xF600, which gives 0xD83D
      // and 0xDE00.
      cp -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(cp));
    }
    i += 1 + extra;
  }
  return true;
}

// Cannot fail, unlike Utf8ToUtf16: an unpaired surrogate becomes U+FFFD, so such text does not
// survive a round trip.
std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    uint32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      // Skips the second half of the pair; the loop's own step moves past the first.
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // a lone surrogate
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // For example U+20AC becomes the bytes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace phone::script
