/*
 * Drives the administrator form's reports page through a fake view: picking a session file,
 * showing its header as labels, writing the report and unloading. The session files are made by
 * the session manager itself, and the page receives their path as the answer of the view's file
 * dialog. Reports go through a global function pointer, which the fixture points at a recorder and
 * puts back afterwards. The recorder's call list and answer are globals too, so they are reset
 * before each test. What the page did is then read from the view's buttons, labels and memo, and
 * from the recorded messages.
 */
#include "control/admin_reports_page.h"

#include <gtest/gtest.h>

#include <filesystem>


#include "control/sys_admin_control.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "sessions/session_manager.h"
#include "sessions/session_report.h"
#include "station/station_settings.h"
#include "station/text_format.h"
#include "tests/control/fake_admin_view.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

// What the report writer was given, and what it answers.
struct TWriterCall {
  TSessionHeader Header{};
  bool Interim = true;
  bool FileOpen = false;
};
std::vector<TWriterCall> g_calls;
// Set to false to make the recorder report failure after it has still given its messages.
bool g_answer = true;

bool RecordingWriter(TSessionManager* manager, std::vector<std::string>* messages, bool interim) {
  // The header is copied, so a test can check it after the page has unloaded or freed its manager.
  g_calls.push_back({manager->Header, interim, manager->FileHandle != nullptr || !manager->FileName.empty()});
  // The writer speaks in the station's code page, while the memo is expected in UTF-8, so the page
  // has to convert these lines.
  messages->push_back(Cp("Отчет записан"));
  messages->push_back("/reports/" + std::to_string(manager->Header.DeskNumber));
  return g_answer;
}

class AdminReportsPageTest : public ::testing::Test {
 protected:
  AdminReportsPageTest() : control_(view_) {
    view_.Control = &control_;
    g_calls.clear();
    g_answer = true;
    SessionReportWriter = &RecordingWriter;
    saved_ = StationNumberFormat;
    // The decimal comma is fixed here because the expected labels, such as "1234,50", depend on
    // this global format.
    StationNumberFormat = TNumberFormat{',', ' '};
  }
  ~AdminReportsPageTest() override {
    // Puts the real writer back also after tests that set the pointer to null.
    SessionReportWriter = &WriteSessionReport;
    StationNumberFormat = saved_;
  }

  // A session file made by the session manager.
  std::string MakeSession(const std::string& name, std::int32_t desk, std::int32_t session) {
    const std::string path = Folder().File("SESSIONS/" + name);
    // Writing a placeholder makes the SESSIONS folder exist before the session file is created in
    // it.
    Folder().Write("SESSIONS/.keep", "");
    TSessionManager m;
    EXPECT_TRUE(m.CreateSessionFile(path));
    m.Header.DeskNumber = desk;
    m.Header.SessionNumber = session;
    m.Header.ZCounter = 44;
    PutField(m.Header.RegisterSerial, "FR-0001");
    m.Header.OpenTime = EncodeDateTime({2026, 3, 7, 9, 5, 0, 0});
    m.Header.LastDocumentTime = EncodeDateTime({2026, 3, 7, 21, 30, 15, 0});
    m.Header.OpenSalesTotal = 1000000;     // 100.00
    m.Header.Totals[tiSales] = 13345000;   // 1334.50
    m.Header.Totals[tiCash] = 8000000;     // 800.00
    m.Header.Totals[1] = 4345000;          // 434.50
    m.Header.Totals[tiReturn] = 120000;    // 12.00
    m.Header.Totals[tiAnnul] = 5;          // 0.0005
    EXPECT_TRUE(m.WriteHeader());
    // Closed before the path is returned, so the page opens a finished file and a test can read
    // its bytes for comparison.
    m.CloseSessionFile();
    return path;
  }
  const TTempFolder& Folder() const { return scope_.Folder(); }
  TAdminReportsPage& Page() { return control_.Reports; }
  void Load(const std::string& path) {
    // The fake dialog answers with this path when the page asks for a file.
    view_.NextFile = path;
    Page().LoadClicked();
  }

  TProgramFolderScope scope_;
  TMessageRecorder messages_;
  // Declared before the control, which is constructed over this view and must be destroyed first.
  TFakeAdminView view_;
  TSysAdminControl control_;
  TNumberFormat saved_;
};

// The buttons are load, report and unload, in that order. A failed report leaves just unload
// enabled, so the session has to be dropped before another one is loaded.
const std::array<bool, 3> kNoneLoaded{true, false, false}, kLoaded{false, true, true}, kFailed{false, false, true};

TEST_F(AdminReportsPageTest, ALoadedSessionShowsItsHeaderAndItsFinalReportIsWritten) {
  const std::string path = MakeSession("003012.cur", 3, 12);
  // Taken before the load and compared at the end: neither showing nor reporting a session may
  // change its file.
  const std::string bytes = Folder().Read("SESSIONS/003012.cur");
  EXPECT_EQ(view_.Buttons, kNoneLoaded);
  Load(path);
  EXPECT_EQ(view_.SessionFolder, Folder().File("SESSIONS"));
  EXPECT_EQ(view_.Buttons, kLoaded);
  // Amounts are held in ten-thousandths and padded to 12 characters. The sales label is the growth
  // since opening: 13345000 - 1000000 = 12345000, shown as 1234,50. The annul total of 5 is 0.0005
  // and shows as 0,00. The hour has no leading zero.
  EXPECT_EQ(view_.Labels, (std::array<std::string, kSessionLabelCount>{
                              "3", "12", "FR-0001", "07.03.2026 9:05:00", "44", "07.03.2026 21:30:15",
                              "      800,00", "      434,50", "     1234,50", "       12,00", "        0,00"}));
  Page().ReportClicked();
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_FALSE(g_calls[0].Interim);
  EXPECT_EQ(g_calls[0].Header.DeskNumber, 3);
  EXPECT_EQ(g_calls[0].Header.SessionNumber, 12);
  EXPECT_EQ(view_.Memo, (std::vector<std::string>{"Отчет записан", "/reports/3"}));
  EXPECT_EQ(view_.Buttons, kLoaded);
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{});
  EXPECT_EQ(Folder().Read("SESSIONS/003012.cur"), bytes);
}

TEST_F(AdminReportsPageTest, TheReportIsWrittenUnderTheFilesDeskAndSessionIntoTheFoldersInForce) {
  SessionReportWriter = &WriteSessionReport;
  // The station settings are global and outside the fixture's care, so this test saves and
  // restores them itself.
  const TStationSettings saved = StationSettings;
  StationSettings = DefaultStationSettings();
  // Differs from the file's desk 3, so a report made under the station's own number would be
  // noticed.
  StationSettings.DeskNumber = 1;
  PutField(StationSettings.ReportFolder, Folder().File("reports"));
  PutField(StationSettings.CopyFolder, Folder().File("copies"));
  // Another desk's session, reported while the form shows other folders not yet saved.
  const std::string path = MakeSession("003012.cur", 3, 12);
  // The script runs while the form is open, which is when edited but unsaved folders can differ
  // from those in force.
  view_.Script = [&] {
    view_.Fields.ReportFolder = Folder().File("unsaved");
    view_.Fields.CopyFolder = Folder().File("unsaved2");
    Load(path);
    Page().ReportClicked();
    EXPECT_EQ(view_.Memo, std::vector<std::string>{"Отчёт успешно создан!"});
    EXPECT_EQ(view_.Buttons, kLoaded);

    // Without a report folder nothing is written and the page says why.
    PutField(StationSettings.ReportFolder, "");
    Page().ReportClicked();
    EXPECT_EQ(view_.Memo, std::vector<std::string>{"Не задана папка для отчетов - отчетность не создается!"});
    EXPECT_EQ(view_.Buttons, kFailed);
    return false;
  };
  control_.ShowSysAdminForm();
  StationSettings = saved;
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Ошибка при создании отчета!"});
  // The name joins the date 260307, desk 3 and session 012, giving X2603073.012. The copy folder
  // must hold the same content.
  const std::string report = Folder().Read("reports/otchet/X2603073.012");
  EXPECT_NE(report.find(Cp("Касса 03")), std::string::npos);
  EXPECT_NE(report.find(Cp("Смена 012")), std::string::npos);
  EXPECT_EQ(Folder().Read("copies/otchet/X2603073.012"), report);
  EXPECT_FALSE(std::filesystem::exists(Folder().File("unsaved")));
  EXPECT_FALSE(std::filesystem::exists(Folder().File("unsaved2")));
}

TEST_F(AdminReportsPageTest, AFailedReportLeavesOnlyUnloadAndUnloadingEmptiesThePage) {
  Load(MakeSession("005001.cls", 5, 1));
  g_answer = false;
  Page().ReportClicked();
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Ошибка при создании отчета!"});
  // The writer's two lines are shown although it answered false, so the reason for a failure stays
  // readable.
  EXPECT_EQ(view_.Memo.size(), 2u);
  EXPECT_EQ(view_.Buttons, kFailed);
  Page().UnloadClicked();
  EXPECT_EQ(view_.Buttons, kNoneLoaded);
  EXPECT_EQ(view_.Labels, TSessionLabels{});
  EXPECT_TRUE(view_.Memo.empty());
  // Unloading keeps the manager object but leaves it without a file; closing the form is what
  // frees it.
  EXPECT_NE(Page().ReportSession(), nullptr);
  EXPECT_TRUE(Page().ReportSession()->FileName.empty());
}

TEST_F(AdminReportsPageTest, WithoutTheReportWriterEveryReportFails) {
  // With no writer installed the page must fail in the ordinary way and not call through the null
  // pointer.
  SessionReportWriter = nullptr;
  Load(MakeSession("001002.cur", 1, 2));
  Page().ReportClicked();
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Ошибка при создании отчета!"});
  EXPECT_EQ(view_.Buttons, kFailed);
}

TEST_F(AdminReportsPageTest, SessionNumberZeroLoadsWithEmptyLabelsAndBrokenFilesDoNotLoad) {
  // A header with session number 0 counts as loaded, so report and unload are enabled, but it
  // gives no labels to show.
  Load(MakeSession("000000.cur", 4, 0));
  EXPECT_EQ(view_.Labels, TSessionLabels{});
  EXPECT_EQ(view_.Buttons, kLoaded);

  Folder().Write("other/short.dat", "short");
  Folder().Write("other/wrong.dat", std::string(400, 'x'));
  // One file is too short, one holds 400 meaningless bytes and one does not exist. The first
  // attempt also replaces the session loaded above, so a failed load must leave nothing loaded.
  for (const std::string& bad : {Folder().File("other/short.dat"), Folder().File("other/wrong.dat"),
                                 Folder().File("other/missing.dat")}) {
    messages_.Clear();
    Load(bad);
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Невозможно загрузить смену!"}) << bad;
    EXPECT_EQ(view_.Buttons, kNoneLoaded);
    EXPECT_EQ(view_.Labels, TSessionLabels{});
  }
  // The next dialog starts in the folder of the last chosen file.
  view_.NextFile = std::nullopt;
  Page().LoadClicked();
  EXPECT_EQ(view_.SessionFolder, Folder().File("other"));
}

TEST_F(AdminReportsPageTest, SessionFilesAreOpenedForReadingOnly) {
  const std::string path = MakeSession("002007.cls", 2, 7);
  std::vector<bool> writes;
  // Installed after the session file is made, since making it needs write access. Opens of other
  // files pass through unrecorded.
  SetFileOpener([&](const std::string& p, const TOpenOptions& options, int* error) {
    if (p == path) writes.push_back(options.Write);
    return OpenPosixFile(p, options, error);
  });
  Load(path);
  // Removed before the checks, because the opener refers to this test's local variables and a
  // failing ASSERT would return with it still installed.
  SetFileOpener({});
  EXPECT_EQ(view_.Buttons, kLoaded);
  EXPECT_EQ(view_.Labels[1], "7");
  // Without this check, a page that opened nothing would pass the comparison of two empty lists.
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes, std::vector<bool>(writes.size(), false));
}

TEST_F(AdminReportsPageTest, ClosingTheFormUnloadsAndFreesTheSession) {
  Load(MakeSession("003013.cur", 3, 13));
  // Opening the form keeps a session loaded earlier; closing it is what unloads.
  view_.Script = [&] {
    EXPECT_EQ(view_.Buttons, kLoaded);
    return false;
  };
  control_.ShowSysAdminForm();
  EXPECT_EQ(view_.Buttons, kNoneLoaded);
  EXPECT_EQ(view_.Labels, TSessionLabels{});
  EXPECT_EQ(Page().ReportSession(), nullptr);
  // The SESSIONS folder is found in any letter case.
  TProgramFolderScope other;
  other.Folder().Write("Sessions/x", "");
  TFakeAdminView view;
  // A fresh page has no last chosen file, so its dialog folder has to come from the program
  // folder.
  TAdminReportsPage page(view);
  view.NextFile = std::nullopt;
  page.LoadClicked();
  EXPECT_EQ(view.SessionFolder, other.Folder().File("Sessions"));
}

}  // namespace
