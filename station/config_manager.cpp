/*
 * Stores the station's settings, devices and users as tagged records in one data file, and the
 * firm settings as an untagged block in a second one. A record is a tag with type and length
 * followed by its body, and its key is the file offset of its tag. The public operations build a
 * body and go through AppendRecord, RewriteRecord or DeleteRecord, which rest on bounds-checked
 * reads and writes that keep DataSize and DataPosition in step with the file. A stored record
 * keeps its place and length, so keys stay valid; deletion only changes the type.
 */
#include "station/config_manager.h"

#include <cstring>
#include <vector>

#include "station/notice.h"
#include "platform/paths.h"
#include "station/bank_list_provider.h"
#include "station/firm_settings.h"
#include "station/number_text.h"

TVersionTextProc VersionTextHook = nullptr;

namespace {

constexpr TRecordTag kSettingsTag = MakeTag(crSettings, sizeof(TStationSettings));

void ConfigMessage(std::string_view utf8) { ShowModalMessage(Cp(utf8)); }

// POS.dat holds the user records with their passwords: made private.
TOpenOptions HeldFile(TOpenMode mode, bool secret = false) {
  TOpenOptions o;
  o.Mode = mode;
  o.Write = true;
  o.Exclusive = true;
  o.Private = secret;
  return o;
}

// A settings block shorter than its size is never read past its end.
const void* DeviceSettings(const TDevice& device) {
  return device.Settings.size() >= device.SettingsSize ? device.Settings.data() : nullptr;
}

// Starts from zero bytes, so null settings still give a body of full length, and the record keeps
// the length that later rewrites compare. With settingsSize 40 the body is 260 + 40 = 300 bytes.
std::vector<char> DeviceBody(std::string_view libraryPath, const void* settings, std::uint32_t settingsSize) {
  std::vector<char> body(kDevicePathSize + settingsSize, 0);
  PutField(body.data(), kDevicePathSize, libraryPath);
  if (settingsSize && settings) std::memcpy(body.data() + kDevicePathSize, settings, settingsSize);
  return body;
}

}  // namespace

TConfigManager::TConfigManager(std::string folder) : TNotifyObject(std::move(folder)) {
  dataPath_ = ResolveCaseInsensitive(Folder, "POS.dat");
  iniPath_ = ResolveCaseInsensitive(Folder, "POS.ini");
  NewConfiguration = false;
  IniHandle = OpenFile(iniPath_, HeldFile(TOpenMode::Existing));
  if (!IniHandle) {
    CreateDefaults();
    return;
  }
  LoadFirmSettings();
  std::string version;
  GetVersionText(version);
  if (!version.empty() && VersionTextHook) VersionTextHook(version);

  DataHandle = OpenFile(dataPath_, HeldFile(TOpenMode::Existing));
  if (DataHandle) {
    const std::int64_t size = DataHandle->Size();
    DataSize = size > 0 && size <= 0xFFFFFFFF ? static_cast<std::uint32_t>(size) : 0;
    return;
  }
  CreateDefaults();
}

TConfigManager::~TConfigManager() { CloseFiles(); }

void TConfigManager::CloseFiles() {
  DataHandle.reset();
  IniHandle.reset();
  DataSize = DataPosition = IniPosition = 0;
}

void TConfigManager::CreateDefaults() {
  NewConfiguration = true;
  // Opened or created, never truncated: a POS.dat that is there already keeps
  // its records and is read as it is.
  DataHandle = OpenFile(dataPath_, HeldFile(TOpenMode::OpenOrCreate, true));
  if (!DataHandle) {
    ConfigMessage("Невозможно создать файл конфигурации. Приняты установки по умолчанию.");
    return;
  }
  const std::int64_t size = DataHandle->Size();
  DataSize = size > 0 && size <= 0xFFFFFFFF ? static_cast<std::uint32_t>(size) : 0;
  DataPosition = 0;
  // Only a POS.dat made from the defaults is news: one that was there keeps
  // its settings and is read as it is.
  if (DataSize == 0) {
    WriteDefaultSettings();
    ConfigMessage("Не обнаружен файл конфигурации. Приняты установки по умолчанию.");
  }
}

bool TConfigManager::WriteDefaultSettings() {
  if (DataSize != 0) return false;
  // The settings record's key is 0, so success shows in the size.
  AppendRecord(crSettings, &StationSettings, sizeof StationSettings);
  return DataSize == sizeof(TRecordTag) + sizeof(TStationSettings);
}

// Lower layer of POS.dat.

bool TConfigManager::SeekData(std::uint32_t offset) {
  if (!DataHandle || offset > DataSize) return false;
  DataPosition = offset;
  return true;
}

bool TConfigManager::ReadData(std::uint32_t offset, void* buffer, std::uint32_t count) {
  // The sum is taken in 64 bits because a 32-bit one could wrap: 0xFFFFFFF0 + 32 would come out as
  // 16 and pass the test.
  if (!DataHandle || std::uint64_t{offset} + count > DataSize || !SeekData(offset)) return false;
  const std::size_t n = DataHandle->ReadAt(offset, buffer, count);
  DataPosition = offset + static_cast<std::uint32_t>(n);
  return n == count;
}

// Cannot lengthen the file: a range reaching past DataSize is refused, and growth goes through
// AppendData.
bool TConfigManager::WriteData(std::uint32_t offset, const void* buffer, std::uint32_t count) {
  if (!DataHandle || std::uint64_t{offset} + count > DataSize || !SeekData(offset)) return false;
  const std::size_t n = DataHandle->WriteAt(offset, buffer, count);
  DataPosition = offset + static_cast<std::uint32_t>(n);
  return n == count;
}

bool TConfigManager::AppendData(const void* buffer, std::uint32_t count) {
  if (!DataHandle || std::uint64_t{DataSize} + count > 0xFFFFFFFFu) return false;
  const std::size_t n = DataHandle->WriteAt(DataSize, buffer, count);
  // Counts the bytes really written, even after a short write; AppendRecord then cuts the file
  // back to the old size.
  DataSize += static_cast<std::uint32_t>(n);
  DataPosition = DataSize;
  return n == count;
}

bool TConfigManager::Flush() { return DataHandle && DataHandle->Sync(); }

std::int32_t TConfigManager::AppendRecord(std::uint32_t type, const void* body, std::uint32_t length) {
  if (length > kTagLengthMask || type > kMaxTagType || !DataHandle) return 0;
  const std::uint32_t key = DataSize;
  // Keys are handed out as signed 32-bit numbers and negative ones are refused later, so no record
  // may start beyond 0x7FFFFFFF.
  if (key > 0x7FFFFFFF) return 0;
  const TRecordTag tag = MakeTag(type, length);
  if (AppendData(&tag, sizeof tag) && AppendData(body, length) && Flush()) return static_cast<std::int32_t>(key);
  // Never keep part of a record: cut the file back to where it was.
  DataHandle->Truncate(key);
  DataHandle->Sync();
  DataSize = key;
  DataPosition = key;
  return 0;
}

bool TConfigManager::RewriteRecord(std::int32_t key, const void* body, std::uint32_t length) {
  TRecordTag tag;
  // The stored length must equal the new one, because the next record starts directly behind this
  // body. The type in the tag is not compared, so the caller must pass a key of the right kind.
  if (key < 0 || !ReadData(static_cast<std::uint32_t>(key), &tag, sizeof tag) || TagLength(tag) != length)
    return false;
  return WriteData(static_cast<std::uint32_t>(key) + sizeof tag, body, length) && Flush();
}

bool TConfigManager::DeleteRecord(std::int32_t key, std::uint32_t length) {
  TRecordTag tag;
  if (key < 0 || !ReadData(static_cast<std::uint32_t>(key), &tag, sizeof tag) || TagLength(tag) != length)
    return false;
  // The length stays in the tag so that LoadRecords can step over the body to the next record. The
  // walk still passes such a record to the callback, with type crDeleted.
  const TRecordTag deleted = MakeTag(crDeleted, TagLength(tag));
  return WriteData(static_cast<std::uint32_t>(key), &deleted, sizeof deleted) && Flush();
}

// Operations.

bool TConfigManager::LoadRecords(const TConfigRecordProc& callback) {
  const char* const readError = "Ошибка чтения данных из файла кофигурации!";
  const char* const formatError = "Некорректный формат файла кофигурации!";
  TRecordTag tag = 0;
  if (!ReadData(0, &tag, sizeof tag)) {
    ConfigMessage(std::string(readError) + "\r\nКонфигурация не загружена!");
    return false;
  }
  // Type and length are compared in one step, so a first record with a settings block of another
  // size is refused too.
  if (tag != kSettingsTag) {
    ConfigMessage(formatError);
    return false;
  }
  if (!ReadData(sizeof tag, &StationSettings, sizeof StationSettings)) {
    ConfigMessage(std::string(readError) + "\r\nКонфигурация не загружена!");
    return false;
  }
  // The reads themselves move the walk: ReadData leaves DataPosition behind the tag, then behind
  // the body, where the next tag starts. The condition reads it afresh after the callback, so a
  // callback must not move the POS.dat position.
  while (DataPosition < DataSize) {
    const std::uint32_t p = DataPosition;
    if (!ReadData(p, &tag, sizeof tag)) {
      ConfigMessage(readError);
      return false;
    }
    // Checked before the body is allocated, so a damaged length cannot ask for more memory than
    // the file has bytes.
    if (std::uint64_t{p} + sizeof tag + TagLength(tag) > DataSize) {
      ConfigMessage(formatError);
      return false;
    }
    std::vector<char> body(TagLength(tag));
    if (!ReadData(p + sizeof tag, body.data(), TagLength(tag))) return false;
    if (callback && callback(static_cast<std::int32_t>(p), static_cast<std::int32_t>(TagType(tag)), body.data(),
                             static_cast<std::int32_t>(TagLength(tag))))
      break;
  }
  return true;
}

bool TConfigManager::AddDevice(TDevice& device) {
  // RecordKey 0 means not yet stored; offset 0 belongs to the settings record, which leaves 0 free
  // for this meaning.
  if (device.RecordKey != 0) return false;
  const std::int32_t key = AppendDeviceRecord(device.LibraryPath(), DeviceSettings(device), device.SettingsSize);
  if (key == 0) return false;
  device.SetId(key);
  return true;
}

bool TConfigManager::UpdateDevice(const TDevice& device) {
  return device.RecordKey != 0 &&
         RewriteDeviceRecord(device.RecordKey, device.LibraryPath(), DeviceSettings(device), device.SettingsSize);
}

bool TConfigManager::DeleteDevice(const TDevice& device) {
  return device.RecordKey != 0 && DeleteDeviceRecord(device.RecordKey, device.SettingsSize);
}

bool TConfigManager::SaveSettings(const TStationSettings& settings) {
  // The bank list follows the new folder only once the record has been written and synced.
  if (!RewriteRecord(0, &settings, sizeof settings)) return false;
  // The bank list's copier looks into the mail folder saved.
  SetBankMailFolder(GetField(settings.MailFolder));
  return true;
}

std::int32_t TConfigManager::AppendDeviceRecord(std::string_view libraryPath, const void* settings,
                                                std::uint32_t settingsSize) {
  // Compared by subtraction, because settingsSize + kDevicePathSize could wrap around for a size
  // near the 32-bit limit.
  if (settingsSize > kTagLengthMask - kDevicePathSize) return 0;
  const std::vector<char> body = DeviceBody(libraryPath, settings, settingsSize);
  return AppendRecord(crDevice, body.data(), static_cast<std::uint32_t>(body.size()));
}

bool TConfigManager::RewriteDeviceRecord(std::int32_t key, std::string_view libraryPath, const void* settings,
                                         std::uint32_t settingsSize) {
  // Key 0 is refused because the settings record stands there.
  if (key == 0 || settingsSize > kTagLengthMask - kDevicePathSize) return false;
  const std::vector<char> body = DeviceBody(libraryPath, settings, settingsSize);
  return RewriteRecord(key, body.data(), static_cast<std::uint32_t>(body.size()));
}

// settingsSize must be the size the record was stored with, since DeleteRecord compares the whole
// body length with the tag.
bool TConfigManager::DeleteDeviceRecord(std::int32_t key, std::uint32_t settingsSize) {
  if (key == 0 || settingsSize > kTagLengthMask - kDevicePathSize) return false;
  return DeleteRecord(key, kDevicePathSize + settingsSize);
}

std::int32_t TConfigManager::AddUser(TUserRecord& user) {
  if (user.Number != 0 || DataSize > 0x7FFFFFFF) return 0;
  // The record carries its own key.
  user.Number = static_cast<std::int32_t>(DataSize);
  const std::int32_t key = AppendRecord(crUser, &user, sizeof user);
  if (key == 0) user.Number = 0;
  return key;
}

bool TConfigManager::UpdateUser(const TUserRecord& user) {
  return user.Number != 0 && RewriteRecord(user.Number, &user, sizeof user);
}

bool TConfigManager::DeleteUser(TUserRecord& user) {
  if (user.Number == 0 || !DeleteRecord(user.Number, sizeof user)) return false;
  // Cleared so that the same object can be added again as a new record.
  user.Number = 0;
  return true;
}

// POS.ini.

bool TConfigManager::SeekFirmSettings(std::uint32_t offset) {
  if (!IniHandle) return false;
  // Unlike in SeekData there is no upper bound: no size is kept for POS.ini, and a write may
  // extend it.
  IniPosition = offset;
  return true;
}

bool TConfigManager::ReadFirmSettings(std::uint32_t offset, void* buffer, std::uint32_t count, std::uint32_t* done) {
  *done = 0;
  if (!SeekFirmSettings(offset)) return false;
  *done = static_cast<std::uint32_t>(IniHandle->ReadAt(offset, buffer, count));
  IniPosition = offset + *done;
  return *done == count;
}

void TConfigManager::LoadFirmSettings() {
  // Straight into FirmSettings: a shorter file replaces only the bytes it has.
  std::uint32_t done = 0;
  ReadFirmSettings(0, &FirmSettings, sizeof FirmSettings, &done);
}

bool TConfigManager::WriteFirmSettings(std::uint32_t offset, const void* buffer, std::uint32_t length) {
  // A missing POS.ini is created, so the firm settings set on the
  // administrator form outlive the run.
  if (!IniHandle) IniHandle = OpenFile(iniPath_, HeldFile(TOpenMode::OpenOrCreate));
  // This also catches a failed open, as the handle is still null then.
  if (!SeekFirmSettings(offset)) return false;
  const std::size_t n = IniHandle->WriteAt(offset, buffer, length);
  IniPosition = offset + static_cast<std::uint32_t>(n);
  // The bytes are not synced here; that takes a call of FlushFirmSettings.
  return n == length;
}

bool TConfigManager::FlushFirmSettings() { return IniHandle && IniHandle->Sync(); }
