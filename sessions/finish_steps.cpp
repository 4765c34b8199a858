#include "sessions/finish_steps.h"

// The hooks are defined beside their steps (goods_check.cpp, duplicate_slip.cpp).
