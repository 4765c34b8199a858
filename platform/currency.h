// Fixed-point money, prices, quantities and percents: a signed 64-bit value
// times 10 000 (one kopeck is 100, five per cent is 50 000).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using Currency = std::int64_t;

constexpr Currency kCurrencyScale = 10000;
constexpr Currency kKopeck = 100;

constexpr Currency CurrencyFromUnits(std::int64_t units) { return units * kCurrencyScale; }

// The exact product a x b in units of 1e-8 (both scaled by 10 000), in 128 bits.
inline __int128 CurrencyProductRaw(Currency a, Currency b) { return static_cast<__int128>(a) * b; }

// Divides n by d (d > 0) rounding halves away from zero ("half up" on amounts).
__int128 DivRoundHalfUp(__int128 n, __int128 d);
// Divides n by d (d > 0) rounding halves to the even quotient.
__int128 DivRoundHalfEven(__int128 n, __int128 d);
// The value of a 128-bit intermediate when it fits in a Currency.
std::optional<Currency> FitCurrency(__int128 v);

// a x b rounded half up to the kopeck: 1.5 x 0.99 = 1.485 gives 1.49. Empty on overflow.
std::optional<Currency> MulRoundKopeckHalfUp(Currency a, Currency b);
// a x b rounded half up to the last of the four decimals. Empty on overflow.
std::optional<Currency> MulRoundHalfUp(Currency a, Currency b);
// a x b rounded half to even to the last of the four decimals. Empty on overflow.
std::optional<Currency> MulRoundHalfEven(Currency a, Currency b);
// v rounded half up (away from zero) to the kopeck.
Currency RoundKopeckHalfUp(Currency v);
// v rounded half to even to the kopeck.
Currency RoundKopeckHalfEven(Currency v);

// Reads a plain decimal ("-12", "3.5", "0,25") exactly; sep is the decimal
// separator accepted. More than four decimals, a sign alone, blanks inside,
// exponents, "inf", "nan" and overflow read as not a number.
std::optional<Currency> ParseCurrency(std::string_view text, char sep = '.');
// Formats with the given number of decimals (0..4), rounding half up, with the separator.
std::string FormatCurrency(Currency v, int decimals = 2, char sep = '.');
