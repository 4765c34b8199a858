/*
 * Parses fixed-width numeric fields strictly, giving 0 or the caller's default instead of a
 * partial result, and turns a dotted version into display text. The parsers work from a pointer
 * and a count, so the field needs no terminating NUL. GetVersionText passes the program's version
 * to FormatVersionText, which writes its output only on success.
 */
#include "station/number_text.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <string_view>
#include <system_error>

#include "platform/version.h"

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::int32_t DigitsToInt(const char* text, int count) {
  if (!text || count <= 0) return 0;
  int i = 0;
  const bool negative = text[0] == '-';
  if (negative) i = 1;
  std::int64_t value = 0;
  // The magnitude is built as a positive 64-bit number, so the negative limit is 2147483648, one
  // more than the positive one. Checking it after each digit stops the loop long before 64 bits
  // could overflow.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                      : std::numeric_limits<std::int32_t>::max();
  for (; i < count; ++i) {
    if (!IsDigit(text[i])) return 0;
    value = value * 10 + (text[i] - '0');
    if (value > limit) return 0;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

double TextToFloatDef(const char* text, int count, double def) {
  if (!text || count <= 0) return def;
  std::string_view s(text, static_cast<std::size_t>(count));
  // Only the plain decimal syntax: sign, digits, one point, an exponent.
  bool digits = false, point = false, exponent = false, expDigits = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (IsDigit(c)) {
      (exponent ? expDigits : digits) = true;
    } else if (c == '+' || c == '-') {
      if (i != 0 && !(exponent && (s[i - 1] == 'e' || s[i - 1] == 'E'))) return def;
    } else if (c == '.') {
      if (point || exponent) return def;
      point = true;
    } else if (c == 'e' || c == 'E') {
      if (exponent || !digits) return def;
      exponent = true;
    } else {
      return def;
    }
  }
  if (!digits || (exponent && !expDigits)) return def;
  // std::from_chars accepts a leading minus but not a plus.
  if (s.front() == '+') s.remove_prefix(1);
  double value = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return def;
  return value;
}

bool FormatVersionText(const char* version, std::string& text) {
  unsigned v[4];
  char tail;
  if (!version || std::sscanf(version, "%u.%u.%u.%u%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4) return false;
  for (unsigned x : v)
    if (x > 0xFFFF) return false;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d.%.2d.%.2d - %d", static_cast<int>(v[0]), static_cast<int>(v[1]),
                static_cast<int>(v[2]), static_cast<int>(v[3]));
  text = buf;
  return true;
}

void GetVersionText(std::string& text) { FormatVersionText(ProgramVersion(), text); }
