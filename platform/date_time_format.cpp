/*
 * Walks the pattern from left to right, turning each piece into a field of the decoded time,
 * quoted text or a copied character. Run caps the length of a piece, so the rest of a longer run
 * is read by later turns of the loop.
 */
#include "platform/date_time_format.h"

#include <cstdio>

namespace {

// Changes ASCII letters only and ignores the locale, so bytes above 127 never match a field.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length of the run of letter c at pattern[i], at most max.
std::size_t Run(std::string_view pattern, std::size_t i, char c, std::size_t max) {
  std::size_t n = 0;
  while (n < max && i + n < pattern.size() && Lower(pattern[i + n]) == c) ++n;
  return n;
}

void Number(std::string& out, int value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", digits, value);
  out += buf;
}

}  // namespace

std::string FormatDateTime(std::string_view pattern, TDateTime dt) {
  const TCalendarTime t = DecodeDateTime(dt);
  std::string out;
  bool afterHour = false;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '"' || c == '\'') {
      const std::size_t end = pattern.find(c, i + 1);
      // A quote left open takes the rest of the pattern as text.
      const std::size_t stop = end == std::string_view::npos ? pattern.size() : end;
      out.append(pattern.substr(i + 1, stop - i - 1));
      i = end == std::string_view::npos ? pattern.size() : end + 1;
      continue;
    }
    const char l = Lower(c);
    std::size_t n = 0;
    switch (l) {
      case 'd':
        n = Run(pattern, i, 'd', 2);
        Number(out, t.Day, static_cast<int>(n));
        break;
      case 'm':
        n = Run(pattern, i, 'm', 2);
        Number(out, afterHour ? t.Minute : t.Month, static_cast<int>(n));
        break;
      case 'y':
        n = Run(pattern, i, 'y', 4);
        // Three letters are read as two and one: "yyy" in 2024 gives "24y".
        if (n == 4) Number(out, t.Year, 4);
        else if (n >= 2) n = 2, Number(out, t.Year % 100, 2);
        else n = 0;
        break;
      case 'h':
        n = Run(pattern, i, 'h', 2);
        Number(out, t.Hour, static_cast<int>(n));
        break;
      case 'n':
        n = Run(pattern, i, 'n', 2);
        Number(out, t.Minute, static_cast<int>(n));
        break;
      case 's':
        n = Run(pattern, i, 's', 2);
        Number(out, t.Second, static_cast<int>(n));
        break;
      case 'z':
        // "zz" is two single fields, so 7 milliseconds come out as "77".
        n = Run(pattern, i, 'z', 3) == 3 ? 3 : 1;
        Number(out, t.Millisecond, static_cast<int>(n));
        break;
      default: break;
    }
    if (n == 0) {
      out += c;  // not a field: copied (a lone "y" among them)
      ++i;
      continue;
    }
    // Quoted text and copied characters skip this line, so the hour is still remembered across the
    // colon of "hh:mm"; any other field clears it.
    afterHour = l == 'h';
    i += n;
  }
  return out;
}
