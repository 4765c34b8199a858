/*
 * Flattens a return document for the session file: single values are copied, lines and refunds
 * become raw pointers in list order, and fields not set here, such as Change and CountsInTotals,
 * keep their defaults.
 */
#include "sessions/return_document_source.h"

TReturnDocumentSource ReturnDocumentSource(const TReturnCheck& doc) {
  TReturnDocumentSource source;
  source.Kind = doc.Kind;
  source.Total = doc.Total;
  source.FirstRegistration = doc.FirstRegistration;
  source.SourceDesk = doc.SourceDesk;
  source.SourceSession = doc.SourceSession;
  source.SourceCheckNumber = doc.SourceCheckNumber;
  source.Confirmed = doc.Confirmed != 0;
  source.Items.reserve(doc.Items.size());
  for (const TReturnItem& item : doc.Items) source.Items.push_back(item.Line.get());
  source.Payments.reserve(doc.Payments.size());
  for (const TReturnRefund& refund : doc.Payments) source.Payments.push_back(refund.Payment.get());
  return source;
}
