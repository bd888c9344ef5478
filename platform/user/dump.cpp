// The window list as JSON, for the phone's dumps and the scripts: every
// top-level window in Z order with its class, title, rectangle, visibility,
// band, owner, process and thread.
#include <cstdio>
#include <string>

#include "user/wm.h"

namespace user {

namespace {

void AppendJsonString(std::string* out, const std::u16string& s) {
  out->push_back('"');
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04x", c);
      *out += buf;
    } else if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  out->push_back('"');
}

std::string HandleText(HWND h) {
  char buf[32];
  snprintf(buf, sizeof buf, "\"0x%lx\"", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(h)));
  return buf;
}

}  // namespace

std::string DumpWindowsJson() {
  std::string out = "[";
  bool first = true;
  for (HWND h : WindowManager().z.TopToBottom()) {
    Window* w = Live(h);
    if (!w) continue;
    if (!first) out += ",";
    first = false;
    RECT r = w->rect;
    char buf[160];
    out += "{\"hwnd\":" + HandleText(h) + ",\"class\":";
    AppendJsonString(&out, w->cls->name);
    out += ",\"title\":";
    AppendJsonString(&out, w->title);
    snprintf(buf, sizeof buf,
             ",\"rect\":[%ld,%ld,%ld,%ld],\"visible\":%s,\"topmost\":%s,\"foreground\":%s",
             static_cast<long>(r.left), static_cast<long>(r.top), static_cast<long>(r.right),
             static_cast<long>(r.bottom), w->Shown() ? "true" : "false",
             WindowManager().z.BandOf(h) != Band::Normal ? "true" : "false",
             WindowManager().foreground == h ? "true" : "false");
    out += buf;
    out += ",\"owner\":" + (w->owner ? HandleText(w->owner) : std::string("null"));
    snprintf(buf, sizeof buf, ",\"process\":%lu,\"thread\":%lu}", static_cast<unsigned long>(w->pid),
             static_cast<unsigned long>(w->tid));
    out += buf;
  }
  out += "]";
  return out;
}

}  // namespace user
