// The sale document of one customer: its main sale check and the further
// ones, the document's total, client block, start time and confirmation.
// Only what the sale checks read and write is here so far.
#pragma once

#include <cstdint>

#include "platform/currency.h"
#include "platform/datetime.h"
#include "sessions/sale_records.h"
#include "sessions/session_records.h"

struct TLongCheck {
  Currency Total = 0;        // sum of the sale checks' totals
  TClientBlock Client{kClientBlockTag, {}, {}, 0, {}};  // every sale check of the document points to it
  TDateTime StartTime = 0;   // when the sale started; the first registered line sets it
  std::uint8_t Closed = 0;   // 0 from the start of a sale check's closing until it is closed
};
