// The emulated fiscal register installed in a test's device manager, with its
// state file and tape in the test's folder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "drivers/fiscal_register/fiscal_register.h"
#include "platform/text.h"
#include "sessions/sale_records.h"
#include "station/device_manager.h"
#include "tests/support/probe_driver.h"
#include "tests/support/temp_folder.h"

// A registered item line and payment as the station hands them to the register.
inline TSaleItem RegisterLine(const char* nameUtf8, Currency price, Currency quantity, Currency sum,
                              Currency discounted) {
  TSaleItem it{};
  it.Tag = kSaleItemTag;
  PutPadded(it.Name, Cp(nameUtf8));
  it.Price = price;
  it.Quantity = quantity;
  it.Sum = sum;
  it.DiscountedSum = discounted;
  return it;
}

inline TPayment RegisterPayment(std::int32_t kind, Currency amount) {
  TPayment p{};
  p.Tag = kPaymentTag;
  p.Kind = kind;
  p.Amount = amount;
  return p;
}

// The register's values as its state file keeps them.
struct TEmulatorState {
  std::string Serial = "EMU0000001";
  int ZCounter = 0;
  int DocumentCounter = 0;
  int CheckCounter = 0;
  std::string SalesTotal = "0.0000";
  int SessionOpen = 0;
};

class TRegisterEmulator {
 public:
  TRegisterEmulator(TDeviceManager& manager, const TTempFolder& folder) : folder_(folder) {
    Device = manager.AddDevice(BuiltDriver("fiscal_register"));
    if (!Device) {
      ADD_FAILURE() << "the fiscal register does not load";
      return;
    }
    PutField(Settings().StatePath, folder.File("register.state"));
    PutField(Settings().TapePath, folder.File("tape.txt"));
  }

  // The settings the device is opened with.
  TFiscalRegisterSettings& Settings() { return *reinterpret_cast<TFiscalRegisterSettings*>(Device->SettingsData()); }

  // Writes the state file, as a register that has worked for a while would have it.
  void WriteState(const TEmulatorState& s) const {
    std::ostringstream t;
    t << "Serial=" << s.Serial << "\r\nZCounter=" << s.ZCounter << "\r\nDocumentCounter=" << s.DocumentCounter
      << "\r\nCheckCounter=" << s.CheckCounter << "\r\nSalesTotal=" << s.SalesTotal
      << "\r\nSessionOpen=" << s.SessionOpen << "\r\n";
    folder_.Write("register.state", t.str());
  }

  // The state file's values.
  std::map<std::string, std::string> State() const {
    std::map<std::string, std::string> values;
    std::istringstream in(folder_.Read("register.state"));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto eq = line.find('=');
      if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
  }
  int Counter(const std::string& name) const { return std::stoi(State().at(name)); }

  // The tape in UTF-8.
  std::string Tape() const { return folder_.Exists("tape.txt") ? Cp1251ToUtf8(folder_.Read("tape.txt")) : ""; }

  TDevice* Device = nullptr;

 private:
  const TTempFolder& folder_;
};
