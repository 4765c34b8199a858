// A return or annulment document as the session file's return document sees
// it: pointers into the document's lists, nothing copied. Valid while the
// document lives unchanged.
#pragma once

#include "sessions/history_manager.h"
#include "sessions/return_check.h"

// Kind, Total, FirstRegistration, the source desk, session and check,
// Confirmed, the lines and the refunds; no client block.
TReturnDocumentSource ReturnDocumentSource(const TReturnCheck& doc);
