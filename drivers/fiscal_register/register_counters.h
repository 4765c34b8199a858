// What the emulated fiscal register keeps across restarts, and its state file:
// Windows-1251 text lines "name=value", written whole into a new file that
// then replaces the old one, so a power cut leaves the old or the new state.
#pragma once

#include <cstdint>
#include <string>

#include "drivers/driver_kit/driver_kit.h"
#include "platform/currency.h"

struct TRegisterCounters {
  std::string Serial;
  std::int32_t ZCounter = 0;
  std::int32_t DocumentCounter = 0;
  std::int32_t CheckCounter = 0;
  Currency SalesTotal = 0;
  bool SessionOpen = false;
};

// Reads the state file; Broken when a value is missing or malformed.
TStateLoad LoadRegisterCounters(const std::string& path, TRegisterCounters& counters);

// Writes the state file; False when it could not be written whole.
bool SaveRegisterCounters(const std::string& path, const TRegisterCounters& counters);
