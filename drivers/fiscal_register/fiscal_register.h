// The station's emulated fiscal register (fiscal_register.so, device name
// "FiscalRegister"), a mandatory device.
//
// It keeps the register's serial, Z counter, document counter, check counter,
// sales total and open session in the state file of its settings, so that it
// survives restarts as a real register does, and prints every fiscal check,
// report and slip as Windows-1251 text to the tape file of its settings.
//
// Counters:
//  - the sales total grows only when a sale check completes, by its lines'
//    sums less its discount, and returns to 0 with the Z report;
//  - a check completes when its payments reach its total (lines less the
//    discount); only a cash payment may pay more, the rest is change; a
//    return or annulment completes when its refunds reach its total;
//  - the document counter grows by one for the session opening, each
//    completed sale check, return and annulment, each cancelled check, cash
//    in, cash out, X report, slip and Z report; registering a cashier does
//    not count;
//  - the check counter grows by one per completed or cancelled sale check;
//  - the Z counter grows with the session close that carries the session
//    header; the close without data sent before every opening does nothing.
// A status request that arrives all zero is a plain read; any other is
// compared field by field with the register's values.
//
// Sale lines: a goods line adds its sum; a client line (tag 0, code 0,
// quantity 1) is printed and adds nothing; a cancelling line (negative
// quantity and sum) is taken before the first payment while an earlier line
// of its code has that much left. The cancel command cancels the check in
// progress of any kind and is refused when none is open.
//
// For tests the settings can make it refuse one command after it took it a
// given number of times (once, or from then on), answer every comparison
// with given mismatch bits, report its sales total one kopeck low (compared
// so), or report it moved by a skew that the comparison leaves out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr std::uint32_t kFiscalRegisterSettingsVersion = 1;

#pragma pack(push, 1)
// The settings block (560 bytes).
struct TFiscalRegisterSettings {
  std::uint32_t Version;      // 1
  char StatePath[256];        // native path (UTF-8); relative: beside the driver
  char TapePath[256];         // native path (UTF-8); relative: beside the driver
  char Serial[20];            // serial of a register whose state file does not exist yet
  std::int32_t RefuseCommand; // device command code refused; 0 = none
  std::uint8_t RefuseEveryTime;   // 0: only the first time after the settings were given
  std::uint8_t SalesTotalShort;   // 1: report the sales total one kopeck low
  std::uint8_t Reserved1[2];
  std::uint32_t MismatchBits; // non-zero: the answer to every comparison
  std::uint32_t RefuseAfter;  // the refused command is first taken this many times
  std::int64_t SalesTotalSkew; // fixed-point, added to the sales total reported, not to the one compared
};
#pragma pack(pop)
static_assert(sizeof(TFiscalRegisterSettings) == 560);
static_assert(offsetof(TFiscalRegisterSettings, TapePath) == 260);
static_assert(offsetof(TFiscalRegisterSettings, Serial) == 516);
static_assert(offsetof(TFiscalRegisterSettings, RefuseCommand) == 536);
static_assert(offsetof(TFiscalRegisterSettings, RefuseEveryTime) == 540);
static_assert(offsetof(TFiscalRegisterSettings, SalesTotalShort) == 541);
static_assert(offsetof(TFiscalRegisterSettings, MismatchBits) == 544);
static_assert(offsetof(TFiscalRegisterSettings, RefuseAfter) == 548);
static_assert(offsetof(TFiscalRegisterSettings, SalesTotalSkew) == 552);

// The settings of a newly installed register.
inline TFiscalRegisterSettings DefaultFiscalRegisterSettings() {
  TFiscalRegisterSettings s{};
  s.Version = kFiscalRegisterSettingsVersion;
  std::strcpy(s.StatePath, "fiscal_register.state");
  std::strcpy(s.TapePath, "fiscal_tape.txt");
  std::strcpy(s.Serial, "EMU0000001");
  return s;
}
