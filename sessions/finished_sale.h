// What the goods check and the duplicate slip read of a finished sale
// document: the lines of each of its sale checks, its totals and its payments.
// The long check fills it when it finishes; the records pointed to stay the
// long check's and must live while the goods check or the slip is made.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/currency.h"
#include "sessions/sale_records.h"

// One sale check of the document.
struct TFinishedSaleCheck {
  std::int32_t Number = 0;              // the check's number
  std::vector<const TSaleItem*> Items;  // its lines in order, cancelled and negative ones too
};

struct TFinishedSale {
  // The main check first, then the further checks in their order.
  std::vector<TFinishedSaleCheck> Checks;
  Currency Total = 0;            // the document's sum of the lines
  Currency Due = 0;              // the document's amount due
  Currency DiscountPercent = 0;  // the document's discount as a percentage of Total
  Currency Balance = 0;          // paid minus due: the change
  // The document payments in their order (cash, kind 8, last).
  std::vector<const TPayment*> Payments;
  // The CheckCounter of the document's session header while it is finished:
  // the number of the last fiscal check registered before this document.
  std::int32_t CheckCounter = 0;
};
