// The C streams _wfopen gives for "w": the file is written under a temporary
// name and takes its real name at fclose, so a capture (or any file a
// program writes whole) is never found half-written, whether the device
// filled up or the phone was switched off in the middle.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "files/volume.h"

namespace files {
namespace {

struct ReplacingStream {
  int fd;
  int folderFd;
  std::string tmp;
  std::string name;
  std::function<void()> onPlaced;
  bool failed = false;
};

ssize_t StreamRead(void* cookie, char* buf, size_t size) {
  return ::read(static_cast<ReplacingStream*>(cookie)->fd, buf, size);
}

ssize_t StreamWrite(void* cookie, const char* buf, size_t size) {
  auto* s = static_cast<ReplacingStream*>(cookie);
  size_t done = 0;
  while (done < size) {
    ssize_t n = WriteWithinCapacity(s->fd, buf + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The file will not take its name: it is not whole.
      s->failed = true;
      return done ? static_cast<ssize_t>(done) : -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

int StreamSeek(void* cookie, off64_t* offset, int whence) {
  off_t at = ::lseek(static_cast<ReplacingStream*>(cookie)->fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int StreamClose(void* cookie) {
  auto* s = static_cast<ReplacingStream*>(cookie);
  bool ok = !s->failed && ::fsync(s->fd) == 0;
  ok = ::close(s->fd) == 0 && ok;
  ok = ok && ::renameat(s->folderFd, s->tmp.c_str(), s->folderFd, s->name.c_str()) == 0;
  if (ok) {
    if (s->onPlaced) s->onPlaced();
  } else {
    ::unlinkat(s->folderFd, s->tmp.c_str(), 0);
  }
  ::close(s->folderFd);
  delete s;
  if (!ok) errno = errno ? errno : EIO;
  return ok ? 0 : -1;
}

}  // namespace

FILE* OpenReplacingStream(int fd, int folderFd, std::string tmp, std::string name, const char* mode,
                          std::function<void()> onPlaced) {
  auto* s = new ReplacingStream{fd, folderFd, std::move(tmp), std::move(name), std::move(onPlaced)};
  cookie_io_functions_t io = {StreamRead, StreamWrite, StreamSeek, StreamClose};
  FILE* stream = ::fopencookie(s, mode, io);
  if (!stream) delete s;
  return stream;
}

}  // namespace files
