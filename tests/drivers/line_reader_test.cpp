/*
 * Writes bytes into FIFOs that stand in for a scanner and a card reader and waits for the commands
 * they cause. Each reader takes its input on a thread of its own, so a test has to spin the event
 * loop until a command is recorded before checking it. The closing tests cover release of the
 * FIFO, reopening, and a close while a line is still on its way.
 */
#include "drivers/line_reader/line_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text.h"
#include "tests/support/device_fixture.h"
#include "tests/support/probe_driver.h"

namespace {

class LineReaderTest : public DeviceFixture {
 protected:
  // The path must be set before OpenAll. EXPECT with a plain return is used because ASSERT needs a
  // void function.
  TDevice* AddReader(const char* file, const std::string& path) {
    TDevice* d = manager_->AddDevice(BuiltDriver(file));
    EXPECT_NE(d, nullptr);
    if (!d) return nullptr;
    auto* s = reinterpret_cast<TLineReaderSettings*>(d->SettingsData());
    PutField(s->DevicePath, path);
    return d;
  }
  std::string Fifo(const std::string& name) const {
    const std::string path = folder_.File(name);
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    return path;
  }
  static void WriteTo(const std::string& path, const std::string& bytes) {
    // Non-blocking, so that without a reader the open fails at once instead of hanging the test.
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
};

}  // namespace

TEST_F(LineReaderTest, LinesWrittenIntoAFifoArriveAsScansAndCardReads) {
  const std::string scans = Fifo("scanner");
  const std::string cards = Fifo("cards");
  TDevice* scanner = AddReader("line_reader", scans);
  TDevice* reader = AddReader("card_reader", cards);
  manager_->OpenAll();
  ASSERT_TRUE(scanner->Opened);
  ASSERT_TRUE(reader->Opened);
  EXPECT_TRUE(scanner->Check());

  // The empty line sends nothing. "20012" has no line end yet, so it must be kept across the
  // writer's close and joined with the next "34" into 2001234.
  WriteTo(scans, "4601234567890\r\n\r\n20012");
  // A lone "\r" ends a line too, and the 300 digits are cut to 255.
  WriteTo(scans, "34\n" + std::string(300, '9') + "\r");
  // The scans must be in before the card is written; with two readers running at once the order
  // would be open.
  ASSERT_TRUE(SpinUntil([&] { return window_.Commands().size() == 3; }));
  WriteTo(cards, ";7777=1234?\n");
  ASSERT_TRUE(SpinUntil([&] { return window_.Commands().size() == 4; }));

  const auto commands = window_.Commands();
  const std::pair<int, std::string> expected[] = {
      {9, "4601234567890"}, {9, "2001234"}, {9, std::string(255, '9')}, {8, ";7777=1234?"}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(commands[i].Code, expected[i].first) << i;
    EXPECT_EQ(commands[i].Text, expected[i].second) << i;
    EXPECT_TRUE(commands[i].FromOtherThread) << i;
    EXPECT_FALSE(commands[i].Refused) << i;
  }
  manager_->CloseAll();
  EXPECT_FALSE(scanner->Check());
  // The reader let go of the FIFO: nobody reads it any more.
  EXPECT_LT(open(scans.c_str(), O_WRONLY | O_NONBLOCK), 0);
  // ENXIO is the answer for a FIFO without a reader, so the failure above is not a missing file or
  // right.
  EXPECT_EQ(errno, ENXIO);
}

TEST_F(LineReaderTest, OpensAgainAfterACloseAndStaysClosedWithoutItsDevice) {
  const std::string scans = Fifo("scanner");
  TDevice* scanner = AddReader("line_reader", scans);
  manager_->OpenAll();
  manager_->CloseAll();
  manager_->OpenAll();
  WriteTo(scans, "1\n");
  ASSERT_TRUE(SpinUntil([&] { return window_.Commands().size() == 1; }));
  manager_->CloseAll();

  // Changed while the reader is closed; the next OpenAll takes the new path.
  auto* s = reinterpret_cast<TLineReaderSettings*>(scanner->SettingsData());
  PutField(s->DevicePath, folder_.File("missing"));
  manager_->OpenAll();
  EXPECT_FALSE(scanner->Opened);
}

TEST_F(LineReaderTest, ClosingWhileALineWaitsForTheStationDoesNotHang) {
  const std::string scans = Fifo("scanner");
  AddReader("line_reader", scans);
  manager_->OpenAll();
  // The line's command cannot run until the GUI thread is back in its loop,
  // and here the GUI thread closes the reader first.
  WriteTo(scans, "123\n");
  // Gives the reader's thread time to take the line and start waiting for the GUI thread, which is
  // the state to be closed from.
  usleep(100 * 1000);
  manager_->CloseAll();
  // The close does not lose the line: its command runs when the loop gets its turn.
  ASSERT_TRUE(SpinUntil([&] { return window_.Commands().size() == 1; }));
  EXPECT_EQ(window_.Commands()[0].Text, "123");
}
