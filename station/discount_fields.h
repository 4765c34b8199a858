// Reading of the "$"-separated fields shared by the three discount catalogs
// (discounts, links, clients), and the exception their readers raise.
//
// The exception never leaves a loader: a line that raises it is left out.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/currency.h"

// A line of a discount catalog that cannot be read. The message is
// Windows-1251 text; the loaders catch it and never show it.
class EInvalidDiscountData : public std::runtime_error {
 public:
  explicit EInvalidDiscountData(const std::string& message1251) : std::runtime_error(message1251) {}
};

// The messages of EInvalidDiscountData (Windows-1251).
std::string DiscountReadError();    // a field is missing at the end of a line
std::string DiscountDateError();    // a weekday, day or month out of range
std::string DiscountGoodsError();   // the goods code of a link is not in the goods catalog
std::string DiscountClientError();  // the line of a card cannot be read whole

// Takes the text up to the next "$" off the front of the line together with
// the "$"; without a "$" the whole rest is the field. An empty rest fails
// with DiscountReadError, so a line ends with its last field or a "$" after it.
std::string NextField(std::string_view& line);

// Reads an amount: "," is the decimal separator when the text holds one,
// otherwise "."; blanks around it are ignored. A text that does not read gives 0.
Currency ParseMoney(std::string_view text);

// Takes the run of digits at the front of the text off together with the one
// character after it and reads it as a decimal number; no digits fail.
std::int32_t TakeNumber(std::string_view& text);

// A decimal integer field (optional sign, blanks around it ignored); anything
// else, or a value outside 32 bits, fails the line.
std::int32_t ReadInteger(std::string_view field);
// The same in 64 bits; empty when the text is not such an integer.
std::optional<std::int64_t> ReadInteger64(std::string_view text);
