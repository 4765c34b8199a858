// Work on a thread of its own, waited for with a deadline: for files on
// folders of other machines, which may be missing, slow or hung.
#pragma once

#include <functional>

// Runs work on a new thread and waits for it at most timeoutMs
// milliseconds. On the GUI thread the wait is a local event loop, so timers,
// paints and the command window's sends are served meanwhile; elsewhere the
// caller blocks. True when the work ended in time.
//
// A late work is left to its thread, which runs it to its end and frees it
// there: the work must own, or share, everything it touches, and close what
// it opened itself. Its results reach nobody.
bool RunWithDeadline(std::function<void()> work, int timeoutMs);

// Runs work on a new thread without waiting for it, under the same rules.
void RunDetached(std::function<void()> work);

// Works started by RunWithDeadline or RunDetached that have not ended yet (late ones included).
int RunningDeadlineWorks();
