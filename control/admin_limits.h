// The eight limit fields of the administrator form: their texts (weights in
// grams, money in kopecks), the key filter, the cap after a key release and
// the check of each minimum against its maximum.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/currency.h"
#include "station/firm_settings.h"

enum TLimitField : int {
  lfMinQuantity = 0,
  lfMaxQuantity,
  lfMinPrice,
  lfMaxPrice,
  lfMinLineSum,
  lfMaxLineSum,
  lfMinPayment,
  lfMaxPayment,
};
constexpr int kLimitFieldCount = 8;
// Characters that may be typed into a limit field.
constexpr int kLimitTextLength = 15;

using TLimitTexts = std::array<std::string, kLimitFieldCount>;

// The limit of a field in a firm settings record.
Currency& LimitOf(TFirmSettings& firm, int field);
Currency LimitOf(const TFirmSettings& firm, int field);
inline bool IsWeightLimit(int field) { return field == lfMinQuantity || field == lfMaxQuantity; }

// The shown text of a stored limit: grams (the stored value / 10) or kopecks
// (the stored value / 100) in exact decimal form, a fraction only when there
// is one, with sep as the decimal separator.
std::string LimitText(Currency stored, bool weight, char sep);
// The stored value of a shown text: grams x 10 or kopecks x 100, a fraction
// of the unit rounded half to even. Either "." or sep separates the fraction.
// Empty for an empty text or one that is not such a number.
std::optional<Currency> LimitValue(std::string_view text, bool weight, char sep);

// The key filter: digits, "." and backspace pass.
bool LimitKeyPasses(char32_t key);
// Whether a character typed over selected characters keeps a text within limit.
inline bool TypedLengthFits(int length, int selected, int limit) { return length - selected < limit; }

// The digits a field is capped at.
std::string_view LimitCap(int field);
// After a key release: the cap when the text is no whole number or above the
// cap, else empty (the text stays).
std::optional<std::string> CappedLimitText(std::string_view text, int field);

// The value a field's text leaves in force: its value, else the stored one.
Currency EnteredLimit(const TLimitTexts& texts, const TFirmSettings& firm, int field, char sep);
// The message (Windows-1251) of the first pair whose minimum is above its
// maximum, compared as the values the texts would store; empty when all pass.
std::string LimitPairMessage(const TLimitTexts& texts, const TFirmSettings& firm, char sep);
