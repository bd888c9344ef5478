// Making, removing, copying and moving entries: CreateDirectoryW,
// RemoveDirectoryW, DeleteFileW, CopyFileW, MoveFileW.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "files/files.h"
#include "files/volume.h"
#include "kernel/kernel.h"

namespace files {
namespace {

// Number of bytes after which CopyData pretends the disk is full; negative turns this off.
long long g_failAfter = -1;
std::function<void(uint64_t)> g_progress;

// Compares device and inode, so two spellings of one path count as the same entry. Both must
// exist, since an entry that does not has no identity to compare.
bool SameEntry(const Node& a, const Node& b) {
  return a.exists && b.exists && a.st.st_dev == b.st.st_dev && a.st.st_ino == b.st.st_ino;
}

DWORD CopyData(int from, int to) {
  // One buffer serves all calls, so two copies must not run at the same time.
  static char buf[64 * 1024];
  uint64_t total = 0;
  for (;;) {
    ssize_t n = ::read(from, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorFromErrno(errno);
    if (n == 0) return 0;
    size_t len = static_cast<size_t>(n);
    bool full = false;
    // With a limit of 100000, the first 65536 bytes pass, a full second piece is cut to 34464 and
    // the copy then fails. A file of exactly the limit still succeeds.
    if (g_failAfter >= 0 && total + len > static_cast<uint64_t>(g_failAfter)) {
      len = static_cast<size_t>(static_cast<uint64_t>(g_failAfter) - total);
      full = true;
    }
    size_t done = 0;
    while (done < len) {
      ssize_t w = ::write(to, buf + done, len - done);
      if (w < 0 && errno == EINTR) continue;
      // A write that returns 0 counts as a full disk; otherwise the loop would never end.
      if (w <= 0) return w < 0 ? ErrorFromErrno(errno) : ERROR_DISK_FULL;
      done += static_cast<size_t>(w);
    }
    total += len;
    if (full) return ERROR_DISK_FULL;
    if (g_progress) g_progress(total);
  }
}

int RenameNoReplace(int fromFd, const char* from, int toFd, const char* to) {
#ifdef SYS_renameat2
  // Never over an entry that appeared on the host meanwhile.
  if (::syscall(SYS_renameat2, fromFd, from, toFd, to, 1 /* RENAME_NOREPLACE */) == 0) return 0;
  // Only a kernel or file system without this call falls through to the plain rename. Other
  // errors, EEXIST among them, go to the caller in errno.
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // This rename replaces an existing target, so the fallback relies on the caller having checked
  // that there is none.
  return ::renameat(fromFd, from, toFd, to);
}

// Its result is always false, so a failing call can end with a single return statement.
BOOL Fail(DWORD err) {
  kern::SetError(err);
  return false;
}

}  // namespace

void SetCopyFailAfterBytesForTest(long long bytes) { g_failAfter = bytes; }
void SetCopyProgressHookForTest(std::function<void(uint64_t)> hook) { g_progress = std::move(hook); }

// Fills a new file beside the target through `fill` and renames it over the name only if every
// step worked, so the name shows either the old content or the complete new one. A nonzero result
// from `fill` abandons the attempt. The folder must be the target's own, because a rename works
// only within one file system.
DWORD ReplaceAtomically(int folderFd, const std::string& name,
                        const std::function<DWORD(int fd)>& fill) {
  static unsigned counter = 0;
  std::string tmp;
  Fd fd;
  for (int attempt = 0; attempt < 100 && !fd.ok(); ++attempt) {
    tmp = std::string(kCopyTempPrefix) + std::to_string(::getpid()) + "-" +
          std::to_string(++counter);
    fd = Fd(::openat(folderFd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     0644));
    // Only a taken name is worth another try with the next counter value.
    if (!fd.ok() && errno != EEXIST) return ErrorFromErrno(errno);
  }
  if (!fd.ok()) return ERROR_ACCESS_DENIED;
  DWORD err = fill(fd.get());
  // The data reaches the disk before the rename, so a crash cannot leave the name on a file whose
  // content was not yet written.
  if (!err && ::fsync(fd.get()) != 0) err = ErrorFromErrno(errno);
  // close can report a late write error, so it is checked. release() gives up ownership first,
  // which prevents a second close by Fd.
  if (!err && ::close(fd.release()) != 0) err = ErrorFromErrno(errno);
  if (!err && ::renameat(folderFd, tmp.c_str(), folderFd, name.c_str()) != 0)
    err = errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
  if (err) ::unlinkat(folderFd, tmp.c_str(), 0);
  return err;
}

}  // namespace files

using namespace files;

BOOL WINAPI CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
  kern::Tick();
  if (!pathName) return Fail(ERROR_PATH_NOT_FOUND);
  Node n;
  if (DWORD err = Resolve(pathName, &n)) return Fail(err);
  // A file of that name counts as well, not only a folder.
  if (n.exists) return Fail(ERROR_ALREADY_EXISTS);
  if (::mkdirat(n.parent.get(), n.name.c_str(), 0755) != 0)
    return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno));
  struct timespec ts;
  // If there is no phone time to apply, the folder keeps the time the host gave it.
  if (PhoneTime(&ts)) {
    struct timespec times[2] = {ts, ts};
    ::utimensat(n.parent.get(), n.name.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  Meta().Created(n.Rel(), false, 0);
  SaveMeta();
  return TRUE;
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR pathName) {
  kern::Tick();
  if (!pathName) return Fail(ERROR_PATH_NOT_FOUND);
  Node n;
  if (DWORD err = Resolve(pathName, &n)) return Fail(err);
  if (!n.exists) return Fail(ERROR_FILE_NOT_FOUND);
  if (!n.folder) return Fail(ERROR_DIRECTORY);
  if (n.root || IsStorageCard(n) || IsReadOnly(n)) return Fail(ERROR_ACCESS_DENIED);
  // The host refuses to remove a folder that still has entries, so no separate check for emptiness
  // is needed.
  if (::unlinkat(n.parent.get(), n.name.c_str(), AT_REMOVEDIR) != 0)
    return Fail(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY
                                                      : ErrorFromErrno(errno));
  Meta().Removed(n.Rel());
  SaveMeta();
  return TRUE;
}

BOOL WINAPI DeleteFileW(LPCWSTR fileName) {
  kern::Tick();
  if (!fileName) return Fail(ERROR_PATH_NOT_FOUND);
  Node n;
  if (DWORD err = Resolve(fileName, &n)) return Fail(err);
  if (!n.exists) return Fail(ERROR_FILE_NOT_FOUND);
  if (n.root || n.folder || IsReadOnly(n)) return Fail(ERROR_ACCESS_DENIED);
  // Handles that all share FILE_SHARE_DELETE do not stop the deletion; their open descriptors go
  // on working after the name is gone.
  if (FileInUse(n.st)) return Fail(ERROR_SHARING_VIOLATION);
  if (::unlinkat(n.parent.get(), n.name.c_str(), 0) != 0) return Fail(ErrorFromErrno(errno));
  Meta().Removed(n.Rel());
  SaveMeta();
  return TRUE;
}

BOOL WINAPI CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  kern::Tick();
  if (!existingFileName || !newFileName) return Fail(ERROR_PATH_NOT_FOUND);
  Node src, dst;
  if (DWORD err = Resolve(existingFileName, &src)) return Fail(err);
  if (DWORD err = Resolve(newFileName, &dst)) return Fail(err);
  // The order in which the device reports what is wrong.
  if ((src.exists && src.folder) || (dst.exists && dst.folder)) return Fail(ERROR_ACCESS_DENIED);
  if (!src.exists) return Fail(ERROR_FILE_NOT_FOUND);
  // Catches a copy onto itself under another spelling of the path, too.
  if (SameEntry(src, dst)) return Fail(ERROR_ACCESS_DENIED);
  if (dst.exists && failIfExists) return Fail(ERROR_ALREADY_EXISTS);
  if (IsReadOnly(dst)) return Fail(ERROR_ACCESS_DENIED);
  if (dst.exists && FileInUse(dst.st)) return Fail(ERROR_SHARING_VIOLATION);
  if (!dst.exists && dst.trailingSeparator) return Fail(ERROR_INVALID_NAME);

  Fd from(::openat(src.parent.get(), src.name.c_str(),
                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!from.ok()) return Fail(ErrorFromErrno(errno));
  // The name may have changed hands since Resolve, so the opened file must be regular and have the
  // inode that was checked.
  if (::fstat(from.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != src.st.st_ino)
    return Fail(ERROR_ACCESS_DENIED);
  // The copy is made beside the target before the old one goes: all of it
  // must fit.
  if (CapacityLimited() && static_cast<uint64_t>(st.st_size) > FreeBytesOnDevice())
    return Fail(ERROR_DISK_FULL);
  DWORD err = ReplaceAtomically(dst.parent.get(), dst.name, [&](int to) {
    DWORD e = CopyData(from.get(), to);
    if (!e) {
      // A copy keeps the time of what it copies.
      struct timespec times[2] = {st.st_mtim, st.st_mtim};
      ::futimens(to, times);
    }
    return e;
  });
  if (err) return Fail(err);
  EntryMeta attrs;
  // Copied by value, so the metadata changes below cannot affect it. A source without a record
  // leaves the defaults of EntryMeta.
  if (const EntryMeta* m = Meta().Find(src.Rel())) attrs = *m;
  // An overwritten target keeps its record and only takes the source's attributes; a new one gets
  // a record of its own.
  if (dst.exists)
    Meta().SetAttributes(dst.Rel(), attrs.hasAttrs, attrs.attrs);
  else
    Meta().Created(dst.Rel(), attrs.hasAttrs, attrs.attrs);
  SaveMeta();
  return TRUE;
}

BOOL WINAPI MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
  kern::Tick();
  if (!existingFileName || !newFileName) return Fail(ERROR_PATH_NOT_FOUND);
  Node src, dst;
  if (DWORD err = Resolve(existingFileName, &src)) return Fail(err);
  if (DWORD err = Resolve(newFileName, &dst)) return Fail(err);
  if (!src.exists) return Fail(ERROR_FILE_NOT_FOUND);
  if (src.root || IsStorageCard(src)) return Fail(ERROR_ACCESS_DENIED);
  std::string toName = dst.name;
  if (SameEntry(src, dst) && src.parentRel == dst.parentRel && src.name == dst.name) {
    // The same entry under another case: a rename that changes the case.
    ParsedPath asked;
    // For an existing entry the node holds the name as the host has it, so the asked spelling is
    // taken from the path again. Renaming "a.txt" to "A.TXT" gives toName "A.TXT".
    ParseDevicePath(newFileName, PathUse::Entry, &asked);
    if (asked.parts.empty() || !Utf16ToUtf8(asked.parts.back(), &toName))
      return Fail(ERROR_ACCESS_DENIED);
    // The spelling is the same as well: success with nothing to do.
    if (toName == src.name) return TRUE;
  } else if (dst.exists) {
    return Fail(ERROR_ALREADY_EXISTS);
  }
  // A folder cannot go into itself or below itself.
  if (src.folder) {
    std::string from = src.Rel();
    const std::string& into = dst.parentRel;
    // The slash test tells a folder below from a mere common beginning: moving "A/B" into "A/B/C"
    // is refused, into "A/BC" it is not.
    if (into == from || (into.size() > from.size() && into[from.size()] == '/' &&
                         into.compare(0, from.size(), from) == 0))
      return Fail(ERROR_ACCESS_DENIED);
  } else if (FileInUse(src.st)) {
    return Fail(ERROR_SHARING_VIOLATION);
  }
  // Into another folder the device writes the entry anew before it frees
  // the old place.
  if (CapacityLimited() && src.parentRel != dst.parentRel &&
      EntrySizeOnHost(src.Rel()) > FreeBytesOnDevice())
    return Fail(ERROR_DISK_FULL);
  // The metadata follows only after the host rename has worked, so a failure leaves both sides as
  // they were.
  if (RenameNoReplace(src.parent.get(), src.name.c_str(), dst.parent.get(), toName.c_str()) != 0)
    return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno));
  // The last argument says whether the entry stays in its folder, as it does in a plain rename.
  Meta().Moved(src.Rel(), JoinRel(dst.parentRel, toName), src.parentRel == dst.parentRel);
  SaveMeta();
  return TRUE;
}
