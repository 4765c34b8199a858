// The check tape: the cashier's view of the sale document, written line by
// line into the cashier screen's tape list (TapeListView) with the big
// amounts, client and discount in its labels (CashierView). The documents
// call the hooks whenever a shown value changes; each hook inserts, rewrites
// or deletes only the lines concerned, at positions kept in the documents
// (TLongCheck::TapeLines and TapeFlags, TSaleCheck::FirstLine and TapeFlags).
// The tape is never rebuilt from the document.
//
// A sale check's block from its FirstLine F (n lines, m payments):
//   F          header
//   F+1..F+n   item lines
//   F+n+1      dash line
//   F+n+2,+3   subtotal and discount        (while the check has a discount)
//   next       total
//   next       cancel mark                  (once the check is cancelled)
//   next m     payment lines                (while the document has further checks)
//   next       change line                  (further checks, balance 0 or more)
// A separator stands before every further check. With further checks the
// equals line stands at TapeLines and the grand total after it; the
// document's payment lines and its change line follow.
//
// The refund lines of the return window's list (ReturnView) follow its
// heading, lines, dash line and total, each repainted at once.
//
// Without a list or labels their part is dropped. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "sessions/check_tape_hooks.h"
#include "sessions/return_tape_hooks.h"

struct TPayment;

// Bits of TSaleCheck::TapeFlags.
enum : std::int32_t {
  tfDiscountLines = 1,  // subtotal and discount lines shown
  tfChangeLine = 2,     // the check's change line shown
  tfCancelMark = 4,     // the cancel mark shown
};
// Bit of TLongCheck::TapeFlags.
enum : std::int32_t {
  tfDocumentChange = 4,  // the document's change line shown
};

class TCheckTape : public TCheckTapeHooks, public TReturnTapeHooks {
 public:
  // Becomes CheckTapeHooks and ReturnTapeHooks while it lives.
  TCheckTape();
  ~TCheckTape() override;
  TCheckTape(const TCheckTape&) = delete;
  TCheckTape& operator=(const TCheckTape&) = delete;

  void ShowCheckTotal(TSaleCheck& check) override;
  void ShowCheckDiscount(TSaleCheck& check) override;
  void ShowCheckDue(TSaleCheck& check) override;
  void ShowCheckChange(TSaleCheck& check) override;
  void ShowCheckCancelled(TSaleCheck& check) override;
  void ShowItemLine(TSaleCheck& check, TSaleItem& line, std::int32_t index) override;
  void InsertItemLine(TSaleCheck& check, TSaleItem& line) override;
  void DeleteItemLine(TSaleCheck& check, std::int32_t index) override;
  void InsertPaymentLine(TLongCheck* owner, TSaleCheck& check, std::int32_t index) override;
  void UpdatePaymentLine(TLongCheck* owner, TSaleCheck& check, std::int32_t index) override;
  void DeletePaymentLine(TLongCheck* owner, TSaleCheck& check, std::int32_t index) override;

  void ShowLongCheck(TLongCheck* longCheck) override;
  void ClearTape() override;
  void ResetTapeCounters(TLongCheck& longCheck) override;
  void BeginSaleCheckTape(TLongCheck& longCheck, TSaleCheck& check) override;
  void ShowCheckHeader(const TSessionHeader& header, TSaleCheck& check) override;
  void RefreshTape(TLongCheck& longCheck) override;
  void ShowDocumentTotal(TLongCheck& longCheck) override;
  void ShowDocumentDue(TLongCheck& longCheck) override;
  void ShowDocumentChange(TLongCheck& longCheck) override;
  void ShowDocumentDiscount(TLongCheck& longCheck) override;
  void ShowClientCard(TLongCheck& longCheck) override;
  void ShowClientName(TLongCheck& longCheck) override;
  void InsertDocumentPaymentLine(TLongCheck& longCheck, std::int32_t index) override;
  void UpdateDocumentPaymentLine(TLongCheck& longCheck, std::int32_t index) override;
  void DeleteDocumentPaymentLine(TLongCheck& longCheck, std::int32_t index) override;

  void InsertReturnPaymentLine(TReturnCheck& doc, std::int32_t index) override;
  void UpdateReturnPaymentLine(TReturnCheck& doc, std::int32_t index) override;
  void DeleteReturnPaymentLine(TReturnCheck& doc, std::int32_t index) override;
};

// The last further check, or the main check when there is none; null without a document.
TSaleCheck* LastSaleCheck(TLongCheck* longCheck);
// 0 for the main check, k + 1 for the further check at position k; -1 when
// either is missing, and for a check not in the document (after the system
// message box says so).
std::int32_t SaleCheckIndex(TLongCheck* longCheck, TSaleCheck* saleCheck);
// Moves every further check after saleCheck, and the document's line count,
// by delta lines; nothing for a check SaleCheckIndex does not find.
void ShiftTapeLines(TLongCheck* longCheck, TSaleCheck* saleCheck, std::int32_t delta);
// Selects the active check's dash line (none without one) and scrolls so the
// active check's end is the last line shown: the tape's end for the last
// check, else the line after the check's block. Repaints the list at once.
void ScrollTape(TLongCheck* longCheck);

// The prompt line, repainted at once: the same as ShowPromptText.
void ShowPromptLine(const std::string& text);

// The tape's lines (Windows-1251).
// Item line number (from 1) in the four item formats.
std::string TapeItemText(std::int32_t number, const TSaleItem& line);
// Main check: number and register serial; further check: number and its
// position in the document (main check 1).
std::string TapeMainHeaderText(std::int32_t checkNumber, const std::string& registerSerial);
std::string TapeFurtherHeaderText(std::int32_t checkNumber, std::int32_t position);
std::string TapeSubtotalText(const TSaleCheck& check);
std::string TapeDiscountText(const TSaleCheck& check);
std::string TapeTotalText(const TSaleCheck& check);
std::string TapePaymentText(const TPayment& payment);
// A refund line of the return window's list: the payment line with the amount negative.
std::string TapeRefundText(const TPayment& refund);
std::string TapeCheckChangeText(const TSaleCheck& check);
std::string TapeGrandTotalText(const TLongCheck& longCheck);  // empty while the due is not above 0
std::string TapeDocumentChangeText(const TLongCheck& longCheck);
extern const char* const kTapeDashLine;
extern const char* const kTapeSeparatorLine;
extern const char* const kTapeEqualsLine;
const std::string& TapeCancelMarkText();
