// A session's whole life on the emulated register: opened by the senior, a
// cashier sells and leaves in the middle of the next sale, the station
// restarts and the senior continues, an interim report, the closing; then a
// Z1 report the register refuses, taken at the next opening.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/pos_driver.h"
#include "sessions/long_check.h"
#include "sessions/sale_check.h"
#include "sessions/sale_check_closing.h"
#include "sessions/session_report.h"
#include "tests/control/session_fixture.h"

namespace {

TSaleItem Goods(std::int64_t code, Currency price, Currency quantity) {
  TSaleItem it{};
  it.Tag = kSaleItemTag;
  it.Code = code;
  PutPadded(it.Name, "MILK");
  it.Price = price;
  it.Quantity = quantity;
  it.Sum = price * quantity / kCurrencyScale;
  it.Department = 1;
  return it;
}

TPayment Cash(Currency amount) {
  TPayment p{};
  p.Tag = kPaymentTag;
  p.Kind = pkCash;
  p.Amount = amount;
  return p;
}

TSessionHeader HeaderOf(const std::string& bytes) {
  TSessionHeader h{};
  if (bytes.size() >= sizeof h) std::memcpy(&h, bytes.data(), sizeof h);
  return h;
}

class SessionLifeTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    UseEmulator();
    // A customer display that hears of abandoned sales.
    display = std::make_unique<TProbeDriver>(folder, "display.so", "commands=37\n");
    ASSERT_NE(devices->AddDevice(display->Path()), nullptr);
    devices->OpenAll();
  }
  std::vector<std::string> Reports() const {
    std::vector<TFolderEntry> entries;
    ListFolder(folder.File("reports/otchet"), entries);
    std::vector<std::string> names;
    for (const TFolderEntry& e : entries) names.push_back(e.Name);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::unique_ptr<TProbeDriver> display;
  TLongCheck owner;
  TSaleCheckPtr check;
};

TEST_F(SessionLifeTest, OpenSellLeaveRestartContinueReportClose) {
  ASSERT_TRUE(OpenSession(senior));
  LogIn("3333");
  ASSERT_TRUE(RegisterCashier(*users->CurrentUser()));
  ShowCashierForm();

  // One sale of 2 x 50.00 paid 150.00 cash.
  MorvexGate->BeginBlock(Cp("ПРОДАЖА"));
  ASSERT_TRUE(BeginSaleCheck(SessionHeader, check, false));
  check->Owner = &owner;
  check->Client = &owner.Client;
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(4600000000017, 500000, 20000), false));
  RecalcSaleCheck(check.get(), true);
  ASSERT_TRUE(AddSalePayment(check.get(), Cash(1500000)));
  ASSERT_TRUE(CloseSaleCheck(check.get()));
  ExpectInStep();

  // The next sale is begun when the cashier leaves.
  MorvexGate->BeginBlock(Cp("ПРОДАЖА"));
  ASSERT_TRUE(BeginSaleCheck(SessionHeader, check, false));
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(12345, 333300, 10000), false));
  display->ClearLog();
  journal.Clear();
  ASSERT_TRUE(UnregisterCashier());
  EXPECT_EQ(journal.Utf8(), std::vector<std::string>{"E:ОТКАЗ ОТ ЗАВЕРШЕНИЯ ЧЕКА"});
  bool aborted = false;
  for (const std::string& line : display->Log()) aborted = aborted || line.rfind("5 command=37 size=0", 0) == 0;
  EXPECT_TRUE(aborted);
  check.reset();

  // The station starts again; the senior logs in and continues.
  Restart();
  LogIn("2222");
  journal.Clear();
  ASSERT_TRUE(ResumeSession(*users->CurrentUser()));
  EXPECT_EQ(SessionHeader.State, ssOpen);
  ExpectInStep();
  EXPECT_EQ(UserBlocks(history->FileName), (std::vector<std::string>{"12", "13", "12+"}));

  ASSERT_TRUE(WriteSessionReport(HistoryManager, nullptr, true));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0][0], 'T');

  const TRegisterStatus before = Register();
  ASSERT_TRUE(FinishSession(senior));
  EXPECT_EQ(SessionFiles(), std::vector<std::string>{"s0020001.dat"});
  const TSessionHeader closed = HeaderOf(folder.Read("SESSIONS/s0020001.dat"));
  EXPECT_EQ(closed.State, ssOpen) << "closed while open";
  EXPECT_EQ(closed.DocumentCounter, before.DocumentCounter);
  EXPECT_EQ(closed.CheckCounter, before.CheckCounter);
  EXPECT_EQ(closed.Totals[tiSales], before.SalesTotal);
  EXPECT_EQ(closed.Totals[tiSales], 1000000);
  EXPECT_EQ(closed.Totals[tiCash], 1000000);

  // The final report beside the interim one, with the sale in it; the
  // register's Z report tells the same total.
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0][0], 'T');
  EXPECT_EQ(reports[1][0], 'X');
  const std::string final = folder.Read("reports/otchet/" + reports[1]);
  EXPECT_NE(final.find("4600000000017"), std::string::npos);
  EXPECT_NE(final.find("100.00"), std::string::npos);
  EXPECT_EQ(final.find("12345 "), std::string::npos) << "the abandoned sale is in no document";
  const std::string tape = emulator->Tape();
  const auto z = tape.find("ОТЧЕТ С ГАШЕНИЕМ (Z) 1");
  ASSERT_NE(z, std::string::npos);
  const auto total = tape.find("ИТОГ ПРОДАЖ ЗА СМЕНУ", z);
  ASSERT_NE(total, std::string::npos);
  EXPECT_NE(tape.substr(total, tape.find('\n', total) - total).find("100.00"), std::string::npos);
  EXPECT_EQ(emulator->Counter("ZCounter"), 1);
  EXPECT_EQ(SessionHeader.ZCounter, 1);

  // The next session's Z1 is refused: the file is closed all the same and
  // the register takes the report before the opening after it.
  ASSERT_TRUE(OpenSession(senior));
  EXPECT_EQ(SessionHeader.SessionNumber, 2);
  Refuse(dcCloseSession);
  notices.Clear();
  EXPECT_FALSE(FinishSession(senior));
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{Cp1251ToUtf8(ZReportRefusedNotice())});
  EXPECT_EQ(SessionFiles(), (std::vector<std::string>{"s0020001.dat", "s0020002.dat"}));
  EXPECT_EQ(emulator->Counter("ZCounter"), 1);
  ASSERT_TRUE(OpenSession(senior));
  EXPECT_EQ(emulator->Counter("ZCounter"), 2);
  EXPECT_EQ(SessionHeader.ZCounter, 2);
  EXPECT_EQ(SessionHeader.SessionNumber, 3);
  ExpectInStep();
  EXPECT_NE(emulator->Tape().find("ОТЧЕТ С ГАШЕНИЕМ (Z) 2"), std::string::npos);
}

}  // namespace
