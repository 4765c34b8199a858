#include "control/admin_devices_box.h"

#include <cstddef>
#include <vector>

#include "control/admin_settings.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "station/config_manager.h"
#include "station/device_manager.h"
#include "station/station_state.h"

namespace {

// A key no stored record has: it marks one device for RemoveDevices.
constexpr std::int32_t kLoneDeviceKey = -1;

TDevice* SelectedDeviceOf(int index) {
  if (!DeviceManager || index < 0) return nullptr;
  const auto& devices = DeviceManager->Devices();
  return static_cast<std::size_t>(index) < devices.size() ? devices[static_cast<std::size_t>(index)].Device.get()
                                                          : nullptr;
}

// The device's record: its driver path and settings block.
bool StoreNewDevice(TDevice& device) {
  if (device.RecordKey != 0) return false;
  const std::int32_t key =
      ConfigManager->AppendDeviceRecord(device.LibraryPath(), device.SettingsData(), device.SettingsSize);
  if (key == 0) return false;
  device.SetId(key);
  return true;
}
bool RewriteDevice(TDevice& device) {
  return ConfigManager->RewriteDeviceRecord(device.RecordKey, device.LibraryPath(), device.SettingsData(),
                                            device.SettingsSize);
}
bool DeleteStoredDevice(TDevice& device) {
  return ConfigManager->DeleteDeviceRecord(device.RecordKey, device.SettingsSize);
}

}  // namespace

std::string ConfigSaveErrorText() { return Cp("Ошибка при сохранении файла конфигурации!"); }

void TAdminDevicesBox::FillDeviceList() {
  std::vector<std::string> names;
  if (DeviceManager)
    for (const TDeviceListItem& item : DeviceManager->Devices()) names.push_back(item.Name);
  view_.ShowDeviceNames(names);
}

void TAdminDevicesBox::ShowKeyboardButton() { view_.SetScreenKeyboardVisible(DeviceManager && DeviceManager->HasTouchScreen()); }

void TAdminDevicesBox::AddDevice() {
  const std::optional<std::string> chosen = view_.ChooseDriverFile(ProgramFolder());
  if (chosen && DeviceManager && ConfigManager) {
    std::string message;
    const std::optional<std::string> path = FieldText1251(*chosen, kLibraryPathSize - 1, Cp("Драйвер"), message);
    if (!path) {
      ShowMessageBox(message);
    } else if (TDevice* device = DeviceManager->AddDevice(*path); !device) {
      if (!DeviceManager->LastError().empty()) ShowMessageBox(DeviceManager->LastError());
    } else if (StoreNewDevice(*device)) {
      FillDeviceList();
    } else {
      // Only the device just loaded goes again: others may have no key either.
      device->SetId(kLoneDeviceKey);
      DeviceManager->RemoveDevices(kLoneDeviceKey);
      ShowMessageBox(ConfigSaveErrorText());
    }
  }
  ShowKeyboardButton();
}

void TAdminDevicesBox::RemoveDevice() {
  if (TDevice* device = SelectedDeviceOf(view_.SelectedDevice()); device && ConfigManager) {
    if (DeleteStoredDevice(*device)) {
      DeviceManager->RemoveDevices(device->RecordKey);
      FillDeviceList();
    } else {
      ShowMessageBox(ConfigSaveErrorText());
    }
  }
  ShowKeyboardButton();
}

void TAdminDevicesBox::SetupDevice() {
  TDevice* device = SelectedDeviceOf(view_.SelectedDevice());
  if (!device || !ConfigManager) return;
  const std::vector<std::uint8_t> before = device->Settings;
  if (!device->Setup(device->SettingsData(), static_cast<std::int32_t>(device->SettingsSize))) return;
  if (RewriteDevice(*device)) return;
  // The device keeps what its record holds.
  device->Settings = before;
  ShowMessageBox(ConfigSaveErrorText());
}
