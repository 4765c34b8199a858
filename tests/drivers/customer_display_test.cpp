/*
 * Loads the built customer display driver into the fixture's manager, points it at a file in the
 * test folder and compares that file's bytes after a run of commands. A command goes through the
 * manager when the station's view matters and straight to the device when the driver's own refusal
 * does. The set-up test skips the file: it queues an answer for the dialog first, then runs the
 * dialog on a copy of the settings block.
 */
#include "drivers/customer_display/customer_display.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include "platform/currency.h"
#include "platform/text.h"
#include "sessions/sale_records.h"
#include "tests/support/device_fixture.h"
#include "tests/support/probe_driver.h"

namespace {

class CustomerDisplayTest : public DeviceFixture {
 protected:
  void SetUp() override {
    display_ = manager_->AddDevice(BuiltDriver("customer_display"));
    ASSERT_NE(display_, nullptr);
    settings_ = reinterpret_cast<TCustomerDisplaySettings*>(display_->SettingsData());
    // Edits the driver's settings block in place, so it has to come before OpenAll for the driver
    // to write here.
    PutField(settings_->OutputPath, folder_.File("display.txt"));
  }
  TDevice* display_ = nullptr;
  TCustomerDisplaySettings* settings_ = nullptr;
};

// Answers the set-up dialog once it shows: sets the path and presses OK, or cancels.
void AnswerSetup(const QString& path, bool ok) {
  // The zero timer fires when an event loop next runs, here the dialog's own, so it must be queued
  // before Setup is called.
  QTimer::singleShot(0, [path, ok] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "DriverSetup" && w->isVisible()) {
        auto* d = qobject_cast<QDialog*>(w);
        d->findChild<QLineEdit*>("outputPath")->setText(path);
        ok ? d->accept() : d->reject();
        return;
      }
    ADD_FAILURE() << "no set-up dialog";
  });
}

}  // namespace

TEST_F(CustomerDisplayTest, WritesTextsAndTotals) {
  // Closed, it writes nothing, and as a device that is not mandatory it fails nothing.
  const std::string milk = Cp("Молоко 3,2%");
  EXPECT_TRUE(manager_->SendCommand(dcShowText, milk.data(), static_cast<std::int32_t>(milk.size())));
  EXPECT_FALSE(folder_.Exists("display.txt"));

  manager_->OpenAll();
  ASSERT_TRUE(display_->Opened);
  // Currency counts ten-thousandths and the display shows two decimals: 123.4567 is rounded to
  // 123.46, and -500 becomes -0.05.
  const Currency due = 1234567;  // 123.4567
  const Currency negative = -500;
  EXPECT_TRUE(manager_->SendCommand(dcShowText, milk.data(), static_cast<std::int32_t>(milk.size())));
  EXPECT_TRUE(manager_->SendCommand(dcShowTotal, &due, sizeof due));
  EXPECT_TRUE(manager_->SendCommand(dcShowTotal, &negative, sizeof negative));
  // A null text of length 0 still writes its line, an empty one.
  EXPECT_TRUE(manager_->SendCommand(dcShowText, nullptr, 0));
  // A text that is not NUL-terminated is read to its length only.
  const char unterminated[3] = {'a', 'b', 'c'};
  EXPECT_TRUE(manager_->SendCommand(dcShowText, unterminated, 2));
  // Four bytes are not a whole Currency, so the driver refuses; the file below shows that no line
  // was written for it.
  EXPECT_FALSE(display_->Execute(dcShowTotal, &due, 4));
  EXPECT_EQ(folder_.Read("display.txt"),
            milk + "\r\n" + Cp("ИТОГО: 123.46") + "\r\n" + Cp("ИТОГО: -0.05") + "\r\n\r\nab\r\n");
}

TEST_F(CustomerDisplayTest, ItemsEnteredAndCancelledAndTheClearingAtAnAbortedCheck) {
  manager_->OpenAll();
  ASSERT_TRUE(display_->Opened);
  TSaleItem item{};
  PutPadded(item.Name, Cp("Хлеб"));
  // With four implied decimals this is 1.5 pieces at 30.00, shown as "1.500 x 30.00".
  item.Quantity = 15000;
  item.Price = 300000;
  EXPECT_TRUE(manager_->SendCommand(dcItemEntered, &item, sizeof item));
  EXPECT_TRUE(manager_->SendCommand(dcItemCancelled, &item, sizeof item));
  // The clearing shows up in the file as one empty line, the last "\r\n" expected below.
  EXPECT_TRUE(manager_->SendCommand(dcCheckAborted, nullptr, 0));
  EXPECT_FALSE(display_->Execute(dcItemEntered, &item, 100));
  EXPECT_EQ(folder_.Read("display.txt"),
            Cp("Хлеб 1.500 x 30.00") + "\r\n" + Cp("ОТМЕНА Хлеб 1.500 x 30.00") + "\r\n\r\n");
}

TEST_F(CustomerDisplayTest, SetupChangesTheSettingsOnlyWhenAccepted) {
  std::vector<std::uint8_t> block(display_->Settings);
  AnswerSetup("/dev/null", false);
  EXPECT_FALSE(display_->Setup(block.data(), static_cast<std::int32_t>(block.size())));
  // The path had been typed into the dialog before it was rejected, so equality proves that the
  // edit was dropped.
  EXPECT_EQ(block, display_->Settings);

  AnswerSetup("/dev/null", true);
  EXPECT_TRUE(display_->Setup(block.data(), static_cast<std::int32_t>(block.size())));
  TCustomerDisplaySettings changed;
  std::memcpy(&changed, block.data(), sizeof changed);
  EXPECT_EQ(GetField(changed.OutputPath), "/dev/null");
  // The answer touches the path field alone; the caption must come through the accepted dialog
  // unchanged.
  EXPECT_EQ(GetField(changed.TotalCaption), Cp("ИТОГО:"));
  // A block of another size is not the driver's: nothing is shown.
  EXPECT_FALSE(display_->Setup(block.data(), 10));
}
