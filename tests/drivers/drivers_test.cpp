// The station's own drivers as the device manager sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "drivers/customer_display/customer_display.h"
#include "drivers/keyboard/keyboard.h"
#include "drivers/line_reader/line_reader.h"
#include "drivers/touch_screen/touch_screen.h"
#include "tests/support/device_fixture.h"
#include "tests/support/probe_driver.h"

using DriversTest = DeviceFixture;

TEST_F(DriversTest, EachLoadsWithItsDefaultsAndNameAndOpensCleanly) {
  // One row per driver: the file it is built as, the name it reports, and the complete list of
  // commands it handles. Both line readers use the same settings type.
  struct TCase {
    const char* File;
    const char* Name;
    std::uint32_t SettingsSize;
    std::uint32_t Flags;
    std::vector<unsigned> Commands;
  } const cases[] = {
      {"keyboard", "Keyboard", sizeof(TKeyboardSettings), dfKeyboard, {dcModeChanged, dcShowText}},
      {"line_reader", "Scanner", sizeof(TLineReaderSettings), 0, {}},
      {"card_reader", "CardReader", sizeof(TLineReaderSettings), 0, {}},
      {"touch_screen", "TouchScreen", sizeof(TTouchScreenSettings), 0, {}},
      {"customer_display", "CustomerDisplay", sizeof(TCustomerDisplaySettings), 0,
       {dcShowText, dcShowTotal, dcItemEntered, dcItemCancelled, dcCheckAborted}},
  };
  for (const TCase& c : cases) {
    TDevice* d = manager_->AddDevice(BuiltDriver(c.File));
    ASSERT_NE(d, nullptr) << c.File;
    EXPECT_EQ(d->DeviceName(), c.Name);
    EXPECT_EQ(d->SettingsSize, c.SettingsSize) << c.File;
    EXPECT_EQ(d->Flags, c.Flags) << c.File;
    EXPECT_EQ(d->Mandatory, 0u) << c.File;
    // Tests both directions: a listed code must be handled and an unlisted one below 40 must not.
    // For the keyboard that leaves two codes.
    for (unsigned code = 0; code < 40; ++code)
      EXPECT_EQ(d->Handles(code), std::count(c.Commands.begin(), c.Commands.end(), code) == 1) << c.File << code;
    // Every settings block starts with its version 1.
    std::uint32_t version = 0;
    // Copying the first four bytes reads the version without knowing which settings type the block
    // holds.
    std::memcpy(&version, d->SettingsData(), sizeof version);
    EXPECT_EQ(version, 1u) << c.File;
  }
  // The loop left the five drivers in one manager, so these questions are answered from the loaded
  // drivers before any is opened.
  EXPECT_TRUE(manager_->HasTouchScreen());
  std::string legend;
  manager_->KeyLegend(legend);
  EXPECT_EQ(legend, "F2 F3 Esc Del Enter F5 F6");
  // The defaults open what exists on any machine; devices that are not there stay closed.
  manager_->OpenAll();
  // The readers and the display are skipped because their default devices may or may not exist on
  // the machine.
  for (const auto& item : manager_->Devices()) {
    if (item.Name == "Keyboard" || item.Name == "TouchScreen") {
      EXPECT_TRUE(item.Device->Opened) << item.Name;
    }
  }
  manager_->CloseAll();
  // Holds for a device that did not open as well as for one that was just closed.
  for (const auto& item : manager_->Devices()) EXPECT_FALSE(item.Device->Check()) << item.Name;
}
