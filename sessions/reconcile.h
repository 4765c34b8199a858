// Reconciliation of the session header with the fiscal register.
//
// The register's driver compares the station's copy of its counters with its
// own and answers with the bits of the fields that differ and its own values.
// A match refreshes the header from the register; a mismatch or a failing
// device blocks the session with a notice that lists the differing fields.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "sessions/register_status.h"
#include "sessions/session_records.h"

// Device command of the exchange.
constexpr std::uint8_t kReadRegisterStatusCommand = 22;

// How the devices took a status exchange.
enum class TRegisterReply {
  Failed,       // a mandatory device failed
  NotAnswered,  // no device carried the command out: the record is as it was sent
  Answered,
};

// Sends the record to the devices and lets them overwrite it.
TRegisterReply ExchangeRegisterStatus(TRegisterStatus& status);

// Compares header (the station's SessionHeader) with the register, letting the
// bits of mask count. tolerance, in: whether a station sales total exactly one
// kopeck above the register's passes; out: True when the result rests on that,
// False after a match, unchanged after a failure. True: the session goes on.
// False: the header's state is now 2 (blocked) and a notice was shown.
bool ReconcileWithRegister(TSessionHeader& header, std::uint32_t mask, bool& tolerance);

// The notices (Windows-1251).
std::string RegisterFailureNotice();
// The notice of a mismatch: the bits of mismatch that count and a line for each.
std::string RegisterMismatchNotice(const TSessionHeader& header, const TRegisterStatus& status, std::uint32_t mismatch);
