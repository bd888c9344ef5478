// GetTimeFormatW / GetDateFormatW for the phone's one locale, English
// (United States). Any LCID is formatted in that locale.
#include "kernel/kernel.h"

#include <string>
#include <vector>

namespace {

// Turns a SYSTEMTIME into text by following a picture such as "h:mm:ss tt". Both entry points
// reject bad sizes, flags and fields first, take the local time when none is passed, and have
// Tokenize cut the picture into letter runs and literal text. The time path may then remove runs
// with Drop. FormatTime or FormatDate renders what is left, and Deliver applies the buffer rules.
// The formatters index the name tables straight from the month and the computed weekday, so the
// range checks must come before them.
const char16_t* const kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                     u"Thursday", u"Friday", u"Saturday"};
// Both day tables start at Sunday because DayOfWeek returns 0 for it.
const char16_t* const kDayAbbrev[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
const char16_t* const kMonthNames[] = {u"January", u"February", u"March",     u"April",
                                       u"May",     u"June",     u"July",      u"August",
                                       u"September", u"October", u"November", u"December"};
const char16_t* const kMonthAbbrev[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                        u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// One piece of a picture: a run of one format letter, or literal text.
struct Token {
  char16_t letter = 0;  // 0 for literal text
  // Stays 0 for literal text; for letters it selects the padding or the form of the name.
  size_t count = 0;     // length of the run
  std::u16string text;  // the literal
};

// Case matters: 'M' in a time picture and 'm' in a date picture are plain text.
bool IsPictureLetter(char16_t c, bool time) {
  return time ? (c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't')
              : (c == 'd' || c == 'M' || c == 'y' || c == 'g');
}

// Quoted text ('...', with '' a quote) is literal; so is every character
// that is not a picture letter of this kind.
std::vector<Token> Tokenize(const char16_t* p, bool time) {
  std::vector<Token> out;
  // Gives the literal being built, opening a new token only after a letter run. Neighbouring
  // literal pieces therefore share one token, and Drop relies on that to remove a whole separator
  // at once.
  auto literal = [&]() -> std::u16string& {
    if (out.empty() || out.back().letter) out.emplace_back();
    return out.back().text;
  };
  while (*p) {
    char16_t c = *p;
    if (c == '\'' && p[1] == '\'') {  // '' outside quotes: one quote
      literal().push_back(c);
      p += 2;
      continue;
    }
    if (c == '\'') {
      ++p;
      // A quote that is never closed makes the rest of the picture literal, as the loop also ends
      // at the terminator. "h 'o''clock'" gives the run h and the single literal " o'clock".
      for (; *p; ++p) {
        if (*p == '\'') {
          if (p[1] != '\'') {
            ++p;
            break;
          }
          ++p;  // '' inside quotes
        }
        literal().push_back(*p);
      }
      continue;
    }
    if (IsPictureLetter(c, time)) {
      Token t;
      t.letter = c;
      while (*p == c) {
        ++t.count;
        ++p;
      }
      out.push_back(std::move(t));
      continue;
    }
    literal().push_back(c);
    ++p;
  }
  return out;
}

// Removes the elements of a letter with the separator that leads to them
// (the literal before them, or after them when they come first).
void Drop(std::vector<Token>* tokens, char16_t letter) {
  std::vector<Token>& t = *tokens;
  // For "h:mm:ss tt", dropping 's' removes ":ss" and leaves "h:mm tt"; dropping 'm' as well leaves
  // "h tt". The index moves on only when nothing was erased, since an erase brings the next token
  // to the current place.
  for (size_t i = 0; i < t.size();) {
    if (t[i].letter != letter) {
      ++i;
      continue;
    }
    if (i > 0 && !t[i - 1].letter) {
      t.erase(t.begin() + static_cast<long>(i - 1), t.begin() + static_cast<long>(i + 1));
      // The separator before the element went too, so the next unseen token is now one place
      // lower.
      --i;
    } else if (i + 1 < t.size() && !t[i + 1].letter) {
      t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(i + 2));
    } else {
      // No literal on either side, as in "hhmmss": only the run itself goes.
      t.erase(t.begin() + static_cast<long>(i));
    }
  }
}

// Pads with zeros up to minDigits but never cuts: 7 with two digits gives "07", 2024 with one
// gives "2024". The do loop makes zero come out as "0".
void Number(std::u16string* out, unsigned v, size_t minDigits) {
  std::u16string d;
  do {
    d.insert(d.begin(), static_cast<char16_t>('0' + v % 10));
    v /= 10;
  } while (v);
  while (d.size() < minDigits) d.insert(d.begin(), u'0');
  *out += d;
}

// Returns 0 for Sunday to 6 for Saturday; m must be 1 to 12. January and February count with the
// year before, so that a leap day affects only later dates. For 29 February 2024, y becomes 2023
// and the sum is 2023 + 505 - 20 + 5 + 3 + 29 = 2545, which leaves 4, Thursday.
int DayOfWeek(int y, int m, int d) {
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + offsets[m - 1] + d) % 7;
}

// Century years are leap only when divisible by 400: February has 28 days in 1900 and 29 in 2000.
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

std::u16string FormatTime(const std::vector<Token>& tokens, const SYSTEMTIME& st, bool force24) {
  std::u16string out;
  for (const Token& t : tokens) {
    // Runs longer than two act as two, so "hhhh" prints like "hh".
    size_t two = t.count >= 2 ? 2 : 1;
    switch (t.letter) {
      case 0: out += t.text; break;
      case 'h':
        if (!force24) {
          // Hours 0 and 12 both print as 12, and 13 prints as 1.
          Number(&out, st.wHour % 12 == 0 ? 12 : st.wHour % 12, two);
          break;
        }
        [[fallthrough]];
      case 'H': Number(&out, st.wHour, two); break;
      case 'm': Number(&out, st.wMinute, two); break;
      case 's': Number(&out, st.wSecond, two); break;
      case 't': out += st.wHour < 12 ? (two == 2 ? u"AM" : u"A") : (two == 2 ? u"PM" : u"P"); break;
    }
  }
  return out;
}

std::u16string FormatDate(const std::vector<Token>& tokens, const SYSTEMTIME& st) {
  std::u16string out;
  for (const Token& t : tokens) {
    switch (t.letter) {
      case 0: out += t.text; break;
      case 'd':
        // One or two letters print the number with that many digits at least (5 gives "5" or
        // "05"), three the short name, four or more the full one. The weekday is computed from the
        // date; the caller's wDayOfWeek is not consulted.
        if (t.count <= 2)
          Number(&out, st.wDay, t.count);
        else
          out += (t.count == 3 ? kDayAbbrev
                               : kDayNames)[DayOfWeek(st.wYear, st.wMonth, st.wDay)];
        break;
      case 'M':
        if (t.count <= 2)
          Number(&out, st.wMonth, t.count);
        else
          out += (t.count == 3 ? kMonthAbbrev : kMonthNames)[st.wMonth - 1];
        break;
      case 'y':
        // 2005 gives "5" for "y", "05" for "yy" and "2005" for any longer run.
        if (t.count <= 2)
          Number(&out, st.wYear % 100, t.count);
        else
          Number(&out, st.wYear, 4);
        break;
      case 'g': out += u"A.D."; break;
    }
  }
  return out;
}

// The Win32 size rules: size 0 asks for the size, terminator included.
int Deliver(const std::u16string& text, LPWSTR buf, int size) {
  // Counted in characters with the terminator: "5:07 PM" needs 8. A buffer of 7 fails and is left
  // untouched.
  int need = static_cast<int>(text.size()) + 1;
  if (size == 0) return need;
  if (size < need) {
    kern::SetError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  for (size_t i = 0; i < text.size(); ++i) buf[i] = text[i];
  buf[text.size()] = 0;
  return need;
}

int Fail(DWORD error) {
  kern::SetError(error);
  return 0;
}

}  // namespace

int WINAPI GetTimeFormatW(LCID, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buf,
                          int size) {
  kern::Tick();
  // A null buffer is accepted only with size 0, the size query.
  if (size < 0 || (size > 0 && !buf)) return Fail(ERROR_INVALID_PARAMETER);
  const DWORD known = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER |
                      TIME_FORCE24HOURFORMAT | LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP;
  if (flags & ~known) return Fail(ERROR_INVALID_FLAGS);
  SYSTEMTIME st;
  if (time) {
    st = *time;
    if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999)
      return Fail(ERROR_INVALID_PARAMETER);
  } else {
    GetLocalTime(&st);
  }
  std::vector<Token> tokens = Tokenize(format ? format : u"h:mm:ss tt", true);
  // Leaving out the minutes implies leaving out the seconds as well.
  if (flags & (TIME_NOMINUTESORSECONDS | TIME_NOSECONDS)) Drop(&tokens, 's');
  if (flags & TIME_NOMINUTESORSECONDS) Drop(&tokens, 'm');
  if (flags & TIME_NOTIMEMARKER) Drop(&tokens, 't');
  return Deliver(FormatTime(tokens, st, (flags & TIME_FORCE24HOURFORMAT) != 0), buf, size);
}

int WINAPI GetDateFormatW(LCID, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buf,
                          int size) {
  kern::Tick();
  if (size < 0 || (size > 0 && !buf)) return Fail(ERROR_INVALID_PARAMETER);
  const DWORD known = DATE_SHORTDATE | DATE_LONGDATE | DATE_USE_ALT_CALENDAR | DATE_YEARMONTH |
                      DATE_LTRREADING | DATE_RTLREADING | LOCALE_NOUSEROVERRIDE |
                      LOCALE_USE_CP_ACP;
  const DWORD picks = DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH;
  DWORD pick = flags & picks;
  // pick & (pick - 1) is nonzero when more than one format flag is set. A caller's own picture
  // excludes these flags altogether.
  if ((flags & ~known) || (pick & (pick - 1)) || (format && pick)) return Fail(ERROR_INVALID_FLAGS);
  SYSTEMTIME st;
  if (date) {
    st = *date;
    // The month is checked before DaysInMonth uses it as an index, so the order of these tests
    // matters.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth))
      return Fail(ERROR_INVALID_PARAMETER);
  } else {
    GetLocalTime(&st);
  }
  // With neither a picture nor a format flag, the short date is used, as for DATE_SHORTDATE.
  const char16_t* picture = format ? format
                            : pick == DATE_LONGDATE ? u"dddd, MMMM dd, yyyy"
                            : pick == DATE_YEARMONTH ? u"MMMM, yyyy"
                                                     : u"M/d/yyyy";
  return Deliver(FormatDate(Tokenize(picture, false), st), buf, size);
}
