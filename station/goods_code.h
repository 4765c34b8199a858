// The goods code value shared by the whole station (sale lines, session files,
// discount links) and the barcode templates that turn a scanned or typed text
// into one.
//
// A code of digits is its numeric value plus the number of its counted digits
// times 10^14, so that codes differing only by leading zeros stay apart
// ("0123" is 400000000000123, "123" is 300000000000123). A one-character code
// is minus its Windows-1251 code ("5" is -53). 0 means no code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/currency.h"

using TGoodsCode = std::int64_t;

constexpr std::int64_t kCodeDigitWeight = 100000000000000;  // 10^14
// The catalog value of every template the station builds; handed on with each found item.
constexpr std::int64_t kStationCatalogValue = 1000000;

// Receives a value read from a code (the weight of a weight barcode).
using TValueCallback = std::function<bool(bool checkLimits, Currency value)>;

// Pattern characters: "0".."9" that digit, "n" any digit (both counted code
// digits); "Q" whole kilograms, "q" a fraction digit of the weight (both must
// be digits); "a" any character, the code is made of the characters; "T" any
// character, a check digit that is not read.
struct TCodeTemplate {
  std::int64_t CatalogValue = 0;
  std::string Pattern;
};
using TCodeTemplates = std::vector<TCodeTemplate>;

// A template of the first length characters of pattern.
TCodeTemplate NewCodeTemplate(std::string_view pattern, std::size_t length, std::int64_t catalogValue);

// The station's templates from the firm settings, in matching order: a weight
// template for each slot of weightPrefixes (14 characters, five two-character
// slots at 0, 3, 6, 9, 12) holding two digits; "n" x (13 - k) for each byte k
// of lengthFlags equal to 1; the one-character template "a" last.
TCodeTemplates BuildCodeTemplates(std::string_view weightPrefixes, const std::uint8_t (&lengthFlags)[12]);

// True when the text has the template's length and every position fits.
bool MatchTemplate(const TCodeTemplate& tmpl, std::string_view text);

// Reads a text that matches the template: the code value, handing a weight
// above 0 to quantity (checkLimits False). With cutLeadingZeros the "0"
// characters at the start of the text do not count as digits.
TGoodsCode ParseCode(const TCodeTemplate& tmpl, std::string_view text, bool cutLeadingZeros,
                     const TValueCallback& quantity);

// The code value of a text by the first matching template (0 when none
// matches); catalogValue gets that template's CatalogValue.
TGoodsCode MatchCode(const TCodeTemplates& templates, std::string_view text, bool cutLeadingZeros,
                     const TValueCallback& quantity, std::int64_t& catalogValue);
