// The two printed documents a finished long check may get besides its fiscal
// checks: the goods check before its sale checks are closed, the duplicate
// slip after them. Start-up sets the steps; without one it is skipped. The
// steps and their hooks live with the documents they print.
#pragma once

#include "sessions/duplicate_slip.h"
#include "sessions/goods_check.h"
