/*
 * Exercises the carrying of banks.txt from the mail folder into banks.dat of the program folder.
 * Tests of timing and of concurrent reading start the provider's thread and poll the folders for
 * the outcome; the others call RunCycle themselves, so that steps are counted instead of timed.
 * The lists made here carry their number on every line and a closing line at the end, which makes
 * a cut or mixed copy visible. The last test reaches the provider through the BankListProvider
 * global, by saving the station settings.
 */
#include "station/bank_list_provider.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "station/bank_selection.h"
#include "station/config_manager.h"
#include "station/station_settings.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

bool WaitFor(const std::function<bool()>& done, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  // The condition is tested before the clock, so it gets at least one try even with no time
  // allowed.
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A list of n banks whose every line names the list, ending in a closing line.
std::string List(int id, int n) {
  std::string s;
  // List(3, 2) is "0$list 3", "1$list 3", "end$list 3": n + 1 lines in all.
  for (int i = 0; i < n; ++i) s += std::to_string(i) + "$list " + std::to_string(id) + "\r\n";
  return s + "end$list " + std::to_string(id) + "\r\n";
}

class BankListProviderTest : public ::testing::Test {
 protected:
  BankListProviderTest() : provider_(program_.File("banks.dat")) {
    std::filesystem::create_directories(mail_.Path());
    provider_.SetMailFolder(mail_.Path());
  }
  // The folders are declared before the provider: the constructor needs program_ for the target
  // path, and the provider is destroyed before they are.
  TTempFolder program_, mail_;
  TBankListProvider provider_;
};

TEST_F(BankListProviderTest, ListArrivesWithinTwoSecondsAndLeavesTheMailFolder) {
  mail_.Write("banks.txt", List(1, 3));
  mail_.Write("Banks.TXT", "other");
  const auto start = Clock::now();
  provider_.Start();
  ASSERT_TRUE(WaitFor([&] { return program_.Exists("banks.dat"); }, 3000));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
  EXPECT_EQ(program_.Read("banks.dat"), List(1, 3));
  // The copy appears before the original is removed, so the removal gets a short wait of its own.
  EXPECT_TRUE(WaitFor([&] { return !mail_.Exists("banks.txt"); }, 500));
  EXPECT_TRUE(mail_.Exists("Banks.TXT")) << "only the exact name is the list";

  const auto stop = Clock::now();
  provider_.Stop();
  // Stop has to wake the thread rather than sit out the pause between two cycles.
  EXPECT_LT(Clock::now() - stop, std::chrono::milliseconds(300));
}

TEST_F(BankListProviderTest, ListWrittenSlowlyArrivesWhole) {
  provider_.Start();
  const std::string list = List(2, 40);
  // Written in chunks, the file closed between them, over about three seconds.
  const std::size_t chunks = 15, step = (list.size() + chunks - 1) / chunks;
  for (std::size_t at = 0; at < list.size(); at += step) {
    const int fd = ::open(mail_.File("banks.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    const std::string chunk = list.substr(at, step);
    ASSERT_EQ(::write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // While writing goes on, either nothing has arrived or the whole list has.
    EXPECT_FALSE(program_.Exists("banks.dat") && program_.Read("banks.dat") != list) << "a cut list arrived";
  }
  ASSERT_TRUE(WaitFor([&] { return !mail_.Exists("banks.txt"); }, 3000));
  EXPECT_EQ(program_.Read("banks.dat"), list);
}

TEST_F(BankListProviderTest, ListHeldOpenByItsWriterWaits) {
  mail_.Write("banks.txt", List(3, 2));
  const int fd = ::open(mail_.File("banks.txt").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < 4; ++i) provider_.RunCycle();
  // Noted before the close, since it is the open descriptor that should hold the list back.
  const bool copiedWhileOpen = program_.Exists("banks.dat");
  ::close(fd);
  if (copiedWhileOpen) GTEST_SKIP() << "the file system tells no open files";
  // One cycle after the close is enough here, where the list has lain unchanged through four;
  // tests with a fresh list run two.
  provider_.RunCycle();
  EXPECT_EQ(program_.Read("banks.dat"), List(3, 2));
  EXPECT_FALSE(mail_.Exists("banks.txt"));
}

TEST_F(BankListProviderTest, ListThatCannotBeCopiedStays) {
  // A directory with something in it cannot be replaced by renaming a file onto it, so the copy
  // must fail at its target.
  std::filesystem::create_directories(program_.File("banks.dat/inside"));
  mail_.Write("banks.txt", List(4, 2));
  for (int i = 0; i < 4; ++i) provider_.RunCycle();
  EXPECT_EQ(mail_.Read("banks.txt"), List(4, 2));
  EXPECT_TRUE(std::filesystem::is_directory(program_.File("banks.dat")));
  // A failed copy leaves no half-made file beside the target either.
  EXPECT_FALSE(program_.Exists("banks.dat.new"));
}

TEST_F(BankListProviderTest, ANewMailFolderIsTakenAtTheNextCycle) {
  TTempFolder other;
  other.Write("banks.txt", List(5, 1));
  mail_.Write("banks.txt", List(6, 1));
  provider_.SetMailFolder(other.Path());
  provider_.RunCycle();
  provider_.RunCycle();
  EXPECT_EQ(program_.Read("banks.dat"), List(5, 1));
  EXPECT_TRUE(mail_.Exists("banks.txt"));
  EXPECT_FALSE(other.Exists("banks.txt"));
}

TEST_F(BankListProviderTest, ReaderNeverSeesAPartialList) {
  provider_.SetInterval(5);
  provider_.Start();
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, bad{0};
  std::set<std::string> seen;
  std::thread reader([&] {
    while (!done) {
      std::vector<std::string> lines;
      bool read;
      {
        // Held for the reading only; the checks below work on the reader's own copy of the lines.
        std::lock_guard<std::mutex> lock(BankLock);
        read = ReadBankLines(program_.File("banks.dat"), lines);
      }
      // Until the first list has arrived there is no banks.dat, which is no error.
      if (!read) continue;
      ++reads;
      if (lines.empty() || lines.back().rfind("end$", 0) != 0) {
        ++bad;
        continue;
      }
      // Skips "end$", leaving for example "list 3", the name that all other lines must carry too.
      const std::string name = lines.back().substr(4);
      for (const std::string& l : lines)
        if (l.substr(l.find('$') + 1) != name) ++bad;
      if (lines.size() != 201) ++bad;
      seen.insert(name);
    }
  });
  for (int id = 1; id <= 8; ++id) {
    mail_.Write("banks.txt.part", List(id, 200));
    // Renaming within one folder makes the full list appear in a single step, so a partial read
    // could only come from the provider's side.
    std::filesystem::rename(mail_.File("banks.txt.part"), mail_.File("banks.txt"));
    ASSERT_TRUE(WaitFor([&] { return !mail_.Exists("banks.txt"); }, 2000));
  }
  done = true;
  reader.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GT(reads.load(), 0);
  // Two different lists at least, or the reader never lived through a replacement and the test
  // shows nothing. The set is read without a lock because the thread has been joined.
  EXPECT_GE(seen.size(), 2u);
}

}  // namespace

namespace {

TEST_F(BankListProviderTest, SavedSettingsHandTheirMailFolderToTheProvider) {
  TTempFolder station, other;
  TMessageRecorder messages;  // the notice of a new configuration
  other.Write("banks.txt", List(7, 1));
  // Set before the save, since this global is how the settings reach the provider; the fixture had
  // given it mail_ before.
  BankListProvider = &provider_;
  {
    TConfigManager config(station.Path());
    TStationSettings settings = DefaultStationSettings();
    PutField(settings.MailFolder, other.Path());
    EXPECT_TRUE(config.SaveSettings(settings));
  }
  BankListProvider = nullptr;
  provider_.RunCycle();
  provider_.RunCycle();
  EXPECT_EQ(program_.Read("banks.dat"), List(7, 1));
}

}  // namespace
