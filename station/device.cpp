/*
 * Loads a driver's shared object, binds its numbered exports and passes the station's calls on to
 * them. The constructor does the checking and sets Loaded last, once the driver has described
 * itself and, where it has settings, filled in their defaults. The public calls into the driver
 * test Loaded first, and Opened holds the latest known state of the device.
 */
#include "station/device.h"

#include <cstring>

#include "platform/text.h"

namespace {

template <typename T>
T Export(const TSharedLibrary& lib, const char* name) {
  return reinterpret_cast<T>(lib.Symbol(name));
}

}  // namespace

TDevice::TDevice(std::string_view path) {
  FLibraryPath = std::string(path.substr(0, kLibraryPathSize - 1));
  if (!LibraryHandle.Load(FLibraryPath)) return;
  FOpen = Export<TDrvOpen>(LibraryHandle, "1");
  FClose = Export<TDrvClose>(LibraryHandle, "2");
  FCheck = Export<TDrvCheck>(LibraryHandle, "3");
  FGetInfo = Export<TDrvGetInfo>(LibraryHandle, "4");
  FExecute = Export<TDrvExecute>(LibraryHandle, "5");
  FSetCallback = Export<TDrvSetCallback>(LibraryHandle, "6");
  FSetup = Export<TDrvSetup>(LibraryHandle, "7");
  FGetDefaultSettings = Export<TDrvGetDefaultSettings>(LibraryHandle, "8");
  FSetScreenKeyboard = Export<TDrvSetScreenKeyboard>(LibraryHandle, "9");

  TDeviceInfo info;
  // Exports 1 to 4 are required; the others may be null and are tested where they are used.
  if (!FOpen || !FClose || !FCheck || !FGetInfo || !ReadInfo(info)) {
    // The function pointers stay set after unloading, but Loaded remains False and keeps them from
    // being called.
    LibraryHandle.Unload();
    return;
  }
  // Bit c of the mask stands for code c, so code 5 adds 32. Codes run up to 39, which is why the
  // shifted one is 64 bits wide.
  for (unsigned c = 0; c < POS_DEVICE_COMMAND_COUNT; ++c)
    if (POS_HAS_COMMAND(info.CommandSet, c)) CommandSet |= std::uint64_t{1} << c;
  Mandatory = info.Mandatory;
  SettingsSize = info.SettingsSize;
  FDeviceName = GetField(info.DeviceName);
  Flags = info.Flags;

  if (SettingsSize == 0) {
    Loaded = true;
    return;
  }
  // A settings block larger than a POS.dat record can hold is not a real one.
  if (!FGetDefaultSettings || SettingsSize > 0xFFFFFFu) {
    LibraryHandle.Unload();
    return;
  }
  Settings.assign(SettingsSize, 0);
  if (DriverTrue(FGetDefaultSettings(Settings.data(), static_cast<std::int32_t>(SettingsSize)))) {
    Loaded = true;
    return;
  }
  Settings.clear();
  Settings.shrink_to_fit();
  LibraryHandle.Unload();
}

TDevice::~TDevice() {
  // Must come before Unload, as FClose lies in the library.
  Close();
  Settings.clear();
  LibraryHandle.Unload();
}

bool TDevice::ReadInfo(TDeviceInfo& info) const {
  std::memset(&info, 0, sizeof info);
  // The answer must be exactly the structure's size; any other number counts as failure.
  return FGetInfo(&info, POS_DEVICE_INFO_SIZE) == POS_DEVICE_INFO_SIZE;
}

bool TDevice::Open(const void* settings) {
  if (!Loaded) return false;
  if (FSetCallback) FSetCallback(Callback);
  Opened = DriverTrue(FOpen(settings));
  // True means only that the driver was asked; whether the device opened is in Opened.
  return true;
}

void TDevice::Close() {
  if (!Loaded) return;
  FClose();
  if (FSetCallback) FSetCallback(Callback);
  Opened = false;
}

bool TDevice::Check() {
  if (!Loaded) return false;
  Opened = DriverTrue(FCheck());
  return Opened;
}

bool TDevice::Execute(std::uint8_t command, const void* data, std::int32_t size) {
  if (!Loaded || !FExecute) return false;
  return DriverTrue(FExecute(command, data, size));
}

bool TDevice::Setup(void* settings, std::int32_t size) {
  if (!Loaded || !FSetup) return false;
  return DriverTrue(FSetup(settings, size));
}

std::string TDevice::KeyLegend() {
  if (!Loaded) return {};
  TDeviceInfo info;
  if (!ReadInfo(info)) return {};
  return GetField(info.KeyLegend);
}

void TDevice::SetScreenKeyboard(TScreenKeyboardProc proc) {
  if (Loaded && FSetScreenKeyboard) FSetScreenKeyboard(proc);
}

TScreenKeyboardProc TDevice::ScreenKeyboardProc() const {
  return Loaded ? Export<TScreenKeyboardProc>(LibraryHandle, POS_SCREEN_KEYBOARD_NAME) : nullptr;
}
