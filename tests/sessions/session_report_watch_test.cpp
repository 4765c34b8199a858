// The interim report as the back office asks for it: "0.dat" dropped into the
// mail folder of a running watcher.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "sessions/history_manager.h"
#include "sessions/session_report.h"
#include "sessions/session_state.h"
#include "station/notify_thread.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "tests/sessions/history_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/message_recorder.h"
#include "tests/support/notice_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

// SetUp points the station's globals at objects owned here and TearDown clears them again, so no
// test leaves a pointer to a dead manager behind.
class InterimReportWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings = StationSettings;
    StationSettings.DeskNumber = 1;
    // Station paths on C: land in the temporary program folder: Reports() finds this one as
    // REPORTS/otchet there.
    PutField(StationSettings.ReportFolder, "C:\\REPORTS");
    PutField(StationSettings.CopyFolder, "");
    UserManager = nullptr;
    CommandNesting = 0;
    InterimReportCounter = 0;
    SessionHeader = TSessionHeader{};
    history = std::make_unique<THistoryManager>(Folder().Path());
    HistoryManager = history.get();
    InterimReportHook = &WriteHistoryInterimReport;
    Folder().Write("SPISOK/.keep", "");
    watcher = std::make_unique<TNotifyThread>(std::vector<TNotifyObject*>{});
    watcher->SetTimings(10, 200, 50);
    watcher->SetFolder("C:\\SPISOK");
  }
  void TearDown() override {
    // The watcher goes first, the reverse of SetUp, so it no longer exists when the hook and the
    // manager are taken away.
    watcher.reset();
    InterimReportHook = nullptr;
    CommandNesting = 0;
    // Requests still queued find no report to run.
    RunEventLoopOnce();
    // Cleared only after the event loop has run, and before the object it points to is freed.
    HistoryManager = nullptr;
    history.reset();
    StationSettings = savedSettings;
    InterimReportCounter = 0;
    SessionHeader = TSessionHeader{};
  }

  const TTempFolder& Folder() const { return scope.Folder(); }
  // Drops the request and waits until the watcher has taken it away.
  void Request() {
    Folder().Write("SPISOK/0.dat", "");
    // A failed ASSERT leaves only this helper, not the calling test. The file being gone means the
    // request was taken, not that a report is written, so tests wait for that separately.
    ASSERT_TRUE(SpinUntil([&] { return !Folder().Exists("SPISOK/0.dat"); }));
  }
  std::vector<TFolderEntry> Reports() const {
    std::vector<TFolderEntry> entries;
    // The result is not looked at: a folder that does not exist yet counts as no reports, which
    // the waits rely on.
    ListFolder(Folder().File("REPORTS/otchet"), entries);
    return entries;
  }
  bool AppendSale(Currency amount) {
    const TSaleItem item = TestItem(amount);
    const TPayment cash = TestPayment(pkCash, amount);
    TSaleDocumentSource sale;
    sale.Due = amount;
    sale.Closed = true;
    // The sale holds pointers to the two locals above, so it must not outlive this call.
    sale.Items = {&item};
    sale.Payments = {&cash};
    return history->AppendSaleCheck(SessionHeader, sale);
  }

  // Declared first and so destroyed last, after the members that work in its folder.
  TProgramFolderScope scope;
  TMessageRecorder messages;
  TNoticeRecorder notices;
  TStationSettings savedSettings{};
  std::unique_ptr<THistoryManager> history;
  std::unique_ptr<TNotifyThread> watcher;
};

}  // namespace

TEST_F(InterimReportWatch, TheReportWaitsForTheRunningCommandAndAppendingGoesOnInTheOpenBlock) {
  ASSERT_TRUE(history->OpenNewSession(1, RegisterValues(4, 0, 10, 3)));
  // AppendSale passes the global header, so it has to match the session just opened.
  SessionHeader = history->Header;
  ASSERT_TRUE(history->StartUserBlock(TestUser(7, "Ivanova")));
  ASSERT_TRUE(AppendSale(100000));

  CommandNesting = 1;
  Request();
  EXPECT_FALSE(SpinUntil([&] { return !Reports().empty(); }, 300)) << "written inside a station command";
  CommandNesting = 0;
  // No second request is dropped: the one taken during the command must have been kept and run
  // now.
  ASSERT_TRUE(SpinUntil([&] { return !Reports().empty(); }));
  const std::vector<TFolderEntry> written = Reports();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].Name.substr(0, 3), "T01");
  EXPECT_EQ(InterimReportCounter, 1);

  // The next document lands in the cashier's block, which stays the one open block.
  ASSERT_TRUE(AppendSale(200000));
  // A second manager reads the file from disk, so the counts do not come from the memory of the
  // one that wrote it.
  TSessionManager reread;
  ASSERT_TRUE(reread.OpenSessionFile(history->FileName));
  int blocks = 0, documents = 0;
  reread.ScanUserBlocks(
      [](TSessionManager&, void* count) {
        ++*static_cast<int*>(count);
        return false;
      },
      &blocks);
  EXPECT_EQ(blocks, 1);
  EXPECT_EQ(reread.BlockOpen, 1);
  reread.ScanDocuments(
      [](TSessionManager&, void* count) {
        ++*static_cast<int*>(count);
        // Returning false lets the scan go on; both sales, one from before the report and one from
        // after it, must be counted.
        return false;
      },
      &documents);
  EXPECT_EQ(documents, 2);
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_TRUE(notices.Texts().empty());
}

// The request is still taken from the folder, but with no session opened not even the REPORTS
// folder may appear.
TEST_F(InterimReportWatch, WithoutASessionNoFile) {
  Request();
  RunEventLoopOnce();
  EXPECT_FALSE(SpinUntil([&] { return Folder().Exists("REPORTS"); }, 300));
  EXPECT_EQ(InterimReportCounter, 0);
  EXPECT_TRUE(notices.Texts().empty());
}
