/*
 * Drives the fiscal register driver through the device manager and checks three views of the
 * result: the status record it answers with, its state file and its printed tape. The fixture
 * attaches the register before a test body starts, so a test first adjusts the settings or the
 * state file, then opens, then sends commands. Documents build up from item lines and are counted
 * when payments reach their total or when they are cancelled. Amounts and quantities are in
 * ten-thousandths, so 950000 is 95.00 and a quantity of 10000 is one piece.
 */
#include "drivers/fiscal_register/fiscal_register.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/text.h"
#include "sessions/register_status.h"
#include "sessions/sale_records.h"
#include "sessions/session_records.h"
#include "station/user_record.h"
#include "tests/support/device_fixture.h"
#include "tests/support/register_emulator.h"

namespace {

// The last two amounts are the line's sum before and after its discount: 600000 and 570000 are
// 60.00 reduced to 57.00.
TSaleItem Line(const char* name, Currency price, Currency quantity, Currency sum, Currency discounted) {
  return RegisterLine(name, price, quantity, sum, discounted);
}

TPayment Pay(std::int32_t kind, Currency amount) { return RegisterPayment(kind, amount); }

// The braces zero the remaining fields; the tag marks which kind of record this is.
TCashRecord Cash(Currency amount) {
  TCashRecord c{};
  c.Tag = kCashRecordTag;
  c.Kind = pkCash;
  c.Amount = amount;
  return c;
}

class FiscalRegisterTest : public DeviceFixture {
 protected:
  // A failed ASSERT here returns from this helper only, and the calling test goes on.
  void Open() {
    manager_->OpenAll();
    ASSERT_TRUE(emulator.Device->Opened);
  }
  // For commands without a record, and for data whose size the caller gives, such as the slip's
  // array of lines.
  bool Send(std::uint8_t code, const void* data = nullptr, std::int32_t size = 0) {
    return manager_->SendCommand(code, data, size);
  }
  // Pass the record itself, not its address: a pointer would match this overload and its own bytes
  // would be sent. A status read writes its answer back into the record, so that one must be a
  // variable the caller can read afterwards.
  template <typename T>
  bool Send(std::uint8_t code, const T& record) {
    return manager_->SendCommand(code, &record, sizeof record);
  }
  // The register's values by a plain read.
  TRegisterStatus Read() {
    // A zeroed record carries no station values, so nothing is compared and Mismatch stays 0.
    TRegisterStatus s{};
    EXPECT_TRUE(Send(dcReadRegisterStatus, s));
    return s;
  }
  // Expects absolute values, not changes, so each call must count the documents since the state
  // file began. The total is in ten-thousandths.
  void ExpectCounters(std::int32_t z, std::int32_t documents, std::int32_t checks, Currency total) {
    const TRegisterStatus s = Read();
    EXPECT_EQ(s.Mismatch, 0u);
    EXPECT_EQ(s.ZCounter, z);
    EXPECT_EQ(s.DocumentCounter, documents);
    EXPECT_EQ(s.CheckCounter, checks);
    EXPECT_EQ(s.SalesTotal, total);
  }
  // A sale check of 60.00 + 40.00 less 5.00, paid 50.00 by card and 100.00 cash.
  void SellOneCheck() {
    // The lines' discounted sums already hold their shares of the discount, 3.00 and 2.00: 57.00 +
    // 38.00 = 95.00, the same as 100.00 less the 5.00 sent below.
    ASSERT_TRUE(Send(dcRegisterItem, Line("Молоко", 600000, 10000, 600000, 570000)));
    ASSERT_TRUE(Send(dcRegisterItem, Line("Хлеб", 200000, 20000, 400000, 380000)));
    const Currency discount = 50000;
    ASSERT_TRUE(Send(dcRegisterDiscount, discount));
    ASSERT_TRUE(Send(dcRegisterPayment, Pay(pkCard, 500000)));
    // This payment completes the check: 50.00 + 100.00 against 95.00 leaves 55.00 change.
    ASSERT_TRUE(Send(dcRegisterPayment, Pay(pkCash, 1000000)));
  }

  // Initialized while the fixture is constructed, before SetUp runs, so manager_ and folder_ must
  // be ready once the base is built.
  TRegisterEmulator emulator{*manager_, folder_};
  TSessionHeader header{};
  TUserRecord cashier{};
};

TEST_F(FiscalRegisterTest, LoadsAsAMandatoryRegisterWithItsCommands) {
  TDevice* d = emulator.Device;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->DeviceName(), "FiscalRegister");
  EXPECT_NE(d->Mandatory, 0u);
  EXPECT_EQ(d->SettingsSize, sizeof(TFiscalRegisterSettings));
  // Codes in neither list, such as 10 and 14, are not checked.
  for (int c : {1, 2, 3, 4, 9, 11, 13, 15, 17, 18, 22, 25, 26, 27, 28, 29, 30, 31, 36}) EXPECT_TRUE(d->Handles(c)) << c;
  for (int c : {5, 6, 7, 8, 12, 20, 21, 23, 24, 32, 33, 34, 35, 37}) EXPECT_FALSE(d->Handles(c)) << c;
  // Asks the driver's function for the defaults, because the emulator has put paths of its own
  // into the loaded device's block.
  const TFiscalRegisterSettings defaults = DefaultFiscalRegisterSettings();
  EXPECT_EQ(defaults.Version, 1u);
  EXPECT_EQ(GetField(defaults.StatePath), "fiscal_register.state");
  EXPECT_EQ(GetField(defaults.TapePath), "fiscal_tape.txt");
  EXPECT_EQ(defaults.RefuseCommand, 0);
  EXPECT_EQ(defaults.MismatchBits, 0u);
  EXPECT_EQ(defaults.RefuseAfter, 0u);
  EXPECT_EQ(defaults.SalesTotalSkew, 0);
}

TEST_F(FiscalRegisterTest, NewRegisterStartsItsStateFileWithTheSerialOfItsSettings) {
  // Has to precede Open, since the serial goes into the state file when the register starts it.
  PutField(emulator.Settings().Serial, "FR-2024-77");
  Open();
  EXPECT_EQ(emulator.State().at("Serial"), "FR-2024-77");
  ExpectCounters(0, 0, 0, 0);
  EXPECT_EQ(GetField(Read().Serial), "FR-2024-77");
  EXPECT_FALSE(Send(dcCashIn, Cash(10000))) << "no session is open";
}

TEST_F(FiscalRegisterTest, CountersFollowTheRegistersRules) {
  Open();
  PutField(cashier.Name, Cp("Иванова"));
  cashier.Tag = kUserRecordTag;

  EXPECT_TRUE(Send(dcCloseSession)) << "the close without data does nothing";
  ExpectCounters(0, 0, 0, 0);
  ASSERT_TRUE(Send(dcOpenSession, header));
  // Opening the session takes document number 1.
  ExpectCounters(0, 1, 0, 0);
  EXPECT_FALSE(Send(dcOpenSession, header)) << "a session is open already";
  ASSERT_TRUE(Send(dcRegisterCashier, cashier));
  ExpectCounters(0, 1, 0, 0);

  SellOneCheck();
  // The finished sale takes one document number and one check number and adds 95.00 to the total.
  ExpectCounters(0, 2, 1, 950000);

  // A cancelled sale check keeps its document and check numbers; a
  // cancelled return only its document number; with nothing begun the
  // cancel is refused.
  ASSERT_TRUE(Send(dcRegisterItem, Line("Сыр", 300000, 10000, 300000, 300000)));
  // A check that has merely begun has no number yet; numbers are taken at its completion or
  // cancellation.
  ExpectCounters(0, 2, 1, 950000);
  ASSERT_TRUE(Send(dcCancelCheck));
  ExpectCounters(0, 3, 2, 950000);
  EXPECT_FALSE(Send(dcCancelCheck)) << "nothing begun, nothing cancelled";
  ASSERT_TRUE(Send(dcRegisterReturnItem, Line("Хлеб", 200000, 10000, 200000, 190000)));
  ASSERT_TRUE(Send(dcCancelCheck));
  ExpectCounters(0, 4, 2, 950000);

  // A return and an annulment complete with their refunds.
  ASSERT_TRUE(Send(dcRegisterReturnItem, Line("Хлеб", 200000, 10000, 200000, 190000)));
  // The return's total is the discounted 19.00, so the 20.00 before discount is too much, even in
  // cash.
  EXPECT_FALSE(Send(dcRegisterReturnPayment, Pay(pkCash, 200000))) << "more than the return's total";
  ASSERT_TRUE(Send(dcRegisterReturnPayment, Pay(pkCash, 190000)));
  // A return takes a document number but no check number, and the sales total is not reduced by
  // it.
  ExpectCounters(0, 5, 2, 950000);
  ASSERT_TRUE(Send(dcRegisterAnnulItem, Line("Молоко", 600000, 10000, 600000, 570000)));
  // 27.00 by card is less than the 57.00 due, so the annulment stays open and uncounted until the
  // 30.00 in cash.
  ASSERT_TRUE(Send(dcRegisterAnnulPayment, Pay(pkCard, 270000)));
  ExpectCounters(0, 5, 2, 950000);
  ASSERT_TRUE(Send(dcRegisterAnnulPayment, Pay(pkCash, 300000)));
  ExpectCounters(0, 6, 2, 950000);

  ASSERT_TRUE(Send(dcCashIn, Cash(100000)));
  ASSERT_TRUE(Send(dcCashOut, Cash(50000)));
  ASSERT_TRUE(Send(dcXReport));
  // Cash in, cash out and the X report take a document number each: 6 + 3 = 9.
  ExpectCounters(0, 9, 2, 950000);
  const std::string l1 = Cp("Копия чека"), l3 = "***";
  // The slip is an array of line pointers and its size is that of the array in bytes. The null
  // pointer prints as an empty line, which the tape check below looks for.
  const char* slip[] = {l1.c_str(), nullptr, l3.c_str()};
  ASSERT_TRUE(Send(dcPrintSlip, slip, sizeof slip));
  ExpectCounters(0, 10, 2, 950000);
  ASSERT_TRUE(Send(dcUnregisterCashier, cashier));
  ExpectCounters(0, 10, 2, 950000);
  EXPECT_TRUE(Send(dcCheckClosing)) << "the closing's notice changes nothing";
  ExpectCounters(0, 10, 2, 950000);

  // The Z report closes the session and starts a new sales total.
  ASSERT_TRUE(Send(dcCloseSession, header));
  // The check counter runs on across sessions; only the sales total starts again at 0.
  ExpectCounters(1, 11, 2, 0);
  EXPECT_FALSE(Send(dcCloseSession, header)) << "no session to close";
  EXPECT_EQ(emulator.State().at("SessionOpen"), "0");

  // Each text is searched for on its own, so this proves presence, not order. The search texts are
  // plain literals, while the names put into records went through Cp.
  const std::string tape = emulator.Tape();
  for (const char* text : {"ОТКРЫТИЕ СМЕНЫ 1", "КАССОВЫЙ ЧЕК ПРОДАЖА", "Молоко", "СКИДКА", "-5.00", "ИТОГ", "95.00",
                           "СДАЧА", "55.00", "ЧЕК 1", "КАССИР Иванова", "ЧЕК ОТМЕНЕН", "КАССОВЫЙ ЧЕК ВОЗВРАТ",
                           "КАССОВЫЙ ЧЕК АННУЛИРОВАНИЕ", "ВНЕСЕНИЕ", "ВЫПЛАТА", "ОТЧЕТ БЕЗ ГАШЕНИЯ (X)", "ДУБЛИКАТ",
                           "Копия чека\r\n\r\n***\r\n", "ОТЧЕТ С ГАШЕНИЕМ (Z) 1", "ДОК. 000011"})
    EXPECT_NE(tape.find(text), std::string::npos) << text;
}

TEST_F(FiscalRegisterTest, OnlyCashPaysMoreThanTheCheckAndChecksDoNotMix) {
  Open();
  ASSERT_TRUE(Send(dcOpenSession, header));
  EXPECT_FALSE(Send(dcRegisterPayment, Pay(pkCash, 10000))) << "no check begun";
  ASSERT_TRUE(Send(dcRegisterItem, Line("Молоко", 600000, 10000, 600000, 600000)));
  EXPECT_FALSE(Send(dcRegisterReturnItem, Line("Хлеб", 1, 1, 1, 1))) << "a return line in a sale check";
  // 60.01 by card against 60.00 due: a card may not overpay even by a cent.
  EXPECT_FALSE(Send(dcRegisterPayment, Pay(pkCard, 600100)));
  EXPECT_FALSE(Send(dcRegisterPayment, Pay(0, 100)));
  EXPECT_FALSE(Send(dcRegisterPayment, Pay(pkCash, -100)));
  // After 10.00 by card, 50.00 is still due; from here on the check takes payments but no lines or
  // discounts.
  ASSERT_TRUE(Send(dcRegisterPayment, Pay(pkCard, 100000)));
  const Currency discount = 10000;
  EXPECT_FALSE(Send(dcRegisterDiscount, discount)) << "payments have begun";
  EXPECT_FALSE(Send(dcRegisterItem, Line("Хлеб", 1, 1, 1, 1))) << "payments have begun";
  // The half-paid check is still uncounted: the one document is the session's opening.
  ExpectCounters(0, 1, 0, 0);
  // 60.00 in cash covers the remaining 50.00 with 10.00 change, and 60.00, not the 70.00 handed
  // over, enters the sales total.
  ASSERT_TRUE(Send(dcRegisterPayment, Pay(pkCash, 600000)));
  ExpectCounters(0, 2, 1, 600000);
  EXPECT_NE(emulator.Tape().find("СДАЧА                              10.00"), std::string::npos);
  EXPECT_FALSE(Send(dcRegisterPayment, Pay(pkCash, 100))) << "the check is done";
}

TEST_F(FiscalRegisterTest, AmountsThatWouldPassTheLimitAreRefused) {
  constexpr Currency kMax = std::numeric_limits<Currency>::max();
  Open();
  ASSERT_TRUE(Send(dcOpenSession, header));
  // One piece at the largest amount fills the check's total exactly, so one more unit cannot be
  // added.
  ASSERT_TRUE(Send(dcRegisterItem, Line("Big", kMax, 10000, kMax, kMax)));
  EXPECT_FALSE(Send(dcRegisterItem, Line("More", 1, 10000, 1, 1))) << "the check's total";
  ASSERT_TRUE(Send(dcRegisterPayment, Pay(pkCard, kMax - 1)));
  // One unit is due and cash may exceed it, but kMax - 1 plus kMax cannot be represented, so the
  // payment is refused before the sum is formed.
  EXPECT_FALSE(Send(dcRegisterPayment, Pay(pkCash, kMax))) << "the payments";
  ASSERT_TRUE(Send(dcRegisterPayment, Pay(pkCash, 1)));
  ExpectCounters(0, 2, 1, kMax);
  // The line is taken because this check's own total is small. The limit is met at the payment
  // that would complete it, when kMax + 1 would have to enter the sales total.
  ASSERT_TRUE(Send(dcRegisterItem, Line("Small", 1, 10000, 1, 1)));
  EXPECT_FALSE(Send(dcRegisterPayment, Pay(pkCash, 1))) << "the sales total";
  ExpectCounters(0, 2, 1, kMax);
}

TEST_F(FiscalRegisterTest, CountersSurviveARestart) {
  Open();
  ASSERT_TRUE(Send(dcOpenSession, header));
  SellOneCheck();
  ASSERT_TRUE(Send(dcXReport));
  // A check left half done is gone after the restart; the counted documents stay.
  ASSERT_TRUE(Send(dcRegisterItem, Line("Сыр", 300000, 10000, 300000, 300000)));
  // Three documents so far: the opening, the sale and the X report. The begun line of cheese is
  // not among them.
  const auto state = emulator.State();
  EXPECT_EQ(state.at("DocumentCounter"), "3");
  EXPECT_EQ(state.at("CheckCounter"), "1");
  EXPECT_EQ(state.at("SalesTotal"), "95.0000");
  EXPECT_EQ(state.at("SessionOpen"), "1");

  // The assignment below destroys the old manager, so the global pointer is cleared first and set
  // again when the new one stands.
  DeviceManager = nullptr;
  manager_ = std::make_unique<TDeviceManager>(&TFakeCommandWindow::Send);
  DeviceManager = manager_.get();
  // A second register on the same folder finds the first one's state file. The fixture's own
  // emulator belongs to the replaced manager, so its Device is not to be used from here on.
  TRegisterEmulator again(*manager_, folder_);
  // Calls the manager directly because Open() would check the old emulator's device.
  manager_->OpenAll();
  ASSERT_TRUE(again.Device->Opened);
  ExpectCounters(0, 3, 1, 950000);
  EXPECT_FALSE(Send(dcRegisterPayment, Pay(pkCash, 300000))) << "the unfinished check did not survive";
  EXPECT_FALSE(Send(dcOpenSession, header)) << "the session is still open";
}

TEST_F(FiscalRegisterTest, BrokenStateFileKeepsTheRegisterClosedAndIsLeftAlone) {
  // Only ZCounter is unreadable; one bad value is enough to keep the register from opening.
  const std::string broken = "Serial=FR\r\nZCounter=x\r\nDocumentCounter=1\r\nCheckCounter=1\r\nSalesTotal=0\r\nSessionOpen=0\r\n";
  folder_.Write("register.state", broken);
  manager_->OpenAll();
  EXPECT_FALSE(emulator.Device->Opened);
  TRegisterStatus s{};
  EXPECT_FALSE(Send(dcReadRegisterStatus, s)) << "a mandatory device that does not open fails the command";
  // The driver must not replace a file it cannot read with a new one, which would lose the
  // counters.
  EXPECT_EQ(folder_.Read("register.state"), broken);
}

TEST_F(FiscalRegisterTest, StatusComparesTheStationsValues) {
  // Written before opening, so the register starts from these counters as if it had been in use.
  TEmulatorState st;
  st.Serial = "FR-0123456789ABCDEF";
  st.ZCounter = 3;
  st.DocumentCounter = 40;
  st.CheckCounter = 20;
  st.SalesTotal = "1000.0000";
  st.SessionOpen = 1;
  emulator.WriteState(st);
  Open();
  TRegisterStatus s{};
  // The register's serial has 19 characters; a station serial that equals its first 16 counts as
  // the same.
  PutField(s.Serial, "FR-0123456789ABC");  // the 16 characters the station keeps
  s.ZCounter = 3;
  s.SalesTotal = 10000000;
  s.DocumentCounter = 40;
  ASSERT_TRUE(Send(dcReadRegisterStatus, s));
  EXPECT_EQ(s.Mismatch, 0u);
  // The request left this at 0 and no mismatch was reported; the register fills in its own value.
  EXPECT_EQ(s.CheckCounter, 20);
  // The answer overwrites the request, so the shortened serial comes back in full.
  EXPECT_EQ(GetField(s.Serial), "FR-0123456789ABCDEF");

  s = TRegisterStatus{};
  PutField(s.Serial, "FR-9");
  s.ZCounter = 2;
  s.SalesTotal = 10000100;
  s.DocumentCounter = 41;
  ASSERT_TRUE(Send(dcReadRegisterStatus, s));
  // Four bits are set, matching four values that differ: the serial, the Z counter 2 for 3, the
  // total 1000.01 for 1000.00 and document 41 for 40.
  EXPECT_EQ(s.Mismatch, 0x39u);
  EXPECT_EQ(s.ZCounter, 3);
  EXPECT_EQ(s.SalesTotal, 10000000);
  EXPECT_EQ(s.DocumentCounter, 40);
}

TEST_F(FiscalRegisterTest, SettingsGiveTheAnswersTestsAskFor) {
  // Like the other settings used by these tests, set before Open.
  emulator.Settings().MismatchBits = rmDocumentCounter;
  emulator.Settings().SalesTotalShort = 1;
  Open();
  ASSERT_TRUE(Send(dcOpenSession, header));
  SellOneCheck();
  TRegisterStatus s{};
  s.ZCounter = 9;  // any comparison
  ASSERT_TRUE(Send(dcReadRegisterStatus, s));
  // The Z counter sent, 9, really differs from the register's 0, yet only the configured bit comes
  // back: the setting replaces the true comparison.
  EXPECT_EQ(s.Mismatch, static_cast<std::uint32_t>(rmDocumentCounter));
  // Short by 100 ten-thousandths, which is 0.01.
  EXPECT_EQ(s.SalesTotal, 950000 - 100);
  ExpectCounters(0, 2, 1, 950000 - 100);  // a plain read is no comparison
  EXPECT_EQ(emulator.State().at("SalesTotal"), "95.0000") << "only the answer is short";
}

TEST_F(FiscalRegisterTest, RefusesACommandTheFirstTimeOrEveryTime) {
  for (bool every : {false, true}) {
    SCOPED_TRACE(every);
    // Closing and opening again makes the register start its refusals afresh with the new
    // settings.
    manager_->CloseAll();
    emulator.Settings().RefuseCommand = dcCashIn;
    emulator.Settings().RefuseEveryTime = every ? 1 : 0;
    Open();
    // The result is ignored on purpose: in the second pass the session from the first is still
    // open, and opening is refused.
    Send(dcOpenSession, header);
    const int before = emulator.Counter("DocumentCounter");
    EXPECT_FALSE(Send(dcCashIn, Cash(10000)));
    EXPECT_EQ(emulator.Counter("DocumentCounter"), before) << "a refused command changes nothing";
    // Refused once, the command is then taken; with RefuseEveryTime it goes on failing.
    EXPECT_EQ(Send(dcCashIn, Cash(10000)), !every);
    EXPECT_EQ(Send(dcCashIn, Cash(10000)), !every);
    // The refusal is bound to its one command code; others still work.
    EXPECT_TRUE(Send(dcCashOut, Cash(10000)));
  }
}

TEST_F(FiscalRegisterTest, CloseWithoutDataTakesTheZReportOfASessionStillOpen) {
  // Refuses the first close that would take a Z report, leaving a session open for the close
  // without data to deal with.
  emulator.Settings().RefuseCommand = dcCloseSession;
  Open();
  ASSERT_TRUE(Send(dcOpenSession, header));
  SellOneCheck();
  ExpectCounters(0, 2, 1, 950000);
  EXPECT_FALSE(Send(dcCloseSession, header)) << "the Z report is refused";
  ExpectCounters(0, 2, 1, 950000);
  EXPECT_EQ(emulator.State().at("SessionOpen"), "1");

  // The one refusal is spent, so this close takes the Z report: Z 1, document 3, sales total back
  // to 0.
  ASSERT_TRUE(Send(dcCloseSession)) << "the close before the next opening";
  ExpectCounters(1, 3, 1, 0);
  EXPECT_EQ(emulator.State().at("SessionOpen"), "0");
  EXPECT_NE(emulator.Tape().find("ОТЧЕТ С ГАШЕНИЕМ (Z) 1"), std::string::npos);
  EXPECT_TRUE(Send(dcCloseSession)) << "nothing left to close";
  ExpectCounters(1, 3, 1, 0);
  ASSERT_TRUE(Send(dcOpenSession, header));
  // The new session's opening is document 4; the Z counter moves at closings alone.
  ExpectCounters(1, 4, 1, 0);

  // A check in progress keeps its session open.
  ASSERT_TRUE(Send(dcRegisterItem, Line("Сыр", 300000, 10000, 300000, 300000)));
  EXPECT_FALSE(Send(dcCloseSession));
  ExpectCounters(1, 4, 1, 0);
}

TEST_F(FiscalRegisterTest, ClientAndCancellingLinesOfASaleCheck) {
  Open();
  ASSERT_TRUE(Send(dcOpenSession, header));
  TSaleItem milk = Line("Молоко", 250000, 20000, 500000, 500000);
  // Cancelling lines are matched to sold lines by this code, so the two products need different
  // ones.
  milk.Code = 11;
  TSaleItem bread = Line("Хлеб", 300000, 10000, 300000, 300000);
  bread.Code = 22;
  ASSERT_TRUE(Send(dcRegisterItem, milk));
  ASSERT_TRUE(Send(dcRegisterItem, bread));
  // A client line: only its name, nothing counted.
  TSaleItem client{};
  PutPadded(client.Name, Cp("Петров П.П."));
  client.Quantity = 10000;
  ASSERT_TRUE(Send(dcRegisterItem, client));

  // Cancelling lines take back what a line of their code still has.
  auto storno = [](TSaleItem line, Currency quantity, Currency sum) {
    line.Quantity = -quantity;
    line.Sum = -sum;
    return line;
  };
  // Three pieces against the two sold. A refused line must leave the check as it was, or the full
  // cancellation further down would fail.
  EXPECT_FALSE(Send(dcRegisterItem, storno(milk, 30000, 750000))) << "more than the line has";
  // The quantity fits, but 31.00 is more than the bread's 30.00; quantity and sum are limited
  // separately.
  EXPECT_FALSE(Send(dcRegisterItem, storno(bread, 10000, 310000))) << "more than the line's sum";
  TSaleItem other = storno(milk, 10000, 250000);
  other.Code = 33;
  EXPECT_FALSE(Send(dcRegisterItem, other)) << "no line of that code";
  TSaleItem half = milk;
  half.Quantity = -10000;  // a negative quantity with a positive sum is no cancelling line
  EXPECT_FALSE(Send(dcRegisterItem, half));
  // Cancels the milk completely, 2 pieces and 50.00, so 30.00 for the bread remains due.
  ASSERT_TRUE(Send(dcRegisterItem, storno(milk, 20000, 500000)));
  EXPECT_FALSE(Send(dcRegisterItem, storno(milk, 10000, 250000))) << "the line has nothing left";

  ASSERT_TRUE(Send(dcRegisterPayment, Pay(pkCard, 100000)));
  EXPECT_FALSE(Send(dcRegisterItem, storno(bread, 10000, 300000))) << "payments have begun";
  // 10.00 + 20.00 meets the remaining 30.00, so the check completes and that is what the sales
  // total gains.
  ASSERT_TRUE(Send(dcRegisterPayment, Pay(pkCash, 200000)));
  ExpectCounters(0, 2, 1, 300000);
  const std::string tape = emulator.Tape();
  EXPECT_NE(tape.find("Петров П.П."), std::string::npos);
  EXPECT_NE(tape.find("СТОРНО Молоко"), std::string::npos);
  // The caption is padded to a 40-column line: 4 letters, 31 spaces and 5 characters of amount.
  EXPECT_NE(tape.find("ИТОГ" + std::string(31, ' ') + "30.00"), std::string::npos) << tape;
}

TEST_F(FiscalRegisterTest, RefusesACommandAfterItTookItSoManyTimes) {
  for (bool every : {false, true}) {
    SCOPED_TRACE(every);
    manager_->CloseAll();
    emulator.Settings().RefuseCommand = dcCashIn;
    // Two are taken, then the refusal comes. The count starts again at each opening, as the second
    // pass expects the same sequence.
    emulator.Settings().RefuseAfter = 2;
    emulator.Settings().RefuseEveryTime = every ? 1 : 0;
    Open();
    Send(dcOpenSession, header);
    // Refused for its negative amount; had it counted, the second of the good ones below would
    // fail.
    EXPECT_FALSE(Send(dcCashIn, Cash(-1))) << "a refusal of its own does not count as taken";
    EXPECT_TRUE(Send(dcCashIn, Cash(10000)));
    EXPECT_TRUE(Send(dcCashIn, Cash(10000)));
    // The third valid command meets the configured refusal.
    EXPECT_FALSE(Send(dcCashIn, Cash(10000)));
    EXPECT_EQ(Send(dcCashIn, Cash(10000)), !every);
    EXPECT_EQ(Send(dcCashIn, Cash(10000)), !every);
  }
}

TEST_F(FiscalRegisterTest, SkewMovesTheReportedTotalWithoutAMismatch) {
  emulator.Settings().SalesTotalSkew = -5000000;
  Open();
  ASSERT_TRUE(Send(dcOpenSession, header));
  SellOneCheck();
  TRegisterStatus s = Read();
  // Read() has filled the record with the register's own values, the total already skewed. Putting
  // the true 95.00 back makes the comparison agree.
  s.Mismatch = 0;
  s.SalesTotal = 950000;
  ASSERT_TRUE(Send(dcReadRegisterStatus, s));
  EXPECT_EQ(s.Mismatch, 0u);
  // The comparison uses the true total and the skew is added to the answer: 95.00 - 500.00 =
  // -405.00.
  EXPECT_EQ(s.SalesTotal, 950000 - 5000000);
  EXPECT_EQ(emulator.State().at("SalesTotal"), "95.0000");
}

// Answers the set-up dialog once it shows.
void AnswerSetup(bool ok) {
  // Must be queued before Setup, whose dialog runs the loop that fires it. The fields are filled
  // before rejecting too, so a cancelled dialog has real edits to discard.
  QTimer::singleShot(0, [ok] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "DriverSetup" && w->isVisible()) {
        auto* d = qobject_cast<QDialog*>(w);
        // The fields are found by object name, so renaming one in the dialog makes findChild
        // return null here.
        d->findChild<QLineEdit*>("statePath")->setText("/tmp/other.state");
        d->findChild<QLineEdit*>("serial")->setText("ФР-5");
        d->findChild<QSpinBox*>("refuseCommand")->setValue(22);
        d->findChild<QCheckBox*>("refuseEveryTime")->setChecked(true);
        d->findChild<QSpinBox*>("mismatchBits")->setValue(0x10);
        d->findChild<QCheckBox*>("salesTotalShort")->setChecked(true);
        d->findChild<QSpinBox*>("refuseAfter")->setValue(3);
        d->findChild<QLineEdit*>("salesTotalSkew")->setText("-12.5");
        ok ? d->accept() : d->reject();
        return;
      }
    ADD_FAILURE() << "no set-up dialog";
  });
}

TEST_F(FiscalRegisterTest, SetupChangesTheSettingsOnlyWhenAccepted) {
  std::vector<std::uint8_t> block(emulator.Device->Settings);
  AnswerSetup(false);
  EXPECT_FALSE(emulator.Device->Setup(block.data(), static_cast<std::int32_t>(block.size())));
  EXPECT_EQ(block, emulator.Device->Settings);

  AnswerSetup(true);
  EXPECT_TRUE(emulator.Device->Setup(block.data(), static_cast<std::int32_t>(block.size())));
  TFiscalRegisterSettings s;
  std::memcpy(&s, block.data(), sizeof s);
  EXPECT_EQ(GetField(s.StatePath), "/tmp/other.state");
  // The answer does not edit this field, so the emulator's path has to survive the dialog.
  EXPECT_EQ(GetField(s.TapePath), folder_.File("tape.txt"));
  // Typed as Unicode, stored in the block in the station's encoding.
  EXPECT_EQ(GetField(s.Serial), Cp("ФР-5"));
  EXPECT_EQ(s.RefuseCommand, 22);
  EXPECT_EQ(s.RefuseEveryTime, 1);
  EXPECT_EQ(s.MismatchBits, 0x10u);
  EXPECT_EQ(s.SalesTotalShort, 1);
  EXPECT_EQ(s.RefuseAfter, 3u);
  // -12.5 typed as a decimal is stored in ten-thousandths.
  EXPECT_EQ(s.SalesTotalSkew, -125000);
  EXPECT_FALSE(emulator.Device->Setup(block.data(), 10)) << "not the driver's block";
}

}  // namespace
