// The terminate request of the program: ends the message loop once the
// message being handled is done. A request made before the loop starts
// stops it from starting.
#pragma once

void RequestTerminate();
bool TerminateRequested();
// Clears the request (tests, and a new run of the loop).
void ResetTerminateRequest();
