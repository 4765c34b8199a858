// One fiscal receipt of a sale document: its item lines, discount and
// payments, the states it goes through, and the operations that begin and
// fill it. Registering a whole check on the fiscal register, closing it into
// the session file and cancelling it are in sale_check_closing.h.
//
// Lines and payments are heap copies owned by the check; their tags carry
// the registration mark (length part 0 until the register has accepted the
// record). Every change of a shown value goes to CheckTapeHooks. Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/currency.h"
#include "sessions/sale_records.h"
#include "sessions/session_records.h"

struct TLongCheck;

// Sale-check states.
enum : std::int32_t {
  scNone = 0,         // reset, not begun
  scOpen = 1,         // takes item lines
  scPaying = 2,       // has payments
  scRegistering = 3,  // closing: lines, client lines and discount are on the register
  scMismatch = 4,     // closing stopped at the reconciliation
  scClosed = 5,       // closed and appended to the session file
  scCancelled = 6,
};

// Tags of a line and a payment not yet on the register.
constexpr std::uint32_t kNewSaleItemTag = kSaleItemTag & 0xFF000000u;  // 0x04000000
constexpr std::uint32_t kNewPaymentTag = kPaymentTag & 0xFF000000u;    // 0x06000000

struct TSaleCheck {
  TLongCheck* Owner = nullptr;
  std::int32_t FreeSlots = 0;  // lines the check may still take
  std::int32_t FirstLine = 0;  // kept by the check tape
  std::int32_t TapeFlags = 0;  // kept by the check tape
  std::int32_t State = scNone;
  std::int32_t Number = 0;     // the document number the check expects on the register
  std::vector<std::unique_ptr<TSaleItem>> Items;
  Currency Total = 0;            // sum of the lines' Sum
  TClientBlock* Client = nullptr;  // the owner's client block; not owned
  Currency Discount = 0;
  Currency DiscountPercent = 0;  // Discount as a percentage of Total, four decimals
  Currency Due = 0;              // Total - Discount
  std::vector<std::unique_ptr<TPayment>> Payments;  // ascending kind
  Currency Balance = 0;          // paid minus Due: negative while something is due
  std::vector<std::uint8_t> SourceCopy;  // a stored document the viewer looks at; empty = none
};

using TSaleCheckPtr = std::unique_ptr<TSaleCheck>;

// A zero-filled check with empty lists.
void NewSaleCheck(TSaleCheckPtr& check);
// Creates the check when null, then clears it (FreeSlots := MaxPositions; the owner stays).
void ResetSaleCheck(TSaleCheckPtr& check);
// Frees the check and everything it owns; null is ignored.
void FreeSaleCheck(TSaleCheckPtr& check);

// Opens a sale check for the session of header: refused in a blocked session
// (notice), when the goods catalog cannot be switched, or when reconcile asks
// for a reconciliation that fails. On success the check is open and numbered
// header.DocumentCounter + 1.
bool BeginSaleCheck(TSessionHeader& header, TSaleCheckPtr& check, bool reconcile);
// Adds a line, registering it at once when registerNow; otherwise a line of
// a goods code already in the check is merged into it. True with nothing
// added outside state 1 or on a full check (notice); False when the register
// refuses the line or a merge would pass the quantity or line sum limit
// (the limit's notice).
bool AddSaleItem(TSaleCheck* check, const TSaleItem& line, bool registerNow);
// Cancels line index of an open check: a line not on the register leaves the
// check (its slot is not given back), a registered one gets a negative line
// of its remaining quantity and sum. False outside state 1, for an index out
// of range, a line with nothing left, or when the register refuses.
bool StornoSaleItem(TSaleCheck* check, std::int32_t index);
// Adds a payment (cash into the one cash payment); False with a notice when a
// non-cash payment would pass the debt or a merged cash amount its limit.
bool AddSalePayment(TSaleCheck* check, const TPayment& payment);
// Removes the last payment; False without one.
bool RemoveLastSalePayment(TSaleCheck* check);
// Writes a free discount percent into every line, without recalculation.
void SetManualPercent(TSaleCheck* check, Currency percent);
// Recomputes the line discounts (when asked), the due and the balance; null is ignored.
void RecalcSaleCheck(TSaleCheck* check, bool withDiscounts);
// Registers one line of check on the fiscal register, once; the first line
// of a document that reaches it stamps the owner's start time.
bool RegisterItem(TSaleCheck* check, TSaleItem& line);

bool IsLineRegistered(std::uint32_t tag);
void ClearDeviceState(std::uint32_t& tag);

// Store a value when it differs and tell the tape; True when it changed.
// The discount setter also sets DiscountPercent and tells the tape always.
bool SetSaleCheckTotal(TSaleCheck* check, Currency value);
bool SetSaleCheckDiscount(TSaleCheck* check, Currency value);
bool SetSaleCheckDue(TSaleCheck* check, Currency value);
bool SetSaleCheckBalance(TSaleCheck* check, Currency value);

// The discount of one line (its percent, text and discounted sum are written).
Currency CalcLineDiscount(TSaleCheck& check, TSaleItem& line);
