// Session control through the real device manager and the emulated fiscal
// register: opening, the user blocks, continuing after a restart, the
// unblock by the register's counters, closing with the Z1 report; the device
// order as a probe sees it; the senior menu and the cashier screen.
#include "control/session_control.h"

#include <gtest/gtest.h>

#include "platform/pos_driver.h"
#include "sessions/reconcile.h"
#include "station/clock_watch.h"
#include "tests/control/session_fixture.h"

namespace {

// Gives two lowercase digits per byte, high half first, so 0x1F becomes "1f". The probe tests
// compare this text with the data field of the driver's log, which lets them check a record sent
// to a device byte for byte.
std::string Hex(const void* data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

// "B:" carries the heading that begins a journal block and "E:" the text that ends it. An empty
// end is a normal finish; a block broken off has its reason there, as in the test of the aborted
// sale.
const std::vector<std::string> kOpened{"B:НАЧАЛО СМЕНЫ (№1)", "E:"};

class SessionControlTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    UseEmulator();
  }
  // Journal and notices are emptied at the end, so what a test finds there later came from its own
  // steps. A failed ASSERT here returns from this helper only and the calling test runs on.
  void Open() {
    ASSERT_TRUE(OpenSession(senior));
    ASSERT_EQ(SessionHeader.State, ssOpen);
    journal.Clear();
    notices.Clear();
  }
  // Reads the name at the moment of the call. Closing renames the file from .cur to .dat or .bad,
  // so tests that need the path later keep a copy first.
  std::string CurrentFile() const { return history->FileName; }
};

// Opening has to leave four places in agreement: the header in memory, the register, the
// registered user and the session file. The second half then shows that a repeated opening changes
// none of them.
TEST_F(SessionControlTest, OpeningRegistersTheSeniorWithABlockAndTheRegisterInStep) {
  ASSERT_TRUE(OpenSession(senior));
  EXPECT_EQ(SessionHeader.State, ssOpen);
  EXPECT_EQ(SessionHeader.SessionNumber, 1);
  EXPECT_EQ(SessionHeader.DeskNumber, 2);
  EXPECT_EQ(RegisterSerialText(SessionHeader.RegisterSerial), "FR12345678");
  ExpectInStep();
  EXPECT_EQ(emulator->State().at("SessionOpen"), "1");
  EXPECT_EQ(std::memcmp(&RegisteredUser, &senior, sizeof senior), 0);
  // The texts from UserBlocks are user numbers in file order, and a trailing plus marks a block
  // still open: "12+" is the senior at work, a plain "12" a block that has been closed.
  EXPECT_EQ(UserBlocks(CurrentFile()), std::vector<std::string>{"12+"});
  EXPECT_EQ(journal.Utf8(), kOpened);
  EXPECT_TRUE(notices.Texts().empty());

  // Any state but closed: nothing happens.
  journal.Clear();
  // The document counter serves as a witness: had a refused opening printed anything on the
  // register, the reading taken after the loop would differ from this one.
  const TRegisterStatus before = Register();
  for (std::int32_t state : {ssOpen, ssBlocked, ssEmergencyCurrent, ssEmergencyArchived}) {
    SessionHeader.State = state;
    EXPECT_FALSE(OpenSession(senior));
    EXPECT_EQ(SessionHeader.State, state);
  }
  EXPECT_EQ(Register().DocumentCounter, before.DocumentCounter);
  EXPECT_TRUE(journal.Pieces().empty());
  EXPECT_EQ(SessionFiles().size(), 1u);
}

// The rows follow the order of the opening steps. A failure before the session file exists leaves
// the state closed and no file; a failure after that leaves the session blocked with its file in
// place, to be unblocked later.
TEST_F(SessionControlTest, FailedOpeningsByStep) {
  struct Row {
    const char* name;
    // 0 stands for no refusal; that row fails through the missing folder instead.
    std::int32_t refuse;  // register command refused
    bool noSessionsFolder;
    std::int32_t state;
    std::vector<std::string> notices;
    std::size_t files;
  };
  // The program keeps its texts in Cp1251 while the test compares in UTF-8, so a notice taken from
  // the program is converted before it is expected.
  const std::string hardware = Cp1251ToUtf8(RegisterFailureNotice());
  // The notice lists are compared whole, so number and order count too: a refused registration
  // shows the same text twice, and one copy more or less fails the row.
  const std::vector<Row> rows{
      {"status unreadable", dcReadRegisterStatus, false, ssClosed, {hardware}, 0},
      {"session file not created", 0, true, ssClosed, {"Не удалось создать файл данных смены!"}, 0},
      {"opening refused", dcOpenSession, false, ssBlocked, {"Не удалось открыть смену!"}, 1},
      {"registration refused", dcRegisterCashier, false, ssBlocked,
       {"Не удалось зарегистрировать ст.кассира!", "Не удалось зарегистрировать ст.кассира!"}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Restart();
    if (row.refuse) Refuse(row.refuse);
    const std::string sessions = history->SessionsFolder;
    // Points to a folder that does not exist, so creating the file fails. The true path is put
    // back before the files are counted, because the clean-up below builds its paths from it.
    if (row.noSessionsFolder) history->SessionsFolder = folder.File("missing/");
    notices.Clear();
    journal.Clear();
    EXPECT_FALSE(OpenSession(senior));
    EXPECT_EQ(SessionHeader.State, row.state);
    EXPECT_EQ(notices.Texts(), row.notices);
    EXPECT_TRUE(journal.Pieces().empty());
    history->SessionsFolder = sessions;
    EXPECT_EQ(SessionFiles().size(), row.files);
    // Only the missing-folder row gets in here. When the status cannot be read the state is closed
    // as well, but then there are no counters to take over.
    if (row.state == ssClosed && row.refuse == 0) {
      // The header was taken from the register: no session, its counters.
      EXPECT_EQ(SessionHeader.DeskNumber, 2);
      EXPECT_EQ(SessionHeader.DocumentCounter, Register().DocumentCounter);
    }
    // Clean up for the next row: the register's session closed, no file.
    history->CloseSessionFile();
    for (const std::string& name : SessionFiles()) DeleteFile(history->SessionsFolder + name);
    Refuse(0);
    // After a refused registration the register's own session is already open and would spoil the
    // next start. The result is ignored because in other rows there may be nothing to close.
    devices->SendCommand(dcCloseSession, nullptr, 0);
  }
  // The last row leaves the header blocked, which alone would refuse an opening. Emptying it makes
  // the empty user the reason for the refusal.
  SessionHeader = TSessionHeader{};
  EXPECT_FALSE(OpenSession(TUserRecord{})) << "nobody to register";
}

// Follows the user blocks through a change of hands: registering someone closes the block of the
// previous user and starts a new one, and unregistering closes the last one without a successor.
TEST_F(SessionControlTest, CashierAfterSeniorTakesTheRegisterAndLeavesWithAnAbortedSale) {
  Open();
  LogIn("3333");
  ASSERT_TRUE(RegisterCashier(*users->CurrentUser()));
  EXPECT_EQ(RegisteredUser.Number, 13);
  EXPECT_EQ(UserBlocks(CurrentFile()), (std::vector<std::string>{"12", "13+"}));
  // Registering the same user again is not skipped: the open block "13+" becomes "13" and a second
  // "13+" follows it.
  ASSERT_TRUE(RegisterCashier(cashier)) << "the same user again";
  EXPECT_EQ(UserBlocks(CurrentFile()), (std::vector<std::string>{"12", "13", "13+"}));

  // Leaves a sale begun but not ended, so that unregistering has something to abort. The journal
  // is cleared straight after, which drops the "B:" piece and leaves just the refusal text to be
  // checked.
  MorvexGate->BeginBlock(Cp("ПРОДАЖА"));
  journal.Clear();
  ASSERT_TRUE(UnregisterCashier());
  EXPECT_EQ(RegisteredUser.Kind, ukNone);
  EXPECT_EQ(UserBlocks(CurrentFile()), (std::vector<std::string>{"12", "13", "13"}));
  EXPECT_EQ(journal.Utf8(), std::vector<std::string>{"E:ОТКАЗ ОТ ЗАВЕРШЕНИЯ ЧЕКА"});
  EXPECT_EQ(MorvexGate->InBlock, 0);

  // Nobody registered in an open session: nothing to unregister.
  EXPECT_FALSE(UnregisterCashier());
  // Outside an open session nothing is sent and the result is true.
  RegisteredUser = cashier;
  // The stored user is cleared in a blocked session too, although the register is not told.
  SessionHeader.State = ssBlocked;
  EXPECT_TRUE(UnregisterCashier());
  EXPECT_EQ(RegisteredUser.Kind, ukNone);
  EXPECT_FALSE(RegisterCashier(TUserRecord{}));
}

TEST_F(SessionControlTest, RegisteringAgainstAMovedRegisterBlocksWithoutRegistering) {
  Open();
  // A sale the station never saw.
  TSaleItem line = RegisterLine("Сыр", 100000, 10000, 100000, 100000);
  TPayment cash = RegisterPayment(pkCash, 100000);
  // Sent straight to the devices, past the session code, so the register counts a paid check while
  // the header keeps its old counters. The payment equals the item's 100000, which completes the
  // check.
  ASSERT_TRUE(devices->SendCommand(dcRegisterItem, &line, sizeof line));
  ASSERT_TRUE(devices->SendCommand(dcRegisterPayment, &cash, sizeof cash));
  ASSERT_FALSE(RegisterCashier(cashier));
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  ASSERT_EQ(notices.Texts().size(), 1u);
  // A search from position 0 that returns 0 is a test of the beginning only; the rest of the
  // notice is left free.
  EXPECT_EQ(notices.Texts()[0].rfind("Обнаружено рассогласование данных!", 0), 0u);
  EXPECT_EQ(UserBlocks(CurrentFile()), std::vector<std::string>{"12"}) << "the senior's block closed, none started";
  EXPECT_EQ(RegisteredUser.Number, 13) << "kept for the unblock";
}

// Three restarts against one file: with the register in step, with the register moved on, and with
// a register that refuses to continue. The file survives each of them; what differs is the state
// the session comes back in.
TEST_F(SessionControlTest, TheSeniorContinuesTheCurrentFileAfterARestart) {
  Open();
  const std::string file = CurrentFile();
  Restart();
  ASSERT_TRUE(ResumeSession(senior));
  EXPECT_EQ(CurrentFile(), file);
  EXPECT_EQ(SessionHeader.State, ssOpen);
  ExpectInStep();
  EXPECT_EQ(journal.Utf8(), (std::vector<std::string>{"B:ПРОДОЛЖЕНИЕ СМЕНЫ (№1)", "E:"}));
  // The block that was open at the restart is counted as closed, and the login starts a fresh one
  // for the same senior.
  EXPECT_EQ(UserBlocks(file), (std::vector<std::string>{"12", "12+"}));
  // With a session in memory the login only registers.
  journal.Clear();
  ASSERT_TRUE(ResumeSession(senior));
  EXPECT_TRUE(journal.Pieces().empty());
  EXPECT_FALSE(ResumeSession(TUserRecord{}));

  // The register printed an X report while the station was down and the
  // senior does not take its counters: the file continues blocked, the
  // senior stored for the unblock.
  Restart();
  ASSERT_TRUE(devices->SendCommand(dcXReport, nullptr, 0));
  messages.SetAnswer(false);
  // Earlier steps have already added blocks to this file, so the checks below count from here and
  // not from a fixed number.
  const std::size_t blocks = UserBlocks(file).size();
  // True although the session comes back blocked: the result tells that the file was continued,
  // not that selling may go on. Callers have to look at the state.
  ASSERT_TRUE(ResumeSession(senior));
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  EXPECT_EQ(RegisteredUser.Number, 12);
  EXPECT_EQ(UserBlocks(file).size(), blocks) << "nobody registered on the register";
  // The extra X report stands between the file and the register, so the unblock reports failure.
  // It still registers the senior, which adds the one block checked below, and the session goes on
  // as an emergency.
  EXPECT_FALSE(ContinueBlockedSession());
  EXPECT_EQ(SessionHeader.State, ssEmergencyCurrent);
  EXPECT_EQ(UserBlocks(file).size(), blocks + 1);
  EXPECT_EQ(UserBlocks(file).back(), "12+");
  messages.SetAnswer(true);
  notices.Clear();

  // The register refuses to continue: blocked.
  Restart();
  Refuse(dcContinueSession);
  EXPECT_FALSE(ResumeSession(senior));
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{"Не удалось открыть смену!"});
}

// False means there is no session to continue, yet the login has its effects: the user is stored
// and the header takes serial, desk and counters from the register, ready for a new opening.
TEST_F(SessionControlTest, WithoutACurrentFileTheLoginStoresTheUserAndTheRegistersCounters) {
  EXPECT_FALSE(ResumeSession(senior));
  EXPECT_EQ(SessionHeader.State, ssClosed);
  EXPECT_EQ(RegisterSerialText(SessionHeader.RegisterSerial), "FR12345678");
  EXPECT_EQ(SessionHeader.DeskNumber, 2);
  EXPECT_EQ(RegisteredUser.Number, 12);
  EXPECT_TRUE(journal.Pieces().empty());

  Refuse(dcReadRegisterStatus);
  RegisteredUser = TUserRecord{};
  EXPECT_FALSE(ResumeSession(senior));
  EXPECT_EQ(SessionHeader.State, ssClosed);
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{Cp1251ToUtf8(RegisterFailureNotice())});
}

TEST_F(SessionControlTest, ClosingWritesTheReportTakesZ1AndRenames) {
  Open();
  const std::string file = CurrentFile();
  // Emptied so that the zeros and blanks checked below must have been written by the closing
  // itself.
  screen.Labels.clear();
  ASSERT_TRUE(FinishSession(senior));
  EXPECT_EQ(emulator->Counter("ZCounter"), 1);
  EXPECT_EQ(emulator->State().at("SessionOpen"), "0");
  // The name is built from desk and session: desk 2 and session 1 give s0020001, and the next
  // session gives s0020002. The ending tells the state: .cur while in use, .dat when closed in
  // order, .bad after an emergency.
  EXPECT_EQ(SessionFiles(), std::vector<std::string>{"s0020001.dat"});
  EXPECT_EQ(SessionHeader.State, ssClosed);
  EXPECT_EQ(SessionHeader.ZCounter, 1) << "the header from the register";
  EXPECT_EQ(RegisteredUser.Number, 12) << "the logged-in user stored again";
  EXPECT_EQ(journal.Utf8(), (std::vector<std::string>{"B:ЗАКРЫТИЕ СМЕНЫ (№1)", "E:"}));
  std::vector<TFolderEntry> reports;
  ASSERT_TRUE(ListFolder(folder.File("reports/otchet"), reports));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Name[0], 'X');
  EXPECT_EQ(screen.Labels[TCashierLabel::Label11], " ");
  EXPECT_EQ(screen.Labels[TCashierLabel::Label6], " ");
  for (TCashierLabel l : {TCashierLabel::Label8, TCashierLabel::Label10, TCashierLabel::Label4,
                          TCashierLabel::Label12, TCashierLabel::Label14})
    EXPECT_EQ(screen.Labels[l], "0");
  EXPECT_TRUE(FinishSession(senior)) << "nothing to close";

  // A report that cannot be written has its notice; the session closes.
  folder.Write("blocker", "");
  // A plain file now stands where the report folder should be, so no report can be written below
  // it. The closing must go on regardless and rename the session file.
  PutField(StationSettings.ReportFolder, folder.File("blocker"));
  ASSERT_TRUE(OpenSession(senior));
  notices.Clear();
  ASSERT_TRUE(FinishSession(senior));
  EXPECT_EQ(notices.Texts().size(), 1u);
  EXPECT_EQ(SessionFiles(), (std::vector<std::string>{"s0020001.dat", "s0020002.dat"}));
}

// With the Z1 refused, station and register part ways: the session file is closed and renamed,
// while the register still has its session open and its Z counter at 0. The next opening has to
// take the missing Z1 first.
TEST_F(SessionControlTest, ARefusedZ1ClosesWithANoticeAndIsTakenAtTheNextOpening) {
  Open();
  Refuse(dcCloseSession);
  EXPECT_FALSE(FinishSession(senior));
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{Cp1251ToUtf8(ZReportRefusedNotice())});
  EXPECT_TRUE(journal.Pieces().empty());
  EXPECT_EQ(SessionFiles(), std::vector<std::string>{"s0020001.dat"});
  EXPECT_EQ(SessionHeader.State, ssClosed);
  EXPECT_EQ(emulator->State().at("SessionOpen"), "1");
  EXPECT_EQ(SessionHeader.ZCounter, 0);

  // Nothing lifts the refusal by hand in between, so this relies on it not holding for the close
  // command that the opening sends.
  ASSERT_TRUE(OpenSession(senior));
  EXPECT_EQ(emulator->Counter("ZCounter"), 1);
  EXPECT_EQ(SessionHeader.ZCounter, 1);
  EXPECT_EQ(SessionHeader.SessionNumber, 2);
  ExpectInStep();
}

TEST_F(SessionControlTest, ClosingByState) {
  Open();
  // A blocked session cannot be closed directly. It has to go through the unblock first, which
  // makes it open or an emergency; until then the file keeps its .cur name.
  SessionHeader.State = ssBlocked;
  EXPECT_FALSE(FinishSession(senior));
  EXPECT_EQ(SessionFiles(), std::vector<std::string>{"s0020001.cur"});
  SessionHeader.State = ssOpen;
  EXPECT_FALSE(FinishSession(TUserRecord{}));
  EXPECT_EQ(SessionFiles(), std::vector<std::string>{"s0020001.cur"});

  // The register took the Z1 already: no command, the report, the file closed bad.
  SessionHeader.State = ssEmergencyArchived;
  const TRegisterStatus before = Register();
  ASSERT_TRUE(FinishSession(senior));
  EXPECT_EQ(Register().ZCounter, before.ZCounter);
  EXPECT_EQ(SessionFiles(), std::vector<std::string>{"s0020001.bad"});
  EXPECT_EQ(journal.Utf8(), (std::vector<std::string>{"B:ЗАКРЫТИЕ СМЕНЫ (№1)", "E:"}));

  // An emergency current session takes its Z1; a cashier on the register
  // stays: only an open session registers the closing user.
  devices->SendCommand(dcCloseSession, nullptr, 0);
  ASSERT_TRUE(OpenSession(senior));
  SessionHeader.State = ssEmergencyCurrent;
  RegisteredUser = cashier;
  ASSERT_TRUE(FinishSession(senior));
  // Two more than before: one Z1 from the close command sent by hand above, one from finishing the
  // emergency session. The archived session before them added none.
  EXPECT_EQ(emulator->Counter("ZCounter"), before.ZCounter + 2);
  EXPECT_EQ(SessionFiles(), (std::vector<std::string>{"s0020001.bad", "s0020002.bad"}));
}

// The register moves while the session is blocked; the unblock compares.
TEST_F(SessionControlTest, UnblockByTheRegistersCounters) {
  struct Row {
    const char* name;
    // A plain function pointer, so the lambdas in the rows cannot capture. They get devices and
    // emulator as arguments and reach the header through the static pointer below. An ASSERT that
    // fails inside one ends that lambda only.
    void (*move)(TDeviceManager&, TRegisterEmulator&);
    bool result;
    std::int32_t state;
    const char* notice;  // empty: none
    std::vector<std::string> blocks;
  };
  static TSessionHeader* header = &SessionHeader;
  auto x = [](TDeviceManager& d, TRegisterEmulator&) { ASSERT_TRUE(d.SendCommand(dcXReport, nullptr, 0)); };
  const std::vector<Row> rows{
      {"nothing", [](TDeviceManager&, TRegisterEmulator&) {}, true, ssOpen, "", {"12", "12+"}},
      {"0.00 check",
       [](TDeviceManager& d, TRegisterEmulator&) {
         // The cancelled check moves the register's counters but not its sales total, so the
         // session may continue and takes over the new check counter.
         TSaleItem line = RegisterLine("Сыр", 100000, 10000, 100000, 100000);
         ASSERT_TRUE(d.SendCommand(dcRegisterItem, &line, sizeof line));
         ASSERT_TRUE(d.SendCommand(dcCancelCheck, nullptr, 0));
       },
       true, ssOpen, "", {"12", "12+"}},
      {"X report", x, false, ssEmergencyCurrent, "Смена не может быть продолжена.\r\nБыл проведен неизвестный нефиск.документ!",
       {"12", "12+"}},
      {"two X reports",
       [](TDeviceManager& d, TRegisterEmulator&) {
         ASSERT_TRUE(d.SendCommand(dcXReport, nullptr, 0));
         ASSERT_TRUE(d.SendCommand(dcXReport, nullptr, 0));
       },
       false, ssEmergencyCurrent, "Смена не может быть продолжена.\r\nБыли проведены неизвестные документы!", {"12", "12+"}},
      {"sale",
       [](TDeviceManager& d, TRegisterEmulator&) {
         TSaleItem line = RegisterLine("Сыр", 100000, 10000, 100000, 100000);
         TPayment cash = RegisterPayment(pkCash, 100000);
         ASSERT_TRUE(d.SendCommand(dcRegisterItem, &line, sizeof line));
         ASSERT_TRUE(d.SendCommand(dcRegisterPayment, &cash, sizeof cash));
       },
       false, ssEmergencyCurrent,
       "Смена не может быть продолжена.\r\nБыли проведены неизвестные документы,\r\nизменившие итог продаж!", {"12", "12+"}},
      {"Z1",
       [](TDeviceManager& d, TRegisterEmulator&) {
         // Once the Z1 is taken there is no session on the register to work in, so the senior is
         // not registered anew and the old block stays open as "12+".
         ASSERT_TRUE(d.SendCommand(dcCloseSession, header, sizeof *header));
       },
       false, ssEmergencyArchived, "Смена не может быть продолжена.\r\nПринудительно был снят Z1-отчет!", {"12+"}},
      {"Z1 and opening",
       [](TDeviceManager& d, TRegisterEmulator&) {
         // The register has an open session again, but its Z counter is ahead of the file, so it
         // is a different session and the result is the same as after a plain Z1.
         ASSERT_TRUE(d.SendCommand(dcCloseSession, header, sizeof *header));
         ASSERT_TRUE(d.SendCommand(dcOpenSession, header, sizeof *header));
       },
       false, ssEmergencyArchived, "Смена не может быть продолжена.\r\nДля смены уже снят Z1-отчет!", {"12+"}},
      {"another serial",
       [](TDeviceManager& d, TRegisterEmulator& e) {
         // The drivers are closed while the state is rewritten and opened again afterwards. The
         // counters are copied over, so the serial is what makes the unblock fail, and the session
         // stays blocked.
         d.CloseAll();
         auto s = e.State();
         TEmulatorState other;
         other.Serial = "FR12345678-B";  // the same first characters are not enough
         other.ZCounter = std::stoi(s.at("ZCounter"));
         other.DocumentCounter = std::stoi(s.at("DocumentCounter"));
         other.CheckCounter = std::stoi(s.at("CheckCounter"));
         other.SalesTotal = s.at("SalesTotal");
         other.SessionOpen = 1;
         e.WriteState(other);
         d.OpenAll();
       },
       false, ssBlocked, "", {"12+"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Restart();
    // The register may still have the session of the previous row open, or none after a Z1, so the
    // result is ignored.
    devices->SendCommand(dcCloseSession, nullptr, 0);
    for (const std::string& name : SessionFiles()) DeleteFile(history->SessionsFolder + name);
    Open();
    const std::string file = CurrentFile();
    // A failure blocks the session; the registered senior stays.
    SessionHeader.State = ssBlocked;
    row.move(*devices, *emulator);
    const TRegisterStatus r = Register();
    const bool result = ContinueBlockedSession();
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(SessionHeader.State, row.state);
    // The test blocked only the header in memory, so the copy held by the history can be compared
    // only where the unblock itself set a new state.
    if (row.state != ssBlocked) {
      EXPECT_EQ(history->Header.State, row.state) << "both copies";
    }
    std::vector<std::string> expected;
    if (*row.notice) expected.push_back(row.notice);
    // This notice comes from a function at run time, so its row has an empty text and the
    // expectation is added here.
    if (std::string(row.name) == "another serial") expected.push_back(Cp1251ToUtf8(SerialMismatchNotice()));
    EXPECT_EQ(notices.Texts(), expected);
    EXPECT_EQ(UserBlocks(file), row.blocks);
    if (row.result) {
      EXPECT_EQ(journal.Utf8(),
                (std::vector<std::string>{"B:ПРОДОЛЖЕНИЕ СМЕНЫ (№1 -- ранее заблокированной)", "E:"}));
      ExpectInStep();
      EXPECT_EQ(SessionHeader.CheckCounter, r.CheckCounter);
    } else {
      EXPECT_TRUE(journal.Pieces().empty());
    }
    if (row.state == ssEmergencyCurrent) {
      EXPECT_EQ(SessionHeader.DocumentCounter, history->Header.DocumentCounter);
    }
    history->CloseSessionFile();
  }
}

TEST_F(SessionControlTest, UnblockOnlyForABlockedSessionAndTheLoggedInSenior) {
  Open();
  // The state is checked before the user. An open session gets a notice, the two emergency states
  // are refused silently, and a session that was not opened has a notice of its own at the end.
  EXPECT_FALSE(ContinueBlockedSession());
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{"Попытка продолжить открытую смену?!"});
  notices.Clear();
  for (std::int32_t state : {ssEmergencyCurrent, ssEmergencyArchived}) {
    SessionHeader.State = state;
    EXPECT_FALSE(ContinueBlockedSession());
  }
  EXPECT_TRUE(notices.Texts().empty());

  SessionHeader.State = ssBlocked;
  const TRegisterStatus before = Register();
  // The two conditions are broken one at a time: first a cashier is registered, then the senior is
  // registered while a cashier is logged in. Either is enough to refuse without a notice and
  // without a document on the register.
  RegisteredUser = cashier;  // a cashier registered
  EXPECT_FALSE(ContinueBlockedSession());
  LogIn("3333");  // the cashier logged in
  RegisteredUser = senior;
  EXPECT_FALSE(ContinueBlockedSession());
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  EXPECT_EQ(Register().DocumentCounter, before.DocumentCounter);
  EXPECT_TRUE(notices.Texts().empty());

  LogIn("2222");
  Refuse(dcReadRegisterStatus);
  EXPECT_FALSE(ContinueBlockedSession());
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{Cp1251ToUtf8(RegisterFailureNotice())});

  SessionHeader = TSessionHeader{};
  notices.Clear();
  EXPECT_FALSE(ContinueBlockedSession());
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{"Невозможно продолжить неоткрытую смену!"});
}

TEST_F(SessionControlTest, ClockJumpsNameTheRegisteredUser) {
  Open();
  // Start values that are no valid ids, so the check fails if the call leaves either of them
  // unwritten.
  std::int32_t session = -1, user = -1;
  SessionClockJumpIds(session, user);
  EXPECT_EQ(session, 1);
  EXPECT_EQ(user, 12);
}

// The device order of every operation, by a probe that declares every code
// but the status read: nothing compares, so every step goes through.
class SessionControlProbe : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    std::string codes;
    // Builds the list of codes 1 to 39 without the status read. The session code then has no
    // counters to compare and does not stop on a mismatch.
    for (int c = 1; c < 40; ++c)
      if (c != dcReadRegisterStatus) codes += (codes.empty() ? "" : ",") + std::to_string(c);
    probe = std::make_unique<TProbeDriver>(folder, "register.so", "commands=" + codes + "\nmandatory=1\n");
    ASSERT_NE(devices->AddDevice(probe->Path()), nullptr);
    devices->OpenAll();
    // Opening the devices is logged as well; without this the first test steps would see those
    // calls as their own.
    probe->ClearLog();
  }
  // "check" for a readiness check, "code/size" for a command; the mode
  // changes of the notices are left out.
  std::vector<std::string> Calls() const {
    // Reading the calls also empties the log, so each call returns just what happened since the
    // last one. Any DataOf check has to come before it.
    std::vector<std::string> out;
    for (const std::string& line : probe->Log()) {
      if (line == "3") out.push_back("check");
      if (line.rfind("5 command=", 0) != 0 || line.rfind("5 command=23 ", 0) == 0) continue;
      // From "5 command=3 size=120 data=..." the code is cut after the ten characters of "5
      // command=", here "3", and the size runs from behind " size=" to the next space, which gives
      // "3/120".
      const auto size = line.find(" size=");
      const auto end = line.find(' ', size + 6);
      out.push_back(line.substr(10, size - 10) + "/" + line.substr(size + 6, end - size - 6));
    }
    probe->ClearLog();
    return out;
  }
  // Takes the first matching line. The space after the code keeps 3 from matching 31. An empty
  // result means the command went out without data, "none" that it was not sent.
  std::string DataOf(int code) const {
    for (const std::string& line : probe->Log())
      if (line.rfind("5 command=" + std::to_string(code) + " ", 0) == 0) {
        const auto at = line.find(" data=");
        return at == std::string::npos ? std::string() : line.substr(at + 6);
      }
    return "none";
  }
  std::unique_ptr<TProbeDriver> probe;
};

TEST_F(SessionControlProbe, DeviceOrderOfEveryOperation) {
  EXPECT_FALSE(OpenSession(TUserRecord{}));
  EXPECT_TRUE(Calls().empty()) << "kind 0: nothing sent";

  ASSERT_TRUE(OpenSession(senior));
  TUserRecord sent = senior;
  // The devices get a copy of the user with the password zeroed, while the stored user keeps the
  // full record.
  std::memset(sent.Password, 0, sizeof sent.Password);
  EXPECT_EQ(DataOf(dcRegisterCashier), Hex(&sent, sizeof sent)) << "no password to the devices";
  EXPECT_EQ(DataOf(dcOpenSession), Hex(&SessionHeader, sizeof SessionHeader));
  // The order is part of the contract: a close without data for a session left open on the
  // register, the readiness check, the opening with the header, and the senior last.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"2/0", "check", "1/192", "3/120"}));

  LogIn("3333");
  ASSERT_TRUE(RegisterCashier(cashier));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"4/120", "3/120"}));
  MorvexGate->BeginBlock("sale");
  ASSERT_TRUE(UnregisterCashier());
  // The open sale adds 37/0 after the cashier's 4/120; the plain change of user above has no such
  // command.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"4/120", "37/0"}));

  LogIn("2222");
  RegisteredUser = senior;
  SessionHeader.State = ssBlocked;
  // The register tells nothing, so its counters read all zero: documents
  // unknown to the session, which goes on as an emergency.
  EXPECT_FALSE(ContinueBlockedSession());
  EXPECT_EQ(SessionHeader.State, ssEmergencyCurrent);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"check", "3/120"}));

  RegisteredUser = cashier;
  SessionHeader.State = ssBlocked;
  EXPECT_FALSE(ContinueBlockedSession());
  EXPECT_TRUE(Calls().empty()) << "not the senior: nothing sent";

  SessionHeader.State = ssOpen;
  ASSERT_TRUE(FinishSession(senior));
  // The cashier is still registered, so he is taken off and the closing senior put on before the
  // Z1 goes out with the header.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"4/120", "3/120", "2/192"}));

  // The restart: the file is gone, so the login only stores the user.
  Restart();
  probe->ClearLog();
  EXPECT_FALSE(ResumeSession(senior));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(SessionControlProbe, AUserBlockRefusedUndoesTheRegistrationWithoutNotice) {
  ASSERT_TRUE(OpenSession(senior));
  probe->ClearLog();
  // The session file cannot be written any more.
  history->CloseSessionFile();
  // A folder that does not exist makes the write of the new block fail after the register has
  // already accepted the cashier. The second 4/120 below is the registration being taken back,
  // while the cashier stays stored in memory.
  history->FileName = folder.File("missing/s0020001.cur");
  EXPECT_FALSE(RegisterCashier(cashier));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"4/120", "3/120", "4/120"}));
  EXPECT_TRUE(notices.Texts().empty());
  EXPECT_EQ(RegisteredUser.Number, 13);
}

TEST_F(SessionControlProbe, ContinuingSendsTheFilesHeader) {
  ASSERT_TRUE(OpenSession(senior));
  Restart();
  probe->ClearLog();
  ASSERT_TRUE(ResumeSession(senior));
  // Compared with the header held by the history after the resume, so the register is told to
  // continue the session from the file. No opening command appears in the order below.
  EXPECT_EQ(DataOf(dcContinueSession), Hex(&history->Header, sizeof history->Header));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"31/192", "3/120"}));
}

// The senior menu and the cashier screen.
class SessionScreens : public SessionFixture {};

TEST_F(SessionScreens, SeniorMenuButtonsByState) {
  struct Row {
    std::int32_t state;
    bool unfinished;
    const char* caption;
    std::vector<int> enabled;
  };
  const std::vector<Row> rows{
      {ssClosed, false, "Новая смена", {1, 10}},
      {ssOpen, true, "Отменить чек", {1, 10}},
      {ssOpen, false, "Завершить смену (Z1-отчет)", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {ssBlocked, false, "Разблокировать", {1, 8, 10}},
      {ssEmergencyCurrent, false, "Закрыть", {1, 8, 9, 10}},
      {ssEmergencyArchived, false, "Закрыть", {1, 8, 10}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption);
    const TSeniorMenuButtons b = SeniorMenuButtons(row.state, row.unfinished);
    EXPECT_EQ(Cp1251ToUtf8(b.Button1Caption), row.caption);
    // The expected mask is put together from button numbers and compared whole, so a button
    // enabled by mistake fails the row just like a missing one.
    std::uint16_t set = 0;
    for (int i : row.enabled) set |= SeniorButtonBit(i);
    EXPECT_EQ(b.Enabled, set);
  }
  // An unfinished check matters in an open session; with the session closed the flag makes no
  // difference to the buttons.
  EXPECT_EQ(SeniorMenuButtons(ssClosed, true).Enabled, SeniorMenuButtons(ssClosed, false).Enabled);
}

TEST_F(SessionScreens, RefreshFillsTheStatusFromTheHeader) {
  SessionHeader.DeskNumber = 2;
  SessionHeader.SessionNumber = 17;
  SessionHeader.ZCounter = 41;
  SessionHeader.DocumentCounter = 305;
  SessionHeader.State = ssBlocked;
  PutRegisterSerial(SessionHeader.RegisterSerial, "1234567890ABCDEF");
  // Totals are in ten-thousandths: 12345678 is 1234.5678 and shows as 1234.57, padded on the left
  // to nine characters. The cash label adds up neighbouring totals: 1000000 and 5000 give 100.50.
  SessionHeader.Totals[tiSales] = 12345678;
  SessionHeader.Totals[tiReturn] = 500000;
  SessionHeader.Totals[tiAnnul] = 333300;
  SessionHeader.Totals[tiCash] = 1000000;
  SessionHeader.Totals[tiCash + 1] = 5000;
  MenuOperation = moCashOut;
  ShowSeniorMenu();
  EXPECT_TRUE(menu.Shown);
  EXPECT_EQ(menu.Caption, "Старший кассир старший кассирВВЕДИТЕ СУММУ ВЫПЛАТЫ ИЗ КАССЫ");
  const std::map<TSeniorLabel, std::string> expected{
      {TSeniorLabel::Label2, "2"},           {TSeniorLabel::Label4, "17"},
      {TSeniorLabel::Label6, "заблокирована"}, {TSeniorLabel::Label8, "  1234.57"},
      {TSeniorLabel::Label10, "    50.00"},  {TSeniorLabel::Label12, "    33.33"},
      {TSeniorLabel::Label14, "   100.50"},  {TSeniorLabel::Label16, "1234567890ABCDEF"},
      {TSeniorLabel::Label19, "41"},         {TSeniorLabel::Label20, "305"},
  };
  EXPECT_EQ(menu.Labels, expected);
  EXPECT_TRUE(menu.BrowseHidden);
  EXPECT_EQ(menu.Prompt, " ");
  EXPECT_EQ(menu.Button1, "Разблокировать");
  // An operation without a prompt, so the refresh must drop the text that was joined to the user's
  // name in the caption before.
  MenuOperation = 9;
  RefreshSeniorMenu();
  EXPECT_EQ(menu.Caption, "Старший кассир старший кассир");
}

TEST_F(SessionScreens, CashierFormCaptionPromptAndScreens) {
  LogIn("3333");
  SessionHeader.DeskNumber = 2;
  SessionHeader.SessionNumber = 17;
  ShowCashierForm();
  EXPECT_EQ(screen.Labels[TCashierLabel::Label7], "система готова к работе...");
  // The caption pads the desk to two digits and the session to five, so 2 and 17 read 02 and
  // 00017. The start screen has to be hidden before the form is shown.
  EXPECT_EQ(screen.Calls, (std::vector<std::string>{"start hidden", "show Касса 02 смена 00017   кассир кассир"}));
}

TEST(OperationPromptsTest, ByOperation) {
  EXPECT_EQ(OperationPrompt(moView), "");
  EXPECT_EQ(Cp1251ToUtf8(OperationPrompt(moCashIn)), "ВВЕДИТЕ СУММУ ДЛЯ ВНЕСЕНИЯ В КАССУ");
  EXPECT_EQ(Cp1251ToUtf8(OperationPrompt(moAnnulPurchase)), "Чек аннулирования");
  EXPECT_EQ(Cp1251ToUtf8(OperationPrompt(moAnnulCheck)), "Чек аннулирования");
  EXPECT_EQ(Cp1251ToUtf8(OperationPrompt(moReturn)), "Возврат товара");
  // Numbers on either side of the known operations give an empty prompt, the same as plain
  // viewing.
  EXPECT_EQ(OperationPrompt(-1), "");
  EXPECT_EQ(OperationPrompt(6), "");
}

}  // namespace
