/*
 * Carries out the cashier's commands on the current check, the cash drawer and the session. A
 * typed or scanned text is tried as a discount card first and then sold as an item; cancellations
 * and free discounts first fix their target in the Selected variables and then run at once or wait
 * as a pending action behind an authorization mode. Outcomes go to the journal through MorvexGate
 * and to the devices through SendDevice. CommandDone set to 1 marks a command as over, and
 * SetWorkMode lets a command change the mode even while a notice is up.
 */
#include "control/cashier_ops.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "control/cashier_screen_view.h"
#include "control/pos_window.h"
#include "control/session_control.h"
#include "control/start_view.h"
#include "platform/datetime.h"
#include "platform/text.h"
#include "sessions/entry_values.h"
#include "sessions/history_manager.h"
#include "sessions/journal_text.h"
#include "sessions/long_check.h"
#include "sessions/morvex_gate.h"
#include "sessions/sale_check.h"
#include "sessions/session_state.h"
#include "sessions/tape_list_view.h"
#include "station/device_manager.h"
#include "station/discont_manager.h"
#include "station/firm_settings.h"
#include "station/items_manager.h"
#include "station/notice.h"
#include "station/number_text.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/text_format.h"
#include "station/user_record.h"

// The selection outlives the command that made it, because an action waiting for authorization
// takes no arguments and finds its target here. The pointers refer to objects the check holds, so
// code using them later must check the line again.
TLongCheck* SelectedCheck = nullptr;
TSaleCheck* SelectedSection = nullptr;
// -1 stands for no single line; DeleteSelected then cancels the whole check.
std::int32_t SelectedLine = -1;
TPendingAction PendingSeniorAction = nullptr;
TPendingAction PendingDiscountAction = nullptr;
// The sum before the discount, set by StartFreeDiscount and shown by AskFreeDiscountSum.
// ApplyFreeDiscount does not count with it but reads the line or the check again.
Currency FreeDiscountBase = 0;

namespace {

void Done() { CommandDone = 1; }

// Without a gate the line is dropped, so callers need no test of their own.
void Journal(const std::string& line) {
  if (MorvexGate) MorvexGate->SendLine(line);
}

void SendDevice(std::int32_t code, const void* data, std::uint32_t size) { SendEntryCommand(code, data, size); }

void ClearTapeSelection() {
  if (TapeListView) TapeListView->SetSelection(-1);
}

std::string Money(Currency v) { return Format("%f", {Fixed(v)}); }

std::string CodeLine(std::int64_t code) { return JournalValueLine(Cp("Код: "), std::to_string(code), 49); }

// The journal report of the line an item went into.
void ReportItem(const TSaleItem& line, Currency entered) {
  // A quantity equal to the entered one means a new line. If 2 was entered onto a line of 3, the
  // line now holds 5 and is reported as changed.
  Journal(Cp(line.Quantity == entered ? "ТОВАРНАЯ ПОЗИЦИЯ (добавление)" : "ТОВАРНАЯ ПОЗИЦИЯ (изменение)"));
  Journal("\"" + TrimRightSpaces(std::string_view(line.Name, sizeof line.Name)) + "\"");
  Journal(CodeLine(line.Code));
  Journal(JournalValueLine(Cp("Количество: "), Format("%.3f", {Fixed(line.Quantity)}), 42));
  // kCurrencyScale is 1.000 in fixed point; the unit price is written only for other quantities.
  if (line.Quantity != kCurrencyScale) Journal(JournalValueLine(Cp("Цена: "), Money(line.Price), 48));
  if (line.DiscountPercent != 0)
    Journal(JournalValueLine(Cp("Скидка (%): "), Money(line.DiscountPercent), 42));
  Journal(JournalValueLine(Cp("Сумма: "), Money(line.DiscountedSum), 47));
  Journal("");
  TSaleItem copy = line;
  // The device gets the quantity just entered, while the sums in the copy remain those of the
  // whole line.
  copy.Quantity = entered;
  SendDevice(dcItemEntered, &copy, sizeof copy);
}

// Catalog entries with these names stand for barcodes that are not goods; SellItem fills the entry
// with them but adds nothing to the check.
bool IsPseudoName(const std::string& name) {
  const std::string trimmed = TrimRightSpaces(name);
  return trimmed == Cp("Неиспользуемые ШТРИХКОД") || trimmed == Cp("Неправильный ШТРИХКОД");
}

bool MainCheckHasLines() {
  return CurrentLongCheck && CurrentLongCheck->MainCheck && !CurrentLongCheck->MainCheck->Items.empty();
}

// The snapshot of the active check before an item is added: which line took it.
struct TLinesBefore {
  // Kept only to be compared with the active check afterwards, which shows whether another check
  // became active.
  TSaleCheck* Check = nullptr;
  std::vector<Currency> Quantities;
};

TLinesBefore LinesOf(TLongCheck* lc) {
  TLinesBefore out;
  out.Check = lc ? lc->ActiveCheck : nullptr;
  if (out.Check)
    for (const auto& line : out.Check->Items) out.Quantities.push_back(line->Quantity);
  return out;
}

const TSaleItem* LineTaken(TLongCheck* lc, const TLinesBefore& before) {
  TSaleCheck* check = lc ? lc->ActiveCheck : nullptr;
  if (!check || check->Items.empty()) return nullptr;
  // Another active check or a longer one means the item went into a line of its own at the end.
  if (check != before.Check || check->Items.size() > before.Quantities.size()) return check->Items.back().get();
  // Otherwise the item was merged into a line already there, found by its changed quantity: 1 and
  // 4 before, 1 and 6 after, gives the second line. With no difference the result is null and
  // nothing is reported.
  for (std::size_t i = 0; i < check->Items.size() && i < before.Quantities.size(); ++i)
    if (check->Items[i]->Quantity != before.Quantities[i]) return check->Items[i].get();
  return nullptr;
}

bool CashMove(const char* text, std::int32_t length, bool in) {
  if (length <= 0) return false;
  const Currency amount = number(text, length);
  // A cash-in the drawer's total cannot hold is no amount either.
  const Currency drawer = SessionHeader.Totals[8];
  // A negative amount is how number reports an unreadable text. The limit is tested by
  // subtraction, because adding the amount to the drawer could itself overflow, and only for a
  // positive drawer, because subtracting a negative one could too.
  if (amount < 0 || (in && drawer > 0 && amount > std::numeric_limits<Currency>::max() - drawer)) {
    ShowNotice(Cp("Сумма неверна!"));
    return false;
  }
  if (!in && amount > SessionHeader.Totals[8]) {
    // The mode is popped before the notice appears, so it is the amount entry that goes away and
    // not the notice.
    PopMode();
    MenuOperation = moView;
    RefreshSeniorMenu();
    ShowNotice(Cp("Сумма наличных в кассе недостаточна!"));
    return false;
  }
  TCashRecord cash{};
  cash.Tag = kCashRecordTag;
  cash.Kind = 8;
  cash.Amount = amount;
  cash.Time = Now();
  // Without a DeviceManager the move counts as not accepted.
  cash.Accepted = DeviceManager && DeviceManager->SendCommand(in ? dcCashIn : dcCashOut, &cash, sizeof cash) ? 1 : 0;
  // The record goes into the history even when the device refused, with Accepted telling the two
  // cases apart, so this must stay ahead of the test below.
  const bool appended = HistoryManager && (in ? HistoryManager->AppendCashIn(SessionHeader, cash)
                                              : HistoryManager->AppendCashOut(SessionHeader, cash));
  if (!cash.Accepted) {
    ShowNotice(Cp(in ? "Внесение в кассу не выполнено!" : "Выплата из кассы не выполнена!"));
    return false;
  }
  if (MorvexGate) {
    MorvexGate->BeginBlock(Cp(in ? "ВНЕСЕНИЕ В КАССУ" : "ВЫПЛАТА ИЗ КАССЫ"));
    MorvexGate->SendLine(JournalValueLine(Cp("Сумма: "), Money(amount), 47));
    MorvexGate->EndBlock("");
  }
  // True needs both the device and the history: an accepted move that was not appended is in the
  // journal but still gives false.
  return appended;
}

}  // namespace

void LogoutCashierToStart() {
  UnregisterCashier();
  if (CashierScreenView) CashierScreenView->HideCashierScreen();
  // Notices popped on the way are hidden with their box.
  while (CommandMode != cmLogin && ModeStack.Depth > 0) {
    if (CommandMode == cmNotice)
      HideNotice();
    else
      PopMode();
  }
  if (CommandMode == cmLogin && StartView) StartView->ShowStart();
}

void SetWorkMode(std::int32_t mode) {
  if (CommandMode != cmNotice) {
    SetMode(mode);
    return;
  }
  // While a notice is up, CommandMode belongs to it and must not change. The nearest saved mode
  // that is no notice is replaced instead, so the new mode comes into force when the notices are
  // gone. If the stack holds nothing but notices, nothing changes.
  for (std::int32_t i = ModeStack.Depth - 1; i >= 0; --i) {
    if (ModeStack.Modes[i] == cmNotice) continue;
    ModeStack.Modes[i] = mode;
    return;
  }
}

// The widths used here add up to one line length with their labels: "Код: " has 5 characters and
// takes 49, "Сумма: " has 7 and takes 47, both 54. A new label needs its width chosen the same
// way, counted in Windows-1251 characters.
std::string JournalValueLine(const std::string& label1251, const std::string& value, std::size_t width) {
  return label1251 + PadLeftDots(value, width);
}

// Callers must test for a negative result and not for -1: an unreadable or null text gives -1
// times kCurrencyScale, while a value out of range gives a plain -1.
Currency number(const char* text, std::int32_t length) {
  const double value = TextToFloatDef(text, text ? length : 0, -1);
  const double scaled = std::nearbyint(value * static_cast<double>(kCurrencyScale));
  // 2^63: the first value outside the fixed-point range.
  if (!(scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0)) return -1;
  return static_cast<Currency>(scaled);
}
// Gives a percentage in fixed point, rounded to the nearest unit by adding half the base before
// dividing: 50 of 200 gives 25 times kCurrencyScale. The product is taken in 128 bits because it
// can exceed 64. The base must be positive; both callers check that and keep the amount within it,
// so the result stays at 100 percent or less.
Currency PercentOf(Currency amount, Currency base) {
  const __int128 scaled = static_cast<__int128>(amount) * 100 * kCurrencyScale;
  const __int128 q = (2 * scaled + base) / (2 * static_cast<__int128>(base));
  return static_cast<Currency>(q);
}

bool StartSale(TSessionHeader& header, TLongCheck*& longCheck) {
  const bool opened = OpenLongCheck(header, longCheck);
  // The journal block begun here stays open for the lines of the sale; CancelSelectedCheck ends it
  // when the check is cancelled.
  if (opened && MorvexGate) MorvexGate->BeginBlock(Format(Cp("ПРОДАЖА (Чек №%d)"), {longCheck->MainCheck->Number}));
  Journal("");
  return opened;
}

bool EnterCode(const char* text, std::int32_t length) {
  bool startOnly = false;
  if (DiscontManager && DiscontManager->ApplyCardData(text, length, startOnly)) {
    Done();
    // Tested before the start-only rule, so the erase below cannot remove a card that was accepted
    // earlier in the check.
    if (DiscontManager->DuplicateCard) {
      ClearEntry();
      SetWorkMode(cmCheck);
      ShowNotice(Cp("Эта дисконтная карта уже предъявлялась!"));
      return true;
    }
    if (startOnly && MainCheckHasLines()) {
      // The refused card is not among the presented ones.
      DiscontManager->AppliedCards.erase(DiscontManager->CardCode);
      ClearEntry();
      SetWorkMode(cmCheck);
      ShowNotice(Cp("Предъявление этой скидки\r\nразрешено только в начале чека!!"));
      return false;
    }
    SetWorkMode(cmCheck);
    SetDiscountCard(CurrentLongCheck, DiscontManager->ClientName);
    // The lines already in the check get the new discount only through this recalculation.
    RecalcLongCheck(CurrentLongCheck);
    return true;
  }
  // A single character is neither a card nor a code: it gives false without marking the command as
  // done.
  if (length >= 2) return SellItem(text, length);
  return false;
}

bool SellItem(const char* text, std::int32_t length) {
  Done();
  if (length <= 0 || !text) {
    ClearEntry();
    SetWorkMode(cmCheck);
    return false;
  }
  const std::string_view code(text, static_cast<std::size_t>(length));
  // The found values are read through ItemsManager's pointers below, so the search has to succeed
  // first.
  if (!ItemsManager || !ItemsManager->FindItem(code)) {
    ClearEntry();
    SetWorkMode(cmCheck);
    // A password may arrive here as a code: the text is not shown.
    ShowNotice(Cp("Нет данных по товару!"));
    return false;
  }
  SetEntryCode(*ItemsManager->FoundCode);
  SetEntryName(std::string_view(*ItemsManager->FoundName));
  SetEntryCatalogValue(*ItemsManager->FoundCatalogValue);
  if (!SetEntryPrice(true, *ItemsManager->FoundPrice)) return false;
  // The sum comes last because it needs the price just set and the quantity entered before; if it
  // cannot be formed, nothing is sold.
  Currency sum = 0;
  if (!CheckLineSumOf(CurrentSaleLine.Price, CurrentSaleLine.Quantity, sum)) return false;
  SetEntrySum(false, sum);
  if (IsPseudoName(*ItemsManager->FoundName)) return false;
  if (StationSettings.SaleLock) {
    SetWorkMode(cmLocked);
    return true;
  }
  CurrentSaleLine.Department = StationSettings.Department;
  SetWorkMode(cmCheck);
  // The quantity and the snapshot must be taken before the item is added, since adding may merge
  // it into another line and change the check they are compared with.
  const Currency entered = CurrentSaleLine.Quantity;
  const TLinesBefore before = LinesOf(CurrentLongCheck);
  if (!AddItemToLongCheck(CurrentLongCheck, CurrentSaleLine, StationSettings.RegisterAtOnce != 0)) {
    CancelLongCheck(SessionHeader, CurrentLongCheck);
    // Only an open session becomes blocked, so any other state is not overwritten.
    if (SessionHeader.State == ssOpen) SessionHeader.State = ssBlocked;
    SetWorkMode(cmReady);
    ShowNotice(Cp("Ошибка при регистрации покупки!\r\nТекущий чек будет отменен.\r\n"
                  "Смена заблокирована - работа кассира невозможна!"));
    return false;
  }
  if (const TSaleItem* line = LineTaken(CurrentLongCheck, before)) ReportItem(*line, entered);
  return true;
}

// Takes the text as a card only, never as an item code. Unlike EnterCode it accepts a card
// presented before and applies it again.
bool PresentDiscountCard(const char* text, std::int32_t length) {
  Done();
  bool startOnly = false;
  bool result = false;
  bool applied = false;
  if (!DiscontManager || !DiscontManager->ApplyCardData(text, length, startOnly)) {
    ClearEntry();
    SetWorkMode(cmCheck);
    ShowNotice(Cp("Нет данных по дисконтной карте,\r\nлибо считана кредитная карта!"));
  } else if (startOnly && MainCheckHasLines()) {
    // A duplicate was accepted earlier and stays among the presented cards; only a card added by
    // this very call is taken out.
    if (!DiscontManager->DuplicateCard) DiscontManager->AppliedCards.erase(DiscontManager->CardCode);
    ClearEntry();
    SetWorkMode(cmCheck);
    ShowNotice(Cp("Предъявление этой скидки\r\nразрешено только в начале чека!!"));
  } else {
    SetDiscountCard(CurrentLongCheck, DiscontManager->ClientName);
    RecalcLongCheck(CurrentLongCheck);
    SetWorkMode(cmCheck);
    result = applied = true;
  }
  // The presentation is journalled for a refused card too; just the blank line ahead of it depends
  // on success.
  if (applied) Journal("");
  Journal(Cp("ПРЕДЪЯВЛЕНА ДИСКОНТНАЯ КАРТА"));
  Journal("");
  return result;
}

bool CashIn(const char* text, std::int32_t length) { return CashMove(text, length, true); }
bool CashOut(const char* text, std::int32_t length) { return CashMove(text, length, false); }

bool TakeXReport() {
  if (!DeviceManager || !DeviceManager->SendCommand(dcXReport, nullptr, 0)) {
    ShowNotice(Cp("Отчет X1 не снят!"));
    return false;
  }
  if (MorvexGate) {
    MorvexGate->BeginBlock(Cp("СНЯТИЕ ОТЧЕТА (X1)"));
    MorvexGate->EndBlock("");
  }
  // The marker is appended only after the device has made the report, and the result tells whether
  // the history took it.
  return HistoryManager && HistoryManager->AppendMarker(SessionHeader);
}

bool DeleteSelected() {
  if (!GetSelectedTapeLine(SelectedCheck, SelectedSection, SelectedLine)) {
    ClearTapeSelection();
    Done();
    return false;
  }
  const TPendingAction action = SelectedLine == -1 ? &CancelSelectedCheck : &CancelSelectedLine;
  // 1 cancels at once and 2 asks the senior cashier; any other value forbids, just as
  // SettingsFields shows it.
  switch (FirmSettings.CancelMode) {
    case 1:
      action();
      return true;
    case 2:
      RequestSeniorAuthorization(action);
      // True here means only that the request was made: the action runs later on the selection
      // kept above.
      return true;
    default:
      ClearTapeSelection();
      Done();
      return false;
  }
}

void RequestSeniorAuthorization(TPendingAction action) {
  // Stored before the mode changes, so the authorization finds its action. CommandDone is not set,
  // as the command is still waiting.
  PendingSeniorAction = action;
  PushMode(cmSeniorAuth);
  ShowPromptText(Cp("необходима авторизация ст.кассира..."));
}

bool CancelSelectedCheck() {
  ClearEntry();
  ClearPayment();
  Done();
  if (CancelLongCheck(SessionHeader, SelectedCheck)) {
    SetWorkMode(cmReady);
  } else {
    // If the check cannot be cancelled, the cashier is logged out. The journal block is ended and
    // the device told of the abort in either case.
    LogoutCashierToStart();
  }
  if (MorvexGate) MorvexGate->EndBlock(Cp("ОТМЕНА ЧЕКА"));
  SendDevice(dcCheckAborted, nullptr, 0);
  return true;
}

bool CancelSelectedLine() {
  Done();
  // Checked again because an authorization may lie between the selection and this call.
  if (!SelectedSection || SelectedLine < 0 || SelectedLine >= static_cast<std::int32_t>(SelectedSection->Items.size()))
    return false;
  // Copied before the cancellation, which may change or remove the line the journal and the device
  // still need.
  const TSaleItem copy = *SelectedSection->Items[static_cast<std::size_t>(SelectedLine)];
  const std::string codeLine = CodeLine(copy.Code);
  ClearEntry();
  ClearPayment();
  const bool cancelled = StornoLongCheckItem(SelectedCheck, SelectedSection, SelectedLine);
  if (cancelled) {
    Journal("");
    Journal(Cp("ОТМЕНА ТОВАРНОЙ ПОЗИЦИИ"));
    Journal(codeLine);
    Journal("");
    SendDevice(dcItemCancelled, &copy, sizeof copy);
  }
  return cancelled;
}

bool ShowLineDiscount() {
  Done();
  if (!GetSelectedTapeLine(SelectedCheck, SelectedSection, SelectedLine) || !SelectedSection) return false;
  const TSaleItem& line = *SelectedSection->Items[static_cast<std::size_t>(SelectedLine)];
  const std::string text = GetField(line.DiscountText);
  if (text.empty()) {
    ShowNotice(Cp("Позиция без скидки"));
  } else {
    std::string shown = Cp("Скидка ") + text;
    // Cut after 255 bytes, which are as many characters in Windows-1251.
    if (shown.size() > 255) shown.resize(255);
    ShowNotice(shown);
  }
  return true;
}

bool StartFreeDiscount() {
  Done();
  // In the check the discount is meant for the selected line, in payment for the whole check;
  // other modes have no free discount.
  if (CommandMode == cmCheck) {
    if (!GetSelectedTapeLine(SelectedCheck, SelectedSection, SelectedLine) || !SelectedSection) return false;
    FreeDiscountBase = SelectedSection->Items[static_cast<std::size_t>(SelectedLine)]->Sum;
  } else if (CommandMode == cmPayment) {
    if (!CurrentLongCheck) return false;
    FreeDiscountBase = CurrentLongCheck->Total;
  } else {
    return false;
  }
  if (RegisteredUser.Kind != ukNone && (RegisteredUser.Rights & kRightFreeDiscount)) {
    FreeDiscountAuthorizer = RegisteredUser.Number;
    AskFreeDiscountSum();
  } else {
    // -1 means nobody has authorized the discount yet; a cashier with the right is entered as the
    // authorizer directly.
    FreeDiscountAuthorizer = -1;
    RequestDiscountAuthorization(&AskFreeDiscountSum);
  }
  // Waiting for the authorization, the command is over as well.
  Done();
  return true;
}

void RequestDiscountAuthorization(TPendingAction action) {
  PendingDiscountAction = action;
  PushMode(cmDiscountAuth);
  ShowPromptText(Cp("необходима авторизация на произв. скидку..."));
  CommandDone = 0;
}

// Runs straight from StartFreeDiscount or as the pending action after the authorization. The mode
// pushed here has to be left again before ApplyFreeDiscount, which looks for the check or payment
// mode beneath it.
bool AskFreeDiscountSum() {
  const std::string text = Format("Сумма без скидки: %-9.2f", {Fixed(FreeDiscountBase)});
  const std::string shown = Cp(text);
  SendDevice(dcShowText, shown.data(), static_cast<std::uint32_t>(shown.size()));
  PushMode(cmFreeDiscountSum);
  ShowPromptText(Cp("введите сумму произвольной скидки"));
  Done();
  return false;
}

void ApplyFreeDiscount(const char* text, std::int32_t length) {
  Currency amount = 0;
  if (CommandMode == cmCheck) {
    if (GetSelectedTapeLine(SelectedCheck, SelectedSection, SelectedLine) && SelectedSection) {
      amount = number(text, length);
      TSaleItem& line = *SelectedSection->Items[static_cast<std::size_t>(SelectedLine)];
      // The discount must be above zero and at most the line's sum, which also shuts out
      // unreadable text and a division by zero in PercentOf.
      if (amount > 0 && amount <= line.Sum && line.Sum > 0) {
        const Currency percent = PercentOf(amount, line.Sum);
        // With 10 percent on the line and 5 entered, choice 1 keeps 10 and choice 2 takes 5. Under
        // choice 2 a stored 0 means no discount yet, so the first one is taken instead of losing
        // to 0.
        switch (StationSettings.DiscountChoice) {
          case 1:
            if (percent > line.FreePercent) line.FreePercent = percent;
            break;
          case 2:
            if (line.FreePercent == 0 || percent < line.FreePercent) line.FreePercent = percent;
            break;
          default:
            break;
        }
        line.Authorizer = FreeDiscountAuthorizer;
        RecalcLongCheck(CurrentLongCheck);
      }
    }
  } else if (CommandMode == cmPayment && CurrentLongCheck) {
    amount = number(text, length);
    if (amount > 0 && amount <= CurrentLongCheck->Total && CurrentLongCheck->Total > 0)
      SetManualDiscount(CurrentLongCheck, PercentOf(amount, CurrentLongCheck->Total));
  }
  Done();
  Journal(Cp("ПРОИЗВОЛЬНАЯ СКИДКА"));
  Journal(JournalValueLine(Cp("Сумма: "), Money(amount), 47));
  // The total is sent on every path, and is 0 when there is no check.
  const Currency due = CurrentLongCheck ? CurrentLongCheck->Due : 0;
  SendDevice(dcShowTotal, &due, sizeof due);
}
