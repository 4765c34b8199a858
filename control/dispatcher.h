// The dispatcher: runs one station command in the mode in force. The bank
// dialog takes its two keys first; then the handler of the mode decides,
// moving the station from mode to mode and calling the cashier operations,
// session control, the sale document and the entry setters. A handler sets
// CommandDone when the command is finished, or leaves it 0 to have the same
// command run again in the mode it has just set. Main thread only.
#pragma once

#include <cstdint>

bool ProcessCommand(std::uint8_t code, const char* text, std::int32_t length);

// Whether the senior menu runs the code in a session state: the codes of the
// session operations, cash in and out and the X1 report only where the
// menu's buttons for them are enabled.
bool SeniorMenuCodeAllowed(std::uint8_t code, std::int32_t sessionState, bool longCheckUnfinished);

// The Enter key press that follows a card read in the payment; it reaches the
// dispatcher through a keyboard driver once the running command returned.
// Tests may replace it.
using TKeyPressSynthesizer = void (*)();
extern TKeyPressSynthesizer SynthesizeEnterKey;
