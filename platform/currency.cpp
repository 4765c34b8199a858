/*
 * Does money arithmetic in integers only. Products are formed in 128 bits, rounded by one of two
 * division helpers and narrowed through FitCurrency, where overflow becomes an empty result.
 * Rounding works on the magnitude and puts the sign back, so an amount and its negative round
 * alike.
 */
#include "platform/currency.h"

#include <limits>

__int128 DivRoundHalfUp(__int128 n, __int128 d) {
  const bool neg = n < 0;
  __int128 a = neg ? -n : n;
  __int128 q = a / d;
  const __int128 r = a % d;
  // -25 by 10: the magnitude gives 2 remainder 5, twice 5 reaches 10, so 3 and then -3.
  if (r * 2 >= d) ++q;
  return neg ? -q : q;
}

__int128 DivRoundHalfEven(__int128 n, __int128 d) {
  const bool neg = n < 0;
  __int128 a = neg ? -n : n;
  __int128 q = a / d;
  const __int128 r = a % d;
  // An exact half moves only an odd quotient: 25 by 10 stays 2, 35 by 10 becomes 4.
  if (r * 2 > d || (r * 2 == d && (q & 1))) ++q;
  return neg ? -q : q;
}

std::optional<Currency> FitCurrency(__int128 v) {
  if (v > std::numeric_limits<Currency>::max() || v < std::numeric_limits<Currency>::min()) return std::nullopt;
  return static_cast<Currency>(v);
}

std::optional<Currency> MulRoundKopeckHalfUp(Currency a, Currency b) {
  // Product in 1e-8; one kopeck is 1e6 of these.
  const __int128 kop = DivRoundHalfUp(CurrencyProductRaw(a, b), static_cast<__int128>(kCurrencyScale) * kKopeck);
  // For 1.5 x 0.99, 15000 x 9900 = 148500000 is 148.5 kopecks, rounded to 149 and scaled back to
  // 14900.
  return FitCurrency(kop * kKopeck);
}

std::optional<Currency> MulRoundHalfUp(Currency a, Currency b) {
  return FitCurrency(DivRoundHalfUp(CurrencyProductRaw(a, b), kCurrencyScale));
}

std::optional<Currency> MulRoundHalfEven(Currency a, Currency b) {
  return FitCurrency(DivRoundHalfEven(CurrencyProductRaw(a, b), kCurrencyScale));
}

Currency RoundKopeckHalfUp(Currency v) { return static_cast<Currency>(DivRoundHalfUp(v, kKopeck) * kKopeck); }
Currency RoundKopeckHalfEven(Currency v) { return static_cast<Currency>(DivRoundHalfEven(v, kKopeck) * kKopeck); }

std::optional<Currency> ParseCurrency(std::string_view s, char sep) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    neg = s[i] == '-';
    ++i;
  }
  __int128 value = 0;
  int intDigits = 0, fracDigits = 0;
  bool seenSep = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      if (seenSep) {
        if (++fracDigits > 4) return std::nullopt;
      } else {
        ++intDigits;
      }
      value = value * 10 + (c - '0');
      // Bounds the value long before 128 bits run out, leaving room for the scaling below.
      if (value > (static_cast<__int128>(1) << 80)) return std::nullopt;
    } else if (c == sep && !seenSep) {
      seenSep = true;
    } else {
      return std::nullopt;
    }
  }
  if (intDigits + fracDigits == 0) return std::nullopt;
  // Brings the value to four decimals: "3.5" is 35 with one decimal, so three steps give 35000.
  for (int k = fracDigits; k < 4; ++k) value *= 10;
  return FitCurrency(neg ? -value : value);
}

std::string FormatCurrency(Currency v, int decimals, char sep) {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  __int128 div = 1;
  for (int k = decimals; k < 4; ++k) div *= 10;
  __int128 q = DivRoundHalfUp(v, div);
  // The sign is read after rounding, so -10 with two decimals gives "0.00" without a minus.
  const bool neg = q < 0;
  if (neg) q = -q;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(q % 10)));
    q /= 10;
  } while (q > 0);
  while (static_cast<int>(digits.size()) <= decimals) digits.insert(digits.begin(), '0');
  std::string out = neg ? "-" : "";
  // The padding leaves a digit before the separator: 500 gives "5", then "005", then "0.05".
  out += digits.substr(0, digits.size() - decimals);
  if (decimals > 0) {
    out += sep;
    out += digits.substr(digits.size() - decimals);
  }
  return out;
}
