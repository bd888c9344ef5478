// Listings and attributes: FindFirstFileW / FindNextFileW / FindClose,
// GetFileAttributesW / SetFileAttributesW.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "files/volume.h"
#include "kernel/kernel.h"

namespace files {
namespace {

// A listing is taken whole when it starts, so a folder that changes under it
// neither repeats nor skips entries.
struct Finder {
  std::vector<WIN32_FIND_DATAW> found;
  // Index of the entry FindNextFileW hands out next. It equals found.size() once the listing is
  // used up.
  size_t next = 0;
};

// Owns the listings. The kernel only holds a raw pointer to each, so an entry must outlive its
// handle.
std::map<HANDLE, std::unique_ptr<Finder>>& Finders() {
  static std::map<HANDLE, std::unique_ptr<Finder>> finders;
  return finders;
}

void Release(HANDLE h) {
  auto it = Finders().find(h);
  if (it == Finders().end()) return;
  // Freed before the erase, so that no handle is left pointing at a destroyed listing.
  kern::FreeHandle(h);
  Finders().erase(it);
}

WIN32_FIND_DATAW Describe(const std::string& folderRel, const Listed& e) {
  WIN32_FIND_DATAW d;
  // Zeroing also supplies the terminator of cFileName and leaves the size fields of a folder at 0.
  std::memset(&d, 0, sizeof d);
  bool folder = S_ISDIR(e.st.st_mode);
  d.dwFileAttributes = AttributesOf(folderRel, e.deviceName, folder);
  // The host keeps one time the phone controls: the last write.
  FILETIME t = ToFileTime(e.st.st_mtim);
  d.ftCreationTime = d.ftLastAccessTime = d.ftLastWriteTime = t;
  if (!folder) {
    uint64_t size = static_cast<uint64_t>(e.st.st_size);
    // The size is split into two 32-bit halves: 5368709120 bytes (5 GiB) give high 1 and low
    // 1073741824.
    d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    d.nFileSizeLow = static_cast<DWORD>(size);
  }
  // A longer name is cut to MAX_PATH - 1 units (259), which keeps the last unit free for the
  // terminator. The parentheses around std::min stop a min macro from windows.h from expanding.
  size_t n = (std::min)(e.deviceName.size(), static_cast<size_t>(MAX_PATH - 1));
  std::memcpy(d.cFileName, e.deviceName.data(), n * sizeof(WCHAR));
  return d;
}

// Which attribute bits a program may set.
constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY;

}  // namespace

void CloseAllFinds() {
  // The handles go first and the listings after them; freeing a handle does not change the map
  // being walked.
  for (auto& [h, f] : Finders()) kern::FreeHandle(h);
  Finders().clear();
}

void CloseProcessFinds(DWORD pid) {
  for (HANDLE h : kern::HandlesOf(pid, kern::Kind::Find)) Release(h);
}

}  // namespace files

using namespace files;

// Splits the path into a folder and a last part, lists the folder once, and keeps the entries that
// match. *data is written only on success, and each failure returns before a listing is stored.
HANDLE WINAPI FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW data) {
  kern::Tick();
  if (!fileName || !data) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  ParsedPath path;
  if (DWORD err = ParseDevicePath(fileName, PathUse::Pattern, &path)) {
    kern::SetError(err);
    return INVALID_HANDLE_VALUE;
  }
  // "\" and "\Windows\" name folders, not entries to look for.
  if (path.parts.empty() || path.trailingSeparator) {
    kern::SetError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Only the last part is a pattern. What is left names the folder and is resolved like any other
  // path, down to the root when the pattern was the sole part.
  std::u16string pattern = path.parts.back();
  path.parts.pop_back();
  Node folder;
  if (DWORD err = ResolveParts(path, &folder)) {
    // ERROR_FILE_NOT_FOUND is kept for a folder that exists but has no match, so a missing folder
    // is reported as a bad path.
    kern::SetError(err == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : err);
    return INVALID_HANDLE_VALUE;
  }
  if (!folder.exists || !folder.folder) {
    kern::SetError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  Fd fd = OpenFolder(folder);
  if (!fd.ok()) {
    kern::SetError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string rel = folder.Rel();
  auto finder = std::make_unique<Finder>();
  bool wild = HasWildcards(pattern);
  for (const Listed& e : ListFolder(fd.get(), rel)) {
    // A pattern without wildcards goes through SameName, so looking up one plain name takes the
    // same route as a listing.
    bool match = wild ? MatchPattern(pattern, e.deviceName) : SameName(pattern, e.deviceName);
    if (match) finder->found.push_back(Describe(rel, e));
  }
  // An empty result never gets a handle, which is why found[0] below is valid.
  if (finder->found.empty()) {
    kern::SetError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = kern::NewHandle(kern::Kind::Find, finder.get(), kern::CurrentProcess());
  if (!h) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  *data = finder->found[0];
  // The caller already has entry 0, so FindNextFileW starts at 1.
  finder->next = 1;
  Finders()[h] = std::move(finder);
  return h;
}

BOOL WINAPI FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
  kern::Tick();
  Finder* f = kern::Get<Finder>(find, kern::Kind::Find);
  if (!f) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!data) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The handle stays open at the end: further calls give the same error until FindClose, and *data
  // is left alone.
  if (f->next >= f->found.size()) {
    kern::SetError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = f->found[f->next++];
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE find) {
  kern::Tick();
  // Both the kernel and the map must know the handle, so a second FindClose fails with
  // ERROR_INVALID_HANDLE.
  if (!kern::Get<Finder>(find, kern::Kind::Find) || !Finders().count(find)) {
    kern::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Release(find);
  return TRUE;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR fileName) {
  kern::Tick();
  if (!fileName) {
    kern::SetError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  Node n;
  if (DWORD err = Resolve(fileName, &n)) {
    kern::SetError(err);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (!n.exists) {
    kern::SetError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(n);
}

BOOL WINAPI SetFileAttributesW(LPCWSTR fileName, DWORD attributes) {
  kern::Tick();
  if (!fileName) {
    kern::SetError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  Node n;
  if (DWORD err = Resolve(fileName, &n)) {
    kern::SetError(err);
    return FALSE;
  }
  if (!n.exists) {
    kern::SetError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (n.root) {
    kern::SetError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Bits that a program may not set are dropped without an error.
  DWORD a = attributes & kSettable;
  // NORMAL means "nothing else" and gives way to any other bit.
  if (a & ~FILE_ATTRIBUTE_NORMAL) a &= ~FILE_ATTRIBUTE_NORMAL;
  if (n.folder) {
    // A folder does not store NORMAL: asking for it alone leaves 0, recorded with the flag false.
    a &= ~FILE_ATTRIBUTE_NORMAL;
    Meta().SetAttributes(n.Rel(), a != 0, a);
  } else {
    if (a == 0) a = FILE_ATTRIBUTE_NORMAL;
    // Archive alone (0x20) is what a new file gets by default, so it is recorded with the flag
    // false. Asking for 0 stores NORMAL (0x80) with the flag true, which keeps it distinct from
    // that default.
    Meta().SetAttributes(n.Rel(), a != FILE_ATTRIBUTE_ARCHIVE, a);
  }
  SaveMeta();
  return TRUE;
}
