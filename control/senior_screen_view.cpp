/*
 * Holds the shared senior screen pointer, null until one is installed.
 */
#include "control/senior_screen_view.h"

TSeniorScreenView* SeniorScreenView = nullptr;
