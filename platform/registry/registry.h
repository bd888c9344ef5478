// The registry's interface inside the phone: loading and saving the device's
// registry file, change notification, the dump of the script command
// `dump reg`, and host-side access by root + path + name for the script
// runner and the device image. Host-side calls are made while the phone is
// not running (between kern::RunFor calls) or through kern::Post.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace registry {

// Replaces the registry with the file's contents (a missing file is an empty
// registry) and writes every later change to it. A malformed file is
// refused: *error is "line N: reason", the registry is left empty and in
// memory only, and the file is never overwritten.
bool Load(const std::string& file, std::string* error);
// Load(kern::Config().RegistryFile()).
bool LoadDeviceRegistry(std::string* error);
// Stops writing to a file; the contents stay (unit tests start this way).
void UseMemoryOnly();
// Writes the whole registry to its file now (true with no file).
bool Save(std::string* error);
// Forgets everything: keys, the file, the change hooks; open key handles
// are closed.
void Reset();
// The file the registry is written to ("" when in memory only).
const std::string& File();

// Called after every change, on the side that made it (a phone thread or
// the host). keyPath is below the root, without a leading backslash, in the
// case the keys were made with. valueName is the value set or deleted; for
// a key made or deleted it is empty (as for the default value). Setting a
// value to what it already holds is no change. Hooks may read the registry.
using ChangeHook = std::function<void(HKEY root, const std::u16string& keyPath,
                                      const std::u16string& valueName)>;
void OnChange(ChangeHook hook);

// Host side: changes made while a Batch lives are written once, when the
// last Batch ends (the device image loads many values at a time).
class Batch {
 public:
  Batch();
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
};

// JSON of the whole registry, roots then keys in order, for `dump reg`:
//   {"HKEY_LOCAL_MACHINE\\Software\\X": {"Name": {"type": "REG_DWORD",
//    "data": 31}, ...}, ...}
// REG_SZ / REG_EXPAND_SZ data are strings, REG_MULTI_SZ lists of strings,
// REG_DWORD numbers; anything else (or a string that is not well formed)
// is given as "hex": "0a0b..".
std::string DumpJson();

// ---------------------------------------------------------------- host side
// Win32 result codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ...). A path is
// below the root, as RegOpenKeyExW takes it.
HKEY RootByName(const std::u16string& name);  // "HKEY_LOCAL_MACHINE" or "HKLM"; null if unknown
// Splits "HKLM\\Software\\X" into its root and path; false for an unknown root.
bool SplitRootPath(const std::u16string& full, HKEY* root, std::u16string* path);
LONG SetValue(HKEY root, const std::u16string& path, const std::u16string& name, DWORD type,
              const std::vector<uint8_t>& data);  // makes the key when needed
LONG GetValue(HKEY root, const std::u16string& path, const std::u16string& name, DWORD* type,
              std::vector<uint8_t>* data);
LONG DeleteValue(HKEY root, const std::u16string& path, const std::u16string& name);
LONG DeleteKey(HKEY root, const std::u16string& path);  // with its subkeys
bool KeyExists(HKEY root, const std::u16string& path);
// The bytes of a REG_SZ (with its terminator) and of a REG_DWORD.
std::vector<uint8_t> StringBytes(const std::u16string& text);
std::vector<uint8_t> DwordBytes(DWORD value);

// Live key handles (of every process), for tests.
int OpenKeyCount();

// Test hook: Save writes and syncs the new file, then stops short of the
// rename, as a crash there would.
void SetCrashBeforeRenameForTest(bool crash);

}  // namespace registry
