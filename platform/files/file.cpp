// File handles: CreateFileW and the calls on its handles, and _wfopen.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>

#include "files/files.h"
#include "files/volume.h"
#include "kernel/kernel.h"

namespace files {
namespace {

// Keeps the state behind each open file handle and carries out the device's file calls on host
// descriptors. CreateFileW resolves a device path, checks sharing against the table in Open(), and
// registers an OpenFile with both the kernel and that table. The kernel gets a raw pointer while
// the table owns the object, so a handle is freed before its entry is erased. ReadFile and
// WriteFile go through Transfer at the position stored here, not at the descriptor's own offset.
// Streams from _wfopen do not enter the table, so the sharing checks do not see them.
struct OpenFile {
  Fd fd;
  bool canRead = false;
  // The access the caller asked for, which can be less than the descriptor has: CREATE_ALWAYS with
  // only GENERIC_READ opens the host file writable for the truncation, yet this stays false and
  // WriteFile is refused.
  bool canWrite = false;
  DWORD share = 0;
  // Offset of the next read or write. SetFilePointer may put it past the end without changing the
  // file's size.
  uint64_t pos = 0;
  // Device and inode together identify the host file, so opens that reached it by different paths
  // still meet in the sharing checks.
  dev_t dev = 0;
  ino_t ino = 0;
};

// Every file object the component made, by handle, so that Unmount can free
// them even after the kernel has forgotten the handles.
std::map<HANDLE, std::unique_ptr<OpenFile>>& Open() {
  static std::map<HANDLE, std::unique_ptr<OpenFile>> open;
  return open;
}

OpenFile* FileOf(HANDLE h) { return kern::Get<OpenFile>(h, kern::Kind::File); }

enum class Access { Read, Write };

// The file behind a handle, opened for what the call does; null (with the
// error set) for a stale handle or one opened without that access.
OpenFile* FileFor(HANDLE h, Access access) {
  OpenFile* f = FileOf(h);
  if (!f) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A handle opened with neither read nor write access fails here for both, though SetFilePointer
  // and GetFileSize, which use FileOf, still accept it.
  if (!(access == Access::Read ? f->canRead : f->canWrite)) {
    kern::SetError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return f;
}

// Moves up to `count` bytes at the file position, a piece at a time
// through `step(done, left)` (pread or pwrite at pos + done), until all
// have moved, a step moves nothing, or one fails (*error: its errno). The
// position advances by what moved.
template <class Step>
DWORD Transfer(OpenFile* f, DWORD count, Step step, int* error) {
  DWORD done = 0;
  *error = 0;
  while (done < count) {
    // The position stays put during the loop, so a step must add `done` itself. With pos 100 and
    // count 10, a first step that moves 6 is followed by step(6, 4), and pos becomes 110 at the
    // end.
    ssize_t n = step(done, count - done);
    // A signal interrupted the call before anything moved, so the same piece is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = errno;
      break;
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  // Runs after a failure too: bytes moved before the error count, and the position must agree with
  // the number the caller is told.
  f->pos += done;
  return done;
}

// Sharing as on the device: a second open must allow what the first ones
// do, and they must allow what it asks.
bool SharingAllows(const struct stat& st, bool read, bool write, DWORD share) {
  // Handles of every process count, the caller's own included. If a file is open for reading with
  // FILE_SHARE_READ only, a second open for writing fails on the FILE_SHARE_WRITE test of the
  // first handle, whatever the second one shares.
  for (const auto& [h, f] : Open()) {
    if (f->dev != st.st_dev || f->ino != st.st_ino) continue;
    if (read && !(f->share & FILE_SHARE_READ)) return false;
    if (write && !(f->share & FILE_SHARE_WRITE)) return false;
    if (f->canRead && !(share & FILE_SHARE_READ)) return false;
    if (f->canWrite && !(share & FILE_SHARE_WRITE)) return false;
  }
  return true;
}

// Does nothing for a handle that is not in the table, so it cannot free a handle of another kind.
void Release(HANDLE h) {
  auto it = Open().find(h);
  if (it == Open().end()) return;
  // The kernel's pointer leads into the object that the erase destroys, so the handle has to go
  // first.
  kern::FreeHandle(h);
  Open().erase(it);  // closes the descriptor
}

// Attributes a new file takes from CreateFileW's flags: archive unless
// something else is asked for.
void RecordNewFile(const Node& n, DWORD flagsAndAttributes) {
  // Other bits are dropped. FILE_ATTRIBUTE_HIDDEN (0x2) is recorded as 0x22 with the flag true;
  // FILE_ATTRIBUTE_NORMAL (0x80) masks to 0 and is recorded as plain archive, 0x20, with the flag
  // false.
  DWORD asked = flagsAndAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY);
  Meta().Created(n.Rel(), asked != 0, asked | FILE_ATTRIBUTE_ARCHIVE);
  SaveMeta();
}

// With neither access asked for the result is O_RDONLY, since the host has no mode without access.
// O_NOFOLLOW refuses a link as the last part of the path, and O_NONBLOCK keeps the open from
// waiting on a pipe.
int OpenFlags(bool read, bool write) {
  int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  if (read && write) return flags | O_RDWR;
  return flags | (write ? O_WRONLY : O_RDONLY);
}

}  // namespace

// True if at least one handle to the file was opened without FILE_SHARE_DELETE. DeleteFileW,
// CopyFileW (for its target) and MoveFileW ask this before they touch a file.
bool FileInUse(const struct stat& st) {
  for (const auto& [h, f] : Open())
    if (f->dev == st.st_dev && f->ino == st.st_ino && !(f->share & FILE_SHARE_DELETE)) return true;
  return false;
}

void CloseAllFiles() {
  // Freeing a handle leaves the table alone, so the loop stays valid; the objects and their
  // descriptors go together in the clear that follows.
  for (auto& [h, f] : Open()) kern::FreeHandle(h);
  Open().clear();
}

void CloseProcessFiles(DWORD pid) {
  for (HANDLE h : kern::HandlesOf(pid, kern::Kind::File)) Release(h);
}

bool CloseFileHandle(HANDLE handle) {
  // Both the kernel and the table must know the handle. The last error is not set here; the caller
  // learns of a bad handle from the result alone.
  if (!FileOf(handle) || !Open().count(handle)) return false;
  Release(handle);
  return true;
}

}  // namespace files

using namespace files;

HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flagsAndAttributes,
                          HANDLE) {
  kern::Tick();
  if (!fileName) {
    kern::SetError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  bool read = desiredAccess & (GENERIC_READ | GENERIC_ALL);
  bool write = desiredAccess & (GENERIC_WRITE | GENERIC_ALL);
  // Truncation changes the file, so TRUNCATE_EXISTING insists on write access, while CREATE_ALWAYS
  // does not.
  if (disposition == TRUNCATE_EXISTING && !write) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  Node n;
  if (DWORD err = Resolve(fileName, &n)) {
    kern::SetError(err);
    return INVALID_HANDLE_VALUE;
  }
  if (n.root || n.folder) {
    kern::SetError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if (!n.exists && n.trailingSeparator) {
    kern::SetError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  Fd fd;
  DWORD lastError = 0;
  bool created = false;
  if (n.exists) {
    // CREATE_NEW is refused before the read-only and sharing tests, so an existing file gives
    // ERROR_FILE_EXISTS even when those would fail too.
    if (disposition == CREATE_NEW) {
      kern::SetError(ERROR_FILE_EXISTS);
      return INVALID_HANDLE_VALUE;
    }
    if (IsReadOnly(n) && (write || truncate)) {
      kern::SetError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    if (!SharingAllows(n.st, read, write, shareMode)) {
      kern::SetError(ERROR_SHARING_VIOLATION);
      return INVALID_HANDLE_VALUE;
    }
    // ftruncate needs a writable descriptor, hence write access on the host whenever the file is
    // to be emptied.
    fd = Fd(::openat(n.parent.get(), n.name.c_str(), OpenFlags(read, write || truncate)));
    struct stat st;
    // The name may lead to something else by now than what Resolve saw. Only a regular file with
    // the same inode is accepted, and this is settled before the truncation destroys any data.
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_ino != n.st.st_ino) {
      kern::SetError(fd.ok() ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
      return INVALID_HANDLE_VALUE;
    }
    if (truncate) {
      if (::ftruncate(fd.get(), 0) != 0) {
        kern::SetError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
      }
      TouchWithPhoneTime(fd.get());
    }
    if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) lastError = ERROR_ALREADY_EXISTS;
  } else {
    if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
      kern::SetError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    // O_EXCL makes the open fail instead of adopting an entry that Resolve did not report.
    fd = Fd(::openat(n.parent.get(), n.name.c_str(), OpenFlags(read, write) | O_CREAT | O_EXCL,
                     0644));
    if (!fd.ok()) {
      // EEXIST: something the device cannot see holds the name.
      kern::SetError(errno == EEXIST ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
      return INVALID_HANDLE_VALUE;
    }
    created = true;
    TouchWithPhoneTime(fd.get());
  }
  auto f = std::make_unique<OpenFile>();
  // Read afresh from the descriptor, because a file that was just created has no earlier stat in
  // the node.
  struct stat st;
  ::fstat(fd.get(), &st);
  f->fd = std::move(fd);
  f->canRead = read;
  f->canWrite = write;
  f->share = shareMode;
  f->dev = st.st_dev;
  f->ino = st.st_ino;
  HANDLE h = kern::NewHandle(kern::Kind::File, f.get(), kern::CurrentProcess());
  if (!h) {
    // Without a handle the open has failed, so a file made by this call is taken away again. A
    // truncation of an existing file is not undone.
    if (created) ::unlinkat(n.parent.get(), n.name.c_str(), 0);
    kern::SetError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  // Recorded only once the handle exists, so the failure path above has no metadata to take back.
  if (created) RecordNewFile(n, flagsAndAttributes);
  // Moving the unique_ptr does not move the object, so the pointer given to the kernel stays good.
  Open()[h] = std::move(f);
  // These two dispositions report through the last error on success: ERROR_ALREADY_EXISTS (183) if
  // the file was there, 0 if it was made. The others leave it as it was.
  if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) kern::SetError(lastError);
  return h;
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED) {
  kern::Tick();
  // Cleared before any check, so that a failed call reports 0 bytes and not a stale count.
  if (read) *read = 0;
  OpenFile* f = FileFor(file, Access::Read);
  if (!f) return FALSE;
  // A null buffer is accepted only for a transfer of zero bytes.
  if (!buffer && toRead) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int error;
  DWORD done = Transfer(f, toRead, [&](DWORD at, DWORD left) {
    return ::pread(f->fd.get(), static_cast<char*>(buffer) + at, left, static_cast<off_t>(f->pos + at));
  }, &error);
  if (read) *read = done;
  if (error) {
    kern::SetError(ErrorFromErrno(error));
    return FALSE;
  }
  return TRUE;  // at the end of the file: success with what there was
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
                      LPOVERLAPPED) {
  kern::Tick();
  if (written) *written = 0;
  OpenFile* f = FileFor(file, Access::Write);
  if (!f) return FALSE;
  if (!buffer && toWrite) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // On a device that is nearly full only what still fits is written.
  DWORD fits = toWrite;
  if (CapacityLimited() && toWrite) {
    struct stat st;
    // If the size cannot be read it is taken as 0, which counts the whole range up to the end of
    // the write as growth.
    uint64_t size = ::fstat(f->fd.get(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    uint64_t end = f->pos + toWrite;
    // Overwriting existing bytes takes no space. With size 100, position 40 and 50 bytes to write,
    // the end is 90 and the growth 0.
    uint64_t growth = end > size ? end - size : 0;
    uint64_t room = FreeBytesOnDevice();
    if (growth > room) fits = toWrite - static_cast<DWORD>(growth - room);
  }
  int error;
  DWORD done = Transfer(f, fits, [&](DWORD at, DWORD left) {
    return ::pwrite(f->fd.get(), static_cast<const char*>(buffer) + at, left,
                    static_cast<off_t>(f->pos + at));
  }, &error);
  if (written) *written = done;
  // A write of zero bytes sets the file's time as well; a write that moved nothing although asked
  // to does not.
  if (done || !toWrite) TouchWithPhoneTime(f->fd.get());
  // A short write fails even without a host error. If 40 of 100 bytes went in, *written is 40, the
  // position has advanced by 40 and the error is ERROR_DISK_FULL.
  if (error || done < toWrite) {
    kern::SetError(error ? ErrorFromErrno(error) : ERROR_DISK_FULL);
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  kern::Tick();
  OpenFile* f = FileOf(file);
  if (!f) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // With a high word the two halves form one signed 64-bit distance: high -1 and low -10 give -10,
  // and high 0 with low -1 gives 4294967295. Without it the 32-bit distance is sign-extended. The
  // casts to uint32_t keep a negative low half from filling the upper bits.
  int64_t move = distanceHigh ? static_cast<int64_t>((static_cast<uint64_t>(
                                                          static_cast<uint32_t>(*distanceHigh))
                                                      << 32) |
                                                     static_cast<uint32_t>(distance))
                              : static_cast<int64_t>(distance);
  int64_t base;
  switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = static_cast<int64_t>(f->pos); break;
    case FILE_END: {
      struct stat st;
      if (::fstat(f->fd.get(), &st) != 0) {
        kern::SetError(ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
      }
      base = st.st_size;
      break;
    }
    default:
      kern::SetError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
  }
  // Tested before the addition because signed overflow is undefined. A negative move needs no such
  // test, as the base is not negative.
  if ((move > 0 && base > INT64_MAX - move)) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  int64_t to = base + move;
  if (to < 0) {
    kern::SetError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // A caller that passed no high word could not be told a position above 32 bits, so the move is
  // refused and the position stays where it was.
  if (!distanceHigh && to > 0xFFFFFFFFLL) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  f->pos = static_cast<uint64_t>(to);
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(to) >> 32);
  DWORD low = static_cast<DWORD>(static_cast<uint64_t>(to));
  // A position whose low word looks like the failure value: tell them apart.
  if (low == INVALID_SET_FILE_POINTER) kern::SetError(NO_ERROR);
  return low;
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  kern::Tick();
  OpenFile* f = FileOf(file);
  struct stat st;
  if (!f || ::fstat(f->fd.get(), &st) != 0) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  DWORD low = static_cast<DWORD>(size);
  // A size such as 0xFFFFFFFF has the failure value as its low word; NO_ERROR lets the caller see
  // that the call succeeded.
  if (low == INVALID_FILE_SIZE) kern::SetError(NO_ERROR);
  return low;
}

BOOL WINAPI FlushFileBuffers(HANDLE file) {
  kern::Tick();
  OpenFile* f = FileFor(file, Access::Write);
  if (!f) return FALSE;
  // fsync gives EINVAL for a descriptor that does not support syncing; that counts as success.
  if (::fsync(f->fd.get()) != 0 && errno != EINVAL) {
    kern::SetError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE file) {
  kern::Tick();
  OpenFile* f = FileFor(file, Access::Write);
  if (!f) return FALSE;
  // Cuts the file at the current position, or extends it with zero bytes if the position lies past
  // the end. The position itself does not change.
  if (::ftruncate(f->fd.get(), static_cast<off_t>(f->pos)) != 0) {
    kern::SetError(ErrorFromErrno(errno));
    return FALSE;
  }
  TouchWithPhoneTime(f->fd.get());
  return TRUE;
}

FILE* _wfopen(const WCHAR* fileName, const WCHAR* mode) {
  kern::Tick();
  // Sets errno for C callers and the device's last error together, so both report the same
  // failure.
  auto fail = [](int e, DWORD err) -> FILE* {
    errno = e;
    kern::SetError(err);
    return nullptr;
  };
  if (!fileName || !mode) return fail(EINVAL, ERROR_INVALID_PARAMETER);
  // "r", "w" or "a", then any of "+", "b", "t"; ",ccs=..." and the rest of
  // the C library's letters are not for the device.
  char kind = static_cast<char>(mode[0]);
  if (kind != 'r' && kind != 'w' && kind != 'a') return fail(EINVAL, ERROR_INVALID_PARAMETER);
  bool plus = false;
  for (const WCHAR* m = mode + 1; *m; ++m) {
    if (*m == u'+')
      plus = true;
    else if (*m != u'b' && *m != u't')
      return fail(EINVAL, ERROR_INVALID_PARAMETER);
  }
  bool read = kind == 'r' || plus;
  bool write = kind != 'r' || plus;
  Node n;
  if (DWORD err = Resolve(fileName, &n)) return fail(err == ERROR_ACCESS_DENIED ? EACCES : ENOENT, err);
  if (n.root || n.folder) return fail(EACCES, ERROR_ACCESS_DENIED);
  // "w" and "a" may create the file, "r" may not. A path that ends in a separator cannot name a
  // new file in any mode.
  if (!n.exists && (kind == 'r' || n.trailingSeparator))
    return fail(ENOENT, n.trailingSeparator ? ERROR_INVALID_NAME : ERROR_FILE_NOT_FOUND);
  if (write && IsReadOnly(n)) return fail(EACCES, ERROR_ACCESS_DENIED);
  const char* cmode = kind == 'r' ? (plus ? "r+b" : "rb")
                      : kind == 'w' ? (plus ? "w+b" : "wb")
                                    : (plus ? "a+b" : "ab");
  if (kind == 'w') {
    // A new file under a temporary name, put in place at fclose.
    static unsigned counter = 0;
    std::string tmp;
    Fd fd;
    for (int attempt = 0; attempt < 100 && !fd.ok(); ++attempt) {
      tmp = std::string(kCopyTempPrefix) + "stream-" + std::to_string(::getpid()) + "-" +
            std::to_string(++counter);
      fd = Fd(::openat(n.parent.get(), tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0644));
      if (!fd.ok() && errno != EEXIST) break;
    }
    if (!fd.ok()) return fail(errno, ErrorFromErrno(errno));
    // The node closes its parent descriptor when this function returns, but the stream needs the
    // folder until fclose, so it gets a duplicate.
    Fd folder(::fcntl(n.parent.get(), F_DUPFD_CLOEXEC, 0));
    if (!folder.ok()) {
      ::unlinkat(n.parent.get(), tmp.c_str(), 0);
      return fail(errno, ErrorFromErrno(errno));
    }
    bool isNew = !n.exists;
    std::string rel = n.Rel();
    // The callback outlives this call and therefore captures its values by copy. It records
    // metadata only for a name that was new; an existing entry keeps its attributes.
    FILE* stream = OpenReplacingStream(fd.get(), folder.get(), tmp, n.name, cmode, [rel, isNew] {
      if (!isNew) return;
      Meta().Created(rel, false, FILE_ATTRIBUTE_ARCHIVE);
      SaveMeta();
    });
    if (!stream) {
      ::unlinkat(n.parent.get(), tmp.c_str(), 0);
      return fail(errno, ErrorFromErrno(errno));
    }
    // The stream now owns both descriptors; without the releases they would be closed on return
    // while it still uses them.
    fd.release();
    folder.release();
    return stream;
  }
  int flags = OpenFlags(read, write);
  // Makes the host put each write at the end of the file, wherever the stream was positioned
  // before.
  if (kind == 'a') flags |= O_APPEND;
  Fd fd;
  if (n.exists) {
    fd = Fd(::openat(n.parent.get(), n.name.c_str(), flags));
  } else {
    fd = Fd(::openat(n.parent.get(), n.name.c_str(), flags | O_CREAT | O_EXCL, 0644));
    if (fd.ok()) RecordNewFile(n, 0);
  }
  if (!fd.ok()) return fail(errno, ErrorFromErrno(errno));
  // Back to blocking I/O: O_NONBLOCK only kept a special file from hanging
  // the open, and a regular file is all that gets here.
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  FILE* stream = write && CapacityLimited() ? OpenCappedStream(fd.get(), cmode)
                                            : ::fdopen(fd.get(), cmode);
  if (!stream) return fail(errno, ErrorFromErrno(errno));
  // The stream closes the descriptor from here on. On the failure path above, Fd still owns it and
  // closes it.
  fd.release();
  return stream;
}
