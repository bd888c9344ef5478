// Device paths as text: parsing, names, case, wildcards and the UTF-8 of
// host names. Pure functions (no host file system, no phone state), so the
// fuzz target can run them on anything.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace files {

// Longest component a device name may have (the host's limit too).
constexpr size_t kMaxComponent = 255;

// Strict conversions: an unpaired surrogate or malformed UTF-8 fails, so a
// name never changes on its way to the host and back.
bool Utf16ToUtf8(std::u16string_view in, std::string* out);
bool Utf8ToUtf16(std::string_view in, std::u16string* out);

// Case mapping for names: the locale's (Latin-1 and Latin Extended-A).
char16_t UpperChar(char16_t c);
bool SameName(std::u16string_view a, std::u16string_view b);

// Whether a path names an entry, or is a FindFirstFileW pattern (wildcards
// allowed in its last component).
enum class PathUse { Entry, Pattern };

struct ParsedPath {
  std::vector<std::u16string> parts;  // empty: the root folder
  bool trailingSeparator = false;     // "\Windows\": names a folder
};

// Splits a device path ("\My Documents\Notes.txt"; '/' is a separator too;
// a path without a leading separator starts at the root as well, since the
// device has no current folder). Returns 0 or the error the calls report:
//   empty path                      ERROR_PATH_NOT_FOUND
//   a component over 255 characters ERROR_FILENAME_EXCED_RANGE
//   the path over MAX_PATH - 1      ERROR_PATH_NOT_FOUND
//   ".", "..", any dots-only name,
//   a character names cannot hold   ERROR_INVALID_NAME
DWORD ParseDevicePath(std::u16string_view path, PathUse use, ParsedPath* out);

// A name the device can hold (no separators, wildcards only for patterns).
bool IsValidName(std::u16string_view name, PathUse use);
bool HasWildcards(std::u16string_view name);

// FindFirstFileW's matching, without regard to case: '*' any run, '?' one
// character; a trailing ".*" also matches a name without extension, so "*.*"
// is everything.
bool MatchPattern(std::u16string_view pattern, std::u16string_view name);

}  // namespace files
