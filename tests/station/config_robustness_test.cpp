// Broken POS.dat and POS.ini files through the real configuration manager:
// it must never read outside a record, and must refuse a bad POS.dat with
// one of its messages.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "station/config_manager.h"
#include "station/firm_settings.h"
#include "station/goods_code.h"
#include "tests/support/byte_mutator.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

std::string Bytes(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }
std::string Dword(std::uint32_t v) { return Bytes(&v, 4); }

// A POS.dat with the settings, a device, a user and a deleted user; the
// offsets of its tags are the fields a mutation likes to hit.
std::string ValidConfiguration(std::vector<std::size_t>& tags) {
  const TStationSettings settings = DefaultStationSettings();
  // The settings must be the first record, and their 812 bytes with the tag fix the lowest key
  // that the callback may see.
  std::string file = Dword(MakeTag(crSettings, sizeof settings)) + Bytes(&settings, sizeof settings);
  std::string device(kDevicePathSize + 16, '\0');
  device.replace(0, 12, "C:\\drv\\fr.so");
  // The file size is taken before the device is appended, so it is the offset of the device's tag.
  tags = {0, file.size()};
  file += Dword(MakeTag(crDevice, static_cast<std::uint32_t>(device.size()))) + device;
  // The two records differ only in type and number: a deleted user keeps its full body.
  for (const std::uint32_t type : {crUser, crDeleted}) {
    TUserRecord user{};
    user.Kind = ukCashier;
    // A user's number is the offset of its own tag, so it has to be read before the tag is
    // appended.
    user.Number = static_cast<std::int32_t>(file.size());
    PutField(user.Name, "Ivanova");
    PutField(user.Password, "12345");
    tags.push_back(file.size());
    // A change at this offset makes the stored number disagree with the record's place in the
    // file.
    tags.push_back(file.size() + 4 + offsetof(TUserRecord, Number));
    file += Dword(MakeTag(type, sizeof user)) + Bytes(&user, sizeof user);
  }
  return file;
}

TEST(ConfigRobustness, BrokenPosDatIsRefusedWithItsMessageAndNeverReadOutside) {
  const std::vector<std::string> known = {
      "Ошибка чтения данных из файла кофигурации!\r\nКонфигурация не загружена!",
      "Некорректный формат файла кофигурации!",
      "Ошибка чтения данных из файла кофигурации!",
  };
  std::vector<std::size_t> tags;
  const std::string valid = ValidConfiguration(tags);
  const TFirmSettings firm = DefaultFirmSettings();
  TByteMutator mutator(20240611);
  int refused = 0;
  TTempFolder folder;
  for (int round = 0; round < 400; ++round) {
    const std::string damaged = mutator.Mutate(valid, tags);
    folder.Write("POS.ini", Bytes(&firm, sizeof firm));
    folder.Write("POS.dat", damaged);
    StationSettings = DefaultStationSettings();
    TMessageRecorder messages;
    // Declared outside the block so that it is judged after the manager is destroyed, when
    // messages from its destruction would be recorded too.
    bool result = false;
    {
      TConfigManager config(folder.Path());
      ASSERT_FALSE(config.NewConfiguration);
      ASSERT_EQ(config.DataSize, damaged.size());
      result = config.LoadRecords([&](std::int32_t key, std::int32_t type, const void* body, std::int32_t length) {
        EXPECT_GE(type, 0);
        EXPECT_LE(type, 255);
        EXPECT_GE(key, 812);
        // The sum is made in 64 bits, so a huge length cannot wrap round and appear to fit.
        EXPECT_LE(std::uint64_t(key) + 4 + std::uint64_t(length), damaged.size());
        // Each body is what the file holds there: a copy of exactly its bytes.
        EXPECT_EQ(Bytes(body, static_cast<std::size_t>(length)),
                  damaged.substr(static_cast<std::size_t>(key) + 4, static_cast<std::size_t>(length)));
        return false;
      });
    }
    const std::vector<std::string> texts = messages.Texts();
    if (result) {
      EXPECT_TRUE(texts.empty()) << "round " << round;
      continue;
    }
    // A failed load must say so exactly once: neither silence nor a second message is accepted.
    ++refused;
    ASSERT_EQ(texts.size(), 1u) << "round " << round;
    EXPECT_NE(std::find(known.begin(), known.end(), texts[0]), known.end()) << texts[0];
  }
  // Keeps the test meaningful: if the mutations rarely broke the file, the refusal path would
  // hardly be exercised.
  EXPECT_GT(refused, 50);
  StationSettings = DefaultStationSettings();
}

TEST(ConfigRobustness, BrokenPosIniReplacesOnlyTheBytesItHasAndGivesSoundTemplates) {
  const TFirmSettings defaults = DefaultFirmSettings();
  const std::string valid = Bytes(&defaults, sizeof defaults);
  TByteMutator mutator(77);
  TTempFolder folder;
  for (int round = 0; round < 300; ++round) {
    const std::string damaged = mutator.Mutate(valid);
    folder.Write("POS.ini", damaged);
    // POS.dat only has to exist here, since LoadRecords is not called.
    folder.Write("POS.dat", "");
    // The manager lays the file over what FirmSettings already holds, so bytes from the previous
    // round would show up wherever this file is short.
    FirmSettings = defaults;
    TMessageRecorder messages;
    TConfigManager config(folder.Path());
    // The file's bytes, then the defaults for what it lacks; bytes beyond 312 are not read.
    std::string expected = damaged.substr(0, sizeof(TFirmSettings));
    // A file of 20 bytes gives 20 of its own and 292 defaults. For one of 312 or more, substr
    // starts at the end of valid and adds nothing.
    expected += valid.substr(expected.size());
    ASSERT_EQ(Bytes(&FirmSettings, sizeof FirmSettings), expected) << "round " << round;

    const TCodeTemplates templates =
        BuildCodeTemplates(std::string_view(FirmSettings.WeightPrefixes, sizeof FirmSettings.WeightPrefixes),
                           FirmSettings.LengthFlags);
    ASSERT_FALSE(templates.empty());
    // Whatever the damaged prefixes and flags hold, the list must end with this pattern.
    EXPECT_EQ(templates.back().Pattern, "a");
    for (const TCodeTemplate& t : templates) EXPECT_LE(t.Pattern.size(), 13u);
    std::int64_t catalogValue = 0;
    // The result is ignored: the calls only have to get through templates built from damaged
    // bytes, with texts of 1 to 14 digits.
    for (const char* text : {"2812345012346", "4600000000001", "5", "05", "12345678901234"})
      MatchCode(templates, text, FirmSettings.CutLeadingZeros != 0, {}, catalogValue);
  }
  FirmSettings = defaults;
}

}  // namespace
