/*
 * Maps a built-in user number to its settings key and password through a constant table. A
 * password is read from the settings file when asked for and replaced by the table's default
 * unless it is exactly seven digits.
 */
#include "station/user_passwords.h"

#include <algorithm>

#include "platform/ini_settings.h"
#include "platform/paths.h"

namespace {

struct TPasswordSetting {
  const char* Key;
  const char* Default;
};

// Indexed by user number less 1, so the order must follow the numbers 1 to 3.
constexpr TPasswordSetting kSettings[3] = {
    {"AdministratorPassword", "1111111"},
    {"SeniorCashierPassword", "2222222"},
    {"CashierPassword", "3333333"},
};

bool IsSevenDigits(const std::string& s) {
  return s.size() == 7 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string BuiltInPasswordKey(int number) { return number < 1 || number > 3 ? "" : kSettings[number - 1].Key; }

std::string BuiltInPassword(int number) {
  if (number < 1 || number > 3) return {};
  const TPasswordSetting& s = kSettings[number - 1];
  const std::string file = ResolveCaseInsensitive(ProgramFolder(), kStationSettingsFile);
  std::string value = ReadIniText(file, kBuiltInPasswordGroup, s.Key, s.Default);
  // A value of six digits, or of seven characters with a letter, falls back to the default.
  return IsSevenDigits(value) ? value : std::string(s.Default);
}

std::string DefaultAdminPassword() { return BuiltInPassword(1); }
