// MultiByteToWideChar / WideCharToMultiByte. The phone's ANSI and OEM code
// pages are Latin-1; CP_UTF8 is real UTF-8.
#include "crt/utf.h"
#include "kernel/kernel.h"

#include <cstring>
#include <string>

namespace {

// Both entries check their arguments, turn the code page number into a Page, convert the whole
// input into a temporary string and hand it to Deliver. The caller's buffer is therefore untouched
// when a conversion fails or does not fit. Errors go through Fail, which sets the last error and
// yields the 0 that callers test for.
enum class Page { Latin1, Utf8, Unknown };

Page PageOf(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_MACCP:
    case CP_THREAD_ACP:
    // Windows-1252 is handled as plain Latin-1, so byte 0x80 becomes U+0080 and not the euro sign.
    case 1252:
    case 28591:
      return Page::Latin1;
    case CP_UTF8:
      return Page::Utf8;
    default:
      return Page::Unknown;
  }
}

int Fail(DWORD error) {
  kern::SetError(error);
  return 0;
}

// Copies a finished conversion out by the Win32 size rules.
template <class C>
int Deliver(const std::basic_string<C>& out, C* dst, int dstSize) {
  // Size 0 is a query for the needed length, and dst may then be null.
  if (dstSize == 0) return static_cast<int>(out.size());
  // An exact fit passes. No terminator is added here; the output has one only if the input count
  // included it.
  if (out.size() > static_cast<size_t>(dstSize)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(dst, out.data(), out.size() * sizeof(C));
  return static_cast<int>(out.size());
}

}  // namespace

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                               int dstChars) {
  kern::Tick();
  if (!src || srcBytes == 0 || srcBytes < -1 || dstChars < 0 || (dstChars > 0 && !dst))
    return Fail(ERROR_INVALID_PARAMETER);
  Page page = PageOf(codePage);
  if (page == Page::Unknown) return Fail(ERROR_INVALID_PARAMETER);
  if (page == Page::Utf8 && (flags & ~DWORD(MB_ERR_INVALID_CHARS)) != 0)
    return Fail(ERROR_INVALID_FLAGS);
  // With -1 the terminator is part of the input, so "ab" converts to 3 characters.
  size_t n = srcBytes < 0 ? std::strlen(src) + 1 : static_cast<size_t>(srcBytes);
  std::string_view in(src, n);
  std::u16string out;
  if (page == Page::Latin1) {
    out.reserve(n);
    // The unsigned loop variable keeps bytes from 0x80 up from being sign-extended: 0xE9 gives
    // U+00E9, not U+FFE9.
    for (unsigned char c : in) out.push_back(c);
  } else if (flags & MB_ERR_INVALID_CHARS) {
    if (!crt::DecodeUtf8(in, &out, nullptr)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  } else {
    out = crt::WideFromUtf8(in);
  }
  return Deliver(out, dst, dstChars);
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                               int dstBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  kern::Tick();
  if (!src || srcChars == 0 || srcChars < -1 || dstBytes < 0 || (dstBytes > 0 && !dst))
    return Fail(ERROR_INVALID_PARAMETER);
  Page page = PageOf(codePage);
  if (page == Page::Unknown) return Fail(ERROR_INVALID_PARAMETER);
  size_t n = 0;
  if (srcChars < 0) {
    while (src[n]) ++n;
    ++n;  // the terminator is converted too
  } else {
    n = static_cast<size_t>(srcChars);
  }
  std::u16string_view in(src, n);
  std::string out;
  if (page == Page::Utf8) {
    if (defaultChar || usedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~DWORD(WC_ERR_INVALID_CHARS)) != 0) return Fail(ERROR_INVALID_FLAGS);
    if (flags & WC_ERR_INVALID_CHARS) {
      for (size_t i = 0; i < n; ++i) {
        char16_t c = in[i];
        // A high surrogate followed by a low one is stepped over as a pair; a surrogate that
        // reaches the next test stands alone and fails the call.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF)
          ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
          return Fail(ERROR_NO_UNICODE_TRANSLATION);
      }
    }
    out = crt::Utf8FromWide(in);
  } else {
    char fallback = defaultChar ? *defaultChar : '?';
    BOOL used = FALSE;
    out.reserve(n);
    for (char16_t c : in) {
      if (c > 0xFF) {
        out.push_back(fallback);
        used = TRUE;
      } else {
        out.push_back(static_cast<char>(c));
      }
    }
    // Set before Deliver runs, so the caller gets the answer from a size query or a too small
    // buffer as well.
    if (usedDefaultChar) *usedDefaultChar = used;
  }
  return Deliver(out, dst, dstBytes);
}
