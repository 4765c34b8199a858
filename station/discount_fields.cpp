/*
 * Parses the text fields of the discount catalogs. NextField and TakeNumber consume the view they
 * are given, so repeated calls walk along a line, while the other parsers look at one whole field.
 * Failure is signalled in three ways: an exception, an empty optional, or 0 for money, and callers
 * must know which applies.
 */
#include "station/discount_fields.h"

#include <limits>

#include "platform/text.h"

std::string DiscountReadError() { return Cp("Ошибка чтения данных дисконта"); }
std::string DiscountDateError() { return Cp("Неправильные параметры даты"); }
std::string DiscountGoodsError() { return Cp("Не найден код товара"); }
std::string DiscountClientError() { return Cp("Не получается прочитать данные о клиенте"); }

std::string NextField(std::string_view& line) {
  const std::size_t sep = line.find('$');
  if (sep == std::string_view::npos) {
    // A separator at the end does not open another field: "a$" gives "a" and then throws, while
    // "a$$b" gives "a", an empty field and "b".
    if (line.empty()) throw EInvalidDiscountData(DiscountReadError());
    std::string field(line);
    line = {};
    return field;
  }
  std::string field(line.substr(0, sep));
  line.remove_prefix(sep + 1);
  return field;
}

Currency ParseMoney(std::string_view text) {
  text = TrimText(text);
  // A comma anywhere makes it the decimal separator; otherwise it is the point.
  const char sep = text.find(',') != std::string_view::npos ? ',' : '.';
  // Digits past the fourth decimal round the amount half up, away from zero.
  const std::size_t at = text.find(sep);
  bool up = false;
  if (at != std::string_view::npos && text.size() - at - 1 > 4) {
    const std::string_view rest = text.substr(at + 5);
    for (char c : rest)
      if (c < '0' || c > '9') return 0;
    // Only the fifth decimal decides: "1,23456" is cut to 1.2345 and becomes 1.2346.
    up = rest[0] >= '5';
    text = text.substr(0, at + 5);
  }
  const std::optional<Currency> value = ParseCurrency(text, sep);
  if (!value) return 0;
  if (!up) return *value;
  // The sign is taken from the text because the cut value may be zero: "-0,00005" must become
  // -0.0001. At either limit the value stays put instead of overflowing.
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) return *value == std::numeric_limits<Currency>::min() ? *value : *value - 1;
  return *value == std::numeric_limits<Currency>::max() ? *value : *value + 1;
}

std::int32_t TakeNumber(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  if (n == 0) throw EInvalidDiscountData(DiscountDateError());
  std::int64_t value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    value = value * 10 + (text[i] - '0');
    // Checking at each digit keeps the 64-bit sum from overflowing on long input.
    if (value > std::numeric_limits<std::int32_t>::max()) throw EInvalidDiscountData(DiscountDateError());
  }
  // One character after the digits is dropped whatever it is, so "12.05" gives 12 and leaves "05".
  text.remove_prefix(n < text.size() ? n + 1 : n);
  return static_cast<std::int32_t>(value);
}

std::optional<std::int64_t> ReadInteger64(std::string_view text) {
  text = TrimText(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  // Accumulated as a negative number so that the smallest value fits.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Division rounds toward zero, so this is the exact limit: after 922337203685477580 a digit 8
    // still fits, and a 9 is refused.
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // The smallest value has no positive counterpart, so it is accepted only with a minus sign.
    if (value == kMin) return std::nullopt;
    value = -value;
  }
  return value;
}

std::int32_t ReadInteger(std::string_view field) {
  const auto v = ReadInteger64(field);
  // Malformed text and a number outside 32 bits raise the same error.
  if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
    throw EInvalidDiscountData(DiscountReadError());
  return static_cast<std::int32_t>(*v);
}
