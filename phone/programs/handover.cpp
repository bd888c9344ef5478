// Handing over between the phone's programs: the text through the registry,
// the registered message to the running window.
#include "phone/programs/handover.h"

namespace phone::programs::handover {
namespace {

// HKCU\SOFTWARE\Microsoft\Shell\HandOver "<class>.<pid>".
constexpr const char16_t* kKey = u"SOFTWARE\\Microsoft\\Shell\\HandOver";

// The class name is cut to 47 characters, so the longest result is 47 + 1 + 10 digits + the
// terminator = 59 characters, which the callers' buffers of 80 hold. Take must build exactly the
// name ToRunning wrote, and Clear cuts the class at the same length so that its prefix still
// matches.
void ValueName(LPCWSTR cls, DWORD pid, LPWSTR name) {
  WCHAR head[64];
  lstrcpynW(head, cls, 48);
  wsprintfW(name, TEXT("%s.%u"), head, static_cast<unsigned>(pid));
}

}  // namespace

UINT Message() { return RegisterWindowMessageW(TEXT("PhoneShellHandOver")); }

BOOL ToRunning(LPCWSTR cls, LPCWSTR text) {
  HWND running = FindWindowW(cls, NULL);
  if (!running) return FALSE;
  DWORD pid = GetCurrentProcessId();
  if (text && text[0]) {
    HKEY key;
    DWORD disposition;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, NULL, 0, 0, NULL, &key, &disposition) ==
        ERROR_SUCCESS) {
      WCHAR name[80];
      ValueName(cls, pid, name);
      // The size is in bytes and includes the terminator: "abc" is stored as 8 bytes.
      RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                     static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(WCHAR)));
      RegCloseKey(key);
    }
  }
  if (!IsWindowVisible(running)) ShowWindow(running, SW_SHOW);
  SetForegroundWindow(running);
  // Posted after the value is written, so the receiver finds the text, and without waiting for the
  // receiver to handle it.
  PostMessageW(running, Message(), pid, 0);
  return TRUE;
}

BOOL Take(LPCWSTR cls, WPARAM senderPid, LPWSTR buffer, int size) {
  if (size < 1) return FALSE;
  buffer[0] = 0;
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, 0, &key) != ERROR_SUCCESS) return FALSE;
  WCHAR name[80];
  ValueName(cls, static_cast<DWORD>(senderPid), name);
  DWORD type = 0;
  // One character is held back for the terminator added below: a size of 1024 reads at most 2046
  // bytes, and the zero then lands at index 1023 at the latest.
  DWORD bytes = static_cast<DWORD>((size - 1) * sizeof(WCHAR));
  LONG r = RegQueryValueExW(key, name, NULL, &type, reinterpret_cast<LPBYTE>(buffer), &bytes);
  BOOL ok = r == ERROR_SUCCESS && type == REG_SZ;
  if (ok) {
    buffer[bytes / sizeof(WCHAR)] = 0;
  } else {
    buffer[0] = 0;
  }
  // A value too long for the buffer, or of another type, is removed as well, though the caller
  // gets FALSE.
  if (r == ERROR_SUCCESS || r == ERROR_MORE_DATA) RegDeleteValueW(key, name);
  RegCloseKey(key);
  return ok;
}

void Clear(LPCWSTR cls) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, 0, &key) != ERROR_SUCCESS) return;
  WCHAR prefix[64];
  lstrcpynW(prefix, cls, 48);
  // With the dot in the prefix, class "Ab" does not match a value of class "Abc".
  lstrcatW(prefix, TEXT("."));
  int prefixLen = lstrlenW(prefix);
  DWORD index = 0;
  for (;;) {
    WCHAR name[128];
    DWORD chars = 128;
    if (RegEnumValueW(key, index, name, &chars, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
    if (_wcsnicmp(name, prefix, prefixLen) == 0)
      RegDeleteValueW(key, name);  // the next value moves into this index
    else
      ++index;
  }
  RegCloseKey(key);
}

}  // namespace phone::programs::handover
