/*
 * Gives the sale screen's payment hook its storage and null start.
 */
#include "sessions/cashier_view.h"

TNothingPaidProc DocumentNothingPaid = nullptr;
