/*
 * Defines the shared screen pointer, null at start, so callers test it.
 */
#include "control/cashier_screen_view.h"

TCashierScreenView* CashierScreenView = nullptr;
