// The live registry: its tree, its file (written whole after every change,
// atomically), the change hooks and the host-side helpers.
#include "registry/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kernel/config.h"
#include "kernel/kernel.h"
#include "registry/regfile.h"
#include "registry/store.h"

namespace registry {
namespace {

// `dirty` means the tree has changes the file lacks. `batch` counts live Batch objects and holds
// back writes while above zero. An empty `file` means the registry lives in memory only.
struct State {
  Tree tree;
  std::string file;
  bool dirty = false;
  int batch = 0;
  bool crashBeforeRename = false;
  std::vector<ChangeHook> hooks;
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
State& RegistryState() {
  static State state;
  return state;
}

// Reads errno, so it has to be called before a cleanup call such as close or unlink can overwrite
// it.
std::string Reason(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// write may take only part of the text, so the loop carries on from where it stopped. A signal
// that interrupts it before anything is written is just retried.
bool WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// The new file is written beside the old one, synced, then renamed over it:
// a crash leaves either the old file or the new one, never a torn one.
bool WriteAtomically(const std::string& path, const std::string& text, std::string* error) {
  std::string tmp = path + ".tmp";
  // Whatever stands at the temporary name (a stale file, or a link planted
  // there) is removed, and the new file is made exclusively without
  // following links, so the write can never land outside the device folder.
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = Reason("cannot create", tmp);
    return false;
  }
  // The data is synced before the rename. Otherwise a power loss could leave the new name pointing
  // at contents that never reached the disk.
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) {
    *error = Reason("cannot write", tmp);
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  ::close(fd);
  // Leaves the finished temporary file behind, as a real crash at this point would; Load removes
  // it.
  if (RegistryState().crashBeforeRename) {
    *error = "simulated crash before renaming " + tmp;
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    *error = Reason("cannot replace", path);
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename itself is durable once the folder is synced.
  std::string dir = path.substr(0, path.find_last_of('/') == std::string::npos
                                       ? 0
                                       : path.find_last_of('/'));
  // A path without a slash gives an empty folder name, meaning the current folder. Failure here is
  // not reported, as the new file is already in place.
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// A file that does not exist is a success with *missing set, so a caller can tell a first start
// from a read error. Bytes are appended to what `bytes` holds.
bool ReadFile(const std::string& path, std::string* bytes, bool* missing, std::string* error) {
  *missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      *missing = true;
      return true;
    }
    *error = Reason("cannot open", path);
    return false;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = Reason("cannot read", path);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

// Writes out a change; a failure is reported on the debug output and the
// change stays pending, to be written with the next one.
void WriteOut() {
  // Without a file there is nothing to keep up to date, so the change counts as settled.
  State& s = RegistryState();
  if (s.file.empty()) {
    s.dirty = false;
    return;
  }
  std::string error;
  if (WriteAtomically(s.file, WriteRegFile(s.tree), &error))
    s.dirty = false;
  else
    kern::DebugLine("registry: " + error);
}

// Every mutation ends here, after the tree is updated. Outside a batch the file is written before
// the hooks run; inside one the hooks still run at once, and the write waits for the outermost
// Batch to end. A failed write does not stop the hooks.
void Changed(int root, const std::u16string& path, std::u16string_view valueName) {
  State& s = RegistryState();
  s.dirty = true;
  if (s.batch == 0) WriteOut();
  std::vector<ChangeHook> hooks = s.hooks;  // a hook may add hooks
  std::u16string name(valueName);
  for (const ChangeHook& h : hooks) h(RootHandle(root), path, name);
}

void ReplaceTree(Tree tree) {
  RegistryState().tree.MarkAllDeleted();  // open handles see ERROR_KEY_DELETED
  RegistryState().tree = std::move(tree);
}

// The size test comes first, so memcmp never runs past either buffer and is not called for empty
// data, whose pointer may be null.
bool SameData(const Value& v, DWORD type, const uint8_t* data, size_t size) {
  return v.type == type && v.data.size() == size &&
         (size == 0 || std::memcmp(v.data.data(), data, size) == 0);
}

}  // namespace

// ---------------------------------------------------------------- store

Tree& Live() { return RegistryState().tree; }

std::shared_ptr<Key> RootKey(HKEY key) {
  int r = RootOfHandle(key);
  return r < 0 ? nullptr : RegistryState().tree.roots[r];
}

// If the path splits into no names, the result is `base` itself. On failure *out is left alone.
LONG Open(const std::shared_ptr<Key>& base, std::u16string_view path, std::shared_ptr<Key>* out) {
  std::vector<std::u16string_view> names;
  if (!SplitPath(path, &names)) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<Key> k = base;
  for (std::u16string_view n : names) {
    k = k->FindSubkey(n);
    if (!k) return ERROR_FILE_NOT_FOUND;
  }
  *out = std::move(k);
  return ERROR_SUCCESS;
}

// Makes all missing keys along the path but reports one change, for the deepest. If A exists,
// creating A\B\C adds two keys and calls Changed once, with the path of C.
LONG Create(const std::shared_ptr<Key>& base, std::u16string_view path, std::shared_ptr<Key>* out,
            bool* created) {
  std::vector<std::u16string_view> names;
  if (!SplitPath(path, &names)) return ERROR_INVALID_PARAMETER;
  // Checked before the first key is made, so a path that is too deep leaves no half-built branch.
  if (base->Depth() + names.size() > kMaxDepth) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<Key> k = base;
  *created = false;
  for (std::u16string_view n : names) {
    std::shared_ptr<Key> sub = k->FindSubkey(n);
    if (!sub) {
      sub = std::make_shared<Key>();
      sub->name = n;
      sub->root = k->root;
      sub->parent = k.get();
      k->AddSubkey(sub);
      *created = true;
    }
    k = std::move(sub);
  }
  *out = k;
  if (*created) Changed(k->root, PathOf(k.get()), {});
  return ERROR_SUCCESS;
}

LONG Set(Key* key, std::u16string_view name, DWORD type, const uint8_t* data, size_t size) {
  if (name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  if (Value* v = key->FindValue(name)) {
    // Storing what is already there is no change: no write and no hook call.
    if (SameData(*v, type, data, size)) return ERROR_SUCCESS;
    v->type = type;
    v->data.assign(data, data + size);
  } else {
    Value nv;
    nv.name = name;
    nv.type = type;
    nv.data.assign(data, data + size);
    key->AddValue(std::move(nv));
  }
  Changed(key->root, PathOf(key), name);
  return ERROR_SUCCESS;
}

LONG Unset(Key* key, std::u16string_view name) {
  Value* v = key->FindValue(name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  // Copied because EraseValue removes the value that holds it. The hooks get the stored spelling,
  // which may differ from the one passed in.
  std::u16string stored = v->name;
  key->EraseValue(v);
  Changed(key->root, PathOf(key), stored);
  return ERROR_SUCCESS;
}

LONG Remove(const std::shared_ptr<Key>& base, std::u16string_view path) {
  std::vector<std::u16string_view> names;
  if (!SplitPath(path, &names)) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<Key> victim = base;
  for (std::u16string_view n : names) {
    victim = victim->FindSubkey(n);
    if (!victim) return ERROR_FILE_NOT_FOUND;
  }
  Key* parent = victim->parent;
  if (!parent) return ERROR_ACCESS_DENIED;  // a root
  int root = victim->root;
  // The path and root are taken while the key is still linked to its parents. `victim` is a shared
  // pointer, so the key outlives its removal from the parent and can still be marked deleted.
  std::u16string where = PathOf(victim.get());
  parent->EraseSubkey(victim.get());
  victim->MarkDeleted();
  Changed(root, where, {});
  return ERROR_SUCCESS;
}

LONG Flush() {
  if (!RegistryState().dirty || RegistryState().file.empty()) return ERROR_SUCCESS;
  WriteOut();
  // WriteOut returns nothing; a flag that is still set is how its failure shows.
  return RegistryState().dirty ? ERROR_CANTWRITE : ERROR_SUCCESS;
}

// ---------------------------------------------------------------- interface

bool Load(const std::string& file, std::string* error) {
  // Parses into a separate tree, so a file that fails halfway leaves none of its keys in the live
  // one. A missing file loads as an empty registry, and its name is kept for later writes.
  State& s = RegistryState();
  // A temporary left by a write that was cut short is of no use: the file
  // itself is the old or the new registry, whole.
  ::unlink((file + ".tmp").c_str());
  std::string bytes, why;
  bool missing = false;
  Tree fresh;
  bool ok = ReadFile(file, &bytes, &missing, &why) && (missing || ParseRegFile(bytes, &fresh, &why));
  if (!ok) {
    // Refused: nothing of it is used and nothing is ever written over it.
    ReplaceTree(Tree());
    s.file.clear();
    s.dirty = false;
    if (error) *error = why;
    return false;
  }
  ReplaceTree(std::move(fresh));
  s.file = file;
  s.dirty = false;
  return true;
}

bool LoadDeviceRegistry(std::string* error) { return Load(kern::Config().RegistryFile(), error); }

// Keeps the tree as it is. With no file name, later changes stay in memory.
void UseMemoryOnly() {
  RegistryState().file.clear();
  RegistryState().dirty = false;
}

// Writes even when nothing is pending. Unlike WriteOut, it hands the reason for a failure to the
// caller, who may pass null for it.
bool Save(std::string* error) {
  State& s = RegistryState();
  if (s.file.empty()) return true;
  std::string why;
  if (!WriteAtomically(s.file, WriteRegFile(s.tree), &why)) {
    if (error) *error = why;
    return false;
  }
  s.dirty = false;
  return true;
}

// No Batch may be alive across this call: the count restarts at 0, and its destructor would then
// take it to -1.
void Reset() {
  CloseAllKeys();
  State& s = RegistryState();
  ReplaceTree(Tree());
  s.file.clear();
  s.dirty = false;
  s.batch = 0;
  s.crashBeforeRename = false;
  s.hooks.clear();
}

const std::string& File() { return RegistryState().file; }

void OnChange(ChangeHook hook) { RegistryState().hooks.push_back(std::move(hook)); }

Batch::Batch() { ++RegistryState().batch; }

// Batches nest, and only the last one to end writes. If nothing changed, no write happens.
Batch::~Batch() {
  if (--RegistryState().batch == 0 && RegistryState().dirty) WriteOut();
}

void SetCrashBeforeRenameForTest(bool crash) { RegistryState().crashBeforeRename = crash; }

// ---------------------------------------------------------------- host side

HKEY RootByName(const std::u16string& name) {
  int r = RootIndexByName(name);
  return r < 0 ? nullptr : RootHandle(r);
}

bool SplitRootPath(const std::u16string& full, HKEY* root, std::u16string* path) {
  // Without a backslash `cut` is npos, so the substring is the whole name and the path stays
  // empty.
  size_t cut = full.find(u'\\');
  HKEY r = RootByName(full.substr(0, cut));
  if (!r) return false;
  *root = r;
  *path = cut == std::u16string::npos ? std::u16string() : full.substr(cut + 1);
  return true;
}

LONG SetValue(HKEY root, const std::u16string& path, const std::u16string& name, DWORD type,
              const std::vector<uint8_t>& data) {
  std::shared_ptr<Key> base = RootKey(root), key;
  if (!base) return ERROR_INVALID_HANDLE;
  // The result is fixed before this object is destroyed, so a failed write does not show in it;
  // the change stays pending instead. For a new key the hooks run twice, for the key and then for
  // its value.
  Batch one;  // the new key and its value are written once
  bool created;
  LONG rc = Create(base, path, &key, &created);
  return rc != ERROR_SUCCESS ? rc : Set(key.get(), name, type, data.data(), data.size());
}

LONG GetValue(HKEY root, const std::u16string& path, const std::u16string& name, DWORD* type,
              std::vector<uint8_t>* data) {
  std::shared_ptr<Key> base = RootKey(root), key;
  if (!base) return ERROR_INVALID_HANDLE;
  LONG rc = Open(base, path, &key);
  if (rc != ERROR_SUCCESS) return rc;
  Value* v = key->FindValue(name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  // Either output may be null, so a caller can ask for just the type, just the data or mere
  // existence.
  if (type) *type = v->type;
  if (data) *data = v->data;
  return ERROR_SUCCESS;
}

LONG DeleteValue(HKEY root, const std::u16string& path, const std::u16string& name) {
  std::shared_ptr<Key> base = RootKey(root), key;
  if (!base) return ERROR_INVALID_HANDLE;
  LONG rc = Open(base, path, &key);
  return rc != ERROR_SUCCESS ? rc : Unset(key.get(), name);
}

LONG DeleteKey(HKEY root, const std::u16string& path) {
  std::shared_ptr<Key> base = RootKey(root);
  if (!base) return ERROR_INVALID_HANDLE;
  return Remove(base, path);
}

bool KeyExists(HKEY root, const std::u16string& path) {
  std::shared_ptr<Key> base = RootKey(root), key;
  return base && Open(base, path, &key) == ERROR_SUCCESS;
}

// UTF-16 with the low byte first, plus one terminator: "Hi" gives 48 00 69 00 00 00. That is the
// form PlainString expects, so text without control characters or unpaired surrogates is written
// as a quoted string.
std::vector<uint8_t> StringBytes(const std::u16string& text) {
  std::vector<uint8_t> out((text.size() + 1) * 2, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    out[2 * i] = static_cast<uint8_t>(text[i]);
    out[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  return out;
}

// Low byte first whatever the host's byte order: 0x1f gives 1f 00 00 00.
std::vector<uint8_t> DwordBytes(DWORD v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

}  // namespace registry
