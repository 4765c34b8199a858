// The command window "POSWindow" and the execution of station commands.
//
// Every input reaches the cashier logic as a station command (code 0..63,
// an optional Windows-1251 text and its length) sent with SendPOSCommand to
// the hidden command window, whose procedure runs it on the GUI thread:
// refused by the mode in force, or dispatched again and again while the
// handler leaves CommandDone at 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/command_window.h"

// The command window; 0 while there is none. Read by senders on any thread.
extern std::atomic<TWindowHandle> POSWindowHandle;

// Cleared before the first dispatch of a command; a handler sets it to 1 when
// the command is finished, or leaves it 0 to have the same command run again
// in the mode it has just set.
extern std::uint8_t CommandDone;

// The dispatcher that runs one allowed station command in the mode in force.
using TProcessCommand = bool (*)(std::uint8_t code, const char* text, std::int32_t length);
extern TProcessCommand ProcessCommandHandler;

// Creates the command window (destroying an existing one first); True when it exists.
bool CreatePOSWindow(TModuleInstance instance);
void DestroyPOSWindow();

// Sends one station command and returns its result; False without a command
// window or when the command is refused. Callable from any thread, from a
// handler and from inside a modal loop (the command then runs nested).
bool SendPOSCommand(std::uint8_t code, const char* text, std::int32_t length);
// Queues one station command with a copy of its text, to run once the
// message loop takes it. False without a command window.
bool PostPOSCommand(std::uint8_t code, std::string_view text);

std::intptr_t POSWindowProc(TWindowHandle window, std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam);

// The refusal rules and the redo loop around the dispatcher.
bool ExecutePOSCommand(std::uint32_t code, const char* text, std::int32_t length);
