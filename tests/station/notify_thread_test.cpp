/*
 * Runs a real TNotifyThread on temporary folders and checks which files it moves, deletes or
 * leaves alone. A file goes to the first manager whose TargetDirFor names a folder, and
 * FileArrived then tells that manager. Unclaimed files are normally deleted, and 0.dat also
 * triggers the interim report. The watcher works beside the test, so results are awaited through
 * WaitFor, which also runs the Qt queue.
 */
#include "station/notify_thread.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "station/file_helpers.h"
#include "station/station_state.h"
#include "station/station_settings.h"
#include "tests/support/notice_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

// Claims the names of its set (letter case not counting) into its folder.
class TFakeManager : public TNotifyObject {
 public:
  TFakeManager(std::string folder, std::set<std::string> names) : TNotifyObject(std::move(folder)), names_(names) {}
  std::optional<std::string> TargetDirFor(const std::string& fileName) override {
    for (const auto& n : names_)
      if (SameText1251(n, fileName)) return Folder;
    return std::nullopt;
  }
  // The watcher may report a file while the test reads the list, so both sides take Lock, which
  // comes from the base class.
  void FileArrived(const std::string& fileName) override {
    std::lock_guard<std::mutex> lock(Lock);
    arrived_.push_back(fileName);
  }
  // Returns a copy, so the caller can compare it after the lock is released.
  std::vector<std::string> Arrived() {
    std::lock_guard<std::mutex> lock(Lock);
    return arrived_;
  }

 private:
  std::set<std::string> names_;
  std::vector<std::string> arrived_;
};

// Runs the main thread's queue until pred holds or the time is up.
bool WaitFor(const std::function<bool()>& pred, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    // Work queued for the main thread runs only here, so a plain sleep in a test would hold it up.
    QCoreApplication::processEvents();
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last look, in case the condition came true during the final sleep. With a predicate that
  // is always false, the whole function is just a pause that keeps the queue running.
  return pred();
}

std::atomic<int> Reports{0};
void CountReport() { ++Reports; }

class Watcher : public ::testing::Test {
 protected:
  void SetUp() override {
    Reports = 0;
    InterimReportHook = CountReport;
    // A nonzero value means a command is running and holds reports back, so one left by an earlier
    // test would block them.
    CommandNesting = 0;
    DeleteRetryDelayMs = 1;
  }
  void TearDown() override { InterimReportHook = nullptr; }
  // The order of managers is the order of claiming. The folder is set last, so that the timings
  // and the probe are in place before any file is looked at.
  std::unique_ptr<TNotifyThread> Start(std::vector<TNotifyObject*> managers, const std::string& folder,
                                       TNotifyThread::THeldOpenProbe probe = nullptr) {
    auto t = std::make_unique<TNotifyThread>(std::move(managers));
    t->SetTimings(10, 200, 50);
    if (probe) t->SetHeldOpenProbe(probe);
    t->SetFolder(folder);
    return t;
  }
  TTempFolder root;
};

}  // namespace

TEST_F(Watcher, HandsEachFileToTheFirstClaimerAndDeletesTheRest) {
  // Writing .keep makes the target folders exist before anything is moved into them.
  root.Write("data1/.keep", "");
  root.Write("data2/.keep", "");
  // Both managers claim discounts.txt, so the test shows that the earlier one gets it and the
  // later one hears nothing.
  TFakeManager first(root.File("data1"), {"X20240101_120000.txt", "discounts.txt"});
  TFakeManager second(root.File("data2"), {"discounts.txt", "users.txt"});
  root.Write("mail/X20240101_120000.txt", "catalog");
  root.Write("mail/discounts.txt", "schemes");
  root.Write("mail/Users.TXT", "users");
  root.Write("mail/netset.txt", "desks");
  root.Write("mail/banks.txt", "banks");
  // These two names differ only in letter case. The upper-case file is expected to go, while
  // banks.txt stays with its own text.
  root.Write("mail/BANKS.TXT", "banks too");
  root.Write("mail/empty.txt", "");
  root.Write("mail/sub/inside.txt", "a folder is not touched");
  const std::string longName = std::string(246, 'n') + ".txt";  // its path does not fit
  root.Write("mail/" + longName, "never cut");
  auto watcher = Start({&first, &second}, root.File("mail"));

  ASSERT_TRUE(WaitFor([&] { return first.Arrived().size() == 2 && second.Arrived().size() == 1; }));
  // Deletions are awaited separately, since the arrivals alone do not prove that the scan has
  // dealt with the other files.
  ASSERT_TRUE(WaitFor([&] { return !root.Exists("mail/empty.txt") && !root.Exists("mail/BANKS.TXT"); }));
  // The order of arrival ignores letter case: d comes before X, although X has the smaller byte
  // value and its file was written first.
  EXPECT_EQ(first.Arrived(), (std::vector<std::string>{"discounts.txt", "X20240101_120000.txt"}));
  EXPECT_EQ(second.Arrived(), (std::vector<std::string>{"Users.TXT"}));
  EXPECT_EQ(root.Read("data1/discounts.txt"), "schemes");
  EXPECT_EQ(root.Read("data1/X20240101_120000.txt"), "catalog");
  // The match ignores letter case, but the moved file keeps the spelling it had in the mail
  // folder.
  EXPECT_EQ(root.Read("data2/Users.TXT"), "users");
  EXPECT_FALSE(root.Exists("mail/netset.txt"));
  EXPECT_EQ(root.Read("mail/banks.txt"), "banks");
  EXPECT_TRUE(root.Exists("mail/sub/inside.txt"));
  EXPECT_TRUE(root.Exists("mail/" + longName));

  // A file dropped later is noticed without waiting for a periodic scan.
  root.Write("mail/users.txt", "more users");
  ASSERT_TRUE(WaitFor([&] { return second.Arrived().size() == 2; }, 3000));
  EXPECT_EQ(Reports.load(), 0);
}

TEST_F(Watcher, LeavesAGrowingFileAlone) {
  root.Write("data/.keep", "");
  TFakeManager manager(root.File("data"), {"catalog.txt"});
  root.Write("mail/catalog.txt", "");
  std::atomic<bool> writing{true};
  // The writer keeps the file open, as a program still writing it does, so
  // the probe sees it held even when the machine is too busy to let it grow.
  std::thread writer([&] {
    std::ofstream out(root.File("mail/catalog.txt"), std::ios::app);
    while (writing) {
      out << "line\r\n" << std::flush;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  auto watcher = Start({&manager}, root.File("mail"));
  // Three scans with twenty probes each: never handed over, never deleted.
  const bool scanned = WaitFor([&] { return watcher->ScanCount() >= 3; });
  // The state is captured while the writer still runs. The assertions wait until after join,
  // because a failed ASSERT returns at once and destroying a joinable std::thread ends the
  // program.
  const bool present = root.Exists("mail/catalog.txt");
  const auto arrived = manager.Arrived();
  writing = false;
  writer.join();
  ASSERT_TRUE(scanned);
  EXPECT_TRUE(present);
  EXPECT_TRUE(arrived.empty());

  const std::string whole = root.Read("mail/catalog.txt");
  ASSERT_TRUE(WaitFor([&] { return manager.Arrived().size() == 1; }));
  EXPECT_EQ(root.Read("data/catalog.txt"), whole);
}

TEST_F(Watcher, ReportRequestRunsOnceBetweenCommands) {
  auto watcher = Start({}, root.File("mail"));
  CommandNesting = 1;  // a station command is running
  root.Write("mail/0.DAT", "");
  // The request file is removed even while a command runs; only the report itself is put off until
  // the nesting is back to 0.
  ASSERT_TRUE(WaitFor([&] { return !root.Exists("mail/0.DAT"); }));
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(Reports.load(), 0);
  CommandNesting = 0;
  ASSERT_TRUE(WaitFor([] { return Reports.load() == 1; }));
  // A further pause shows that one request does not give a second report.
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(Reports.load(), 1);

  root.Write("mail/0.dat", "");
  ASSERT_TRUE(WaitFor([] { return Reports.load() == 2; }));
}

TEST_F(Watcher, IdlesWithoutAFolderAndTakesANewOne) {
  root.Write("mail/stale.txt", "x");
  auto watcher = Start({}, "");
  WaitFor([] { return false; }, 100);
  EXPECT_EQ(watcher->ScanCount(), 0);
  watcher->SetFolder(root.File("missing"));  // polled until it exists
  // The scan count rises for a missing folder too, so it proves polling and not that files were
  // found.
  ASSERT_TRUE(WaitFor([&] { return watcher->ScanCount() >= 2; }));
  watcher->SetFolder(root.File("mail"));
  ASSERT_TRUE(WaitFor([&] { return !root.Exists("mail/stale.txt"); }));
  const auto start = std::chrono::steady_clock::now();
  // Destroying the watcher must stop its thread promptly, with no long wait left to run out.
  watcher.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A file of another owner, as the back office writes it: no lease can tell
// whether its writer still has it open.
int NoLease(const std::string&) { return -1; }

TEST_F(Watcher, WithoutALeaseAFileIsTakenOnlyOnceItsWriterClosedIt) {
  root.Write("data/.keep", "");
  TFakeManager manager(root.File("data"), {"users.txt", "old.txt"});
  // There before the watch: no event tells of it, so a long quiet time does.
  root.Write("mail/old.txt", "users of yesterday");
  auto watcher = Start({&manager}, root.File("mail"), &NoLease);
  ASSERT_TRUE(WaitFor([&] { return manager.Arrived().size() == 1; }));
  EXPECT_EQ(root.Read("data/old.txt"), "users of yesterday");

  // Four chunks with pauses longer than many probes, the file open throughout.
  {
    std::ofstream out(root.File("mail/users.txt"), std::ios::binary);
    for (int chunk = 0; chunk < 4; ++chunk) {
      out << std::string(100, static_cast<char>('a' + chunk)) << std::flush;
      WaitFor([] { return false; }, 150);
      // The count stays at 1 because old.txt has already arrived; a 2 here would mean users.txt
      // was taken while still open.
      EXPECT_EQ(manager.Arrived().size(), 1u) << "taken half-written after chunk " << chunk;
    }
  }
  // The stream was closed at the end of the block above, and that lets the file go. All 4 x 100 =
  // 400 bytes must have arrived.
  ASSERT_TRUE(WaitFor([&] { return manager.Arrived().size() == 2; }));
  EXPECT_EQ(root.Read("data/users.txt").size(), 400u);
  EXPECT_FALSE(root.Exists("mail/users.txt"));
}

TEST_F(Watcher, AMailFolderHoldingTheStationsOwnFoldersIsNotWatched) {
  TProgramFolderScope program;
  const TTempFolder& station = program.Folder();
  station.Write("fiscal_register.state", "state");
  station.Write("SESSIONS/s0010001.cur", "session");
  station.Write("REPORTS/r.txt", "report");
  // The settings are global, so they are saved here and put back after the loop for the tests that
  // follow.
  const TStationSettings saved = StationSettings;
  PutField(StationSettings.ReportFolder, "C:\\REPORTS");
  PutField(StationSettings.CopyFolder, "");
  // The parent contains the whole station folder, so watching it must be refused just like the
  // folder itself.
  const std::string parent = std::filesystem::path(station.Path()).parent_path().string();
  for (const std::string folder : {std::string("C:\\"), std::string("C:\\SESSIONS\\"), std::string("C:\\REPORTS"),
                                   station.Path() + "/./", parent}) {
    SCOPED_TRACE(folder);
    // A fresh recorder for each folder, so exactly one notice is expected per refusal.
    TNoticeRecorder notices;
    auto watcher = Start({}, folder);
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(watcher->ScanCount(), 0);
    ASSERT_EQ(notices.Texts().size(), 1u);
    EXPECT_NE(notices.Texts()[0].find(Cp1251ToUtf8(folder)), std::string::npos) << notices.Texts()[0];
  }
  StationSettings = saved;
  EXPECT_EQ(station.Read("fiscal_register.state"), "state");
  EXPECT_EQ(station.Read("SESSIONS/s0010001.cur"), "session");
  EXPECT_EQ(station.Read("REPORTS/r.txt"), "report");
  // The folder beside them is watched as usual.
  TNoticeRecorder notices;
  station.Write("SPISOK/stale.txt", "x");
  auto watcher = Start({}, "C:\\SPISOK");
  ASSERT_TRUE(WaitFor([&] { return !station.Exists("SPISOK/stale.txt"); }));
  EXPECT_TRUE(notices.Texts().empty());
}
