// The users page of the administrator form: the users of POS.dat and of the
// users file listed, and the POS.dat users created, changed and deleted, each
// stored at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "station/user_record.h"

constexpr int kUserNameLength = 39;
constexpr int kUserPasswordLength = 43;

// The user controls. Texts read from the screen are UTF-8.
struct TUserFields {
  std::string Name;
  std::string Password;
  bool Keyboard = false;
  bool Scanner = false;
  bool CardReader = false;
  int Kind = 0;  // the checked kind button 1..3; 0 shown: the buttons stay as they are
  bool FreeDiscount = false;
  bool FreeDiscountVisible = false;
};

// What is enabled on the page.
struct TUserPageState {
  bool Controls = false;
  bool Add = false;
  bool Delete = false;
  bool Change = false;
  bool Apply = false;
  bool Cancel = false;
  bool operator==(const TUserPageState&) const = default;
};

class TAdminUsersView {
 public:
  virtual ~TAdminUsersView() = default;
  // Fills the list (names in Windows-1251), no item selected.
  virtual void ShowUserNames(const std::vector<std::string>& names1251) = 0;
  virtual int SelectedUser() const = 0;
  virtual void ClearUserSelection() = 0;
  virtual void ShowUserFields(const TUserFields& fields) = 0;
  virtual TUserFields UserFields() const = 0;
  virtual void SetFreeDiscount(bool visible, bool checked) = 0;
  virtual void SetUserPageState(const TUserPageState& state) = 0;
  virtual void FocusUserName() = 0;
  // The password confirmation dialog, its edit emptied first: the text typed
  // (UTF-8) when it closed with OK.
  virtual std::optional<std::string> ConfirmPassword() = 0;
};

// The password field's key filter: digits, ".", backspace and small Latin
// letters pass, capitals become small letters; 0 discards the key.
char32_t PasswordKey(char32_t key);
// A text for the password field as its key filter would take it, typed one
// character after another (at most kUserPasswordLength).
std::string FilterPasswordText(std::string_view text);

class TAdminUsersPage {
 public:
  explicit TAdminUsersPage(TAdminUsersView& view) : view_(view) {}

  // The page as the form is created: viewing, nothing selected.
  void Start();
  // The names of the POS.dat users, then the users file's; no selection.
  void FillUserList();
  void UserClicked();
  void AddClicked();
  void ChangeClicked();
  void ApplyClicked();
  void DeleteClicked();
  void CancelClicked();
  // A click on kind button 1, 2 or 3.
  void KindClicked(int kind);

  void ShowUserRecord(const TUserRecord& user);
  // False with a message when a text cannot be stored.
  bool FillUserRecord(TUserRecord& user);

  const TUserRecord& EditedUser() const { return EditedUser_; }
  const TUserPageState& State() const { return State_; }

 private:
  void SetState(const TUserPageState& state);
  void Viewing();
  TAdminUsersView& view_;
  TUserRecord EditedUser_{};
  TUserPageState State_{};
};
