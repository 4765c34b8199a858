// The duplicate slip: the text that a document with a non-cash payment gets
// printed through the devices once all its sale checks are closed. The
// fiscal register counts it as a document, so the session header's document
// counter grows by one and the register is reconciled after it. Main thread
// only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sessions/finished_sale.h"

// Appends a copy of the text (Windows-1251) to the slip's lines; an empty
// text is an empty line, handed to the devices as a null entry.
void AddSlipLine(std::string_view text1251);
// The slip's lines as they stand (an empty line is empty); emptied once the
// slip has been handed to the devices.
std::size_t SlipLineCount();

// Prints the document's slip (device command 30) and reconciles the register
// after it. True when the slip was printed and the register then agreed;
// False after a refusal (notice, session blocked) or a failed reconciliation
// (blocked by it).
bool PrintDuplicateSlip(const TFinishedSale& sale);

// Whether the document has a payment other than cash.
bool HasNonCashPayment(const TFinishedSale& sale);
// The slip step of a document's finishing: a document with a non-cash
// payment gets its slip. True when none was needed or it went through.
bool DuplicateSlipStep(const TFinishedSale& sale);

// The step the finishing of a long check calls; start-up sets it to
// DuplicateSlipStep, null needs no slip.
using TDuplicateSlipHook = bool (*)(const TFinishedSale& sale);
extern TDuplicateSlipHook DuplicateSlipHook;

// The card number as the slip shows it: the card data up to the first "="
// (all of it without one), cut to 40 characters, every character but the
// last four as "*".
std::string SlipCardNumber(const TPayment& payment);

// The notice of a refused slip (Windows-1251).
std::string SlipRefusedNotice();
