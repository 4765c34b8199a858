#include "control/session_control.h"

#include <cstring>

#include "control/cashier_screen_view.h"
#include "control/senior_menu_view.h"
#include "control/start_view.h"
#include "platform/files.h"
#include "platform/pos_driver.h"
#include "platform/text.h"
#include "sessions/cashier_view.h"
#include "sessions/entry_values.h"
#include "sessions/history_manager.h"
#include "sessions/long_check.h"
#include "sessions/morvex_gate.h"
#include "sessions/reconcile.h"
#include "sessions/register_status.h"
#include "sessions/sale_check.h"
#include "sessions/sale_check_closing.h"
#include "sessions/sale_document_source.h"
#include "sessions/session_report.h"
#include "sessions/session_state.h"
#include "station/device_manager.h"
#include "station/notice.h"
#include "station/pending_updates.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/text_format.h"
#include "station/user_manager.h"

TUserRecord RegisteredUser{};
std::int32_t MenuOperation = moView;
const std::string OperationPrompts[kMenuOperationCount] = {
    std::string(),
    Cp("ВВЕДИТЕ СУММУ ДЛЯ ВНЕСЕНИЯ В КАССУ"),
    Cp("ВВЕДИТЕ СУММУ ВЫПЛАТЫ ИЗ КАССЫ"),
    Cp("Чек аннулирования"),
    Cp("Чек аннулирования"),
    Cp("Возврат товара"),
};
std::int32_t SessionWaitMilliseconds = 1000;

const std::string& OperationPrompt(std::int32_t operation) {
  static const std::string none;
  return operation >= 0 && operation < kMenuOperationCount ? OperationPrompts[operation] : none;
}

std::string ZReportRefusedNotice() {
  return Cp("Фискальный регистратор не снял Z1-отчет!\r\nСмена закрыта, Z1-отчет будет снят при открытии новой смены.");
}

std::string SerialMismatchNotice() {
  return Cp("Смена не может быть продолжена.\r\nНомер фискального регистратора не совпадает с номером в смене!");
}

std::string SessionFileNotCreatedNotice() { return Cp("Не удалось создать файл данных смены!"); }

namespace {

void Notice(const char* utf8) { ShowNotice(Cp(utf8)); }

bool Send(std::uint8_t code, const void* data, std::int32_t size) {
  return DeviceManager && DeviceManager->SendCommand(code, data, size);
}

void CheckDevices() {
  if (DeviceManager) DeviceManager->CheckAll();
}

void Wait() {
  if (SessionWaitMilliseconds > 0) SleepMilliseconds(SessionWaitMilliseconds);
}

// A journal event: a block with its title only.
void JournalEvent(const std::string& title) {
  MorvexGate->BeginBlock(title);
  MorvexGate->EndBlock("");
}

// What the devices get of a user: the record without its password.
TUserRecord DeviceUser(const TUserRecord& user) {
  TUserRecord copy = user;
  std::memset(copy.Password, 0, sizeof copy.Password);
  return copy;
}

bool SendUser(std::uint8_t code, const TUserRecord& user) {
  const TUserRecord copy = DeviceUser(user);
  return Send(code, &copy, sizeof copy);
}

bool SameUser(const TUserRecord& a, const TUserRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Reads the register's values into status, sent all zero.
bool ReadRegister(TRegisterStatus& status) {
  status = TRegisterStatus{};
  return Send(dcReadRegisterStatus, &status, sizeof status);
}

void ShowHardwareFailure() { ShowNotice(RegisterFailureNotice()); }

// SessionHeader cleared (state 0) and filled with the desk and the register's values.
void TakeHeaderFromRegister(const TRegisterStatus& status) {
  SessionHeader = TSessionHeader{};
  SessionHeader.DeskNumber = StationSettings.DeskNumber;
  PutRegisterSerial(SessionHeader.RegisterSerial, RegisterSerialText(status.Serial));
  SessionHeader.ZCounter = status.ZCounter;
  SessionHeader.DocumentCounter = status.DocumentCounter;
  SessionHeader.Totals[tiSales] = status.SalesTotal;
}

// The session takes state, in the station's header and the history manager's
// at once, so the file gets it with its next write.
void Adopt(std::int32_t state) {
  SessionHeader.State = state;
  if (HistoryManager) HistoryManager->Header = SessionHeader;
}

void Block() { SessionHeader.State = ssBlocked; }

// The current sale document is between its opening and its end.
bool LongCheckUnfinished() {
  const TLongCheck* lc = CurrentLongCheck;
  return lc && (lc->State == lcOpen || lc->State == lcPaying || lc->State == lcClosing);
}

// No sale document is in work.
bool LongCheckIdle() { return !CurrentLongCheck || CurrentLongCheck->State == lcNone; }

// The sale check being closed when the session was blocked, when the
// register completed it: its due is what the register's sales total moved
// by, and it took the register's next check number.
TSaleCheck* CompletedCheck(const TRegisterStatus& r, const TSessionHeader& h) {
  TLongCheck* lc = CurrentLongCheck;
  if (!lc || lc->State != lcClosing || !lc->ActiveCheck) return nullptr;
  const __int128 moved = static_cast<__int128>(r.SalesTotal) - h.Totals[tiSales];
  if (moved != lc->ActiveCheck->Due) return nullptr;
  if (static_cast<std::int64_t>(r.CheckCounter) - h.CheckCounter != 1) return nullptr;
  return lc->ActiveCheck;
}

// The completed check goes into the session file as its closing would have
// put it, so the header counts it as the register does; the journal gets
// its copy and the end of the sale's block.
bool TakeCompletedCheck(TSaleCheck& check) {
  const std::vector<std::string> copy = SaleCheckCopy(check, SessionHeader);
  check.State = scClosed;
  if (check.Owner) check.Owner->Closed = 1;
  if (!HistoryManager || !HistoryManager->AppendSaleCheck(SessionHeader, SaleDocumentSource(check))) {
    Notice("Неудача при записи чека в архив!!!");
    Block();
    return false;
  }
  if (MorvexGate->InBlock) {
    MorvexGate->SendLine("");
    for (const std::string& line : copy) MorvexGate->SendLine(line);
    MorvexGate->EndBlock("");
  }
  return true;
}

bool RecoverCompletedCheck(TSaleCheck& check) {
  Adopt(ssOpen);
  if (!TakeCompletedCheck(check)) return false;
  const bool registered = RegisterCashier(RegisteredUser);
  ConfirmRecoveredCheck(&check);
  SetActiveSaleCheck(CurrentLongCheck, NextSaleCheck(CurrentLongCheck, &check));
  return registered;
}

// After a Z1 report forced on the register, a document still to be paid is
// dropped: the non-cash payments taken so far are refunded first.
void DropForcedDocument() {
  TLongCheck* lc = CurrentLongCheck;
  if (!lc || (lc->State != lcPaying && lc->State != lcRegistered) || lc->Due <= 0) return;
  if (lc->State == lcPaying)
    while (RemoveLastLongCheckPayment(lc)) {
    }
  lc->Due = 0;
  lc->Balance = 0;
  ResetLongCheck(CurrentLongCheck);
}

void ResetCashierFigures() {
  if (!CashierView) return;
  CashierView->SetLabelText(TCashierLabel::Label11, " ");
  CashierView->SetLabelText(TCashierLabel::Label6, " ");
  for (TCashierLabel label : {TCashierLabel::Label8, TCashierLabel::Label10, TCashierLabel::Label4,
                              TCashierLabel::Label12, TCashierLabel::Label14})
    CashierView->SetLabelText(label, "0");
}

// The rows of the unblock table after the serial and the recovery: H the
// header, R the register. The result is the operation's.
bool ContinueByCounters(const TRegisterStatus& r) {
  TSessionHeader& h = SessionHeader;
  if (r.ZCounter == h.ZCounter) {
    if (r.SalesTotal == h.Totals[tiSales]) {
      const std::int64_t documentStep = static_cast<std::int64_t>(r.DocumentCounter) - h.DocumentCounter;
      if (documentStep == 0) {
        Adopt(ssOpen);
        return RegisterCashier(RegisteredUser);
      }
      if (documentStep == 1 && static_cast<std::int64_t>(r.CheckCounter) - h.CheckCounter == 1) {
        h.DocumentCounter = r.DocumentCounter;
        h.CheckCounter = r.CheckCounter;
        Adopt(ssOpen);
        return RegisterCashier(RegisteredUser);
      }
      if (documentStep == 1)
        Notice("Смена не может быть продолжена.\r\nБыл проведен неизвестный нефиск.документ!");
      else
        Notice("Смена не может быть продолжена.\r\nБыли проведены неизвестные документы!");
      Adopt(ssEmergencyCurrent);
      RegisterCashier(RegisteredUser);
      return false;
    }
    if (TSaleCheck* completed = CompletedCheck(r, h)) return RecoverCompletedCheck(*completed);
    Notice("Смена не может быть продолжена.\r\nБыли проведены неизвестные документы,\r\nизменившие итог продаж!");
    Adopt(ssEmergencyCurrent);
    RegisterCashier(RegisteredUser);
    return false;
  }
  if (static_cast<std::int64_t>(r.ZCounter) - h.ZCounter == 1 &&
      static_cast<std::int64_t>(r.DocumentCounter) - h.DocumentCounter == 1 && r.SalesTotal == 0) {
    Notice("Смена не может быть продолжена.\r\nПринудительно был снят Z1-отчет!");
    DropForcedDocument();
    Adopt(ssEmergencyArchived);
    return false;
  }
  Notice("Смена не может быть продолжена.\r\nДля смены уже снят Z1-отчет!");
  Adopt(ssEmergencyArchived);
  return false;
}

}  // namespace

bool RegisterCashier(const TUserRecord& argument) {
  // The argument may be RegisteredUser itself, or a record of the users file
  // that its reload frees.
  const TUserRecord user = argument;
  if (user.Kind == ukNone) return false;
  const std::int32_t state = SessionHeader.State;
  if ((state == ssOpen || state == ssEmergencyCurrent) && RegisteredUser.Kind != ukNone &&
      !SameUser(RegisteredUser, user) && !UnregisterCashier())
    return false;
  RegisteredUser = user;
  if (state != ssOpen && state != ssEmergencyCurrent) return true;
  if (state == ssOpen) {
    bool tolerance = false;
    if (!ReconcileWithRegister(SessionHeader, kTotalsReconcileMask, tolerance)) {
      Block();
      return false;
    }
    ApplyPendingUpdates();
    if (UserManager) UserManager->ReloadIfChanged();
  }
  if (!SendUser(dcRegisterCashier, RegisteredUser)) {
    Notice("Не удалось зарегистрировать ст.кассира!");
    return false;
  }
  if (HistoryManager && HistoryManager->StartUserBlock(RegisteredUser)) return true;
  SendUser(dcUnregisterCashier, RegisteredUser);
  return false;
}

bool UnregisterCashier() {
  bool result = true;
  if (SessionHeader.State == ssOpen) {
    result = RegisteredUser.Kind != ukNone && SendUser(dcUnregisterCashier, RegisteredUser);
    if (result && HistoryManager) HistoryManager->CloseUserBlock();
  }
  RegisteredUser = TUserRecord{};
  ApplyPendingUpdates();
  if (MorvexGate->InBlock) {
    MorvexGate->EndBlock(Cp("ОТКАЗ ОТ ЗАВЕРШЕНИЯ ЧЕКА"));
    Send(dcCheckAborted, nullptr, 0);
  }
  return result;
}

void ReadRegisterCounters() {
  TRegisterStatus status;
  if (!ReadRegister(status)) {
    ShowHardwareFailure();
    SessionHeader = TSessionHeader{};
    return;
  }
  TakeHeaderFromRegister(status);
}

namespace {

// The session the history has just opened, told to the devices under
// `command`, the senior cashier registered on it and the start journaled;
// a refusal blocks the session.
bool StartOnDevices(std::uint8_t command, const std::string& journal1251, const TUserRecord& user) {
  CopySessionHeader(SessionHeader, HistoryManager->Header);
  if (!Send(command, &SessionHeader, sizeof SessionHeader)) {
    Block();
    Notice("Не удалось открыть смену!");
    return false;
  }
  Wait();
  if (!RegisterCashier(user)) {
    Block();
    Notice("Не удалось зарегистрировать ст.кассира!");
    return false;
  }
  JournalEvent(Format(journal1251, {SessionHeader.SessionNumber}));
  return true;
}

}  // namespace

bool ResumeSession(const TUserRecord& argument) {
  const TUserRecord user = argument;
  if (user.Kind == ukNone) return false;
  if (SessionHeader.State != ssClosed) {
    RegisterCashier(user);
    return true;
  }
  SessionHeader = TSessionHeader{};
  TRegisterStatus status;
  if (!ReadRegister(status)) {
    ShowHardwareFailure();
    return false;
  }
  if (!HistoryManager || !HistoryManager->OpenCurrentSession(StationSettings.DeskNumber, status)) {
    TakeHeaderFromRegister(status);
    RegisterCashier(user);
    return false;
  }
  return StartOnDevices(dcContinueSession, Cp("ПРОДОЛЖЕНИЕ СМЕНЫ (№%d)"), user);
}

bool OpenSession(const TUserRecord& argument) {
  const TUserRecord user = argument;
  if (SessionHeader.State != ssClosed || user.Kind == ukNone) return false;
  // A Z1 report the register refused at the last closing is taken now.
  Send(dcCloseSession, nullptr, 0);
  CheckDevices();
  SessionHeader = TSessionHeader{};
  TRegisterStatus status;
  if (!ReadRegister(status)) {
    ShowHardwareFailure();
    return false;
  }
  if (!HistoryManager || !HistoryManager->OpenNewSession(StationSettings.DeskNumber, status)) {
    // A session number beyond the last one has told its own notice.
    if (!HistoryManager || HistoryManager->Header.SessionNumber <= kMaxSessionNumber)
      ShowNotice(SessionFileNotCreatedNotice());
    TakeHeaderFromRegister(status);
    return false;
  }
  return StartOnDevices(dcOpenSession, Cp("НАЧАЛО СМЕНЫ (№%d)"), user);
}

bool ContinueBlockedSession() {
  switch (SessionHeader.State) {
    case ssBlocked: break;
    case ssClosed: Notice("Невозможно продолжить неоткрытую смену!"); return false;
    case ssOpen: Notice("Попытка продолжить открытую смену?!"); return false;
    default: return false;
  }
  // Only the senior cashier who is logged in and registered unblocks.
  const TUserRecord* current = UserManager ? UserManager->CurrentUser() : nullptr;
  if (RegisteredUser.Kind != ukSeniorCashier || !current || current->Kind != ukSeniorCashier ||
      current->Number != RegisteredUser.Number)
    return false;
  CheckDevices();
  RegisterCashier(RegisteredUser);
  TRegisterStatus r;
  if (!ReadRegister(r)) {
    ShowHardwareFailure();
    return false;
  }
  if (HistoryManager) CopySessionHeader(SessionHeader, HistoryManager->Header);
  if (RegisterSerialText(SessionHeader.RegisterSerial) != RegisterSerialText(r.Serial)) {
    // Another register: nothing of this session can be compared with it.
    ShowNotice(SerialMismatchNotice());
    return false;
  }
  if (!ContinueByCounters(r)) return false;
  JournalEvent(Format(Cp("ПРОДОЛЖЕНИЕ СМЕНЫ (№%d -- ранее заблокированной)"), {SessionHeader.SessionNumber}));
  return true;
}

bool FinishSession(const TUserRecord& argument) {
  const TUserRecord user = argument;
  const std::int32_t state = SessionHeader.State;
  if (state == ssClosed) return true;
  if (state == ssBlocked) return false;
  const std::string title = Format(Cp("ЗАКРЫТИЕ СМЕНЫ (№%d)"), {SessionHeader.SessionNumber});
  if (user.Kind == ukNone) return false;
  if (state == ssOpen) {
    if (RegisteredUser.Kind != ukNone && !SameUser(RegisteredUser, user) && !UnregisterCashier()) return false;
    if (RegisteredUser.Kind == ukNone && !RegisterCashier(user)) return false;
  }
  // The report comes first: the Z1 report ends what the register can tell.
  WriteSessionReport(HistoryManager, nullptr, false);
  bool result = true;
  if (state == ssOpen || state == ssEmergencyCurrent) {
    result = Send(dcCloseSession, &SessionHeader, sizeof SessionHeader);
    if (!result) ShowNotice(ZReportRefusedNotice());
  }
  if (HistoryManager) HistoryManager->CloseSession(SessionHeader);
  ReadRegisterCounters();
  if (const TUserRecord* current = UserManager ? UserManager->CurrentUser() : nullptr) ResumeSession(*current);
  ResetCashierFigures();
  if (result) JournalEvent(title);
  return result;
}

void RefreshSeniorMenu() {
  TSeniorMenuView* view = SeniorMenuView;
  if (!view) return;
  const TSessionHeader& h = SessionHeader;
  const std::string user = UserManager ? UserManager->CurrentUserName() : std::string();
  view->SetMenuCaption(Format(Cp("Старший кассир %s%s"), {user, OperationPrompt(MenuOperation)}));
  view->SetLabelText(TSeniorLabel::Label2, Format("%d", {h.DeskNumber}));
  view->SetLabelText(TSeniorLabel::Label4, Format("%d", {h.SessionNumber}));
  view->SetLabelText(TSeniorLabel::Label19, Format("%d", {h.ZCounter}));
  view->SetLabelText(TSeniorLabel::Label20, Format("%d", {h.DocumentCounter}));
  view->SetLabelText(TSeniorLabel::Label6, SessionStateText(h.State));
  view->SetLabelText(TSeniorLabel::Label16, RegisterSerialText(h.RegisterSerial));
  view->SetLabelText(TSeniorLabel::Label8, Format("%9.2f", {Fixed(h.Totals[tiSales])}));
  view->SetLabelText(TSeniorLabel::Label10, Format("%9.2f", {Fixed(h.Totals[tiReturn])}));
  view->SetLabelText(TSeniorLabel::Label12, Format("%9.2f", {Fixed(h.Totals[tiAnnul])}));
  view->SetLabelText(TSeniorLabel::Label14, Format("%9.2f", {Fixed(h.Totals[tiCash] + h.Totals[tiCash + 1])}));
  view->HideBrowsePanel();
  view->SetPromptText(" ");
  view->SetButtons(SeniorMenuButtons(h.State, LongCheckUnfinished()));
}

void ShowSeniorMenu() {
  RefreshSeniorMenu();
  if (SeniorMenuView) SeniorMenuView->ShowSeniorMenu();
}

void ShowCashierForm() {
  const std::string user = UserManager ? UserManager->CurrentUserName() : std::string();
  const std::string caption = Format(Cp("Касса %2.2u смена %5.5u   кассир %s"),
                                     {SessionHeader.DeskNumber, SessionHeader.SessionNumber, user});
  if (LongCheckIdle()) ShowPromptText(Cp("система готова к работе..."));
  if (StartView) StartView->HideStart();
  if (CashierScreenView) CashierScreenView->ShowCashierScreen(caption);
}

void SessionClockJumpIds(std::int32_t& sessionNumber, std::int32_t& userNumber) {
  sessionNumber = SessionHeader.SessionNumber;
  userNumber = RegisteredUser.Number;
}
