// The administrator form as a plain object: it keeps what the rules show,
// gives back what a test puts into it, and runs a script while "modal".
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control/sys_admin_control.h"
#include "platform/text.h"

// Replaces the window with public fields: what the control shows lands in them, and what it asks
// for is read from them. Fields and User serve both directions, so an edit made by a script is
// what the control reads next. Names, labels, report lines and single field texts arrive in code
// page 1251 and are kept as UTF-8, while the two field structures are stored exactly as passed.
class TFakeAdminView : public TSysAdminView {
 public:
  // Settings page.
  void ShowSettingsFields(const TAdminSettingsFields& f) override { Fields = f; }
  TAdminSettingsFields SettingsFields() const override { return Fields; }
  void SetDeskNumberEnabled(bool enabled) override { DeskEnabled = enabled; }
  void ShowConfigurationPage() override { ConfigurationShown = true; }
  // The order is FormShown, Script, FormClosing, so the script sees what FormShown filled in, and
  // its edits are in place when FormClosing runs. Without a script the result is false.
  bool RunModal() override {
    ++Showings;
    if (Control) Control->FormShown();
    const bool yes = Script ? Script() : false;
    if (Control) Control->FormClosing();
    return yes;
  }
  void SetFieldText(TAdminField field, std::string_view text1251) override {
    const std::string t = Cp1251ToUtf8(text1251);
    // The offset from afMinQuantity is the index, so afMinQuantity itself lands in Limits[0]; the
    // check before it keeps other fields from indexing the array.
    if (IsLimitField(field)) Fields.Limits[field - afMinQuantity] = t;
    if (field == afFirmName) Fields.FirmName = t;
    if (field == afMailFolder) Fields.MailFolder = t;
    if (field == afUserName) User.Name = t;
    if (field == afPassword) User.Password = t;
  }

  // Devices.
  void ShowDeviceNames(const std::vector<std::string>& names) override {
    DeviceNames.clear();
    for (const auto& n : names) DeviceNames.push_back(Cp1251ToUtf8(n));
    // A new list drops the old choice, so a test has to set the index after the names are shown.
    SelectedDeviceIndex = -1;
  }
  int SelectedDevice() const override { return SelectedDeviceIndex; }
  std::optional<std::string> ChooseDriverFile(const std::string& folder) override {
    DriverFolder = folder;
    return NextFile;
  }
  void SetScreenKeyboardVisible(bool visible) override { KeyboardVisible = visible; }

  // Users.
  void ShowUserNames(const std::vector<std::string>& names) override {
    UserNames.clear();
    for (const auto& n : names) UserNames.push_back(Cp1251ToUtf8(n));
    SelectedUserIndex = -1;
  }
  int SelectedUser() const override { return SelectedUserIndex; }
  void ClearUserSelection() override { SelectedUserIndex = -1; }
  void ShowUserFields(const TUserFields& f) override {
    // An incoming Kind of 0 leaves the earlier kind in place while all else is replaced: with
    // User.Kind at 2 and f.Kind at 0, it stays 2.
    const int kind = User.Kind;
    User = f;
    if (f.Kind == 0) User.Kind = kind;
  }
  TUserFields UserFields() const override { return User; }
  void SetFreeDiscount(bool visible, bool checked) override {
    User.FreeDiscountVisible = visible;
    User.FreeDiscount = checked;
  }
  void SetUserPageState(const TUserPageState& s) override { UserState = s; }
  void FocusUserName() override { NameFocused = true; }
  std::optional<std::string> ConfirmPassword() override { return Confirmation; }

  // Reports.
  void SetReportButtons(bool load, bool report, bool unload) override { Buttons = {load, report, unload}; }
  void ShowSessionLabels(const TSessionLabels& v) override {
    for (std::size_t i = 0; i < v.size(); ++i) Labels[i] = Cp1251ToUtf8(v[i]);
  }
  void SetReportLines(const std::vector<std::string>& lines) override {
    Memo.clear();
    for (const auto& l : lines) Memo.push_back(Cp1251ToUtf8(l));
  }
  std::optional<std::string> ChooseSessionFile(const std::string& folder) override {
    SessionFolder = folder;
    return NextFile;
  }

  // Not owned; while it is null, RunModal skips both form events.
  TSysAdminControl* Control = nullptr;
  std::function<bool()> Script;
  int Showings = 0;
  TAdminSettingsFields Fields;
  bool DeskEnabled = false;
  bool ConfigurationShown = false;
  std::vector<std::string> DeviceNames;
  int SelectedDeviceIndex = -1;
  // Shared by the driver and session file choices and not used up by a call, so the same answer
  // returns until a test changes it.
  std::optional<std::string> NextFile;
  std::string DriverFolder, SessionFolder;
  bool KeyboardVisible = false;
  std::vector<std::string> UserNames;
  int SelectedUserIndex = -1;
  TUserFields User;
  TUserPageState UserState;
  bool NameFocused = false;
  std::optional<std::string> Confirmation;
  // In the order load, report, unload.
  std::array<bool, 3> Buttons{};
  std::array<std::string, kSessionLabelCount> Labels;
  std::vector<std::string> Memo;
};
