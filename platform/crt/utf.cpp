// UTF-8 and UTF-16 conversions.
#include "crt/utf.h"

#include <cstdint>

namespace crt {
namespace {

// Decodes one sequence at s[i]. Returns its length in bytes (>= 1) and the
// code point, or 0 with *len the length of the maximal invalid part.
char32_t DecodeOne(std::string_view s, size_t i, size_t* len, bool* ok) {
  // Reads relative to i, which must lie inside s.
  auto b = [&](size_t k) { return static_cast<uint8_t>(s[i + k]); };
  uint8_t c = b(0);
  *ok = false;
  *len = 1;
  if (c < 0x80) {
    *ok = true;
    return c;
  }
  size_t need;
  char32_t cp;
  uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only start overlong forms of ASCII. They fall to the
  // last branch, as do stray continuation bytes and F5 and above.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;   // no overlong forms
    if (c == 0xED) hi = 0x9F;   // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    cp = c & 0x07;
    // A smaller second byte would encode a value below U+10000, which has a shorter form.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;   // nothing above U+10FFFF
  } else {
    return 0;
  }
  // The length grows only after a byte is accepted, so an offending byte is left to start the next
  // sequence. E2 82 41 fails with length 2, and WideFromUtf8 then yields U+FFFD and "A". For E2 82
  // AC, cp goes 2, 0x82, 0x20AC.
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    uint8_t x = b(k);
    if (k == 1 ? (x < lo || x > hi) : (x < 0x80 || x > 0xBF)) return 0;
    cp = (cp << 6) | (x & 0x3F);
    *len = k + 1;
  }
  *ok = true;
  return cp;
}

void AppendUtf16(std::u16string* out, char32_t cp) {
  if (cp >= 0x10000) {
    // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out->push_back(static_cast<char16_t>(cp));
  }
}

}  // namespace

void AppendUtf8(std::string* out, char32_t cp) {
  // Replaced before the length is chosen, so a bad value takes the three bytes of U+FFFD.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf8(std::string* out, std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // Only a high surrogate directly followed by a low one is joined: D83D DE00 becomes U+1F600. A
    // lone one goes on unchanged and is replaced by the overload for one code point.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, c);
  }
}

std::string Utf8FromWide(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  AppendUtf8(&out, s);
  return out;
}

std::u16string WideFromUtf8(std::string_view s) {
  std::u16string out;
  // Enough for the whole result, as no sequence gives more units than it has bytes.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t len;
    bool ok;
    char32_t cp = DecodeOne(s, i, &len, &ok);
    AppendUtf16(&out, ok ? cp : 0xFFFD);
    // At least 1 even for invalid input, so the loop always advances.
    i += len;
  }
  return out;
}

bool DecodeUtf8(std::string_view s, std::u16string* out, size_t* badOffset) {
  out->clear();
  out->reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t len;
    bool ok;
    char32_t cp = DecodeOne(s, i, &len, &ok);
    if (!ok) {
      if (badOffset) *badOffset = i;
      // What was decoded before the bad sequence stays in *out.
      return false;
    }
    AppendUtf16(out, cp);
    i += len;
  }
  return true;
}

}  // namespace crt
