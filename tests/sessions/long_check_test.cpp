// The long check without a register: its sale checks and their numbers, the
// spreading of its payments, and the payments with the card terminal's
// commands as the entry sends them.
#include "sessions/long_check.h"

#include <gtest/gtest.h>

#include "station/discont_manager.h"
#include "station/items_manager.h"
#include "tests/sessions/long_check_fixture.h"
#include "tests/station/catalog_test_lines.h"

namespace {

// The tests drive one sale document through opening, items, payments, discounts and client data,
// and check its totals together with what it told the tape, labels and devices. Open and Add fill
// the fixture's lc, and most tests then call the document functions on it directly. Amounts are
// roubles times kRub. Balance is the payments less the due, so it is negative while money is owed
// and positive when there is change. The spreading tests are driven by a table, with one line per
// check so that each due gets a check of its own.
constexpr Currency kRub = kCurrencyScale;

class LongCheckTest : public LongCheckFixture {
 protected:
  // A failed ASSERT leaves only this helper, not the test that called it, so the test body goes on
  // after the failure is reported.
  void Open() {
    ASSERT_TRUE(OpenLongCheck(SessionHeader, lc));
    ASSERT_EQ(lc->State, lcOpen);
  }
  void Add(std::int64_t code, Currency price) { ASSERT_TRUE(AddItemToLongCheck(lc, Item(code, price), false)); }
  // A document of one check due 100.00.
  void OpenHundred() {
    Open();
    Add(1, 100 * kRub);
  }
};

// With two lines per check, codes 1 and 2 fill check 42, the later 1 and 3 fill check 43, and 4
// opens check 44. The total is 10 + 10 + 20 + 10 + 30 + 40 = 120.
TEST_F(LongCheckTest, FullChecksOpenFurtherOnesNumberedOnFromTheMainCheck) {
  StationSettings.MaxPositions = 2;
  SessionHeader.DocumentCounter = 41;
  Open();
  EXPECT_EQ(CurrentLongCheck, lc);
  EXPECT_TRUE(labels.Has(TCashierLabel::Label6, ""));
  EXPECT_TRUE(labels.Has(TCashierLabel::Label14, "0"));
  Add(1, 10 * kRub);
  Add(1, 10 * kRub);  // merged: no slot used
  Add(2, 20 * kRub);
  // Drops the calls made for the main check, so the sequence compared below concerns the further
  // checks alone.
  docTape.Calls.clear();
  Add(1, 10 * kRub);  // the main check is full, even for a code on it
  Add(3, 30 * kRub);
  Add(4, 40 * kRub);

  ASSERT_EQ(lc->FurtherChecks.size(), 2u);
  const std::vector<TSaleCheck*> checks = Checks();
  EXPECT_EQ(checks[0]->Number, 42);
  EXPECT_EQ(checks[1]->Number, 43);
  EXPECT_EQ(checks[2]->Number, 44);
  EXPECT_EQ(checks[0]->Items.size(), 2u);
  // Quantities use the same scale as money, so two merged units read as 2 * kRub.
  EXPECT_EQ(checks[0]->Items[0]->Quantity, 2 * kRub);
  EXPECT_EQ(checks[1]->Items.size(), 2u);
  EXPECT_EQ(checks[2]->Items.size(), 1u);
  for (TSaleCheck* c : checks) {
    EXPECT_EQ(c->Owner, lc);
    EXPECT_EQ(c->Client, &lc->Client);
  }
  EXPECT_EQ(lc->ActiveCheck, checks[2]);
  EXPECT_EQ(lc->Total, 120 * kRub);
  EXPECT_EQ(lc->Due, 120 * kRub);
  EXPECT_EQ(lc->Balance, -120 * kRub);
  EXPECT_EQ(NextSaleCheck(lc, checks[0]), checks[1]);
  EXPECT_EQ(NextSaleCheck(lc, checks[1]), checks[2]);
  EXPECT_EQ(NextSaleCheck(lc, checks[2]), nullptr);
  // The base fixture's own check does not belong to this document; it gets the same null as the
  // last check does.
  EXPECT_EQ(NextSaleCheck(lc, check.get()), nullptr);

  // The tape learns of a further check once it is listed.
  const std::vector<std::string> begun = {"BeginSaleCheckTape 1", "ShowCheckHeader 43", "BeginSaleCheckTape 2",
                                          "ShowCheckHeader 44"};
  std::vector<std::string> seen;
  // rfind at position 0 is a prefix test. Other tape calls, such as refreshes, are left out so
  // that their number does not matter here.
  for (const std::string& c : docTape.Calls)
    if (c.rfind("BeginSaleCheckTape", 0) == 0 || c.rfind("ShowCheckHeader", 0) == 0) seen.push_back(c);
  EXPECT_EQ(seen, begun);

  // The due reaches the devices only when it changes.
  const std::size_t dues = SentOf(dcDocumentDue).size();
  RecalcLongCheck(lc);
  EXPECT_EQ(SentOf(dcDocumentDue).size(), dues);
  EXPECT_EQ(SentOf(dcDocumentDue).back(), Bytes(lc->Due));

  // A line of any of its checks is cancelled; a check of another document is not.
  EXPECT_TRUE(StornoLongCheckItem(lc, checks[1], 1));
  EXPECT_EQ(lc->Total, 90 * kRub);
  EXPECT_EQ(lc->Due, 90 * kRub);
  EXPECT_FALSE(StornoLongCheckItem(lc, check.get(), 0));
  // The line was cancelled a moment ago, and cancelling it again must not lower the total a second
  // time.
  EXPECT_FALSE(StornoLongCheckItem(lc, checks[1], 1));

  // A reset frees the further checks and shows no document change.
  ResetLongCheck(lc);
  EXPECT_TRUE(lc->FurtherChecks.empty());
  EXPECT_EQ(lc->ActiveCheck, nullptr);
  EXPECT_EQ(lc->State, lcNone);
  EXPECT_EQ(lc->Total, 0);
  EXPECT_EQ(lc->Due, 0);
}

TEST_F(LongCheckTest, ABlockedSessionOpensNoDocument) {
  SessionHeader.State = ssBlocked;
  EXPECT_FALSE(OpenLongCheck(SessionHeader, lc));
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{"Смена заблокирована - работа кассира невозможна!"});
  EXPECT_EQ(lc, nullptr);
}

// One line per check makes the second item need a further check, and blocking the session after
// opening makes that check fail to begin. The document must fall back to its main check as the
// active one, with neither the item nor its price kept.
TEST_F(LongCheckTest, AFurtherCheckThatCannotBeginIsNotListed) {
  StationSettings.MaxPositions = 1;
  Open();
  Add(1, 10 * kRub);
  SessionHeader.State = ssBlocked;
  EXPECT_FALSE(AddItemToLongCheck(lc, Item(2, 20 * kRub), false));
  EXPECT_EQ(notices.Texts().back(), "Смена заблокирована - работа кассира невозможна!");
  EXPECT_TRUE(lc->FurtherChecks.empty());
  EXPECT_EQ(lc->ActiveCheck, lc->MainCheck.get());
  EXPECT_EQ(lc->Total, 10 * kRub);
}

// The link for 555 can be matched only against the newer catalog. Two links after opening
// therefore show that this catalog was in use when the links were matched.
TEST_F(LongCheckTest, ADocumentOpensWithTheDiscountsLinkedToTheCatalogThatArrivedBeforeIt) {
  folder.Write("X20240101_000001.dat", CatalogLine("777", "Bread", "30.00"));
  folder.Write("discounts.txt", "1$2$0$A$0$5\r\n");
  folder.Write("links.txt", "777$1\r\n");
  folder.Write("clients.txt", "100$100$1$0$Ann\r\n");
  TItemsManager goods(folder.Path());
  TDiscontManager discounts(folder.Path(), &goods);
  // The globals point at objects local to this test, so they are cleared before those objects go
  // out of scope.
  ItemsManager = &goods;
  DiscontManager = &discounts;
  ASSERT_EQ(discounts.Links.size(), 1u);
  // Tea and its link arrive between two documents.
  const std::string newer = "X20240102_000001.txt";
  folder.Write(newer, CatalogLine("777", "Bread", "30.00") + CatalogLine("555", "Tea", "99.00"));
  goods.FileArrived(newer);
  folder.Write("links.txt", "777$1\r\n555$1\r\n");
  discounts.FileArrived("links.txt");

  const bool opened = OpenLongCheck(SessionHeader, lc);
  EXPECT_TRUE(opened);
  EXPECT_EQ(goods.CurrentCatalog(), "X20240102_000001.dat");
  EXPECT_EQ(discounts.Links.size(), 2u) << "the links met the goods the document sells";

  // A card presented stays while a document is current; none resets it.
  bool marks = false;
  ASSERT_TRUE(discounts.ApplyCard("100", marks));
  docTape.Calls.clear();
  SetCurrentLongCheck(lc);
  EXPECT_TRUE(docTape.Calls.empty()) << "the same document: nothing happens";
  SetCurrentLongCheck(nullptr);
  EXPECT_EQ(discounts.AppliedCardCount(), 0);
  ASSERT_TRUE(discounts.ApplyCard("100", marks));
  SetCurrentLongCheck(lc);
  EXPECT_EQ(discounts.AppliedCardCount(), 1);
  EXPECT_EQ(docTape.Calls, (std::vector<std::string>{"ShowLongCheck none", "ShowLongCheck"}));
  // Freed here and not left to TearDown, which runs only after the local managers are gone.
  FreeLongCheck(lc);
  ItemsManager = nullptr;
  DiscontManager = nullptr;
}

// Payments and check dues, and what each check gets.
struct TSpreadRow {
  const char* Name;
  std::vector<std::pair<std::int32_t, Currency>> Payments;  // kind, roubles
  std::vector<Currency> Dues;                               // roubles; -1: a check whose line was removed
  std::vector<std::string> Expected;                        // per check: "kind:amount ... change"
};

// Writes whole roubles, dropping any fraction. A check without payments reads "change 0" whatever
// its balance, so an unpaid or emptied check never shows a negative change.
std::string Spread(const TSaleCheck& c) {
  std::string out;
  for (const auto& p : c.Payments) out += std::to_string(p->Kind) + ":" + std::to_string(p->Amount / kRub) + " ";
  return out + "change " + std::to_string(c.Payments.empty() ? 0 : c.Balance / kRub);
}

// In the first row the card's 30 and 50 of the cash cover the due of 80; the other 50 goes to the
// check of 40, leaving change 10. A due of zero still gets a payment line of amount 0, of the last
// kind used when the payments have run out. In the emptied row the last check has no lines, so the
// surplus stays on the first: 50 - 30 = 20.
const TSpreadRow kSpreadRows[] = {
    {"CardThenCashOverTwoChecks", {{pkCard, 30}, {pkCash, 100}}, {80, 40}, {"1:30 8:50 change 0", "8:50 change 10"}},
    {"OneCheckOverpaidInCash", {{pkCash, 50}}, {25}, {"8:50 change 25"}},
    {"ADueZeroCheckTakesItsZeroPayment", {{pkCash, 30}}, {0, 30}, {"8:0 change 0", "8:30 change 0"}},
    {"ADueZeroCheckAfterThePaymentsAreUsedUp", {{pkCard, 30}}, {30, 0}, {"1:30 change 0", "1:0 change 0"}},
    {"AnEmptiedLastCheckIsSkipped", {{pkCash, 50}}, {30, -1}, {"8:50 change 20", "change 0"}},
    {"CardOnly", {{pkCard, 30}}, {10, 20}, {"1:10 change 0", "1:20 change 0"}},
};

class LongCheckSpreading : public LongCheckTest, public ::testing::WithParamInterface<TSpreadRow> {};

TEST_P(LongCheckSpreading, PaymentsGoOntoTheChecksWithLinesAndTheRestOntoTheLast) {
  const TSpreadRow& row = GetParam();
  StationSettings.MaxPositions = 1;
  Open();
  std::int64_t code = 1;
  // Each due gets a new code, so no two merge and check i belongs to row entry i. A removed line
  // first needs some price, here 5 roubles, to have a check to be cancelled from.
  for (Currency due : row.Dues) Add(code++, due < 0 ? 5 * kRub : due * kRub);
  for (std::size_t i = 0; i < row.Dues.size(); ++i)
    if (row.Dues[i] < 0) ASSERT_TRUE(StornoLongCheckItem(lc, Checks()[i], 0));
  for (const auto& [kind, amount] : row.Payments) ASSERT_TRUE(AddLongCheckPayment(lc, Paid(kind, amount * kRub)));
  SpreadDocumentPayments(*lc);
  std::vector<std::string> got;
  for (TSaleCheck* c : Checks()) got.push_back(Spread(*c));
  EXPECT_EQ(got, row.Expected);
  // Change counts as applied too: the whole amount is handed out even where it exceeds the dues.
  for (const auto& p : lc->Payments) EXPECT_EQ(p->Applied, p->Amount);
  EXPECT_TRUE(notices.Texts().empty());
}

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Rows, LongCheckSpreading, ::testing::ValuesIn(kSpreadRows),
                         [](const ::testing::TestParamInfo<TSpreadRow>& info) { return std::string(info.param.Name); });

TEST_F(LongCheckTest, ACardIsAuthorizedBeforeItIsPlacedAndRefundedBeforeItIsRemoved) {
  OpenHundred();
  // The payment as the dispatcher hands it: the entry record.
  TPayment card = CardPayment(pkCard, 60 * kRub, "4276000011112222=2512");
  EXPECT_TRUE(CurrentLongCheckNothingPaid());
  ASSERT_TRUE(AddLongCheckPayment(lc, card));
  EXPECT_FALSE(CurrentLongCheckNothingPaid());
  ASSERT_TRUE(AddLongCheckPayment(lc, Paid(pkCash, 10 * kRub)));
  ASSERT_TRUE(AddLongCheckPayment(lc, Paid(pkCash, 5 * kRub)));
  EXPECT_EQ(lc->State, lcPaying);
  EXPECT_EQ(SentOf(dcAuthorizePayment), std::vector<std::string>{Bytes(card)}) << "cash never goes to the terminal";
  ASSERT_EQ(lc->Payments.size(), 2u);
  EXPECT_EQ(lc->Payments[0]->Tag, kNewPaymentTag);
  EXPECT_EQ(lc->Payments[1]->Amount, 15 * kRub) << "cash is merged";
  // 60 by card and 15 in cash against 100 leave 25 owed.
  EXPECT_EQ(lc->Balance, -25 * kRub);
  EXPECT_EQ(docTape.Of("InsertDocumentPaymentLine"), (std::vector<std::string>{"InsertDocumentPaymentLine 0",
                                                                                "InsertDocumentPaymentLine 1"}));
  EXPECT_EQ(docTape.Of("UpdateDocumentPaymentLine"), std::vector<std::string>{"UpdateDocumentPaymentLine 1"});

  // The last payment is the merged cash, so both amounts of 10 and 5 go at once, and no refund
  // command is sent for cash.
  ASSERT_TRUE(RemoveLastLongCheckPayment(lc));
  EXPECT_TRUE(SentOf(dcRefundPayment).empty());
  EXPECT_TRUE(labels.Has(TCashierLabel::Label15, "0"));
  EXPECT_TRUE(labels.Has(TCashierLabel::Label12, "0"));
  EXPECT_TRUE(labels.PanelShown);

  // A refused refund keeps the payment.
  Answers[dcRefundPayment] = false;
  EXPECT_FALSE(RemoveLastLongCheckPayment(lc));
  EXPECT_EQ(notices.Texts().back(), "Отмена оплаты не произведена!");
  EXPECT_EQ(lc->Payments.size(), 1u);
  EXPECT_EQ(lc->Balance, -40 * kRub);

  // Without a preset answer the next refund goes to the device manager, which accepts it.
  Answers.erase(dcRefundPayment);
  // Copied before the removal, since the document's own record is gone afterwards and its bytes
  // are still needed for the comparison.
  TPayment stored = *lc->Payments[0];
  ASSERT_TRUE(RemoveLastLongCheckPayment(lc));
  // The refund command carries the payment record twice in a row. Two refunds are logged by now:
  // the refused one, which was recorded as well, and this one.
  const TPayment twice[2] = {stored, stored};
  ASSERT_EQ(SentOf(dcRefundPayment).size(), 2u);
  EXPECT_EQ(SentOf(dcRefundPayment).back(), Bytes(twice));
  EXPECT_EQ(stored.Tag, kNewPaymentTag);
  EXPECT_EQ(lc->State, lcOpen);
  EXPECT_EQ(lc->Balance, -100 * kRub);
  EXPECT_FALSE(RemoveLastLongCheckPayment(lc)) << "no payment left";
}

TEST_F(LongCheckTest, ARefusedPaymentThatLeavesNoPaymentKeepsTheDocumentOpenForItems) {
  OpenHundred();
  // 101 exceeds the due of 100, and that limit is tested before the terminal is asked, so no
  // authorization can be left behind for a payment that is not placed.
  EXPECT_FALSE(AddLongCheckPayment(lc, CardPayment(pkCard, 101 * kRub, "4276000011112222")));
  EXPECT_EQ(notices.Texts().back(), "Оплата этого вида не может превышать задолженности по оплате!");
  EXPECT_TRUE(SentOf(dcAuthorizePayment).empty());
  EXPECT_EQ(lc->State, lcOpen);

  Answers[dcAuthorizePayment] = false;
  EXPECT_FALSE(AddLongCheckPayment(lc, CardPayment(pkCard, 50 * kRub, "4276000011112222")));
  EXPECT_EQ(notices.Texts().back(), "Оплата не принята!");
  EXPECT_EQ(lc->State, lcOpen);
  EXPECT_TRUE(lc->Payments.empty());
  EXPECT_EQ(lc->Balance, -100 * kRub);
  EXPECT_TRUE(AddItemToLongCheck(lc, Item(2, 5 * kRub), false)) << "the next item is taken";
  EXPECT_EQ(lc->Due, 105 * kRub);

  // With a payment in place the document stays paying.
  ASSERT_TRUE(AddLongCheckPayment(lc, Paid(pkCash, 5 * kRub)));
  // The authorization answer is still a refusal here. The amount of 50 is within the 100 left of
  // 105, so it is the terminal and not the limit that turns it down.
  EXPECT_FALSE(AddLongCheckPayment(lc, CardPayment(pkCard, 50 * kRub, "4276000011112222")));
  EXPECT_EQ(lc->State, lcPaying);
  EXPECT_FALSE(AddItemToLongCheck(lc, Item(3, 5 * kRub), false));
}

TEST_F(LongCheckTest, AFreeDiscountNeverLeavesTheDueBelowTheCardPayments) {
  OpenHundred();
  ASSERT_TRUE(AddLongCheckPayment(lc, CardPayment(pkCard, 60 * kRub, "4276000011112222")));
  // The discount is a percentage at the money scale: 50 % would leave a due of 50, below the 60
  // already on the card. At 40 % the due is exactly 60, which is still allowed.
  EXPECT_FALSE(SetManualDiscount(lc, 50 * kRub));
  EXPECT_EQ(notices.Texts().back(), "Оплата этого вида не может превышать задолженности по оплате!");
  EXPECT_EQ(lc->MainCheck->Items[0]->FreePercent, 0) << "lines untouched";
  EXPECT_EQ(lc->Due, 100 * kRub);
  EXPECT_TRUE(SetManualDiscount(lc, 40 * kRub)) << "a due equal to the card payment";
  EXPECT_EQ(lc->Due, 60 * kRub);
  EXPECT_EQ(lc->Balance, 0);
  EXPECT_EQ(lc->Discount, 40 * kRub);
  EXPECT_EQ(lc->DiscountPercent, 40 * kRub);
}

TEST_F(LongCheckTest, ADiscountAfterACashPaymentKeepsItInTheBalance) {
  OpenHundred();
  ASSERT_TRUE(AddLongCheckPayment(lc, Paid(pkCash, 40 * kRub)));
  EXPECT_EQ(lc->Balance, -60 * kRub);
  ASSERT_TRUE(SetManualDiscount(lc, 10 * kRub));
  EXPECT_EQ(lc->Due, 90 * kRub);
  // The due falls from 100 to 90 and the 40 paid still counts: 40 - 90 = -50.
  EXPECT_EQ(lc->Balance, -50 * kRub);
  EXPECT_EQ(SentOf(dcDocumentDue).back(), Bytes(lc->Due));
}

TEST_F(LongCheckTest, DiscountPercentRoundsHalfToEven) {
  Open();
  Add(1, 32 * kRub);
  // The exact discount is 0.0096, which rounds to one kopeck. The percentage is then worked back
  // from that kopeck: 0.01 of 32.00 is 312.5 units, and the half goes to the even 312, where
  // rounding up would give 313.
  ASSERT_TRUE(SetManualDiscount(lc, 300));  // 0.03 % of 32.00: 0.01
  EXPECT_EQ(lc->Discount, kKopeck);
  EXPECT_EQ(lc->DiscountPercent, 312) << "0.03125 % to four decimals";
  ASSERT_TRUE(SetManualDiscount(lc, 0));
  EXPECT_EQ(lc->DiscountPercent, 0);
}

TEST_F(LongCheckTest, TheClientBlockIsStoredOnlyWhenItChanges) {
  Open();
  // Opening may already have shown the card, so the calls are counted from here.
  const std::size_t shown = docTape.Of("ShowClientCard").size();
  EXPECT_TRUE(SetDiscountCard(lc, Cp("Петров П.П.")));
  EXPECT_FALSE(SetDiscountCard(lc, Cp("Петров П.П.")));
  EXPECT_EQ(docTape.Of("ShowClientCard").size(), shown + 1);
  EXPECT_EQ(GetField(lc->Client.ClientName), Cp("Петров П.П."));
  const std::string forty(40, 'N');
  EXPECT_TRUE(SetDiscountCard(lc, forty + "tail"));
  // The name is cut to the 40 bytes of the field and fills it, so it must be read with an explicit
  // length; reading it as a C string would run on past the field.
  EXPECT_EQ(std::string(lc->Client.ClientName, 40), forty) << "the whole field, no terminator";
  ClearClient(lc);
  EXPECT_EQ(lc->Client.Tag, kClientBlockTag);
  EXPECT_EQ(GetField(lc->Client.ClientName), "");
}

}  // namespace
