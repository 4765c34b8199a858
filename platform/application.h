// The terminate request of the program: ends the message loop once the
// message being handled is done. A request made before the loop starts
// stops it from starting.
#pragma once

void RequestTerminate();
bool TerminateRequested();
// Clears the request (tests, and a new run of the loop).
void ResetTerminateRequest();

// Makes the running application's loop end only on a terminate request or
// when the program ends it itself: a box closed while no other window is
// shown does not end it (call once the application object exists).
void KeepLoopWithoutWindows();
