/*
 * Turns changes of a sale document into edits of single lines in the tape list and of labels on
 * the sale screen. No line is searched for: its index is computed from a check's FirstLine, the
 * sizes of its item and payment lists and its TapeFlags. A hook that adds or removes a line inside
 * a check's block must therefore also move the blocks below and TapeLines through ShiftTapeLines,
 * or later edits hit the wrong line. For a new check, BeginSaleCheckTape sets FirstLine before
 * ShowCheckHeader writes there. Refunds go to the return window by similar arithmetic.
 */
#include "sessions/check_tape.h"

#include <algorithm>

#include "platform/text.h"
#include "sessions/cashier_view.h"
#include "sessions/entry_values.h"
#include "sessions/long_check.h"
#include "sessions/register_status.h"
#include "sessions/return_check.h"
#include "sessions/return_view.h"
#include "sessions/sale_check.h"
#include "sessions/sale_records.h"
#include "sessions/session_records.h"
#include "sessions/tape_list_view.h"
#include "station/notice.h"
#include "station/text_format.h"

const char* const kTapeDashLine = "------------------------------";
const char* const kTapeSeparatorLine = "        * * * * *";
const char* const kTapeEqualsLine = "================================";

namespace {

// The tape's own texts in Windows-1251, converted once.
struct TTapeTexts {
  std::string MainHeader = Cp("Чек № %6.6u   фиск.рег. %-s");
  std::string FurtherHeader = Cp("Чек № %6.6u (%u)");
  std::string Subtotal = Cp("    ПОДИТОГ:  %9.2f");
  std::string Discount = Cp("    СКИДКА %5.2f%%:  %9.2f");
  std::string Total = Cp("    ИТОГ:  %9.2f");
  std::string CheckChange = Cp("        СДАЧА:  %9.2f");
  std::string CancelMark = Cp("* * *  О Т М Е Н А  * * *");
  std::string GrandTotal = Cp("        ОБЩИЙ ИТОГ:  %9.2f");
  std::string DocumentChange = Cp("    СДАЧА:  %9.2f");
  std::string ByItem = Cp("ПО ТОВАРУ");
  std::string Change = Cp("СДАЧА");
  std::string NotInDocument = "View Sales Error: SaleCheck not in LongCheck!";
};

const TTapeTexts& Texts() {
  static const TTapeTexts texts;
  return texts;
}

// ---- the list and the labels ----

void Insert(std::int32_t index, const std::string& text) {
  // With no list set the edit is dropped, yet the callers still change TapeFlags, FirstLine and
  // TapeLines.
  if (TapeListView) TapeListView->InsertLine(index, text);
}
void Rewrite(std::int32_t index, const std::string& text) {
  if (TapeListView) TapeListView->SetLine(index, text);
}
void Delete(std::int32_t index) {
  if (TapeListView) TapeListView->DeleteLine(index);
}
void Label(TCashierLabel label, const std::string& text) {
  if (CashierView) CashierView->SetLabelText(label, text);
}
void LabelVisible(TCashierLabel label, bool visible) {
  if (CashierView) CashierView->SetLabelVisible(label, visible);
}
std::string Amount(Currency value) { return Format("%9.2f", {Fixed(value)}); }

// ---- positions ----

std::int32_t Count(std::size_t n) { return static_cast<std::int32_t>(n); }
bool HasFurtherChecks(const TLongCheck* lc) { return lc && !lc->FurtherChecks.empty(); }
bool Flag(const TSaleCheck& c, std::int32_t flag) { return (c.TapeFlags & flag) != 0; }

// The position of a check in its document without a message: -1 when it is not there.
std::int32_t PositionOf(const TLongCheck* lc, const TSaleCheck* c) {
  if (!lc || !c) return -1;
  if (lc->MainCheck.get() == c) return 0;
  for (std::size_t k = 0; k < lc->FurtherChecks.size(); ++k)
    if (lc->FurtherChecks[k].get() == c) return Count(k) + 1;
  return -1;
}

// Line order in a block: heading, items, dash line, subtotal and discount if flagged, total,
// cancel mark if flagged, payments, change. With FirstLine 0, three items, the discount lines and
// a cancel mark, the dash line is 4, the total 7 and the first payment 9; two payments put the
// change at 11.
std::int32_t DashLineOf(const TSaleCheck& c) { return c.FirstLine + Count(c.Items.size()) + 1; }
std::int32_t TotalLineOf(const TSaleCheck& c) { return DashLineOf(c) + 1 + (Flag(c, tfDiscountLines) ? 2 : 0); }
// The first line after the total and the cancel mark.
std::int32_t AfterTotalOf(const TSaleCheck& c) { return TotalLineOf(c) + 1 + (Flag(c, tfCancelMark) ? 1 : 0); }
std::int32_t ChangeLineOf(const TSaleCheck& c) { return AfterTotalOf(c) + Count(c.Payments.size()); }
// The line after the check's block.
std::int32_t BlockEndOf(const TSaleCheck& c, bool furtherChecks) {
  // Payments count only with further checks, because the payment hooks write a check's own
  // payments to the tape only then.
  return AfterTotalOf(c) + (furtherChecks ? Count(c.Payments.size()) : 0) + (Flag(c, tfChangeLine) ? 1 : 0);
}
// The document's first payment line.
std::int32_t DocumentPaymentsOf(const TLongCheck& lc) { return lc.TapeLines + (HasFurtherChecks(&lc) ? 2 : 0); }

const TPayment* PaymentAt(const std::vector<std::unique_ptr<TPayment>>& payments, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= payments.size()) return nullptr;
  return payments[static_cast<std::size_t>(index)].get();
}

// The return window's refund j: after the heading, the lines, the dash line and the total.
const TPayment* RefundAt(const TReturnCheck& doc, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= doc.Payments.size()) return nullptr;
  return doc.Payments[static_cast<std::size_t>(index)].Payment.get();
}
std::int32_t RefundLineOf(const TReturnCheck& doc, std::int32_t index) {
  return Count(doc.Items.size()) + (doc.TotalShown ? 3 : 2) + index;
}

}  // namespace

// ---- texts ----

std::string TapeItemText(std::int32_t number, const TSaleItem& line) {
  const std::string name = GetField(line.Name);
  const bool one = line.Quantity == kCurrencyScale;
  std::string quantity;
  int width = 19;
  if (!one) {
    quantity = Format("%g", {Fixed(line.Quantity)});
    // Name, separator and quantity share the 19 columns a plain name gets: 2.5 takes three and the
    // separator three, leaving 13 for the name. Without the floor of 0 a negative width would
    // become a huge length in substr and keep the whole name.
    width = std::max(0, 16 - static_cast<int>(quantity.size()));
  }
  const std::string shown = name.substr(0, static_cast<std::size_t>(width));
  if (line.DiscountPercent == 0) {
    // The blank fields of 9 and 5 stand where a discounted line has its sum and percentage, so the
    // final amount starts in the same column on both.
    if (one) return Format("%2u.%-19s %9s %5s %-9.2f", {number, shown, "", "", Fixed(line.Sum)});
    return Format("%2u.%-*s x %s %9s %5s %-9.2f", {number, width, shown, quantity, "", "", Fixed(line.Sum)});
  }
  if (one)
    return Format("%2u.%-19s %9.2f %4.1f%% %-9.2f",
                  {number, shown, Fixed(line.Sum), Fixed(line.DiscountPercent), Fixed(line.DiscountedSum)});
  return Format("%2u.%-*s x %s %9.2f %4.1f%% %-9.2f", {number, width, shown, quantity, Fixed(line.Sum),
                                                       Fixed(line.DiscountPercent), Fixed(line.DiscountedSum)});
}

std::string TapeMainHeaderText(std::int32_t checkNumber, const std::string& registerSerial) {
  return Format(Texts().MainHeader, {checkNumber, registerSerial});
}

std::string TapeFurtherHeaderText(std::int32_t checkNumber, std::int32_t position) {
  return Format(Texts().FurtherHeader, {checkNumber, position});
}

std::string TapeSubtotalText(const TSaleCheck& check) { return Format(Texts().Subtotal, {Fixed(check.Total)}); }

std::string TapeDiscountText(const TSaleCheck& check) {
  return Format(Texts().Discount, {Fixed(check.DiscountPercent), Fixed(-check.Discount)});
}

std::string TapeTotalText(const TSaleCheck& check) { return Format(Texts().Total, {Fixed(check.Due)}); }

namespace {

std::string PaymentLine(std::int32_t kind, Currency amount) {
  // A kind outside the table prints its number with a blank name instead of reading past
  // PaymentKindPrompts.
  const bool named = kind >= 0 && kind < kPaymentKindCount;
  return Format("%2u:%-20.20s %9.2f", {kind, named ? PaymentKindPrompts[kind] : std::string(), Fixed(amount)});
}

}  // namespace

std::string TapePaymentText(const TPayment& payment) { return PaymentLine(payment.Kind, payment.Amount); }

std::string TapeRefundText(const TPayment& refund) { return PaymentLine(refund.Kind, -refund.Amount); }

std::string TapeCheckChangeText(const TSaleCheck& check) {
  return Format(Texts().CheckChange, {Fixed(check.Balance)});
}

std::string TapeGrandTotalText(const TLongCheck& longCheck) {
  // An amount due of zero or less gives an empty text, not a missing line, so the positions below
  // it hold.
  return longCheck.Due > 0 ? Format(Texts().GrandTotal, {Fixed(longCheck.Due)}) : std::string();
}

std::string TapeDocumentChangeText(const TLongCheck& longCheck) {
  return Format(Texts().DocumentChange, {Fixed(longCheck.Balance)});
}

const std::string& TapeCancelMarkText() { return Texts().CancelMark; }

// ---- helpers ----

TSaleCheck* LastSaleCheck(TLongCheck* longCheck) {
  if (!longCheck) return nullptr;
  if (!longCheck->FurtherChecks.empty()) return longCheck->FurtherChecks.back().get();
  return longCheck->MainCheck.get();
}

std::int32_t SaleCheckIndex(TLongCheck* longCheck, TSaleCheck* saleCheck) {
  // A null argument gives -1 quietly; only a check missing from the given document brings up the
  // message.
  if (!longCheck || !saleCheck) return -1;
  const std::int32_t position = PositionOf(longCheck, saleCheck);
  if (position < 0) ShowModalMessage(Texts().NotInDocument);
  return position;
}

void ShiftTapeLines(TLongCheck* longCheck, TSaleCheck* saleCheck, std::int32_t delta) {
  const std::int32_t position = SaleCheckIndex(longCheck, saleCheck);
  if (position < 0) return;
  auto& further = longCheck->FurtherChecks;
  // A check's position is also the index of the first further check after it: 0, the main check,
  // moves all further ones, and 1 starts at FurtherChecks[1]. The check's own FirstLine stays,
  // since its lines change below its heading.
  for (std::size_t k = static_cast<std::size_t>(position); k < further.size(); ++k) further[k]->FirstLine += delta;
  longCheck->TapeLines += delta;
}

void ScrollTape(TLongCheck* longCheck) {
  if (!longCheck || !TapeListView) return;
  TTapeListView& list = *TapeListView;
  const TSaleCheck* active = longCheck->ActiveCheck;
  std::int32_t end = list.LineCount();
  std::int32_t selection = -1;
  if (active) {
    selection = DashLineOf(*active);
    // When an earlier check is active the view ends with that check's block; otherwise it ends
    // with the last line of the list.
    if (active != LastSaleCheck(longCheck)) end = BlockEndOf(*active, HasFurtherChecks(longCheck));
  }
  const std::int32_t shown = std::max(1, list.ShownLines());
  list.SetSelection(-1);
  if (selection >= 0) list.SetSelection(selection);
  // After the selection, which a list may scroll into view on its own.
  list.SetTopLine(end > shown ? end - shown : 0);
  list.RepaintNow();
}

void ShowPromptLine(const std::string& text) { ShowPromptText(text); }

// ---- the hooks ----

TCheckTape::TCheckTape() {
  CheckTapeHooks = this;
  ReturnTapeHooks = this;
}

TCheckTape::~TCheckTape() {
  // Only hooks still pointing here are cleared, so destroying an older tape leaves a newer one
  // registered.
  if (CheckTapeHooks == this) CheckTapeHooks = nullptr;
  if (ReturnTapeHooks == this) ReturnTapeHooks = nullptr;
}

// A check's undiscounted total reaches the tape only as the subtotal line that ShowCheckDiscount
// writes.
void TCheckTape::ShowCheckTotal(TSaleCheck&) {}

void TCheckTape::ShowCheckDiscount(TSaleCheck& check) {
  const std::int32_t at = DashLineOf(check) + 1;
  if (check.Discount != 0) {
    Label(TCashierLabel::Label14, Format("%5.2f%%:  %9.2f", {Fixed(check.DiscountPercent), Fixed(check.Discount)}));
    if (Flag(check, tfDiscountLines)) {
      Rewrite(at, TapeSubtotalText(check));
      Rewrite(at + 1, TapeDiscountText(check));
    } else {
      Insert(at, TapeSubtotalText(check));
      Insert(at + 1, TapeDiscountText(check));
      // Both lines went in above the total, and TotalLineOf adds 2 for them only when this flag is
      // set; without it ShowCheckDue would overwrite the subtotal.
      check.TapeFlags |= tfDiscountLines;
      ShiftTapeLines(check.Owner, &check, 2);
    }
    return;
  }
  Label(TCashierLabel::Label14, "0");
  if (!Flag(check, tfDiscountLines)) return;
  // The lower line goes first, since deleting the upper one would move it up.
  Delete(at + 1);
  Delete(at);
  check.TapeFlags &= ~tfDiscountLines;
  ShiftTapeLines(check.Owner, &check, -2);
}

void TCheckTape::ShowCheckDue(TSaleCheck& check) {
  Rewrite(TotalLineOf(check), TapeTotalText(check));
  ScrollTape(check.Owner);
}

void TCheckTape::ShowCheckChange(TSaleCheck& check) {
  TLongCheck* lc = check.Owner;
  // Without further checks the change has no line in the block; ShowDocumentChange writes it below
  // the document's payments.
  if (!HasFurtherChecks(lc)) return;
  const std::int32_t at = ChangeLineOf(check);
  // Zero counts as change, so an exactly paid check gets a line reading 0.00; a negative balance
  // takes the line away again.
  if (check.Balance >= 0) {
    Label(TCashierLabel::Label1, Texts().Change);
    Label(TCashierLabel::Label12, Amount(lc->Balance));
    if (Flag(check, tfChangeLine)) {
      Rewrite(at, TapeCheckChangeText(check));
      return;
    }
    Insert(at, TapeCheckChangeText(check));
    check.TapeFlags |= tfChangeLine;
    ShiftTapeLines(lc, &check, 1);
  } else {
    if (!Flag(check, tfChangeLine)) return;
    Delete(at);
    check.TapeFlags &= ~tfChangeLine;
    ShiftTapeLines(lc, &check, -1);
  }
  // A line came or went after the tape was scrolled.
  ScrollTape(lc);
}

void TCheckTape::ShowCheckCancelled(TSaleCheck& check) {
  // The mark goes directly under the total, ahead of payment lines already there; AfterTotalOf
  // then allows for it by the flag.
  const std::int32_t at = TotalLineOf(check) + 1;
  if (Flag(check, tfCancelMark)) {
    Rewrite(at, TapeCancelMarkText());
    return;
  }
  Insert(at, TapeCancelMarkText());
  check.TapeFlags |= tfCancelMark;
  ShiftTapeLines(check.Owner, &check, 1);
}

void TCheckTape::ShowItemLine(TSaleCheck& check, TSaleItem& line, std::int32_t index) {
  Rewrite(check.FirstLine + index + 1, TapeItemText(index + 1, line));
}

void TCheckTape::InsertItemLine(TSaleCheck& check, TSaleItem& line) {
  // The item must already be in Items. The count is then both its printed number and its offset:
  // the third item goes to FirstLine + 3, where the dash line stood, and pushes that down.
  const std::int32_t n = Count(check.Items.size());
  Insert(check.FirstLine + n, TapeItemText(n, line));
  Label(TCashierLabel::Label12, Amount(line.Sum));
  ShiftTapeLines(check.Owner, &check, 1);
}

void TCheckTape::DeleteItemLine(TSaleCheck& check, std::int32_t index) {
  // Needs only FirstLine and the index, not the size of Items. The items below keep their printed
  // numbers until ShowItemLine rewrites them.
  Delete(check.FirstLine + index + 1);
  ShiftTapeLines(check.Owner, &check, -1);
}

void TCheckTape::InsertPaymentLine(TLongCheck* owner, TSaleCheck& check, std::int32_t index) {
  const TPayment* p = PaymentAt(check.Payments, index);
  // The payment must already be in the check's list: its text is read from there, and ChangeLineOf
  // counts the list's size.
  if (!HasFurtherChecks(owner) || !p) return;
  Insert(AfterTotalOf(check) + index, TapePaymentText(*p));
  ShiftTapeLines(owner, &check, 1);
}

void TCheckTape::UpdatePaymentLine(TLongCheck* owner, TSaleCheck& check, std::int32_t index) {
  const TPayment* p = PaymentAt(check.Payments, index);
  if (!HasFurtherChecks(owner) || !p) return;
  Rewrite(AfterTotalOf(check) + index, TapePaymentText(*p));
}

void TCheckTape::DeletePaymentLine(TLongCheck* owner, TSaleCheck& check, std::int32_t index) {
  // The payment must still be in the list here: once the last one is erased, its index finds
  // nothing and its line would stay on the tape.
  if (!HasFurtherChecks(owner) || !PaymentAt(check.Payments, index)) return;
  Delete(AfterTotalOf(check) + index);
  ShiftTapeLines(owner, &check, -1);
}

void TCheckTape::ShowLongCheck(TLongCheck* longCheck) {
  if (longCheck)
    RefreshTape(*longCheck);
  else
    ClearTape();
}

void TCheckTape::ClearTape() {
  LabelVisible(TCashierLabel::Label9, true);
  LabelVisible(TCashierLabel::Label10, true);
  Label(TCashierLabel::Label1, Texts().ByItem);
  if (TapeListView) TapeListView->ClearLines();
}

void TCheckTape::ResetTapeCounters(TLongCheck& longCheck) {
  // Only the counters are reset; the list's lines go with ClearTape.
  longCheck.TapeLines = 0;
  longCheck.TapeFlags = 0;
}

void TCheckTape::BeginSaleCheckTape(TLongCheck& longCheck, TSaleCheck& check) {
  check.TapeFlags = 0;
  if (longCheck.MainCheck.get() == &check) {
    check.FirstLine = 0;
    return;
  }
  Insert(longCheck.TapeLines, kTapeSeparatorLine);
  longCheck.TapeLines += 1;
  check.FirstLine = longCheck.TapeLines;
  if (longCheck.FurtherChecks.size() == 1) {
    // The equals line over the grand total.
    Insert(longCheck.TapeLines, TapeGrandTotalText(longCheck));
    // Inserted at the same index, so it pushes the grand total down to TapeLines + 1, where
    // ShowDocumentDue rewrites it. Neither line is counted in TapeLines; DocumentPaymentsOf adds
    // the 2 for them.
    Insert(longCheck.TapeLines, kTapeEqualsLine);
  }
}

void TCheckTape::ShowCheckHeader(const TSessionHeader& header, TSaleCheck& check) {
  TLongCheck* lc = check.Owner;
  const std::int32_t position = PositionOf(lc, &check);
  // The first further check has position 1 and is printed as (2), the main check being the first.
  const std::string text = position > 0 ? TapeFurtherHeaderText(check.Number, position + 1)
                                        : TapeMainHeaderText(check.Number, RegisterSerialText(header.RegisterSerial));
  Insert(check.FirstLine, text);
  Insert(check.FirstLine + 1, kTapeDashLine);
  // Holds the place of the total until ShowCheckDue fills it in; items go in between the heading
  // and the dash line.
  Insert(check.FirstLine + 2, "");
  ShiftTapeLines(lc, &check, 3);
}

void TCheckTape::RefreshTape(TLongCheck& longCheck) { ScrollTape(&longCheck); }

void TCheckTape::ShowDocumentTotal(TLongCheck&) {}

void TCheckTape::ShowDocumentDue(TLongCheck& longCheck) {
  Label(TCashierLabel::Label4, longCheck.Due > 0 ? Amount(longCheck.Due) : std::string());
  if (HasFurtherChecks(&longCheck)) Rewrite(longCheck.TapeLines + 1, TapeGrandTotalText(longCheck));
}

void TCheckTape::ShowDocumentChange(TLongCheck& longCheck) {
  // The document's payments and change lie below all check blocks, so adding or removing them
  // moves no FirstLine and needs no ShiftTapeLines.
  const std::int32_t at = DocumentPaymentsOf(longCheck) + Count(longCheck.Payments.size());
  const bool shown = (longCheck.TapeFlags & tfDocumentChange) != 0;
  if (longCheck.Balance >= 0) {
    Label(TCashierLabel::Label1, Texts().Change);
    Label(TCashierLabel::Label12, Amount(longCheck.Balance));
    if (shown) {
      Rewrite(at, TapeDocumentChangeText(longCheck));
      return;
    }
    Insert(at, TapeDocumentChangeText(longCheck));
    longCheck.TapeFlags |= tfDocumentChange;
  } else {
    if (!shown) return;
    Delete(at);
    longCheck.TapeFlags &= ~tfDocumentChange;
  }
  // A line came or went after the tape was scrolled.
  ScrollTape(&longCheck);
}

void TCheckTape::ShowDocumentDiscount(TLongCheck& longCheck) {
  Label(TCashierLabel::Label14, longCheck.Discount != 0 ? Amount(longCheck.Discount) : std::string());
}

void TCheckTape::ShowClientCard(TLongCheck& longCheck) {
  Label(TCashierLabel::Label6, GetField(longCheck.Client.ClientName));
  Label(TCashierLabel::Label14, "0");
}

void TCheckTape::ShowClientName(TLongCheck&) {}

void TCheckTape::InsertDocumentPaymentLine(TLongCheck& longCheck, std::int32_t index) {
  const TPayment* p = PaymentAt(longCheck.Payments, index);
  if (!p) return;
  Insert(DocumentPaymentsOf(longCheck) + index, TapePaymentText(*p));
  if (CashierView) CashierView->SetPanelVisible(TCashierPanel::Panel6, false);
  Label(TCashierLabel::Label15, Amount(p->Amount));
  ScrollTape(&longCheck);
}

void TCheckTape::UpdateDocumentPaymentLine(TLongCheck& longCheck, std::int32_t index) {
  const TPayment* p = PaymentAt(longCheck.Payments, index);
  if (!p) return;
  Rewrite(DocumentPaymentsOf(longCheck) + index, TapePaymentText(*p));
  Label(TCashierLabel::Label15, Amount(p->Amount));
  ScrollTape(&longCheck);
}

void TCheckTape::DeleteDocumentPaymentLine(TLongCheck& longCheck, std::int32_t index) {
  // Comes before the payment leaves the list, as in DeletePaymentLine.
  if (!PaymentAt(longCheck.Payments, index)) return;
  Delete(DocumentPaymentsOf(longCheck) + index);
  ScrollTape(&longCheck);
}

void TCheckTape::InsertReturnPaymentLine(TReturnCheck& doc, std::int32_t index) {
  const TPayment* refund = RefundAt(doc, index);
  if (!refund || !ReturnView) return;
  ReturnView->InsertLine(RefundLineOf(doc, index), TapeRefundText(*refund));
  ReturnView->RepaintNow();
}

void TCheckTape::UpdateReturnPaymentLine(TReturnCheck& doc, std::int32_t index) {
  const TPayment* refund = RefundAt(doc, index);
  if (!refund || !ReturnView) return;
  ReturnView->SetLine(RefundLineOf(doc, index), TapeRefundText(*refund));
  ReturnView->RepaintNow();
}

void TCheckTape::DeleteReturnPaymentLine(TReturnCheck& doc, std::int32_t index) {
  // The refund must still be in the document, because its index is checked against the list there.
  if (!RefundAt(doc, index) || !ReturnView) return;
  ReturnView->DeleteLine(RefundLineOf(doc, index));
  ReturnView->RepaintNow();
}
