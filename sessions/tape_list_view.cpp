/*
 * Gives the shared tape pointer its storage and null start value.
 */
#include "sessions/tape_list_view.h"

TTapeListView* TapeListView = nullptr;
