// Running the GUI thread's event loop from a test.
#pragma once

#include <functional>

// Runs the loop until done() holds; false when it still does not after ms.
bool SpinUntil(const std::function<bool()>& done, int ms = 10000);
// Starts a real event loop and leaves it once the events queued so far ran.
void RunEventLoopOnce();
