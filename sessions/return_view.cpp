/*
 * Defines the global view pointer, null until a return window sets it.
 */
#include "sessions/return_view.h"

TReturnView* ReturnView = nullptr;
