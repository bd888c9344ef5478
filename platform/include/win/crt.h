// The C runtime and locale parts of coredll for WCHAR (UTF-16) strings:
// string functions, formatting, case mapping, code pages and the time and
// date pictures of the phone's one locale, English (United States).
//
// These are C++ overloads beside the C library's wchar_t functions; WCHAR
// is char16_t here, so the two never mix. The C runtime functions (wcs*,
// _wto*, _itow, _snwprintf) are plain library code; the Win32 entries
// (wsprintfW, lstr*, Char*, the code-page and locale calls) are platform
// calls and cost phone time like every other.
#pragma once
#include "base.h"

#include <stdarg.h>
// The C library's wide functions first: the standard library's `using
// ::wcstol` and friends must see only those, not the WCHAR overloads below.
#include <cwchar>

// ---------------------------------------------------------------- errors
#ifndef ERROR_INVALID_FLAGS
#define ERROR_INVALID_FLAGS 1004L
#endif
#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#endif

// ---------------------------------------------------------------- C runtime strings
size_t wcslen(const WCHAR* s);
size_t wcsnlen(const WCHAR* s, size_t max);
int wcscmp(const WCHAR* a, const WCHAR* b);
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n);
int _wcsicmp(const WCHAR* a, const WCHAR* b);
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n);
WCHAR* wcscpy(WCHAR* dst, const WCHAR* src);
WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t n);  // pads with zeros, as C does
WCHAR* wcscat(WCHAR* dst, const WCHAR* src);
WCHAR* wcsncat(WCHAR* dst, const WCHAR* src, size_t n);
const WCHAR* wcschr(const WCHAR* s, WCHAR c);
WCHAR* wcschr(WCHAR* s, WCHAR c);
const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
WCHAR* wcsrchr(WCHAR* s, WCHAR c);
const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find);
WCHAR* wcsstr(WCHAR* s, const WCHAR* find);
const WCHAR* wcspbrk(const WCHAR* s, const WCHAR* set);
WCHAR* wcspbrk(WCHAR* s, const WCHAR* set);
size_t wcsspn(const WCHAR* s, const WCHAR* set);
size_t wcscspn(const WCHAR* s, const WCHAR* set);
WCHAR* _wcsupr(WCHAR* s);
WCHAR* _wcslwr(WCHAR* s);
WCHAR* _wcsdup(const WCHAR* s);  // free() it

// Numbers. `long` results keep the device's 32-bit range (LONG_MIN..LONG_MAX
// of the device; out-of-range input saturates as the C library does).
int _wtoi(const WCHAR* s);
long _wtol(const WCHAR* s);
long wcstol(const WCHAR* s, WCHAR** end, int base);
unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base);
WCHAR* _itow(int value, WCHAR* buf, int radix);
WCHAR* _ltow(long value, WCHAR* buf, int radix);
WCHAR* _ultow(unsigned long value, WCHAR* buf, int radix);

// ---------------------------------------------------------------- formatting
// wsprintfW: %s wide, %S narrow (%hs/%ls explicit), %c %C, %d %i %u %x %X
// %o %p %%, the flags - + blank # 0, width and precision (also *), the
// sizes h l ll I I64 (l is 32 bits, as on the device). No floating point.
// Writes at most 1024 characters including the terminator, as Windows does,
// and returns the number written without the terminator.
int WINAPIV wsprintfW(LPWSTR buf, LPCWSTR format, ...);
int WINAPI wvsprintfW(LPWSTR buf, LPCWSTR format, va_list args);
// The C runtime's bounded formatter: also %f %e %g (%F %E %G). Writes at most
// `count` characters; returns the length when it fits (terminated when there
// is room for the terminator), -1 when it does not. With buf NULL and count
// 0 it returns the length the output needs.
int _snwprintf(WCHAR* buf, size_t count, const WCHAR* format, ...);
int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* format, va_list args);
// ISO form: always terminated when count > 0; -1 when the output was cut.
int swprintf(WCHAR* buf, size_t count, const WCHAR* format, ...);
int vswprintf(WCHAR* buf, size_t count, const WCHAR* format, va_list args);

// ---------------------------------------------------------------- Win32 strings
int WINAPI lstrlenW(LPCWSTR s);
LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src);
LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max);  // always terminated
LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src);
// Word order of the phone's locale: letters compare alphabetically first,
// then lower case before upper case.
int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b);
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b);

// A string, or a single character in the low word of the pointer (the high
// word zero), which comes back the same way.
LPWSTR WINAPI CharUpperW(LPWSTR s);
LPWSTR WINAPI CharLowerW(LPWSTR s);
DWORD WINAPI CharUpperBuffW(LPWSTR s, DWORD length);
DWORD WINAPI CharLowerBuffW(LPWSTR s, DWORD length);
LPWSTR WINAPI CharNextW(LPCWSTR s);
LPWSTR WINAPI CharPrevW(LPCWSTR start, LPCWSTR s);

// ---------------------------------------------------------------- code pages
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

// The phone's ANSI and OEM code pages are Latin-1 (each byte is the
// character of the same number); CP_UTF8 is real UTF-8.
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                               int dstChars);
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                               int dstBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar);

// ---------------------------------------------------------------- locale
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SUBLANG_ENGLISH_US 0x01
#define SORT_DEFAULT 0x0
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define MAKELCID(lgid, srtid) ((DWORD)((((DWORD)((WORD)(srtid))) << 16) | ((DWORD)((WORD)(lgid)))))
#define LOCALE_NEUTRAL 0x0000
#define LOCALE_INVARIANT 0x007f
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_NOUSEROVERRIDE 0x80000000u
#define LOCALE_USE_CP_ACP 0x40000000u

#define TIME_NOMINUTESORSECONDS 0x00000001
#define TIME_NOSECONDS 0x00000002
#define TIME_NOTIMEMARKER 0x00000004
#define TIME_FORCE24HOURFORMAT 0x00000008
#define DATE_SHORTDATE 0x00000001
#define DATE_LONGDATE 0x00000002
#define DATE_USE_ALT_CALENDAR 0x00000004
#define DATE_YEARMONTH 0x00000008
#define DATE_LTRREADING 0x00000010
#define DATE_RTLREADING 0x00000020

// Time: "h:mm:ss tt" (TIME_NOSECONDS "h:mm tt", e.g. "3:59 PM"). Date:
// "M/d/yyyy", DATE_LONGDATE "dddd, MMMM dd, yyyy". A NULL time is now. With
// size 0 the result is the size needed, terminator included; a buffer that
// is too small gives 0 and ERROR_INSUFFICIENT_BUFFER.
int WINAPI GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format,
                          LPWSTR buf, int size);
int WINAPI GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format,
                          LPWSTR buf, int size);

// ---------------------------------------------------------------- generic names
// The program is built with UNICODE: the plain names are the W ones.
#define wsprintf wsprintfW
#define wvsprintf wvsprintfW
#define lstrlen lstrlenW
#define lstrcpy lstrcpyW
#define lstrcpyn lstrcpynW
#define lstrcat lstrcatW
#define lstrcmp lstrcmpW
#define lstrcmpi lstrcmpiW
#define CharUpper CharUpperW
#define CharLower CharLowerW
#define CharUpperBuff CharUpperBuffW
#define CharLowerBuff CharLowerBuffW
#define CharNext CharNextW
#define CharPrev CharPrevW
#define GetTimeFormat GetTimeFormatW
#define GetDateFormat GetDateFormatW
#ifndef OutputDebugString
#define OutputDebugString OutputDebugStringW
#endif

// tchar.h's names for a UNICODE build.
#define _tcslen wcslen
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcscpy wcscpy
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcsncat wcsncat
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
#define _tcspbrk wcspbrk
#define _tcsspn wcsspn
#define _tcscspn wcscspn
#define _tcsupr _wcsupr
#define _tcslwr _wcslwr
#define _tcsdup _wcsdup
#define _tcstol wcstol
#define _tcstoul wcstoul
#define _ttoi _wtoi
#define _ttol _wtol
#define _itot _itow
#define _ltot _ltow
#define _ultot _ultow
#define _sntprintf _snwprintf
#define _vsntprintf _vsnwprintf
