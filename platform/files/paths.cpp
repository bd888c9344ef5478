/*
 * Checks and compares device names as text, without touching any file. ParseDevicePath cuts a path
 * at its separators and puts each piece through CheckName, the same test that IsValidName offers
 * for a single name. MatchPattern runs Glob, which compares characters by their upper case.
 * Nothing here keeps state between calls, and a path that fails leaves its result without parts.
 */
#include "files/paths.h"

#include "crt/case.h"
#include "crt/utf.h"

namespace files {

// ---------------------------------------------------------------- UTF

bool Utf16ToUtf8(std::u16string_view in, std::string* out) {
  // The C library's encoder would write U+FFFD for a lone surrogate, and two
  // device names would then share one host name.
  for (size_t i = 0; i < in.size(); ++i) {
    // A high half followed by a low half is stepped over as a pair, so D83D DE00 passes; any half
    // met outside such a pair fails, and *out is then left untouched.
    char16_t c = in[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return false;
    }
  }
  *out = crt::Utf8FromWide(in);
  return true;
}

bool Utf8ToUtf16(std::string_view in, std::u16string* out) {
  return crt::DecodeUtf8(in, out, nullptr);
}

// ---------------------------------------------------------------- case

char16_t UpperChar(char16_t c) { return crt::ToUpper(c); }

bool SameName(std::u16string_view a, std::u16string_view b) { return crt::EqualNoCase(a, b); }

// ---------------------------------------------------------------- names

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsBadChar(char16_t c) {
  return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' ||
         IsSeparator(c);
}

// 0, ERROR_INVALID_NAME or ERROR_FILENAME_EXCED_RANGE for one component.
DWORD CheckName(std::u16string_view name, bool wildcardsAllowed) {
  if (name.empty()) return ERROR_INVALID_NAME;
  bool onlyDots = true;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c != u'.') onlyDots = false;
    if (IsBadChar(c)) return ERROR_INVALID_NAME;
    if ((c == u'*' || c == u'?') && !wildcardsAllowed) return ERROR_INVALID_NAME;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF)
        return ERROR_INVALID_NAME;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return ERROR_INVALID_NAME;
    }
  }
  // ".", ".." and their longer kin would step out of the tree on some hosts.
  if (onlyDots) return ERROR_INVALID_NAME;
  if (name.size() > kMaxComponent) return ERROR_FILENAME_EXCED_RANGE;
  return 0;
}

}  // namespace

bool IsValidName(std::u16string_view name, PathUse use) {
  return CheckName(name, use == PathUse::Pattern) == 0;
}

bool HasWildcards(std::u16string_view name) {
  return name.find_first_of(u"*?") != std::u16string_view::npos;
}

DWORD ParseDevicePath(std::u16string_view path, PathUse use, ParsedPath* out) {
  out->parts.clear();
  out->trailingSeparator = false;
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  std::vector<std::u16string_view> spans;
  size_t start = 0;
  // Empty pieces are dropped, so "\\a\\\\b" gives a and b, and a path of separators alone gives no
  // parts, which is the root.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (i > start) spans.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  // Names are checked before the total length, so a path that is both too long and badly named
  // reports the name. Parts are filled in only after both checks.
  for (size_t k = 0; k < spans.size(); ++k) {
    bool last = k + 1 == spans.size();
    if (DWORD err = CheckName(spans[k], use == PathUse::Pattern && last)) return err;
  }
  if (path.size() > MAX_PATH - 1) return ERROR_PATH_NOT_FOUND;
  for (auto s : spans) out->parts.emplace_back(s);
  out->trailingSeparator = !spans.empty() && IsSeparator(path.back());
  return 0;
}

// ---------------------------------------------------------------- wildcards

namespace {

// On a mismatch the latest '*' takes one character more and matching resumes after it. For "a*c"
// against "abcc" the star first takes nothing, then "b", then "bc", which lets the final c match.
// Earlier stars need no second try.
bool Glob(std::u16string_view p, std::u16string_view n) {
  size_t i = 0, j = 0;
  size_t star = std::u16string_view::npos, mark = 0;
  while (j < n.size()) {
    if (i < p.size() && p[i] == u'*') {
      star = i++;
      mark = j;
    } else if (i < p.size() && (p[i] == u'?' || UpperChar(p[i]) == UpperChar(n[j]))) {
      ++i;
      ++j;
    } else if (star != std::u16string_view::npos) {
      i = star + 1;
      j = ++mark;
    } else {
      return false;
    }
  }
  while (i < p.size() && p[i] == u'*') ++i;
  return i == p.size();
}

}  // namespace

bool MatchPattern(std::u16string_view pattern, std::u16string_view name) {
  if (Glob(pattern, name)) return true;
  size_t n = pattern.size();
  // With "notes.*" and the name "notes" the full pattern fails for want of a dot, and the part
  // before ".*" then matches.
  return n >= 2 && pattern[n - 2] == u'.' && pattern[n - 1] == u'*' &&
         Glob(pattern.substr(0, n - 2), name);
}

}  // namespace files
