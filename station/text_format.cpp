/*
 * Formats arguments into Windows-1251 text by expanding percent specifiers from left to right.
 * FormatWith parses a specifier and hands its argument to Convert, which writes integers directly
 * and turns fixed-point and floating values into a TDecimal, a digit string with a point position.
 * Rounding is done on those digits for fixed-point values and by std::to_chars for doubles;
 * RenderFixed or RenderGeneral then lays the digits out with the given separators.
 * StationNumberFormat takes its separators from the system locale during static initialization.
 */
#include "station/text_format.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <locale>
#include <string>

#include "platform/text.h"

TNumberFormat StationNumberFormat = SystemNumberFormat();

namespace {

// A Windows-1251 byte for a separator of the locale; space-like separators
// (no-break, narrow no-break, thin space) become the no-break space 0xA0.
char SeparatorByte(wchar_t c, char fallback) {
  if (c == 0) return fallback;
  if (c == 0x00A0 || c == 0x202F || c == 0x2009) return static_cast<char>(0xA0);
  if (c > 0 && c < 0x80) return static_cast<char>(c);
  // Other characters are encoded by hand as two or three UTF-8 bytes, U+2019 as E2 80 99; the zero
  // fill keeps the text terminated.
  char utf8[5] = {};
  const char32_t cp = static_cast<char32_t>(c);
  if (cp < 0x800) {
    utf8[0] = static_cast<char>(0xC0 | (cp >> 6));
    utf8[1] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    utf8[0] = static_cast<char>(0xE0 | (cp >> 12));
    utf8[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    utf8[2] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    return fallback;
  }
  const std::string b = Utf8ToCp1251(utf8);
  // A question mark is taken as a failed conversion, so the fallback is used then, as it is when
  // the result is not a single byte.
  return b.size() == 1 && b[0] != '?' ? b[0] : fallback;
}

// A decimal number: value = digits x 10^(point - digits.size()), point being
// the number of digits before the decimal point (may be 0 or negative).
struct TDecimal {
  bool Negative = false;
  std::string Digits;  // no leading zeros; empty for zero
  // 12.5 has digits 125 and point 2; 0.05 has digit 5 and point -1.
  int Point = 0;
};

// Drops leading and trailing zeros; zero has no digits.
void Normalize(TDecimal& d) {
  std::size_t i = 0;
  while (i < d.Digits.size() && d.Digits[i] == '0') ++i;
  d.Digits.erase(0, i);
  // A dropped leading zero held a place before the remaining digits, so the point moves with it:
  // 00125 with point 4 becomes 125 with point 2. Trailing zeros need no such correction.
  d.Point -= static_cast<int>(i);
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  if (d.Digits.empty()) d.Point = 0;
}

TDecimal FromFixed(Currency v) {
  TDecimal d;
  d.Negative = v < 0;
  // Negating in unsigned arithmetic also gives the magnitude of the smallest 64-bit value, which
  // has no positive signed counterpart.
  unsigned long long a = d.Negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  while (a > 0) {
    d.Digits.insert(d.Digits.begin(), static_cast<char>('0' + a % 10));
    a /= 10;
  }
  // The value is scaled by 10 000, so the last four digits are decimals: 125000 has six digits and
  // point 2, which is 12.5, while 5 has point -3, which is 0.0005.
  d.Point = static_cast<int>(d.Digits.size()) - 4;
  Normalize(d);
  return d;
}

// Keeps the first keep digits, rounding half up (away from zero) on the
// decimal digits.
void RoundDigits(TDecimal& d, int keep) {
  // The value is then below a tenth of the last place wanted, so it rounds to zero.
  if (keep < 0) {
    d.Digits.clear();
    d.Point = 0;
    return;
  }
  if (static_cast<std::size_t>(keep) >= d.Digits.size()) return;
  const bool up = d.Digits[static_cast<std::size_t>(keep)] >= '5';
  d.Digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.Digits[static_cast<std::size_t>(i)] == '9') d.Digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++d.Digits[static_cast<std::size_t>(i)];
    } else {
      // The carry ran out of digits, because all kept ones were nines or none was kept. 9.996 to
      // two decimals turns 999 into 1000 with point 2, that is 10; 0.005 keeps no digit and
      // becomes 1 with point -1, that is 0.01.
      d.Digits.insert(d.Digits.begin(), '1');
      ++d.Point;
    }
  }
  Normalize(d);
}

// Reads what std::to_chars wrote ("-12.345" or "-1.2345e+07") as a decimal.
TDecimal FromChars(std::string_view s) {
  TDecimal d;
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') {
    d.Negative = true;
    ++i;
  }
  int exp10 = 0;
  bool seenPoint = false;
  int intDigits = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      d.Digits += c;
      if (!seenPoint) ++intDigits;
    } else if (c == '.') {
      seenPoint = true;
    } else if (c == 'e' || c == 'E') {
      exp10 = std::atoi(std::string(s.substr(i + 1)).c_str());
      break;
    }
  }
  // For "-1.2345e+07" one integer digit and exponent 7 give point 8, so the digits 12345 stand for
  // 12345000.
  d.Point = intDigits + exp10;
  Normalize(d);
  return d;
}

TDecimal FloatFixed(double v, int precision) {
  // The largest double has 309 digits before the point; with a sign, the point and the 18 decimals
  // Convert allows at most, 329 characters are enough.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
  if (r.ec != std::errc()) return TDecimal{};
  return FromChars(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

TDecimal FloatGeneral(double v, int precision) {
  char buf[64];
  // Scientific form has one digit before the point, so precision - 1 decimals make precision
  // significant digits.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1);
  if (r.ec != std::errc()) return TDecimal{};
  return FromChars(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// The digits before the point ("0" when none) and the first count after it.
void SplitDigits(const TDecimal& d, int count, std::string& whole, std::string& frac) {
  const int len = static_cast<int>(d.Digits.size());
  whole.clear();
  frac.clear();
  // Places beyond the stored digits are zeros that Normalize cut: digits 12 with point 4 give
  // 1200.
  for (int k = 0; k < d.Point; ++k) whole += k < len ? d.Digits[static_cast<std::size_t>(k)] : '0';
  if (whole.empty()) whole.push_back('0');
  for (int k = 0; k < count; ++k) {
    // A negative index is a zero between the point and the first digit: digit 5 with point -1
    // gives "05" for two decimals.
    const int idx = d.Point + k;
    frac += idx >= 0 && idx < len ? d.Digits[static_cast<std::size_t>(idx)] : '0';
  }
}

std::string Grouped(const std::string& whole, char sep) {
  std::string out;
  const std::size_t n = whole.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A separator goes in when the digits left, this one included, are a multiple of three:
    // 1234567 is split before 2 and before 5.
    if (i > 0 && (n - i) % 3 == 0) out += sep;
    out += whole[i];
  }
  return out;
}

// d already rounded to precision decimals.
std::string RenderFixed(const TDecimal& d, int precision, const TNumberFormat& nf, bool thousands) {
  std::string whole, frac;
  SplitDigits(d, precision, whole, frac);
  // A value rounded to zero loses its sign, so -0.004 with two decimals prints as 0.00, not -0.00.
  std::string out = d.Negative && !d.Digits.empty() ? "-" : "";
  out += thousands ? Grouped(whole, nf.ThousandSeparator) : whole;
  if (precision > 0) {
    out += nf.DecimalSeparator;
    out += frac;
  }
  return out;
}

// d already rounded to precision significant digits, trailing zeros cut.
std::string RenderGeneral(const TDecimal& d, int precision, const TNumberFormat& nf) {
  if (d.Digits.empty()) return "0";
  std::string out = d.Negative ? "-" : "";
  const int exponent = d.Point - 1;
  // Plain notation needs an integer part no longer than the precision and an exponent of at least
  // -5: 0.00001 stays plain, 0.000001 becomes 1E-6.
  if (d.Point <= precision && exponent >= -5) {
    std::string whole, frac;
    // An integer whose trailing zeros were cut has fewer digits than Point, and the maximum keeps
    // its count of decimals at 0.
    const int decimals = std::max(0, static_cast<int>(d.Digits.size()) - d.Point);
    SplitDigits(d, decimals, whole, frac);
    out += whole;
    if (!frac.empty()) {
      out += nf.DecimalSeparator;
      out += frac;
    }
    return out;
  }
  out += d.Digits[0];
  if (d.Digits.size() > 1) {
    out += nf.DecimalSeparator;
    out += d.Digits.substr(1);
  }
  out += 'E';
  out += std::to_string(exponent);
  return out;
}

std::string IntegerText(std::int64_t v, char type, int precision) {
  std::string digits;
  bool negative = false;
  unsigned long long a;
  if (type == 'd') {
    negative = v < 0;
    a = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  } else {
    // A negative argument was sign-extended to 64 bits, so -1 in hexadecimal gives sixteen F
    // digits.
    a = static_cast<unsigned long long>(v);
  }
  const unsigned base = type == 'x' ? 16 : 10;
  // The body runs at least once, so zero yields one digit.
  do {
    digits.insert(digits.begin(), "0123456789ABCDEF"[a % base]);
    a /= base;
  } while (a > 0);
  if (precision > static_cast<int>(digits.size())) digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
  // The minus is added after the zero fill and does not count towards the precision: -5 with
  // precision 3 is -005.
  if (negative) digits.insert(digits.begin(), '-');
  return digits;
}

// Converts one argument; false when it does not fit the type.
bool Convert(const TFormatArg& a, char type, int precision, const TNumberFormat& nf, std::string& out) {
  using K = TFormatArg::TKind;
  switch (type) {
    case 'd':
    case 'u':
    case 'x':
      if (a.Kind() != K::Integer) return false;
      out = IntegerText(a.Integer(), type, precision);
      return true;
    case 's':
      if (a.Kind() != K::Text) return false;
      out = std::string(precision >= 0 && static_cast<std::size_t>(precision) < a.Text().size()
                            ? a.Text().substr(0, static_cast<std::size_t>(precision))
                            : a.Text());
      return true;
    case 'f':
    case 'n': {
      const int p = precision < 0 ? 2 : std::min(precision, 18);
      TDecimal d;
      if (a.Kind() == K::Fixed) {
        d = FromFixed(a.Integer());
        // Point + p is the number of digits up to the last wanted decimal: 12.345 with two
        // decimals keeps 4 digits and gives 12.35.
        RoundDigits(d, d.Point + p);
      } else if (a.Kind() == K::Float) {
        // std::to_chars rounds the exact binary value, so the double 1.005 gives 1.00 with two
        // decimals where the fixed-point 1.005 gives 1.01.
        d = FloatFixed(a.Float(), p);
      } else {
        return false;
      }
      out = RenderFixed(d, p, nf, type == 'n');
      return true;
    }
    case 'g': {
      // At least one significant digit is needed, as FloatGeneral passes on p - 1 as its decimals.
      const int p = precision < 0 ? 15 : std::clamp(precision, 1, 18);
      TDecimal d;
      if (a.Kind() == K::Fixed) {
        d = FromFixed(a.Integer());
        RoundDigits(d, p);
      } else if (a.Kind() == K::Float) {
        d = FloatGeneral(a.Float(), p);
      } else {
        return false;
      }
      out = RenderGeneral(d, p, nf);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

TNumberFormat SystemNumberFormat() {
  TNumberFormat nf;
  try {
    const std::locale loc("");
    const auto& np = std::use_facet<std::numpunct<wchar_t>>(loc);
    nf.DecimalSeparator = SeparatorByte(np.decimal_point(), '.');
    nf.ThousandSeparator = SeparatorByte(np.thousands_sep(), ',');
  } catch (...) {
    // An unknown locale in the environment: the "C" locale's separators.
  }
  return nf;
}

std::string FormatWith(const TNumberFormat& nf, std::string_view format, std::initializer_list<TFormatArg> args) {
  std::string out;
  const TFormatArg* next = args.begin();
  const TFormatArg* const end = args.end();
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    // Remembers the percent sign, so that a specifier that cannot be converted is copied out
    // whole.
    const std::size_t start = i++;
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    bool left = false;
    bool ok = true;
    if (i < format.size() && format[i] == '-') {
      left = true;
      ++i;
    }
    // A number, or "*" taken from the next integer argument.
    auto number = [&](int& value) {
      if (i < format.size() && format[i] == '*') {
        ++i;
        if (next == end || next->Kind() != TFormatArg::TKind::Integer) {
          ok = false;
          // The unsuitable argument is used up, and the value after it is used up below, so the
          // later specifiers still meet their own arguments.
          if (next != end) ++next;
          return;
        }
        value = static_cast<int>(std::clamp<std::int64_t>(next->Integer(), -4096, 4096));
        ++next;
        return;
      }
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        // Capping at every digit keeps a long run of digits from overflowing the int.
        value = std::min(value * 10 + (format[i] - '0'), 4096);
        ++i;
      }
    };
    int width = 0;
    number(width);
    // Only "*" can bring a negative width; it means left alignment, as "-" does.
    if (width < 0) {
      left = true;
      width = -width;
    }
    int precision = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      // A point with no number after it means precision 0, while -1 stands for not given and lets
      // Convert choose the default.
      precision = 0;
      number(precision);
      if (precision < 0) precision = -1;
    }
    if (i >= format.size()) {
      out.append(format.substr(start));
      break;
    }
    // The type letter is matched in lower case, so "%D" works as "%d".
    const char type = static_cast<char>(LowerChar1251(format[i++]));
    std::string text;
    if (!ok || next == end || !Convert(*next, type, precision, nf, text)) {
      if (next != end) ++next;
      out.append(format.substr(start, i - start));
      continue;
    }
    ++next;
    if (static_cast<int>(text.size()) < width) {
      const std::string pad(static_cast<std::size_t>(width) - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}
