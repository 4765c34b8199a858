// Session control with a sale document in work: the check the register
// completed while its closing was cut off, the document left paying when a
// Z1 report was forced on the register, and the senior menu and cashier
// prompt by the document's state.
#include <gtest/gtest.h>

#include "platform/pos_driver.h"
#include "sessions/long_check.h"
#include "sessions/sale_check.h"
#include "sessions/session_report.h"
#include "tests/control/session_fixture.h"

namespace {

// Puts a sale into the moments where a session gets stuck and checks what the senior's
// continuation makes of it. SellWithCashier opens the sale, payments move it on, a refused command
// or a Z1 sent past the station parts it from the register, and SeniorTakesOver changes the user.
// ContinueBlockedSession is then judged by session state, notices, journal and session file.
// SessionHeader, CurrentLongCheck and RegisteredUser are globals shared by these steps, so their
// order counts. The last test sets the document state by hand and looks just at the menu and the
// cashier screen.
TSaleItem Goods(std::int64_t code, Currency price, Currency quantity) {
  TSaleItem it{};
  it.Tag = kSaleItemTag;
  it.Code = code;
  PutPadded(it.Name, "MILK");
  it.Price = price;
  it.Quantity = quantity;
  // Price and quantity both carry the scale, so one division takes the surplus out: 500000 * 20000
  // / 10000 = 1000000, which is 2 x 50.00 = 100.00.
  it.Sum = price * quantity / kCurrencyScale;
  it.Department = 1;
  return it;
}

TPayment Paid(std::int32_t kind, Currency amount) {
  TPayment p{};
  p.Tag = kPaymentTag;
  p.Kind = kind;
  p.Amount = amount;
  return p;
}

// Reads the file with a manager of its own, so the desk's history manager is not disturbed. A file
// that can't be opened counts as 0 documents.
std::size_t DocumentCount(const std::string& path) {
  TSessionManager reader;
  if (!reader.OpenSessionFile(path)) return 0;
  std::size_t n = 0;
  reader.ScanUserBlocks(
      [](TSessionManager& m, void* a) {
        // The outer argument is handed on to the inner scan, so one counter runs through the
        // documents of all user blocks.
        m.ScanDocuments(
            [](TSessionManager&, void* b) {
              ++*static_cast<std::size_t*>(b);
              return false;
            },
            a);
        return false;
      },
      &n);
  return n;
}

class SessionDocumentTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    UseEmulator();
  }
  void TearDown() override {
    // The document is a global and outlives the fixture object; freed here, it can't reach the
    // next test.
    FreeLongCheck(CurrentLongCheck);
    SessionFixture::TearDown();
  }
  // The session opened by the senior, the cashier registered, a document of
  // 2 x 50.00 open.
  void SellWithCashier() {
    ASSERT_TRUE(OpenSession(senior));
    LogIn("3333");
    ASSERT_TRUE(RegisterCashier(*users->CurrentUser()));
    MorvexGate->BeginBlock(Cp("ПРОДАЖА"));
    ASSERT_TRUE(OpenLongCheck(SessionHeader, CurrentLongCheck));
    ASSERT_TRUE(AddItemToLongCheck(CurrentLongCheck, Goods(4600000000017, 500000, 20000), false));
  }
  // The cashier leaves the blocked session, the senior logs in.
  void SeniorTakesOver() {
    // The cashier must leave first: RegisteredUser is still #13, and ResumeSession puts the
    // senior, #12, in that place.
    UnregisterCashier();
    LogIn("2222");
    ASSERT_TRUE(ResumeSession(*users->CurrentUser()));
    ASSERT_EQ(RegisteredUser.Number, 12);
    // Cleared last, so that later checks see just what the continuation itself says and journals.
    notices.Clear();
    journal.Clear();
  }
};

TEST_F(SessionDocumentTest, TheCheckTheRegisterCompletedIsTakenIntoTheSessionAtTheUnblock) {
  SellWithCashier();
  ASSERT_TRUE(AddLongCheckPayment(CurrentLongCheck, Paid(pkCash, 1000000)));
  // The register completes the check; its answer to the comparison is lost.
  Refuse(dcReadRegisterStatus);
  // Counted before the closing, to show first that the cut-off closing writes no document and
  // later that the continuation adds exactly one.
  const std::size_t documents = DocumentCount(history->FileName);
  EXPECT_FALSE(FinishLongCheck(SessionHeader, CurrentLongCheck));
  ASSERT_EQ(SessionHeader.State, ssBlocked);
  ASSERT_EQ(CurrentLongCheck->State, lcClosing);
  ASSERT_NE(CurrentLongCheck->ActiveCheck, nullptr);
  EXPECT_EQ(DocumentCount(history->FileName), documents);
  // The refusal was for one time and is used up, so this read succeeds. It shows the sale already
  // in the register at 100.00, and its check counter serves below as proof that no second check is
  // printed.
  const TRegisterStatus r = Register();
  EXPECT_EQ(r.SalesTotal, 1000000);

  SeniorTakesOver();
  ASSERT_TRUE(ContinueBlockedSession());
  EXPECT_EQ(SessionHeader.State, ssOpen);
  EXPECT_TRUE(notices.Texts().empty());
  ExpectInStep();
  EXPECT_EQ(SessionHeader.CheckCounter, r.CheckCounter);
  EXPECT_EQ(DocumentCount(history->FileName), documents + 1);
  EXPECT_EQ(CurrentLongCheck->ActiveCheck, nullptr) << "no further check";
  // The senior's opening block, the cashier's block, and the senior's new block, still open.
  EXPECT_EQ(UserBlocks(history->FileName), (std::vector<std::string>{"12", "13", "12+"}));
  EXPECT_EQ(journal.Utf8().back(), "E:");
  EXPECT_EQ(journal.Utf8()[journal.Utf8().size() - 2], "B:ПРОДОЛЖЕНИЕ СМЕНЫ (№1 -- ранее заблокированной)");

  // The printed check is in the report.
  ASSERT_TRUE(WriteSessionReport(HistoryManager, nullptr, true));
  std::vector<TFolderEntry> reports;
  ASSERT_TRUE(ListFolder(folder.File("reports/otchet"), reports));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(folder.Read("reports/otchet/" + reports[0].Name).find("4600000000017"), std::string::npos);
}

TEST_F(SessionDocumentTest, AnotherTotalThanTheClosingChecksIsUnknownDocuments) {
  SellWithCashier();
  ASSERT_TRUE(AddLongCheckPayment(CurrentLongCheck, Paid(pkCash, 1000000)));
  Refuse(dcReadRegisterStatus);
  EXPECT_FALSE(FinishLongCheck(SessionHeader, CurrentLongCheck));
  // One more sale the station never saw.
  TSaleItem line = RegisterLine("Сыр", 100000, 10000, 100000, 100000);
  TPayment cash = RegisterPayment(pkCash, 100000);
  // A further 10.00 goes straight to the register, item before payment. Its sales total now
  // differs from what the closing check's 100.00 accounts for.
  ASSERT_TRUE(devices->SendCommand(dcRegisterItem, &line, sizeof line));
  ASSERT_TRUE(devices->SendCommand(dcRegisterPayment, &cash, sizeof cash));
  SeniorTakesOver();
  EXPECT_FALSE(ContinueBlockedSession());
  EXPECT_EQ(SessionHeader.State, ssEmergencyCurrent);
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{
                                 "Смена не может быть продолжена.\r\nБыли проведены неизвестные документы,\r\nизменившие итог продаж!"});
}

TEST_F(SessionDocumentTest, AForcedZ1RefundsTheCardPaymentAndDropsTheDocument) {
  // A card terminal beside the register.
  TProbeDriver terminal(folder, "terminal.so", "commands=20,24\nmandatory=1\n");
  ASSERT_NE(devices->AddDevice(terminal.Path()), nullptr);
  // SetUp has opened the devices before the terminal was added, so they are opened once more for
  // it.
  devices->OpenAll();
  SellWithCashier();
  TPayment card = Paid(pkCard, 300000);
  ASSERT_TRUE(AddLongCheckPayment(CurrentLongCheck, card));
  // 30.00 by card and 20.00 in cash cover 50.00 of the 100.00 due, which keeps the document in
  // lcPaying.
  ASSERT_TRUE(AddLongCheckPayment(CurrentLongCheck, Paid(pkCash, 200000)));
  ASSERT_EQ(CurrentLongCheck->State, lcPaying);
  SessionHeader.State = ssBlocked;
  // The Z1 is sent to the register directly and not through FinishSession, so the station learns
  // of it only when the senior continues.
  ASSERT_TRUE(devices->SendCommand(dcCloseSession, &SessionHeader, sizeof SessionHeader));
  SeniorTakesOver();
  terminal.ClearLog();
  EXPECT_FALSE(ContinueBlockedSession());
  EXPECT_EQ(SessionHeader.State, ssEmergencyArchived);
  EXPECT_EQ(history->Header.State, ssEmergencyArchived);
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{"Смена не может быть продолжена.\r\nПринудительно был снят Z1-отчет!"});
  std::vector<std::string> refunds;
  for (const std::string& l : terminal.Log())
    if (l.rfind("5 command=24 ", 0) == 0) refunds.push_back(l);
  // The log was cleared before the continuation and is filtered by the start of the line, so one
  // entry means one refund; the cash payment sends the terminal none.
  ASSERT_EQ(refunds.size(), 1u) << "the card payment only";
  EXPECT_NE(refunds[0].find("size=192"), std::string::npos);
  // The session can't go on, yet the document is emptied: state, amounts and payments are all back
  // at nothing.
  EXPECT_EQ(CurrentLongCheck->State, lcNone);
  EXPECT_EQ(CurrentLongCheck->Due, 0);
  EXPECT_EQ(CurrentLongCheck->Balance, 0);
  EXPECT_TRUE(CurrentLongCheck->Payments.empty());
}

TEST_F(SessionDocumentTest, SeniorMenuAndCashierPromptByTheDocument) {
  ResetLongCheck(CurrentLongCheck);
  SessionHeader.State = ssOpen;
  struct Row {
    std::int32_t state;
    const char* button1;
    bool ready;
  };
  // The first button offers to cancel the check from lcOpen to lcClosing and to end the session
  // otherwise. The prompt is stricter: the last three states share the button of lcNone but leave
  // the cashier without Label7.
  const std::vector<Row> rows{
      {lcNone, "Завершить смену (Z1-отчет)", true},   {lcOpen, "Отменить чек", false},
      {lcPaying, "Отменить чек", false},              {lcClosing, "Отменить чек", false},
      {lcRegistered, "Завершить смену (Z1-отчет)", false}, {lcFinished, "Завершить смену (Z1-отчет)", false},
      {lcCancelled, "Завершить смену (Z1-отчет)", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.state);
    CurrentLongCheck->State = row.state;
    RefreshSeniorMenu();
    EXPECT_EQ(menu.Button1, row.button1);
    // The fake keeps labels until told otherwise. Without this the Label7 written for lcNone would
    // still be counted in the rows after it.
    screen.Labels.clear();
    ShowCashierForm();
    EXPECT_EQ(screen.Labels.count(TCashierLabel::Label7) == 1, row.ready);
  }
}

}  // namespace
