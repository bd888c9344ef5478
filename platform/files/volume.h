// The device folder on the host: the mount, resolution of device paths to
// host entries, listings in the device's order, and attributes.
//
// Resolution walks the path one component at a time with openat() on
// folders opened O_NOFOLLOW, so nothing is ever reached through a symbolic
// link or past the device folder, whatever the host tree holds. Symbolic
// links and other special host files are not part of the device: they are
// never listed, and a path that leads to or through one is refused with
// ERROR_ACCESS_DENIED.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "files/metadata.h"
#include "files/paths.h"

namespace files {

// A host file descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

 private:
  int fd_ = -1;
};

// Where a device path leads on the host.
struct Node {
  Fd parent;               // the open folder holding the entry (the root: itself)
  std::string parentRel;   // host path of that folder below files/ ("" = root)
  std::string name;        // host name: the entry's own, or the asked one when missing
  std::u16string deviceName;
  bool root = false;
  bool exists = false;
  bool folder = false;
  bool trailingSeparator = false;
  struct stat st {};
  std::string Rel() const { return root ? std::string() : JoinRel(parentRel, name); }
};

bool Mounted();
const std::string& RootDir();  // host path of files/
MetaStore& Meta();
// Saves the metadata after a change; a failure goes to the debug output.
void SaveMeta();

// 0 when every folder on the way exists (node->exists tells about the entry
// itself), else the Windows error code.
DWORD Resolve(std::u16string_view devicePath, Node* node);
DWORD ResolveParts(const ParsedPath& path, Node* node);
// Opens the folder a node names (the root included), O_NOFOLLOW.
Fd OpenFolder(const Node& node);

// An entry of a listing, in the device's order.
struct Listed {
  std::string name;
  std::u16string deviceName;
  struct stat st;
};
// Entries the device can see: regular files and folders with valid names;
// the known ones in creation order, then those made on the host by name.
std::vector<Listed> ListFolder(int folderFd, const std::string& rel);

// The attribute word of an existing entry.
DWORD AttributesOf(const std::string& parentRel, std::u16string_view deviceName, bool folder,
                   bool root = false);
DWORD AttributesOf(const Node& node);
bool IsReadOnly(const Node& node);

// The Windows error for a host errno.
DWORD ErrorFromErrno(int e);

// Host time <-> FILETIME; the phone's wall clock as host time (false when the
// kernel is not running, so host-side writes keep the host's time).
FILETIME ToFileTime(const struct timespec& ts);
bool PhoneTime(struct timespec* ts);
// Stamps a file the phone changed with the phone's time.
void TouchWithPhoneTime(int fd);

// Copy temporaries: a name no device path can reach (it holds '|').
constexpr std::string_view kCopyTempPrefix = ".halyard-copy|";
// Fills a new file beside `name` in the folder and renames it over `name`,
// so the name holds the old file or the whole new one, never a part of it.
DWORD ReplaceAtomically(int folderFd, const std::string& name,
                        const std::function<DWORD(int fd)>& fill);
// Tests: called after each piece a copy writes, with the bytes so far.
void SetCopyProgressHookForTest(std::function<void(uint64_t bytes)> hook);
// "\Storage Card": a mount on the device, so it stays where it is.
bool IsStorageCard(const Node& node);

// The test cap on the device's size (capacity.cpp).
bool CapacityLimited();
uint64_t DeviceUsedBytes();
// What may still be written; UINT64_MAX while there is no cap.
uint64_t FreeBytesOnDevice();
// Bytes of the files of an entry (a file, or a folder with all it holds).
uint64_t EntrySizeOnHost(const std::string& rel);
// A C stream on fd whose writes are measured against the cap; it owns fd
// once made (null: fd is still the caller's).
FILE* OpenCappedStream(int fd, const char* mode);
// write(2) measured against the cap (a plain write while there is none).
ssize_t WriteWithinCapacity(int fd, const char* buf, size_t size);
// A C stream that writes a new file under a temporary name in the folder and
// puts it in place of `name` when it is closed, only if every write and the
// close succeeded: the name holds its old content or the whole new one, also
// when the phone dies meanwhile (the temporary is swept at the next mount).
// It owns fd and folderFd once made (null: both are still the caller's);
// onPlaced runs once the file has its name.
FILE* OpenReplacingStream(int fd, int folderFd, std::string tmp, std::string name, const char* mode,
                          std::function<void()> onPlaced);

// Between the parts of the component (file.cpp, find.cpp).
// An open handle that does not share deletion holds its file: it cannot be
// deleted, moved or replaced (ERROR_SHARING_VIOLATION).
bool FileInUse(const struct stat& st);
void CloseAllFiles();
void CloseProcessFiles(DWORD pid);
void CloseAllFinds();
void CloseProcessFinds(DWORD pid);

}  // namespace files
