/*
 * Defines the global hook pointer, null until a tape sets it.
 */
#include "sessions/return_tape_hooks.h"

TReturnTapeHooks* ReturnTapeHooks = nullptr;
