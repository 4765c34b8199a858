// The settings fields of the administrator form's configuration page as the
// form holds them, how they are filled from the records in force and how the
// records are made from them again on "ОК".
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "control/admin_limits.h"
#include "station/firm_settings.h"
#include "station/station_settings.h"
#include "station/user_record.h"

// Texts read from the screen are UTF-8, so that a character without a
// Windows-1251 form can be refused rather than stored as "?".
struct TAdminSettingsFields {
  int CancelMode = 0;  // the checked button: 1 allowed, 2 with the senior cashier, 3 forbidden; 0 none
  int MaxPositions = 1;
  bool PrintGoodsCheck = false;
  bool AddCurrentSum = false;
  bool CardRequiredOnReturn = false;
  int DiscountChoice = 0;  // 1 the largest percent, 2 the smallest; 0 none checked
  int DeskNumber = 1;
  std::string MailFolder, ReportFolder, CopyFolder;
  std::string FirmName, FirmAddress, LogoPath;
  TLimitTexts Limits;
  bool FractionalQuantity = false;
  std::array<int, 5> Prefixes{};  // list item: 0 "нет", 1..99 that prefix
  bool CutLeadingZeros = false;
  std::array<bool, 12> LengthFlags{};  // barcode lengths 13 down to 2
};

// Ranges of the two spin fields.
constexpr int kMinDeskNumber = 1;
constexpr int kMaxDeskNumber = 12;
constexpr int kMinPositions = 1;
constexpr int kMaxPositions = 70;
constexpr int kMaxPositionsDigits = 2;
// Characters that may be typed into the text fields.
constexpr int kFirmNameLength = 40;
constexpr int kFirmAddressTyped = 60;
constexpr int kLogoPathLength = 80;
constexpr int kFolderLength = 259;

// A spin field's text when it is left: brought into the range; no number is the minimum.
int ClampSpinText(std::string_view text, int minimum, int maximum);

// The list item a prefix slot (two characters) shows: 0 unless both are digits.
int PrefixItem(const char* slot);
// The list item's text (Windows-1251): "нет" or the two digits.
std::string PrefixItemText(int item);

// The fields as the records in force give them.
TAdminSettingsFields SettingsFields(const TStationSettings& station, const TFirmSettings& firm, char sep);

struct TAdminSettingsResult {
  std::string Message;  // Windows-1251; not empty when an entry was refused
  TStationSettings Station;
  TFirmSettings Firm;
};
// The records the fields make over the records in force (nothing is stored).
TAdminSettingsResult ApplySettingsFields(const TAdminSettingsFields& fields, const TStationSettings& station,
                                         const TFirmSettings& firm, char sep);

// A screen text (UTF-8) in Windows-1251 for a field of at most maxLength
// characters; empty with message (naming the field) when the text has a
// character without a Windows-1251 form or is longer.
std::optional<std::string> FieldText1251(std::string_view utf8, std::size_t maxLength, std::string_view fieldName1251,
                                         std::string& message);

// Whether the logged-in user's password begins with the built-in
// administrator's password; never without a user.
bool DeskNumberRuleHolds(const TUserRecord* user, std::string_view defaultPassword);
