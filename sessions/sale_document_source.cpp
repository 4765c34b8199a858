/*
 * Gathers a sale check's fields and its item and payment pointers, in list order, into one source;
 * get() takes over no ownership.
 */
#include "sessions/sale_document_source.h"

#include "sessions/long_check.h"

TSaleDocumentSource SaleDocumentSource(const TSaleCheck& check) {
  TSaleDocumentSource source;
  source.Due = check.Due;
  source.Balance = check.Balance;
  // A check without an owner leaves StartTime and Closed as TSaleDocumentSource initializes them.
  if (check.Owner) {
    source.StartTime = check.Owner->StartTime;
    source.Closed = check.Owner->Closed != 0;
  }
  source.TakesCheckNumber = true;
  source.Items.reserve(check.Items.size());
  for (const auto& line : check.Items) source.Items.push_back(line.get());
  source.Client = check.Client;
  source.Payments.reserve(check.Payments.size());
  for (const auto& payment : check.Payments) source.Payments.push_back(payment.get());
  return source;
}
