// What the discounts read of a sale line, and what they give back for it.
// The sale documents copy their item line into one and the result back, so
// the discounts need nothing of the documents' records.
#pragma once

#include <cstdint>
#include <string>

#include "platform/currency.h"

struct TDiscountLine {
  // Read.
  std::int64_t Code = 0;  // goods code value
  Currency Quantity = 0;
  // Given back when the line's goods have a discount link (Linked).
  bool Linked = false;
  std::string DiscountText;  // Windows-1251; the line's field cuts it
  std::string CardCode;
  std::string ClientName;
  std::int32_t SchemeId = 0;
};
