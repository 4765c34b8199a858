#include "control/admin_limits.h"

#include <cstdint>

#include "platform/text.h"

namespace {

// Stored units per shown unit: a gram is 10, a kopeck 100.
constexpr std::int64_t Scale(bool weight) { return weight ? 10 : 100; }
// Digits in a fraction of the shown unit.
constexpr int FractionDigits(bool weight) { return weight ? 1 : 2; }

}  // namespace

Currency& LimitOf(TFirmSettings& firm, int field) {
  Currency* limits[kLimitFieldCount] = {&firm.MinQuantity, &firm.MaxQuantity, &firm.MinPrice,   &firm.MaxPrice,
                                        &firm.MinLineSum,  &firm.MaxLineSum,  &firm.MinPayment, &firm.MaxPayment};
  return *limits[field];
}

Currency LimitOf(const TFirmSettings& firm, int field) { return LimitOf(const_cast<TFirmSettings&>(firm), field); }

std::string LimitText(Currency stored, bool weight, char sep) {
  const std::uint64_t magnitude = stored < 0 ? 0 - static_cast<std::uint64_t>(stored) : static_cast<std::uint64_t>(stored);
  const std::uint64_t scale = static_cast<std::uint64_t>(Scale(weight));
  std::string text = stored < 0 ? "-" : "";
  text += std::to_string(magnitude / scale);
  std::uint64_t fraction = magnitude % scale;
  if (fraction != 0) {
    std::string digits = std::to_string(fraction);
    digits.insert(0, static_cast<std::size_t>(FractionDigits(weight)) - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += sep;
    text += digits;
  }
  return text;
}

std::optional<Currency> LimitValue(std::string_view text, bool weight, char sep) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  __int128 digits = 0;
  __int128 divisor = 1;
  int count = 0;
  bool inFraction = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (!inFraction && (c == '.' || c == sep)) {
      inFraction = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    // 36 digits keep every product below within 128 bits.
    if (++count > 36) return std::nullopt;
    digits = digits * 10 + (c - '0');
    if (inFraction) divisor *= 10;
  }
  if (count == 0) return std::nullopt;
  const __int128 stored = DivRoundHalfEven(digits * Scale(weight), divisor);
  const std::optional<Currency> value = FitCurrency(negative ? -stored : stored);
  return value;
}

bool LimitKeyPasses(char32_t key) { return (key >= U'0' && key <= U'9') || key == U'.' || key == U'\b'; }

std::string_view LimitCap(int field) {
  switch (field) {
    case lfMinLineSum:
    case lfMaxLineSum: return "999999999";
    case lfMinPayment:
    case lfMaxPayment: return "4200000000";
    default: return "99999999";
  }
}

std::optional<std::string> CappedLimitText(std::string_view text, int field) {
  const std::string_view cap = LimitCap(field);
  const std::optional<std::int64_t> value = ParseInt64(text);
  if (value && *value <= *ParseInt64(cap)) return std::nullopt;
  return std::string(cap);
}

Currency EnteredLimit(const TLimitTexts& texts, const TFirmSettings& firm, int field, char sep) {
  return LimitValue(texts[static_cast<std::size_t>(field)], IsWeightLimit(field), sep).value_or(LimitOf(firm, field));
}

std::string LimitPairMessage(const TLimitTexts& texts, const TFirmSettings& firm, char sep) {
  static const char* const kMessages[] = {
      "Минимальный вес больше максимального!!!",
      "Минимальная цена больше максимальной!!!",
      "Минимальная стоимость больше максимальной!!!",
      "Минимальная сумма больше максимальной!!!",
  };
  for (int pair = 0; pair < kLimitFieldCount / 2; ++pair) {
    if (EnteredLimit(texts, firm, 2 * pair, sep) > EnteredLimit(texts, firm, 2 * pair + 1, sep))
      return Cp(kMessages[pair]);
  }
  return {};
}
