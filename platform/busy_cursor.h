// The hourglass cursor shown while the station waits on its devices.
#pragma once

// Shows the hourglass over the whole program until the matching PopBusyCursor;
// pairs nest, and the cursor in force before the first is restored by the last.
void PushBusyCursor();
void PopBusyCursor();
// True while the hourglass is shown by PushBusyCursor.
bool BusyCursorShown();

// Shows the hourglass for the life of the scope.
class TBusyCursorScope {
 public:
  TBusyCursorScope() { PushBusyCursor(); }
  ~TBusyCursorScope() { PopBusyCursor(); }
  TBusyCursorScope(const TBusyCursorScope&) = delete;
  TBusyCursorScope& operator=(const TBusyCursorScope&) = delete;
};
