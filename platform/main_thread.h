// Running work on the GUI thread from any thread.
#pragma once

#include <functional>

// Queues fn to run on the GUI thread's event loop (also inside nested modal loops).
void PostToMainThread(std::function<void()> fn);
// Queues fn to run on the GUI thread once ms milliseconds have passed.
void PostToMainThreadAfter(int ms, std::function<void()> fn);
// True on the GUI thread.
bool IsMainThread();
