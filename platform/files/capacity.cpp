// A device that can fill up, for tests: a cap on the bytes the device's
// files may take. While it is set, every write that would take the device
// past it fails with ERROR_DISK_FULL, as a full flash store does: WriteFile
// writes what still fits, a copy or a move to another folder that needs more
// than is free writes nothing, and a stream from _wfopen fails its write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "files/files.h"
#include "files/volume.h"

namespace files {
namespace {

constexpr uint64_t kOff = UINT64_MAX;
uint64_t g_capacity = kOff;  // the device's whole size while limited

uint64_t SizeOfTree(const std::filesystem::path& root) {
  std::error_code ec;
  uint64_t total = 0;
  auto st = std::filesystem::symlink_status(root, ec);
  if (ec) return 0;
  if (std::filesystem::is_regular_file(st)) return std::filesystem::file_size(root, ec);
  if (!std::filesystem::is_directory(st)) return 0;
  for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->is_symlink(ec)) continue;
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  }
  return total;
}

// A C stream whose writes are measured against the cap.
struct CappedStream {
  int fd;
};

ssize_t CappedRead(void* cookie, char* buf, size_t size) {
  return ::read(static_cast<CappedStream*>(cookie)->fd, buf, size);
}

ssize_t CappedWrite(void* cookie, const char* buf, size_t size) {
  return WriteWithinCapacity(static_cast<CappedStream*>(cookie)->fd, buf, size);
}

}  // namespace

ssize_t WriteWithinCapacity(int fd, const char* buf, size_t size) {
  // Without a cap a write is a write: no measuring on every call.
  if (!CapacityLimited()) return ::write(fd, buf, size);
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  bool append = (::fcntl(fd, F_GETFL) & O_APPEND) != 0;
  off_t at = append ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return -1;
  uint64_t end = static_cast<uint64_t>(at) + size;
  uint64_t growth = end > static_cast<uint64_t>(st.st_size) ? end - st.st_size : 0;
  uint64_t room = FreeBytesOnDevice();
  size_t allowed = size;
  if (growth > room) allowed = size - static_cast<size_t>(growth - room);
  if (allowed == 0) {
    errno = ENOSPC;
    return -1;
  }
  size_t done = 0;
  while (done < allowed) {
    ssize_t n = ::write(fd, buf + done, allowed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done ? static_cast<ssize_t>(done) : -1;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

namespace {

int CappedSeek(void* cookie, off64_t* offset, int whence) {
  off_t at = ::lseek(static_cast<CappedStream*>(cookie)->fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int CappedClose(void* cookie) {
  auto* s = static_cast<CappedStream*>(cookie);
  int result = ::close(s->fd);
  delete s;
  return result;
}

}  // namespace

void SetCapacityForTest(uint64_t freeBytes) {
  if (freeBytes == kOff) {
    g_capacity = kOff;
    return;
  }
  uint64_t used = DeviceUsedBytes();
  g_capacity = used > kOff - 1 - freeBytes ? kOff - 1 : used + freeBytes;
}

bool CapacityLimited() { return g_capacity != kOff; }

uint64_t DeviceUsedBytes() { return Mounted() ? SizeOfTree(RootDir()) : 0; }

uint64_t FreeBytesOnDevice() {
  if (!CapacityLimited()) return kOff;
  uint64_t used = DeviceUsedBytes();
  return used >= g_capacity ? 0 : g_capacity - used;
}

uint64_t EntrySizeOnHost(const std::string& rel) {
  return SizeOfTree(std::filesystem::path(RootDir()) / rel);
}

FILE* OpenCappedStream(int fd, const char* mode) {
  auto* s = new CappedStream{fd};
  cookie_io_functions_t io = {CappedRead, CappedWrite, CappedSeek, CappedClose};
  FILE* stream = ::fopencookie(s, mode, io);
  if (!stream) delete s;
  return stream;
}

}  // namespace files
