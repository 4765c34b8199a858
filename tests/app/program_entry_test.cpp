// The program binary: one instance per machine, and the stop on SIGTERM and
// SIGINT that runs the station's shut-down.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "station/config_manager.h"
#include "station/firm_settings.h"
#include "tests/support/event_loop.h"
#include "tests/support/journal_server.h"
#include "tests/support/message_recorder.h"
#include "tests/support/probe_driver.h"
#include "tests/support/station_process.h"
#include "tests/support/temp_folder.h"

namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A configured station folder with one probe device, which tells what the
// program did with its driver.
class ProgramEntryTest : public ::testing::Test {
 protected:
  ProgramEntryTest() : probe_(station_, "probe.so", "commands=23\n") {
    for (const char* name : {"discounts.dat", "links.dat", "clients.dat"}) station_.Write(name, "");
    TMessageRecorder quiet;
    TConfigManager config(station_.Path());
    config.WriteFirmSettings(0, &FirmSettings, sizeof FirmSettings);
    config.AppendDeviceRecord(probe_.Path(), nullptr, 0);
  }
  // Waits until the running program has set mode 0 (the probe hears it).
  bool WaitForLoginMode(TStationProcess& pos) {
    return SpinUntil([&] { return Contains(probe_.Log(), "5 command=23 size=0 ptr=0") || !pos.Running(); }) &&
           pos.Running();
  }

  TTempFolder station_;
  TTempFolder runtime_;
  TProbeDriver probe_;
};

TEST_F(ProgramEntryTest, SigtermAndSigintEndTheLoopAndTheStationStops) {
  for (int signo : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signo);
    probe_.ClearLog();
    TStationProcess pos(station_.Path(), runtime_.Path());
    ASSERT_TRUE(pos.Start());
    ASSERT_TRUE(WaitForLoginMode(pos)) << pos.Output();
    EXPECT_FALSE(Contains(probe_.Log(), "2"));

    ASSERT_TRUE(pos.Signal(signo));
    ASSERT_TRUE(pos.WaitForExit());
    EXPECT_EQ(pos.ExitCode(), 0) << pos.Output();
    // The device was closed by the shut-down.
    const std::vector<std::string> log = probe_.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(Contains(log, "2"));
  }
}

TEST_F(ProgramEntryTest, ASecondInstanceEndsAtOnceWithoutAnySign) {
  TStationProcess first(station_.Path(), runtime_.Path());
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(WaitForLoginMode(first)) << first.Output();

  TTempFolder other;
  {
    TStationProcess second(other.Path(), runtime_.Path());
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(second.WaitForExit(5000));
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_EQ(second.Output(), "");
  }
  // It started nothing: no configuration was made in its folder.
  EXPECT_TRUE(std::filesystem::is_empty(other.Path()));
  EXPECT_TRUE(first.Running());

  ASSERT_TRUE(first.Signal(SIGTERM));
  ASSERT_TRUE(first.WaitForExit());
  EXPECT_EQ(first.ExitCode(), 0);

  // Once the first has ended a new one starts: in the empty folder it makes
  // the default configuration (and waits on its notice, which SIGTERM ends).
  TStationProcess third(other.Path(), runtime_.Path());
  ASSERT_TRUE(third.Start());
  ASSERT_TRUE(SpinUntil([&] { return std::filesystem::exists(other.File("POS.dat")) || !third.Running(); }));
  EXPECT_TRUE(third.Running()) << third.Output();
  ASSERT_TRUE(third.Signal(SIGTERM));
  ASSERT_TRUE(third.WaitForExit());
  EXPECT_EQ(third.ExitCode(), 0) << third.Output();
}

TEST_F(ProgramEntryTest, TheRunningStationKeepsAConnectionToTheMonitoringServerOfItsSettings) {
  TJournalServer server;
  station_.Write("station.ini", "[Software\\Dravik\\Halvesta\\Neighbourhood\\Morvex]\nHost=127.0.0.1\nPort=" +
                                    std::to_string(server.Port()) + "\n");
  TStationProcess pos(station_.Path(), runtime_.Path());
  ASSERT_TRUE(pos.Start());
  ASSERT_TRUE(WaitForLoginMode(pos)) << pos.Output();
  ASSERT_TRUE(SpinUntil([&] { return server.Accepted() == 1 || !pos.Running(); }));
  EXPECT_TRUE(pos.Running());

  // Gone and back: the station connects again by itself.
  server.Stop();
  ASSERT_TRUE(server.Restart());
  ASSERT_TRUE(SpinUntil([&] { return server.Accepted() == 2 || !pos.Running(); }));
  ASSERT_TRUE(pos.Signal(SIGTERM));
  ASSERT_TRUE(pos.WaitForExit());
  EXPECT_EQ(pos.ExitCode(), 0) << pos.Output();
}

TEST_F(ProgramEntryTest, ALockFileThatCannotBeOpenedIsToldAndEndsTheProgramWithAnError) {
  // A link made in its place beforehand: never followed.
  ASSERT_EQ(::symlink(runtime_.File("elsewhere/lock").c_str(), runtime_.File("Point_Of_Sale_Process").c_str()), 0);
  probe_.ClearLog();
  TStationProcess pos(station_.Path(), runtime_.Path());
  ASSERT_TRUE(pos.Start());
  ASSERT_TRUE(pos.WaitForExit(5000));
  EXPECT_NE(pos.ExitCode(), 0);
  EXPECT_NE(pos.Output().find("cannot open the single-instance lock file"), std::string::npos) << pos.Output();
  EXPECT_TRUE(probe_.Log().empty()) << "nothing was started";
}

TEST_F(ProgramEntryTest, ABrokenConfigurationEndsTheProgramWithoutOpeningAnyDevice) {
  // A record that runs past the end of POS.dat.
  station_.Write("POS.dat", station_.Read("POS.dat") + std::string("\x10\x00\x00\x03", 4));
  probe_.ClearLog();
  TStationProcess pos(station_.Path(), runtime_.Path());
  ASSERT_TRUE(pos.Start());
  // The two messages wait for the operator; SIGTERM answers them.
  ASSERT_TRUE(SpinUntil([&] { return Contains(probe_.Log(), "4 size=184") || !pos.Running(); }));
  ASSERT_TRUE(pos.Signal(SIGTERM));
  ASSERT_TRUE(pos.WaitForExit());
  EXPECT_EQ(pos.ExitCode(), 0) << pos.Output();
  for (const std::string& line : probe_.Log()) {
    EXPECT_NE(line.rfind("1 ", 0), 0u) << line;
    EXPECT_NE(line.rfind("5 ", 0), 0u) << line;
  }
}

}  // namespace
