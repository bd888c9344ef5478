// The Reg* calls. An open key is a handle of kind RegKey owned by the
// calling process (counted, closed when the process ends); it holds its
// key's record, so a key deleted while open fails with ERROR_KEY_DELETED.
#include <cstring>
#include <memory>
#include <unordered_map>

#include "kernel/kernel.h"
#include "registry/registry.h"
#include "registry/store.h"

namespace registry {
namespace {

// The kernel's handle table keeps a raw pointer to this record, so it lives on the heap at a fixed
// address, owned by Handles::open.
struct OpenKey {
  std::shared_ptr<Key> key;
};

struct Handles {
  std::unordered_map<HANDLE, std::unique_ptr<OpenKey>> open;
  size_t sweepAt = 64;
  bool exitHook = false;
};

Handles& KeyHandles() {
  static Handles h;
  return h;
}

bool CloseKeyHandle(HANDLE h) {
  if (!kern::Get<OpenKey>(h, kern::Kind::RegKey)) return false;
  // The kernel entry goes first, so that it does not point at a freed record. A handle of another
  // kind, or one already closed, fails above.
  kern::FreeHandle(h);
  KeyHandles().open.erase(h);
  return true;
}

// Records of handles the kernel dropped at its shutdown.
void Sweep() {
  Handles& hs = KeyHandles();
  for (auto it = hs.open.begin(); it != hs.open.end();) {
    // Comparing the pointers also catches a handle value that now stands for another record.
    if (kern::Get<OpenKey>(it->first, kern::Kind::RegKey) != it->second.get())
      it = hs.open.erase(it);
    else
      ++it;
  }
  // Doubling keeps sweeps rare against openings: 100 records left put the next sweep at 200, while
  // 10 left put it at the floor of 64.
  hs.sweepAt = std::max<size_t>(64, hs.open.size() * 2);
}

HKEY NewKeyHandle(std::shared_ptr<Key> key) {
  Handles& hs = KeyHandles();
  // The exit hook is registered once, on first use, and is in place before the first key handle
  // exists.
  if (!hs.exitHook) {
    hs.exitHook = true;
    kern::OnProcessExit(40, [](DWORD pid) {
      for (HANDLE h : kern::HandlesOf(pid, kern::Kind::RegKey)) CloseKeyHandle(h);
    });
  }
  if (hs.open.size() >= hs.sweepAt) Sweep();
  auto record = std::make_unique<OpenKey>();
  record->key = std::move(key);
  // The owner is the calling process, so its exit hook finds the handle. On a host thread the
  // owner is 0, and no process's end closes it.
  HANDLE h = kern::NewHandle(kern::Kind::RegKey, record.get(), kern::CurrentProcess());
  if (!h) return nullptr;
  // Assignment also replaces a stale record left under the same handle value.
  hs.open[h] = std::move(record);
  return static_cast<HKEY>(h);
}

LONG Resolve(HKEY h, std::shared_ptr<Key>* out) {
  // Predefined keys are tried first, as they have no OpenKey record. The shared reference in *out
  // keeps the key in memory while the caller works on it.
  if (std::shared_ptr<Key> root = RootKey(h)) {
    *out = std::move(root);
    return ERROR_SUCCESS;
  }
  OpenKey* o = kern::Get<OpenKey>(h, kern::Kind::RegKey);
  if (!o) return ERROR_INVALID_HANDLE;
  if (o->key->deleted) return ERROR_KEY_DELETED;
  *out = o->key;
  return ERROR_SUCCESS;
}

// A failure is also stored as the last error; success leaves the earlier error in place.
LONG Result(LONG rc) {
  if (rc != ERROR_SUCCESS) kern::SetError(static_cast<DWORD>(rc));
  return rc;
}

// A null name reads as an empty one. The view points into the caller's string and holds only as
// long as that does.
std::u16string_view Name(LPCWSTR s) {
  if (!s) return {};
  size_t n = 0;
  while (s[n]) ++n;
  return {s, n};
}

// The size rules of RegQueryValueExW and RegEnumValueW. As on CE, a buffer
// that is too small gets the value's first bytes.
LONG Deliver(const Value& v, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  if (type) *type = v.type;
  DWORD need = static_cast<DWORD>(v.data.size());
  if (!size) return ERROR_SUCCESS;
  if (!data) {
    *size = need;
    return ERROR_SUCCESS;
  }
  // Read before *size is overwritten with the full length. For a 10-byte value and room for 4, the
  // caller gets 4 bytes, *size 10 and ERROR_MORE_DATA, and can retry with enough room.
  DWORD room = *size;
  *size = need;
  if (room < need) {
    if (room) std::memcpy(data, v.data.data(), room);
    return ERROR_MORE_DATA;
  }
  // An empty value may have a null data pointer, which memcpy must not get even for zero bytes.
  if (need) std::memcpy(data, v.data.data(), need);
  return ERROR_SUCCESS;
}

// A name into a buffer of *chars characters, terminator included.
bool PutName(const std::u16string& name, LPWSTR buf, LPDWORD chars) {
  // The name `Run` needs *chars of at least 4 and gets 3 back, the terminator not counted. On
  // failure the buffer and *chars stay as they were.
  if (*chars <= name.size()) return false;
  std::memcpy(buf, name.data(), name.size() * sizeof(WCHAR));
  buf[name.size()] = 0;
  *chars = static_cast<DWORD>(name.size());
  return true;
}

}  // namespace

void CloseAllKeys() {
  Handles& hs = KeyHandles();
  for (auto& [h, record] : hs.open) kern::FreeHandle(h);
  hs.open.clear();
}

// Leaves out records whose handle the kernel has dropped; those wait for the next Sweep.
int OpenKeyCount() {
  int n = 0;
  for (auto& [h, record] : KeyHandles().open)
    if (kern::Get<OpenKey>(h, kern::Kind::RegKey) == record.get()) ++n;
  return n;
}

}  // namespace registry

using registry::Key;

LONG WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  kern::Tick();
  if (!result) return registry::Result(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  std::shared_ptr<Key> base, found;
  // Each step runs only if the one before succeeded. *result was cleared first, so a failed open
  // leaves the caller a null handle.
  LONG rc = registry::Resolve(key, &base);
  if (rc == ERROR_SUCCESS) rc = registry::Open(base, registry::Name(subKey), &found);
  if (rc == ERROR_SUCCESS && !(*result = registry::NewKeyHandle(found))) rc = ERROR_NOT_ENOUGH_MEMORY;
  return registry::Result(rc);
}

LONG WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM,
                            LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
  kern::Tick();
  if (!result) return registry::Result(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  std::shared_ptr<Key> base, made;
  bool created = false;
  LONG rc = registry::Resolve(key, &base);
  if (rc == ERROR_SUCCESS) rc = registry::Create(base, registry::Name(subKey), &made, &created);
  if (rc == ERROR_SUCCESS && !(*result = registry::NewKeyHandle(made))) rc = ERROR_NOT_ENOUGH_MEMORY;
  if (rc == ERROR_SUCCESS && disposition)
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return registry::Result(rc);
}

LONG WINAPI RegCloseKey(HKEY key) {
  kern::Tick();
  if (registry::RootKey(key)) return ERROR_SUCCESS;  // the predefined keys stay open
  // The key's `deleted` mark is not checked here, so the handle of a deleted key can still be
  // closed. A second close gives ERROR_INVALID_HANDLE.
  return registry::Result(registry::CloseKeyHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}

LONG WINAPI RegFlushKey(HKEY key) {
  kern::Tick();
  std::shared_ptr<Key> k;
  LONG rc = registry::Resolve(key, &k);
  if (rc == ERROR_SUCCESS) rc = registry::Flush();
  return registry::Result(rc);
}

LONG WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  kern::Tick();
  // Name would turn null into an empty name, and Remove could not tell it from one given on
  // purpose.
  if (!subKey) return registry::Result(ERROR_INVALID_PARAMETER);
  std::shared_ptr<Key> base;
  LONG rc = registry::Resolve(key, &base);
  if (rc == ERROR_SUCCESS) rc = registry::Remove(base, registry::Name(subKey));
  return registry::Result(rc);
}

LONG WINAPI RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data,
                             LPDWORD size) {
  kern::Tick();
  std::shared_ptr<Key> k;
  LONG rc = registry::Resolve(key, &k);
  if (rc != ERROR_SUCCESS) return registry::Result(rc);
  registry::Value* v = k->FindValue(registry::Name(name));
  if (!v) return registry::Result(ERROR_FILE_NOT_FOUND);
  return registry::Result(registry::Deliver(*v, type, data, size));
}

LONG WINAPI RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data,
                           DWORD size) {
  kern::Tick();
  if (!data && size) return registry::Result(ERROR_INVALID_PARAMETER);
  std::shared_ptr<Key> k;
  LONG rc = registry::Resolve(key, &k);
  if (rc == ERROR_SUCCESS) rc = registry::Set(k.get(), registry::Name(name), type, data, size);
  return registry::Result(rc);
}

LONG WINAPI RegDeleteValueW(HKEY key, LPCWSTR name) {
  kern::Tick();
  std::shared_ptr<Key> k;
  LONG rc = registry::Resolve(key, &k);
  if (rc == ERROR_SUCCESS) rc = registry::Unset(k.get(), registry::Name(name));
  return registry::Result(rc);
}

LONG WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD,
                          LPDWORD type, LPBYTE data, LPDWORD size) {
  kern::Tick();
  std::shared_ptr<Key> k;
  LONG rc = registry::Resolve(key, &k);
  if (rc != ERROR_SUCCESS) return registry::Result(rc);
  // Deliver refuses data without size too, but by then the name would already be written.
  if (!name || !nameChars || (data && !size)) return registry::Result(ERROR_INVALID_PARAMETER);
  if (index >= k->values.size()) return registry::Result(ERROR_NO_MORE_ITEMS);
  const registry::Value& v = k->values[index];
  // If the name does not fit, neither type nor data is written. If only the data is too large, the
  // name is already in place when ERROR_MORE_DATA comes back.
  if (!registry::PutName(v.name, name, nameChars)) return registry::Result(ERROR_MORE_DATA);
  return registry::Result(registry::Deliver(v, type, data, size));
}

LONG WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD,
                          LPWSTR keyClass, LPDWORD classChars, PFILETIME lastWrite) {
  kern::Tick();
  std::shared_ptr<Key> k;
  LONG rc = registry::Resolve(key, &k);
  if (rc != ERROR_SUCCESS) return registry::Result(rc);
  if (!name || !nameChars) return registry::Result(ERROR_INVALID_PARAMETER);
  if (index >= k->subkeys.size()) return registry::Result(ERROR_NO_MORE_ITEMS);
  if (!registry::PutName(k->subkeys[index]->name, name, nameChars))
    return registry::Result(ERROR_MORE_DATA);
  if (keyClass && classChars && *classChars) keyClass[0] = 0;  // keys have no class
  if (classChars) *classChars = 0;
  if (lastWrite) *lastWrite = FILETIME{};
  return ERROR_SUCCESS;
}

LONG WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classChars, LPDWORD,
                             LPDWORD subKeys, LPDWORD maxSubKeyLen, LPDWORD maxClassLen,
                             LPDWORD values, LPDWORD maxValueNameLen, LPDWORD maxValueLen,
                             LPDWORD securityDescriptor, PFILETIME lastWrite) {
  kern::Tick();
  std::shared_ptr<Key> k;
  LONG rc = registry::Resolve(key, &k);
  if (rc != ERROR_SUCCESS) return registry::Result(rc);
  size_t maxSub = 0, maxName = 0, maxData = 0;
  // Name lengths are in characters without the terminator, so a longest name of 7 needs a buffer
  // of 8; the data maximum is in bytes. A key with no subkeys or values gives zeros.
  for (const auto& s : k->subkeys) maxSub = std::max(maxSub, s->name.size());
  for (const registry::Value& v : k->values) {
    maxName = std::max(maxName, v.name.size());
    maxData = std::max(maxData, v.data.size());
  }
  if (keyClass && classChars && *classChars) keyClass[0] = 0;
  if (classChars) *classChars = 0;
  if (subKeys) *subKeys = static_cast<DWORD>(k->subkeys.size());
  if (maxSubKeyLen) *maxSubKeyLen = static_cast<DWORD>(maxSub);
  if (maxClassLen) *maxClassLen = 0;
  if (values) *values = static_cast<DWORD>(k->values.size());
  if (maxValueNameLen) *maxValueNameLen = static_cast<DWORD>(maxName);
  if (maxValueLen) *maxValueLen = static_cast<DWORD>(maxData);
  // No security descriptor or write time is reported, but the outputs are still set, so the caller
  // reads zeros and not stale memory.
  if (securityDescriptor) *securityDescriptor = 0;
  if (lastWrite) *lastWrite = FILETIME{};
  return ERROR_SUCCESS;
}
