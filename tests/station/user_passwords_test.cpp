/*
 * Checks the passwords of the built-in users, first without a station.ini and then with one in the
 * scope's folder, where a value that does not qualify leaves the default in force.
 */
#include "station/user_passwords.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

TEST(UserPasswords, DefaultsWithoutTheSettingsFile) {
  TProgramFolderScope scope;
  EXPECT_EQ(BuiltInPassword(1), "1111111");
  EXPECT_EQ(BuiltInPassword(2), "2222222");
  EXPECT_EQ(BuiltInPassword(3), "3333333");
  EXPECT_EQ(BuiltInPassword(4), "");
  EXPECT_EQ(DefaultAdminPassword(), BuiltInPassword(1));
}

TEST(UserPasswords, SettingsFileOverridesSevenDigitValues) {
  TProgramFolderScope scope;
  scope.Folder().Write("station.ini",
                       "[Users]\nAdministratorPassword=7654321\nSeniorCashierPassword=12345\n"
                       "CashierPassword=12a4567\n");
  EXPECT_EQ(BuiltInPassword(1), "7654321");
  EXPECT_EQ(DefaultAdminPassword(), "7654321");
  EXPECT_EQ(BuiltInPassword(2), "2222222");  // not seven digits
  // The value 12a4567 has seven characters, but one is a letter.
  EXPECT_EQ(BuiltInPassword(3), "3333333");
}
