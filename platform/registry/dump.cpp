// DumpJson: the whole registry for the script command `dump reg`.
#include <cstdio>

#include "crt/utf.h"
#include "registry/registry.h"
#include "registry/store.h"

namespace registry {
namespace {

void JsonString(std::string* out, std::u16string_view s) {
  out->push_back('"');
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
                s[i + 1] <= 0xDFFF;
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
    } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF && !pair)) {
      char e[8];
      std::snprintf(e, sizeof e, "\\u%04x", static_cast<unsigned>(c));
      out->append(e);
    } else if (pair) {
      crt::AppendUtf8(out, s.substr(i, 2));
      // The low half went out with the high one; without this step it would come round again as an
      // unpaired unit.
      ++i;
    } else {
      crt::AppendUtf8(out, static_cast<char32_t>(c));
    }
  }
  out->push_back('"');
}

// Joins bytes low first: 41 00 gives U+0041. An odd last byte is dropped, so JsonValue tests the
// size for evenness before it trusts the text.
std::u16string Units(const std::vector<uint8_t>& data) {
  std::u16string s(data.size() / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  return s;
}

// The strings of a REG_MULTI_SZ: each ends with a NUL, the list with an
// empty one. False when anything but NULs follows the end of the list.
bool MultiStrings(std::u16string_view u, std::vector<std::u16string_view>* list) {
  // For the units a 0 b 0 0 this takes "a" at 0 and "b" at 2, then stops at 4, where the empty
  // string ends the list. A last string without its NUL is taken up to the end of the data.
  size_t i = 0;
  while (i < u.size()) {
    size_t cut = u.find(u'\0', i);
    if (cut == std::u16string_view::npos) cut = u.size();
    if (cut == i) break;
    list->push_back(u.substr(i, cut - i));
    i = cut + 1;
  }
  // On false the list may already hold strings; JsonValue then ignores it and prints hex.
  for (; i < u.size(); ++i)
    if (u[i]) return false;
  return true;
}

// Null for a type not listed here, which makes JsonValue print the number instead.
const char* TypeName(DWORD type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return nullptr;
  }
}

void JsonValue(std::string* out, const Value& v) {
  out->append("{\"type\": ");
  if (const char* t = TypeName(v.type)) {
    out->push_back('"');
    out->append(t);
    out->push_back('"');
  } else {
    out->append(std::to_string(v.type));
  }
  bool even = v.data.size() % 2 == 0;
  std::u16string u = Units(v.data);
  std::vector<std::u16string_view> list;
  // Shown as text only if the single NUL is the last unit. A missing terminator, an embedded NUL
  // or an odd size falls through to hex, so that the dump does not hide it.
  if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && even && !u.empty() && u.back() == 0 &&
      u.find(u'\0') == u.size() - 1) {
    out->append(", \"data\": ");
    JsonString(out, std::u16string_view(u).substr(0, u.size() - 1));
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    out->append(", \"data\": ");
    // The top byte is widened to unsigned before the shift, so that 0x80 and above do not land in
    // the sign bit of an int.
    out->append(std::to_string(static_cast<uint32_t>(v.data[0] | v.data[1] << 8 | v.data[2] << 16 |
                                                     uint32_t(v.data[3]) << 24)));
  } else if (v.type == REG_MULTI_SZ && even && MultiStrings(u, &list)) {
    out->append(", \"data\": [");
    for (size_t i = 0; i < list.size(); ++i) {
      if (i) out->append(", ");
      JsonString(out, list[i]);
    }
    out->push_back(']');
  } else {
    static const char* digits = "0123456789abcdef";
    out->append(", \"hex\": \"");
    for (uint8_t b : v.data) {
      out->push_back(digits[b >> 4]);
      out->push_back(digits[b & 15]);
    }
    out->push_back('"');
  }
  out->push_back('}');
}

// A root without values gets no entry of its own, though its subkeys are still visited. `first` is
// shared by the whole walk, across roots too, and decides where a comma goes.
void JsonKey(std::string* out, const Key& key, std::u16string* path, bool* first) {
  if (key.parent || !key.values.empty()) {
    out->append(*first ? "\n  " : ",\n  ");
    *first = false;
    JsonString(out, *path);
    out->append(": {");
    for (size_t i = 0; i < key.values.size(); ++i) {
      if (i) out->append(", ");
      JsonString(out, key.values[i].name);
      out->append(": ");
      JsonValue(out, key.values[i]);
    }
    out->push_back('}');
  }
  // One path buffer serves the whole recursion; cutting it back to `keep` removes the subkey's
  // name before the next sibling is added.
  size_t keep = path->size();
  for (const auto& sub : key.subkeys) {
    path->push_back(u'\\');
    path->append(sub->name);
    JsonKey(out, *sub, path, first);
    path->resize(keep);
  }
}

}  // namespace

std::string DumpJson() {
  std::string out = "{";
  bool first = true;
  for (int r = 0; r < kRootCount; ++r) {
    std::u16string path = RootName(r);
    JsonKey(&out, *Live().roots[r], &path, &first);
  }
  out.append(first ? "}\n" : "\n}\n");
  return out;
}

}  // namespace registry
