// The status record exchanged with the fiscal register's driver: the station
// hands over its copy of the register's counters, the driver answers with the
// register's own values and the bits of the fields that differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/currency.h"

constexpr std::uint32_t kRegisterStatusSize = 88;
// Characters of a register serial that the station keeps and compares.
constexpr std::size_t kRegisterSerialChars = 16;

// Bits of TRegisterStatus.Mismatch; the driver may set others, which count for nothing.
enum : std::uint32_t {
  rmSerial = 0x01,
  rmZCounter = 0x08,
  rmSalesTotal = 0x10,
  rmDocumentCounter = 0x20,
};
constexpr std::uint32_t rmAll = rmSerial | rmZCounter | rmSalesTotal | rmDocumentCounter;  // 0x39

// The fields a caller lets count.
// Opening and closing a sale check, the duplicate slip.
constexpr std::uint32_t kCheckReconcileMask = rmAll;  // 0x39
// Cancelling a sale check, return and annulment documents, registering a
// cashier: the register's document counter is taken over, not compared.
constexpr std::uint32_t kTotalsReconcileMask = rmSerial | rmZCounter | rmSalesTotal;  // 0x19

#pragma pack(push, 1)
struct TRegisterStatus {
  std::uint32_t Mismatch;  // in: 0; out: bits of the differing fields
  char Serial[44];         // NUL-terminated; the station sends at most 16 characters
  std::int32_t ZCounter;
  std::uint8_t Reserved1[4];
  Currency SalesTotal;
  std::int32_t DocumentCounter;
  std::int32_t CheckCounter;  // in: 0; out: number of the register's last fiscal check
  std::uint8_t Reserved2[16];
};
#pragma pack(pop)

static_assert(sizeof(TRegisterStatus) == kRegisterStatusSize);
static_assert(offsetof(TRegisterStatus, Mismatch) == 0);
static_assert(offsetof(TRegisterStatus, Serial) == 4);
static_assert(offsetof(TRegisterStatus, ZCounter) == 48);
static_assert(offsetof(TRegisterStatus, SalesTotal) == 56);
static_assert(offsetof(TRegisterStatus, DocumentCounter) == 64);
static_assert(offsetof(TRegisterStatus, CheckCounter) == 68);

// A serial as the station keeps it: the text of the field, at most 16 characters.
std::string RegisterSerialText(const char* field, std::size_t size);
template <std::size_t N>
inline std::string RegisterSerialText(const char (&field)[N]) {
  return RegisterSerialText(field, N);
}
// Writes at most 16 characters of a serial into a field, NUL-terminated, the rest zeroed.
void PutRegisterSerial(char* field, std::size_t size, const std::string& serial);
template <std::size_t N>
inline void PutRegisterSerial(char (&field)[N], const std::string& serial) {
  PutRegisterSerial(field, N, serial);
}
