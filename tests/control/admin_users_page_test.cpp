/*
 * Tests the users page of the administrator form against a started station. Users come from three
 * places: built-in ones, those of the users file, and those kept in POS.dat, which are the ones
 * the page can change or delete. A test types into the fake view, sets the answer of the password
 * confirmation and clicks; the result is read from the view, the user manager and the POS.dat
 * bytes. Restarting the station shows whether a change really reached the disk. The filter for
 * password keys is tested separately at the end.
 */
#include "control/admin_users_page.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "station/user_file.h"
#include "tests/control/admin_station.h"

namespace {

// Makes a cashier who may log in from the keyboard alone, with the name converted to the station's
// code page.
TUserRecord FileUser(std::int32_t number, const char* name, const char* password) {
  TUserRecord u{};
  u.Tag = kUserRecordTag;
  u.Kind = ukCashier;
  u.Number = number;
  u.Sources = SourceBit(lsKeyboard);
  PutField(u.Name, Cp(name));
  PutField(u.Password, password);
  return u;
}

class AdminUsersPageTest : public AdminStationTest {
 protected:
  // The users file holds users numbered as the built-in users are.
  void SetUp() override {
    AdminStationTest::SetUp();
    std::string text;
    for (const TUserRecord& u : {FileUser(1, "Файлов Первый", "f1pass"), FileUser(2, "Файлов Второй", "f2pass"),
                                 FileUser(3, "Файлов Третий", "f3pass")})
      text += *FormatUsersLine(u);
    // With users.dat gone, the station takes these users from the text file when it starts.
    std::filesystem::remove(Folder().File("users.dat"));
    Folder().Write("users.txt", text);
  }
  TAdminUsersPage& Page() { return Control().Users; }
  // A new user typed in and confirmed.
  void AddUser(const std::string& name, const std::string& password, int kind = ukCashier) {
    Page().AddClicked();
    view_.User.Name = name;
    view_.User.Password = password;
    view_.User.Keyboard = true;
    view_.User.Kind = kind;
    view_.Confirmation = password;
    Page().ApplyClicked();
  }
  int IndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < view_.UserNames.size(); ++i)
      if (view_.UserNames[i] == name) return static_cast<int>(i);
    return -1;
  }
  void Select(const std::string& name) {
    // The list is refilled first, because the index is looked up in the names the view currently
    // shows.
    Page().FillUserList();
    view_.SelectedUserIndex = IndexOf(name);
    // A failed ASSERT ends this helper without the click, but the calling test goes on.
    ASSERT_GE(view_.SelectedUserIndex, 0) << name;
    Page().UserClicked();
  }
};

TEST_F(AdminUsersPageTest, ButtonStatesFollowTheActions) {
  Start();
  // Viewing has one flag on, selecting a POS.dat user adds two, and editing turns those three off
  // and the other three on.
  constexpr TUserPageState viewing{false, true, false, false, false, false};
  constexpr TUserPageState configUser{false, true, true, true, false, false};
  constexpr TUserPageState editing{true, false, false, false, true, true};
  EXPECT_EQ(view_.UserState, viewing);
  AddUser("Новый", "1");
  // The steps form one sequence: each starts from the state the previous one left. A users file
  // user gives the same state as no selection. Cancelling the confirmation or mistyping it keeps
  // the page in editing, so the typed data is not lost.
  struct Step {
    std::function<void()> Action;
    TUserPageState State;
  } steps[] = {
      {[&] { Select("Новый"); }, configUser},
      {[&] { Page().ChangeClicked(); }, editing},
      {[&] { Page().CancelClicked(); }, viewing},
      {[&] { Select("Файлов Второй"); }, viewing},
      {[&] { Page().AddClicked(); }, editing},
      {[&] {
         view_.Confirmation = std::nullopt;  // the dialog cancelled
         Page().ApplyClicked();
       },
       editing},
      {[&] {
         view_.User.Password = "abc";
         view_.Confirmation = "ABC";
         Page().ApplyClicked();
       },
       editing},
      {[&] { Page().CancelClicked(); }, viewing},
      {[&] { Select("Новый"); }, configUser},
      {[&] { Page().DeleteClicked(); }, viewing},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    steps[i].Action();
    EXPECT_EQ(view_.UserState, steps[i].State) << "step " << i;
  }
  // The cancelled confirmation gives no message; the differing letter case gives this one.
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Введённый пароль не совпадает с подтверждением"});
}

TEST_F(AdminUsersPageTest, ANewUserStartsAsACashierAndIsStoredAtItsKey) {
  Start();
  Page().AddClicked();
  EXPECT_TRUE(view_.NameFocused);
  EXPECT_EQ(view_.User.Name, "");
  EXPECT_EQ(view_.User.Password, "");
  EXPECT_EQ(view_.User.Kind, ukCashier);
  EXPECT_FALSE(view_.User.Keyboard || view_.User.Scanner || view_.User.CardReader || view_.User.FreeDiscount);
  EXPECT_FALSE(view_.User.FreeDiscountVisible);

  // A new record is appended to POS.dat, so the file's size before the save is the record's
  // position, and that becomes the user's number.
  const std::int32_t key = static_cast<std::int32_t>(Folder().Read("POS.dat").size());
  view_.User.Name = "Иванова";
  view_.User.Password = "12ab";
  view_.User.Scanner = true;
  view_.Confirmation = "12ab";
  Page().ApplyClicked();
  EXPECT_EQ(Page().EditedUser().Number, key);
  ASSERT_EQ(UserManager->ConfigUsers().size(), 1u);
  EXPECT_EQ(UserManager->ConfigUsers()[0]->Number, key);
  // The POS.dat user is listed ahead of those from the users file.
  EXPECT_EQ(view_.UserNames.front(), "Иванова");
  EXPECT_TRUE(UserManager->Login(lsScanner, "12ab", 4));
  // Just the scanner was ticked, so the same password is refused from the keyboard.
  EXPECT_FALSE(UserManager->Login(lsKeyboard, "12ab", 4));
}

TEST_F(AdminUsersPageTest, SavingRewritesSourcesKindAndTheFreeDiscountRight) {
  Start();
  AddUser("Петров", "5");
  // Bits the page does not show are cleared by a save; other rights stay.
  TUserRecord& stored = *UserManager->ConfigUsers()[0];
  stored.Sources |= SourceBit(3) | SourceBit(40);
  stored.Rights |= 0x10;
  Select("Петров");
  Page().ChangeClicked();
  view_.User.Scanner = view_.User.CardReader = true;
  Page().KindClicked(ukSeniorCashier);
  EXPECT_TRUE(view_.User.FreeDiscountVisible);
  // The test sets the kind as well as reporting the click, since the page reads the chosen kind
  // from the view when saving.
  view_.User.Kind = ukSeniorCashier;
  view_.User.FreeDiscount = true;
  view_.Confirmation = "5";
  Page().ApplyClicked();
  const TUserRecord& saved = *UserManager->ConfigUsers()[0];
  // Copied first, because EXPECT_EQ takes its arguments by reference and a packed field may not be
  // aligned for that.
  const std::uint64_t sources = saved.Sources;  // a packed field
  EXPECT_EQ(sources, SourceBit(lsKeyboard) | SourceBit(lsScanner) | SourceBit(lsCardReader));
  EXPECT_EQ(saved.Kind, ukSeniorCashier);
  // The earlier 0x10 is kept and the free discount right adds 0x01.
  EXPECT_EQ(saved.Rights, 0x11u);

  // The right goes with any other kind; the kind button hides and clears it.
  Select("Петров");
  Page().ChangeClicked();
  Page().KindClicked(ukCashier);
  EXPECT_FALSE(view_.User.FreeDiscountVisible);
  EXPECT_FALSE(view_.User.FreeDiscount);
  view_.User.Kind = ukAdministrator;
  view_.User.FreeDiscount = true;  // still ticked by some path: not stored without the senior kind
  view_.Confirmation = "5";
  Page().ApplyClicked();
  EXPECT_EQ(UserManager->ConfigUsers()[0]->Rights, 0x10u);
  EXPECT_EQ(UserManager->ConfigUsers()[0]->Kind, ukAdministrator);

  // The stored record matches the one in force, and a restart reads it.
  const TUserRecord inForce = *UserManager->ConfigUsers()[0];
  // Users are stored at the moment of applying, so leaving the form by cancel does not take them
  // back.
  view_.Script = [] { return false; };  // "Отмена" keeps users
  Control().ShowSysAdminForm();
  Restart();
  ASSERT_EQ(UserManager->ConfigUsers().size(), 1u);
  EXPECT_EQ(std::memcmp(UserManager->ConfigUsers()[0].get(), &inForce, sizeof inForce), 0);
}

TEST_F(AdminUsersPageTest, ADeletedUserIsGoneAndCannotLogIn) {
  Start();
  AddUser("Сидоров", "77");
  ASSERT_TRUE(UserManager->Login(lsKeyboard, "77", 2));
  Select("Сидоров");
  Page().DeleteClicked();
  EXPECT_EQ(IndexOf("Сидоров"), -1);
  EXPECT_TRUE(UserManager->ConfigUsers().empty());
  // Deleting the user who is logged in also ends that login.
  EXPECT_EQ(UserManager->CurrentUser(), nullptr);
  EXPECT_FALSE(UserManager->Login(lsKeyboard, "77", 2));
  Restart();
  // Still empty after reading the folder again, so the deletion was stored and not just made in
  // memory.
  EXPECT_TRUE(UserManager->ConfigUsers().empty());
}

// Numbers 1 to 3 each belong to two users here. A page that looked users up by number would show
// the built-in user's record, password included, in place of the selected one.
TEST_F(AdminUsersPageTest, UsersFileUsersNumberedAsTheBuiltInOnesShowTheirOwnRecords) {
  Start();
  LoginAdministrator();
  const std::string builtIn[] = {BuiltInPassword(1), BuiltInPassword(2), BuiltInPassword(3)};
  const char* names[] = {"Файлов Первый", "Файлов Второй", "Файлов Третий"};
  const char* passwords[] = {"f1pass", "f2pass", "f3pass"};
  for (int i = 0; i < 3; ++i) {
    Select(names[i]);
    EXPECT_EQ(view_.User.Name, names[i]);
    EXPECT_EQ(view_.User.Password, passwords[i]);
    EXPECT_EQ(view_.UserState, (TUserPageState{false, true, false, false, false, false}));
    for (const std::string& p : builtIn) EXPECT_NE(view_.User.Password, p);
    // Deleting is refused: such a user is no POS.dat user.
    Page().DeleteClicked();
    EXPECT_NE(IndexOf(names[i]), -1);
  }
  // A lookup by number still finds the built-in administrator, although the users file has a
  // cashier with the same number.
  EXPECT_EQ(UserManager->FindUser(1)->Kind, ukAdministrator);
}

TEST_F(AdminUsersPageTest, FailedStoresAndRefusedTextsLeaveTheUsersAsTheyWere) {
  Start();
  AddUser("Орлов", "1");
  const std::string dat = Folder().Read("POS.dat");
  log_->FailData = true;
  AddUser("Соколов", "2");
  // Apply stays enabled after the failed store, so the user can try again.
  EXPECT_EQ(view_.UserState.Apply, true);
  EXPECT_EQ(UserManager->ConfigUsers().size(), 1u);
  Page().CancelClicked();
  Select("Орлов");
  Page().ChangeClicked();
  view_.User.Name = "Орлов-Новый";
  view_.Confirmation = "1";
  Page().ApplyClicked();
  // The user in force may change only after the store has succeeded, so the old name remains.
  EXPECT_EQ(GetField(UserManager->ConfigUsers()[0]->Name), Cp("Орлов"));
  Page().CancelClicked();
  Select("Орлов");
  Page().DeleteClicked();
  EXPECT_EQ(UserManager->ConfigUsers().size(), 1u);
  // Adding, changing and deleting each report the failure once.
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>(3, "Ошибка при сохранении файла конфигурации!"));
  log_->FailData = false;
  // Three refused stores must leave the file as it was, byte for byte.
  EXPECT_EQ(Folder().Read("POS.dat"), dat);

  messages_.Clear();
  AddUser("名前", "3");
  // One character too many: the name takes 39, and the password 43, as the accepted user below
  // shows.
  AddUser(std::string(40, 'n'), "3");
  ASSERT_EQ(messages_.Texts().size(), 2u);
  for (const std::string& m : messages_.Texts()) EXPECT_NE(m.find("\"ФИО\""), std::string::npos) << m;
  AddUser(std::string(39, 'n'), std::string(43, '4'));
  EXPECT_EQ(UserManager->ConfigUsers().size(), 2u);
}

TEST(PasswordKeyTest, FilterAndTheScreenKeyboardText) {
  // The range reaches past the Cyrillic letters, which must give 0. Capital Latin letters are
  // folded to small ones by adding 32, so 'A' (65) gives 'a' (97).
  for (char32_t k = 0; k < 0x500; ++k) {
    char32_t expected = 0;
    if ((k >= U'0' && k <= U'9') || k == U'.' || k == U'\b' || (k >= U'a' && k <= U'z')) expected = k;
    if (k >= U'A' && k <= U'Z') expected = k + 32;
    EXPECT_EQ(PasswordKey(k), expected) << static_cast<unsigned>(k);
  }
  EXPECT_EQ(FilterPasswordText("007"), "007");
  // Cyrillic letters, the space and the hyphen drop out, and what is left is in small letters.
  EXPECT_EQ(FilterPasswordText(Cp("Пароль AB-1.x")), "ab1.x");
  EXPECT_EQ(FilterPasswordText(std::string(50, '9')), std::string(43, '9'));
}

}  // namespace
