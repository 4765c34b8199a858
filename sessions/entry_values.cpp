/*
 * Holds the sale line and the payment being entered and keeps the devices and the cashier screen
 * in step with them. A setter with a check flag runs the limit check first, then stores the value,
 * sends it and updates its label, so a refused value changes nothing. The document helpers further
 * down do the same for a long check's due, balance and active check, and tell the tape through its
 * hooks. Device commands from here pass through SendDevices, which prefers the replaceable sender.
 * The screen, tape hooks and device manager may each be null.
 */
#include "sessions/entry_values.h"

#include <algorithm>
#include <cstring>

#include "station/notice.h"
#include "platform/text.h"
#include "sessions/cashier_view.h"
#include "sessions/check_tape_hooks.h"
#include "sessions/long_check.h"
#include "sessions/session_state.h"
#include "sessions/tape_list_view.h"
#include "station/discont_manager.h"
#include "station/device_manager.h"
#include "station/station_state.h"
#include "station/firm_settings.h"
#include "station/station_settings.h"
#include "station/text_format.h"

// The tag is set once here; ClearEntry resets the entered fields one by one and leaves the tag in
// place.
TSaleItem CurrentSaleLine = [] {
  TSaleItem item{};
  item.Tag = kSaleItemTag;
  return item;
}();

TPayment CurrentPayment = [] {
  TPayment p{};
  p.Tag = kPaymentTag;
  return p;
}();

TCashierView* CashierView = nullptr;
TEntryDeviceSender EntryDeviceSender;

namespace {

// Without a sender and without a device manager the result is False. The code is narrowed to one
// byte only on the way to the device manager.
bool SendDevices(std::int32_t code, const void* data, std::uint32_t size) {
  if (EntryDeviceSender) return EntryDeviceSender(code, data, size);
  return DeviceManager && DeviceManager->SendCommand(static_cast<std::uint8_t>(code), data, static_cast<std::int32_t>(size));
}

// The refusals of the limit checks go to the notice box.
void ShowEntryNotice(const char* utf8) { ShowNotice(Cp(utf8)); }

bool Refuse(const char* utf8) {
  ShowEntryNotice(utf8);
  return false;
}

void Label(TCashierLabel label, const std::string& text) {
  if (CashierView) CashierView->SetLabelText(label, text);
}
void LabelVisible(TCashierLabel label, bool visible) {
  if (CashierView) CashierView->SetLabelVisible(label, visible);
}
void PanelVisible(TCashierPanel panel, bool visible) {
  if (CashierView) CashierView->SetPanelVisible(panel, visible);
}

// A value is whole when rounding leaves it unchanged: 12.34 passes, 12.345 does not.
bool WholeKopecks(Currency v) { return RoundKopeckHalfUp(v) == v; }

struct TLimitTexts {
  const char* Negative;
  const char* TooLarge;
  const char* TooSmall;
  const char* Precision;
};

// Below 0, above the maximum, below the minimum, then the precision; a value
// of 0 passes at once unless zeroGoesOn.
bool CheckLimits(Currency value, Currency min, Currency max, bool zeroGoesOn, bool precisionOk, const TLimitTexts& t) {
  if (value < 0) return Refuse(t.Negative);
  // Leaving here skips the minimum as well, so a price of 0 passes even when the lowest allowed
  // price is above 0. Quantities ask to go on and are held to their minimum.
  if (value == 0 && !zeroGoesOn) return true;
  if (value > max) return Refuse(t.TooLarge);
  if (value < min) return Refuse(t.TooSmall);
  if (!precisionOk) return Refuse(t.Precision);
  return true;
}

const TLimitTexts kLineSumTexts = {
    "Ошибка суммы покупки - ввод игнорируется!",
    "Сумма покупки слишком велика - ввод игнорируется!",
    "Сумма покупки слишком мала - ввод игнорируется!",
    "В сумме покупки слишком много знаков после запятой - ввод игнорируется!",
};

// The devices receive the raw bytes of the Currency value. Their answer is dropped, so a setter's
// result tells only whether the limit check passed.
void SendValue(std::int32_t code, Currency value) { SendDevices(code, &value, sizeof value); }

}  // namespace

bool CheckQuantity(Currency value) {
  // With fractional quantities switched off the remainder by the scale must be 0: 2 passes, 1.5 is
  // refused.
  const bool precisionOk = StationSettings.FractionalQuantity != 0 || value % kCurrencyScale == 0;
  return CheckLimits(value, FirmSettings.MinQuantity, FirmSettings.MaxQuantity, true, precisionOk,
                     {"Ошибка ввода количества - ввод игнорируется!",
                      "Количество слишком велико - ввод игнорируется!",
                      "Количество слишком мало - ввод игнорируется!",
                      "Допустимо лишь целое количество - ввод игнорируется!"});
}

bool CheckPrice(Currency value) {
  return CheckLimits(value, FirmSettings.MinPrice, FirmSettings.MaxPrice, false, WholeKopecks(value),
                     {"Ошибка цены - ввод игнорируется!",
                      "Цена слишком велика - ввод игнорируется!",
                      "Цена слишком мала - ввод игнорируется!",
                      "В цене слишком много знаков после запятой - ввод игнорируется!"});
}

bool CheckLineSum(Currency value) {
  return CheckLimits(value, FirmSettings.MinLineSum, FirmSettings.MaxLineSum, false, WholeKopecks(value),
                     kLineSumTexts);
}

bool CheckPaymentAmount(Currency value) {
  return CheckLimits(value, FirmSettings.MinPayment, FirmSettings.MaxPayment, false, WholeKopecks(value),
                     {"Ошибка суммы оплаты - ввод игнорируется!",
                      "Сумма оплаты слишком велика - ввод игнорируется!",
                      "Сумма оплаты слишком мала - ввод игнорируется!",
                      "Слишком много знаков после запятой в сумме оплаты - ввод игнорируется!"});
}

// The raw product carries the currency scale twice; the divisor removes one scale and turns the
// rest into kopecks in the same single rounding. A price of 10.99 and a quantity of 0.333 give
// 3.65967, so 366 kopecks and a sum of 3.66. The caller's sum is written only when everything has
// passed.
bool CheckLineSumOf(Currency price, Currency quantity, Currency& sum) {
  const __int128 kopecks =
      DivRoundHalfUp(CurrencyProductRaw(price, quantity), static_cast<__int128>(kCurrencyScale) * kKopeck);
  const std::optional<Currency> value = FitCurrency(kopecks * kKopeck);
  // A product too big for Currency never reaches CheckLineSum, so its sign picks the notice here.
  if (!value) return Refuse(kopecks < 0 ? kLineSumTexts.Negative : kLineSumTexts.TooLarge);
  if (!CheckLineSum(*value)) return false;
  sum = *value;
  return true;
}

bool SetEntryQuantity(bool check, Currency value) {
  if (check && !CheckQuantity(value)) return false;
  CurrentSaleLine.Quantity = value;
  SendValue(dcEntryQuantity, value);
  if (value > 0) {
    // SetEntryName writes the item name to this same label, so a quantity set after the name
    // blanks it on the screen; the name in the record stays.
    Label(TCashierLabel::Label11, " ");
    Label(TCashierLabel::Label8, Format("%8.3f", {Fixed(value)}));
    LabelVisible(TCashierLabel::Label9, true);
    PanelVisible(TCashierPanel::Panel6, true);
  } else {
    Label(TCashierLabel::Label8, "");
    LabelVisible(TCashierLabel::Label9, false);
  }
  return true;
}

bool SetEntryPrice(bool check, Currency value) {
  if (check && !CheckPrice(value)) return false;
  CurrentSaleLine.Price = value;
  SendValue(dcEntryPrice, value);
  Label(TCashierLabel::Label10, value > 0 ? Format("%8.2f", {Fixed(value)}) : std::string());
  return true;
}

bool SetEntrySum(bool check, Currency value) {
  if (check && !CheckLineSum(value)) return false;
  CurrentSaleLine.Sum = value;
  SendValue(dcEntrySum, value);
  return true;
}

void SetEntryCode(std::int64_t value) { CurrentSaleLine.Code = value; }

void SetEntryCatalogValue(std::int64_t value) { CurrentSaleLine.CatalogValue = value; }

// An empty text is not the same as no text: it still takes the first branch and shows the panel.
// The screen gets at most 35 characters, while the devices get the whole text rather than the
// padded field.
void SetEntryName(std::optional<std::string_view> text) {
  if (text) {
    PutPadded(CurrentSaleLine.Name, *text);
    Label(TCashierLabel::Label11, std::string(text->substr(0, 35)));
    PanelVisible(TCashierPanel::Panel6, true);
    SendDevices(dcEntryName, text->data(), static_cast<std::uint32_t>(text->size()));
  } else {
    PutPadded(CurrentSaleLine.Name, "");
    Label(TCashierLabel::Label7, "");
    Label(TCashierLabel::Label11, "");
    SendDevices(dcEntryName, nullptr, 0);
  }
}

// The setters are called without their checks, because a minimum quantity above 0 would otherwise
// refuse the 0. Quantity, name, price and sum also send their cleared values to the devices; the
// fields below them are reset in the record alone.
void ClearEntry() {
  SetEntryQuantity(false, 0);
  SetEntryCatalogValue(0);
  SetEntryCode(0);
  SetEntryName(std::nullopt);
  SetEntryPrice(false, 0);
  SetEntrySum(false, 0);
  TSaleItem& s = CurrentSaleLine;
  s.Cancelled = s.DiscountPercent = s.DiscountedSum = s.FreePercent = 0;
  s.Authorizer = s.SchemeId = 0;
  std::memset(s.DiscountText, 0, sizeof s.DiscountText);
  std::memset(s.CardCode, 0, sizeof s.CardCode);
  std::memset(s.ClientName, 0, sizeof s.ClientName);
}

// The prompt is refreshed on every call, so ClearPayment updates it too.
void SetPaymentKind(std::int32_t kind, std::string_view cardData) {
  CurrentPayment.Kind = kind;
  PutField(CurrentPayment.CardData, cardData);
  ShowPaymentKindPrompt(CurrentPayment);
}

void SetPaymentAmount(Currency value) { CurrentPayment.Amount = value; }

void ClearPayment() {
  SetPaymentKind(pkNone, {});
  SetPaymentAmount(0);
  CurrentPayment.Applied = 0;
  std::memset(CurrentPayment.DocumentNumber, 0, sizeof CurrentPayment.DocumentNumber);
}

// Works on a line of its own, so the entry in progress is untouched. A text longer than the name
// field is cut, and a shorter one is followed by zero bytes, not spaces.
bool RegisterZeroLine(std::string_view text, Currency quantity) {
  TSaleItem line{};
  std::memcpy(line.Name, text.data(), std::min(text.size(), sizeof line.Name));
  line.Quantity = quantity;
  line.Department = StationSettings.Department;
  return SendDevices(dcRegisterItem, &line, sizeof line);
}

bool SendEntryCommand(std::int32_t code, const void* data, std::uint32_t size) {
  return SendDevices(code, data, size);
}

void SetDocumentDue(TLongCheck* longCheck, Currency value) {
  // An unchanged due ends here, which spares the devices and the tape a repeated command.
  if (!longCheck || longCheck->Due == value) return;
  longCheck->Due = value;
  SendValue(dcDocumentDue, value);
  if (CheckTapeHooks) CheckTapeHooks->ShowDocumentDue(*longCheck);
}

void SetDocumentBalance(TLongCheck* longCheck, Currency value) {
  if (!longCheck || longCheck->Balance == value) return;
  longCheck->Balance = value;
  if (CheckTapeHooks) CheckTapeHooks->ShowDocumentChange(*longCheck);
}

void SetCurrentLongCheck(TLongCheck* longCheck) {
  if (longCheck == CurrentLongCheck) return;
  // The pointer is replaced before the discount manager and the tape are called, so code reading
  // CurrentLongCheck during those calls sees the new document.
  CurrentLongCheck = longCheck;
  if (DiscontManager && (!longCheck || DiscontManager->AppliedCardCount() <= 0)) DiscontManager->ResetCheck();
  if (CheckTapeHooks) CheckTapeHooks->ShowLongCheck(longCheck);
}

void SetActiveSaleCheck(TLongCheck* longCheck, TSaleCheck* saleCheck) {
  if (!longCheck || longCheck->ActiveCheck == saleCheck) return;
  longCheck->ActiveCheck = saleCheck;
  if (CheckTapeHooks) CheckTapeHooks->RefreshTape(*longCheck);
}

void ShowPromptText(const std::string& text) { Label(TCashierLabel::Label7, text); }

void ShowPaymentKindPrompt(const TPayment& payment) {
  // The kind is tested before it is used as an index into the prompts; an invalid kind clears the
  // prompt line.
  ShowPromptText(ValidPaymentKind(payment.Kind) ? PaymentKindPrompts[payment.Kind] : std::string());
}

// Translates a tape row into a check and an item index. Row 0 is the document's heading and
// succeeds even when there is no current document, so the caller has to test longCheck. On a False
// result longCheck may already have been set, while saleCheck and lineIndex are untouched.
bool GetSelectedTapeLine(TLongCheck*& longCheck, TSaleCheck*& saleCheck, std::int32_t& lineIndex) {
  const int index = TapeListView ? TapeListView->Selection() : -1;
  if (index < 0) return false;
  longCheck = CurrentLongCheck;
  if (index == 0) {
    saleCheck = nullptr;
    lineIndex = -1;
    return true;
  }
  if (!longCheck || !longCheck->MainCheck) return false;
  TSaleCheck* chosen = longCheck->MainCheck.get();
  // The last check that starts at or before the row is the one chosen, which needs the further
  // checks in rising order of FirstLine.
  for (const TSaleCheckPtr& further : longCheck->FurtherChecks) {
    if (further->FirstLine > index) break;
    chosen = further.get();
  }
  // FirstLine is the row of the check's heading, so its items start one row later. For a check
  // with FirstLine 6 and three items, row 7 gives 0 and row 9 gives 2; row 6 gives -1 and row 10
  // gives 3, and both are refused.
  const std::int32_t line = index - 1 - chosen->FirstLine;
  if (line < 0 || line >= static_cast<std::int32_t>(chosen->Items.size())) return false;
  saleCheck = chosen;
  lineIndex = line;
  return true;
}
