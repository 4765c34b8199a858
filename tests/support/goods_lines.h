// Item lines of a finished sale as the goods check and the slip read them,
// and a table of the kinds of lines with the cells the goods check shows for
// them (with "," as the decimal separator).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"
#include "sessions/sale_records.h"

// The goods code value of a digit code: its value plus its number of digits times 10^14.
inline std::int64_t DigitCodeValue(const std::string& digits) {
  return static_cast<std::int64_t>(digits.size()) * 100000000000000LL + std::stoll(digits);
}

inline TSaleItem GoodsLine(const char* nameUtf8, std::int64_t code, Currency quantity, Currency price, Currency sum) {
  TSaleItem it{};
  it.Tag = kSaleItemTag;
  it.Code = code;
  PutPadded(it.Name, Cp(nameUtf8));
  it.Quantity = quantity;
  it.Price = price;
  it.Sum = sum;
  it.DiscountedSum = sum;
  return it;
}

struct TGoodsLineCase {
  const char* What;
  TSaleItem Line;
  const char* Weight;  // the cells in UTF-8
  const char* Quantity;
  const char* Price;
  const char* Sum;
};

inline std::vector<TGoodsLineCase> GoodsLineCases() {
  return {
      {"a counted item", GoodsLine("Хлеб", DigitCodeValue("4600000000017"), 20000, 325000, 650000), "0000", "2", "32,5", "65"},
      // A "21" code: digits 8 to 11 give the weight 0123; 24.60 / 123 / 1.
      {"a weight line", GoodsLine("Сыр", DigitCodeValue("2112345012349"), 10000, 123000, 246000), "0123", "1",
       "0,2", "24,6"},
      {"another 13-digit code", GoodsLine("Чай", DigitCodeValue("4612345678905"), 10000, 899000, 899000), "6789",
       "1", "89,9", "89,9"},
      {"a weight line of weight 0", GoodsLine("Мясо", DigitCodeValue("2112345000009"), 10000, 150000, 150000),
       "0000", "1", "15", "15"},
      // Cancelled on the register: quantity 0, the sum kept.
      {"a cancelled line", GoodsLine("Соль", DigitCodeValue("2112345012349"), 0, 120000, 240000), "0123", "0", "12",
       "24"},
      {"a storno line", GoodsLine("Соль", DigitCodeValue("4600000000024"), -20000, 120000, -240000), "0000", "-2",
       "12", "-24"},
      {"a one-character code", GoodsLine("Пакет", 7, 15000, 25000, 37500), "", "1,5", "2,5", "3,75"},
  };
}
