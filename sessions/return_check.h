// The return and annulment document: goods given back by a chosen check or
// without one, and purchases or whole checks annulled. It is built line by
// line and refund by refund, registered on the fiscal register, its card
// refunds paid back through the payment devices, a drawer shortfall deposited
// first, then appended to the session file and reconciled; or cancelled.
//
// A line returned by check and a refund of a source payment keep a pointer to
// that record of the source check beside them, never in their own bytes: the
// document's Cancelled and Applied stay 0, in device commands and in the
// file. Adding and removing keeps the source's Cancelled (quantity given
// back) and Applied (amount paid back) in step.
//
// Only an open document (Status 1) takes lines and refunds and can be closed
// or cancelled; once a closing or cancel ended it, it is only freed. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/currency.h"
#include "platform/datetime.h"
#include "sessions/sale_check.h"
#include "sessions/sale_records.h"
#include "sessions/session_records.h"
#include "sessions/source_check.h"

// Return statuses.
enum : std::int32_t {
  rcCompleted = 0,      // registered, refunded, appended and reconciled; also a document not yet opened
  rcOpen = 1,           // takes lines and refunds
  rcFailed = 2,         // the register refused a line or refund, or a refund was not paid back; cancelled
  rcNotArchived = 3,    // the session file refused the document
  rcNotReconciled = 4,  // the reconciliation after the append or the cancel failed
  rcCancelled = 5,      // cancelled while open
};

// A return line and the source check's line it gives back (null: none).
struct TReturnItem {
  std::unique_ptr<TSaleItem> Line;
  TSaleItem* Source = nullptr;
};

// A refund, the source check's payment it pays back (null: none), and
// whether the payment devices have paid it back.
struct TReturnRefund {
  std::unique_ptr<TPayment> Payment;
  TPayment* Source = nullptr;
  bool PaidBack = false;
};

struct TReturnCheck {
  std::int32_t Kind = 0;  // 3 annulment of purchases, 4 of a whole check, 5 return of goods
  TSaleCheck* VoidedCheck = nullptr;  // not used by this document
  Currency VoidedBalance = 0;
  std::int32_t SourceDesk = 0;
  std::int32_t SourceSession = 0;
  std::int32_t SourceCheckNumber = 0;
  std::int32_t Status = rcCompleted;
  std::int32_t Number = 0;  // foreseen at opening: the header's DocumentCounter + 1
  std::vector<TReturnItem> Items;
  TClientBlock* Client = nullptr;  // never set by this document
  Currency Total = 0;              // sum of the lines' DiscountedSum
  std::vector<TReturnRefund> Payments;  // ascending kind
  Currency Balance = 0;  // refunds minus total: 0 when all is refunded
  std::uint8_t Confirmed = 0;
  TDateTime FirstRegistration = 0;
  bool TotalShown = false;  // the return list has its total line
};

using TReturnCheckPtr = std::unique_ptr<TReturnCheck>;

// The one document, the line and the refund the dispatcher prepares, and the
// last line the document's journal block ends with when it is freed.
extern TReturnCheckPtr ReturnDocument;
extern TSaleItem ReturnLine;
extern TPayment ReturnPayment;
extern std::string ReturnEndText;  // Windows-1251

// A zeroed document of the kind with empty lists; clears FirstRegistrationDone.
void NewReturnCheck(TReturnCheckPtr& doc, std::int32_t kind);
// Frees the document, clears FirstRegistrationDone and ends its journal block
// with ReturnEndText; null: nothing at all.
void FreeReturnCheck(TReturnCheckPtr& doc);
// Refused (no document) in a blocked session. Otherwise creates the document
// and reconciles the register: when it disagrees the document stays created,
// not opened (Status 0). Opened: numbered, its source the viewer's last
// selection, shown, and its journal block begun.
bool OpenReturnCheck(TSessionHeader& header, TReturnCheckPtr& doc, std::int32_t kind);

// Adds a copy of line (source: the source check's line it gives back, or
// null). True with only a notice on a full document; False when not open.
bool AddReturnPosition(TReturnCheck* doc, const TSaleItem& line, TSaleItem* source = nullptr);
// Gives line index (from 0) back to its source and removes it.
bool RemoveReturnPosition(TReturnCheck* doc, std::int32_t index);
// Removes every line, last first.
bool ClearReturnPositions(TReturnCheck* doc);
// Adds every line of source that still has a quantity to give back, prorated;
// False when none had any, or when the source check's amount is 0. The
// stored check the viewer chose has its lines raised in its working copy.
bool FillReturnFromSource(TReturnCheck* doc, TSaleCheck& source);
bool FillReturnFromSource(TReturnCheck* doc, TSourceCheck& source);
// line's Sum and DiscountedSum for its Quantity, from source's amounts.
void ProrateReturnPosition(const TSaleItem& source, TSaleItem& line);
// Total from the lines, Balance := -Total, both shown.
void UpdateReturnTotal(TReturnCheck* doc);

// Cash: refused (notice) above the drawer's cash when RefuseShortReturn is
// set; any other kind: asks the payment devices.
bool CheckPaymentAvailable(const TPayment& refund);
// Adds a refund (source: the source check's payment it pays back, or null),
// merged into one of the same kind, card data, document number and source.
// Refused beyond what is left to refund.
bool AddReturnPayment(TReturnCheck* doc, const TPayment& refund, TPayment* source = nullptr);
bool RemoveReturnPayment(TReturnCheck* doc, std::int32_t index);
bool RemoveLastReturnPayment(TReturnCheck* doc);

// Completes an open document; see the Status values for how it may end.
bool CloseReturnCheck(TReturnCheckPtr& doc);
// Cancels an open document that has lines, on the register when its first
// line reached it, and appends it with total 0.
bool CancelReturnCheck(TReturnCheckPtr& doc);

// Fills ReturnLine from the goods catalog for a return without a check (the
// caller has cleared it and set its Quantity to 1).
bool LookupReturnItem(std::string_view code);
// The catalog callbacks LookupReturnItem uses: each checks its value when
// asked to and stores it into ReturnLine.
bool ReturnQuantityCallback(bool check, Currency value);
bool ReturnPriceCallback(bool check, Currency value);
bool ReturnSumCallback(bool check, Currency value);

// The texts the document writes (Windows-1251).
std::string ReturnListHeading(const TReturnCheck& doc, const TSessionHeader& header);
std::string ReturnListLine(const TSaleItem& line, std::int32_t number);
std::string ReturnListTotal(Currency total);
std::string ReturnJournalTitle(const TReturnCheck& doc);
// The text copy the journal gets when the document is registered.
std::vector<std::string> ReturnCheckCopy(const TReturnCheck& doc, const TSessionHeader& header);
