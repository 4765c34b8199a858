// The emulated card terminal installed in a test's device manager, with its
// state file in the test's folder.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "drivers/card_terminal/card_terminal.h"
#include "platform/text.h"
#include "sessions/sale_records.h"
#include "station/device_manager.h"
#include "tests/support/probe_driver.h"
#include "tests/support/temp_folder.h"

// A card payment as the station hands it to the terminal.
inline TPayment CardPayment(std::int32_t kind, Currency amount, const char* cardData,
                            const char* documentNumber = "000123") {
  TPayment p{};
  p.Tag = kPaymentTag;
  p.Kind = kind;
  p.Amount = amount;
  PutField(p.CardData, cardData);
  PutField(p.DocumentNumber, documentNumber);
  PutField(p.BankCode, "      042");
  return p;
}

class TTerminalEmulator {
 public:
  TTerminalEmulator(TDeviceManager& manager, const TTempFolder& folder) : folder_(folder) {
    Device = manager.AddDevice(BuiltDriver("card_terminal"));
    if (!Device) {
      ADD_FAILURE() << "the card terminal does not load";
      return;
    }
    PutField(Settings().StatePath, folder.File("terminal.state"));
  }

  // The settings the device is opened with.
  TCardTerminalSettings& Settings() { return *reinterpret_cast<TCardTerminalSettings*>(Device->SettingsData()); }

  // The state file, and its lines split into words.
  std::string StateText() const { return folder_.Exists("terminal.state") ? folder_.Read("terminal.state") : ""; }
  std::vector<std::vector<std::string>> Operations() const {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(StateText());
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      lines.emplace_back();
      for (std::string w; words >> w;) lines.back().push_back(w);
    }
    return lines;
  }

  TDevice* Device = nullptr;

 private:
  const TTempFolder& folder_;
};
