/*
 * Builds the text of a duplicate slip in one shared list of lines, sends the list as a single
 * device command and reconciles the register afterwards. DuplicateSlipStep decides from the
 * payments whether a slip is needed; PrintDuplicateSlip then empties the list, fills it through
 * AddLines and lets SendSlip hand it over. A refused slip blocks the session and ends there, while
 * an accepted one first raises the document counter and then reconciles.
 */
#include "sessions/duplicate_slip.h"

#include <memory>
#include <vector>

#include "platform/pos_driver.h"
#include "platform/text.h"
#include "sessions/entry_values.h"
#include "sessions/history_manager.h"
#include "sessions/reconcile.h"
#include "sessions/session_state.h"
#include "station/device_manager.h"
#include "station/notice.h"
#include "station/station_state.h"
#include "station/text_format.h"

TDuplicateSlipHook DuplicateSlipHook = nullptr;

namespace {

constexpr std::size_t kCardChars = 40;  // the slip's card column
constexpr std::size_t kShownCardChars = 4;

// The lines; null for an empty one.
std::vector<std::unique_ptr<std::string>> SlipLines;

void AddLine(std::string_view format, std::initializer_list<TFormatArg> args) { AddSlipLine(Format(format, args)); }

void AddLines(const TFinishedSale& sale) {
  // A sale without checks prints number 0; several checks print as a range from the first number
  // to the last, which takes them to stand in order.
  const std::int32_t first = sale.Checks.empty() ? 0 : sale.Checks.front().Number;
  if (sale.Checks.size() <= 1)
    AddLine(Cp("ДУБЛИКАТ чека № %-u"), {first});
  else
    AddLine(Cp("ДУБЛИКАТ чеков №№ %-u - %-u"), {first, sale.Checks.back().Number});

  for (const TFinishedSaleCheck& check : sale.Checks) {
    for (const TSaleItem* line : check.Items) {
      // Cancelled lines (quantity 0) and negative storno lines are left out.
      if (!line || line->Quantity <= 0) continue;
      AddLine("%-40.40s", {GetField(line->Name, sizeof line->Name)});
      AddLine(Cp("Кол %-6g Ц %-10.2f Сум %-12.2f"), {Fixed(line->Quantity), Fixed(line->Price), Fixed(line->Sum)});
    }
  }

  // The discount is worked out from the two totals, not from the stored percentage. With a total
  // of 30.00 and 20.00 due, 10.00 * 10000 / 30.00 gives 3333 hundredths, printed as 33.33 percent.
  // The 128-bit product keeps a large discount from overflowing.
  const Currency discount = sale.Total - sale.Due;
  if (discount > 0) {
    AddLine(Cp("ВСЕГО по чеку = %-14.2n"), {Fixed(sale.Total)});
    // The percent with two decimals, truncated.
    const Currency hundredths =
        sale.Total > 0 ? static_cast<Currency>(static_cast<__int128>(discount) * 10000 / sale.Total) : 0;
    AddLine(Cp("СКИДКА %-5g%% = %-14.2n"), {Fixed(hundredths * kCurrencyScale / 100), Fixed(discount)});
  }
  AddLine(Cp("ВСЕГО к оплате = %-14.2n"), {Fixed(sale.Due)});

  for (const TPayment* payment : sale.Payments) {
    if (!payment) continue;
    if (payment->Kind == pkCash) {
      AddLine(Cp("НАЛИЧНЫЕ СУММА %-14.2n"), {Fixed(payment->Amount)});
    } else {
      AddLine(Cp("КАРТА № %-40.40s"), {SlipCardNumber(*payment)});
      AddLine(Cp("СУММА %-14.2n ДОК № %s"),
              {Fixed(payment->Amount), GetField(payment->DocumentNumber, sizeof payment->DocumentNumber)});
    }
  }
  AddLine(Cp("СДАЧА %-14.2n"), {Fixed(sale.Balance)});

  AddSlipLine(Cp("ФИО"));
  AddSlipLine({});
  AddSlipLine({});
  AddSlipLine(Cp("ПОДПИСЬ"));
  AddSlipLine({});
  AddSlipLine({});
}

// Hands the lines to the devices and frees them.
bool SendSlip() {
  std::vector<const char*> entries;
  entries.reserve(SlipLines.size());
  for (const auto& line : SlipLines) entries.push_back(line ? line->c_str() : nullptr);
  // The size is that of the pointer array in bytes, not the number of lines.
  const auto size = static_cast<std::int32_t>(entries.size() * sizeof(const char*));
  const bool accepted = DeviceManager && DeviceManager->SendCommand(dcPrintSlip, entries.data(), size);
  // The entries point into these strings, so the lines may be freed only after SendCommand has
  // returned. They are freed after a refusal too.
  SlipLines.clear();
  return accepted;
}

}  // namespace

void AddSlipLine(std::string_view text1251) {
  SlipLines.push_back(text1251.empty() ? nullptr : std::make_unique<std::string>(text1251));
}

std::size_t SlipLineCount() { return SlipLines.size(); }

std::string SlipCardNumber(const TPayment& payment) {
  std::string card = GetField(payment.CardData, sizeof payment.CardData);
  if (const auto eq = card.find('='); eq != std::string::npos) card.resize(eq);
  if (card.size() > kCardChars) card.resize(kCardChars);
  // The test adds to i instead of subtracting from the size, which would wrap for a short number.
  // Of 16 characters the first 12 become stars; a text of four or fewer stays as it is. The cut to
  // the column comes first, so the last four are those of the cut text.
  for (std::size_t i = 0; i + kShownCardChars < card.size(); ++i) card[i] = '*';
  return card;
}

std::string SlipRefusedNotice() { return Cp("По причине ошибки при печати дубликата\r\nсмена заблокирована!"); }

bool HasNonCashPayment(const TFinishedSale& sale) {
  for (const TPayment* payment : sale.Payments)
    if (payment && payment->Kind != pkCash) return true;
  return false;
}

bool PrintDuplicateSlip(const TFinishedSale& sale) {
  ShowPromptText(Cp("печать дубликата..."));
  // Lines left from earlier AddSlipLine calls must not get onto this slip.
  SlipLines.clear();
  AddLines(sale);
  if (!SendSlip()) {
    ShowNotice(SlipRefusedNotice());
    SessionHeader.State = ssBlocked;
    return false;
  }
  // The slip is a document on the register.
  if (HistoryManager && !HistoryManager->FileName.empty()) {
    TSessionHeader& own = HistoryManager->Header;
    // A block of the station's session reaches the file with this header.
    own.State = MergedSessionState(SessionHeader.State, own.State);
    // The counter grows before the header is written and before the reconciliation, so that both
    // already include the slip.
    own.DocumentCounter += 1;
    HistoryManager->WriteHeader();
    CopySessionHeader(SessionHeader, own);
  }
  bool tolerance = false;
  return ReconcileWithRegister(SessionHeader, kCheckReconcileMask, tolerance);
}

bool DuplicateSlipStep(const TFinishedSale& sale) { return !HasNonCashPayment(sale) || PrintDuplicateSlip(sale); }
