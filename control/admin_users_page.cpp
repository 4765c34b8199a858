/*
 * Drives the listing and editing of users through a view. A click copies the chosen record into
 * EditedUser_, the change and add buttons open the controls, and applying lays the screen fields
 * over a copy of it. ConfigManager must store a change before UserManager's records in memory
 * follow, so a failed save leaves both alike. A Number of 0 in EditedUser_ marks a user not stored
 * yet.
 */
#include "control/admin_users_page.h"

#include <algorithm>

#include "control/admin_devices_box.h"
#include "control/admin_settings.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "station/config_manager.h"
#include "station/station_state.h"
#include "station/user_manager.h"

namespace {

// The flags stand in the order controls, add, delete, change, apply, cancel, so viewing leaves
// only the add button enabled.
constexpr TUserPageState kViewing{false, true, false, false, false, false};
constexpr TUserPageState kConfigUserSelected{false, true, true, true, false, false};
constexpr TUserPageState kEditing{true, false, false, false, true, true};

// The POS.dat user of that number; the built-in and logged-in users are never looked at.
TUserRecord* ConfigUser(std::int32_t number) {
  // 0 is the number of a record not stored yet and must match nobody. The pointer returned belongs
  // to UserManager's list and is good only while the record stays there.
  if (!UserManager || number == 0) return nullptr;
  for (const auto& u : UserManager->ConfigUsers())
    if (u->Number == number) return u.get();
  return nullptr;
}

}  // namespace

char32_t PasswordKey(char32_t key) {
  if ((key >= U'0' && key <= U'9') || key == U'.' || key == U'\b' || (key >= U'a' && key <= U'z')) return key;
  if (key >= U'A' && key <= U'Z') return key - U'A' + U'a';
  return 0;
}

// Works byte by byte: the UTF-8 bytes of a Cyrillic letter are all above 0x7F, so such a letter
// drops out whole. "Ab", backspace, "1" gives "a1".
std::string FilterPasswordText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (out.size() >= static_cast<std::size_t>(kUserPasswordLength)) break;
    const char32_t key = PasswordKey(static_cast<unsigned char>(c));
    if (key == U'\b') {
      if (!out.empty()) out.pop_back();
    } else if (key != 0) {
      out += static_cast<char>(key);
    }
  }
  return out;
}

void TAdminUsersPage::SetState(const TUserPageState& state) {
  State_ = state;
  view_.SetUserPageState(state);
}

void TAdminUsersPage::Viewing() { SetState(kViewing); }

void TAdminUsersPage::Start() {
  FillUserList();
  Viewing();
}

void TAdminUsersPage::FillUserList() {
  std::vector<std::string> names;
  if (UserManager)
    UserManager->ForEachUserName([&](const std::string& name) {
      names.push_back(name);
      return false;
    });
  // Without a UserManager the view still gets an empty list, so names shown earlier do not stay.
  view_.ShowUserNames(names);
}

void TAdminUsersPage::UserClicked() {
  const int index = view_.SelectedUser();
  if (index < 0 || !UserManager) return;
  // The list holds the POS.dat users, then the users file's: the record is
  // taken by its place, never by its number.
  const auto& config = UserManager->ConfigUsers();
  const auto& file = UserManager->FileUsers();
  const auto i = static_cast<std::size_t>(index);
  const bool configUser = i < config.size();
  // With three POS.dat users and two from the users file, index 2 is the last POS.dat user, 3 and
  // 4 are the file's, and 5 is ignored.
  if (!configUser && i - config.size() >= file.size()) return;
  EditedUser_ = configUser ? *config[i] : *file[i - config.size()];
  ShowUserRecord(EditedUser_);
  // Users of the users file can only be looked at, because ConfigUser finds POS.dat users alone.
  SetState(configUser ? kConfigUserSelected : kViewing);
}

void TAdminUsersPage::AddClicked() {
  view_.ClearUserSelection();
  // A fresh record has no number, which later sends ApplyClicked into its adding branch.
  EditedUser_ = TUserRecord{};
  EditedUser_.Kind = ukCashier;
  ShowUserRecord(EditedUser_);
  SetState(kEditing);
  view_.FocusUserName();
}

void TAdminUsersPage::ChangeClicked() {
  if (view_.SelectedUser() < 0) return;
  SetState(kEditing);
}

// The fields are not filled again from EditedUser_, and change and delete stay disabled until a
// POS.dat user is clicked.
void TAdminUsersPage::CancelClicked() { Viewing(); }

void TAdminUsersPage::KindClicked(int kind) {
  // Only a senior cashier can hold the free discount right. Choosing another kind hides and
  // unchecks the box, so going back to senior cashier starts unchecked.
  if (kind == ukSeniorCashier)
    view_.SetFreeDiscount(true, view_.UserFields().FreeDiscount);
  else
    view_.SetFreeDiscount(false, false);
}

void TAdminUsersPage::ShowUserRecord(const TUserRecord& user) {
  TUserFields f;
  f.Name = Cp1251ToUtf8(GetField(user.Name));
  f.Password = Cp1251ToUtf8(GetField(user.Password));
  f.Keyboard = HasSource(user, lsKeyboard);
  f.Scanner = HasSource(user, lsScanner);
  f.CardReader = HasSource(user, lsCardReader);
  f.Kind = user.Kind >= ukAdministrator && user.Kind <= ukCashier ? user.Kind : 0;
  f.FreeDiscount = (user.Rights & kRightFreeDiscount) != 0;
  f.FreeDiscountVisible = user.Kind == ukSeniorCashier;
  view_.ShowUserFields(f);
}

bool TAdminUsersPage::FillUserRecord(TUserRecord& user) {
  const TUserFields f = view_.UserFields();
  std::string message;
  const std::optional<std::string> name = FieldText1251(f.Name, kUserNameLength, Cp("ФИО"), message);
  // The password is not looked at after a refused name, so message still names the first field.
  // Nothing is written to user before both texts have passed.
  const std::optional<std::string> password =
      name ? FieldText1251(f.Password, kUserPasswordLength, Cp("Пароль"), message) : std::nullopt;
  if (!name || !password) {
    ShowMessageBox(message);
    return false;
  }
  PutField(user.Name, *name);
  PutField(user.Password, *password);
  // The sources are built anew from the three boxes, while Rights below changes a single bit and
  // keeps the others.
  user.Sources = f.Keyboard ? SourceBit(lsKeyboard) : 0;
  if (f.Scanner) user.Sources |= SourceBit(lsScanner);
  if (f.CardReader) user.Sources |= SourceBit(lsCardReader);
  user.Kind = f.Kind == ukAdministrator ? ukAdministrator : f.Kind == ukSeniorCashier ? ukSeniorCashier : ukCashier;
  if (f.FreeDiscount && user.Kind == ukSeniorCashier)
    user.Rights |= kRightFreeDiscount;
  else
    user.Rights &= ~kRightFreeDiscount;
  return true;
}

void TAdminUsersPage::ApplyClicked() {
  const std::optional<std::string> confirmation = view_.ConfirmPassword();
  if (!confirmation) return;
  if (*confirmation != view_.UserFields().Password) {
    ShowMessageBox(Cp("Введённый пароль не совпадает с подтверждением"));
    return;
  }
  // Edited on a copy: after any failure EditedUser_ is unchanged and the page stays in editing, so
  // the entry can be corrected.
  TUserRecord edited = EditedUser_;
  if (!FillUserRecord(edited) || !UserManager || !ConfigManager) return;
  if (edited.Number != 0) {
    TUserRecord* stored = ConfigUser(edited.Number);
    if (!stored || !ConfigManager->UpdateUser(edited)) {
      ShowMessageBox(ConfigSaveErrorText());
      return;
    }
    // Also the logged-in administrator's own record is in force at once.
    *stored = edited;
  } else {
    // A result of 0 means the user was not stored, and then UserManager must not get it either.
    if (ConfigManager->AddUser(edited) == 0) {
      ShowMessageBox(ConfigSaveErrorText());
      return;
    }
    UserManager->AddUser(edited);
  }
  EditedUser_ = edited;
  FillUserList();
  Viewing();
}

void TAdminUsersPage::DeleteClicked() {
  if (view_.SelectedUser() < 0 || !ConfigManager) return;
  TUserRecord* stored = ConfigUser(EditedUser_.Number);
  if (!stored) return;
  const std::int32_t number = EditedUser_.Number;
  // ConfigManager works on a copy, so the record in memory stays whole if the deletion fails.
  TUserRecord deleted = *stored;
  if (ConfigManager->DeleteUser(deleted)) {
    UserManager->DeleteUser(number);
    // With the number gone, another delete finds no record in ConfigUser and does nothing.
    EditedUser_.Number = 0;
    FillUserList();
  } else {
    ShowMessageBox(ConfigSaveErrorText());
  }
  Viewing();
}
