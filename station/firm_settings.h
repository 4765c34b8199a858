// The firm settings record: the one record of POS.ini.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/currency.h"

#pragma pack(push, 1)
struct TFirmSettings {
  std::uint8_t Reserved[16];  // kept as read and written back unchanged
  char FirmName[40];          // space-padded, no terminator
  char FirmAddress[80];       // space-padded
  Currency MinQuantity;
  Currency MaxQuantity;
  Currency MinPrice;
  Currency MaxPrice;
  Currency MinLineSum;
  Currency MaxLineSum;
  Currency MinPayment;
  Currency MaxPayment;
  char WeightPrefixes[14];      // five two-character prefixes separated by commas
  std::uint8_t LengthFlags[12];  // byte i = 1: barcodes of 13 - i digits accepted
  std::uint8_t CancelMode;       // 1 allowed, 2 with the senior cashier, 3 forbidden
  std::uint8_t CutLeadingZeros;
  std::uint8_t PrintGoodsCheck;
  char LogoPath[80];  // space-padded
  std::uint8_t Reserved2[3];
};
#pragma pack(pop)

static_assert(sizeof(TFirmSettings) == 312);
static_assert(offsetof(TFirmSettings, FirmName) == 16);
static_assert(offsetof(TFirmSettings, FirmAddress) == 56);
static_assert(offsetof(TFirmSettings, MinQuantity) == 136);
static_assert(offsetof(TFirmSettings, MaxPayment) == 192);
static_assert(offsetof(TFirmSettings, WeightPrefixes) == 200);
static_assert(offsetof(TFirmSettings, LengthFlags) == 214);
static_assert(offsetof(TFirmSettings, CancelMode) == 226);
static_assert(offsetof(TFirmSettings, PrintGoodsCheck) == 228);
static_assert(offsetof(TFirmSettings, LogoPath) == 229);
static_assert(offsetof(TFirmSettings, Reserved2) == 309);

// The firm settings that hold while POS.ini cannot be read.
TFirmSettings DefaultFirmSettings();

// The firm settings in force; they start with the defaults.
extern TFirmSettings FirmSettings;
