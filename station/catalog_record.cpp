#include "station/catalog_record.h"

#include <limits>

#include "platform/text.h"
#include "station/number_text.h"

TGoodsCode ParseCatalogCode(std::string_view field) {
  const std::string_view code = TrimControls(field);
  if (code.size() == 1) return -static_cast<TGoodsCode>(static_cast<unsigned char>(code[0]));
  const std::optional<std::int64_t> value = ParseInt64(code);
  if (!value || *value == 0) return 0;
  return *value + static_cast<std::int64_t>(code.size()) * kCodeDigitWeight;
}

std::string CatalogItemName(const TCatalogRecord& record) {
  return std::string(TrimControls(std::string_view(record.Name, FieldLength(record.Name, sizeof record.Name))));
}

std::optional<Currency> ParseCatalogPrice(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  // The mantissa as an integer of its significant digits and a power of ten.
  __int128 mantissa = 0;
  std::int64_t power = 0;
  auto digits = [&](bool fraction) {
    const std::size_t start = i;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      if (mantissa < static_cast<__int128>(1) << 100) {
        mantissa = mantissa * 10 + (s[i] - '0');
        if (fraction) --power;
      } else if (!fraction) {
        ++power;  // digits beyond any price only scale it
      }
    }
    return i > start;
  };
  if (!digits(false)) return std::nullopt;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits(true)) return std::nullopt;
  }
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    bool expNeg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNeg = s[i++] == '-';
    const std::size_t start = i;
    std::int64_t exponent = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i)
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    if (i == start) return std::nullopt;
    power += expNeg ? -exponent : exponent;
  }
  if (i != s.size()) return std::nullopt;
  if (mantissa == 0) return Currency{0};
  power += 4;  // to units of 1/10000
  __int128 value = mantissa;
  if (power >= 0) {
    for (; power > 0; --power) {
      value *= 10;
      if (value > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
    }
  } else if (power < -38) {
    value = 0;
  } else {
    __int128 div = 1;
    for (; power < 0; ++power) div *= 10;
    value = DivRoundHalfUp(value, div);
  }
  const std::optional<Currency> fit = FitCurrency(neg ? -value : value);
  return fit;
}

Currency CatalogItemPrice(const TCatalogRecord& record) {
  return ParseCatalogPrice(std::string_view(record.Price, sizeof record.Price)).value_or(0);
}
