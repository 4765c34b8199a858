// The emulated fiscal register behind the driver's exports: its counters,
// the check in progress, the tape, and the failures its settings ask for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/fiscal_register/fiscal_register.h"
#include "drivers/fiscal_register/register_counters.h"
#include "platform/currency.h"
#include "sessions/sale_records.h"

class TEmulatedRegister {
 public:
  // Takes the settings (null: keeps the ones it has), loads the state file
  // or starts a new register in it, and opens the tape. False when the state
  // file is broken or a file cannot be written.
  bool Open(const TFiscalRegisterSettings* settings);
  void Close();
  bool IsOpen() const { return open_; }
  // One device command; False when the register refuses it (nothing changed then).
  bool Execute(int command, const void* data, std::int32_t size);

  const TRegisterCounters& Counters() const { return counters_; }

 private:
  enum class TCheckKind { None, Sale, Return, Annul };
  // What a sale line of a code still holds, for the lines that cancel it.
  struct TLineLeft {
    std::int64_t Code = 0;
    Currency Quantity = 0;
    Currency Sum = 0;
  };
  struct TCheck {
    TCheckKind Kind = TCheckKind::None;
    Currency Total = 0;     // the lines
    Currency Discount = 0;  // sale checks only
    Currency Paid = 0;
    std::vector<std::string> Lines;  // tape lines so far
    std::vector<TLineLeft> Left;     // sale checks only
  };

  bool RegisterLine(TCheckKind kind, const void* data, std::int32_t size);
  bool CancelLine(const TSaleItem& item);
  // The settings' refusal of this command now.
  bool Refuses(int command);
  bool RegisterDiscount(const void* data, std::int32_t size);
  bool RegisterPayment(TCheckKind kind, const void* data, std::int32_t size);
  bool CancelCheck();
  bool MoveCash(bool in, const void* data, std::int32_t size);
  bool ReadStatus(void* data, std::int32_t size);
  bool OpenSession(const void* data, std::int32_t size);
  bool CloseSession(const void* data, std::int32_t size);
  bool XReport();
  bool PrintSlip(const void* data, std::int32_t size);
  bool Cashier(bool registering, const void* data, std::int32_t size);

  // Makes next the register's counters, kept in the state file first, and
  // prints the document; False (nothing changed) when the state file
  // refused it, or when the tape did.
  bool Commit(const TRegisterCounters& next, const std::vector<std::string>& document);
  // Keeps next in the state file and makes it the register's counters.
  bool Count(const TRegisterCounters& next);
  bool PrintTape(const std::vector<std::string>& lines);
  std::vector<std::string> DocumentHead(const std::string& title, std::int32_t documentNumber) const;
  Currency Due() const { return check_.Total - check_.Discount; }
  // The sales total compared with the station's, and the one reported.
  Currency ComparedSalesTotal() const;
  Currency ReportedSalesTotal() const;
  bool Run(int command, const void* data, std::int32_t size);

  bool open_ = false;
  TFiscalRegisterSettings settings_ = DefaultFiscalRegisterSettings();
  bool refused_ = false;  // the refusal of "once" has been given
  std::uint32_t taken_ = 0;  // times the refused command was taken before its refusal
  std::string statePath_;
  std::string tapePath_;
  TRegisterCounters counters_;
  TCheck check_;
  std::string cashier_;
};
