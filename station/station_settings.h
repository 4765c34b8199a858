// The main settings record: the first record of POS.dat.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct TStationSettings {
  std::int32_t SessionValueA;  // copied into every new session header
  std::int32_t SessionValueB;  // copied into every new session header
  std::int32_t DeskNumber;
  std::int32_t Department;
  std::int32_t MaxPositions;  // item lines per sale check
  std::uint8_t SaleLock;
  std::uint8_t RegisterAtOnce;
  std::uint8_t FractionalQuantity;
  std::uint8_t RefuseShortReturn;
  char MailFolder[260];  // NUL-terminated Windows-1251 paths
  char ReportFolder[260];
  char CopyFolder[260];
  std::uint8_t DiscountChoice;  // 1 the largest percent wins, 2 the smallest
  std::uint8_t AddCurrentSum;
  std::uint8_t CardRequiredOnReturn;
  std::uint8_t Reserved;
};
#pragma pack(pop)

static_assert(sizeof(TStationSettings) == 808);
static_assert(offsetof(TStationSettings, DeskNumber) == 8);
static_assert(offsetof(TStationSettings, MaxPositions) == 16);
static_assert(offsetof(TStationSettings, SaleLock) == 20);
static_assert(offsetof(TStationSettings, RefuseShortReturn) == 23);
static_assert(offsetof(TStationSettings, MailFolder) == 24);
static_assert(offsetof(TStationSettings, ReportFolder) == 284);
static_assert(offsetof(TStationSettings, CopyFolder) == 544);
static_assert(offsetof(TStationSettings, DiscountChoice) == 804);
static_assert(offsetof(TStationSettings, CardRequiredOnReturn) == 806);

// The settings of a new configuration.
TStationSettings DefaultStationSettings();

// The settings in force; they start with the defaults.
extern TStationSettings StationSettings;
