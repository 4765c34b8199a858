// The devices box of the administrator form: installing a driver, removing a
// device and running a driver's set-up dialog, each stored in POS.dat at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The box as the rules see it (implemented by the administrator form).
class TAdminDevicesView {
 public:
  virtual ~TAdminDevicesView() = default;
  // Fills the list (names in Windows-1251), no item selected.
  virtual void ShowDeviceNames(const std::vector<std::string>& names1251) = 0;
  // The selected item, -1 for none.
  virtual int SelectedDevice() const = 0;
  // The driver file chosen in the file dialog started in folder (UTF-8
  // paths); empty when cancelled.
  virtual std::optional<std::string> ChooseDriverFile(const std::string& folder) = 0;
  virtual void SetScreenKeyboardVisible(bool visible) = 0;
};

// The message of a store into the configuration files that failed (Windows-1251).
std::string ConfigSaveErrorText();

class TAdminDevicesBox {
 public:
  explicit TAdminDevicesBox(TAdminDevicesView& view) : view_(view) {}

  // The device manager's device names, in its order.
  void FillDeviceList();
  // "Добавить": a chosen driver is installed and stored.
  void AddDevice();
  // "Удалить": the selected device's record is deleted, then the device.
  void RemoveDevice();
  // "Настройка": the selected driver's set-up dialog; accepted settings are stored.
  void SetupDevice();

 private:
  void ShowKeyboardButton();
  TAdminDevicesView& view_;
};
