// The two printed documents a finished long check may get besides its fiscal
// checks: the goods check before its sale checks are closed, the duplicate
// slip after them. Start-up sets the steps; without one it is skipped.
#pragma once

#include "sessions/finished_sale.h"

// The goods check; it looks at the firm settings itself.
using TGoodsCheckHook = void (*)(const TFinishedSale& sale);
extern TGoodsCheckHook GoodsCheckHook;

// The duplicate slip of a document with a non-cash payment: True when it
// went through (or none was needed).
using TDuplicateSlipHook = bool (*)(const TFinishedSale& sale);
extern TDuplicateSlipHook DuplicateSlipHook;
