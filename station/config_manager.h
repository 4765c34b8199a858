// The configuration files of the program folder: POS.dat, a file of tagged
// records (the main settings, one record per installed device driver, one per
// user added on the administrator form), and POS.ini, the firm settings
// record. Both are held exclusively from creation to destruction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/text.h"
#include "station/device.h"
#include "station/notify_object.h"
#include "station/record_tag.h"
#include "station/station_settings.h"
#include "station/user_record.h"

// Record types of POS.dat.
enum : std::uint32_t {
  crDeleted = 0,
  crSettings = 1,
  crDevice = 2,
  crUser = 3,
};

constexpr std::uint32_t kDevicePathSize = 260;  // the driver path in front of a device record's settings

// Called for every POS.dat record after the settings: (key, type, body, length).
// The body belongs to the manager and is released after the call. True stops
// the walk.
using TConfigRecordProc = std::function<bool(std::int32_t key, std::int32_t type, const void* body, std::int32_t length)>;

// Receives the program's version text for the start screen's version label.
using TVersionTextProc = void (*)(const std::string& text);
extern TVersionTextProc VersionTextHook;

class TConfigManager : public TNotifyObject {
 public:
  // Opens POS.ini and POS.dat in folder, or creates the default configuration.
  explicit TConfigManager(std::string folder);
  ~TConfigManager() override;

  // Configuration files are never handed over by the watcher.
  std::optional<std::string> TargetDirFor(const std::string&) override { return std::nullopt; }
  void FileArrived(const std::string&) override {}

  // Reads the settings into StationSettings and passes every further record
  // to callback. False with a message when the file cannot be read or is
  // malformed; True also when the callback stopped the walk.
  bool LoadRecords(const TConfigRecordProc& callback);
  // Rewrites record 0 with settings.
  bool SaveSettings(const TStationSettings& settings);

  // Device records: the driver's path (Windows-1251) in 260 bytes, then its
  // settings block. Append gives the key, 0 on failure.
  std::int32_t AppendDeviceRecord(std::string_view libraryPath, const void* settings, std::uint32_t settingsSize);
  bool RewriteDeviceRecord(std::int32_t key, std::string_view libraryPath, const void* settings,
                           std::uint32_t settingsSize);
  bool DeleteDeviceRecord(std::int32_t key, std::uint32_t settingsSize);
  // The same for an installed device: its record key, driver path, settings
  // block and size. AddDevice gives the device its key.
  bool AddDevice(TDevice& device);
  bool UpdateDevice(const TDevice& device);
  bool DeleteDevice(const TDevice& device);

  // User records: Number is the record's key. AddUser gives the key, 0 on failure.
  std::int32_t AddUser(TUserRecord& user);
  bool UpdateUser(const TUserRecord& user);
  bool DeleteUser(TUserRecord& user);

  // Reads POS.ini into FirmSettings (a shorter file replaces only its bytes).
  void LoadFirmSettings();
  // Writes bytes into POS.ini at offset; creates POS.ini when it is missing.
  bool WriteFirmSettings(std::uint32_t offset, const void* buffer, std::uint32_t length);
  // Brings what was written into POS.ini to the disk; False without POS.ini.
  bool FlushFirmSettings();

  // Set when the configuration was created from the defaults at this start.
  bool NewConfiguration = false;

  // Known size and position of POS.dat.
  std::uint32_t DataSize = 0;
  std::uint32_t DataPosition = 0;
  std::uint32_t IniPosition = 0;
  bool HasDataFile() const { return DataHandle != nullptr; }

 private:
  void CreateDefaults();
  bool WriteDefaultSettings();
  void CloseFiles();

  bool SeekData(std::uint32_t offset);
  bool ReadData(std::uint32_t offset, void* buffer, std::uint32_t count);
  bool WriteData(std::uint32_t offset, const void* buffer, std::uint32_t count);
  bool AppendData(const void* buffer, std::uint32_t count);
  std::int32_t AppendRecord(std::uint32_t type, const void* body, std::uint32_t length);
  bool RewriteRecord(std::int32_t key, const void* body, std::uint32_t length);
  bool DeleteRecord(std::int32_t key, std::uint32_t length);
  bool Flush();

  bool SeekFirmSettings(std::uint32_t offset);
  bool ReadFirmSettings(std::uint32_t offset, void* buffer, std::uint32_t count, std::uint32_t* done);

  std::unique_ptr<TFileHandle> DataHandle;
  std::unique_ptr<TFileHandle> IniHandle;  // kept with the manager, so a second manager cannot close it
  std::string dataPath_, iniPath_;
};
