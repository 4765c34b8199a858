#include "sessions/sale_check_closing.h"

#include <cstring>

#include "platform/datetime.h"
#include "platform/pos_driver.h"
#include "platform/text.h"
#include "sessions/check_tape_hooks.h"
#include "sessions/entry_values.h"
#include "sessions/history_manager.h"
#include "sessions/journal_text.h"
#include "sessions/long_check.h"
#include "sessions/morvex_gate.h"
#include "sessions/reconcile.h"
#include "sessions/sale_document_source.h"
#include "sessions/session_state.h"
#include "station/device_manager.h"
#include "station/notice.h"
#include "station/pending_updates.h"
#include "station/station_state.h"
#include "station/text_format.h"

namespace {

constexpr Currency kClientLineQuantity = kCurrencyScale;  // quantity 1 of a client line

void Notice(const char* utf8) { ShowNotice(Cp(utf8)); }
void Prompt(const char* utf8) { ShowPromptText(Cp(utf8)); }

bool Send(std::uint8_t code, void* data, std::int32_t size) {
  return DeviceManager && DeviceManager->SendCommand(code, data, size);
}

void BlockSession() { SessionHeader.State = ssBlocked; }

bool RegisterAllItems(TSaleCheck& c) {
  for (auto& line : c.Items)
    if (!RegisterItem(&c, *line)) return false;
  return true;
}

// One client line per client name of the lines, names differing only in
// case counting once; without any, the document's client.
bool RegisterClients(TSaleCheck& c) {
  std::vector<std::string> done;
  for (const auto& line : c.Items) {
    const std::string name = GetField(line->ClientName);
    if (name.empty()) continue;
    bool seen = false;
    for (const std::string& d : done) seen = seen || SameText1251(d, name);
    if (seen) continue;
    if (!RegisterZeroLine(name, kClientLineQuantity)) return false;
    done.push_back(name);
  }
  if (done.empty() && c.Client) {
    const std::string name = GetField(c.Client->ClientName);
    if (!name.empty() && !RegisterZeroLine(name, kClientLineQuantity)) return false;
  }
  return true;
}

// The discount goes whenever there is one: a small discount on a large
// check has a percent that rounds to 0.
bool RegisterDiscount(TSaleCheck& c) {
  if (c.Discount == 0) return true;
  Currency discount = c.Discount;
  return Send(dcRegisterDiscount, &discount, sizeof discount);
}

bool RegisterPayment(TPayment& payment) {
  if (!Send(dcRegisterPayment, &payment, sizeof payment)) return false;
  payment.Tag = kPaymentTag;
  return true;
}

bool RegisterAllPayments(TSaleCheck& c) {
  for (auto& payment : c.Payments)
    if (!RegisterPayment(*payment)) return false;
  return true;
}

void AbsorbKopeck(TSaleCheck& c) {
  SetSaleCheckDiscount(&c, c.Discount + kKopeck);
  SetSaleCheckDue(&c, c.Due - kKopeck);
  SetSaleCheckBalance(&c, c.Balance + kKopeck);
}

void ClearItemsDeviceState(TSaleCheck& c) {
  for (auto& line : c.Items) ClearDeviceState(line->Tag);
}

// A line, the client lines or the discount refused: the check is cancelled
// on the register where that still works, and the session is blocked.
bool FailRegistration(TSaleCheck& c, const char* utf8) {
  Notice(utf8);
  if (CancelSaleCheck(&c, false)) ClearItemsDeviceState(c);
  BlockSession();
  return false;
}

// The register took the check with another sales total than expected: the
// file gets the check with every line cancelled, then its annulment, and the
// check itself comes after them. Neither record takes a check number or
// moves a total, so the header ends as after a plain closing.
void CorrectArchive(TSaleCheck& c) {
  THistoryManager& history = *HistoryManager;
  std::vector<Currency> cancelled;
  cancelled.reserve(c.Items.size());
  for (auto& line : c.Items) {
    cancelled.push_back(line->Cancelled);
    line->Cancelled = line->Quantity;
  }
  TSaleDocumentSource voided = SaleDocumentSource(c);
  voided.TakesCheckNumber = false;
  history.AppendSaleCheck(history.Header, voided);
  // The lines get back what they had: a cancelled line stays cancelled.
  for (std::size_t i = 0; i < c.Items.size(); ++i) c.Items[i]->Cancelled = cancelled[i];

  TReturnDocumentSource annulment;
  annulment.Kind = kAnnulCheckKind;
  annulment.Total = c.Due;
  annulment.Change = c.Balance;
  annulment.CountsInTotals = false;
  annulment.SourceDesk = history.Header.DeskNumber;
  annulment.SourceSession = history.Header.SessionNumber;
  annulment.SourceCheckNumber = c.Number;
  annulment.Items = voided.Items;
  annulment.Payments = voided.Payments;
  history.AppendReturnCheck(history.Header, annulment);
  c.Number += 2;
}

bool CloseRegistered(TSaleCheck& c, const std::vector<std::string>& copy) {
  if (c.Owner) c.Owner->Closed = 0;
  Prompt("завершение чека ...");
  if (!RegisterAllItems(c)) return FailRegistration(c, "Неудача при регистрации покупки!");
  if (!RegisterClients(c)) return FailRegistration(c, "Неудача при регистрации клиента!");
  if (!RegisterDiscount(c)) return FailRegistration(c, "Неудача при регистрации скидки!");
  c.State = scRegistering;
  SpreadRounding(c);
  if (!RegisterAllPayments(c)) {
    Notice("Неудача при регистрации оплаты!");
    BlockSession();
    return false;
  }

  SessionHeader.DocumentCounter += 1;
  SessionHeader.CheckCounter += 1;
  SessionHeader.Totals[tiSales] += c.Due;
  const Currency expected = SessionHeader.Totals[tiSales];
  bool tolerance = true;
  if (!ReconcileWithRegister(SessionHeader, kCheckReconcileMask, tolerance)) {
    Notice("Ошибка при сверке текущих итогов смены!");
    c.State = scMismatch;
    BlockSession();
    Prompt("ошибка сверки итогов смены!");
    return false;
  }
  if (!HistoryManager) {
    // Nowhere to archive the check: as a failed write.
    c.State = scClosed;
    Notice("Неудача при записи чека в архив!!!");
    BlockSession();
    Prompt("чек не попадет в итоговый отчет!!!");
    return false;
  }
  bool corrected = false;
  if (SessionHeader.Totals[tiSales] == expected) {
    // The check's document takes the register's document number.
    HistoryManager->Header.DocumentCounter = SessionHeader.DocumentCounter - 1;
  } else {
    corrected = true;
    try {
      CorrectArchive(c);
    } catch (...) {
    }
  }
  if (tolerance) AbsorbKopeck(c);

  c.State = scClosed;
  if (c.Owner) c.Owner->Closed = 1;
  if (!HistoryManager->AppendSaleCheck(SessionHeader, SaleDocumentSource(c))) {
    Notice("Неудача при записи чека в архив!!!");
    BlockSession();
    Prompt("чек не попадет в итоговый отчет!!!");
    return false;
  }
  Prompt("чек закрыт");
  ApplyPendingUpdates();
  MorvexGate->SendLine("");
  for (const std::string& line : copy) MorvexGate->SendLine(line);
  MorvexGate->EndBlock("");
  if (corrected) {
    // The file now holds two documents the register never made: the next
    // check would reach the register and then fail its reconciliation.
    Notice("Ошибка при сверке текущих итогов смены!");
    BlockSession();
    Prompt("ошибка сверки итогов смены!");
    return false;
  }
  return true;
}

}  // namespace

void SpreadRounding(TSaleCheck& check) {
  Currency sum = 0;
  for (const auto& line : check.Items)
    if (line->Quantity > 0) sum += line->DiscountedSum;
  Currency diff = check.Due - sum;
  if (diff == 0) return;
  const Currency step = diff > 0 ? kKopeck : -kKopeck;
  Currency threshold = sum;
  while (diff != 0) {
    threshold = static_cast<Currency>(DivRoundHalfEven(threshold, 2));
    bool changed = false;
    for (auto& line : check.Items) {
      if (line->Quantity <= 0 || line->DiscountedSum < threshold) continue;
      line->DiscountedSum += step;
      diff -= step;
      changed = true;
      if (diff == 0) break;
    }
    if (!changed && threshold <= 0) break;
  }
}

std::vector<std::string> CheckCopyText(const std::string& title, const std::vector<const TSaleItem*>& items,
                                       Currency total, const std::vector<const TPayment*>& payments, Currency balance,
                                       const TSessionHeader& header) {
  const std::string dashes(54, '-');
  std::vector<std::string> lines;
  lines.push_back(title);
  lines.push_back(dashes);
  int i = 0;
  for (const TSaleItem* line : items) {
    lines.push_back(Format("%.2d: %s%s", {++i, FormatItemColumn(line->Name, sizeof line->Name, '\0', line->Quantity),
                                          FormatMoneyColumn(line->DiscountedSum)}));
  }
  lines.push_back(dashes);
  lines.push_back(Cp("ИТОГ: ") + std::string(39, '.') + FormatMoneyColumn(total));
  lines.push_back(dashes);
  i = 0;
  for (const TPayment* payment : payments) {
    lines.push_back(Format("%.2d: %s%s%s", {++i, JournalPaymentKindName(payment->Kind), std::string(30, '.'),
                                            FormatMoneyColumn(payment->Amount)}));
  }
  if (balance != 0) lines.push_back(Cp("СДАЧА ") + std::string(39, '.') + FormatMoneyColumn(balance));
  lines.push_back(dashes);
  lines.push_back(Cp("ФР №") + CharsToStr(header.RegisterSerial, kRegisterSerialChars, ' '));
  return lines;
}

std::vector<std::string> SaleCheckCopy(const TSaleCheck& check, const TSessionHeader& header) {
  std::vector<const TSaleItem*> items;
  for (const auto& line : check.Items) items.push_back(line.get());
  std::vector<const TPayment*> payments;
  for (const auto& payment : check.Payments) payments.push_back(payment.get());
  return CheckCopyText(Format(Cp("ПЕЧАТЬ ФИСКАЛЬНОГО ЧЕКА №%d"), {check.Number}), items, check.Due, payments,
                       check.Balance, header);
}

bool CloseSaleCheck(TSaleCheck* check) {
  // The devices learn that a closing begins whatever follows.
  Send(dcCheckClosing, nullptr, 0);
  if (!check) return false;
  try {
    // The copy shows the check as the cashier saw it, before the rounding
    // is spread and a kopeck absorbed.
    const std::vector<std::string> copy = SaleCheckCopy(*check, SessionHeader);
    return CloseRegistered(*check, copy);
  } catch (...) {
    BlockSession();
    return false;
  }
}

bool CancelSaleCheck(TSaleCheck* check, bool removePayments) {
  if (!check) return false;
  TSaleCheck& c = *check;
  if (c.State == scNone || c.State == scCancelled || c.Items.empty()) return true;
  if (c.State == scRegistering || c.State == scMismatch || c.State == scClosed) return false;
  if (removePayments)
    while (RemoveLastSalePayment(&c)) {
    }
  if (IsLineRegistered(c.Items.front()->Tag)) {
    if (!Send(dcCancelCheck, nullptr, 0)) {
      BlockSession();
      Prompt("неудача при отмене чека");
      return false;
    }
    c.Due = c.Total = c.Balance = 0;
    SessionHeader.LastDocumentTime = Now();
    // A cancelled check that reached the register takes a document and a check number.
    if (!HistoryManager || !HistoryManager->AppendSaleCheck(SessionHeader, SaleDocumentSource(c))) {
      BlockSession();
      Prompt("чек не записан в архив");
      return false;
    }
  }
  if (c.State == scOpen) c.State = scCancelled;
  if (CheckTapeHooks) CheckTapeHooks->ShowCheckCancelled(c);
  bool tolerance = false;
  if (!ReconcileWithRegister(SessionHeader, kTotalsReconcileMask, tolerance)) {
    BlockSession();
    Prompt("ошибка сверки итогов смены");
    return false;
  }
  Prompt("чек отменен");
  return true;
}

bool ConfirmRecoveredCheck(TSaleCheck* /*check*/) { return true; }
