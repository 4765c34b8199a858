// What the emulated card terminal keeps across restarts, and its state file:
// one text line per operation, in the order done,
//   "Approval <digest> <kind> <amount> <last four> <state>"
//   "Refund <digest> <pair digest> <kind> <amount> <last four> <state>"
// with 64-digit lower-case SHA-256 digests, the amount with four decimals,
// "-" for a card number of four digits or fewer, and the state "done" or
// "cancelled". The file is written whole into a new file that then replaces
// the old one, so a power cut leaves the old or the new state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/driver_kit/driver_kit.h"
#include "platform/currency.h"

struct TTerminalOperation {
  enum class TKind { Approval, Refund };
  TKind Kind = TKind::Approval;
  std::string Digest;      // of the record that names it, Tag and Applied zeroed
  std::string PairDigest;  // a refund: of the source and the refund, tags zeroed
  std::int32_t PaymentKind = 0;
  Currency Amount = 0;
  std::string LastDigits;  // the card number's last four digits; empty when it has no more than four
  bool Cancelled = false;
};

// Reads the state file; Broken when a line is malformed.
TStateLoad LoadTerminalOperations(const std::string& path, std::vector<TTerminalOperation>& operations);

// Writes the state file; False when it could not be written whole.
bool SaveTerminalOperations(const std::string& path, const std::vector<TTerminalOperation>& operations);
