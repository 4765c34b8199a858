// The device manager: every installed driver, the fan-out of device commands,
// the keyboard device and its legend, the touch-screen driver's keyboard.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pos_driver.h"
#include "station/device.h"

// Words of the keyboard device's legend, in order; everything after the
// seventh word names the bank payment key.
enum TKeyLegendWord : int {
  klQuantity = 0,
  klPayment,
  klExit,
  klDelete,
  klEnter,
  klInfo,
  klFreeDiscount,
  klBankPayment,
};

// The name of a device command code 0..39, empty for a code without one.
std::string_view DeviceCommandName(unsigned code);

// The screen keyboard's prompt for a command mode (Windows-1251), empty for
// a mode without one.
std::string ScreenKeyboardPrompt(std::int32_t mode);

struct TDeviceListItem {
  std::string Name;  // the device's DeviceName
  std::unique_ptr<TDevice> Device;
};

class TDeviceManager {
 public:
  explicit TDeviceManager(TDeviceCallback callback);
  // Tells every driver "no screen keyboard", then frees the devices from the
  // last to the first (each closes itself).
  ~TDeviceManager();
  TDeviceManager(const TDeviceManager&) = delete;
  TDeviceManager& operator=(const TDeviceManager&) = delete;

  // Loads and installs a driver; null when it is refused (LastError tells a
  // refusal by the manager, empty when the driver itself did not load).
  TDevice* AddDevice(std::string_view path);
  // Closes, frees and removes every device with that record key.
  void RemoveDevices(std::int32_t key);
  // Every driver with "9" learns the screen keyboard (none without a touch screen).
  void BroadcastScreenKeyboard();
  // Walk the devices from the last to the first, with Busy set.
  void OpenAll();
  void CheckAll();
  void CloseAll();
  // Sends a device command to every device that declares it, in installation
  // order; False when a mandatory device failed or could not be reopened.
  // When succeeded is given it receives how many devices returned True, so a
  // caller can tell a command nobody carried out from one that was done (a
  // failure of a device that is not mandatory still gives True).
  bool SendCommand(std::uint8_t code, const void* data, std::int32_t size, int* succeeded = nullptr);
  // Device command 23 with the mode number in the data argument.
  bool SendModeChanged(std::int32_t mode) { return SendCommand(dcModeChanged, POS_MODE_TO_DATA(mode), 0); }
  // The text typed on the touch-screen driver's keyboard; without one the
  // text is left as it is. An empty prompt takes the prompt of the mode.
  void ScreenKeyboardInput(bool masked, std::string_view prompt, std::string& text);
  // The keyboard device's legend; empty without a keyboard device.
  void KeyLegend(std::string& text);
  bool HasKeyboardDevice() const;

  // True while the manager is inside device calls: station commands that
  // arrive then (a driver's callback) must be refused. Nested calls keep it
  // set until the outermost one ends.
  bool Busy() const { return FBusyDepth > 0; }
  bool HasTouchScreen() const { return FHasTouchScreen; }
  const std::string& LastError() const { return FLastError; }
  const std::vector<TDeviceListItem>& Devices() const { return FDevices; }
  TDeviceCallback Callback() const { return FCallback; }
  TScreenKeyboardProc ScreenKeyboardProc() const { return FScreenKeyboardProc; }

 private:
  class TBusyScope;
  void ClearScreenKeyboard();

  TDeviceCallback FCallback;
  std::vector<TDeviceListItem> FDevices;
  std::string FLastError;
  int FBusyDepth = 0;
  bool FHasTouchScreen = false;
  TScreenKeyboardProc FScreenKeyboardProc = nullptr;
};
