/*
 * Turns a station command into what the current mode allows. ProcessCommand offers the code to the
 * bank dialog, then picks a handler by CommandMode; the handler works on shared state such as
 * CurrentLongCheck, CurrentPayment and SessionHeader and moves the station on with SetWorkMode,
 * PushMode or PopMode. A handler stops the loop in ExecutePOSCommand by setting CommandDone, or
 * uses Redo to have the same code and text run again in a new mode. So a code scanned in cmReady
 * opens a sale, passes through cmCheck and is looked up in cmItem, all within one command.
 */
#include "control/dispatcher.h"

#include <cstring>
#include <string>
#include <string_view>

#include "control/cashier_ops.h"
#include "control/cashier_screen_view.h"
#include "control/pos_window.h"
#include "control/senior_dispatcher.h"
#include "control/senior_menu_view.h"
#include "control/session_control.h"
#include "control/start_view.h"
#include "control/sys_admin_control.h"
#include "platform/key_hook.h"
#include "platform/text.h"
#include "sessions/entry_values.h"
#include "sessions/journal_text.h"
#include "sessions/long_check.h"
#include "sessions/morvex_gate.h"
#include "sessions/session_state.h"
#include "sessions/tape_list_view.h"
#include "station/bank_selection.h"
#include "station/device_manager.h"
#include "station/notice.h"
#include "station/station_state.h"
#include "station/user_manager.h"

namespace {

void SynthesizeEnter() { SynthesizeKeyPress(VK_RETURN); }

}  // namespace

TKeyPressSynthesizer SynthesizeEnterKey = &SynthesizeEnter;

namespace {

// Ends the command with its result.
bool Done(bool result) {
  // The argument is evaluated before this line runs, so the flag ends at 1 whatever the wrapped
  // call or a nested command left in it.
  CommandDone = 1;
  return result;
}

// A new mode and the same command again in it.
bool Redo(std::int32_t mode) {
  // The false is discarded, since the loop keeps the result of the last pass. The new mode must
  // treat the code differently from the old one, or the loop would not end.
  SetWorkMode(mode);
  CommandDone = 0;
  return false;
}

void Journal(const std::string& line) {
  if (MorvexGate) MorvexGate->SendLine(line);
}

void SendDevice(std::int32_t code, const void* data, std::uint32_t size) { SendEntryCommand(code, data, size); }

std::string UserName(const TUserRecord& user) {
  return TrimRightSpaces(std::string_view(user.Name, FieldLength(user.Name, sizeof user.Name)));
}

void ClearPromptAndSelection() {
  ShowPromptText("");
  if (TapeListView) TapeListView->SetSelection(-1);
}

bool MainCheckHasLines() {
  return CurrentLongCheck && CurrentLongCheck->MainCheck && !CurrentLongCheck->MainCheck->Items.empty();
}

// A sale that is open, being paid or closing counts as unfinished; no document at all does not.
// The senior menu uses the answer to decide which of its codes may run.
bool LongCheckUnfinished() {
  return CurrentLongCheck &&
         (CurrentLongCheck->State == lcOpen || CurrentLongCheck->State == lcPaying || CurrentLongCheck->State == lcClosing);
}

// Mode 0: the password's source is the code.
bool LoginMode(std::uint8_t code, const char* text, std::int32_t length) {
  // Set first because the plain returns below do not go through Done; with the flag still 0 the
  // loop would run the login again.
  CommandDone = 1;
  if (code != pcEnter && code != pcCardReader && code != pcScanner) return false;
  if (StartView) StartView->RepaintStart();
  if (length <= 0 || !text || !UserManager) return false;
  if (!UserManager->Login(code, std::string_view(text, static_cast<std::size_t>(length)), length)) {
    ShowNotice(Cp("Неправильный пароль!"));
    return false;
  }
  // Taken by value, so the kind and name used below stay the same even if a later call changes the
  // current user. A successful Login must leave a current user, as the pointer is dereferenced at
  // once.
  const TUserRecord user = *UserManager->CurrentUser();
  static const char* const kKinds[] = {"(Привилегии не определены)", " (Администратор)", " (Старший кассир)",
                                       " (Кассир)"};
  // The kind is used directly as the index into kKinds, so the user kinds must keep the order of
  // these texts. A kind outside the range takes entry 0.
  const int kind = user.Kind >= ukAdministrator && user.Kind <= ukCashier ? user.Kind : 0;
  if (MorvexGate) {
    MorvexGate->BeginBlock(Cp("АВТОРИЗАЦИЯ ПОЛЬЗОВАТЕЛЯ"));
    MorvexGate->SendLine(UserName(user) + Cp(kKinds[kind]));
    MorvexGate->EndBlock("");
  }
  switch (user.Kind) {
    case ukAdministrator:
      // No mode is pushed for the administrator, so the station is still in the login mode when
      // the start screen comes back.
      if (StartView) StartView->HideStart();
      ShowSysAdminForm();
      if (StartView) StartView->ShowStart();
      if (DeviceManager) DeviceManager->SendCommand(dcModeChanged, nullptr, 0);
      return Done(true);
    case ukSeniorCashier:
      PushMode(cmSeniorMenu);
      ResumeSession(user);
      ShowSeniorMenu();
      return Done(true);
    case ukCashier:
      if (SessionHeader.State == ssOpen) {
        const bool registered = RegisterCashier(user);
        // The ready mode is entered only once registration has worked; otherwise the station stays
        // in the login mode with a notice.
        if (registered) {
          PushMode(cmReady);
          ShowCashierForm();
        } else {
          ShowNotice(Cp("Работа кассира невозможна!"));
        }
        return Done(registered);
      }
      ShowNotice(Cp(SessionHeader.State == ssClosed ? "Работа кассира возможна после открытия смены!"
                                                     : "Работа кассира возможна после разблокирования смены!"));
      return Done(false);
    default:
      return Done(false);
  }
}

bool ReadyMode(std::uint8_t code, std::int32_t length) {
  switch (code) {
    case pcEnter:
    case pcQuantity:
    case pcCode:
    case pcCardReader:
    case pcScanner:
      // An empty Enter opens no sale. With text, the same command becomes the sale's first input:
      // 3 with the quantity key starts the sale, then cmCheck takes 3 as the quantity and goes on
      // to cmItem.
      if (length > 0 && StartSale(SessionHeader, CurrentLongCheck)) return Redo(cmCheck);
      return Done(false);
    case pcEscape:
      UnregisterCashier();
      if (CashierScreenView) CashierScreenView->HideCashierScreen();
      PopMode();
      // Tested after PopMode, because the start screen belongs only to the login mode; if another
      // mode lay beneath, it is simply resumed.
      if (CommandMode == cmLogin && StartView) StartView->ShowStart();
      return Done(true);
    default:
      return Done(false);
  }
}

bool CheckMode(std::uint8_t code, const char* text, std::int32_t length) {
  // The info key leaves the entry as it is. Any other code drops it, even one that ends in the
  // default branch.
  if (code != pcInfo) ClearEntry();
  switch (code) {
    case pcEnter:
    case pcCode:
    case pcCardReader:
    case pcScanner:
      // A code without a typed quantity counts as one unit, which is kCurrencyScale in fixed-point
      // form.
      SetEntryQuantity(false, kCurrencyScale);
      return Redo(cmItem);
    case pcQuantity:
      // The text 2.5 arrives here as 25000, and an unreadable one as -10000. The item mode is
      // entered only if the quantity is accepted, so after a refusal the cashier can type it again
      // in cmCheck.
      if (SetEntryQuantity(true, number(text, length))) {
        SetWorkMode(cmItem);
        return Done(true);
      }
      return Done(false);
    case pcPayment: {
      if (!MainCheckHasLines()) return Done(false);
      const Currency due = CurrentLongCheck->Due;
      SendDevice(dcShowTotal, &due, sizeof due);
      ClearEntry();
      SetPaymentKind(8, {});
      SetWorkMode(cmPayment);
      return Done(true);
    }
    case pcDelete:
      return DeleteSelected();
    case pcEscape:
      // A sale can be left only while nothing is due. The journal block is ended only if one is
      // still open at this point.
      if (CurrentLongCheck && CurrentLongCheck->Due == 0) {
        SetWorkMode(cmReady);
        CancelLongCheck(SessionHeader, CurrentLongCheck);
        if (MorvexGate && MorvexGate->InBlock) MorvexGate->EndBlock(Cp("ОТМЕНА ЧЕКА"));
        SendDevice(dcCheckAborted, nullptr, 0);
        return Done(true);
      }
      ShowNotice(Cp("Для выхода необходимо закрыть чек!"));
      return Done(false);
    case pcInfo:
      return ShowLineDiscount();
    case pcFreeDiscount:
      return StartFreeDiscount();
    default:
      return Done(false);
  }
}

bool ItemMode(std::uint8_t code, const char* text, std::int32_t length) {
  switch (code) {
    case pcEnter:
    case pcCode:
    case pcScanner: {
      // Done ends the command whatever EnterCode left in CommandDone, while the card branch below
      // keeps the flag that PresentDiscountCard has set.
      const bool result = EnterCode(text, length);
      return Done(result);
    }
    case pcQuantity:
      return Done(SetEntryQuantity(true, number(text, length)));
    case pcCardReader:
      return PresentDiscountCard(text, length);
    case pcEscape:
      ClearEntry();
      SetWorkMode(cmCheck);
      return Done(true);
    default:
      return Done(false);
  }
}

bool PaymentMode(std::uint8_t code, const char* text, std::int32_t length) {
  switch (code) {
    case pcEnter:
      // Kind 0 means no payment kind is chosen yet. Redo then hands the same text to cmPaymentSum,
      // so a typed sum and one Enter make a whole payment.
      if (CurrentPayment.Kind == 0) SetPaymentKind(8, {});
      return Redo(cmPaymentSum);
    case pcCardReader: {
      SetPaymentKind(1, std::string_view(text ? text : "", text && length > 0 ? static_cast<std::size_t>(length) : 0));
      SetWorkMode(cmPaymentSum);
      CommandDone = 1;
      char bank[kBankCodeSize] = {};
      SelectBank(bank);
      // Copied only after the selection has returned. kBankCodeSize must not be smaller than the
      // BankCode field, because the copy reads as many bytes as the field holds.
      std::memcpy(CurrentPayment.BankCode, bank, sizeof CurrentPayment.BankCode);
      // The filler has 11 characters in Windows-1251, so the terminator at index 11 just leaves it
      // whole; a longer document number is cut to its first 11 characters.
      if (CurrentPayment.DocumentNumber[0] == 0) PutField(CurrentPayment.DocumentNumber, Cp("Отсутствует"));
      CurrentPayment.DocumentNumber[11] = 0;
      // The mode is already cmPaymentSum, so this Enter is handled there; with an empty sum and
      // nothing paid yet, the card pays the full amount due.
      if (SynthesizeEnterKey) SynthesizeEnterKey();
      return Done(true);
    }
    case pcEscape:
      // Escape takes back one payment at a time and leaves the payment mode only when none remain:
      // after two payments, the third press returns to cmCheck.
      if (!CurrentLongCheck || CurrentLongCheck->Payments.empty()) {
        ClearPayment();
        SetWorkMode(cmCheck);
        return Done(true);
      }
      RemoveLastLongCheckPayment(CurrentLongCheck);
      return Done(false);
    case pcInfo:
      return ShowLineDiscount();
    case pcFreeDiscount:
      return StartFreeDiscount();
    default:
      return Done(false);
  }
}

bool PaymentSumMode(std::uint8_t code, const char* text, std::int32_t length) {
  switch (code) {
    case pcEnter: {
      if (!CurrentLongCheck) return Done(false);
      Currency amount = 0;
      if (length <= 0) {
        // An empty sum means the full amount, but only before the first payment. With 250 due,
        // Balance is -250 and 250 is paid; once 100 has moved Balance to -150, an empty Enter
        // changes nothing.
        if (CurrentLongCheck->Balance != -CurrentLongCheck->Due) return Done(true);
        amount = CurrentLongCheck->Due;
      } else {
        amount = number(text, length);
      }
      SetPaymentAmount(amount);
      // A refused sum leaves the station in cmPaymentSum, where another can be typed.
      if (!CheckPaymentAmount(amount)) return Done(false);
      SetWorkMode(cmPayment);
      const bool added = AddLongCheckPayment(CurrentLongCheck, CurrentPayment);
      // Balance reaches zero or more once the payments cover the sale: with 250 due, 100 leaves
      // -150 and a further 150 gives 0. Until then, or if the payment was not added, the next one
      // starts afresh as kind 8 with amount 0.
      if (added && CurrentLongCheck->Balance >= 0) {
        ClearPayment();
        ShowPromptText(Cp("завершить чек?"));
        SetWorkMode(cmConfirmCheck);
      } else {
        SetPaymentKind(8, {});
        SetPaymentAmount(0);
      }
      return Done(added);
    }
    case pcCardReader:
      SetPaymentKind(1, std::string_view(text ? text : "", text && length > 0 ? static_cast<std::size_t>(length) : 0));
      return Done(true);
    case pcEscape:
      ClearPayment();
      SetWorkMode(cmPayment);
      return Done(true);
    default:
      return Done(false);
  }
}

bool ConfirmMode(std::uint8_t code, const char* /*text*/, std::int32_t length) {
  switch (code) {
    case pcEnter:
      // Only an empty Enter confirms; typed text is ignored, so a stray number does not close the
      // sale.
      if (length > 0) return Done(true);
      ClearEntry();
      ClearPayment();
      SetWorkMode(cmReady);
      // A sale that comes to 0 is not finished but cancelled, the same way as by Escape in
      // cmCheck.
      if (CurrentLongCheck && CurrentLongCheck->Due == 0) {
        CancelLongCheck(SessionHeader, CurrentLongCheck);
        if (MorvexGate && MorvexGate->InBlock) MorvexGate->EndBlock(Cp("ОТМЕНА ЧЕКА"));
        SendDevice(dcCheckAborted, nullptr, 0);
      } else {
        FinishLongCheck(SessionHeader, CurrentLongCheck);
      }
      return Done(true);
    case pcEscape:
      SetPaymentKind(8, {});
      SetPaymentAmount(0);
      // Takes back the payment that led to the confirmation, so the sale can be paid another way.
      RemoveLastLongCheckPayment(CurrentLongCheck);
      SetWorkMode(cmPayment);
      return Done(true);
    default:
      return Done(false);
  }
}

// Modes 12 and 22: the authorizing user is found by the password, and the
// cashier stays the current user.
bool AuthorizationMode(bool senior, std::uint8_t code, const char* text, std::int32_t length) {
  TPendingAction& pending = senior ? PendingSeniorAction : PendingDiscountAction;
  switch (code) {
    case pcEnter:
    case pcCardReader:
    case pcScanner: {
      const TUserRecord* user =
          UserManager && text ? UserManager->FindByPassword(code, std::string_view(text, length > 0 ? length : 0), length)
                              : nullptr;
      // The senior case needs exactly the senior cashier's kind, so an administrator is refused
      // too. The discount case looks only at the right, whatever the user's kind.
      const bool allowed = user && (senior ? user->Kind == ukSeniorCashier : (user->Rights & kRightFreeDiscount) != 0);
      if (allowed) {
        if (!senior) FreeDiscountAuthorizer = user->Number;
        Journal("");
        Journal(Cp("АВТОРИЗАЦИЯ СТАРШЕГО КАССИРА"));
        Journal(Cp(senior ? "(для выполнения привилегированной операции)" : "(для произвольной скидки)"));
        Journal(UserName(*user));
        Journal("");
        // The mode is popped and the pending pointer cleared before the action runs, because the
        // action may change modes or ask for another authorization; doing either afterwards would
        // undo that. The action then has to set CommandDone itself.
        PopMode();
        const TPendingAction action = pending;
        pending = nullptr;
        if (action) return action();
        return Done(true);
      }
      // Popped before the notice is shown, so that acknowledging the notice leads back to the mode
      // beneath and not to the password entry.
      PopMode();
      ClearPromptAndSelection();
      pending = nullptr;
      if (!user)
        ShowNotice(Cp("Неправильный пароль!"));
      else
        ShowNotice(Cp(senior ? "Имеет смысл только пароль старшего кассира!"
                             : "Пользователю запрещена работа с произвольными скидками!"));
      return Done(true);
    }
    case pcEscape:
      PopMode();
      ClearPromptAndSelection();
      return Done(true);
    default:
      return Done(false);
  }
}

bool FreeDiscountSumMode(std::uint8_t code, const char* text, std::int32_t length) {
  switch (code) {
    case pcEnter:
      // The sum mode is left first, so a mode or notice set while the discount is applied is not
      // popped by mistake.
      PopMode();
      ApplyFreeDiscount(text, length);
      ShowPromptText("");
      return Done(true);
    case pcEscape:
      PopMode();
      ShowPromptText("");
      SendDevice(dcShowText, "", 0);
      return Done(true);
    default:
      return Done(false);
  }
}

bool NoticeMode(std::uint8_t code) {
  // Other codes are dropped while a notice is up, so a scan made then is not sold later. The mode
  // test below must follow HideNotice, which uncovers the mode beneath.
  if (code != pcEscape) return Done(false);
  HideNotice();
  if (CommandMode == cmSeniorMenu) RefreshSeniorMenu();
  return Done(true);
}

void MenuCaptionAndPrompt() {
  RefreshSeniorMenu();
  if (SeniorMenuView) SeniorMenuView->SetPromptText(OperationPrompt(MenuOperation));
}

bool SeniorMenuMode(std::uint8_t code) {
  CommandDone = 1;
  // Checked here as well as by the buttons, since a code can also arrive without a button press.
  if (!SeniorMenuCodeAllowed(code, SessionHeader.State, LongCheckUnfinished())) return false;
  switch (code) {
    case pcCashIn:
    case pcCashOut:
      // Set before the prompt is built from it; cmCashSum later reads it to choose between CashIn
      // and CashOut.
      MenuOperation = code == pcCashIn ? moCashIn : moCashOut;
      MenuCaptionAndPrompt();
      PushMode(cmCashSum);
      return true;
    case pcUnblockSession:
      ContinueBlockedSession();
      RefreshSeniorMenu();
      return true;
    case pcFinishSession: return SeniorFinishCommand();
    case pcNewSession:
      OpenSession(RegisteredUser);
      RefreshSeniorMenu();
      return true;
    case pcXReport:
      TakeXReport();
      RefreshSeniorMenu();
      return true;
    case pcEscape:
      UnregisterCashier();
      if (SeniorMenuView) SeniorMenuView->HideSeniorMenu();
      PopMode();
      if (CommandMode == cmLogin && StartView) StartView->ShowStart();
      return true;
    default: return SeniorArchiveCommand(code, nullptr, 0);
  }
}

bool CashSumMode(std::uint8_t code, const char* text, std::int32_t length) {
  CommandDone = 1;
  switch (code) {
    case pcEnter: {
      bool result = false;
      if (MenuOperation == moCashIn) result = CashIn(text, length);
      else if (MenuOperation == moCashOut) result = CashOut(text, length);
      // After a failure both the operation and the mode stay, so another sum can be entered.
      if (!result) return false;
      MenuOperation = moView;
      if (SeniorMenuView) SeniorMenuView->SetPromptText("");
      RefreshSeniorMenu();
      PopMode();
      return true;
    }
    case pcEscape:
      MenuOperation = moView;
      MenuCaptionAndPrompt();
      PopMode();
      RefreshSeniorMenu();
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace {

// The senior menu's button that sends a menu code in a session state: 0 when
// no button sends it there, -1 for a code no operation button sends.
int SeniorMenuButtonOf(std::uint8_t code, std::int32_t state) {
  // Button 1 changes its job with the state: new session when closed, unblock when blocked, finish
  // otherwise. So just one of these three codes maps to it in a given state.
  switch (code) {
    case pcNewSession: return state == ssClosed ? 1 : 0;
    case pcUnblockSession: return state == ssBlocked ? 1 : 0;
    case pcFinishSession: return state != ssClosed && state != ssBlocked ? 1 : 0;
    case pcCashIn: return 2;
    case pcCashOut: return 3;
    case pcXReport: return 9;
    case pcEscape: return 10;
    default: return -1;
  }
}

}  // namespace

bool SeniorMenuCodeAllowed(std::uint8_t code, std::int32_t state, bool unfinished) {
  const int button = SeniorMenuButtonOf(code, state);
  // Codes without a button pass. A button of 0 must find its bit clear in Enabled, which is how
  // pcUnblockSession is refused in an open session.
  if (button < 0) return true;
  return (SeniorMenuButtons(state, unfinished).Enabled & SeniorButtonBit(button)) != 0;
}

bool ProcessCommand(std::uint8_t code, const char* text, std::int32_t length) {
  // Must come before the mode switch: while PaymentMode waits in SelectBank the mode is already
  // cmPaymentSum, and an Enter meant for the dialog would otherwise be taken as a payment.
  if (BankDialogCommand(code)) {
    CommandDone = 1;
    return true;
  }
  switch (CommandMode) {
    case cmLogin: return LoginMode(code, text, length);
    case cmSeniorMenu: return SeniorMenuMode(code);
    case cmReady: return ReadyMode(code, length);
    case cmCheck: return CheckMode(code, text, length);
    case cmItem: return ItemMode(code, text, length);
    case cmPayment: return PaymentMode(code, text, length);
    case cmPaymentSum: return PaymentSumMode(code, text, length);
    case cmSeniorAuth: return AuthorizationMode(true, code, text, length);
    case cmNotice: return NoticeMode(code);
    case cmConfirmCheck: return ConfirmMode(code, text, length);
    case cmCashSum: return CashSumMode(code, text, length);
    case cmDiscountAuth: return AuthorizationMode(false, code, text, length);
    case cmFreeDiscountSum: return FreeDiscountSumMode(code, text, length);
    case cmBrowse:
    case cmDocument:
    case cmLineQuantity:
    case cmConfirmDocument:
    case cmRefund:
    case cmReturnItem:
    // These modes bypass Done here, so ProcessSeniorCommand has to set CommandDone itself.
    case cmReturnCards: return ProcessSeniorCommand(code, text, length);
    case cmSetValue:
      // Both keys just leave the mode; the text is not used.
      if (code == pcEnter || code == pcEscape) {
        PopMode();
        return Done(true);
      }
      return Done(false);
    // A mode without a handler must still end the command, or the loop would repeat it forever.
    default: return Done(false);
  }
}
