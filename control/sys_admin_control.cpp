/*
 * Runs the administrator's settings form as one modal session: the devices are closed, the view is
 * filled from the global settings, and after a confirmed exit the fields are written back before
 * the devices reopen. While the form is open, its events come back here to check limits, validate
 * the OK button and feed screen-keyboard text into the field entered last. The globals change only
 * in the write-back, so leaving without confirmation keeps the old settings fields.
 */
#include "control/sys_admin_control.h"

#include <limits>
#include <optional>

#include "platform/message_box.h"
#include "platform/text.h"
#include "station/config_manager.h"
#include "station/device_manager.h"
#include "station/firm_settings.h"
#include "station/items_manager.h"
#include "station/notice.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/text_format.h"
#include "station/user_manager.h"
#include "station/user_passwords.h"

TSysAdminControl* SysAdminControl = nullptr;

void ShowSysAdminForm() {
  if (SysAdminControl) SysAdminControl->ShowSysAdminForm();
}

namespace {

char Separator() { return StationNumberFormat.DecimalSeparator; }

}  // namespace

TSysAdminControl::TSysAdminControl(TSysAdminView& view)
    : Devices(view), Users(view), Reports(view), view_(view) {
  Users.Start();
  view_.SetReportButtons(true, false, false);
}

TSysAdminControl::~TSysAdminControl() = default;

void TSysAdminControl::ShowSysAdminForm() {
  // Paired with OpenAll at the end, which runs whether or not the form was confirmed, so both
  // exits reopen the devices.
  if (DeviceManager) DeviceManager->CloseAll();
  view_.ShowSettingsFields(SettingsFields(StationSettings, FirmSettings, Separator()));
  Devices.FillDeviceList();
  Users.FillUserList();
  view_.ShowConfigurationPage();
  // Decided before RunModal because FormShown reads DeskRule_ for its warning; without a user
  // manager the rule is given a null user.
  DeskRule_ = DeskNumberRuleHolds(UserManager ? UserManager->CurrentUser() : nullptr, DefaultAdminPassword());
  view_.SetDeskNumberEnabled(DeskRule_);
  const bool yes = view_.RunModal();
  // The form resets the page as it closes; a view that did not still gets it.
  Reports.Reset();
  if (yes) WriteBack();
  if (DeviceManager) DeviceManager->OpenAll();
}

// Forgetting the last field on each showing keeps keyboard text from landing in a field chosen
// during an earlier showing.
void TSysAdminControl::FormShown() {
  LastEdit_ = afNone;
  view_.SetScreenKeyboardVisible(DeviceManager && DeviceManager->HasTouchScreen());
  if (DeskRule_)
    ShowMessageBox(Cp("Внимание! До выхода из настроек установите номер кассы, который будет использоваться в "
                      "дальнейшем. Сменить номер кассы после выхода из режима будет невозможно!"));
}

// False keeps the user on the page; OkPressed runs the same check first.
bool TSysAdminControl::InnerPageChanging() {
  const std::string message = LimitPairMessage(view_.SettingsFields().Limits, FirmSettings, Separator());
  if (message.empty()) return true;
  ShowMessageBox(message);
  return false;
}

bool TSysAdminControl::OkPressed() {
  if (!InnerPageChanging()) return false;
  // A trial run: only the message is used here, and WriteBack applies the fields again once the
  // form has closed.
  const TAdminSettingsResult r = ApplySettingsFields(view_.SettingsFields(), StationSettings, FirmSettings, Separator());
  if (r.Message.empty()) return true;
  ShowMessageBox(r.Message);
  return false;
}

void TSysAdminControl::FormClosing() { Reports.Reset(); }

void TSysAdminControl::FieldEntered(TAdminField field) { LastEdit_ = field; }

void TSysAdminControl::ScreenKeyboardClicked() {
  if (!DeviceManager || !DeviceManager->HasTouchScreen()) return;
  const bool password = LastEdit_ == afPassword;
  std::string text;
  DeviceManager->ScreenKeyboardInput(password, Cp("ВВЕДИТЕ НОВОЕ ЗНАЧЕНИЕ"), text);
  // The keyboard opens even when no field was entered yet; its text is then dropped.
  if (text.empty() || LastEdit_ == afNone) return;
  if (password) {
    // As the password's key filter takes typed text; leading zeros stay.
    view_.SetFieldText(LastEdit_, FilterPasswordText(text));
  } else if (IsLimitField(LastEdit_)) {
    const std::optional<std::int64_t> v = ParseInt64(text);
    // Parsing in 64 bits lets a value such as 3000000000 be recognised and then refused for
    // exceeding 2147483647, instead of wrapping.
    if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max()) {
      ShowNotice(Cp("Выражение '") + text + Cp("' не является числом."));
      return;
    }
    view_.SetFieldText(LastEdit_, std::to_string(*v));
  } else {
    view_.SetFieldText(LastEdit_, text);
  }
}

void TSysAdminControl::WriteBack() {
  const TAdminSettingsResult r = ApplySettingsFields(view_.SettingsFields(), StationSettings, FirmSettings, Separator());
  if (!r.Message.empty()) {
    // "ОК" refuses such entries; nothing of them is taken.
    ShowMessageBox(r.Message);
    return;
  }
  FirmSettings = r.Firm;
  // The settings of the first steps are in force before the templates are built.
  StationSettings.FractionalQuantity = r.Station.FractionalQuantity;
  StationSettings.DiscountChoice = r.Station.DiscountChoice;
  StationSettings.AddCurrentSum = r.Station.AddCurrentSum;
  StationSettings.CardRequiredOnReturn = r.Station.CardRequiredOnReturn;
  if (ItemsManager) ItemsManager->BuildTemplates();
  // A failed firm write does not skip SaveSettings below, where the earlier result is tested last;
  // either failure gives the same single message, and the new settings stay in force in memory.
  bool saved = ConfigManager && ConfigManager->WriteFirmSettings(0, &FirmSettings, sizeof FirmSettings) &&
               ConfigManager->FlushFirmSettings();
  StationSettings = r.Station;
  // Saving hands the new mail folder to the bank list's copier.
  saved = ConfigManager && ConfigManager->SaveSettings(StationSettings) && saved;
  if (!saved) ShowMessageBox(ConfigSaveErrorText());
}
