// The sale line and the payment being entered, the limits every entered value
// must pass, and the helpers that register a text line and show the prompt.
//
// The setters store a value, tell the devices and update the entry line of
// the cashier screen. A limit check that refuses a value shows why in the
// notice box and leaves the entry as it was. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/currency.h"
#include "platform/pos_driver.h"
#include "sessions/sale_records.h"

struct TLongCheck;
struct TSaleCheck;

// The entry records; they live for the whole run.
extern TSaleItem CurrentSaleLine;
extern TPayment CurrentPayment;

// Limit checks against the firm settings; False (with a notice) refuses.
bool CheckQuantity(Currency value);
bool CheckPrice(Currency value);
bool CheckLineSum(Currency value);
bool CheckPaymentAmount(Currency value);
// The line sum of price x quantity, rounded half up to the kopeck, through
// CheckLineSum. The product is taken in 128 bits, so a product beyond any
// 64-bit value is refused as too large rather than wrapped.
bool CheckLineSumOf(Currency price, Currency quantity, Currency& sum);

// Sale line setters.
bool SetEntryQuantity(bool check, Currency value);
bool SetEntryPrice(bool check, Currency value);
bool SetEntrySum(bool check, Currency value);
void SetEntryCode(std::int64_t value);
void SetEntryCatalogValue(std::int64_t value);
// No text: the name is cleared.
void SetEntryName(std::optional<std::string_view> text);
void ClearEntry();

// Payment setters.
void SetPaymentKind(std::int32_t kind, std::string_view cardData);
void SetPaymentAmount(Currency value);
void ClearPayment();

// The sale document's helpers: each acts only when its value changes.
// The due goes to the devices (dcDocumentDue) and the tape; the balance to the tape.
void SetDocumentDue(TLongCheck* longCheck, Currency value);
void SetDocumentBalance(TLongCheck* longCheck, Currency value);
// CurrentLongCheck := longCheck; the discount manager's check is reset when
// there is none or no card is applied; the tape shows it.
void SetCurrentLongCheck(TLongCheck* longCheck);
// The check that takes items (or is being closed); null between documents.
void SetActiveSaleCheck(TLongCheck* longCheck, TSaleCheck* saleCheck);

// The check line of the cashier screen's selected tape line: the current
// document, and the sale check with the line's index, or no check and -1 for
// the document's heading. False without a selection and for a heading, total
// or payment line of a sale check.
bool GetSelectedTapeLine(TLongCheck*& longCheck, TSaleCheck*& saleCheck, std::int32_t& lineIndex);

// Registers a line that carries only a text and a quantity; the devices' result.
bool RegisterZeroLine(std::string_view text, Currency quantity);

// The prompt line of the cashier screen.
void ShowPromptText(const std::string& text);
// The prompt of the payment being entered.
void ShowPaymentKindPrompt(const TPayment& payment);

// Tests may catch the entry's device commands here; when it is empty they go
// to the device manager.
using TEntryDeviceSender = std::function<bool(std::int32_t code, const void* data, std::uint32_t size)>;
extern TEntryDeviceSender EntryDeviceSender;
// Sends a command of the entry or the sale document through that sender.
bool SendEntryCommand(std::int32_t code, const void* data, std::uint32_t size);
