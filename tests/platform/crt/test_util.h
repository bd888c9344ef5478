// Small helpers for the crt tests.
#pragma once
#include <windows.h>

#include <ostream>
#include <string>

#include "crt/utf.h"

// gtest prints u16strings as code points; UTF-8 reads better in failures.
inline std::string U8(const std::u16string& s) { return crt::Utf8FromWide(s); }
