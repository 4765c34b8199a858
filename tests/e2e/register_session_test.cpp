// A session worked end to end through the device manager, the emulated fiscal
// register and the desk's session file: the register's counters and the
// file's header agree at every step and across restarts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/text.h"
#include "sessions/history_manager.h"
#include "sessions/reconcile.h"
#include "sessions/session_state.h"
#include "station/device_manager.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/user_manager.h"
#include "tests/support/fake_command_window.h"
#include "tests/support/message_recorder.h"
#include "tests/support/notice_recorder.h"
#include "tests/support/register_emulator.h"
#include "tests/support/temp_folder.h"

namespace {

// Prices and quantities are integers scaled by 10000, so their product carries the scale twice and
// is divided once: 600000 * 15000 / 10000 = 900000, which is 90.00. Multiplying first keeps the
// fraction of the quantity.
TSaleItem Line(Currency price, Currency quantity) {
  return RegisterLine("Молоко", price, quantity, price * quantity / kCurrencyScale, price * quantity / kCurrencyScale);
}

TPayment Pay(std::int32_t kind, Currency amount) { return RegisterPayment(kind, amount); }

// Keeps two independent records of one session, the emulated register's counters and the history
// file, with the global SessionHeader as the working copy passed between them. A test calls
// OpenSession, then RegisterCashier, and only then sells; each step tells the register first and
// the file second, and most end by reconciling the two.
class RegisterSession : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings = StationSettings;
    StationSettings.DeskNumber = 1;
    users = std::make_unique<TUserManager>(folder.Path());
    cashier.Tag = kUserRecordTag;
    cashier.Sources = 1;
    cashier.Kind = ukCashier;
    cashier.Number = 7;
    PutField(cashier.Name, Cp("Иванова"));
    PutField(cashier.Password, "4242");
    users->AddUser(cashier);
    ASSERT_TRUE(users->Login(0, "4242", 4));
    UserManager = users.get();
    Start();
  }
  void TearDown() override {
    Stop();
    UserManager = nullptr;
    StationSettings = savedSettings;
    SessionHeader = TSessionHeader{};
  }

  // The station's start: the devices installed from their settings and opened.
  void Start() {
    // The emulator installs its device in the manager, so it is made after the manager and before
    // OpenAll. The header is zeroed at the end, so after a restart its values can only come from
    // the session file.
    devices = std::make_unique<TDeviceManager>(&TFakeCommandWindow::Send);
    DeviceManager = devices.get();
    emulator = std::make_unique<TRegisterEmulator>(*devices, folder);
    if (adjust) adjust(emulator->Settings());
    devices->OpenAll();
    ASSERT_TRUE(emulator->Device->Opened);
    history = std::make_unique<THistoryManager>(folder.Path());
    HistoryManager = history.get();
    SessionHeader = TSessionHeader{};
  }
  void Stop() {
    // The global pointers are cleared before their objects are destroyed, and the emulator goes
    // before the manager it was built on. The folder is left alone, which is what makes Stop
    // followed by Start a restart on the same files.
    HistoryManager = nullptr;
    history.reset();
    DeviceManager = nullptr;
    emulator.reset();
    devices.reset();
  }

  template <typename T>
  bool Send(std::uint8_t code, const T& record) {
    // The record travels as raw bytes with its own size, so T must be a plain structure, not a
    // pointer or a type owning memory.
    return devices->SendCommand(code, &record, sizeof record);
  }
  TRegisterStatus ReadRegister() {
    TRegisterStatus s{};
    // This command works in the opposite direction: the answer is written into s through the
    // pointer that Send passes on, although Send takes the record as const.
    EXPECT_TRUE(Send(dcReadRegisterStatus, s));
    return s;
  }

  void OpenSession() {
    // The answer is ignored because there may be no session to close. The status is read
    // afterwards, so that the new header starts from the counters the register really has.
    devices->SendCommand(dcCloseSession, nullptr, 0);
    const TRegisterStatus status = ReadRegister();
    ASSERT_TRUE(history->OpenNewSession(1, status));
    SessionHeader = history->Header;
    ASSERT_TRUE(Send(dcOpenSession, SessionHeader));
  }
  void RegisterCashier() {
    ASSERT_TRUE(Send(dcRegisterCashier, cashier));
    ASSERT_TRUE(history->StartUserBlock(cashier));
    // Without the tolerance any difference blocks the session, so this also proves that the
    // opening left both sides equal.
    bool tolerance = false;
    ASSERT_TRUE(ReconcileWithRegister(SessionHeader, kTotalsReconcileMask, tolerance));
  }
  // One sale check of the given lines paid in cash; the closing's reconciliation result.
  bool Sell(Currency price, Currency quantity, Currency cash) {
    // The check's source holds pointers to these two locals, so they must live until
    // AppendSaleCheck returns. The balance is the change: 1000000 paid for 900000 leaves 100000.
    const TSaleItem item = Line(price, quantity);
    const TPayment payment = Pay(pkCash, cash);
    EXPECT_TRUE(Send(dcRegisterItem, item));
    EXPECT_TRUE(Send(dcRegisterPayment, payment));
    TSaleDocumentSource check;
    check.Due = item.Sum;
    check.Balance = cash - item.Sum;
    check.Closed = true;
    check.Items = {&item};
    check.Payments = {&payment};
    EXPECT_TRUE(history->AppendSaleCheck(SessionHeader, check));
    // Only a check's closing allows the tolerance. The check is already in the file at this point,
    // so a failed comparison does not take it back.
    bool tolerance = true;
    return ReconcileWithRegister(SessionHeader, kCheckReconcileMask, tolerance);
  }
  void CashIn(Currency amount) {
    TCashRecord cash{};
    cash.Tag = kCashRecordTag;
    cash.Kind = pkCash;
    cash.Amount = amount;
    cash.Time = Now();
    // The register's answer becomes part of the record, so the command has to be sent before the
    // record is appended.
    cash.Accepted = Send(dcCashIn, cash) ? 1 : 0;
    ASSERT_EQ(cash.Accepted, 1);
    ASSERT_TRUE(history->AppendCashIn(SessionHeader, cash));
    bool tolerance = false;
    ASSERT_TRUE(ReconcileWithRegister(SessionHeader, kTotalsReconcileMask, tolerance));
  }
  void XReport() {
    ASSERT_TRUE(devices->SendCommand(dcXReport, nullptr, 0));
    // The report is a document for the register too; the marker makes the header count it, or the
    // document counters would drift apart by one.
    ASSERT_TRUE(history->AppendMarker(SessionHeader));
  }
  // The register and the session header agree on every counter.
  void ExpectInStep() {
    const TRegisterStatus r = ReadRegister();
    EXPECT_EQ(SessionHeader.ZCounter, r.ZCounter);
    EXPECT_EQ(SessionHeader.DocumentCounter, r.DocumentCounter);
    EXPECT_EQ(SessionHeader.CheckCounter, r.CheckCounter);
    EXPECT_EQ(SessionHeader.Totals[tiSales], r.SalesTotal);
    // Comparing all bytes also catches a field changed in the global header but not in the
    // history's own copy, or the reverse.
    EXPECT_EQ(std::memcmp(&SessionHeader, &history->Header, sizeof SessionHeader), 0);
  }
  TSessionHeader FileHeader(const std::string& name) const {
    TSessionHeader h{};
    const std::string bytes = folder.Read("SESSIONS/" + name);
    EXPECT_GE(bytes.size(), sizeof h);
    // A file shorter than a header fails the expectation above and yields a zeroed header instead
    // of reading past the data.
    if (bytes.size() >= sizeof h) std::memcpy(&h, bytes.data(), sizeof h);
    return h;
  }

  TTempFolder folder;
  TFakeCommandWindow window;
  TMessageRecorder messages;
  TNoticeRecorder notices;
  TStationSettings savedSettings{};
  TUserRecord cashier{};
  std::unique_ptr<TUserManager> users;
  std::unique_ptr<TDeviceManager> devices;
  std::unique_ptr<TRegisterEmulator> emulator;
  std::unique_ptr<THistoryManager> history;
  void (*adjust)(TFiscalRegisterSettings&) = nullptr;
};

TEST_F(RegisterSession, OpenSellReconcileRestartAndCloseStayInStep) {
  OpenSession();
  EXPECT_TRUE(folder.Exists("SESSIONS/s0010001.cur"));
  RegisterCashier();
  ExpectInStep();

  ASSERT_TRUE(Sell(600000, 15000, 1000000));  // 1.5 x 60.00 = 90.00, 100.00 cash
  // 25.00 x 2 = 50.00, which with the first check's 90.00 gives the 1400000 expected below. The
  // cash total grows by the same amount, not by the 150.00 handed over, since the change goes
  // back.
  ASSERT_TRUE(Sell(250000, 20000, 500000));
  CashIn(2000000);
  XReport();
  ExpectInStep();
  EXPECT_EQ(SessionHeader.Totals[tiSales], 1400000);
  EXPECT_EQ(SessionHeader.Totals[tiCash], 1400000 + 2000000);
  EXPECT_EQ(SessionHeader.CheckCounter, 2);
  EXPECT_EQ(SessionHeader.DocumentCounter, 5);  // opening, two checks, cash in, X report
  const TSessionHeader inFile = FileHeader("s0010001.cur");
  EXPECT_EQ(std::memcmp(&inFile, &SessionHeader, sizeof SessionHeader), 0);

  // The station stops and starts again: the register and the file find each other.
  Stop();
  Start();
  const TRegisterStatus status = ReadRegister();
  // The register's status is handed over for comparison with the unfinished file; a disagreement
  // would show up as a recorded request.
  ASSERT_TRUE(history->OpenCurrentSession(1, status));
  EXPECT_TRUE(messages.Requests().empty()) << "nothing to ask: they agree";
  SessionHeader = history->Header;
  EXPECT_EQ(SessionHeader.State, ssOpen);
  ASSERT_TRUE(Send(dcContinueSession, SessionHeader));
  RegisterCashier();
  ASSERT_TRUE(Sell(100000, 10000, 100000));
  ExpectInStep();

  // The Z report, then the file's final state and name.
  const TRegisterStatus beforeZ = ReadRegister();
  // The counters are read before this command because the Z report resets the sales total and adds
  // a document of its own.
  ASSERT_TRUE(Send(dcCloseSession, SessionHeader));
  ASSERT_TRUE(history->CloseSession(SessionHeader));
  EXPECT_EQ(SessionHeader.State, ssClosed);
  EXPECT_FALSE(folder.Exists("SESSIONS/s0010001.cur"));
  const TSessionHeader closed = FileHeader("s0010001.dat");
  // The file keeps the open state although the header in memory says closed; the finished session
  // is told by its .dat name.
  EXPECT_EQ(closed.State, ssOpen);
  EXPECT_EQ(closed.DocumentCounter, beforeZ.DocumentCounter);
  EXPECT_EQ(closed.CheckCounter, beforeZ.CheckCounter);
  EXPECT_EQ(closed.Totals[tiSales], beforeZ.SalesTotal);
  EXPECT_EQ(closed.ZCounter, beforeZ.ZCounter);
  EXPECT_EQ(emulator->Counter("ZCounter"), 1);
  EXPECT_EQ(emulator->Counter("DocumentCounter"), beforeZ.DocumentCounter + 1);
  EXPECT_EQ(emulator->State().at("SalesTotal"), "0.0000");

  // The next session starts from the register's counters after the Z report.
  OpenSession();
  EXPECT_EQ(history->Header.SessionNumber, 2);
  EXPECT_EQ(history->Header.ZCounter, 1);
  // OpenSession sent a second close to a register already closed, and it added neither a document
  // nor a Z report.
  EXPECT_EQ(history->Header.OpenDocumentCounter, beforeZ.DocumentCounter + 1);
  EXPECT_EQ(history->Header.Totals[tiSales], 0);
  RegisterCashier();
  ExpectInStep();
  EXPECT_TRUE(notices.Texts().empty());
}

TEST_F(RegisterSession, RegisterOneKopeckLowPassesOnlyTheClosingOnTheTolerance) {
  OpenSession();
  RegisterCashier();
  ASSERT_TRUE(Sell(600000, 10000, 600000));
  // From now on the register's sales total reads one kopeck below the station's.
  devices->CloseAll();
  // The setting is changed while the devices are closed, so the register works with it from the
  // next opening.
  emulator->Settings().SalesTotalShort = 1;
  devices->OpenAll();
  ASSERT_TRUE(Sell(100000, 10000, 100000)) << "the closing asks for the tolerance";
  EXPECT_EQ(SessionHeader.Totals[tiSales], 700000) << "the station keeps its own total";
  EXPECT_EQ(SessionHeader.State, ssOpen);
  bool tolerance = false;
  // The same difference that the sale has just passed now blocks the session, because this
  // comparison is made without the tolerance.
  EXPECT_FALSE(ReconcileWithRegister(SessionHeader, kTotalsReconcileMask, tolerance));
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  EXPECT_EQ(notices.Texts().size(), 1u);
}

TEST_F(RegisterSession, BlockedSessionStaysBlockedToTheClose) {
  OpenSession();
  RegisterCashier();
  ASSERT_TRUE(Sell(600000, 10000, 600000));
  // The register now answers every comparison with a differing document counter.
  devices->CloseAll();
  emulator->Settings().MismatchBits = rmDocumentCounter;
  devices->OpenAll();
  // Sell allows the tolerance, yet a differing document counter is not covered by it.
  EXPECT_FALSE(Sell(100000, 10000, 100000));
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  ASSERT_EQ(notices.Texts().size(), 1u);

  // Later documents keep the block and bring it into the file.
  XReport();
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  // The check was written before the comparison failed, so it is the X report's marker that
  // carries the blocked state into the file.
  EXPECT_EQ(FileHeader("s0010001.cur").State, ssBlocked);

  ASSERT_TRUE(Send(dcCloseSession, SessionHeader));
  ASSERT_TRUE(history->CloseSession(SessionHeader));
  // A blocked session is closed under the .bad name instead of .dat, and its file keeps the
  // blocked state.
  EXPECT_EQ(FileHeader("s0010001.bad").State, ssBlocked);
}

}  // namespace
