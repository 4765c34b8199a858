// The emulated card terminal behind the driver's exports: its operations,
// the commands it answers, and the failures its settings ask for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/card_terminal/card_terminal.h"
#include "drivers/card_terminal/terminal_operations.h"
#include "sessions/sale_records.h"

class TEmulatedTerminal {
 public:
  // Takes the settings (null: keeps the ones it has) and loads the state
  // file, or starts an empty one. False when offline, when the state file
  // is broken (it is left as it is) or cannot be written.
  bool Open(const TCardTerminalSettings* settings);
  void Close() { open_ = false; }
  bool IsOpen() const { return open_; }
  // One device command; False when the terminal declines it (nothing changed then).
  bool Execute(int command, const void* data, std::int32_t size);

 private:
  bool Approve(const void* data, std::int32_t size);
  bool Available(const void* data, std::int32_t size) const;
  bool RefundOrCancel(const void* data, std::int32_t size);
  bool Cancel(const TPayment& payment);
  bool Refund(const TPayment& source, const TPayment& refund);
  // Keeps the operations with one more (or one changed): False, and the
  // operations as they were, when the state file refused it.
  bool Keep(std::vector<TTerminalOperation> next);

  bool open_ = false;
  TCardTerminalSettings settings_ = DefaultCardTerminalSettings();
  std::int32_t accepted_ = 0;  // commands accepted since the settings were given
  bool refused_ = false;       // the refusal of "that one command" has been given
  std::string statePath_;
  std::vector<TTerminalOperation> operations_;
};
