/*
 * Defines the shared start-screen pointer, null until a screen is installed.
 */
#include "control/start_view.h"

TStartView* StartView = nullptr;
