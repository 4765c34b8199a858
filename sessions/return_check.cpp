/*
 * Builds a return or annulment document, registers it on the fiscal register, pays its refunds
 * back, appends it to the session file and reconciles the register. Adding a line recomputes the
 * total and sets the balance to its negative; refunds then raise the balance towards 0. Closing
 * runs in a fixed order: drawer cash, lines, refunds, file, reconciliation, and Status records the
 * step at which it stopped. A registered mark in each line's and refund's Tag tells closing what
 * to send and cancelling whether the register must be told. FirstRegistrationDone and
 * ReturnEndText are shared state that opening sets up and closing or freeing uses again.
 */
#include "sessions/return_check.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/pos_driver.h"
#include "platform/text.h"
#include "sessions/entry_values.h"
#include "sessions/history_manager.h"
#include "sessions/journal_text.h"
#include "sessions/morvex_gate.h"
#include "sessions/reconcile.h"
#include "sessions/return_document_source.h"
#include "sessions/return_tape_hooks.h"
#include "sessions/return_view.h"
#include "sessions/sale_check_closing.h"
#include "sessions/session_state.h"
#include "station/device_manager.h"
#include "station/items_manager.h"
#include "station/notice.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/text_format.h"

TReturnCheckPtr ReturnDocument;
TSaleItem ReturnLine{};
TPayment ReturnPayment{};
std::string ReturnEndText;

namespace {

// Or-ed into Tag once the register has accepted the record; IsLineRegistered is asked about Tag
// before a record is sent.
constexpr std::uint32_t kRegisteredItemLength = kSaleItemSize;  // 0x120
constexpr std::uint32_t kRegisteredPaymentLength = kPaymentSize;  // 0x60

void Notice(const char* utf8) { ShowNotice(Cp(utf8)); }

// Without a DeviceManager the command counts as refused, so callers handle both cases on one path.
bool Send(std::uint8_t code, void* data, std::int32_t size) {
  return DeviceManager && DeviceManager->SendCommand(code, data, size);
}

// Acts on the global SessionHeader, whichever header the caller was given.
void BlockSession() { SessionHeader.State = ssBlocked; }

// The kopeck tolerance goes in as false, so a sales total one kopeck off is a mismatch here, and
// its out value is dropped. A false result means the header is already blocked and a notice was
// shown.
bool Reconcile(TSessionHeader& header) {
  bool tolerance = false;
  return ReconcileWithRegister(header, kTotalsReconcileMask, tolerance);
}

TReturnView* View() { return ReturnView; }
TReturnTapeHooks* Tape() { return ReturnTapeHooks; }

std::int32_t IndexOf(std::size_t i) { return static_cast<std::int32_t>(i); }

// Decides between the annulment and the return commands of the register, for lines and payments
// alike; a kind other than these two is sent as a return.
bool IsAnnulment(const TReturnCheck& d) { return d.Kind == kAnnulPurchaseKind || d.Kind == kAnnulCheckKind; }

std::string MoneyText(Currency v) { return Format("%9.2f", {Fixed(v)}); }

const char* const kShortCash = "Возвращаемая сумма превышает сумму наличных в кассе!";

// The cash-in of a drawer shortfall, on the register and in the session file.
bool DepositCash(Currency amount) {
  TCashRecord cash{};
  cash.Tag = kCashRecordTag;
  cash.Kind = pkCash;
  cash.Amount = amount;
  cash.Time = Now();
  cash.Accepted = 1;
  // The register comes first: if it refuses, nothing was written to the file and the session need
  // not be blocked.
  if (!Send(dcCashIn, &cash, sizeof cash)) return false;
  if (!HistoryManager || !HistoryManager->AppendCashIn(SessionHeader, cash)) {
    // The register counted the cash the file does not know of.
    BlockSession();
    return false;
  }
  return true;
}

// Makes sure the drawer covers the cash refunds together. With 100.00 in the drawer and cash
// refunds of 150.00, 50.00 is deposited, unless RefuseShortReturn is set; an exact match needs no
// deposit. A refused deposit ends in the same notice as a forbidden one.
bool CheckCashForReturn(const TReturnCheck& d) {
  Currency cash = 0;
  for (const TReturnRefund& r : d.Payments)
    if (r.Payment->Kind == pkCash) cash += r.Payment->Amount;
  const Currency drawer = SessionHeader.Totals[tiCash];
  if (drawer >= cash) return true;
  if (StationSettings.RefuseShortReturn || !DepositCash(cash - drawer)) {
    Notice(kShortCash);
    return false;
  }
  return true;
}

// The line is changed only after the register accepts it, so a refused line still counts as not
// registered.
bool RegisterReturnPosition(TReturnCheck& d, TSaleItem& line, std::uint8_t command) {
  if (!Send(command, &line, sizeof line)) return false;
  // Only the document's first accepted line sets the time; NewReturnCheck clears the flag for the
  // next document.
  if (FirstRegistrationDone == 0) {
    d.FirstRegistration = Now();
    FirstRegistrationDone = 1;
  }
  // CancelDocument reads this mark on the first line to learn whether the register holds an open
  // check.
  line.Tag |= kRegisteredItemLength;
  return true;
}

// Sends lines in list order and stops at the first refusal, so registered lines form an unbroken
// run from the start. CancelDocument relies on this when it looks at the first line alone. The
// journal copy is written only once the register holds the whole list.
bool PrintReturnCheck(TReturnCheck& d) {
  const std::uint8_t command = IsAnnulment(d) ? dcRegisterAnnulItem : dcRegisterReturnItem;
  for (TReturnItem& item : d.Items)
    if (!IsLineRegistered(item.Line->Tag) && !RegisterReturnPosition(d, *item.Line, command)) {
      BlockSession();
      return false;
    }
  for (const std::string& line : ReturnCheckCopy(d, SessionHeader)) MorvexGate->SendLine(line);
  // Drops the refusal text set by OpenReturnCheck, so that FreeReturnCheck no longer ends the
  // journal block with it.
  ReturnEndText.clear();
  return true;
}

// dcRefundPayment: the source payment followed by the refund.
bool AcceptPayment(const TReturnRefund& r) {
  // Zeroed because the first half stays unwritten for a refund without a source payment.
  std::uint8_t data[2 * sizeof(TPayment)] = {};
  if (r.Source) std::memcpy(data, r.Source, sizeof(TPayment));
  std::memcpy(data + sizeof(TPayment), r.Payment.get(), sizeof(TPayment));
  return Send(dcRefundPayment, data, sizeof data);
}

bool RegisterReturnPayment(TPayment& refund, std::uint8_t command) {
  if (!Send(command, &refund, sizeof refund)) return false;
  refund.Tag |= kRegisteredPaymentLength;
  return true;
}

// Each non-cash refund is paid back by its device before the register hears of it, so a refund the
// device refuses is never registered. That refusal does not block the session here; a refusal by
// the register does. Cash skips the device step.
bool RegisterReturnPayments(TReturnCheck& d) {
  const std::uint8_t command = IsAnnulment(d) ? dcRegisterAnnulPayment : dcRegisterReturnPayment;
  for (TReturnRefund& r : d.Payments) {
    if (r.Payment->Kind != pkCash && !r.PaidBack) {
      if (!AcceptPayment(r)) {
        Notice("Оплата не принята!");
        return false;
      }
      // Set before the register is tried: if registration fails next, CancelPaidBackRefunds must
      // still find this refund.
      r.PaidBack = true;
    }
    if (!IsLineRegistered(r.Payment->Tag) && !RegisterReturnPayment(*r.Payment, command)) {
      BlockSession();
      return false;
    }
  }
  return true;
}

// The card refunds already paid back are taken back at the terminal (its
// refund record twice); one it refuses leaves money on a card with no fiscal
// document behind it.
void CancelPaidBackRefunds(TReturnCheck& d) {
  // A refusal does not stop the loop, so the remaining refunds are still taken back; the refused
  // one keeps PaidBack set.
  bool refused = false;
  for (TReturnRefund& r : d.Payments) {
    if (!r.PaidBack) continue;
    std::uint8_t data[2 * sizeof(TPayment)];
    std::memcpy(data, r.Payment.get(), sizeof(TPayment));
    std::memcpy(data + sizeof(TPayment), r.Payment.get(), sizeof(TPayment));
    if (Send(dcRefundPayment, data, sizeof data))
      r.PaidBack = false;
    else
      refused = true;
  }
  if (refused) {
    BlockSession();
    Notice("Отмена оплаты не произведена!");
  }
}

// Serves both the cashier's cancel and the clean-up of a failed closing. A document without lines
// is refused unchanged. The register is told only if the first line reached it; otherwise the
// cancelled document is just appended and reconciled.
bool CancelDocument(TReturnCheck& d) {
  if (d.Items.empty()) return false;
  if (IsLineRegistered(d.Items.front().Line->Tag)) {
    if (!Send(dcCancelCheck, nullptr, 0)) {
      d.Confirmed = 0;
      BlockSession();
      return false;
    }
    d.Confirmed = 1;
  }
  // A failed closing arrives here as rcFailed and keeps that status.
  if (d.Status == rcOpen) d.Status = rcCancelled;
  // Zeroed before the append, because the stored record is built from the document at that moment.
  d.Total = 0;
  d.Balance = 0;
  if (!HistoryManager || !HistoryManager->AppendReturnCheck(SessionHeader, ReturnDocumentSource(d))) {
    BlockSession();
    return false;
  }
  if (TReturnView* v = View()) {
    v->InsertLine(v->LineCount(), Cp("             * * *  О Т М Е Н А  * * *"));
    v->RepaintNow();
  }
  if (!Reconcile(SessionHeader)) {
    d.Status = rcNotReconciled;
    BlockSession();
    return false;
  }
  MorvexGate->EndBlock(Cp("ОТМЕНА ЧЕКА"));
  return true;
}

// The register closes a check only on a payment: a document of total 0
// without refunds (a line prorated to 0.00) gets a cash refund of 0, as a
// sale check of due 0 gets its zero payment.
bool AddZeroRefund(TReturnCheck& d) {
  if (!d.Payments.empty() || d.Total != 0) return true;
  TPayment zero{};
  zero.Kind = pkCash;
  // Needs Status still rcOpen. A balance of 0 plus a refund of 0 is not above 0, so the check on
  // the remaining amount lets it through.
  return AddReturnPayment(&d, zero, nullptr);
}

// Runs the closing steps and leaves the outcome in Status. Up to the first registered line a
// refusal leaves the document open, so its refunds can still be changed; after that, a failure
// ends it.
bool CloseOpen(TReturnCheck& d) {
  if (!CheckCashForReturn(d) || !AddZeroRefund(d)) return false;
  if (!PrintReturnCheck(d) || !RegisterReturnPayments(d)) {
    Notice("Чек завершен с ошибкой!");
    // Set before CancelDocument, which would otherwise turn an open document into rcCancelled.
    d.Status = rcFailed;
    CancelPaidBackRefunds(d);
    CancelDocument(d);
    return false;
  }
  // By now the register has taken the lines and refunds, so a failing file blocks the session
  // instead of cancelling the document.
  if (!HistoryManager || !HistoryManager->AppendReturnCheck(SessionHeader, ReturnDocumentSource(d))) {
    d.Status = rcNotArchived;
    BlockSession();
    return false;
  }
  d.Confirmed = Reconcile(SessionHeader) ? 1 : 0;
  if (!d.Confirmed) {
    d.Status = rcNotReconciled;
    BlockSession();
    return false;
  }
  d.Status = rcCompleted;
  return true;
}

// The source is compared by address: two payments of a source check with equal card data stay
// separate refunds, since each keeps its own Applied.
bool SameRefund(const TReturnRefund& r, const TPayment& refund, const TPayment* source) {
  const TPayment& p = *r.Payment;
  return p.Kind == refund.Kind && GetField(p.CardData) == GetField(refund.CardData) &&
         std::memcmp(p.DocumentNumber, refund.DocumentNumber, sizeof p.DocumentNumber) == 0 && r.Source == source;
}

// Puts the catalog's callbacks back however the look-up ends.
class TCallbackGuard {
 public:
  // Moves the catalog's callbacks aside and installs the ones that fill ReturnLine. The catalog
  // must outlive the guard, which holds only a reference to it.
  explicit TCallbackGuard(TItemsManager& items)
      : items_(items), quantity_(std::move(items.QuantityCallback)), sum_(std::move(items.SumCallback)) {
    items_.QuantityCallback = ReturnQuantityCallback;
    items_.SumCallback = ReturnSumCallback;
  }
  ~TCallbackGuard() {
    items_.QuantityCallback = std::move(quantity_);
    items_.SumCallback = std::move(sum_);
  }
  // A copy would put the callbacks back a second time, after they had been moved out.
  TCallbackGuard(const TCallbackGuard&) = delete;
  TCallbackGuard& operator=(const TCallbackGuard&) = delete;

 private:
  TItemsManager& items_;
  TValueCallback quantity_;
  TValueCallback sum_;
};

// Needs a non-null ItemsManager, which LookupReturnItem checks, and a Quantity already in
// ReturnLine. A false result can leave ReturnLine partly filled, so its content counts only after
// true.
bool FindReturnItem(std::string_view code) {
  TItemsManager& items = *ItemsManager;
  if (!items.FindItem(code) || !items.FoundCode || !items.FoundName || !items.FoundPrice) return false;
  ReturnLine.Code = *items.FoundCode;
  PutPadded(ReturnLine.Name, *items.FoundName);
  ReturnLine.CatalogValue = 0;
  ReturnLine.DiscountPercent = 0;
  ReturnLine.FreePercent = 0;
  // The price must be stored before the product below, which reads it from ReturnLine: 10.00 times
  // a quantity of 1.5 gives 15.00.
  if (!ReturnPriceCallback(true, *items.FoundPrice)) return false;
  // A product beyond any sum is refused as too large, not wrapped.
  const auto sum = MulRoundKopeckHalfUp(ReturnLine.Price, ReturnLine.Quantity);
  if (!ReturnSumCallback(true, sum ? *sum : INT64_MAX)) return false;
  const std::string& name = *items.FoundName;
  // These two catalog names mark entries that stand for a barcode rather than goods, so a match on
  // them is no item to return.
  if (name == Cp("Неиспользуемые ШТРИХКОД") || name == Cp("Неправильный ШТРИХКОД")) return false;
  // The discount fields were zeroed above, so both sums are equal.
  ReturnLine.DiscountedSum = ReturnLine.Sum;
  return true;
}

// Turns what is left of each source line into a return line. AddReturnPosition raises the source's
// Cancelled, so a second fill from the same check finds nothing left and returns false.
bool FillReturnFromLines(TReturnCheck* doc, const std::vector<TSaleItem*>& lines, Currency amount) {
  if (!doc || doc->Status != rcOpen) return false;
  // A cancelled check keeps its lines but took no money.
  if (amount == 0) return false;
  bool result = false;
  for (TSaleItem* s : lines) {
    TSaleItem copy = *s;
    // Sold 5 with 2 already given back leaves 3; a line with nothing left is skipped.
    copy.Quantity = s->Quantity - s->Cancelled;
    if (copy.Quantity <= 0) continue;
    ProrateReturnPosition(*s, copy);
    // AddReturnPosition also returns true when the document is full, so only the count shows
    // whether a line was added.
    const std::size_t before = doc->Items.size();
    result = AddReturnPosition(doc, copy, s);
    // A full document said so once.
    if (!result || doc->Items.size() == before) break;
  }
  return result;
}

}  // namespace

// An existing document is destroyed by the assignment without its journal block being ended;
// FreeReturnCheck does both.
void NewReturnCheck(TReturnCheckPtr& doc, std::int32_t kind) {
  doc = std::make_unique<TReturnCheck>();
  doc->Kind = kind;
  FirstRegistrationDone = 0;
}

void FreeReturnCheck(TReturnCheckPtr& doc) {
  if (!doc) return;
  doc.reset();
  FirstRegistrationDone = 0;
  MorvexGate->EndBlock(ReturnEndText);
}

bool OpenReturnCheck(TSessionHeader& header, TReturnCheckPtr& doc, std::int32_t kind) {
  if (header.State == ssBlocked) {
    Notice("Смена заблокирована - работа кассира невозможна!");
    return false;
  }
  NewReturnCheck(doc, kind);
  TReturnCheck& d = *doc;
  // Must come before the number is taken: a match refreshes the header from the register, and the
  // number is read from that header.
  const bool opened = Reconcile(header);
  // Set before the result is tested, so a document that failed to open also has its closing text
  // for FreeReturnCheck.
  ReturnEndText = Cp("ОТКАЗ ОТ ЗАВЕРШЕНИЯ ЧЕКА");
  if (!opened) return false;
  d.Status = rcOpen;
  // A DocumentCounter of 41 foresees number 42.
  d.Number = header.DocumentCounter + 1;
  d.SourceDesk = SourceDesk;
  d.SourceSession = SourceSession;
  d.SourceCheckNumber = SourceCheckNumber;
  if (TReturnView* v = View()) {
    v->SetLabelText(TReturnLabel::Label2, Format("%d", {d.Number}));
    v->SetLabelText(TReturnLabel::Label4, MoneyText(d.Total));
    v->InsertLine(0, ReturnListHeading(d, header));
    // The heading stays at index 0 and lines are inserted from index 1, pushing this rule down.
    // With three lines they stand at 1 to 3, the rule at 4 and the total at 5.
    v->InsertLine(1, std::string(52, '-'));
  }
  MorvexGate->BeginBlock(ReturnJournalTitle(d));
  MorvexGate->SendLine("");
  return true;
}

bool AddReturnPosition(TReturnCheck* doc, const TSaleItem& line, TSaleItem* source) {
  if (!doc || doc->Status != rcOpen) return false;
  TReturnCheck& d = *doc;
  // A negative setting is raised to 0 first; converted directly to the unsigned size it would
  // become a huge limit.
  if (d.Items.size() >= static_cast<std::size_t>(std::max(StationSettings.MaxPositions, 0))) {
    Notice("Достигнуто максимальное количество покупок в чеке!\r\nЗакройте текущий чек и продолжите следующий...");
    return true;
  }
  TReturnItem item{std::make_unique<TSaleItem>(line), source};
  // The copy may come from a registered source line, so its Tag is reset; otherwise closing could
  // take it as already sent.
  item.Line->Tag = kNewSaleItemTag;
  item.Line->Cancelled = 0;
  // With 5 sold and 2 returned here, the source's Cancelled rises by 2; RemoveReturnPosition takes
  // the same amount off again.
  if (source) source->Cancelled += item.Line->Quantity;
  d.Items.push_back(std::move(item));
  const std::int32_t n = IndexOf(d.Items.size());
  if (TReturnView* v = View()) {
    v->InsertLine(n, ReturnListLine(*d.Items.back().Line, n));
    v->ClearSelection();
  }
  UpdateReturnTotal(doc);
  if (TReturnView* v = View()) v->RepaintNow();
  return true;
}

bool RemoveReturnPosition(TReturnCheck* doc, std::int32_t index) {
  if (!doc || index < 0 || static_cast<std::size_t>(index) >= doc->Items.size()) return false;
  TReturnCheck& d = *doc;
  TReturnItem& item = d.Items[static_cast<std::size_t>(index)];
  // Done before the erase, which destroys the line and leaves the item reference dangling.
  if (item.Source) item.Source->Cancelled -= item.Line->Quantity;
  d.Items.erase(d.Items.begin() + index);
  if (TReturnView* v = View()) v->DeleteLine(index + 1);
  UpdateReturnTotal(doc);
  if (TReturnView* v = View()) v->RepaintNow();
  return true;
}

bool ClearReturnPositions(TReturnCheck* doc) {
  if (!doc) return false;
  // Taking the last index keeps the positions of the other lines unchanged, and each pass shortens
  // the list, so the loop ends.
  while (!doc->Items.empty())
    if (!RemoveReturnPosition(doc, IndexOf(doc->Items.size() - 1))) return false;
  return true;
}

// A sale check held in memory supplies its amount from Due; the stored one below reads it from its
// document header.
bool FillReturnFromSource(TReturnCheck* doc, TSaleCheck& source) {
  std::vector<TSaleItem*> lines;
  for (auto& line : source.Items) lines.push_back(line.get());
  return FillReturnFromLines(doc, lines, source.Due);
}

bool FillReturnFromSource(TReturnCheck* doc, TSourceCheck& source) {
  TDocumentHeader header{};
  // The header is copied out of the raw bytes instead of being cast in place, so alignment does
  // not matter; a copy shorter than the header is refused.
  if (source.SourceCopy.size() < sizeof header) return false;
  std::memcpy(&header, source.SourceCopy.data(), sizeof header);
  return FillReturnFromLines(doc, source.Items, header.Amount);
}

// Scales each source amount by line.Quantity over source.Quantity and rounds to whole kopecks. For
// 3 pieces at 100.00 and a returned quantity of 1, 3333.33 kopecks become 3333, that is 33.33. A
// source quantity of 0 gives zero sums instead of a division by zero.
void ProrateReturnPosition(const TSaleItem& source, TSaleItem& line) {
  if (source.Quantity == 0) {
    line.Sum = line.DiscountedSum = 0;
    return;
  }
  // The product of two 64-bit values needs 128 bits. A negative source quantity has its sign moved
  // to the numerator, which keeps the divisor positive.
  const __int128 quantity = source.Quantity < 0 ? -static_cast<__int128>(source.Quantity) : source.Quantity;
  const __int128 sign = source.Quantity < 0 ? -1 : 1;
  auto prorate = [&](Currency amount) -> Currency {
    const __int128 kopecks = DivRoundHalfUp(sign * amount * static_cast<__int128>(line.Quantity), quantity * kKopeck);
    return FitCurrency(kopecks * kKopeck).value_or(0);
  };
  line.Sum = prorate(source.Sum);
  line.DiscountedSum = prorate(source.DiscountedSum);
}

void UpdateReturnTotal(TReturnCheck* doc) {
  if (!doc) return;
  TReturnCheck& d = *doc;
  Currency total = 0;
  for (const TReturnItem& item : d.Items) total += item.Line->DiscountedSum;
  d.Total = total;
  // Starts over without counting refunds already in Payments, so the lines must be settled before
  // the first refund is added.
  d.Balance = -total;
  if (TReturnView* v = View()) {
    v->SetLabelText(TReturnLabel::Label4, MoneyText(total));
    // Adding or removing a line has already shifted the old total to this index, so once
    // TotalShown is set the row is replaced, not inserted again.
    const std::int32_t at = IndexOf(d.Items.size()) + 2;
    if (d.TotalShown)
      v->SetLine(at, ReturnListTotal(total));
    else
      v->InsertLine(at, ReturnListTotal(total));
  }
  d.TotalShown = true;
}

bool CheckPaymentAvailable(const TPayment& refund) {
  if (refund.Kind == pkCash) {
    // Without RefuseShortReturn a shortage passes here, because CheckCashForReturn deposits the
    // difference at closing.
    if (SessionHeader.Totals[tiCash] < refund.Amount && StationSettings.RefuseShortReturn) {
      Notice(kShortCash);
      return false;
    }
    return true;
  }
  // The device gets a copy, since Send takes a writable buffer and the caller's refund must not
  // change.
  TPayment query = refund;
  query.Applied = 0;
  if (!Send(dcPaymentAvailable, &query, sizeof query)) {
    Notice("Средство оплаты недоступно!");
    return false;
  }
  return true;
}

// The checks all come before the first change, so a refused refund leaves the source, the balance
// and the list as they were.
bool AddReturnPayment(TReturnCheck* doc, const TPayment& refund, TPayment* source) {
  if (!doc || doc->Status != rcOpen) return false;
  TReturnCheck& d = *doc;
  // The register takes no more than the total, and would cancel the whole
  // document at closing.
  if (refund.Amount < 0) {
    // The result is not used: a negative amount is refused whatever this call returns.
    CheckPaymentAmount(refund.Amount);
    return false;
  }
  // Balance is negative while money is owed. At -50.00 a refund of 60.00 would give +10.00 and is
  // refused, while 50.00 gives exactly 0 and passes. The 128-bit sum cannot overflow.
  if (static_cast<__int128>(d.Balance) + refund.Amount > 0) {
    Notice("Сумма возврата превышает остаток к возврату!");
    return false;
  }
  if (!CheckPaymentAvailable(refund)) return false;
  if (source) source->Applied += refund.Amount;
  d.Balance += refund.Amount;
  for (std::size_t i = 0; i < d.Payments.size(); ++i) {
    if (!SameRefund(d.Payments[i], refund, source)) continue;
    d.Payments[i].Payment->Amount += refund.Amount;
    if (Tape()) Tape()->UpdateReturnPaymentLine(d, IndexOf(i));
    return true;
  }
  std::size_t at = d.Payments.size();
  // Inserting before the first entry of an equal or higher kind keeps the list ascending: into
  // kinds 1, 3, 3 a new 3 goes to index 1, ahead of its equals.
  for (std::size_t i = 0; i < d.Payments.size(); ++i)
    if (d.Payments[i].Payment->Kind >= refund.Kind) {
      at = i;
      break;
    }
  TReturnRefund entry{std::make_unique<TPayment>(refund), source, false};
  // The document's own record starts as unregistered with nothing applied, whatever the caller's
  // copy held.
  entry.Payment->Tag = kNewPaymentTag;
  entry.Payment->Applied = 0;
  d.Payments.insert(d.Payments.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
  if (Tape()) Tape()->InsertReturnPaymentLine(d, IndexOf(at));
  return true;
}

bool RemoveReturnPayment(TReturnCheck* doc, std::int32_t index) {
  if (!doc || index < 0 || static_cast<std::size_t>(index) >= doc->Payments.size()) return false;
  TReturnCheck& d = *doc;
  TReturnRefund& r = d.Payments[static_cast<std::size_t>(index)];
  if (r.Source) r.Source->Applied -= r.Payment->Amount;
  d.Balance -= r.Payment->Amount;
  // The hook runs while the refund is still in the list, so it can read the entry; the insert and
  // update hooks run after their change.
  if (Tape()) Tape()->DeleteReturnPaymentLine(d, index);
  d.Payments.erase(d.Payments.begin() + index);
  return true;
}

// Last means last in kind order, which need not be the refund added most recently.
bool RemoveLastReturnPayment(TReturnCheck* doc) {
  if (!doc || doc->Payments.empty()) return false;
  return RemoveReturnPayment(doc, IndexOf(doc->Payments.size() - 1));
}

// Does not free the document, whatever the outcome: Status stays readable until the caller passes
// it to FreeReturnCheck.
bool CloseReturnCheck(TReturnCheckPtr& doc) {
  if (!doc || doc->Status != rcOpen) return false;
  TReturnCheck& d = *doc;
  d.Confirmed = 0;
  const bool closed = CloseOpen(d);
  FirstRegistrationDone = 0;
  if (closed) MorvexGate->SendLine("");
  return closed;
}

bool CancelReturnCheck(TReturnCheckPtr& doc) {
  if (!doc || doc->Status != rcOpen) return false;
  return CancelDocument(*doc);
}

bool LookupReturnItem(std::string_view code) {
  if (!ItemsManager) return false;
  // Lives until the return, so the callbacks are put back on failure as well.
  TCallbackGuard guard(*ItemsManager);
  return FindReturnItem(code);
}

// As with the price and sum callbacks, a refused value leaves ReturnLine untouched, and check set
// to false stores the value untested.
bool ReturnQuantityCallback(bool check, Currency value) {
  if (check && !CheckQuantity(value)) return false;
  ReturnLine.Quantity = value;
  return true;
}

bool ReturnPriceCallback(bool check, Currency value) {
  if (check && !CheckPrice(value)) return false;
  ReturnLine.Price = value;
  return true;
}

bool ReturnSumCallback(bool check, Currency value) {
  if (check && !CheckLineSum(value)) return false;
  ReturnLine.Sum = value;
  return true;
}

std::string ReturnListHeading(const TReturnCheck& doc, const TSessionHeader& header) {
  // The number is padded with zeros to six digits: 42 prints as 000042.
  return Format(Cp("  Чек № %6.6u                фиск.рег. %-s"),
                {doc.Number, CharsToStr(header.RegisterSerial, kRegisterSerialChars, ' ')});
}

// A quantity of exactly 1 is not printed, and the name gets 38 characters.
std::string ReturnListLine(const TSaleItem& line, std::int32_t number) {
  const std::string name = CharsToStr(line.Name, sizeof line.Name, '\0');
  if (line.Quantity == kCurrencyScale)
    return Format("%2u.%-38.38s %9.2f", {number, name, Fixed(line.DiscountedSum)});
  const std::string quantity = Format("%g", {Fixed(line.Quantity)});
  // Name, the three characters of " x " and quantity together fill the same 38 columns, so the
  // sums line up: 1.5 takes 3, leaving 32 for the name.
  const int width = 35 - static_cast<int>(quantity.size());
  return Format("%2u.%-*.*s x %s %9.2f", {number, width, width, name, quantity, Fixed(line.DiscountedSum)});
}

std::string ReturnListTotal(Currency total) { return Format(Cp("    ИТОГ:  %9.2f"), {Fixed(total)}); }

std::string ReturnJournalTitle(const TReturnCheck& doc) {
  // Stays in use for a kind the switch does not list.
  const char* title = "АННУЛИРОВАНИЕ/ВОЗВРАТ (Чек №%d)";
  switch (doc.Kind) {
    case kAnnulPurchaseKind: title = "АННУЛИРОВАНИЕ ПОКУПКИ (Чек №%d)"; break;
    case kAnnulCheckKind: title = "АННУЛИРОВАНИЕ ЧЕКА (Чек №%d)"; break;
    case kReturnKind: title = "ВОЗВРАТ ТОВАРА (Чек №%d)"; break;
    default: break;
  }
  return Format(Cp(title), {doc.Number});
}

std::vector<std::string> ReturnCheckCopy(const TReturnCheck& doc, const TSessionHeader& header) {
  // Built from the same ReturnDocumentSource that the session file append uses, so journal and
  // file draw on one view of the document.
  const TReturnDocumentSource source = ReturnDocumentSource(doc);
  return CheckCopyText(Format(Cp("ПЕЧАТЬ ЧЕКА №%d"), {doc.Number}), source.Items, doc.Total, source.Payments,
                       doc.Balance, header);
}
