// The cashier's operations: starting a sale, a scanned or typed code taken as
// a discount card or an item, a card from the card reader, the Delete key by
// the cancel mode (with a senior cashier's authorization where it asks for
// one), a line's discount, the free discount (with an authorization when the
// cashier lacks the right), cash into and out of the drawer and the X1
// report. Each tells the devices and the monitoring journal and sets the
// command mode itself; each says through CommandDone whether the command is
// done. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/currency.h"

struct TLongCheck;
struct TSaleCheck;
struct TSessionHeader;

// The tape selection taken by the Delete, line-discount and free-discount keys.
extern TLongCheck* SelectedCheck;
extern TSaleCheck* SelectedSection;
extern std::int32_t SelectedLine;  // -1: the document's heading

// The actions waiting for an authorization; null when none waits.
using TPendingAction = bool (*)();
extern TPendingAction PendingSeniorAction;
extern TPendingAction PendingDiscountAction;
extern Currency FreeDiscountBase;

// The cashier leaves for the start screen: unregistered, the cashier screen
// hidden, the modes popped down to 0 (mode 0 stays), the start screen shown.
void LogoutCashierToStart();

// The mode a handler or an operation goes on in: set at once, or, while a
// notice is up, put beneath the notices so that acknowledging them leads there.
void SetWorkMode(std::int32_t mode);

bool StartSale(TSessionHeader& header, TLongCheck*& longCheck);
bool EnterCode(const char* text, std::int32_t length);
bool SellItem(const char* text, std::int32_t length);
bool PresentDiscountCard(const char* text, std::int32_t length);
bool CashIn(const char* text, std::int32_t length);
bool CashOut(const char* text, std::int32_t length);
bool TakeXReport();
bool DeleteSelected();
void RequestSeniorAuthorization(TPendingAction action);
bool CancelSelectedCheck();
bool CancelSelectedLine();
bool ShowLineDiscount();
bool StartFreeDiscount();
void RequestDiscountAuthorization(TPendingAction action);
bool AskFreeDiscountSum();
void ApplyFreeDiscount(const char* text, std::int32_t length);

// The text read as a decimal number ("." as the separator) in fixed-point
// form, rounded to the nearest unit. A text that is no number reads as -1,
// so -10000; a value whose fixed-point form does not fit is -1.
Currency number(const char* text, std::int32_t length);

// 100 x amount / base to four decimals, half up, in 128 bits; base above 0.
Currency PercentOf(Currency amount, Currency base);

// The journal's value line of a label and its value.
std::string JournalValueLine(const std::string& label1251, const std::string& value, std::size_t width);
