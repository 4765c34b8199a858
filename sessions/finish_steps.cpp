#include "sessions/finish_steps.h"

TGoodsCheckHook GoodsCheckHook = nullptr;
TDuplicateSlipHook DuplicateSlipHook = nullptr;
