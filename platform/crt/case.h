// Case mapping of the phone's locale, for other components (the files
// component matches names without regard to case with it, the registry its
// key and value names). Plain functions: no phone time is charged.
#pragma once
#include <cstddef>
#include <string_view>

namespace crt {

// Full Latin-1 and Latin Extended-A mapping (U+0000..U+017F); every other
// character maps to itself. Mappings out of the Latin blocks (µ to Greek
// Mu) are not made; ß has no single upper-case form and stays.
char16_t ToUpper(char16_t c);
char16_t ToLower(char16_t c);

// Ordinal comparison of the upper-case forms: <0, 0, >0.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

// The order of lstrcmpW / lstrcmpiW: symbols, then digits, then letters in
// alphabetical order; with `ignoreCase` false, equal words differing only in
// case put the lower-case letter first. Returns -1, 0 or 1.
int CompareWords(std::u16string_view a, std::u16string_view b, bool ignoreCase);

}  // namespace crt
