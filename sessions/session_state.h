// The station's copy of the current session header, and the one rule by which
// it and the history manager's header (the copy the session file receives at
// its next write) are kept in step.
//
// A blocked or emergency session (state 2, 3 or 4) stays so until the senior
// cashier unblocks it: a header copied over after an append, a slip or a
// reconciliation brings its counters and totals, never a lower state. The
// history manager raises its own header to the station's blocked state before
// it appends, so the file records the block with the next document, and writes
// the station's final state into the file before it renames it at closing.
// Only the unblock assigns a lower state, to both copies at once.
#pragma once

#include <cstdint>

#include "sessions/session_records.h"

struct TLongCheck;

// The station's session header; state 0 also means that no session is in memory.
extern TSessionHeader SessionHeader;
// The sale document in work; made by ResetLongCheck, freed at shut-down.
extern TLongCheck* CurrentLongCheck;

// The state a header ends with when a header of state incoming is copied over
// one of state kept: incoming, except that a blocked or emergency kept state
// is never lowered.
constexpr std::int32_t MergedSessionState(std::int32_t kept, std::int32_t incoming) {
  return kept >= ssBlocked && incoming < kept ? kept : incoming;
}

// destination := source, keeping destination's state by MergedSessionState.
void CopySessionHeader(TSessionHeader& destination, const TSessionHeader& source);
