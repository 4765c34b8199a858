// Closing and cancelling sale checks: what the register is sent and in which
// order, the copy for the journal, and through the emulated register and the
// session file every way a closing or a cancel can fail.
#include "sessions/sale_check_closing.h"

#include <gtest/gtest.h>

#include "sessions/journal_text.h"
#include "station/discont_manager.h"
#include "station/items_manager.h"
#include "station/text_format.h"
#include "tests/station/catalog_test_lines.h"
#include "tests/sessions/sale_fixture.h"
#include "tests/support/faulty_file.h"

namespace {

// Fills checks through the sale functions, closes or cancels them, and compares the commands a
// probe device logged, the document added to the session file, the prompts and the journal pieces.
// SaleClosingProbe does the common filling; its log is cleared after the filling, because lines
// registered at once are already in it. Two plain tests call SpreadRounding and SaleCheckCopy on
// checks built by hand, with no device or session. Sums and quantities are integers with four
// decimals, so 600000 is 60.00 and a kopeck is 100.
constexpr std::int64_t kMilk = 4600000000001;
constexpr std::int64_t kBread = 4600000000002;

class SaleClosingProbe : public SaleFixture {
 protected:
  void SetUp() override {
    SaleFixture::SetUp();
    // In the tests below command 9 carries an item or client line, 11 the discount sum and 13 a
    // payment; 15 is the one a cancel depends on.
    UseProbe("", "9,11,13,15,22,36");
  }
  // Two lines of one client in two spellings, 10 % off, paid by card and cash.
  void FillCheck(bool registerNow) {
    // 60.00 and 40.00 less 10 % leave 90.00 due; 40.00 by card and 100.00 in cash then give 50.00
    // change. The percent takes effect in the recalculation, so both come before the payments,
    // which are measured against the due.
    Begin();
    TSaleItem milk = Goods(kMilk, 600000, 10000);
    PutField(milk.ClientName, Cp("Петров"));
    TSaleItem bread = Goods(kBread, 400000, 10000);
    PutField(bread.ClientName, Cp("ПЕТРОВ"));
    ASSERT_TRUE(AddSaleItem(check.get(), milk, registerNow));
    ASSERT_TRUE(AddSaleItem(check.get(), bread, registerNow));
    SetManualPercent(check.get(), 100000);
    RecalcSaleCheck(check.get(), true);
    ASSERT_EQ(check->Due, 900000);
    ASSERT_TRUE(AddSalePayment(check.get(), Paid(pkCard, 400000)));
    ASSERT_TRUE(AddSalePayment(check.get(), Paid(pkCash, 1000000)));
  }
  static std::string ClientLine(const char* utf8) {
    // Zeroed first, since the whole structure is compared as hex and the copied name brings no
    // terminator of its own. The name must fit in Name.
    TSaleItem line{};
    const std::string name = Cp(utf8);
    std::memcpy(line.Name, name.data(), name.size());
    line.Quantity = kCurrencyScale;
    line.Department = StationSettings.Department;
    return "9:" + HexOf(line);
  }
};

TEST_F(SaleClosingProbe, RegistersLinesClientDiscountCardThenCashAndArchives) {
  // Lines reach the register either at closing or while the check is filled; both ways must end in
  // the same document.
  for (bool registerNow : {false, true}) {
    SCOPED_TRACE(registerNow);
    FillCheck(registerNow);
    probe->ClearLog();
    journal.Clear();
    const std::int32_t number = check->Number;
    const std::int32_t checks = SessionHeader.CheckCounter;
    const std::size_t documents = Documents().size();
    ASSERT_TRUE(CloseSaleCheck(check.get()));

    std::vector<std::string> expected{"36", "9", "9", "9", "11", "13", "13", "22"};
    // Lines registered during filling are not sent again: positions 1 and 2 go, leaving 36, 9, 11,
    // 13, 13, 22. The 9 that stays is the client line.
    if (registerNow) expected.erase(expected.begin() + 1, expected.begin() + 3);
    EXPECT_EQ(ProbeCodes(*probe), expected);
    const auto sent = ProbeCommands(*probe);
    // Two spellings of one client give a single line, in the spelling of the first item.
    EXPECT_EQ(sent[registerNow ? 1 : 3], ClientLine("Петров"));
    const Currency discount = 100000;
    EXPECT_EQ(sent[registerNow ? 2 : 4], "11:" + HexOf(discount));
    TPayment card = Paid(pkCard, 400000);
    // The payment is sent while still tagged as new; by the end of the closing its tag has become
    // kPaymentTag.
    card.Tag = kNewPaymentTag;
    EXPECT_EQ(sent[registerNow ? 3 : 5], "13:" + HexOf(card));

    EXPECT_EQ(check->State, scClosed);
    EXPECT_EQ(owner.Closed, 1);
    EXPECT_EQ(check->Payments[0]->Tag, kPaymentTag);
    const auto docs = Documents();
    ASSERT_EQ(docs.size(), documents + 1);
    EXPECT_EQ(docs.back().Number, number);
    EXPECT_EQ(docs.back().CheckNumber, checks + 1);
    EXPECT_EQ(docs.back().Amount, 900000);
    EXPECT_EQ(docs.back().Change, 500000);
    EXPECT_EQ(docs.back().Unconfirmed, 0);
    EXPECT_EQ(SessionHeader.State, ssOpen);
    EXPECT_EQ(prompts.Texts, (std::vector<std::string>{"завершение чека ...", "чек закрыт"}));
    // Prompts pile up over the two passes, so the second pass would otherwise find four.
    prompts.Texts.clear();
    ASSERT_GE(journal.Pieces().size(), 3u);
    EXPECT_EQ(journal.Pieces().front(), "L:");
    EXPECT_EQ(journal.Pieces()[1], "L:" + Format(Cp("ПЕЧАТЬ ФИСКАЛЬНОГО ЧЕКА №%d"), {number}));
    EXPECT_EQ(journal.Pieces().back(), "E:");
  }
  EXPECT_TRUE(notices.Texts().empty());
}

// A null check fails the closing, yet command 36 has gone out by then. Cancelling nothing fails as
// well, while confirming nothing counts as success.
TEST_F(SaleClosingProbe, NullCheckStillTellsTheDevicesAndFails) {
  EXPECT_FALSE(CloseSaleCheck(nullptr));
  EXPECT_EQ(ProbeCodes(*probe), std::vector<std::string>{"36"});
  EXPECT_FALSE(CancelSaleCheck(nullptr, true));
  EXPECT_TRUE(ConfirmRecoveredCheck(nullptr));
}

TEST_F(SaleClosingProbe, DocumentsClientAndASmallDiscountGoToTheRegister) {
  Begin();
  PutField(owner.Client.ClientName, Cp("Сидорова"));
  // A kopeck off 20 000.00: a percent of 0, still a discount.
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(kMilk, 200000000, 10000), false));
  SetSaleCheckDiscount(check.get(), 100);
  RecalcSaleCheck(check.get(), false);
  ASSERT_EQ(check->DiscountPercent, 0);
  ASSERT_TRUE(AddSalePayment(check.get(), Paid(pkCash, 199999900)));
  probe->ClearLog();
  ASSERT_TRUE(CloseSaleCheck(check.get()));
  const Currency discount = 100;
  const auto sent = ProbeCommands(*probe);
  // The six are 36, the item, the client, the discount, the payment and 22. The discount has to be
  // recognised by its sum: going by the percent, which is 0 here, would drop command 11.
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[2], ClientLine("Сидорова"));
  EXPECT_EQ(sent[3], "11:" + HexOf(discount));
  EXPECT_EQ(check->Items[0]->DiscountedSum, 199999900) << "the rounding spread onto the line";
}

TEST_F(SaleClosingProbe, RefusedCancelBlocksTheSession) {
  Begin();
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(kMilk, 600000, 10000), true));
  // The line is already on the register, so the cancel has to go through it and now fails. The
  // check keeps its state and total, and the blocked session lets no further check begin.
  ConfigureProbe("execute.15=0\n");
  EXPECT_FALSE(CancelSaleCheck(check.get(), true));
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  EXPECT_EQ(prompts.Texts, std::vector<std::string>{"неудача при отмене чека"});
  EXPECT_EQ(check->State, scOpen);
  EXPECT_EQ(check->Total, 600000);
  EXPECT_FALSE(BeginSaleCheck(SessionHeader, check, false));
}

TEST_F(SaleClosingProbe, CatalogsThatArrivedDuringTheSaleAreInForceAfterIt) {
  const std::string catalog = "X20240101_000001.dat";
  const std::string newer = "X20240102_000001.txt";
  folder.Write(catalog, CatalogLine("777", "Bread", "30.00"));
  folder.Write("discounts.txt", "1$2$0$A$0$5\r\n");
  folder.Write("links.txt", "777$1\r\n");
  folder.Write("clients.txt", "100$100$1$0$Ann\r\n");
  TItemsManager goods(folder.Path());
  TDiscontManager discounts(folder.Path(), &goods);
  ItemsManager = &goods;
  DiscontManager = &discounts;
  ASSERT_EQ(discounts.Links.size(), 1u);

  Begin();
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(kMilk, 300000, 10000), false));
  ASSERT_TRUE(AddSalePayment(check.get(), Paid(pkCash, 300000)));
  // A goods catalog with Tea and links to it arrive while the check is paid.
  folder.Write(newer, CatalogLine("777", "Bread", "30.00") + CatalogLine("555", "Tea", "99.00"));
  goods.FileArrived(newer);
  // Good 555 is found in the new goods catalog but not in the old one, so its link survives only
  // if the goods are loaded before the links.
  folder.Write("links.txt", "777$1\r\n555$1\r\n");
  discounts.FileArrived("links.txt");
  ASSERT_TRUE(CloseSaleCheck(check.get()));

  // The catalog arrived as .txt and is in use under the .dat name.
  EXPECT_EQ(goods.CurrentCatalog(), "X20240102_000001.dat");
  EXPECT_EQ(discounts.Links.size(), 2u) << "the links met the new goods catalog";
  // Loaded once: the next use loads nothing and keeps the card presented now.
  bool marks = false;
  ASSERT_TRUE(discounts.ApplyCard("100", marks));
  EXPECT_TRUE(discounts.EnsureLoaded());
  EXPECT_EQ(discounts.AppliedCardCount(), 1);
  ItemsManager = nullptr;
  DiscontManager = nullptr;
}

TEST(SaleClosingRounding, KopecksGoToTheLargestLinesFirst) {
  TSaleCheck c;
  for (Currency s : {66700, 33400, 0}) {
    auto line = std::make_unique<TSaleItem>();
    line->Quantity = 10000;
    line->DiscountedSum = s;
    c.Items.push_back(std::move(line));
  }
  c.Items[2]->Quantity = -10000;  // a cancelling line takes no kopeck
  // Were it counted, this line would be the largest and the sum 600100. Without it the sum is
  // 66700 + 33400 = 100100, one kopeck over the due, and that kopeck comes off the first line.
  c.Items[2]->DiscountedSum = 500000;
  c.Due = 100000;
  SpreadRounding(c);
  EXPECT_EQ(c.Items[0]->DiscountedSum, 66600);
  EXPECT_EQ(c.Items[1]->DiscountedSum, 33400);
  SpreadRounding(c);
  EXPECT_EQ(c.Items[0]->DiscountedSum, 66600) << "due equal to the sum changes nothing";
  c.Due = 100300;
  // Three kopecks are missing. The first walk gives one to each line, making 66700 and 33500; the
  // second gives the last one to the larger line, making 66800.
  SpreadRounding(c);
  EXPECT_EQ(c.Items[0]->DiscountedSum, 66800);
  EXPECT_EQ(c.Items[1]->DiscountedSum, 33500) << "one kopeck a line per walk";
}

TEST(SaleClosingCopy, TheCopyWithTheStationsSeparator) {
  const TNumberFormat saved = StationNumberFormat;
  // The format is global, so it is saved before and put back at the end for the tests that follow.
  // Its first character is the comma seen in 1,500 and 12,50.
  StationNumberFormat = TNumberFormat{',', ' '};
  TSaleCheck c;
  c.Number = 42;
  auto line = std::make_unique<TSaleItem>();
  PutPadded(line->Name, "MILK");
  line->Quantity = 15000;
  line->DiscountedSum = 125000;
  c.Items.push_back(std::move(line));
  c.Due = 125000;
  for (std::int32_t kind : {pkCard, pkCheque, pkCash}) {
    auto p = std::make_unique<TPayment>();
    p->Kind = kind;
    p->Amount = 50000;
    c.Payments.push_back(std::move(p));
  }
  TSessionHeader header{};
  // The last line of the copy takes the serial up to its space, so this prints as FR.
  PutField(header.RegisterSerial, "FR 77");
  const std::string dashes(54, '-');
  std::vector<std::string> expected{
      "ПЕЧАТЬ ФИСКАЛЬНОГО ЧЕКА №42",
      dashes,
      "01: MILK " + std::string(25, '.') + " (  1,500) ... 12,50",
      dashes,
      "ИТОГ: " + std::string(39, '.') + "... 12,50",
      dashes,
      "01: К/Карта (1)" + std::string(30, '.') + ".... 5,00",
      "02: ??? ......." + std::string(30, '.') + ".... 5,00",
      "03: Наличные .." + std::string(30, '.') + ".... 5,00",
      dashes,
      "ФР №FR",
  };
  std::vector<std::string> copy;
  for (const std::string& l : SaleCheckCopy(c, header)) copy.push_back(Cp1251ToUtf8(l));
  EXPECT_EQ(copy, expected);
  // Widths are counted in CP1251, where a character is one byte; in UTF-8 a Cyrillic letter takes
  // two. The title and the register line are not padded to 54 and are left out.
  for (std::size_t i = 1; i + 1 < copy.size(); ++i) EXPECT_EQ(Utf8ToCp1251(copy[i]).size(), 54u) << copy[i];

  c.Balance = 2500;
  const auto withChange = SaleCheckCopy(c, header);
  // With a balance of 0.25 a change line appears at index 9, straight after the three payments,
  // where the dashes stood before.
  EXPECT_EQ(Cp1251ToUtf8(withChange[9]), "СДАЧА " + std::string(39, '.') + ".... 0,25");
  StationNumberFormat = saved;
}

}  // namespace
