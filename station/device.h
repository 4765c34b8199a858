// One installed device driver: the loaded shared object, the information it
// gave about itself and its settings block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pos_driver.h"
#include "platform/shared_library.h"

constexpr std::size_t kLibraryPathSize = 260;

class TDevice {
 public:
  // Loads and checks the driver; the caller tests Loaded.
  explicit TDevice(std::string_view path);
  // Closes the device and unloads the driver.
  ~TDevice();
  TDevice(const TDevice&) = delete;
  TDevice& operator=(const TDevice&) = delete;

  // False when not Loaded; else "6" (Callback), Opened := "1"(settings), True.
  bool Open(const void* settings);
  // When Loaded: "2", then "6" (Callback); Opened := False.
  void Close();
  // False when not Loaded; else Opened := "3"().
  bool Check();
  // The driver's answer to a device command; False when not Loaded or without "5".
  bool Execute(std::uint8_t command, const void* data, std::int32_t size);
  // The driver's set-up dialog on a settings block; True when changed.
  bool Setup(void* settings, std::int32_t size);
  // The key legend from a fresh "4"; empty when not Loaded or "4" fails.
  std::string KeyLegend();
  void SetId(std::int32_t key) { RecordKey = key; }
  std::string LibraryPath() const { return FLibraryPath; }
  std::string DeviceName() const { return FDeviceName; }

  // Whether the device declares the code (0..39).
  bool Handles(unsigned code) const { return code < POS_DEVICE_COMMAND_COUNT && ((CommandSet >> code) & 1u) != 0; }
  bool IsKeyboard() const { return (Flags & dfKeyboard) != 0; }
  // "9": tells the driver the screen keyboard (null = none); nothing without "9".
  void SetScreenKeyboard(TScreenKeyboardProc proc);
  // The driver's "GetDataFromScrnKbd", or null.
  TScreenKeyboardProc ScreenKeyboardProc() const;
  // The settings block (null when SettingsSize is 0).
  std::uint8_t* SettingsData() { return Settings.empty() ? nullptr : Settings.data(); }

  TDeviceCallback Callback = nullptr;
  std::int32_t RecordKey = 0;
  std::uint64_t CommandSet = 0;  // bit c: code c
  std::uint32_t Mandatory = 0;
  std::uint32_t SettingsSize = 0;
  std::uint32_t Flags = 0;
  std::vector<std::uint8_t> Settings;
  bool Loaded = false;
  bool Opened = false;

 private:
  bool ReadInfo(TDeviceInfo& info) const;

  std::string FLibraryPath;  // at most 259 characters
  std::string FDeviceName;
  TSharedLibrary LibraryHandle;
  TDrvOpen FOpen = nullptr;
  TDrvClose FClose = nullptr;
  TDrvCheck FCheck = nullptr;
  TDrvGetInfo FGetInfo = nullptr;
  TDrvExecute FExecute = nullptr;
  TDrvSetCallback FSetCallback = nullptr;
  TDrvSetup FSetup = nullptr;
  TDrvGetDefaultSettings FGetDefaultSettings = nullptr;
  TDrvSetScreenKeyboard FSetScreenKeyboard = nullptr;
};

// A Boolean answer of a driver: its low byte.
inline bool DriverTrue(std::uint32_t result) { return (result & 0xFFu) != 0; }
