/*
 * Defines the shared session globals and the header copy that preserves a blocked state.
 */
#include "sessions/session_state.h"

TSessionHeader SessionHeader{};
TLongCheck* CurrentLongCheck = nullptr;

void CopySessionHeader(TSessionHeader& destination, const TSessionHeader& source) {
  if (&destination == &source) return;
  // Computed first, because the assignment overwrites the kept state.
  const std::int32_t state = MergedSessionState(destination.State, source.State);
  destination = source;
  destination.State = state;
}
