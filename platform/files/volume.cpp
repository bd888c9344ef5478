/*
 * Finds the host entry behind a device path, and gives its attributes, its place in a listing and
 * its times in device form. Mount sets up the one shared Volume, its root folder and its records;
 * Unmount empties it again. Resolve parses a path and ResolveParts walks it from the root, one
 * open folder at a time, with Lookup choosing the host name for each component. The resulting Node
 * holds the open parent folder and the name within it, which OpenFolder, AttributesOf and the
 * tests on nodes work from. Before ranks entries by their records for both Lookup and ListFolder.
 */
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "files/volume.h"
#include "files/files.h"
#include "kernel/config.h"
#include "kernel/kernel.h"

namespace files {
namespace {

struct Volume {
  bool mounted = false;
  std::string root;  // <deviceDir>/files
  MetaStore meta;
};

Volume& VolumeState() {
  static Volume v;
  return v;
}

// Lookup's answer for one component. It has to come in fresh, since the scan treats a set exists
// as a match already found.
struct Found {
  bool exists = false;
  std::string name;
  std::u16string deviceName;
  struct stat st {};
};

// Links, sockets and devices are not shown. The callers stat without following links, so a link is
// judged as itself and not by its target.
bool Visible(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

// The device's order within one folder: entries it made, oldest first, then
// entries made on the host, by name.
bool Before(const std::string& rel, const std::string& a, const std::string& b) {
  const EntryMeta* ma = VolumeState().meta.Find(JoinRel(rel, a));
  const EntryMeta* mb = VolumeState().meta.Find(JoinRel(rel, b));
  uint64_t sa = ma ? ma->seq : 0, sb = mb ? mb->seq : 0;
  // A number of 0 means unknown and must not sort as the smallest: 2 comes before 5, and both come
  // before 0. Equal numbers fall back to the byte order of the names.
  if ((sa != 0) != (sb != 0)) return sa != 0;
  if (sa != sb) return sa < sb;
  return a < b;
}

// A listing of the folder from its start, through a descriptor of its own
// (closedir closes it); null when none can be made.
DIR* OpenListing(int folderFd) {
  int d = ::dup(folderFd);
  if (d < 0) return nullptr;
  DIR* dir = ::fdopendir(d);
  if (!dir) {
    ::close(d);
    return nullptr;
  }
  ::rewinddir(dir);  // the duplicate shares its offset with earlier listings
  return dir;
}

// Calls fn(hostName, deviceName, stat) for each entry the device can see.
template <class Fn>
void ForEachVisible(int folderFd, Fn fn) {
  DIR* dir = OpenListing(folderFd);
  // A folder that cannot be listed looks empty to the caller; no error is passed on.
  if (!dir) return;
  std::u16string deviceName;
  while (struct dirent* e = ::readdir(dir)) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    // Host names the device could not hold, such as "a:b", are passed over, so no listing shows a
    // name that a path could not reach.
    if (!Utf8ToUtf16(name, &deviceName) || !IsValidName(deviceName, PathUse::Entry)) continue;
    struct stat st;
    if (::fstatat(folderFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !Visible(st)) continue;
    fn(std::string(name), deviceName, st);
  }
  ::closedir(dir);
}

// One component: the entry of exactly that name if there is one, else the
// first in the device's order that matches without regard to case.
DWORD Lookup(int folderFd, const std::string& rel, const std::u16string& want, Found* f) {
  std::string u8;
  if (!Utf16ToUtf8(want, &u8)) return ERROR_INVALID_NAME;
  struct stat st;
  if (::fstatat(folderFd, u8.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // The exact name is taken by something the device cannot see. Reporting it as missing would
    // invite the caller to create over it.
    if (!Visible(st)) return ERROR_ACCESS_DENIED;
    f->exists = true;
    f->name = u8;
    f->deviceName = want;
    f->st = st;
    return 0;
  }
  if (errno == ENAMETOOLONG) return ERROR_FILENAME_EXCED_RANGE;
  if (errno != ENOENT) return ErrorFromErrno(errno);
  // The host lists names in no fixed order, so each match is weighed against the best so far. If
  // "notes.txt" is asked for and both "Notes.txt" (number 5) and "NOTES.TXT" (number 2) exist, the
  // second wins whichever is read first.
  ForEachVisible(folderFd, [&](const std::string& name, const std::u16string& dn,
                               const struct stat& s) {
    if (!SameName(dn, want)) return;
    if (f->exists && !Before(rel, name, f->name)) return;
    f->exists = true;
    f->name = name;
    f->deviceName = dn;
    f->st = s;
  });
  // A missing entry is still a success here: the wanted spelling is handed back for a caller that
  // goes on to create it.
  if (!f->exists) {
    f->name = u8;
    f->deviceName = want;
  }
  return 0;
}

// Copy temporaries left by a crash: nothing else can reach or remove them.
void RemoveCopyTemps(int folderFd, int depth) {
  if (depth > 64) return;
  DIR* dir = OpenListing(folderFd);
  if (!dir) return;
  // Names are gathered and the listing closed before anything is removed or entered, so the folder
  // does not change while it is being read and no listing stays open during the descent.
  std::vector<std::string> temps, folders;
  while (struct dirent* e = ::readdir(dir)) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::fstatat(folderFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Only regular files are removed; a folder whose name has the prefix is searched like the
    // others.
    if (S_ISREG(st.st_mode) && name.substr(0, kCopyTempPrefix.size()) == kCopyTempPrefix)
      temps.emplace_back(name);
    else if (S_ISDIR(st.st_mode))
      folders.emplace_back(name);
  }
  ::closedir(dir);
  for (const auto& t : temps) ::unlinkat(folderFd, t.c_str(), 0);
  for (const auto& sub : folders) {
    Fd f(::openat(folderFd, sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (f.ok()) RemoveCopyTemps(f.get(), depth + 1);
  }
}

bool MakeHostDirs(const std::string& path) {
  // Starts at 1 so that a leading '/' does not yield an empty name. "/a/b" makes "/a" and then
  // "/a/b".
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  // EEXIST also comes back when a plain file has the name, so the end result is checked to be a
  // folder.
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Days from 1970-01-01 in the Gregorian calendar. Years are counted from March, which puts the
// leap day last, and grouped into eras of 400 years or 146097 days. For 1970-01-01 the year
// becomes 1969: era 4, year 369 of it, day 306, so 584388 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

Fd& Fd::operator=(Fd&& o) noexcept {
  // Without this test, assigning an object to itself would close the descriptor and then keep its
  // number.
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.release();
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

bool Mounted() { return VolumeState().mounted; }
const std::string& RootDir() { return VolumeState().root; }
MetaStore& Meta() { return VolumeState().meta; }

// Does nothing when no record has changed. A failed write is only logged; the store stays dirty,
// so the next call tries again.
void SaveMeta() {
  if (VolumeState().meta.dirty() && !VolumeState().meta.Save())
    kern::DebugLine("files: cannot write " + VolumeState().meta.file());
}

void Mount() {
  Volume& v = VolumeState();
  // A second Mount first closes what the earlier one left open. The early returns below leave the
  // volume unmounted.
  if (v.mounted) Unmount();
  const kern::DeviceConfig& config = kern::Config();
  if (config.deviceDir.empty()) {
    kern::DebugLine("files: no device folder configured");
    return;
  }
  v.root = config.FilesRoot();
  if (!MakeHostDirs(v.root)) {
    kern::DebugLine("files: cannot make " + v.root);
    return;
  }
  std::string db = config.deviceDir + "/attributes.db";
  int bad = 0;
  switch (v.meta.Load(db, &bad)) {
    case MetaStore::LoadResult::Loaded:
    case MetaStore::LoadResult::Missing:
      break;
    case MetaStore::LoadResult::Malformed:
      // Keep the damaged file for a person to look at; the good lines stay.
      kern::DebugLine("files: " + std::to_string(bad) + " malformed line(s) in " + db +
                      ", kept as " + db + ".bad");
      // The rename has to come before the save, which would otherwise replace the damaged file.
      // The save is made here directly because loading leaves the store not dirty, and SaveMeta
      // would skip it.
      std::rename(db.c_str(), (db + ".bad").c_str());
      if (!v.meta.Save()) kern::DebugLine("files: cannot write " + db);
      break;
    case MetaStore::LoadResult::Unreadable:
      kern::DebugLine("files: cannot read " + db);
      break;
  }
  Fd root(::open(v.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // If the root cannot be opened, both steps are left out and the records stay as loaded.
  if (root.ok()) {
    RemoveCopyTemps(root.get(), 0);
    v.meta.Prune([&](const std::string& rel) {
      struct stat st;
      return ::fstatat(root.get(), rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    });
  }
  v.mounted = true;
  // Writes only if Prune dropped something.
  SaveMeta();

  // The kernel keeps hooks and closers across its boots: register once.
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    kern::OnProcessExit(40, [](DWORD pid) {
      CloseProcessFiles(pid);
      CloseProcessFinds(pid);
    });
    kern::SetCloser(kern::Kind::File, &CloseFileHandle);
  }
}

void Unmount() {
  Volume& v = VolumeState();
  // Files and finds are closed while the records still stand, so a record changed by closing is
  // still written by the save below. Clear has to follow that save, as it forgets unsaved changes.
  CloseAllFiles();
  CloseAllFinds();
  if (v.mounted) SaveMeta();
  v.meta.Clear();
  v.mounted = false;
  // A test's capacity cap ends with its device.
  SetCapacityForTest(UINT64_MAX);
  v.root.clear();
}

DWORD Resolve(std::u16string_view devicePath, Node* node) {
  ParsedPath path;
  if (DWORD err = ParseDevicePath(devicePath, PathUse::Entry, &path)) {
    *node = Node{};
    return err;
  }
  return ResolveParts(path, node);
}

// Walks all but the last component, keeping open only the folder it stands in. A missing folder on
// the way is an error, but a missing last component is not: for "\Docs\new.txt" the node gets Docs
// as its open parent, "Docs" as parentRel, the name "new.txt" and exists false.
DWORD ResolveParts(const ParsedPath& path, Node* node) {
  *node = Node{};
  if (!Mounted()) return ERROR_PATH_NOT_FOUND;
  Fd dir(::open(VolumeState().root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) return ERROR_PATH_NOT_FOUND;
  node->trailingSeparator = path.trailingSeparator;
  if (path.parts.empty()) {
    node->root = node->exists = node->folder = true;
    ::fstat(dir.get(), &node->st);
    // The root has no folder above it, so its own descriptor stands in as parent; OpenFolder
    // duplicates it for that reason.
    node->parent = std::move(dir);
    return 0;
  }
  std::string rel;
  for (size_t i = 0; i + 1 < path.parts.size(); ++i) {
    Found f;
    if (DWORD err = Lookup(dir.get(), rel, path.parts[i], &f)) return err;
    if (!f.exists || !S_ISDIR(f.st.st_mode)) return ERROR_PATH_NOT_FOUND;
    // O_NOFOLLOW makes the open fail if the name has become a link since Lookup saw a folder.
    Fd next(::openat(dir.get(), f.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.ok()) return errno == ELOOP ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
    // The path is built from the host's spelling and not from the one asked for, because records
    // are keyed by exact host names.
    rel = JoinRel(rel, f.name);
    // The move closes the folder just left.
    dir = std::move(next);
  }
  Found f;
  if (DWORD err = Lookup(dir.get(), rel, path.parts.back(), &f)) return err;
  node->parent = std::move(dir);
  node->parentRel = rel;
  node->name = f.name;
  node->deviceName = f.deviceName;
  node->exists = f.exists;
  node->folder = f.exists && S_ISDIR(f.st.st_mode);
  node->st = f.st;
  // "\Notes.txt\" names a folder that is not there.
  if (node->exists && !node->folder && node->trailingSeparator) return ERROR_PATH_NOT_FOUND;
  return 0;
}

Fd OpenFolder(const Node& node) {
  if (node.root) return Fd(::dup(node.parent.get()));
  return Fd(::openat(node.parent.get(), node.name.c_str(),
                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::vector<Listed> ListFolder(int folderFd, const std::string& rel) {
  std::vector<Listed> out;
  ForEachVisible(folderFd, [&](const std::string& name, const std::u16string& dn,
                               const struct stat& st) { out.push_back({name, dn, st}); });
  // The sort looks up two records for each comparison, with rel as the folder's own path below the
  // root.
  std::sort(out.begin(), out.end(),
            [&](const Listed& a, const Listed& b) { return Before(rel, a.name, b.name); });
  return out;
}

DWORD AttributesOf(const std::string& parentRel, std::u16string_view deviceName, bool folder,
                   bool root) {
  if (root) return FILE_ATTRIBUTE_DIRECTORY;
  std::string u8;
  Utf16ToUtf8(deviceName, &u8);
  // Records are keyed by host name; a listed entry's device name is its
  // host name decoded, so the two agree.
  const EntryMeta* m = VolumeState().meta.Find(JoinRel(parentRel, u8));
  // Stored attributes replace a file's default but are added to a folder's. A record of 1 makes a
  // file read-only without the archive bit (1, not 0x21), and a folder 0x11.
  if (!folder) return m && m->hasAttrs ? m->attrs : FILE_ATTRIBUTE_ARCHIVE;
  DWORD a = FILE_ATTRIBUTE_DIRECTORY;
  if (m && m->hasAttrs) a |= m->attrs;
  // Only a folder directly below the root counts as the card; one of the same name deeper down is
  // an ordinary folder.
  if (parentRel.empty() && SameName(deviceName, u"Storage Card")) a |= FILE_ATTRIBUTE_TEMPORARY;
  return a;
}

DWORD AttributesOf(const Node& node) {
  return AttributesOf(node.parentRel, node.deviceName, node.folder, node.root);
}

bool IsStorageCard(const Node& node) {
  return node.exists && node.folder && !node.root && node.parentRel.empty() &&
         SameName(node.deviceName, u"Storage Card");
}

bool IsReadOnly(const Node& node) {
  // Existence is tested first, since AttributesOf would give an answer for a missing name too.
  return node.exists && (AttributesOf(node) & FILE_ATTRIBUTE_READONLY) != 0;
}

DWORD ErrorFromErrno(int e) {
  switch (e) {
    // This speaks of the entry itself; ResolveParts reports a missing folder on the way as
    // ERROR_PATH_NOT_FOUND without coming here.
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_ACCESS_DENIED;  // EACCES, EPERM, EROFS, ELOOP, EXDEV, ...
  }
}

FILETIME ToFileTime(const struct timespec& ts) {
  // 100-ns intervals since 1601-01-01.
  int64_t t = (static_cast<int64_t>(ts.tv_sec) + 11644473600LL) * 10000000LL + ts.tv_nsec / 100;
  // Times before 1601 would be negative and turn into huge unsigned values, so they become 0. Unix
  // time 0 gives 116444736000000000.
  if (t < 0) t = 0;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(t));
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(t) >> 32);
  return ft;
}

// Leaves *ts untouched when it returns false.
bool PhoneTime(struct timespec* ts) {
  if (!kern::Running()) return false;
  SYSTEMTIME st;
  kern::WallClock(&st);
  int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
  // The clock's fields are taken as they stand, with no time zone applied: 1970-01-02 01:00:00
  // gives 86400 + 3600 = 90000.
  ts->tv_sec = static_cast<time_t>(days * 86400 + st.wHour * 3600 + st.wMinute * 60 + st.wSecond);
  ts->tv_nsec = static_cast<long>(st.wMilliseconds) * 1000000L;
  return true;
}

void TouchWithPhoneTime(int fd) {
  struct timespec ts;
  // With no phone running the file keeps the times the host gave it.
  if (!PhoneTime(&ts)) return;
  // The first is the access time and the second the modification time.
  struct timespec times[2] = {ts, ts};
  ::futimens(fd, times);
}

}  // namespace files
