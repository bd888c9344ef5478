// The clipboard: one for the phone, opened by one thread at a time. Data
// handed to it is copied into the clipboard's own memory and the caller's
// block is freed (it belongs to the clipboard from SetClipboardData on), so
// what is on the clipboard outlives the process that put it there.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "user/families.h"
#include "user/user.h"

namespace user {
namespace {

constexpr size_t kMaxUnsizedText = 1 << 20;  // characters read from a block LocalSize does not know

struct Clipboard {
  DWORD openBy = 0;  // thread
  HWND openWindow = nullptr;
  HWND owner = nullptr;  // the window that last emptied it
  // format -> bytes; text formats keep their terminating zero.
  std::map<UINT, std::vector<char>> data;
};
Clipboard& ClipboardState() {
  static Clipboard c;
  return c;
}

bool OpenedByCaller() {
  if (ClipboardState().openBy && ClipboardState().openBy == kern::CurrentThread()) return true;
  kern::SetError(ERROR_CLIPBOARD_NOT_OPEN);
  return false;
}

// The bytes of a block: its LocalAlloc size, cut at the text's end for text.
std::vector<char> BytesOf(UINT format, HANDLE block) {
  SIZE_T size = LocalSize(block);
  const char* p = static_cast<const char*>(block);
  std::vector<char> out;
  if (format == CF_UNICODETEXT) {
    size_t limit = size ? size / 2 : kMaxUnsizedText;
    std::u16string text;
    for (size_t i = 0; i < limit; ++i) {
      char16_t c;
      std::memcpy(&c, p + 2 * i, 2);
      if (!c) break;
      text.push_back(c);
    }
    out.resize((text.size() + 1) * 2, 0);
    std::memcpy(out.data(), text.data(), text.size() * 2);
    return out;
  }
  if (format == CF_TEXT) {
    size_t limit = size ? size : kMaxUnsizedText;
    size_t n = 0;
    while (n < limit && p[n]) ++n;
    out.assign(p, p + n);
    out.push_back(0);
    return out;
  }
  out.assign(p, p + size);
  return out;
}

}  // namespace

void ResetClipboard() { ClipboardState() = Clipboard(); }

void ClipboardThreadGone(DWORD tid) {
  if (ClipboardState().openBy == tid) {
    ClipboardState().openBy = 0;
    ClipboardState().openWindow = nullptr;
  }
}

std::u16string ClipboardText() {
  auto it = ClipboardState().data.find(CF_UNICODETEXT);
  if (it == ClipboardState().data.end() || it->second.size() < 2) return std::u16string();
  std::u16string text(it->second.size() / 2 - 1, u'\0');
  std::memcpy(text.data(), it->second.data(), text.size() * 2);
  return text;
}

}  // namespace user

using namespace user;

BOOL WINAPI OpenClipboard(HWND owner) {
  kern::Tick();
  DWORD me = kern::CurrentThread();
  Clipboard& c = ClipboardState();
  if (c.openBy && c.openBy != me && kern::ThreadAlive(c.openBy)) {
    kern::SetError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  ClipboardState().openBy = me;
  ClipboardState().openWindow = owner;
  return TRUE;
}

BOOL WINAPI CloseClipboard(void) {
  kern::Tick();
  if (!OpenedByCaller()) return FALSE;
  ClipboardState().openBy = 0;
  ClipboardState().openWindow = nullptr;
  return TRUE;
}

BOOL WINAPI EmptyClipboard(void) {
  kern::Tick();
  if (!OpenedByCaller()) return FALSE;
  ClipboardState().data.clear();
  ClipboardState().owner = ClipboardState().openWindow;
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
  kern::Tick();
  if (!OpenedByCaller()) return nullptr;
  if (format == 0) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!data) {
    // Rendering on request is not offered: the format is simply not there.
    ClipboardState().data.erase(format);
    return nullptr;
  }
  ClipboardState().data[format] = BytesOf(format, data);
  LocalFree(data);  // the clipboard's now; a block LocalAlloc does not know is left alone
  return static_cast<HANDLE>(ClipboardState().data[format].data());
}

HANDLE WINAPI GetClipboardData(UINT format) {
  kern::Tick();
  if (!OpenedByCaller()) return nullptr;
  auto it = ClipboardState().data.find(format);
  if (it == ClipboardState().data.end() || it->second.empty()) return nullptr;
  return static_cast<HANDLE>(it->second.data());
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  kern::Tick();
  return ClipboardState().data.count(format) ? TRUE : FALSE;
}

int WINAPI CountClipboardFormats(void) {
  kern::Tick();
  return static_cast<int>(ClipboardState().data.size());
}

HWND WINAPI GetClipboardOwner(void) {
  kern::Tick();
  return WindowAlive(ClipboardState().owner) ? ClipboardState().owner : nullptr;
}
