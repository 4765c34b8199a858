#include "station/user_manager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/files.h"
#include "platform/text.h"
#include "station/station_state.h"
#include "tests/station/users_test_lines.h"
#include "tests/support/temp_folder.h"

namespace {

// A users.txt line with its CR LF.
std::string Line(char kind, int number, const std::string& password, const char* sources, const std::string& name) {
  return UsersLine(kind, std::to_string(number), password, sources, name) + "\r\n";
}

TUserRecord ConfigUser(int number, const std::string& password, std::int32_t kind, const std::string& name,
                       std::uint64_t sources = SourceBit(lsKeyboard)) {
  TUserRecord u;
  std::memset(&u, 0, sizeof u);
  u.Number = number;
  u.Kind = kind;
  u.Sources = sources;
  PutField(u.Name, name);
  PutField(u.Password, password);
  return u;
}

bool Login(TUserManager& m, std::uint32_t source, const std::string& password) {
  return m.Login(source, password, static_cast<std::int32_t>(password.size()));
}

class UserManagerTest : public ::testing::Test {
 protected:
  TProgramFolderScope scope;
  const TTempFolder& dir = scope.Folder();
};

}  // namespace

TEST_F(UserManagerTest, BuiltInUsers) {
  TUserManager m(dir.Path());
  EXPECT_EQ(m.CurrentUser(), nullptr);
  EXPECT_EQ(m.CurrentUserKind(), ukNone);
  struct {
    const char* password;
    std::int32_t kind;
    const char* name;
  } cases[] = {{"1111111", ukAdministrator, "администратор системы"},
               {"2222222", ukSeniorCashier, "старший кассир"},
               {"3333333", ukCashier, "кассир"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Login(m, lsKeyboard, c.password));
    EXPECT_EQ(m.CurrentUserKind(), c.kind);
    EXPECT_EQ(m.CurrentUserNumber(), c.kind);
    EXPECT_EQ(m.CurrentUserName(), Cp(c.name));
    EXPECT_FALSE(m.CurrentUserMayFreeDiscount());
  }
  // Built-in users log in only from the keyboard.
  EXPECT_FALSE(Login(m, lsScanner, "1111111"));
  EXPECT_EQ(m.CurrentUser(), nullptr);
}

TEST_F(UserManagerTest, TheTakenUsersFileIsTheStationUsersAlone) {
  dir.Write("users.txt", Line('3', 50, "f", "100", "Fileuser"));
  ASSERT_TRUE(SetFileMode(dir.File("users.txt"), 0644));
  {
    TUserManager m(dir.Path());
    m.ReloadIfChanged();
  }
  EXPECT_EQ(FileMode(dir.File("users.dat")), 0600u);
  // A users.dat given another mode keeps it when the next list replaces it.
  ASSERT_TRUE(SetFileMode(dir.File("users.dat"), 0640));
  dir.Write("users.txt", Line('3', 51, "g", "100", "Next"));
  {
    TUserManager m(dir.Path());
    m.ReloadIfChanged();
  }
  EXPECT_FALSE(dir.Exists("users.txt"));
  EXPECT_EQ(FileMode(dir.File("users.dat")), 0640u);
}

TEST_F(UserManagerTest, SearchOrderAndSources) {
  dir.Write("users.txt", Line('2', 40, "3333333", "111", "File senior") + Line('3', 41, "555", "111", "File one") +
                             Line('3', 42, "777", "010", "Scan only"));
  TUserManager m(dir.Path());
  m.AddUser(ConfigUser(900, "555", ukSeniorCashier, "Config"));
  m.AddUser(ConfigUser(901, "777", ukCashier, "Config keyboard"));

  // Built-in first, even when others share the password.
  ASSERT_TRUE(Login(m, lsKeyboard, "3333333"));
  EXPECT_EQ(m.CurrentUserNumber(), 3);
  // Then POS.dat users before the users file.
  ASSERT_TRUE(Login(m, lsKeyboard, "555"));
  EXPECT_EQ(m.CurrentUserNumber(), 900);
  // The source must be allowed: a scanned keyboard-only password is skipped.
  ASSERT_TRUE(Login(m, lsScanner, "555"));
  EXPECT_EQ(m.CurrentUserNumber(), 41);
  ASSERT_TRUE(Login(m, lsScanner, "777"));
  EXPECT_EQ(m.CurrentUserNumber(), 42);
  ASSERT_TRUE(Login(m, lsScanner, "3333333"));
  EXPECT_EQ(m.CurrentUserNumber(), 40);
  EXPECT_FALSE(Login(m, lsCardReader, "777"));
  EXPECT_FALSE(Login(m, 64, "555"));  // no source above 63
  // Letter case counts; the whole text must match.
  m.AddUser(ConfigUser(902, "Abc", ukCashier, "Case"));
  EXPECT_FALSE(Login(m, lsKeyboard, "abc"));
  EXPECT_FALSE(Login(m, lsKeyboard, "Ab"));
  EXPECT_TRUE(Login(m, lsKeyboard, "Abc"));
}

TEST_F(UserManagerTest, PasswordLengthRule) {
  TUserManager m(dir.Path());
  const std::string long43(43, '7'), long44(44, '7');
  m.AddUser(ConfigUser(900, long43, ukCashier, "Long"));
  ASSERT_TRUE(Login(m, lsKeyboard, long43));
  // Empty and 44 characters: refused without touching the current user.
  EXPECT_FALSE(Login(m, lsKeyboard, ""));
  EXPECT_FALSE(Login(m, lsKeyboard, long44));
  EXPECT_EQ(m.CurrentUserNumber(), 900);
  // A wrong password of valid length clears it.
  EXPECT_FALSE(Login(m, lsKeyboard, "nobody"));
  EXPECT_EQ(m.CurrentUser(), nullptr);
  EXPECT_EQ(m.CurrentUserName(), "");
}

TEST_F(UserManagerTest, FindDeleteAndNames) {
  dir.Write("users.txt", Line('3', 50, "f", "100", "Fileuser"));
  TUserManager m(dir.Path());
  TUserRecord* a = m.AddUser(ConfigUser(900, "a", ukSeniorCashier, "Alpha"));
  m.AddUser(ConfigUser(901, "b", ukCashier, "Beta"));
  EXPECT_EQ(m.FindUser(900), a);
  EXPECT_EQ(GetField(m.FindUser(2)->Name), Cp("старший кассир"));
  EXPECT_EQ(GetField(m.FindUser(50)->Name), "Fileuser");
  EXPECT_EQ(m.FindUser(77), nullptr);

  std::vector<std::string> names;
  m.ForEachUserName([&](const std::string& n) { names.push_back(n); return false; });
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Fileuser"}));
  names.clear();
  m.ForEachUserName([&](const std::string& n) { names.push_back(n); return n == "Beta"; });
  EXPECT_EQ(names.size(), 2u);

  // An edit of the found record is in force for the logged-in user at once.
  ASSERT_TRUE(Login(m, lsKeyboard, "a"));
  PutField(m.FindUser(900)->Name, "Alpha2");
  EXPECT_EQ(m.CurrentUserName(), "Alpha2");

  // Deleting the current user clears it; only POS.dat users can be deleted.
  EXPECT_FALSE(m.DeleteUser(50));
  EXPECT_FALSE(m.DeleteUser(1));
  EXPECT_TRUE(m.DeleteUser(900));
  EXPECT_EQ(m.CurrentUser(), nullptr);
  EXPECT_FALSE(m.DeleteUser(900));
  ASSERT_TRUE(Login(m, lsKeyboard, "b"));
  EXPECT_TRUE(m.AddUser(ConfigUser(0, "c", ukCashier, "New")));
  EXPECT_TRUE(m.DeleteUser(0));
  EXPECT_EQ(m.CurrentUserNumber(), 901);
}

TEST_F(UserManagerTest, ArrivalAndReload) {
  dir.Write("users.txt", Line('3', 50, "f", "100", "Old"));
  TUserManager m(dir.Path());
  EXPECT_EQ(m.FileUsers().size(), 1u);
  EXPECT_TRUE(dir.Exists("users.dat"));

  EXPECT_EQ(m.TargetDirFor("Users.TXT"), dir.Path());
  EXPECT_EQ(m.TargetDirFor("users.dat"), std::nullopt);
  EXPECT_EQ(m.TargetDirFor("links.txt"), std::nullopt);

  ASSERT_TRUE(Login(m, lsKeyboard, "f"));
  EXPECT_TRUE(m.ReloadIfChanged());  // set at creation: reads users.dat again
  EXPECT_EQ(m.FileUsers().size(), 1u);

  // A new file arrives: the next reload takes it; the logged-in user's data
  // stays valid although its record is gone.
  dir.Write("USERS.txt", Line('2', 60, "g", "100", "New1") + Line('3', 61, "h", "100", "New2"));
  m.FileArrived("USERS.txt");
  EXPECT_TRUE(m.ReloadIfChanged());
  EXPECT_FALSE(dir.Exists("USERS.txt"));
  ASSERT_EQ(m.FileUsers().size(), 2u);
  EXPECT_EQ(m.CurrentUserName(), "Old");
  EXPECT_EQ(m.CurrentUserNumber(), 50);
  EXPECT_EQ(GetField(m.FindUser(50)->Name), "Old");
  EXPECT_FALSE(Login(m, lsKeyboard, "f"));
  EXPECT_TRUE(Login(m, lsKeyboard, "g"));

  // Without a new arrival nothing changes.
  dir.Write("users.dat", "");
  EXPECT_TRUE(m.ReloadIfChanged());
  EXPECT_EQ(m.FileUsers().size(), 2u);
}

TEST_F(UserManagerTest, PasswordModesReloadTheUsersFile) {
  TUserManager m(dir.Path());
  UserManager = &m;
  PasswordModeUserHook = ReloadUsersForPasswordMode;
  dir.Write("users.txt", Line('3', 70, "z", "100", "Arrived"));
  m.FileArrived("users.txt");
  SetMode(cmReady);
  EXPECT_FALSE(Login(m, lsKeyboard, "z"));
  SetMode(cmLogin);
  EXPECT_TRUE(Login(m, lsKeyboard, "z"));
  PasswordModeUserHook = nullptr;
  UserManager = nullptr;
}
