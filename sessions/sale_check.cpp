/*
 * Fills one sale check and keeps its sums in step. BeginSaleCheck empties and numbers it, lines
 * change only while it is scOpen, a payment moves it to scPaying, and removing the last payment
 * reopens it. A change of lines sets Total first and then runs RecalcSaleCheck, which derives
 * Discount, Due and Balance in that order. The setters store these values and pass them to the
 * tape, so code that writes the fields directly leaves the display behind.
 */
#include "sessions/sale_check.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/datetime.h"
#include "platform/pos_driver.h"
#include "platform/text.h"
#include "sessions/check_tape_hooks.h"
#include "sessions/entry_values.h"
#include "sessions/long_check.h"
#include "sessions/reconcile.h"
#include "station/device_manager.h"
#include "station/discont_manager.h"
#include "station/items_manager.h"
#include "station/notice.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/user_manager.h"

namespace {

constexpr std::size_t kItemCapacity = 128;
constexpr std::size_t kPaymentCapacity = 16;

void Notice(const char* utf8) { ShowNotice(Cp(utf8)); }

TCheckTapeHooks* Tape() { return CheckTapeHooks; }

std::int32_t IndexOf(std::size_t i) { return static_cast<std::int32_t>(i); }

// Without a DeviceManager this counts as a refusal, so the line never gets the registered mark.
bool SendRegisterItem(TSaleItem& line) {
  return DeviceManager && DeviceManager->SendCommand(dcRegisterItem, &line, sizeof line);
}

void ClearLists(TSaleCheck& c) {
  c.Items.clear();
  c.Items.reserve(kItemCapacity);
  c.Payments.clear();
  c.Payments.reserve(kPaymentCapacity);
}

// A sum past the Currency range counts as past every limit.
bool AddChecked(Currency a, Currency b, Currency& sum) { return !__builtin_add_overflow(a, b, &sum); }

void RecalcDiscounts(TSaleCheck& check) {
  Currency sum = 0;
  for (std::size_t i = 0; i < check.Items.size(); ++i) {
    TSaleItem& line = *check.Items[i];
    // Skips both halves of a storno: a cancelled line of 2 stands at 0 - 2 = -2 and its negative
    // line at -2 - 0 = -2, so neither adds to the discount.
    if (line.Quantity - line.Cancelled <= 0) continue;
    sum += CalcLineDiscount(check, line);
    if (Tape()) Tape()->ShowItemLine(check, line, IndexOf(i));
  }
  SetSaleCheckDiscount(&check, sum);
}

}  // namespace

void NewSaleCheck(TSaleCheckPtr& check) {
  check = std::make_unique<TSaleCheck>();
  ClearLists(*check);
}

void ResetSaleCheck(TSaleCheckPtr& check) {
  if (!check) NewSaleCheck(check);
  TSaleCheck& c = *check;
  c.FreeSlots = StationSettings.MaxPositions;
  c.FirstLine = c.TapeFlags = c.State = c.Number = 0;
  ClearLists(c);
  c.Total = 0;
  c.Client = nullptr;
  c.Discount = c.DiscountPercent = c.Due = 0;
  c.Balance = 0;
  c.SourceCopy.clear();
}

void FreeSaleCheck(TSaleCheckPtr& check) { check.reset(); }

bool BeginSaleCheck(TSessionHeader& header, TSaleCheckPtr& check, bool reconcile) {
  if (header.State == ssBlocked) {
    Notice("Смена заблокирована - работа кассира невозможна!");
    return false;
  }
  if (UserManager) UserManager->ReloadIfChanged();
  // The catalog switch reports its own failure.
  if (ItemsManager && !ItemsManager->ApplyPendingCatalog()) return false;
  // The reset comes before the reconciliation, so a failed one leaves an empty check in scNone,
  // which takes no lines.
  ResetSaleCheck(check);
  if (reconcile) {
    bool tolerance = false;
    if (!ReconcileWithRegister(header, kCheckReconcileMask, tolerance)) return false;
  }
  check->State = scOpen;
  check->Number = header.DocumentCounter + 1;
  return true;
}

bool RegisterItem(TSaleCheck* check, TSaleItem& line) {
  // Makes repeated calls harmless: closing runs over every line, and those registered on entry are
  // not sent twice.
  if (IsLineRegistered(line.Tag)) return true;
  if (!SendRegisterItem(line)) return false;
  if (FirstRegistrationDone == 0) {
    if (check && check->Owner) check->Owner->StartTime = Now();
    FirstRegistrationDone = 1;
  }
  line.Tag = kSaleItemTag;
  return true;
}

bool AddSaleItem(TSaleCheck* check, const TSaleItem& line, bool registerNow) {
  if (!check || check->State != scOpen) return true;
  TSaleCheck& c = *check;
  if (c.FreeSlots <= 0) {
    Notice("Достигнуто максимальное количество покупок в чеке!\r\nЗакройте текущий чек и продолжите следующий...");
    return true;
  }
  auto copy = std::make_unique<TSaleItem>(line);
  // The source may carry a registered mark, as the copy made by a storno does; without this reset
  // RegisterItem would skip sending it.
  copy->Tag = kNewSaleItemTag;
  // Taken now because copy is null once it has been moved into the list.
  const Currency sum = copy->Sum;
  TSaleItem* shown = nullptr;
  std::int32_t shownIndex = -1;
  if (!registerNow) {
    for (std::size_t i = 0; i < c.Items.size(); ++i) {
      if (c.Items[i]->Code != copy->Code) continue;
      shown = c.Items[i].get();
      shownIndex = IndexOf(i);
      break;
    }
  }
  if (shown) {
    // The merged line must still be one the entry would take.
    Currency quantity = 0, lineSum = 0;
    if (!AddChecked(shown->Quantity, copy->Quantity, quantity)) quantity = INT64_MAX;
    if (!CheckQuantity(quantity)) return false;
    if (!AddChecked(shown->Sum, copy->Sum, lineSum)) lineSum = INT64_MAX;
    if (!CheckLineSum(lineSum)) return false;
    // Both limits are checked before either field is written, so a refused merge leaves the line
    // as it was. A merge takes no slot.
    shown->Quantity = quantity;
    shown->Sum = lineSum;
    if (Tape()) Tape()->ShowItemLine(c, *shown, shownIndex);
  } else {
    // Registration precedes the list change, so a refusal leaves the lines, FreeSlots and Total
    // untouched.
    if (registerNow && !RegisterItem(check, *copy)) return false;
    c.Items.push_back(std::move(copy));
    c.FreeSlots -= 1;
    if (Tape()) Tape()->InsertItemLine(c, *c.Items.back());
  }
  SetSaleCheckTotal(check, c.Total + sum);
  RecalcSaleCheck(check, true);
  return true;
}

bool StornoSaleItem(TSaleCheck* check, std::int32_t index) {
  // Lines change only while the check takes them; a paying or closing check keeps them.
  if (!check || check->State != scOpen) return false;
  TSaleCheck& c = *check;
  if (index < 0 || static_cast<std::size_t>(index) >= c.Items.size()) return false;
  TSaleItem& line = *c.Items[static_cast<std::size_t>(index)];
  if (!IsLineRegistered(line.Tag)) {
    // The tape is told while index still points at this line, and the sum is saved before erase
    // destroys it.
    if (Tape()) Tape()->DeleteItemLine(c, index);
    const Currency sum = line.Sum;
    c.Items.erase(c.Items.begin() + index);
    SetSaleCheckTotal(check, c.Total - sum);
    RecalcSaleCheck(check, false);
    return true;
  }
  const Currency remaining = line.Quantity - line.Cancelled;
  // Also stops a second storno: after the first, a line of 3 has Quantity 0 and Cancelled 3, which
  // gives -3.
  if (remaining <= 0) return false;
  // The negative line takes back exactly what the line added: its own sum,
  // not one worked out again from the price (a merged weight line would differ).
  TSaleItem negative = line;
  negative.Quantity = -remaining;
  negative.Cancelled = 0;
  negative.Sum = -line.Sum;
  const Currency quantity = line.Quantity;
  const Currency cancelled = line.Cancelled;
  const std::int32_t slots = c.FreeSlots;
  // The line is marked before AddSaleItem because that call recalculates the discounts and must
  // already skip it. The extra slot lets a full check take the negative line: 0 becomes 1, then 0
  // again. The reference stays valid when the list grows, since the items are separate heap
  // objects.
  line.Cancelled += remaining;
  line.Quantity = 0;
  c.FreeSlots += 1;
  const std::size_t before = c.Items.size();
  // AddSaleItem also returns true when it adds nothing, so only a longer list proves success;
  // otherwise the line and the slots are put back.
  if (!AddSaleItem(check, negative, true) || c.Items.size() == before) {
    line.Quantity = quantity;
    line.Cancelled = cancelled;
    c.FreeSlots = slots;
    return false;
  }
  return true;
}

bool AddSalePayment(TSaleCheck* check, const TPayment& payment) {
  if (!check) return false;
  TSaleCheck& c = *check;
  // Balance is negative while money is due. With Applied 0 and Balance -100, a non-cash 100 gives
  // 0 and passes, while 120 gives 20 and is refused. Cash may exceed the debt, which leaves a
  // positive Balance as change. The 128-bit sum cannot overflow.
  if (payment.Kind != pkCash && static_cast<__int128>(payment.Amount) - payment.Applied + c.Balance > 0) {
    Notice("Оплата этого вида не может превышать задолженности по чеку!");
    return false;
  }
  TPaymentPlace place;
  if (!PlacePayment(c.Payments, payment, place)) return false;
  if (Tape() && place.Joined) Tape()->UpdatePaymentLine(c.Owner, c, IndexOf(place.Index));
  if (Tape() && !place.Joined) Tape()->InsertPaymentLine(c.Owner, c, IndexOf(place.Index));
  SetSaleCheckBalance(check, c.Balance + payment.Amount);
  c.State = scPaying;
  return true;
}

// Takes the payment at the end of the list, which is ordered by kind, so it need not be the latest
// one entered. The tape is told before the entry goes.
bool RemoveLastSalePayment(TSaleCheck* check) {
  if (!check || check->Payments.empty()) return false;
  TSaleCheck& c = *check;
  const std::int32_t last = IndexOf(c.Payments.size() - 1);
  if (Tape()) Tape()->DeletePaymentLine(c.Owner, c, last);
  const Currency amount = c.Payments.back()->Amount;
  c.Payments.pop_back();
  SetSaleCheckBalance(check, c.Balance - amount);
  if (c.Payments.empty()) c.State = scOpen;
  return true;
}

void SetManualPercent(TSaleCheck* check, Currency percent) {
  if (!check) return;
  for (auto& line : check->Items) line->FreePercent = percent;
}

Currency CalcLineDiscount(TSaleCheck& check, TSaleItem& line) {
  const Currency base = line.Sum < 0 ? -line.Sum : line.Sum;
  Currency percent = 0;
  // A nonzero free percent overrides DiscontManager; writing 0 through SetManualPercent hands the
  // line back to it.
  if (line.FreePercent != 0) {
    percent = line.FreePercent;
    PutField(line.DiscountText, Cp("произвольная"));
  } else if (DiscontManager) {
    TDiscountDocument document;
    if (check.Owner) {
      document.Total = check.Owner->Total;
      document.StartTime = check.Owner->StartTime;
    }
    percent = DiscontManager->ItemDiscount(line, document);
  }
  line.DiscountPercent = percent;
  // Roubles times percent, half up to the kopeck, on the raw fixed-point values.
  const __int128 kopecks = (static_cast<__int128>(base) * percent + 50000000) / 100000000;
  const std::optional<Currency> fitted = FitCurrency(kopecks * kKopeck);
  // A discount outside the Currency range counts as 0.
  Currency discount = fitted ? *fitted : 0;
  if (line.Sum < 0) discount = -discount;
  line.DiscountedSum = line.Sum - discount;
  return discount;
}

void RecalcSaleCheck(TSaleCheck* check, bool withDiscounts) {
  if (!check) return;
  if (withDiscounts) RecalcDiscounts(*check);
  SetSaleCheckDue(check, check->Total - check->Discount);
  // Balance restarts as the whole debt, without counting payments, so this belongs to a check that
  // has none. Total 100 with Discount 5 gives Due 95 and Balance -95.
  SetSaleCheckBalance(check, -check->Due);
}

// The top byte holds the record type and the low 24 bits the length; both must be nonzero. The
// new-line tag 0x04000000 has length 0 and so is not registered.
bool IsLineRegistered(std::uint32_t tag) { return tag > 0x00FFFFFFu && (tag & 0x00FFFFFFu) != 0; }

// Keeps the type byte, so the line reads as unregistered and RegisterItem would send it again.
void ClearDeviceState(std::uint32_t& tag) { tag &= 0xFF000000u; }

bool SetSaleCheckTotal(TSaleCheck* check, Currency value) {
  if (!check || check->Total == value) return false;
  check->Total = value;
  if (Tape()) Tape()->ShowCheckTotal(*check);
  return true;
}

bool SetSaleCheckDiscount(TSaleCheck* check, Currency value) {
  if (!check) return false;
  const bool changed = check->Discount != value;
  if (changed) {
    check->Discount = value;
    // Uses the current Total, which must therefore be set first: 5 on 200 gives 50000 * 100 *
    // 10000 / 2000000 = 25000, or 2.5%. A zero or negative Total gives 0 and avoids the division.
    check->DiscountPercent =
        check->Total > 0
            ? static_cast<Currency>(DivRoundHalfEven(static_cast<__int128>(value) * 100 * kCurrencyScale, check->Total))
            : 0;
  }
  if (Tape()) Tape()->ShowCheckDiscount(*check);
  return changed;
}

bool SetSaleCheckDue(TSaleCheck* check, Currency value) {
  if (!check || check->Due == value) return false;
  check->Due = value;
  if (Tape()) Tape()->ShowCheckDue(*check);
  return true;
}

bool SetSaleCheckBalance(TSaleCheck* check, Currency value) {
  if (!check || check->Balance == value) return false;
  check->Balance = value;
  if (Tape()) Tape()->ShowCheckChange(*check);
  return true;
}
