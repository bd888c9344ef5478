// UTF-8 <-> UTF-16 conversions for the platform's own use (file contents,
// debug output). Plain functions: no phone time is charged.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace crt {

// Appends the UTF-8 form of one code point (a surrogate or a value above
// U+10FFFF is written as U+FFFD).
void AppendUtf8(std::string* out, char32_t cp);
// Lone surrogates become U+FFFD.
std::string Utf8FromWide(std::u16string_view s);
void AppendUtf8(std::string* out, std::u16string_view s);
// Invalid sequences become U+FFFD, one for each maximal invalid part.
std::u16string WideFromUtf8(std::string_view s);
// Strict: false at the first invalid sequence, whose byte offset goes to
// *badOffset (when not null). Overlong forms and encoded surrogates are
// invalid.
bool DecodeUtf8(std::string_view s, std::u16string* out, size_t* badOffset);

}  // namespace crt
