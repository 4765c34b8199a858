// The sale document of one customer: its main sale check and, whenever the
// check taking the items is full, further sale checks numbered on from it;
// the document's total, due, payments (non-cash ones authorized on the card
// terminal), balance, client block and start time. At the end the payments
// are spread over the sale checks and each is closed on the fiscal register,
// or the document is cancelled as a whole.
//
// The document owns its sale checks and its payments. Every change of a
// shown value goes to CheckTapeHooks. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/currency.h"
#include "platform/datetime.h"
#include "sessions/finished_sale.h"
#include "sessions/sale_check.h"
#include "sessions/sale_records.h"
#include "sessions/session_records.h"

// Long-check states.
enum : std::int32_t {
  lcNone = 0,        // reset, no document
  lcOpen = 1,        // open for items
  lcPaying = 2,      // payments are being taken
  lcClosing = 3,     // payments spread, sale checks being closed
  lcRegistered = 4,  // every sale check closed
  lcFinished = 5,    // finished (duplicate slip printed or not needed)
  lcCancelled = 6,
};

using TPaymentList = std::vector<std::unique_ptr<TPayment>>;

struct TLongCheck {
  TSessionHeader* Session = nullptr;  // the session the document belongs to
  std::int32_t State = lcNone;
  std::int32_t TapeLines = 0;        // kept by the check tape
  std::int32_t TapeFlags = 0;        // kept by the check tape
  TSaleCheck* ActiveCheck = nullptr;  // takes items; also the one being closed or cancelled
  TSaleCheckPtr MainCheck;
  std::vector<TSaleCheckPtr> FurtherChecks;  // in the order opened
  Currency Total = 0;                        // sum of the sale checks' totals
  TClientBlock Client{kClientBlockTag, {}, {}, 0, {}};  // every sale check of the document points to it
  Currency Due = 0;                          // sum of the sale checks' dues
  TPaymentList Payments;                     // ascending kind; cash, when there is some, last
  Currency Balance = 0;                      // paid minus Due
  TDateTime StartTime = 0;   // when the sale started; the first registered line sets it
  Currency Discount = 0;         // sum of the sale checks' discounts
  Currency DiscountPercent = 0;  // Discount as a percentage of Total, four decimals
  std::uint8_t Closed = 0;   // 0 from the start of a sale check's closing until it is closed
};

// A zero-filled document with its main sale check.
void NewLongCheck(TLongCheck*& longCheck);
// Creates the document when null, then clears it and makes it the current one.
void ResetLongCheck(TLongCheck*& longCheck);
// Frees the document and everything it owns; CurrentLongCheck is cleared when it was that one.
void FreeLongCheck(TLongCheck*& longCheck);

// Starts a document for the session: refused in a blocked session (notice)
// or when the main check cannot begin (that step's message). A refused
// document stays reset, open, without an active check.
bool OpenLongCheck(TSessionHeader& header, TLongCheck*& longCheck);
// Adds a line to the active check, opening a further check when it is full.
// registerNow applies to the main check only. False outside state 1, when a
// further check cannot begin, or as AddSaleItem.
bool AddItemToLongCheck(TLongCheck* longCheck, const TSaleItem& line, bool registerNow);
// Cancels line index of one of the document's checks.
bool StornoLongCheckItem(TLongCheck* longCheck, TSaleCheck* saleCheck, std::int32_t index);
// A free discount percent for every line, then a recalculation. Refused
// (notice, lines untouched) when the new due would fall below the non-cash
// payments already taken.
bool SetManualDiscount(TLongCheck* longCheck, Currency percent);
// Recomputes every check with its discounts, then the document's due, balance and discount.
void RecalcLongCheck(TLongCheck* longCheck);

// Takes a document payment: a non-cash one must not pass the debt and is
// authorized on the terminal first; cash merges into the one cash payment.
// A refused attempt that leaves the document without payments leaves it open.
bool AddLongCheckPayment(TLongCheck* longCheck, const TPayment& payment);
// Removes the last payment, refunding a non-cash one on the terminal first;
// a refused refund keeps it.
bool RemoveLastLongCheckPayment(TLongCheck* longCheck);

// Puts the payments' rests onto the check up to its due; a check with due 0
// gets one payment of 0.
void SpreadPayments(TPaymentList& payments, TSaleCheck* saleCheck);

// The payment put among `payments` (ascending kind): cash adds to the cash
// payment already there, its sum held at the largest value, any other kind
// goes in a new copy before the first payment of the same or a later kind.
// `place` tells the index and whether the payment joined one; false, with
// nothing changed, when the joined cash sum is refused (CheckPaymentAmount).
struct TPaymentPlace {
  std::size_t Index = 0;
  bool Joined = false;
};
bool PlacePayment(TPaymentList& payments, const TPayment& payment, TPaymentPlace& place);
// Puts every rest left onto the check.
void SpreadRest(TPaymentList& payments, TSaleCheck* saleCheck);

// The spreading step of the finishing: the payments onto every check with
// lines in order, the rest (and so the change) onto the last of them.
void SpreadDocumentPayments(TLongCheck& longCheck);

// Goods check, spreading, closing of every check with lines, duplicate slip.
// Runs from state 1 or 2 only. A check that fails to close stops it there:
// state 3 with that check active, False. A failed slip: state 4, False.
bool FinishLongCheck(TSessionHeader& header, TLongCheck*& longCheck);
// Cancels every check (further ones last first, the main check last) with
// its payments; the document payments stay. False when one failed.
bool CancelLongCheck(TSessionHeader& header, TLongCheck*& longCheck);
// The check after saleCheck in the document; null after the last and for a
// check not in it.
TSaleCheck* NextSaleCheck(TLongCheck* longCheck, TSaleCheck* saleCheck);

// Store a value when it differs and tell the tape; True when it changed.
bool SetLongCheckTotal(TLongCheck* longCheck, Currency value);
bool SetDiscountCard(TLongCheck* longCheck, std::string_view clientName);  // Windows-1251
bool SetClientCardCode(TLongCheck* longCheck, std::string_view cardCode);
bool SetClientValue(TLongCheck* longCheck, Currency value);
// Writes the client block's tag and empties it.
void ClearClient(TLongCheck* longCheck);

// Whether the current document has nothing paid yet (its due equals minus its
// balance); False without one. The sale screen asks it through DocumentNothingPaid.
bool CurrentLongCheckNothingPaid();

// What the goods check and the duplicate slip read of the document.
TFinishedSale FinishedSaleOf(const TLongCheck& longCheck);
