// The clipboard: one for the phone, opened by one thread at a time. Data
// handed to it is copied into the clipboard's own memory and the caller's
// block is freed (it belongs to the clipboard from SetClipboardData on), so
// what is on the clipboard outlives the process that put it there.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "shell/internal.h"
#include "shell/shell.h"

namespace shell {
namespace {

constexpr size_t kMaxUnsizedText = 1 << 20;  // characters read from a block LocalSize does not know

struct Clipboard {
  DWORD openBy = 0;  // thread
  HWND openWindow = nullptr;
  HWND owner = nullptr;  // the window that last emptied it
  // format -> bytes; text formats keep their terminating zero.
  std::map<UINT, std::vector<char>> data;
};
Clipboard& C() {
  static Clipboard c;
  return c;
}

bool OpenedByCaller() {
  if (C().openBy && C().openBy == kern::CurrentThread()) return true;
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

void ResetClipboard() { C() = Clipboard(); }

void ClipboardThreadGone(DWORD tid) {
  if (C().openBy == tid) {
    C().openBy = 0;
    C().openWindow = nullptr;
  }
}

std::u16string ClipboardText() {
  auto it = C().data.find(CF_UNICODETEXT);
  if (it == C().data.end() || it->second.size() < 2) return std::u16string();
  std::u16string text(it->second.size() / 2 - 1, u'\0');
  std::memcpy(text.data(), it->second.data(), text.size() * 2);
  return text;
}

}  // namespace shell

using namespace shell;

BOOL WINAPI OpenClipboard(HWND owner) {
  kern::Tick();
  EnsureBoot();
  DWORD me = kern::CurrentThread();
  if (C().openBy && C().openBy != me && kern::ThreadAlive(C().openBy)) {
    kern::SetError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  C().openBy = me;
  C().openWindow = owner;
  return TRUE;
}

BOOL WINAPI CloseClipboard(void) {
  kern::Tick();
  EnsureBoot();
  if (!OpenedByCaller()) return FALSE;
  C().openBy = 0;
  C().openWindow = nullptr;
  return TRUE;
}

BOOL WINAPI EmptyClipboard(void) {
  kern::Tick();
  EnsureBoot();
  if (!OpenedByCaller()) return FALSE;
  C().data.clear();
  C().owner = C().openWindow;
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
  kern::Tick();
  EnsureBoot();
  if (!OpenedByCaller()) return nullptr;
  if (format == 0) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!data) {
    // Rendering on request is not offered: the format is simply not there.
    C().data.erase(format);
    return nullptr;
  }
  C().data[format] = BytesOf(format, data);
  LocalFree(data);  // the clipboard's now; a block LocalAlloc does not know is left alone
  return static_cast<HANDLE>(C().data[format].data());
}

HANDLE WINAPI GetClipboardData(UINT format) {
  kern::Tick();
  EnsureBoot();
  if (!OpenedByCaller()) return nullptr;
  auto it = C().data.find(format);
  if (it == C().data.end() || it->second.empty()) return nullptr;
  return static_cast<HANDLE>(it->second.data());
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  kern::Tick();
  EnsureBoot();
  return C().data.count(format) ? TRUE : FALSE;
}

int WINAPI CountClipboardFormats(void) {
  kern::Tick();
  EnsureBoot();
  return static_cast<int>(C().data.size());
}

HWND WINAPI GetClipboardOwner(void) {
  kern::Tick();
  EnsureBoot();
  return WindowAlive(C().owner) ? C().owner : nullptr;
}
