/*
 * Walks the senior cashier from the archive to a return or annulment document, its refund and its
 * confirmation. ProcessSeniorCommand picks a handler by CommandMode; handlers move on with
 * SetWorkMode and report through Done, or through Redo when the same key has to act again in the
 * new mode. BrowseLevel and MenuOperation tell what Enter means while browsing. ReturnLine is the
 * copy being edited, while ReturnLineSource and SourcePayment point at the records of the source
 * check it came from. Giving up a document ends in BackToMenu, or in the browser when Escape is
 * pressed in document mode.
 */
#include "control/senior_dispatcher.h"

#include <string>
#include <string_view>

#include "control/cashier_ops.h"
#include "control/pos_window.h"
#include "control/return_window_view.h"
#include "control/senior_menu_view.h"
#include "control/senior_screen_view.h"
#include "control/session_control.h"
#include "platform/pos_driver.h"
#include "platform/text.h"
#include "sessions/browse_view.h"
#include "sessions/check_viewer.h"
#include "sessions/entry_values.h"
#include "sessions/long_check.h"
#include "sessions/morvex_gate.h"
#include "sessions/return_check.h"
#include "sessions/session_state.h"
#include "sessions/source_check.h"
#include "station/device_manager.h"
#include "station/discont_manager.h"
#include "station/notice.h"
#include "station/number_text.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/text_format.h"

// Meaningful only in the browse mode; BrowseEnter raises it one step after a successful selection
// and BrowseEscape lowers it.
std::int32_t BrowseLevel = blDesk;
// Not owned here. This pointer and the next one refer to records of the source check, so they must
// not be used once that check is dropped; BackToMenu nulls both.
TPayment* SourcePayment = nullptr;
TSaleItem* ReturnLineSource = nullptr;

namespace {

// Being done and having succeeded are separate: Done(false) refuses the command but still ends it,
// so it is not run again.
bool Done(bool result) {
  CommandDone = 1;
  return result;
}

// The same command again in the mode just set.
bool Redo() {
  // With CommandDone at 0 the dispatcher frame repeats the command, so the mode must be changed
  // before this is called, or the same handler gets the same key again.
  CommandDone = 0;
  return false;
}

void Notice(const char* utf8) { ShowNotice(Cp(utf8)); }

std::string_view Text(const char* text, std::int32_t length) {
  // A null pointer or a length of zero or less gives an empty view, which keeps a negative length
  // from turning into a huge size.
  if (!text || length <= 0) return {};
  return std::string_view(text, static_cast<std::size_t>(length));
}

void MenuPrompt(const std::string& text) {
  if (SeniorMenuView) SeniorMenuView->SetPromptText(text);
}

void FocusMenu() {
  if (SeniorScreenView) SeniorScreenView->FocusSeniorMenu();
}

void WindowPrompt(const char* utf8) {
  // Without a window the text is dropped and the command goes on; the document does not depend on
  // its window.
  if (ReturnWindow) ReturnWindow->SetPromptLine(Cp(utf8));
}

// The return window made if needed, captioned by the operation and shown.
void WindowUp(bool focus = true) {
  // A window already up is reused and captioned anew. Null comes back when no factory is
  // installed, and the operation then runs without a window.
  TReturnWindowView* window = MakeReturnWindow();
  if (!window) return;
  window->SetWindowCaption(OperationPrompt(MenuOperation));
  window->ShowWindow(focus);
}

void ClearLineFields() {
  // The line's data is reset before the window is looked for, so a line given up leaves nothing
  // behind even when no window exists.
  ReturnLine = TSaleItem{};
  ReturnLineSource = nullptr;
  ReturnLineRemaining = 0;
  if (!ReturnWindow) return;
  for (TReturnField f :
       {TReturnField::Quantity, TReturnField::Price, TReturnField::Discount, TReturnField::Sum, TReturnField::Maximum})
    ReturnWindow->SetLineField(f, std::string());
  ReturnWindow->ShowLineFields(false);
}

// Shows what ReturnLine holds and calculates nothing. Call it after ProrateReturnPosition, or the
// sum shown belongs to the previous quantity.
void ShowLineQuantity() {
  if (!ReturnWindow) return;
  ReturnWindow->SetLineField(TReturnField::Quantity, Format("%8.3f", {Fixed(ReturnLine.Quantity)}));
  ReturnWindow->SetLineField(TReturnField::Sum, Format("%8.2f", {Fixed(ReturnLine.DiscountedSum)}));
}

std::string CardsPrompt(std::size_t left) {
  return Cp("ВВЕДИТЕ ВСЕ ДИСКОНТНЫЕ КАРТЫ (осталось: ") + std::to_string(left) + ")";
}

// Every way back to the menu: the archive operation ends, and nothing of its
// selection is left for the next one.
void BackToMenu() {
  // The refresh has to stay last: it builds the caption from MenuOperation, hides the browse panel
  // and sets the buttons by the session state, which also undoes DisableAllButton.
  SetWorkMode(cmSeniorMenu);
  ClearCheckSelection();
  SourceCardList.reset();
  SourcePayment = nullptr;
  ReturnLineSource = nullptr;
  BrowseLevel = blDesk;
  MenuOperation = moView;
  RefreshSeniorMenu();
}

// The document and its window given up, back to the menu.
void EndDocument() {
  // Drops the document as it stands, without taking its payments and positions back one by one as
  // Escape in document mode does.
  FreeReturnCheck(ReturnDocument);
  FreeReturnWindow();
  BackToMenu();
}

// A document the session cannot take (its notice is up): declined.
bool OpenDocument(std::int32_t kind) {
  // An open document is kept, so further lines join it. One in any other status is neither used
  // nor replaced: it is ended. On False the menu is already back, so callers just return and must
  // not set a mode afterwards.
  if (ReturnDocument && ReturnDocument->Status == rcOpen) return true;
  if (!ReturnDocument && OpenReturnCheck(SessionHeader, ReturnDocument, kind)) return true;
  EndDocument();
  return false;
}

void BrowseStart(std::int32_t operation) {
  MenuOperation = operation;
  BrowseLevel = blDesk;
  // All zeros select nothing yet and start at the list of desks. The panel comes up after this
  // selection and after the mode change.
  SelectSourceCheck(0, 0, 0, 0);
  SetWorkMode(cmBrowse);
  if (SeniorScreenView) {
    SeniorScreenView->DisableAllButton();
    SeniorScreenView->ShowBrowsePanel();
  }
}

bool ReturnWithoutCheck() {
  // Nothing of an earlier walk through the archive is its source.
  ClearCheckSelection();
  SourceCardList.reset();
  // These numbers name the document's source; zeros mean that the return has none.
  SourceDesk = SourceSession = SourceCheckNumber = 0;
  MenuOperation = moReturn;
  if (SeniorScreenView) SeniorScreenView->DisableAllButton();
  if (TReturnWindowView* window = MakeReturnWindow()) window->SetWindowCaption(OperationPrompt(moReturn));
  SetWorkMode(cmReturnItem);
  if (ReturnWindow) ReturnWindow->ShowWindow(true);
  // The window and the mode are already up here. If the session refuses the document, OpenDocument
  // takes both down again through EndDocument.
  if (!OpenDocument(moReturn)) return Done(false);
  ReturnLine = TSaleItem{};
  ReturnLineSource = nullptr;
  return Done(true);
}

// The number of the selected grid row's column: digits only, blanks around
// them ignored; 0 for anything else.
std::int32_t CellNumber(int column, int row) {
  if (!BrowseView) return 0;
  const std::string cell = BrowseView->Cell(column, row);
  // Trims by position: for "  12 " from is 2 and to is 3, so two characters are converted. A cell
  // of blanks only stops at the npos test, before any arithmetic on it.
  std::size_t from = cell.find_first_not_of(' ');
  if (from == std::string::npos) return 0;
  const std::size_t to = cell.find_last_not_of(' ');
  return DigitsToInt(cell.data() + from, static_cast<int>(to - from + 1));
}

// Without a grid the answer is -1, which callers treat the same as no row selected.
int SelectedDataRow() { return BrowseView ? BrowseView->SelectedRow() : -1; }

bool BrowseEnter(const char* text, std::int32_t length) {
  if (BrowseLevel == blLine) {
    // At the line level Enter stands for the selected row, so typed digits are refused rather than
    // read as a number.
    if (length > 0 || SelectedDataRow() < 0) return Done(false);
    switch (MenuOperation) {
      case moAnnulPurchase:
        // Shown without focus, unlike the other operations; TakeSourceLine focuses the window once
        // a quantity can be typed.
        WindowUp(false);
        SetWorkMode(cmDocument);
        // The repeated Enter reaches DocumentCommand, which takes the selected line, so the
        // cashier presses it once.
        return Redo();
      case moAnnulCheck:
        WindowUp();
        SetWorkMode(cmDocument);
        return Redo();
      case moReturn:
        // With this setting on, a return waits until the cards left in SourceCardList have been
        // presented. With an empty list or the setting off it goes straight to the document.
        if (SourceCardList && !SourceCardList->empty() && StationSettings.CardRequiredOnReturn) {
          MenuPrompt(CardsPrompt(SourceCardList->size()));
          if (DiscontManager) DiscontManager->ResetCheck();
          SetWorkMode(cmReturnCards);
          return Done(true);
        }
        WindowUp();
        SetWorkMode(cmDocument);
        return Redo();
      default: return Done(false);
    }
  }
  std::int32_t number = 0;
  if (length > 0) {
    number = DigitsToInt(text, length);
  } else {
    const int row = SelectedDataRow();
    if (row < 0) return Done(false);
    // The check list keeps its number in column 1, the other lists in column 0. A cell that is not
    // a plain number gives 0, which goes on to the selection as it is.
    number = CellNumber(BrowseLevel == blCheck ? 1 : 0, row);
  }
  switch (BrowseLevel) {
    case blDesk:
      // The level rises only when the selection succeeded and left a desk in view. A refusal
      // leaves BrowseLevel alone, so another number can be tried at the same level.
      if (!SelectSourceCheck(number, 0, 0, MenuOperation) || ViewedDesk <= 0) return Done(false);
      BrowseLevel = blSession;
      // A new list for each desk chosen, so cards of a check seen earlier cannot be asked for.
      SourceCardList = std::make_unique<TCardList>();
      return Done(true);
    case blSession:
      if (!SelectSourceCheck(ViewedDesk, number, 0, MenuOperation) || ViewedSession <= 0) return Done(false);
      BrowseLevel = blCheck;
      return Done(true);
    case blCheck:
      if (!SelectSourceCheck(ViewedDesk, ViewedSession, number, MenuOperation) || ViewedCheck <= 0)
        return Done(false);
      BrowseLevel = blLine;
      // A whole check goes on to its document at once.
      if (MenuOperation == moAnnulCheck) return Redo();
      return Done(true);
    default: return Done(false);
  }
}

bool BrowseEscape() {
  // Escape on the desk list leaves the archive. This is also what ends the climb below when no
  // level can be shown.
  if (BrowseLevel <= blDesk) {
    BackToMenu();
    return Done(true);
  }
  // The numbers passed on shrink with the level: from the lines (3) to the checks (2) desk and
  // session are kept, from the checks to the sessions (1) only the desk.
  --BrowseLevel;
  bool shown = false;
  switch (BrowseLevel) {
    case blDesk:
      shown = SelectSourceCheck(0, 0, 0, 0, false);
      SourceCardList.reset();
      break;
    case blSession: shown = SelectSourceCheck(ViewedDesk, 0, 0, 0, false); break;
    default: shown = SelectSourceCheck(ViewedDesk, ViewedSession, 0, 0, false); break;
  }
  // A level that cannot be shown again is climbed over by the same Escape.
  CommandDone = shown ? 1 : 0;
  return true;
}

bool TakeSourceLine() {
  if (!SourceCheck) return Done(false);
  const int row = SelectedDataRow();
  // The grid row is used directly as an index into Items, so the grid has to list the lines in the
  // order of the check.
  if (row < 0 || static_cast<std::size_t>(row) >= SourceCheck->Items.size()) return Done(false);
  // Opened before ReturnLine is filled: a refusal ends the document and goes back to the menu, and
  // no half-prepared line is left.
  if (!OpenDocument(MenuOperation)) return Done(false);
  SourceLineIndex = row;
  TSaleItem* source = SourceCheck->Items[static_cast<std::size_t>(row)];
  ReturnLine = *source;
  // What earlier returns took is not offered again: 5 sold with 2 cancelled leaves 3. At zero or
  // below the line is refused, and the document stays open for another one.
  ReturnLineRemaining = source->Quantity - source->Cancelled;
  if (ReturnLineRemaining <= 0) {
    ClearLineFields();
    WindowPrompt("Позиция исчерпана...");
    FocusMenu();
    return Done(false);
  }
  // The copy brings the sold quantity with it. Zero makes Enter fail until a quantity has been
  // entered, so the whole line is not returned by accident.
  ReturnLine.Quantity = 0;
  ReturnLineSource = source;
  // A free percentage other than zero takes precedence over the ordinary discount. The value is
  // displayed by this method; the sums come from ProrateReturnPosition.
  ReturnLineDiscount = source->FreePercent != 0 ? source->FreePercent : source->DiscountPercent;
  ProrateReturnPosition(*source, ReturnLine);
  if (ReturnWindow) {
    ReturnWindow->ShowLineFields(true);
    ReturnWindow->SetLineField(TReturnField::Price, Format("%8.2f", {Fixed(ReturnLine.Price)}));
    ReturnWindow->SetLineField(TReturnField::Discount, Format("%5.2f%%", {Fixed(ReturnLineDiscount)}));
    ReturnWindow->SetLineField(TReturnField::Maximum, Format("%8.3f", {Fixed(ReturnLineRemaining)}));
    ShowLineQuantity();
    ReturnWindow->SetPromptLine(Cp(" ВВЕДИТЕ КОЛИЧЕСТВО, НАЖМИТЕ F9 И \"ENTER\""));
    ReturnWindow->FocusWindow();
  }
  SetWorkMode(cmLineQuantity);
  return Done(true);
}

void ToRefund(const char* prompt) {
  WindowPrompt(prompt);
  SetWorkMode(cmRefund);
}

// After a refund was added: the confirmation once everything is refunded.
void AfterRefund(bool added) {
  // A negative balance is money still to be given back. The refund mode stays until it reaches
  // zero, so one document may be paid back in several parts.
  if (!added || !ReturnDocument || ReturnDocument->Balance < 0) return;
  WindowPrompt("Завершить чек?");
  SetWorkMode(cmConfirmDocument);
}

Currency Lower(Currency left, Currency due) { return left > due ? due : left; }

bool CashRefund(const char* text, std::int32_t length) {
  TReturnCheck& doc = *ReturnDocument;
  // Tested first because the amounts below are taken from -Balance, which is positive only while
  // something is owed.
  if (doc.Balance >= 0) {
    Notice("Чек уже полностью покрыт оплатой!");
    return Done(true);
  }
  SourcePayment = SourceCheck ? FindCashPayment(SourceCheck.get()) : nullptr;
  if (!SourcePayment) {
    // Only goods returned without a check are paid back in cash freely; the
    // money of a check that took no cash goes back the way it came.
    if (MenuOperation == moReturn && !SourceCheck) {
      ReturnPayment = TPayment{};
      ReturnPayment.Kind = pkCash;
      // With no source payment to limit it, the whole debt is paid at once: a balance of -100
      // gives a refund of 100, and a typed amount is not used.
      ReturnPayment.Amount = -doc.Balance;
      const bool added = AddReturnPayment(&doc, ReturnPayment);
      AfterRefund(added);
      return Done(added && doc.Balance >= 0);
    }
    Notice("Наличные не использовались при оплате чека!");
    return Done(true);
  }
  // Applied is what has already been paid back from this payment, perhaps by earlier documents, so
  // the limit is the rest and not the original amount.
  const Currency left = SourcePayment->Amount - SourcePayment->Applied;
  if (left <= 0) {
    Notice("Наличные уже полностью возвращены!");
    return Done(true);
  }
  ReturnPayment = *SourcePayment;
  // Enter alone proposes the most that is possible: with 60 left in cash and a balance of -100 it
  // takes 60, and the other 40 needs another payment.
  ReturnPayment.Amount = length > 0 ? number(text, length) : Lower(left, -doc.Balance);
  if (ReturnPayment.Amount <= 0) {
    Notice("Неверная сумма!");
  } else if (static_cast<__int128>(ReturnPayment.Amount) + doc.Balance > 0) {
    Notice("Сумма превышает потребность в оплате!");
  } else if (ReturnPayment.Amount > left) {
    Notice("Сумма превышает остаток невозвращенных наличных!");
  } else {
    // The source payment goes along with the copy, so that the refund is tied to the payment it
    // reduces.
    AfterRefund(AddReturnPayment(&doc, ReturnPayment, SourcePayment));
  }
  return Done(true);
}

bool CardRefund(const char* text, std::int32_t length) {
  TReturnCheck& doc = *ReturnDocument;
  if (doc.Balance >= 0) {
    Notice("Чек уже полностью покрыт оплатой!");
    return Done(true);
  }
  // The text is the card's data and not an amount. It has to match a payment of the source check,
  // so a return without a check cannot be refunded to a card.
  SourcePayment = SourceCheck && length > 0 ? FindSourcePayment(SourceCheck.get(), text, length) : nullptr;
  if (!SourcePayment) {
    Notice("Данная карта не участвовала при оплате чека!");
    return Done(true);
  }
  ReturnPayment = *SourcePayment;
  // The amount cannot be typed for a card: it is the smaller of what the payment has left and what
  // is still owed.
  ReturnPayment.Amount = Lower(SourcePayment->Amount - SourcePayment->Applied, -doc.Balance);
  AfterRefund(AddReturnPayment(&doc, ReturnPayment, SourcePayment));
  return Done(true);
}

// The source check's file gets what went back, as far as the register took the document.
void WriteBack() {
  if (SourceCheck) SaveSourceCheck(BrowseSessionManager.get(), SourceCheck.get());
}

bool UnfinishedLongCheck() {
  const TLongCheck* lc = CurrentLongCheck;
  // The same three states as in the menu's own test in session control. The two must agree, or
  // keys and buttons would allow different things.
  return lc && (lc->State == lcOpen || lc->State == lcPaying || lc->State == lcClosing);
}

// The senior menu's button of an archive code; 0 for another code.
int ArchiveButton(std::uint8_t code) {
  // These numbers must match the sets in SeniorMenuButtons, since a code is allowed exactly when
  // its button is enabled.
  switch (code) {
    case pcReturnByCheck: return 4;
    case pcAnnulPurchase: return 5;
    case pcAnnulCheck: return 6;
    case pcReturnNoCheck: return 7;
    case pcView: return 8;
    default: return 0;
  }
}

bool ArchiveCodeEnabled(std::uint8_t code) {
  const int button = ArchiveButton(code);
  if (button == 0) return false;
  // Uses the menu's own rule and not the buttons on the screen. In a blocked session, for example,
  // buttons 1, 8 and 10 are enabled, so of the archive codes only pcView passes.
  return (SeniorMenuButtons(SessionHeader.State, UnfinishedLongCheck()).Enabled & SeniorButtonBit(button)) != 0;
}

}  // namespace

bool IsSeniorArchiveMode(std::int32_t mode) {
  // Relies on the modes from cmBrowse to cmReturnItem being consecutive. A mode added between them
  // would be accepted here, yet refused by ProcessSeniorCommand until it gets a case there.
  return (mode >= cmBrowse && mode <= cmReturnItem) || mode == cmReturnCards;
}

bool ProcessSeniorCommand(std::uint8_t code, const char* text, std::int32_t length) {
  switch (CommandMode) {
    case cmBrowse: return BrowseCommand(code, text, length);
    case cmDocument: return DocumentCommand(code, text, length);
    case cmLineQuantity: return LineQuantityCommand(code, text, length);
    case cmConfirmDocument: return ConfirmDocumentCommand(code, text, length);
    case cmRefund: return RefundCommand(code, text, length);
    case cmReturnItem: return ReturnItemCommand(code, text, length);
    case cmReturnCards: return ReturnCardsCommand(code, text, length);
    default: return Done(false);
  }
}

bool SeniorArchiveCommand(std::uint8_t code, const char*, std::int32_t) {
  // Keys reach these codes too: only where the menu's button for one is enabled.
  if (!ArchiveCodeEnabled(code)) return Done(false);
  switch (code) {
    case pcReturnByCheck: BrowseStart(moReturn); return Done(true);
    case pcReturnNoCheck: return ReturnWithoutCheck();
    case pcView: BrowseStart(moView); return Done(true);
    case pcAnnulPurchase: BrowseStart(moAnnulPurchase); return Done(true);
    case pcAnnulCheck: BrowseStart(moAnnulCheck); return Done(true);
    default: return Done(false);
  }
}

bool SeniorFinishCommand() {
  if (UnfinishedLongCheck()) {
    // As a cancelled check ends at the cashier's desk.
    CancelLongCheck(SessionHeader, CurrentLongCheck);
    if (MorvexGate && MorvexGate->InBlock) MorvexGate->EndBlock(Cp("ОТМЕНА ЧЕКА"));
    if (DeviceManager) DeviceManager->SendCommand(dcCheckAborted, nullptr, 0);
  } else {
    // RegisteredUser may be passed although registration rewrites it, because FinishSession copies
    // its argument first. Its result is not passed on: this command returns True even when the
    // session could not be closed.
    FinishSession(RegisteredUser);
  }
  RefreshSeniorMenu();
  return Done(true);
}

bool BrowseCommand(std::uint8_t code, const char* text, std::int32_t length) {
  if (code == pcEnter) return BrowseEnter(text, length);
  if (code == pcEscape) return BrowseEscape();
  return Done(false);
}

bool DocumentCommand(std::uint8_t code, const char*, std::int32_t length) {
  switch (code) {
    case pcEnter:
      if (MenuOperation == moAnnulCheck) {
        if (!SourceCheck || !OpenDocument(moAnnulCheck)) return Done(false);
        // Annulling a check takes its lines together, with no quantity step. If nothing comes
        // over, the mode stays and no refund begins.
        FillReturnFromSource(ReturnDocument.get(), *SourceCheck);
        if (ReturnDocument->Items.empty()) return Done(false);
        ToRefund("режим возврата оплаты... (нажмите \"ENTER\")");
        return Done(true);
      }
      if (length > 0) return Done(false);
      return TakeSourceLine();
    case pcPayment:
      // The refund needs at least one position; F10 on an empty document does nothing.
      if (!ReturnDocument || ReturnDocument->Items.empty()) return Done(false);
      ToRefund("режим возврата оплаты...");
      return Done(true);
    case pcEscape:
      SetWorkMode(cmBrowse);
      if (ReturnDocument) {
        // What this document took from the source check goes back to it.
        while (RemoveLastReturnPayment(ReturnDocument.get())) {
        }
        ClearReturnPositions(ReturnDocument.get());
      }
      FreeReturnCheck(ReturnDocument);
      FreeReturnWindow();
      ReturnLineSource = nullptr;
      SourcePayment = nullptr;
      return Done(true);
    default: return Done(false);
  }
}

bool LineQuantityCommand(std::uint8_t code, const char* text, std::int32_t length) {
  switch (code) {
    case pcQuantity: {
      ReturnLine.Quantity = number(text, length);
      const bool negative = ReturnLine.Quantity < 0;
      const bool above = !negative && ReturnLine.Quantity > ReturnLineRemaining;
      if (negative) Notice("Недопустимое количество!");
      if (above) Notice("Количество превышает масимально допустимое!");
      // A wrong quantity is replaced by the maximum and not by the previous value: with 3
      // remaining, 5 becomes 3. The command reports False, but the line now holds 3 and the next
      // Enter would add it.
      if (negative || above) ReturnLine.Quantity = ReturnLineRemaining;
      // Has to follow the correction above, so that the sum belongs to the quantity finally kept.
      if (ReturnLineSource) ProrateReturnPosition(*ReturnLineSource, ReturnLine);
      ShowLineQuantity();
      return Done(!negative && !above);
    }
    case pcEnter:
      // Digits must be confirmed as a quantity first; Enter with text still in the entry adds
      // nothing. The notice appears only when no valid quantity has been set yet.
      if (length == 0 && ReturnLine.Quantity > 0) {
        // Added before the fields are cleared, because clearing empties ReturnLine and nulls its
        // source. A refusal leaves both in place for another attempt.
        if (!AddReturnPosition(ReturnDocument.get(), ReturnLine, ReturnLineSource)) return Done(false);
        ClearLineFields();
        WindowPrompt("НАЖМИТЕ F10, И \"ENTER\"");
        FocusMenu();
        SetWorkMode(cmDocument);
        return Done(true);
      }
      if (ReturnLine.Quantity <= 0) Notice("Введите допустимое количество!");
      return Done(false);
    case pcEscape:
      ClearLineFields();
      WindowPrompt("НАЖМИТЕ F10, И \"ENTER\"");
      FocusMenu();
      SetWorkMode(cmDocument);
      return Done(true);
    default: return Done(false);
  }
}

bool ConfirmDocumentCommand(std::uint8_t code, const char*, std::int32_t) {
  if (code == pcEscape) {
    ToRefund("режим возврата оплаты...");
    return Done(true);
  }
  if (code != pcEnter) return Done(false);
  // Set before anything can fail, so each early exit below leaves the cashier in the document and
  // not at the question.
  SetWorkMode(cmDocument);
  if (!ReturnDocument) return Done(false);
  // The source check is held and checked against its file before the
  // register takes anything: a check another desk took back from meanwhile
  // stops the document here.
  if (SourceCheck && !LockSourceCheck(SourceCheck.get())) return Done(false);
  CloseReturnCheck(ReturnDocument);
  switch (ReturnDocument->Status) {
    case rcOpen:
      // The document is still open, so it is kept for another attempt. The source check is
      // released meanwhile and will be locked again by the next confirmation.
      if (SourceCheck) UnlockSourceCheck(SourceCheck.get());
      WindowPrompt("Неудача при попытке завершения чека!");
      return Done(true);
    case rcCompleted:
    case rcNotArchived:
    case rcNotReconciled:
      // The register took the document: its file has to say so.
      WriteBack();
      break;
    default:
      // Nothing is written to the source check for these statuses; only the hold on it is given up
      // before the document ends.
      if (SourceCheck) UnlockSourceCheck(SourceCheck.get());
      break;
  }
  EndDocument();
  return Done(true);
}

bool RefundCommand(std::uint8_t code, const char* text, std::int32_t length) {
  switch (code) {
    case pcEnter:
      if (!ReturnDocument) return Done(false);
      return CashRefund(text, length);
    case pcCardReader:
      if (!ReturnDocument) return Done(false);
      return CardRefund(text, length);
    case pcEscape:
      // Each Escape takes back one payment. With none left, a return is given up altogether, while
      // an annulment goes back to its document.
      if (ReturnDocument && !ReturnDocument->Payments.empty()) {
        RemoveLastReturnPayment(ReturnDocument.get());
      } else if (MenuOperation == moReturn) {
        EndDocument();
      } else {
        SetWorkMode(cmDocument);
      }
      return Done(true);
    default: return Done(false);
  }
}

bool ReturnItemCommand(std::uint8_t code, const char* text, std::int32_t length) {
  switch (code) {
    case pcEnter:
    case pcCode:
    case pcScanner: {
      if (!ReturnDocument) return Done(false);
      ReturnLine = TSaleItem{};
      ReturnLineSource = nullptr;
      // One whole unit in the fixed-point scale of quantities; this mode has no step for entering
      // another quantity.
      ReturnLine.Quantity = kCurrencyScale;
      if (length > 0 && LookupReturnItem(Text(text, length))) {
        ReturnLine.Department = StationSettings.Department;
        if (!AddReturnPosition(ReturnDocument.get(), ReturnLine)) return Done(false);
        // One item makes up the whole document: the mode goes straight to the refund, and Escape
        // there with no payments ends the return.
        ToRefund("режим возврата оплаты...");
        return Done(true);
      }
      // The failed item is wiped from ReturnLine and the window, but the document and the mode
      // stay, so another code can be tried.
      ClearLineFields();
      if (ReturnWindow) ReturnWindow->SetPromptLine(std::string());
      ShowNotice(Cp("Нет данных по товару!\r\n код : ") + std::string(Text(text, length)));
      ClearEntry();
      return Done(false);
    }
    case pcEscape:
      EndDocument();
      return Done(true);
    default: return Done(false);
  }
}

bool ReturnCardsCommand(std::uint8_t code, const char* text, std::int32_t length) {
  if (code == pcEscape) {
    // Back to the chosen check, its cards to be presented again next time.
    MenuPrompt(std::string());
    if (DiscontManager) DiscontManager->ResetCheck();
    SetWorkMode(cmBrowse);
    BrowseLevel = blLine;
    // The check is selected again by its numbers, with the browser put at its lines. Enter there
    // starts the card check anew.
    SelectSourceCheck(ViewedDesk, ViewedSession, ViewedCheck, MenuOperation);
    return Done(true);
  }
  if (code != pcCardReader && code != pcScanner) return Done(false);
  CommandDone = 1;
  bool marks = false;
  if (!DiscontManager || length <= 0 || !DiscontManager->ApplyCardData(text, length, marks)) {
    Notice("Введённая карта не является дисконтной");
    return true;
  }
  // Erasing counts the cards down and refuses repeats: of two cards the first leaves one to go,
  // and showing it again finds nothing to erase and is reported as not in the check.
  if (!SourceCardList || SourceCardList->erase(DiscontManager->CardCode) == 0) {
    Notice("Введённая карта не зарегистрирована в чеке");
    return true;
  }
  if (!SourceCardList->empty()) {
    MenuPrompt(CardsPrompt(SourceCardList->size()));
    return true;
  }
  MenuPrompt(std::string());
  // The window must exist before the Enter sent below, because TakeSourceLine fills it only when
  // it is there.
  WindowUp();
  SetWorkMode(cmDocument);
  // The selected line is taken at once, as its Enter would.
  SendPOSCommand(pcEnter, nullptr, 0);
  // Set again because the Enter just sent may have changed it; left at 0, the card's own command
  // would be repeated in the new mode.
  CommandDone = 1;
  return true;
}
