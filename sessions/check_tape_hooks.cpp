/*
 * Defines the shared hook pointer, null until a tape sets it.
 */
#include "sessions/check_tape_hooks.h"

TCheckTapeHooks* CheckTapeHooks = nullptr;
