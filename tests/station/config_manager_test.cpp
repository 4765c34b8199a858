/*
 * Runs the configuration manager over POS.ini and POS.dat in a temporary folder and checks the
 * bytes on disk, the values loaded and the messages shown. The constructor opens the files and
 * reads POS.ini into FirmSettings; LoadRecords, called later, reads POS.dat. That file is a chain
 * of records, a 4-byte tag and then a body. The settings come first and go to StationSettings,
 * while later records reach the callback under a key that is the file offset of their tag.
 */
#include "station/config_manager.h"

#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "station/device.h"
#include "station/firm_settings.h"
#include "tests/support/faulty_file.h"
#include "tests/support/message_recorder.h"
#include "tests/support/probe_driver.h"
#include "tests/support/temp_folder.h"

namespace {

const char* const kNotFound = "Не обнаружен файл конфигурации. Приняты установки по умолчанию.";
const char* const kCannotCreate = "Невозможно создать файл конфигурации. Приняты установки по умолчанию.";
const char* const kReadError = "Ошибка чтения данных из файла кофигурации!\r\nКонфигурация не загружена!";
const char* const kFormat = "Некорректный формат файла кофигурации!";


std::string Bytes(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }
std::string Dword(std::uint32_t v) { return Bytes(&v, 4); }
// Copies through memcpy because a tag may lie at an offset that is not aligned; off + 4 must not
// exceed the size of s.
std::uint32_t DwordAt(const std::string& s, std::size_t off) {
  std::uint32_t v;
  std::memcpy(&v, s.data() + off, 4);
  return v;
}
// The tag carries the type in its top byte and the body length below it: 0x01000328 is type 1 with
// 0x328 = 808 bytes. With the tag that makes 812, the key of the first record after the settings.
std::string SettingsRecord(const TStationSettings& s) { return Dword(0x01000328) + Bytes(&s, sizeof s); }

struct TSeen {
  std::int32_t Key, Type, Length;
  std::string Body;
};

class ConfigFiles : public ::testing::Test {
 protected:
  // Both settings are globals that the manager overwrites, so values left by an earlier test would
  // otherwise leak into this one.
  void SetUp() override {
    StationSettings = DefaultStationSettings();
    FirmSettings = DefaultFirmSettings();
  }
  std::string Folder() const { return scope.Folder().Path(); }
  const TTempFolder& Files() const { return scope.Folder(); }
  // The callback returns false to keep the walk going to the end and copies the body, so that a
  // test can inspect it after LoadRecords has returned. The settings record does not appear in the
  // list.
  std::vector<TSeen> Walk(TConfigManager& m, bool* result = nullptr) {
    std::vector<TSeen> seen;
    const bool r = m.LoadRecords([&](std::int32_t key, std::int32_t type, const void* body, std::int32_t length) {
      seen.push_back({key, type, length, Bytes(body, static_cast<std::size_t>(length))});
      return false;
    });
    if (result) *result = r;
    return seen;
  }
  TProgramFolderScope scope;
  TMessageRecorder messages;
};

}  // namespace

TEST_F(ConfigFiles, NewInstallationWritesTheDefaultSettingsRecord) {
  {
    TConfigManager m(Folder());
    EXPECT_TRUE(m.NewConfiguration);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{kNotFound});
    bool ok = false;
    StationSettings.DeskNumber = 99;  // the load puts the stored value back
    EXPECT_TRUE(Walk(m, &ok).empty());
    EXPECT_TRUE(ok);
    EXPECT_EQ(+StationSettings.DeskNumber, 1);
  }
  EXPECT_FALSE(Files().Exists("POS.ini"));
  EXPECT_EQ(FileMode(Files().File("POS.dat")), 0600u) << "it will hold the users' passwords";
  const std::string dat = Files().Read("POS.dat");
  ASSERT_EQ(dat.size(), 812u);
  EXPECT_EQ(DwordAt(dat, 0), 0x01000328u);
  const TStationSettings d = DefaultStationSettings();
  EXPECT_EQ(dat.substr(4), Bytes(&d, sizeof d));
  // The 4 in these offsets skips the tag; the rest is the place within TStationSettings.
  EXPECT_EQ(DwordAt(dat, 4 + 16), 67u);                 // MaxPositions
  EXPECT_EQ(dat.substr(4 + 24, 10), std::string("C:\\SPISOK\0", 10));
  EXPECT_EQ(static_cast<unsigned char>(dat[4 + 804]), 1u);  // DiscountChoice
}

TEST_F(ConfigFiles, ExistingDataWithoutIniIsKeptAndRead) {
  TUserRecord user{};
  user.Kind = ukCashier;
  user.Number = 812;
  TStationSettings s = DefaultStationSettings();
  s.DeskNumber = 5;
  Files().Write("POS.dat", SettingsRecord(s) + Dword(0x03000078) + Bytes(&user, sizeof user));
  TConfigManager m(Folder());
  // A missing POS.ini is enough to make the configuration new, even though POS.dat exists and is
  // kept.
  EXPECT_TRUE(m.NewConfiguration);
  EXPECT_TRUE(messages.Texts().empty()) << "no default settings were taken";
  const auto seen = Walk(m);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Key, 812);
  EXPECT_EQ(seen[0].Type, 3);
  EXPECT_EQ(+StationSettings.DeskNumber, 5);
  EXPECT_EQ(Files().Read("POS.dat").size(), 812u + 124u);
}

TEST_F(ConfigFiles, MalformedFilesAreRefused) {
  const TStationSettings d = DefaultStationSettings();
  const std::string good = SettingsRecord(d);
  // The lengths decide the message. 0x01000320 announces 800 bytes, which are present but are not
  // the 808 of the settings; a cut at 400 leaves 396 bytes of body. 0x02000010 announces 16 bytes
  // where 15 follow, and 0x03000078 announces 120 where 117 follow. In the last case two bytes
  // remain, too few for a tag.
  struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty", "", kReadError},
      {"settings of another size", Dword(0x01000320) + std::string(800, '\0'), kFormat},
      {"settings cut short", good.substr(0, 400), kReadError},
      {"body past the end by 1", good + Dword(0x02000010) + std::string(15, 'x'), kFormat},
      {"body past the end by 3", good + Dword(0x03000078) + std::string(117, 'x'), kFormat},
      {"half a tag at the end", good + std::string(2, '\3'), "Ошибка чтения данных из файла кофигурации!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TProgramFolderScope local;
    local.Folder().Write("POS.ini", std::string(312, ' '));
    local.Folder().Write("POS.dat", c.bytes);
    messages.Clear();
    TConfigManager m(local.Folder().Path());
    // Both files exist, and that alone makes the configuration not new; the bad contents come to
    // light only in the walk.
    EXPECT_FALSE(m.NewConfiguration);
    bool ok = true;
    Walk(m, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(local.Folder().Read("POS.dat"), c.bytes);  // nothing is written
  }
}

TEST_F(ConfigFiles, KeysAndTagsOfAddedRewrittenAndDeletedRecords) {
  TConfigManager m(Folder());
  TUserRecord user{};
  user.Kind = ukCashier;
  PutField(user.Name, "Ivanova");
  EXPECT_EQ(m.AddUser(user), 812);
  EXPECT_EQ(+user.Number, 812);
  // The first call stored the key in user.Number, and an object that already has a number is not
  // added again.
  EXPECT_EQ(m.AddUser(user), 0);  // the same object again

  // The driver declares 8 bytes of settings, so the device body is 260 bytes of path plus 8, or
  // 268 = 0x10C.
  const TProbeDriver probe(Files(), "fiscal.so", "settings=8\n");
  TDevice dev(probe.Path());
  ASSERT_TRUE(dev.Loaded);
  ASSERT_EQ(dev.SettingsSize, 8u);
  dev.Settings = {'s', 'e', 't', 't', 'i', 'n', 'g', 's'};
  EXPECT_TRUE(m.AddDevice(dev));
  EXPECT_EQ(dev.RecordKey, 812 + 124);
  EXPECT_FALSE(m.AddDevice(dev));

  dev.Settings[0] = 'S';
  EXPECT_TRUE(m.UpdateDevice(dev));
  // A record is rewritten in place, so its length cannot change: 260 + 9 = 269 bytes do not fit
  // the 268 stored. Deletion is refused on the same mismatch, hence the size is put back below.
  dev.SettingsSize = 9;  // the driver's settings grew: the record no longer fits
  dev.Settings.push_back('!');
  EXPECT_FALSE(m.UpdateDevice(dev));
  EXPECT_FALSE(m.DeleteDevice(dev));
  dev.SettingsSize = 8;
  dev.Settings.pop_back();

  user.Kind = ukSeniorCashier;
  EXPECT_TRUE(m.UpdateUser(user));
  EXPECT_TRUE(m.DeleteUser(user));
  EXPECT_EQ(+user.Number, 0);
  EXPECT_FALSE(m.UpdateUser(user));
  EXPECT_FALSE(m.DeleteUser(user));
  const std::uint32_t sizeAfterDelete = m.DataSize;
  EXPECT_EQ(sizeAfterDelete, 812u + 124u + 4u + 268u);
  // Deletion set Number to 0, so the object can be added again. The freed place is not reused: the
  // new key is the file size, 812 + 124 + 272 = 1208.
  EXPECT_EQ(m.AddUser(user), static_cast<std::int32_t>(sizeAfterDelete));  // beyond the deleted one

  TStationSettings s = StationSettings;
  s.DeskNumber = 12;
  EXPECT_TRUE(m.SaveSettings(s));

  const auto seen = Walk(m);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].Key, 812);
  EXPECT_EQ(seen[0].Type, 0);  // deleted: only the type went
  EXPECT_EQ(seen[0].Length, 120);
  TUserRecord stored;
  // The deleted body still holds the last update, including its old number; only user.Number in
  // memory was cleared.
  std::memcpy(&stored, seen[0].Body.data(), sizeof stored);
  EXPECT_EQ(+stored.Number, 812);
  EXPECT_EQ(+stored.Kind, ukSeniorCashier);
  EXPECT_EQ(seen[1].Type, 2);
  EXPECT_EQ(seen[1].Length, 268);
  EXPECT_EQ(seen[1].Body.substr(0, probe.Path().size() + 1), probe.Path() + '\0');
  EXPECT_EQ(seen[1].Body.substr(260), "Settings");
  EXPECT_EQ(seen[2].Type, 3);
  EXPECT_EQ(+StationSettings.DeskNumber, 12);

  const std::string dat = Files().Read("POS.dat");
  EXPECT_EQ(dat.size(), m.DataSize);
  EXPECT_EQ(DwordAt(dat, 812), 0x00000078u);
  EXPECT_EQ(DwordAt(dat, 936), 0x0200010Cu);
  EXPECT_EQ(DwordAt(dat, sizeAfterDelete), 0x03000078u);
}

TEST_F(ConfigFiles, CallbackStopsTheWalk) {
  TConfigManager m(Folder());
  const TProbeDriver probe(Files(), "drv.so", "");
  for (int i = 0; i < 3; ++i) {
    TDevice dev(probe.Path());
    ASSERT_TRUE(m.AddDevice(dev));
  }
  std::vector<std::int32_t> keys;
  // Returning true ends the walk early, and LoadRecords still reports success. Without settings a
  // device takes 4 + 260 = 264 bytes, so the second key is 1076 and the third record is not
  // visited.
  EXPECT_TRUE(m.LoadRecords([&](std::int32_t key, std::int32_t, const void*, std::int32_t) {
    keys.push_back(key);
    return keys.size() == 2;
  }));
  EXPECT_EQ(keys, (std::vector<std::int32_t>{812, 812 + 264}));
}

TEST_F(ConfigFiles, ShortIniReplacesOnlyItsBytes) {
  std::string ini(16, 'R');
  ini += "Firm";  // 20 bytes: the reserved part and the start of the name
  Files().Write("POS.ini", ini);
  Files().Write("POS.dat", SettingsRecord(DefaultStationSettings()));
  std::string version;
  // The hook's lambda captures nothing, so it reaches the local string through a static pointer.
  // The hook is reset right after construction, before that string goes away.
  static std::string* shown;
  shown = &version;
  VersionTextHook = [](const std::string& t) { *shown = t; };
  TConfigManager m(Folder());
  VersionTextHook = nullptr;
  EXPECT_FALSE(m.NewConfiguration);
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_FALSE(version.empty());
  const TFirmSettings d = DefaultFirmSettings();
  EXPECT_EQ(Bytes(&FirmSettings, 20), ini);
  EXPECT_EQ(Bytes(&FirmSettings, sizeof FirmSettings).substr(20), Bytes(&d, sizeof d).substr(20));
  EXPECT_EQ(std::string(FirmSettings.FirmName, 40), "Firm" + std::string(36, ' '));

  FirmSettings.CancelMode = 3;
  EXPECT_TRUE(m.WriteFirmSettings(0, &FirmSettings, sizeof FirmSettings));
  EXPECT_EQ(Files().Read("POS.ini"), Bytes(&FirmSettings, sizeof FirmSettings));
}

TEST_F(ConfigFiles, SavingFirmSettingsCreatesAMissingIni) {
  TConfigManager m(Folder());
  EXPECT_FALSE(Files().Exists("POS.ini"));
  FirmSettings.PrintGoodsCheck = 1;
  EXPECT_TRUE(m.WriteFirmSettings(0, &FirmSettings, sizeof FirmSettings));
  EXPECT_EQ(Files().Read("POS.ini"), Bytes(&FirmSettings, sizeof FirmSettings));
}

TEST_F(ConfigFiles, ShortAppendIsRolledBack) {
  auto plan = std::make_shared<TFaultPlan>();
  TFaultyFileScope faults("POS.dat", plan);
  TConfigManager m(Folder());
  TUserRecord user{};
  // The budget is set after construction, so that the 812 bytes of default settings are written in
  // full first. Fifty bytes then cover the tag and 46 bytes of the body.
  plan->WriteBudget = 50;  // the disk fills in the middle of the record
  EXPECT_EQ(m.AddUser(user), 0);
  EXPECT_EQ(+user.Number, 0);
  EXPECT_EQ(m.DataSize, 812u);
  EXPECT_EQ(Files().Read("POS.dat").size(), 812u);
  const TProbeDriver probe(Files(), "drv.so", "");
  TDevice dev(probe.Path());
  plan->WriteBudget = 4;  // only the tag
  EXPECT_FALSE(m.AddDevice(dev));
  EXPECT_EQ(dev.RecordKey, 0);
  plan->WriteBudget = -1;
  // The key is 812 again, which shows that the two failed appends left neither bytes nor a shifted
  // size behind.
  EXPECT_EQ(m.AddUser(user), 812);
  EXPECT_TRUE(Walk(m).size() == 1);
}

TEST_F(ConfigFiles, HeldFilesCannotBeOpenedTwice) {
  Files().Write("POS.ini", std::string(312, ' '));
  TConfigManager first(Folder());
  EXPECT_TRUE(first.NewConfiguration);  // POS.dat was missing
  // The first manager has already reported the missing POS.dat; clearing leaves only what the
  // second one says.
  messages.Clear();
  TConfigManager second(Folder());  // both files are held by the first
  EXPECT_TRUE(second.NewConfiguration);
  EXPECT_FALSE(second.HasDataFile());
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{kCannotCreate});
  bool ok = true;
  Walk(second, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Files().Read("POS.dat").size(), 812u);
}
