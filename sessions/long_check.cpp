/*
 * Runs one sale document from opening to finish or cancellation. A document owns a main check,
 * further checks that take the lines once the active one is full, and a payment list kept at
 * document level. Each change of lines or discount recalculates the checks and sums their dues;
 * payments move the balance, which is paid minus due. Finishing spreads the payments over the
 * checks and closes these one by one. State gates the steps: items need lcOpen, payments lcOpen or
 * lcPaying, and finishing starts from either of those two.
 */
#include "sessions/long_check.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/pos_driver.h"
#include "platform/text.h"
#include "sessions/cashier_view.h"
#include "sessions/check_tape_hooks.h"
#include "sessions/entry_values.h"
#include "sessions/duplicate_slip.h"
#include "sessions/goods_check.h"
#include "sessions/sale_check_closing.h"
#include "sessions/session_state.h"
#include "station/discont_manager.h"
#include "station/firm_settings.h"
#include "station/items_manager.h"
#include "station/notice.h"
#include "station/station_settings.h"
#include "station/station_state.h"

namespace {

// A reservation made once per document, not a limit: PlacePayment can grow the list past it.
constexpr std::size_t kPaymentCapacity = 16;

void Notice(const char* utf8) { ShowNotice(Cp(utf8)); }
void Prompt(const char* utf8) { ShowPromptText(Cp(utf8)); }

// Null when no tape is attached, so callers test the result before using it.
TCheckTapeHooks* Tape() { return CheckTapeHooks; }

void Label(TCashierLabel label, const std::string& text) {
  if (CashierView) CashierView->SetLabelText(label, text);
}

std::int32_t IndexOf(std::size_t i) { return static_cast<std::int32_t>(i); }

// The main check, then the further checks in their order.
std::vector<TSaleCheck*> SaleChecksOf(const TLongCheck& lc) {
  std::vector<TSaleCheck*> out;
  out.reserve(lc.FurtherChecks.size() + 1);
  if (lc.MainCheck) out.push_back(lc.MainCheck.get());
  for (auto& c : lc.FurtherChecks) out.push_back(c.get());
  return out;
}

bool HasLines(const TSaleCheck* c) { return c && !c->Items.empty(); }

bool HasNonCashPayment(const TLongCheck& lc) {
  return std::any_of(lc.Payments.begin(), lc.Payments.end(), [](const auto& p) { return p->Kind != pkCash; });
}

Currency PaidOf(const TLongCheck& lc) {
  Currency paid = 0;
  for (const auto& p : lc.Payments) paid += p->Amount;
  return paid;
}

Currency NonCashPaidOf(const TLongCheck& lc) {
  Currency paid = 0;
  for (const auto& p : lc.Payments)
    if (p->Kind != pkCash) paid += p->Amount;
  return paid;
}

// The due a check would have with percent as every line's free discount,
// its lines left as they are.
Currency DueWithFreePercent(TSaleCheck& c, Currency percent) {
  Currency discount = 0;
  for (const auto& line : c.Items) {
    // A line cancelled in full has no quantity left to discount.
    if (line->Quantity - line->Cancelled <= 0) continue;
    TSaleItem copy = *line;
    copy.FreePercent = percent;
    discount += CalcLineDiscount(c, copy);
  }
  return c.Total - discount;
}

// A payment copy for a sale check: amount given, nothing spread of it.
TPayment PartOf(const TPayment& p, Currency amount) {
  TPayment copy = p;
  copy.Amount = amount;
  copy.Applied = 0;
  return copy;
}

// After the register's one-kopeck tolerance lowered a check's due at its
// closing, the document shows what the register took.
void SumDueAndBalanceOfChecks(TLongCheck& lc) {
  Currency due = 0, balance = 0;
  for (TSaleCheck* c : SaleChecksOf(lc)) {
    if (!HasLines(c)) continue;
    due += c->Due;
    balance += c->Balance;
  }
  SetDocumentDue(&lc, due);
  SetDocumentBalance(&lc, balance);
}

}  // namespace

// The caller owns the new document through the raw pointer and gives it back with FreeLongCheck; a
// document already in the pointer would be lost.
void NewLongCheck(TLongCheck*& longCheck) {
  longCheck = new TLongCheck();
  NewSaleCheck(longCheck->MainCheck);
  longCheck->Payments.reserve(kPaymentCapacity);
}

// Empties the document for the next sale and keeps the object itself, so pointers to it stay
// valid, while pointers to its further checks, lines and payments do not.
void ResetLongCheck(TLongCheck*& longCheck) {
  if (!longCheck) NewLongCheck(longCheck);
  TLongCheck* lc = longCheck;
  lc->State = lcNone;
  FirstRegistrationDone = 0;
  ClearClient(lc);
  ResetSaleCheck(lc->MainCheck);
  while (!lc->FurtherChecks.empty()) {
    // The active check is let go below, so the tape is scrolled once more.
    if (lc->ActiveCheck == lc->FurtherChecks.back().get()) lc->ActiveCheck = lc->MainCheck.get();
    lc->FurtherChecks.pop_back();
  }
  // This setter and those for the card and client value update the tape just when the value
  // differs, so resetting an empty document redraws nothing through them.
  SetLongCheckTotal(lc, 0);
  SetDiscountCard(lc, {});
  SetClientValue(lc, 0);
  SetDocumentDue(lc, 0);
  lc->Payments.clear();
  lc->StartTime = Now();
  lc->Discount = lc->DiscountPercent = 0;
  SetDocumentBalance(lc, 0);
  if (Tape()) Tape()->ClearTape();
  SetCurrentLongCheck(lc);
  SetActiveSaleCheck(lc, nullptr);
}

void FreeLongCheck(TLongCheck*& longCheck) {
  if (!longCheck) return;
  TLongCheck* lc = longCheck;
  // The caller's pointer and the global are cleared before the delete, so neither is left naming
  // freed memory.
  longCheck = nullptr;
  if (CurrentLongCheck == lc) CurrentLongCheck = nullptr;
  delete lc;
}

bool OpenLongCheck(TSessionHeader& header, TLongCheck*& longCheck) {
  if (header.State == ssBlocked) {
    Notice("Смена заблокирована - работа кассира невозможна!");
    return false;
  }
  // A catalog that arrived meanwhile comes first, so the discounts are
  // linked to the goods the document sells.
  const bool catalog = !ItemsManager || ItemsManager->ApplyPendingCatalog();
  if (DiscontManager) DiscontManager->EnsureLoaded();
  ResetLongCheck(longCheck);
  if (DiscontManager) DiscontManager->ResetCheck();
  TLongCheck* lc = longCheck;
  lc->Session = &header;
  lc->State = lcOpen;
  Label(TCashierLabel::Label6, "");
  Label(TCashierLabel::Label14, "0");
  if (Tape()) Tape()->ResetTapeCounters(*lc);
  // The catalog's failure is reported this late so that the old document is already cleared. Here,
  // as when the main check cannot begin, the document is left lcOpen but without an active check,
  // and AddItemToLongCheck refuses lines for that reason.
  if (!catalog) return false;
  if (!BeginSaleCheck(header, lc->MainCheck, StationSettings.RegisterAtOnce != 0)) return false;
  TSaleCheck* main = lc->MainCheck.get();
  main->Owner = lc;
  // The check points into the document's own client block, so a card entered later is seen by its
  // checks without copying, and the pointer holds as long as the document lives.
  main->Client = &lc->Client;
  if (Tape()) {
    Tape()->BeginSaleCheckTape(*lc, *main);
    Tape()->ShowCheckHeader(header, *main);
  }
  SetActiveSaleCheck(lc, main);
  return true;
}

// Puts the line into the active check, first starting a further check when that one has no free
// slot. The document's total then moves by what the check's total moved.
bool AddItemToLongCheck(TLongCheck* longCheck, const TSaleItem& line, bool registerNow) {
  if (!longCheck || longCheck->State != lcOpen || !longCheck->ActiveCheck) return false;
  TLongCheck& lc = *longCheck;
  if (lc.ActiveCheck->FreeSlots <= 0) {
    TSaleCheckPtr further;
    // Further checks begin with registration off, which matches the test below that registers a
    // line at once just for the main check.
    if (!BeginSaleCheck(SessionHeader, further, false)) return false;  // freed here, never listed
    further->Owner = &lc;
    further->Client = &lc.Client;
    TSaleCheck* added = further.get();
    // The tape reads the check's position from the list.
    lc.FurtherChecks.push_back(std::move(further));
    // The new check is already in the list, so its size is the offset: with main check 41 the
    // first further check gets 42, the second 43.
    added->Number = lc.MainCheck->Number + static_cast<std::int32_t>(lc.FurtherChecks.size());
    if (Tape()) {
      Tape()->BeginSaleCheckTape(lc, *added);
      Tape()->ShowCheckHeader(lc.Session ? *lc.Session : SessionHeader, *added);
    }
    SetActiveSaleCheck(&lc, added);
  }
  // The sale's start is the moment of its first line, which replaces the time set by the reset.
  if (lc.MainCheck->Items.empty()) lc.StartTime = Now();
  TSaleCheck* active = lc.ActiveCheck;
  const Currency previous = active->Total;
  const bool added = AddSaleItem(active, line, registerNow && active == lc.MainCheck.get());
  // Applied even when the line was refused, so the document follows whatever the check did. If the
  // document stands at 300 and the active check goes from 100 to 150, the new total is 350.
  SetLongCheckTotal(&lc, lc.Total + active->Total - previous);
  RecalcLongCheck(&lc);
  return added;
}

bool StornoLongCheckItem(TLongCheck* longCheck, TSaleCheck* saleCheck, std::int32_t index) {
  if (!longCheck || !saleCheck) return false;
  TLongCheck& lc = *longCheck;
  const std::vector<TSaleCheck*> checks = SaleChecksOf(lc);
  // The caller's check must belong to this document; otherwise its change would be added to a
  // foreign total.
  if (std::find(checks.begin(), checks.end(), saleCheck) == checks.end()) return false;
  if (index < 0 || static_cast<std::size_t>(index) >= saleCheck->Items.size()) return false;
  const Currency previous = saleCheck->Total;
  const bool done = StornoSaleItem(saleCheck, index);
  SetLongCheckTotal(&lc, lc.Total + saleCheck->Total - previous);
  RecalcLongCheck(&lc);
  return done;
}

bool SetManualDiscount(TLongCheck* longCheck, Currency percent) {
  if (!longCheck) return false;
  TLongCheck& lc = *longCheck;
  // A card payment cannot be taken back by the discount: the due it leaves
  // must still cover what was paid other than in cash.
  const Currency nonCash = NonCashPaidOf(lc);
  // The new due is worked out for all checks before any line is changed, so a refusal leaves the
  // document as it was. With 800 paid by card, a percent that brings the due to 750 is refused,
  // and one that leaves exactly 800 passes.
  if (nonCash > 0) {
    Currency due = 0;
    for (TSaleCheck* c : SaleChecksOf(lc)) due += DueWithFreePercent(*c, percent);
    if (due < nonCash) {
      Notice("Оплата этого вида не может превышать задолженности по оплате!");
      return false;
    }
  }
  for (TSaleCheck* c : SaleChecksOf(lc)) SetManualPercent(c, percent);
  RecalcLongCheck(&lc);
  return true;
}

// Rebuilds due, balance and discount from the checks and payments. Total is not rebuilt here: the
// callers that change lines must have moved it first, because the percent is divided by it.
void RecalcLongCheck(TLongCheck* longCheck) {
  if (!longCheck) return;
  TLongCheck& lc = *longCheck;
  Currency due = 0, discount = 0;
  for (TSaleCheck* c : SaleChecksOf(lc)) {
    RecalcSaleCheck(c, true);
    due += c->Due;
    discount += c->Discount;
  }
  SetDocumentDue(&lc, due);
  // Must follow SetDocumentDue, since it reads the new lc.Due. The balance is negative while money
  // is owed and positive when there is change: due 500 with 300 paid gives -200.
  SetDocumentBalance(&lc, PaidOf(lc) - lc.Due);
  lc.Discount = discount;
  // Both amounts carry the currency scale, which cancels in the division, so the extra factor
  // makes the result a Currency again: a discount of 50 on 1000 gives 5 percent. The product is
  // formed in 128 bits so it cannot overflow, and a zero total skips the division.
  lc.DiscountPercent =
      lc.Total != 0
          ? static_cast<Currency>(DivRoundHalfEven(static_cast<__int128>(discount) * 100 * kCurrencyScale, lc.Total))
          : 0;
}

// Keeps the list in ascending order of Kind and holds cash as a single entry. A payment of kind 1
// added to a list holding kind 8 goes to index 0. One of an equal non-cash kind goes in front of
// the existing one. The place tells the caller whether to update a tape line or insert one.
bool PlacePayment(TPaymentList& payments, const TPayment& payment, TPaymentPlace& place) {
  std::size_t at = payments.size();
  for (std::size_t i = 0; i < payments.size(); ++i) {
    TPayment& existing = *payments[i];
    if (payment.Kind == pkCash && existing.Kind == pkCash) {
      Currency amount = 0;
      // An overflowing sum is held at the largest value, so CheckPaymentAmount judges a huge
      // amount and not a wrapped one. On refusal the existing entry is unchanged.
      if (__builtin_add_overflow(existing.Amount, payment.Amount, &amount)) amount = INT64_MAX;
      if (!CheckPaymentAmount(amount)) return false;
      existing.Amount = amount;
      place = {i, true};
      return true;
    }
    if (existing.Kind >= payment.Kind) {
      at = i;
      break;
    }
  }
  auto copy = std::make_unique<TPayment>(payment);
  copy->Tag = kNewPaymentTag;
  payments.insert(payments.begin() + static_cast<std::ptrdiff_t>(at), std::move(copy));
  place = {at, false};
  return true;
}

bool AddLongCheckPayment(TLongCheck* longCheck, const TPayment& payment) {
  if (!longCheck) return false;
  TLongCheck& lc = *longCheck;
  // The first payment attempt closes the document to further items; refuse() below reopens it when
  // no payment is held.
  if (lc.State == lcOpen) lc.State = lcPaying;
  if (lc.State != lcPaying) return false;
  // A refused attempt that leaves no payment leaves the document open for items.
  auto refuse = [&lc] {
    if (lc.Payments.empty()) lc.State = lcOpen;
    return false;
  };
  if (payment.Kind != pkCash) {
    // Balance is minus what is still owed: at -300 a card payment of 300 gives 0 and passes, while
    // 301 is refused, so other kinds than cash give no change. The 128-bit sum cannot overflow.
    if (static_cast<__int128>(payment.Amount) + lc.Balance > 0) {
      Notice("Оплата этого вида не может превышать задолженности по оплате!");
      return refuse();
    }
    if (!SendEntryCommand(dcAuthorizePayment, &payment, sizeof payment)) {
      Notice("Оплата не принята!");
      return refuse();
    }
  }
  TPaymentPlace place;
  // PlacePayment refuses only while joining cash, so a payment just authorized above is not turned
  // away here.
  if (!PlacePayment(lc.Payments, payment, place)) return refuse();
  if (Tape() && place.Joined) Tape()->UpdateDocumentPaymentLine(lc, IndexOf(place.Index));
  if (Tape() && !place.Joined) Tape()->InsertDocumentPaymentLine(lc, IndexOf(place.Index));
  SetDocumentBalance(&lc, lc.Balance + payment.Amount);
  return true;
}

bool RemoveLastLongCheckPayment(TLongCheck* longCheck) {
  if (!longCheck || longCheck->State != lcPaying || longCheck->Payments.empty()) return false;
  TLongCheck& lc = *longCheck;
  // Last in the list's order by kind, which need not be the one taken most recently.
  const TPayment& last = *lc.Payments.back();
  if (last.Kind != pkCash) {
    TPayment twice[2] = {last, last};
    // The refund comes before any change to the document, so a refused one leaves the payment, its
    // tape line and the balance in place.
    if (!SendEntryCommand(dcRefundPayment, twice, sizeof twice)) {
      Notice("Отмена оплаты не произведена!");
      return false;
    }
  }
  // The tape line goes while the payment is still in the list, so the index passed names an
  // existing entry.
  if (Tape()) Tape()->DeleteDocumentPaymentLine(lc, IndexOf(lc.Payments.size() - 1));
  const Currency amount = last.Amount;
  std::unique_ptr<TPayment> taken = std::move(lc.Payments.back());
  lc.Payments.pop_back();
  SetDocumentBalance(&lc, lc.Balance - amount);
  Label(TCashierLabel::Label15, "0");
  Label(TCashierLabel::Label12, "0");
  if (CashierView) CashierView->SetPanelVisible(TCashierPanel::Panel6, true);
  taken.reset();
  if (lc.Payments.empty()) lc.State = lcOpen;
  return true;
}

void SpreadPayments(TPaymentList& payments, TSaleCheck* saleCheck) {
  // A check whose lines were all removed is not closed: it takes nothing.
  if (!HasLines(saleCheck)) return;
  // Takes from the payments in list order until the due is covered, and Applied remembers how much
  // of each is used up, so the next check goes on where this one stopped. For a due of 700 and
  // payments of 500 and 400, the check gets 500 and 200, and 200 of the second is left.
  Currency need = saleCheck->Due;
  bool given = false;
  for (auto& p : payments) {
    const Currency rest = p->Amount - p->Applied;
    if (rest <= 0) continue;
    given = true;
    if (rest < need) {
      AddSalePayment(saleCheck, PartOf(*p, rest));
      p->Applied = p->Amount;
      need -= rest;
    } else {
      AddSalePayment(saleCheck, PartOf(*p, need));
      p->Applied += need;
      break;
    }
  }
  // A check the register has begun is closed only by a payment: one of
  // due 0 gets its zero payment even when every rest is spread.
  if (!given && need == 0 && !payments.empty()) AddSalePayment(saleCheck, PartOf(*payments.front(), 0));
}

// Hands over what no due has claimed. In a document paid 900 for a due of 700 the remaining 200
// goes here, so the change appears in this check.
void SpreadRest(TPaymentList& payments, TSaleCheck* saleCheck) {
  if (!HasLines(saleCheck)) return;
  for (auto& p : payments) {
    if (p->Applied >= p->Amount) continue;
    AddSalePayment(saleCheck, PartOf(*p, p->Amount - p->Applied));
    p->Applied = p->Amount;
  }
}

namespace {

// The checks the register gets: a check whose lines were all removed is skipped.
std::vector<TSaleCheck*> ChecksWithLines(const TLongCheck& lc) {
  std::vector<TSaleCheck*> checks = SaleChecksOf(lc);
  checks.erase(std::remove_if(checks.begin(), checks.end(), [](TSaleCheck* c) { return !HasLines(c); }),
               checks.end());
  return checks;
}

}  // namespace

void SpreadDocumentPayments(TLongCheck& longCheck) {
  const std::vector<TSaleCheck*> checks = ChecksWithLines(longCheck);
  // The dues of all checks are served before any rest is given away; otherwise an earlier check
  // could swallow money that a later one needs.
  for (TSaleCheck* c : checks) SpreadPayments(longCheck.Payments, c);
  if (!checks.empty()) SpreadRest(longCheck.Payments, checks.back());
}

bool FinishLongCheck(TSessionHeader& /*header*/, TLongCheck*& longCheck) {
  if (!longCheck || (longCheck->State != lcOpen && longCheck->State != lcPaying)) return false;
  TLongCheck& lc = *longCheck;
  // Runs before the state changes and before the register is asked to close anything, with the
  // lines and payments as the cashier left them.
  if (FirmSettings.PrintGoodsCheck != 0 && GoodsCheckHook) GoodsCheckHook(FinishedSaleOf(lc));
  // From here a second call is turned away by the state test above, so the payments cannot be
  // spread twice, even after a check failed to close.
  lc.State = lcClosing;

  SpreadDocumentPayments(lc);
  for (TSaleCheck* c : ChecksWithLines(lc)) {
    SetActiveSaleCheck(&lc, c);
    // The register may still hold this check open: the next check's lines
    // would land in it. It stays active for the unblock to look at.
    if (!CloseSaleCheck(c)) return false;
  }
  SetActiveSaleCheck(&lc, nullptr);
  lc.State = lcRegistered;
  SumDueAndBalanceOfChecks(lc);

  // The checks are already closed in the register at this point. A failed slip returns false but
  // leaves lcRegistered, so false alone does not mean that the sale was not registered.
  if (HasNonCashPayment(lc) && DuplicateSlipHook && !DuplicateSlipHook(FinishedSaleOf(lc))) {
    Prompt("ошибка при печати дубликата!");
    return false;
  }
  lc.State = lcFinished;
  Prompt("чек завершен");
  return true;
}

bool CancelLongCheck(TSessionHeader& /*header*/, TLongCheck*& longCheck) {
  if (!longCheck) return false;
  TLongCheck& lc = *longCheck;
  bool all = true;
  // Goes from the newest further check back to the main one. A check that cannot be cancelled does
  // not stop the others; the result reports it, yet the document still ends as lcCancelled.
  for (auto it = lc.FurtherChecks.rbegin(); it != lc.FurtherChecks.rend(); ++it) {
    SetActiveSaleCheck(&lc, it->get());
    if (!CancelSaleCheck(lc.ActiveCheck, true)) all = false;
  }
  if (lc.MainCheck) {
    SetActiveSaleCheck(&lc, lc.MainCheck.get());
    if (!CancelSaleCheck(lc.ActiveCheck, true)) all = false;
  }
  SetActiveSaleCheck(&lc, nullptr);
  lc.State = lcCancelled;
  return all;
}

TSaleCheck* NextSaleCheck(TLongCheck* longCheck, TSaleCheck* saleCheck) {
  if (!longCheck || !saleCheck) return nullptr;
  auto& further = longCheck->FurtherChecks;
  if (saleCheck == longCheck->MainCheck.get()) return further.empty() ? nullptr : further.front().get();
  // Stops before the last further check, so that one, like a check not in this document, gives
  // null.
  for (std::size_t i = 0; i + 1 < further.size(); ++i)
    if (further[i].get() == saleCheck) return further[i + 1].get();
  return nullptr;
}

// False means that nothing changed, not that something failed; the tape is redrawn just for a new
// value.
bool SetLongCheckTotal(TLongCheck* longCheck, Currency value) {
  if (!longCheck || longCheck->Total == value) return false;
  longCheck->Total = value;
  if (Tape()) Tape()->ShowDocumentTotal(*longCheck);
  return true;
}

bool SetDiscountCard(TLongCheck* longCheck, std::string_view clientName) {
  if (!longCheck) return false;
  // Up to the whole field; a shorter name is NUL-terminated.
  char field[sizeof longCheck->Client.ClientName] = {};
  if (!clientName.empty()) std::memcpy(field, clientName.data(), std::min(clientName.size(), sizeof field));
  // Compares the whole zero-filled field, so a shorter name that begins like the old one still
  // counts as a change.
  if (std::memcmp(field, longCheck->Client.ClientName, sizeof field) == 0) return false;
  std::memcpy(longCheck->Client.ClientName, field, sizeof field);
  if (Tape()) Tape()->ShowClientCard(*longCheck);
  return true;
}

bool SetClientCardCode(TLongCheck* longCheck, std::string_view cardCode) {
  if (!longCheck) return false;
  char field[sizeof longCheck->Client.CardCode];
  PutField(field, cardCode);
  if (std::memcmp(field, longCheck->Client.CardCode, sizeof field) == 0) return false;
  std::memcpy(longCheck->Client.CardCode, field, sizeof field);
  if (Tape()) Tape()->ShowClientName(*longCheck);
  return true;
}

bool SetClientValue(TLongCheck* longCheck, Currency value) {
  if (!longCheck || longCheck->Client.ClientValue == value) return false;
  longCheck->Client.ClientValue = value;
  if (Tape()) Tape()->ShowDocumentDiscount(*longCheck);
  return true;
}

void ClearClient(TLongCheck* longCheck) {
  if (!longCheck) return;
  longCheck->Client.Tag = kClientBlockTag;
  // The fields shown on the tape are cleared through their setters so the tape follows.
  SetClientCardCode(longCheck, {});
  SetDiscountCard(longCheck, {});
  SetClientValue(longCheck, 0);
  std::memset(longCheck->Client.Reserved, 0, sizeof longCheck->Client.Reserved);
}

bool CurrentLongCheckNothingPaid() {
  // Balance is paid minus due, so the two cancel out exactly when the payments sum to zero: due
  // 500 and balance -500 is unpaid, while -300 means 200 was paid. A document with due 0 and no
  // payments also counts as unpaid; no current document gives false.
  return CurrentLongCheck && CurrentLongCheck->Due == -CurrentLongCheck->Balance;
}

// Builds a view, not a copy: the item and payment pointers belong to the document and are good
// until it is reset, freed or loses those entries. Checks without lines are listed too.
TFinishedSale FinishedSaleOf(const TLongCheck& longCheck) {
  TFinishedSale sale;
  for (TSaleCheck* c : SaleChecksOf(longCheck)) {
    TFinishedSaleCheck check;
    check.Number = c->Number;
    check.Items.reserve(c->Items.size());
    for (const auto& line : c->Items) check.Items.push_back(line.get());
    sale.Checks.push_back(std::move(check));
  }
  sale.Total = longCheck.Total;
  sale.Due = longCheck.Due;
  sale.DiscountPercent = longCheck.DiscountPercent;
  sale.Balance = longCheck.Balance;
  for (const auto& p : longCheck.Payments) sale.Payments.push_back(p.get());
  // A document not yet linked to a session by OpenLongCheck takes the counter of the station's own
  // header.
  sale.CheckCounter = longCheck.Session ? longCheck.Session->CheckCounter : SessionHeader.CheckCounter;
  return sale;
}
