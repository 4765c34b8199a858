// Closing a sale check on the fiscal register: its lines, client lines,
// discount and payments are registered, the register's counters reconciled
// with SessionHeader, the check appended to the session file and its copy
// sent to the monitoring journal; or cancelling it on the register and in the
// session file. Every failure on the way blocks the session and returns
// False, so a long check stops at its first failing sale check. Main thread
// only.
#pragma once

#include <string>
#include <vector>

#include "sessions/sale_check.h"
#include "sessions/session_records.h"

// Registers, reconciles, archives and closes the check. When the register's
// sales total after the check is not the expected one although it reports no
// difference, the file first gets the check voided and annulled, the check
// takes the number after them, and the session is blocked once the check is
// archived.
bool CloseSaleCheck(TSaleCheck* check);
// Cancels the check on the register (when its first line reached it) and in
// the session file; removePayments removes its payments first. True with
// nothing done for a check not begun, already cancelled or without lines;
// False for a check being closed or closed.
bool CancelSaleCheck(TSaleCheck* check, bool removePayments);
// The check of a blocked session that is continued: nothing to confirm.
bool ConfirmRecoveredCheck(TSaleCheck* check);

// Makes the discounted sums of the lines with a quantity add up to Due, a
// kopeck at a time, largest lines first.
void SpreadRounding(TSaleCheck& check);
// The text copy of a registered check as the journal gets it: the title, the
// lines with the total, the payments and the change when not 0; header gives
// the register serial.
std::vector<std::string> CheckCopyText(const std::string& title, const std::vector<const TSaleItem*>& items,
                                       Currency total, const std::vector<const TPayment*>& payments, Currency balance,
                                       const TSessionHeader& header);
// The text copy of the sale check as the journal gets it.
std::vector<std::string> SaleCheckCopy(const TSaleCheck& check, const TSessionHeader& header);
