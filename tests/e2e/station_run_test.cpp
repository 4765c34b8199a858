// The station as a user runs it: a folder made by make_station, the real
// program started there offscreen, stopped with SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "station/config_manager.h"
#include "station/firm_settings.h"
#include "station/items_manager.h"
#include "station/user_manager.h"
#include "station/user_record.h"
#include "tests/support/message_recorder.h"
#include "tests/support/probe_driver.h"
#include "tests/support/station_process.h"
#include "tests/support/temp_folder.h"

namespace {

// Reads the file in binary mode so that sizes and comparisons hold to the byte. A file that cannot
// be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Matches whole lines only: looking for "2" is not satisfied by a longer line that has a 2 in it.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// True when a reader holds the FIFO open (the line reader driver is open).
bool FifoHasReader(const std::string& path) {
  // Opening a FIFO for writing would block until a reader came; with O_NONBLOCK it fails at once
  // with ENXIO instead. Nothing is called between the failed open and the return, so the caller
  // can still look at errno.
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool WriteLine(const std::string& fifo, const std::string& line) {
  const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const std::string text = line + "\n";
  // A partial write counts as failure. The newline is part of the count: "4600000000017" must
  // write 14 bytes.
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

TEST(StationRun, AMadeStationReachesTheLoginModeWithItsDevicesOpenAndStopsOnSigterm) {
  TTempFolder root, runtime;
  const std::string station = root.File("station");
  std::string out;
  ASSERT_EQ(RunBuiltProgram("make_station", {station}, &out), 0) << out;
  // Made once: a second run leaves the folder alone.
  const std::string config = ReadFile(station + "/POS.dat");
  EXPECT_NE(RunBuiltProgram("make_station", {station}, &out), 0);
  // Compares the bytes, not just the exit code: the refused second run must not have touched the
  // configuration. The same copy gives the starting size for the last check of this test.
  EXPECT_EQ(ReadFile(station + "/POS.dat"), config);

  for (const char* name : {"POS.dat", "POS.ini", "station.ini", "users.txt", "X00000000_000001.dat", "SPISOK",
                           "BUFER", "scanner.fifo", "card.fifo"})
    EXPECT_TRUE(std::filesystem::exists(station + "/" + name)) << name;
  // The passwords are the station user's alone.
  EXPECT_EQ(*FileMode(station), 0700u);
  // 0600 is read and write for the owner and nothing for group or others.
  for (const char* name : {"POS.dat", "station.ini", "users.txt"}) EXPECT_EQ(*FileMode(station + "/" + name), 0600u) << name;

  // A probe beside the emulated devices tells the mode the station is in.
  TProbeDriver probe(root, "probe.so", "commands=23\n");
  {
    // The braces end the manager's life before the station starts, so the test no longer holds the
    // configuration when the other process reads it. The recorder must stay empty, which shows
    // that the record was added without a message.
    TMessageRecorder quiet;
    TConfigManager manager(station);
    ASSERT_NE(manager.AppendDeviceRecord(probe.Path(), nullptr, 0), 0);
    EXPECT_TRUE(quiet.Texts().empty());
  }

  // The probe record has to be in POS.dat by now, because the wait below depends on the started
  // program loading that driver.
  TStationProcess pos(station, runtime.Path());
  ASSERT_TRUE(pos.Start());
  // The wait also ends when the process dies, so a failed start is reported at once and not after
  // the full time limit. The next assertion tells the two endings apart and prints the program's
  // output.
  ASSERT_TRUE(SpinUntil([&] { return Contains(probe.Log(), "5 command=23 size=0 ptr=0") || !pos.Running(); }, 15000));
  ASSERT_TRUE(pos.Running()) << pos.Output();
  // Each of these checks opens the FIFO as a writer and closes it again without sending anything,
  // so the running station sees a writer come and go.
  EXPECT_TRUE(FifoHasReader(station + "/scanner.fifo"));
  EXPECT_TRUE(FifoHasReader(station + "/card.fifo"));
  EXPECT_TRUE(std::filesystem::exists(station + "/customer_display.txt"));
  EXPECT_TRUE(std::filesystem::exists(station + "/fiscal_register.state"));
  EXPECT_TRUE(std::filesystem::exists(station + "/card_terminal.state"));
  // The users file was taken into use.
  EXPECT_TRUE(std::filesystem::exists(station + "/users.dat"));
  EXPECT_EQ(FileMode(station + "/users.dat"), 0600u);

  // A scan and a card read are taken (and refused while nobody acts on them).
  EXPECT_TRUE(WriteLine(station + "/scanner.fifo", "4600000000017"));
  EXPECT_TRUE(WriteLine(station + "/card.fifo", "5555555"));
  // Gives the station time to pick up both lines; checked straight away, it could pass as running
  // before it had read them.
  SpinEvents(200);
  EXPECT_TRUE(pos.Running());

  ASSERT_TRUE(pos.Signal(SIGTERM));
  ASSERT_TRUE(pos.WaitForExit());
  // Exit code 0 shows that the program handled SIGTERM and left by its normal path; the signal's
  // default action would have ended it without an exit code of its own.
  EXPECT_EQ(pos.ExitCode(), 0) << pos.Output();
  EXPECT_TRUE(Contains(probe.Log(), "2"));
  EXPECT_FALSE(FifoHasReader(station + "/scanner.fifo"));
  // Has to follow the FIFO check directly, since it reads the errno left by that open. ENXIO means
  // that the FIFO is still on disk and has no reader; a deleted one would give ENOENT.
  EXPECT_EQ(errno, ENXIO);
  // The file has grown by the probe's record alone, 4 bytes and the 260-byte path field, so the
  // station's own run added nothing to it.
  EXPECT_EQ(ReadFile(station + "/POS.dat").size(), config.size() + 4 + 260);
}

TEST(StationRun, TheStationReadsTheMadeCatalogAndUsers) {
  TTempFolder root;
  const std::string station = root.File("station");
  std::string out;
  ASSERT_EQ(RunBuiltProgram("make_station", {station}, &out), 0) << out;
  TMessageRecorder messages;
  // FirmSettings outlives the test, so the defaults are set before the managers are built and the
  // results do not hang on what an earlier test left there.
  FirmSettings = DefaultFirmSettings();

  TItemsManager goods(station);
  Currency weight = 0;
  // Receives the quantity found during a lookup and stores it through a reference to the local
  // above. Returning true lets the lookup succeed.
  goods.QuantityCallback = [&](bool, Currency value) {
    weight = value;
    return true;
  };
  // ASSERT rather than EXPECT, because the lines after a lookup dereference the Found pointers.
  ASSERT_TRUE(goods.FindItem("4600000000017"));
  // The catalog's text is in code page 1251 and this source is UTF-8, so the name is converted
  // before the comparison.
  EXPECT_EQ(Cp1251ToUtf8(*goods.FoundName), "Хлеб белый");
  // Prices carry four decimals: 455000 is 45.50, and the 50000 below is 5.00.
  EXPECT_EQ(*goods.FoundPrice, 455000);
  ASSERT_TRUE(goods.FindItem("101"));
  EXPECT_EQ(*goods.FoundPrice, 50000);
  // The weight is inside the barcode: the digits 01234 before the last one come back as 1.234,
  // which is 12340 with four decimals.
  ASSERT_TRUE(goods.FindItem("2800001012342"));
  EXPECT_EQ(Cp1251ToUtf8(*goods.FoundName), "Яблоки, кг");
  EXPECT_EQ(weight, 12340);

  TUserManager users(station);
  users.ReloadIfChanged();
  ASSERT_TRUE(users.Login(lsCardReader, "5555555", 7));
  EXPECT_EQ(users.CurrentUserKind(), ukCashier);
  // There is no logout in between: a second login replaces the current user, and the kind changes
  // with it.
  ASSERT_TRUE(users.Login(lsKeyboard, "4444444", 7));
  EXPECT_EQ(users.CurrentUserKind(), ukSeniorCashier);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST(StationRun, TheToolRefusesWrongArguments) {
  std::string out;
  // Exit code 2 stands for a wrong command line, here and for the unknown driver name at the end;
  // failures met while making the station are only required to be nonzero.
  EXPECT_EQ(RunBuiltProgram("make_station", {}, &out), 2);
  EXPECT_NE(out.find("usage"), std::string::npos);
  TTempFolder root;
  // The second argument names the drivers' folder, which does not exist here. The folder "s"
  // itself stays behind, emptied: is_empty would throw if it were gone.
  EXPECT_NE(RunBuiltProgram("make_station", {root.File("s"), root.File("no-drivers")}, &out), 0);
  EXPECT_NE(out.find("does not load"), std::string::npos) << out;
  // What it could not finish it took back.
  EXPECT_TRUE(std::filesystem::is_empty(root.File("s")));
  root.Write("busy/note.txt", "x");
  EXPECT_NE(RunBuiltProgram("make_station", {root.File("busy")}, &out), 0);
  EXPECT_NE(out.find("not empty"), std::string::npos) << out;
  EXPECT_EQ(RunBuiltProgram("make_station", {"--without", "printer", root.File("t")}, &out), 2);
}

TEST(StationRun, TheToolLeavesOutTheDriversAsked) {
  TTempFolder root;
  const std::string station = root.File("station");
  std::string out;
  ASSERT_EQ(RunBuiltProgram("make_station", {"--without", "keyboard", "--without", "touch_screen", station}, &out), 0)
      << out;
  TMessageRecorder quiet;
  TConfigManager config(station);
  std::vector<std::string> drivers;
  // The callback returns false for every record to keep the reading going; all five drivers are
  // collected that way. A device record's body starts with a 260-byte path field, and only its
  // file name is kept because the folder differs between builds.
  ASSERT_TRUE(config.LoadRecords([&](std::int32_t, std::int32_t type, const void* body, std::int32_t) {
    if (type == crDevice) drivers.push_back(std::filesystem::path(GetField(static_cast<const char*>(body), 260)).filename());
    return false;
  }));
  // Compares the order too: the remaining drivers must stand in the file in this sequence, with
  // the two named ones absent.
  EXPECT_EQ(drivers, (std::vector<std::string>{"fiscal_register.so", "card_terminal.so", "customer_display.so", "line_reader.so",
                                               "card_reader.so"}));
}

}  // namespace
