// A sale check as the session file's sale document sees it: pointers into
// the check's lists and its client block, nothing copied. Valid while the
// check lives unchanged.
#pragma once

#include "sessions/history_manager.h"
#include "sessions/sale_check.h"

// Due, Balance, the owner's StartTime and Closed, the lines, the client
// block and the payments; it takes a check number.
TSaleDocumentSource SaleDocumentSource(const TSaleCheck& check);
