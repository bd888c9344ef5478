// Device paths from anywhere: parsing, wildcards, the UTF-8 of host names,
// the metadata file, and resolution against a small device folder that
// holds links pointing out of it. Whatever the input, nothing crashes and
// nothing outside the device folder is ever reached.
//
// The first byte picks what the rest is fed to, so one corpus covers all.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include <windows.h>

#include "files/files.h"
#include "files/metadata.h"
#include "files/paths.h"
#include "kernel/config.h"

namespace {

// Stops the run with abort instead of returning, so the fuzzer keeps the input that broke the
// rule; being noreturn, it lets callers go on as if the tested condition held.
[[noreturn]] void Broken(const char* what) {
  fprintf(stderr, "fuzz_paths: %s\n", what);
  abort();
}

// Joins byte pairs low byte first, and an odd last byte is dropped: 41 00 42 gives just "A".
// Nothing is validated, so unpaired surrogates and null units reach the code under test.
std::u16string AsUtf16(const uint8_t* data, size_t size) {
  std::u16string s(size / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return s;
}

void Parse(const std::u16string& path) {
  for (auto use : {files::PathUse::Entry, files::PathUse::Pattern}) {
    files::ParsedPath p;
    // Refusal is a fine outcome; only accepted paths owe the guarantees checked below.
    if (files::ParseDevicePath(path, use, &p) != 0) continue;
    if (path.size() > MAX_PATH - 1) Broken("accepted a path over MAX_PATH");
    for (size_t i = 0; i < p.parts.size(); ++i) {
      const auto& part = p.parts[i];
      bool last = i + 1 == p.parts.size();
      // Only the last part of a pattern is held to the Pattern rules: of three parts, 0 and 1 are
      // checked as Entry, 2 as Pattern.
      auto partUse = use == files::PathUse::Pattern && last ? use : files::PathUse::Entry;
      if (!files::IsValidName(part, partUse)) Broken("accepted an invalid name");
      // An empty part also lands here, since the search finds no other character in it.
      if (part.find_first_not_of(u'.') == std::u16string::npos) Broken("accepted a dots-only name");
      std::string u8;
      if (!files::Utf16ToUtf8(part, &u8)) Broken("accepted a name with no UTF-8");
      // The host would split a name at a slash and end it at a null, so either would reach a
      // different file than the one checked.
      if (u8.find('/') != std::string::npos || u8.find('\0') != std::string::npos)
        Broken("a host name with a separator");
    }
  }
}

// The first null unit separates pattern from name; without one the whole input is the pattern and
// the name is empty.
void Match(const std::u16string& input) {
  size_t cut = input.find(u'\0');
  std::u16string pattern = input.substr(0, cut);
  std::u16string name = cut == std::u16string::npos ? u"" : input.substr(cut + 1);
  files::MatchPattern(pattern, name);
  if (files::SameName(pattern, name) != files::SameName(name, pattern)) Broken("SameName asymmetric");
  if (files::SameName(pattern, name) && !files::HasWildcards(pattern) &&
      !files::MatchPattern(pattern, name))
    Broken("a same name does not match itself");
}

void Utf(const uint8_t* data, size_t size) {
  std::string u8(reinterpret_cast<const char*>(data), size);
  std::u16string u16;
  // Accepting bytes means they were the one proper encoding: if the overlong C0 AF were decoded to
  // a slash, it would come back as 2F and fail here.
  if (files::Utf8ToUtf16(u8, &u16)) {
    std::string back;
    if (!files::Utf16ToUtf8(u16, &back) || back != u8) Broken("UTF-8 does not round-trip");
  }
  u16 = AsUtf16(data, size);
  // An unpaired surrogate has to be refused, as replacing it with another character would change
  // the text on the way back.
  if (files::Utf16ToUtf8(u16, &u8)) {
    std::u16string back;
    if (!files::Utf8ToUtf16(u8, &back) || back != u16) Broken("UTF-16 does not round-trip");
  }
}

void Metadata(const uint8_t* data, size_t size) {
  files::MetaMap map, again;
  int bad = 0;
  files::ParseMetadata(std::string_view(reinterpret_cast<const char*>(data), size), &map, &bad);
  files::ParseMetadata(files::FormatMetadata(map), &again, &bad);
  // The count is looked at only after the second parse, whose input is our own formatted text;
  // complaints about the raw input are no failure.
  if (bad != 0 || again.size() != map.size()) Broken("metadata does not round-trip");
  // The sizes are already equal, so finding each key of one map in the other proves the key sets
  // match.
  for (const auto& [key, m] : map) {
    auto it = again.find(key);
    if (it == again.end() || it->second.seq != m.seq || it->second.hasAttrs != m.hasAttrs ||
        it->second.attrs != m.attrs)
      Broken("metadata record changed");
  }
}

// A device folder with a link to the outside, a link inside, case twins and
// a nested folder; made once per process, removed at exit.
struct Device {
  std::string top, outside, root;
  Device() {
    char tmpl[] = "/tmp/halyard-fuzz-paths-XXXXXX";
    // mkdtemp writes the final name over the X's, hence a writable array rather than a literal.
    if (!mkdtemp(tmpl)) Broken("no temporary folder");
    top = tmpl;
    outside = top + "/outside";
    root = top + "/device/files";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(root + "/Docs/Sub");
    FILE* f = fopen((outside + "/secret.txt").c_str(), "w");
    if (f) fclose(f);
    for (const char* n : {"/Docs/a.txt", "/Docs/A.TXT", "/Docs/Sub/c.txt"}) {
      f = fopen((root + n).c_str(), "w");
      if (f) fclose(f);
    }
    // The first two links leave the device folder; "up" leads from Docs back to the root, so it
    // stays inside, yet CheckInside rejects a path through it as well.
    if (symlink(outside.c_str(), (root + "/out").c_str()) != 0 ||
        symlink((outside + "/secret.txt").c_str(), (root + "/Docs/s.txt").c_str()) != 0 ||
        symlink("..", (root + "/Docs/up").c_str()) != 0)
      Broken("no links");
  }
  ~Device() {
    std::error_code ec;
    // Links are removed, not followed, and the error_code form keeps an exception from leaving the
    // destructor.
    std::filesystem::remove_all(top, ec);
  }
  static Device& Get() {
    // Built on the first Resolve, so the other modes touch no disk; abort skips the destructor and
    // leaves the folder behind.
    static Device d;
    return d;
  }
};

// What resolution hands out stays in the device folder, with no link on
// the way.
void CheckInside(const Device& dev, const std::string& host) {
  if (host.compare(0, dev.root.size(), dev.root) != 0) Broken("host path outside the device");
  std::string rest = host.substr(dev.root.size());
  std::string walk = dev.root;
  size_t pos = 0;
  // Each part keeps its leading slash: "/Docs/a.txt" is walked as "/Docs", then "/a.txt".
  while (pos < rest.size()) {
    size_t next = rest.find('/', pos + 1);
    std::string part = rest.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    walk += part;
    if (part == "/." || part == "/..") Broken("dot component in a host path");
    struct stat st;
    // lstat looks at the link itself where stat would follow it. A component that doesn't exist
    // passes.
    if (lstat(walk.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) Broken("resolved through a link");
    if (next == std::string::npos) break;
    pos = next;
  }
}

void Resolve(const std::u16string& path) {
  Device& dev = Device::Get();
  std::string saved = kern::Config().deviceDir;
  bool wasMounted = files::Mounted();
  // The folder setting is swapped only while unmounted, and the previous setting and mount state
  // are put back at the end.
  if (wasMounted) files::Unmount();
  kern::Config().deviceDir = dev.top + "/device";
  files::Mount();

  std::string host;
  if (files::HostPath(path, &host)) CheckInside(dev, host);
  // From here on the path ends at its first null unit, whereas HostPath received the full string.
  GetFileAttributesW(path.c_str());
  WIN32_FIND_DATAW d;
  HANDLE find = FindFirstFileW(path.c_str(), &d);
  if (find != INVALID_HANDLE_VALUE) {
    int guard = 0;
    do {
      // Must precede the next check, which reads the name up to its terminator.
      if (d.cFileName[MAX_PATH - 1] != 0) Broken("unterminated cFileName");
      // This name exists only in the outside folder, so seeing it means a link was followed.
      if (std::u16string(d.cFileName) == u"secret.txt") Broken("listed outside the device");
    } while (FindNextFileW(find, &d) && ++guard < 100);
    FindClose(find);
  }
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h != INVALID_HANDLE_VALUE) files::CloseFileHandle(h);

  files::Unmount();
  kern::Config().deviceDir = saved;
  if (wasMounted) files::Mount();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t mode = data[0];
  ++data;
  --size;
  std::u16string u16 = AsUtf16(data, size);
  // The remainder lets every first byte pick a target: 7 goes to Match, like 1. The rest may be
  // empty by now.
  switch (mode % 5) {
    case 0: Parse(u16); break;
    case 1: Match(u16); break;
    case 2: Utf(data, size); break;
    case 3: Metadata(data, size); break;
    case 4: Resolve(u16); break;
  }
  return 0;
}
