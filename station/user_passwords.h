// The passwords of the three built-in users, read from the station settings
// file "station.ini" in the program folder:
//
//   [Users]
//   AdministratorPassword=1111111
//   SeniorCashierPassword=2222222
//   CashierPassword=3333333
//
// Each is seven decimal digits; a missing file or key, or a value that is not
// seven digits, gives the default shown. Passwords are never logged or shown.
#pragma once

#include <string>

inline constexpr const char* kStationSettingsFile = "station.ini";

inline constexpr const char* kBuiltInPasswordGroup = "Users";
// The key of built-in user 1, 2 or 3 in kBuiltInPasswordGroup; empty for any
// other number.
std::string BuiltInPasswordKey(int number);

// The password of built-in user 1 (administrator), 2 (senior cashier) or 3
// (cashier); empty for any other number.
std::string BuiltInPassword(int number);
// The built-in administrator's password, posted by start-up for the automatic
// login into a new configuration.
std::string DefaultAdminPassword();
