// The administrator form's rules: showing it with every device closed,
// filling its configuration page from the settings in force, its checks, the
// screen keyboard button, and the write-back into POS.ini and POS.dat on "ОК".
// The form (screens/) implements the view and forwards its events here.
#pragma once

#include <string>
#include <string_view>

#include "control/admin_devices_box.h"
#include "control/admin_reports_page.h"
#include "control/admin_settings.h"
#include "control/admin_users_page.h"

// The fields the screen keyboard can fill, in the order of the form.
enum TAdminField : int {
  afNone = -1,
  afMailFolder = 0,
  afReportFolder,
  afCopyFolder,
  afFirmName,
  afFirmAddress,
  afLogoPath,
  afMinQuantity,  // the eight limit fields in TLimitField order
  afMaxPayment = afMinQuantity + kLimitFieldCount - 1,
  afUserName,
  afPassword,
};
inline bool IsLimitField(TAdminField f) { return f >= afMinQuantity && f <= afMaxPayment; }

class TSysAdminView : public TAdminDevicesView, public TAdminUsersView, public TAdminReportsView {
 public:
  virtual void ShowSettingsFields(const TAdminSettingsFields& fields) = 0;
  virtual TAdminSettingsFields SettingsFields() const = 0;
  virtual void SetDeskNumberEnabled(bool enabled) = 0;
  // Makes "Конфигурация" the current page; the inner pages stay as they are.
  virtual void ShowConfigurationPage() = 0;
  // Shows the form modally; True when it closed with "ОК".
  virtual bool RunModal() = 0;
  // Replaces a field's text (Windows-1251).
  virtual void SetFieldText(TAdminField field, std::string_view text1251) = 0;
};

class TSysAdminControl {
 public:
  explicit TSysAdminControl(TSysAdminView& view);
  ~TSysAdminControl();

  // Closes the devices, fills the form, shows it modally, writes the settings
  // back when it closed with "ОК" and opens the devices again.
  void ShowSysAdminForm();

  // Events of the form.
  void FormShown();
  // "ОК": False (with the message) keeps the form open.
  bool OkPressed();
  // Before the inner page changes: False (with the message) refuses it.
  bool InnerPageChanging();
  // On every closing, before the settings are written back.
  void FormClosing();
  void FieldEntered(TAdminField field);
  void ScreenKeyboardClicked();

  // The write-back of the entries into the settings in force and the files.
  void WriteBack();

  TAdminField LastEdit() const { return LastEdit_; }
  bool DeskNumberRule() const { return DeskRule_; }

  TAdminDevicesBox Devices;
  TAdminUsersPage Users;
  TAdminReportsPage Reports;

 private:
  TSysAdminView& view_;
  TAdminField LastEdit_ = afNone;
  bool DeskRule_ = false;
};

// The form's rules, set by the form while it exists.
extern TSysAdminControl* SysAdminControl;
// What the administrator's login calls; nothing while there is no form.
void ShowSysAdminForm();
