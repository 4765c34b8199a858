/*
 * Exercises adding, removing and setting up devices through the administrator form's device box,
 * with probe drivers and a view whose answers are set beforehand. The tests compare the device
 * manager's list with what the view shows, the bytes of POS.dat and the messages. A restart then
 * tells what was really stored, and a forced write failure tells what is undone.
 */
#include "control/admin_devices_box.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "station/record_tag.h"
#include "tests/control/admin_station.h"

namespace {

class AdminDevicesBoxTest : public AdminStationTest {
 protected:
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // Converted to UTF-8 so that names compare equal to the literals of the tests.
    for (const TDeviceListItem& d : DeviceManager->Devices()) names.push_back(Cp1251ToUtf8(d.Name));
    return names;
  }
  int IndexOf(const std::string& name) const {
    const std::vector<std::string> names = Names();
    const auto it = std::find(names.begin(), names.end(), name);
    // A missing name gives -1, which the view also uses for no selection, so tests check the index
    // before using it.
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
  }
  std::string Dat() const { return Folder().Read("POS.dat"); }
  TAdminDevicesBox& Box() { return Control().Devices; }
};

TEST_F(AdminDevicesBoxTest, AnAddedDriverIsStoredAtOnceAndARestartLoadsIt) {
  const TProbeDriver probe = Probe("p", Cp("name=Весы\nsettings=4\nfill=7"));
  Start();
  // Taken after the start, so the later difference is due to the added device alone.
  const std::string before = Dat();
  view_.NextFile = probe.Path();
  // Added on the open form, which is then left with "Отмена".
  view_.Script = [&] {
    Box().AddDevice();
    return false;
  };
  Control().ShowSysAdminForm();
  EXPECT_EQ(view_.DriverFolder, Folder().Path());
  EXPECT_EQ(view_.DeviceNames, Names());
  EXPECT_EQ(view_.DeviceNames.back(), "Весы");
  const std::string after = Dat();
  // The file grows by one tag, 260 bytes and the probe's 4 settings bytes, each 7 as its fill
  // says; the earlier bytes must stay as they were.
  ASSERT_EQ(after.size(), before.size() + sizeof(TRecordTag) + 260 + 4);
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_EQ(after.substr(after.size() - 4), std::string(4, '\x07'));
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{});

  Restart();
  EXPECT_EQ(Names().back(), "Весы");
  EXPECT_EQ(DeviceManager->Devices().back().Device->Settings, std::vector<std::uint8_t>(4, 7));
}

TEST_F(AdminDevicesBoxTest, RefusedDriversAddNothing) {
  const TProbeDriver keyboard = Probe("k", "flags=32");
  Folder().Write("broken.so", "no driver");
  Start();
  const std::string dat = Dat();
  const std::vector<std::string> names = Names();
  struct Case {
    std::optional<std::string> File;
    std::vector<std::string> Messages;
  } cases[] = {
      {keyboard.Path(), {"Нельзя добавить второе клавиатурное устройство!"}},
      {Folder().File("broken.so"), {}},
      {Folder().File("missing.so"), {}},
      {std::nullopt, {}},
  };
  // Only the second keyboard is answered with a message; a broken file, a missing one and no
  // choice at all pass silently. Names and file are compared after each case, so a trace left by
  // one shows at once.
  for (const Case& c : cases) {
    messages_.Clear();
    view_.NextFile = c.File;
    Box().AddDevice();
    EXPECT_EQ(messages_.Texts(), c.Messages);
    EXPECT_EQ(Names(), names);
    EXPECT_EQ(Dat(), dat);
  }
}

TEST_F(AdminDevicesBoxTest, RemovingAndAddingTheTouchScreenHidesAndShowsTheKeyboardButton) {
  Start();
  ASSERT_TRUE(DeviceManager->HasTouchScreen());
  Box().FillDeviceList();
  view_.SelectedDeviceIndex = IndexOf(POS_TOUCH_SCREEN_NAME);
  ASSERT_GE(view_.SelectedDeviceIndex, 0);
  // Read before the removal, while the device is still listed. The key serves below as the byte
  // offset of the record's tag in POS.dat.
  const std::int32_t key = DeviceManager->Devices()[view_.SelectedDeviceIndex].Device->RecordKey;
  // Preset to true so that the removal has something to change.
  view_.KeyboardVisible = true;
  Box().RemoveDevice();
  EXPECT_FALSE(view_.KeyboardVisible);
  EXPECT_EQ(IndexOf(POS_TOUCH_SCREEN_NAME), -1);
  EXPECT_EQ(view_.DeviceNames, Names());
  // A removed record keeps its place in the file and is only retagged as deleted, so the keys of
  // the records after it still hold.
  TRecordTag tag;
  std::memcpy(&tag, Dat().data() + key, sizeof tag);
  EXPECT_EQ(TagType(tag), crDeleted);

  Restart();
  EXPECT_EQ(IndexOf(POS_TOUCH_SCREEN_NAME), -1);
  const TProbeDriver touch = Probe("t", "name=TouchScreen");
  view_.NextFile = touch.Path();
  Box().AddDevice();
  EXPECT_TRUE(view_.KeyboardVisible);
  // Without a selection nothing is removed.
  view_.SelectedDeviceIndex = -1;
  Box().RemoveDevice();
  EXPECT_TRUE(view_.KeyboardVisible);
  EXPECT_NE(IndexOf(POS_TOUCH_SCREEN_NAME), -1);
}

TEST_F(AdminDevicesBoxTest, SetupAcceptedRewritesTheRecordAndCancelledStoresNothing) {
  const TProbeDriver probe = Probe("p", "settings=3\nsetup=0");
  AppendDevice(probe.Path(), "abc");
  Start();
  Box().FillDeviceList();
  view_.SelectedDeviceIndex = IndexOf("Probe");
  ASSERT_GE(view_.SelectedDeviceIndex, 0);

  // Drops the writes made so far, so that whatever is listed next comes from the setup.
  log_->Writes.clear();
  Box().SetupDevice();
  EXPECT_EQ(log_->Writes, std::vector<std::string>{});
  // 616263 is "abc" in hex: the driver is handed the settings stored in its record.
  EXPECT_EQ(probe.Log().back(), "7 size=3 settings=616263");

  // 256 is 0x100, so its low byte is 0 although the whole number is not.
  probe.Configure("tag=p\nsettings=3\nsetup=256");  // the low byte says "not changed"
  Box().SetupDevice();
  EXPECT_EQ(log_->Writes, std::vector<std::string>{});

  probe.Configure("tag=p\nsettings=3\nsetup=1");
  Box().SetupDevice();
  EXPECT_NE(std::find(log_->Writes.begin(), log_->Writes.end(), "POS.dat"), log_->Writes.end());
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{});

  // With writes failing, an accepted setup gives one message and the settings in memory are still
  // "abc".
  log_->FailData = true;
  Box().SetupDevice();
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Ошибка при сохранении файла конфигурации!"});
  EXPECT_EQ(DeviceManager->Devices()[view_.SelectedDeviceIndex].Device->Settings,
            (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

TEST_F(AdminDevicesBoxTest, AFailedAppendTakesOutOnlyTheDeviceJustLoaded) {
  // A record whose settings do not fit its driver leaves that device without a key.
  const TProbeDriver keyless = Probe("a", "name=Keyless\nsettings=4");
  const TProbeDriver added = Probe("b", "name=Added");
  // Two settings bytes are stored where the driver expects four.
  AppendDevice(keyless.Path(), "xy");
  Start();
  ASSERT_NE(IndexOf("Keyless"), -1);
  const std::vector<std::string> names = Names();
  log_->FailData = true;
  view_.NextFile = added.Path();
  Box().AddDevice();
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Ошибка при сохранении файла конфигурации!"});
  // Keyless must still be listed, so a clean-up that dropped devices for having no key would fail
  // here.
  EXPECT_EQ(Names(), names);
}

}  // namespace
