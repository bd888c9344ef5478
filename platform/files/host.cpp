// The component's interface for the rest of the phone: host paths and the
// helpers that scripts and the device image use.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/files.h"
#include "files/volume.h"

namespace files {
namespace {

// Removes an entry and everything below it, never through a link.
bool RemoveTree(int folderFd, const std::string& name, int depth) {
  struct stat st;
  // Describes a link itself and not its target, so a link to a folder is unlinked below like a
  // file.
  if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(folderFd, name.c_str(), 0) == 0;
  // Each level keeps its folder open while it works below, so the limit bounds both the recursion
  // and the open descriptors.
  if (depth > 64) return false;
  Fd sub(::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!sub.ok()) return false;
  // Names are collected before anything is removed, because changing a folder while reading it may
  // skip entries.
  std::vector<std::string> names;
  {
    // closedir closes the descriptor it was given, and `sub` is still needed for the removals, so
    // the stream gets a duplicate.
    int d = ::dup(sub.get());
    DIR* dir = d >= 0 ? ::fdopendir(d) : nullptr;
    if (!dir) {
      if (d >= 0) ::close(d);
      return false;
    }
    while (struct dirent* e = ::readdir(dir)) {
      std::string_view n(e->d_name);
      if (n != "." && n != "..") names.emplace_back(n);
    }
    ::closedir(dir);
  }
  // Stops at the first failure; what was removed before that stays gone.
  for (const auto& n : names)
    if (!RemoveTree(sub.get(), n, depth + 1)) return false;
  return ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0;
}

// Makes each missing folder of the first `count` parts of a path.
bool MakeFolders(const ParsedPath& path, size_t count) {
  // Grows by one part per round: for \A\B\C with count 2 it names \A, then \A\B. Each folder thus
  // exists before the next one is resolved inside it.
  ParsedPath prefix;
  for (size_t i = 0; i < count; ++i) {
    prefix.parts.push_back(path.parts[i]);
    Node n;
    if (ResolveParts(prefix, &n)) return false;
    if (n.exists) {
      // A file stands where a folder is needed.
      if (!n.folder) return false;
      continue;
    }
    if (::mkdirat(n.parent.get(), n.name.c_str(), 0755) != 0) return false;
    Meta().Created(n.Rel(), false, 0);
  }
  SaveMeta();
  return true;
}

}  // namespace

bool HostPath(const std::u16string& devicePath, std::string* hostPath) {
  Node n;
  // On failure *hostPath is left unchanged.
  if (Resolve(devicePath, &n)) return false;
  *hostPath = n.root ? RootDir() : RootDir() + "/" + n.Rel();
  return true;
}

bool Exists(const std::u16string& devicePath) {
  Node n;
  return Resolve(devicePath, &n) == 0 && n.exists;
}

bool IsFolder(const std::u16string& devicePath) {
  Node n;
  return Resolve(devicePath, &n) == 0 && n.exists && n.folder;
}

bool WriteText(const std::u16string& devicePath, const std::string& utf8) {
  ParsedPath path;
  // Refusing the root also keeps parts.size() - 1 below from wrapping around.
  if (ParseDevicePath(devicePath, PathUse::Entry, &path) || path.parts.empty()) return false;
  if (!Mounted() || !MakeFolders(path, path.parts.size() - 1)) return false;
  Node n;
  if (ResolveParts(path, &n) || n.folder) return false;
  DWORD err = ReplaceAtomically(n.parent.get(), n.name, [&](int fd) -> DWORD {
    size_t done = 0;
    while (done < utf8.size()) {
      ssize_t w = ::write(fd, utf8.data() + done, utf8.size() - done);
      if (w < 0 && errno == EINTR) continue;
      // A write that makes no progress ends the loop as a full disk; ReplaceAtomically then drops
      // the temporary and the old text stays.
      if (w <= 0) return ERROR_DISK_FULL;
      done += static_cast<size_t>(w);
    }
    return 0;
  });
  if (err) return false;
  // An existing entry keeps its metadata record, and with it its attributes and place in the
  // order.
  if (!n.exists) {
    Meta().Created(n.Rel(), false, 0);
    SaveMeta();
  }
  return true;
}

bool ReadText(const std::u16string& devicePath, std::string* utf8) {
  Node n;
  if (Resolve(devicePath, &n) || !n.exists || n.folder) return false;
  Fd fd(::openat(n.parent.get(), n.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.ok()) return false;
  // Cleared only once the file is open. A read error later on returns false with the part read so
  // far still in *utf8.
  utf8->clear();
  char buf[16384];
  for (;;) {
    ssize_t r = ::read(fd.get(), buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) return true;
    utf8->append(buf, static_cast<size_t>(r));
  }
}

bool MakeDir(const std::u16string& devicePath) {
  ParsedPath path;
  if (ParseDevicePath(devicePath, PathUse::Entry, &path) || !Mounted()) return false;
  // The root has no parts, so asking for it succeeds without making anything.
  return MakeFolders(path, path.parts.size());
}

bool SetAttributes(const std::u16string& devicePath, DWORD attributes) {
  Node n;
  if (Resolve(devicePath, &n) || !n.exists || n.root) return false;
  if (n.folder) {
    // The folder bit is implied and not stored: 0x12 is kept as 0x02.
    DWORD bits = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
    Meta().SetAttributes(n.Rel(), bits != 0, bits);
  } else {
    Meta().SetAttributes(n.Rel(), true, attributes);
  }
  SaveMeta();
  return true;
}

bool Delete(const std::u16string& devicePath) {
  Node n;
  if (Resolve(devicePath, &n) || !n.exists || n.root) return false;
  bool ok = RemoveTree(n.parent.get(), n.name, 0);
  // Part of a folder may be gone even when the rest stayed.
  Meta().Prune([&](const std::string& rel) {
    struct stat st;
    std::string prefix = n.Rel();
    // Entries for which this returns true are kept. Comparing with the slash included keeps
    // "Temp/ab" out of a deletion of "Temp/a".
    if (rel != prefix && rel.compare(0, prefix.size() + 1, prefix + "/") != 0) return true;
    // Makes the path relative to the open parent folder: with parent "Temp", "Temp/a/x" becomes
    // "a/x".
    std::string below = rel.substr(n.parentRel.empty() ? 0 : n.parentRel.size() + 1);
    return ::fstatat(n.parent.get(), below.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  });
  SaveMeta();
  return ok;
}

}  // namespace files
