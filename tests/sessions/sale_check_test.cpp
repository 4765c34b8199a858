// The sale check being filled: lines merged or registered at once, lines
// cancelled, payments, discounts, and what the register and the tape are told.
#include "sessions/sale_check.h"

#include <gtest/gtest.h>

#include "station/items_manager.h"
#include "tests/sessions/sale_fixture.h"

namespace {

// Fills checks step by step and compares their totals, the calls to the tape, the notices and the
// commands a probe device logged. Begin opens a numbered check; AddSaleItem then merges a line or
// registers it at once, StornoSaleItem takes a line back, and a payment moves the check from
// scOpen to scPaying, where lines no longer change. Refusals are tested mostly by what has to stay
// as it was. Sums, quantities and percents are integers with four decimals: 10000 is 1.00, one
// piece or 1 %.
constexpr std::int64_t kMilk = 4600000000001;
constexpr std::int64_t kBread = 4600000000002;

class SaleCheck : public SaleFixture {
 protected:
  void SetUp() override {
    SaleFixture::SetUp();
    UseProbe();
  }
  // The line as the register gets it: the check's copy, not yet registered.
  static std::string Sent(TSaleItem line) {
    // The line comes by value, so the caller's own copy keeps its tag.
    line.Tag = kNewSaleItemTag;
    return "9:" + HexOf(line);
  }
};

TEST_F(SaleCheck, BeginRefusesABlockedSessionAndNumbersTheNextDocument) {
  // The refusal comes before a check is made, so the pointer is still null afterwards.
  SessionHeader.State = ssBlocked;
  EXPECT_FALSE(BeginSaleCheck(SessionHeader, check, false));
  EXPECT_EQ(check, nullptr);
  ASSERT_EQ(notices.Texts().size(), 1u);
  EXPECT_EQ(notices.Texts()[0], "Смена заблокирована - работа кассира невозможна!");

  SessionHeader.State = ssOpen;
  StationSettings.MaxPositions = 7;
  Begin();
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(kMilk, 500000, 10000), false));
  ASSERT_TRUE(AddSalePayment(check.get(), Paid(pkCash, 500000)));
  // A check begun again starts empty.
  ASSERT_TRUE(BeginSaleCheck(SessionHeader, check, false));
  EXPECT_EQ(check->State, scOpen);
  EXPECT_EQ(check->Number, SessionHeader.DocumentCounter + 1);
  // The line added before had taken a slot; the new start gives back the full MaxPositions.
  EXPECT_EQ(check->FreeSlots, 7);
  EXPECT_TRUE(check->Items.empty());
  EXPECT_TRUE(check->Payments.empty());
  EXPECT_EQ(check->Total, 0);
  EXPECT_EQ(check->Balance, 0);
  EXPECT_TRUE(ProbeCodes(*probe).empty()) << "nothing reaches the register while a check fills unregistered";
}

TEST_F(SaleCheck, NoGoodsCatalogBeginsNoCheck) {
  TItemsManager goods(folder.Path());
  // This manager has no catalog loaded. The refusal goes to messages, not to notices, and no check
  // is made.
  ItemsManager = &goods;
  EXPECT_FALSE(BeginSaleCheck(SessionHeader, check, false));
  ItemsManager = nullptr;
  EXPECT_EQ(check, nullptr);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Не подключен каталог товаров!"});
}

TEST_F(SaleCheck, SameCodeMergesUnlessRegisteredAtOnce) {
  Begin();
  const TSaleItem milk = Goods(kMilk, 500000, 10000);
  ASSERT_TRUE(AddSaleItem(check.get(), milk, false));
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(kBread, 300000, 20000), false));
  // 1 + 1.5 pieces at 50.00 make 125.00, and with 2 of bread at 30.00 the total is 185.00. Nothing
  // is paid yet, so the balance is the due with a minus sign. The merged line takes no slot of its
  // own.
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(kMilk, 500000, 15000), false));
  ASSERT_EQ(check->Items.size(), 2u);
  EXPECT_EQ(check->Items[0]->Quantity, 25000);
  EXPECT_EQ(check->Items[0]->Sum, 1250000);
  EXPECT_EQ(check->Items[0]->Tag, kNewSaleItemTag);
  EXPECT_EQ(check->FreeSlots, 48);
  EXPECT_EQ(check->Total, 1850000);
  EXPECT_EQ(check->Due, 1850000);
  EXPECT_EQ(check->Balance, -1850000);
  EXPECT_EQ(tape.Of("InsertItemLine"), (std::vector<std::string>{"InsertItemLine 0", "InsertItemLine 1"}));
  EXPECT_EQ(tape.Of("ShowItemLine").front(), "ShowItemLine 0");

  Begin();
  ASSERT_TRUE(AddSaleItem(check.get(), milk, true));
  // The register already has the first line, so this one cannot be merged into it: it takes its
  // own slot and is sent by itself.
  ASSERT_TRUE(AddSaleItem(check.get(), milk, true));
  ASSERT_EQ(check->Items.size(), 2u);
  EXPECT_EQ(check->Items[1]->Tag, kSaleItemTag);
  EXPECT_EQ(check->FreeSlots, 48);
  EXPECT_EQ(ProbeCommands(*probe), (std::vector<std::string>{Sent(milk), Sent(milk)}));
}

TEST_F(SaleCheck, MergePastALimitIsRefusedWithThatLimitsNotice) {
  FirmSettings.MaxQuantity = 30000;
  FirmSettings.MaxLineSum = 10000000;
  // Each second line breaks one limit alone. 1 + 2.5 pieces exceed the 3 allowed, at a sum of
  // 202.50. 200.00 + 900.00 exceed the 1000.00 allowed, with just 2 pieces; the sums are added,
  // since 2 pieces at the first line's price would give 400.00 and pass.
  struct TCase {
    TSaleItem Second;
    const char* Notice;
  } cases[] = {
      {Goods(kMilk, 10000, 25000), "Количество слишком велико - ввод игнорируется!"},
      {Goods(kMilk, 9000000, 10000), "Сумма покупки слишком велика - ввод игнорируется!"},
  };
  for (const TCase& c : cases) {
    Begin();
    notices.Clear();
    ASSERT_TRUE(AddSaleItem(check.get(), Goods(kMilk, 2000000, 10000), false));
    EXPECT_FALSE(AddSaleItem(check.get(), c.Second, false));
    ASSERT_EQ(check->Items.size(), 1u);
    EXPECT_EQ(check->Items[0]->Quantity, 10000);
    EXPECT_EQ(check->Total, 2000000);
    EXPECT_EQ(notices.Texts(), std::vector<std::string>{c.Notice});
  }
}

TEST_F(SaleCheck, RemovedLineKeepsItsSlotAndAFullCheckTakesNothing) {
  StationSettings.MaxPositions = 2;
  Begin();
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(kMilk, 500000, 10000), false));
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(kBread, 300000, 10000), false));
  // A line the register never had is erased outright, but the slot it used is not given back.
  ASSERT_TRUE(StornoSaleItem(check.get(), 0));
  EXPECT_EQ(tape.Of("DeleteItemLine"), std::vector<std::string>{"DeleteItemLine 0"});
  ASSERT_EQ(check->Items.size(), 1u);
  EXPECT_EQ(check->Total, 300000);
  EXPECT_EQ(check->Due, 300000);
  // The result is true although nothing was added; the notice is what tells of the refusal. Both
  // slots were spent, one of them on the line now removed.
  EXPECT_TRUE(AddSaleItem(check.get(), Goods(4600000000003, 100000, 10000), false));
  EXPECT_EQ(check->Items.size(), 1u);
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{"Достигнуто максимальное количество покупок в чеке!\r\n"
                                                      "Закройте текущий чек и продолжите следующий..."});
  EXPECT_FALSE(StornoSaleItem(check.get(), 1));
  EXPECT_FALSE(StornoSaleItem(check.get(), -1));
}

TEST_F(SaleCheck, RegisteredLineIsTakenBackByItsOwnSumOnce) {
  Begin();
  // Two weighings of 0.1 kg at 14.87 merge into 0.2 kg of 2.98; the price
  // would give 2.97 for 0.2 kg.
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(kMilk, 148700, 1000), false));
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(kMilk, 148700, 1000), false));
  ASSERT_TRUE(RegisterItem(check.get(), *check->Items[0]));
  probe->ClearLog();
  const std::int32_t slots = check->FreeSlots;

  // A registered line is kept and a negative one added. Its quantity moves to Cancelled, and the
  // negative line carries -2.98, the very sum the register took. A sum worked out from the price
  // would be 2.97 and leave a kopeck in the total.
  ASSERT_TRUE(StornoSaleItem(check.get(), 0));
  ASSERT_EQ(check->Items.size(), 2u);
  const TSaleItem& line = *check->Items[0];
  EXPECT_EQ(line.Quantity, 0);
  EXPECT_EQ(line.Cancelled, 2000);
  // Copied after the cancelling, when the quantity is 0 and Cancelled is 2000, so both are set to
  // what the negative line was sent with.
  TSaleItem negative = line;
  negative.Quantity = -2000;
  negative.Cancelled = 0;
  negative.Sum = -29800;
  EXPECT_EQ(ProbeCommands(*probe), std::vector<std::string>{Sent(negative)});
  EXPECT_EQ(check->Items[1]->Sum, -29800);
  EXPECT_EQ(check->Items[1]->Tag, kSaleItemTag);
  EXPECT_EQ(check->FreeSlots, slots) << "the negative line takes back the slot it was given";
  EXPECT_EQ(check->Total, 0);
  EXPECT_EQ(check->Due, 0);

  EXPECT_FALSE(StornoSaleItem(check.get(), 0)) << "nothing left to cancel";
  // Index 1 is the negative line, which cannot itself be cancelled.
  EXPECT_FALSE(StornoSaleItem(check.get(), 1));
}

TEST_F(SaleCheck, RefusedStornoLeavesTheLineAsItWas) {
  Begin();
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(kMilk, 500000, 10000), true));
  // Set after the first line got through, so the refusal meets the negative line and then the
  // second item.
  ConfigureProbe("execute.9=0\n");
  const std::int32_t slots = check->FreeSlots;
  EXPECT_FALSE(StornoSaleItem(check.get(), 0));
  ASSERT_EQ(check->Items.size(), 1u);
  EXPECT_EQ(check->Items[0]->Quantity, 10000);
  EXPECT_EQ(check->Items[0]->Cancelled, 0);
  EXPECT_EQ(check->FreeSlots, slots);
  EXPECT_EQ(check->Total, 500000);

  // A refused immediate line is not added at all.
  EXPECT_FALSE(AddSaleItem(check.get(), Goods(kBread, 300000, 10000), true));
  EXPECT_EQ(check->Items.size(), 1u);
  EXPECT_EQ(check->Total, 500000);

  // Lines change only while the check takes them.
  ConfigureProbe("");
  ASSERT_TRUE(AddSalePayment(check.get(), Paid(pkCash, 100000)));
  // The register accepts lines again, so this refusal comes from the check's state, which the
  // payment moved to scPaying.
  EXPECT_FALSE(StornoSaleItem(check.get(), 0));
  EXPECT_EQ(check->Items[0]->Quantity, 10000);
}

TEST_F(SaleCheck, PaymentsKeepKindOrderAndOneCashPayment) {
  FirmSettings.MaxPayment = 1500000;
  Begin();
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(kMilk, 1000000, 10000), false));
  ASSERT_TRUE(AddSalePayment(check.get(), Paid(pkCash, 300000)));
  EXPECT_EQ(check->State, scPaying);
  ASSERT_TRUE(AddSalePayment(check.get(), Paid(pkCash, 200000)));
  // 500000 + 1100000 is over the limit of 1500000, though the new cash alone would fit. With
  // 500000 paid the debt is 500000, so a card payment of 600000 is refused and one of 500000
  // brings the balance to 0.
  EXPECT_FALSE(AddSalePayment(check.get(), Paid(pkCash, 1100000))) << "merged past the payment limit";
  EXPECT_FALSE(AddSalePayment(check.get(), Paid(pkCard, 600000))) << "card above the debt of 5.00";
  ASSERT_TRUE(AddSalePayment(check.get(), Paid(pkCard, 500000)));
  ASSERT_EQ(check->Payments.size(), 2u);
  EXPECT_EQ(check->Payments[0]->Kind, pkCard);
  EXPECT_EQ(check->Payments[0]->Tag, kNewPaymentTag);
  EXPECT_EQ(check->Payments[1]->Amount, 500000);
  EXPECT_EQ(check->Balance, 0);
  EXPECT_EQ(notices.Texts(), (std::vector<std::string>{"Сумма оплаты слишком велика - ввод игнорируется!",
                                                       "Оплата этого вида не может превышать задолженности по чеку!"}));
  // The card goes in front of the cash that was there first, so both insertions are at index 0.
  // The second cash payment only updates the line.
  EXPECT_EQ(tape.Of("InsertPaymentLine"), (std::vector<std::string>{"InsertPaymentLine 0", "InsertPaymentLine 0"}));
  EXPECT_EQ(tape.Of("UpdatePaymentLine"), std::vector<std::string>{"UpdatePaymentLine 0"});

  // What goes is the last payment in kind order, not the last one added: first the cash, then the
  // card. With none left the check is open for lines again.
  ASSERT_TRUE(RemoveLastSalePayment(check.get()));
  EXPECT_EQ(check->Balance, -500000);
  EXPECT_EQ(check->State, scPaying);
  ASSERT_TRUE(RemoveLastSalePayment(check.get()));
  EXPECT_EQ(check->State, scOpen);
  EXPECT_EQ(check->Balance, -1000000);
  EXPECT_FALSE(RemoveLastSalePayment(check.get()));
  EXPECT_EQ(tape.Of("DeletePaymentLine"), (std::vector<std::string>{"DeletePaymentLine 1", "DeletePaymentLine 0"}));
}

TEST_F(SaleCheck, FreePercentDiscountsHalfUpToTheKopeck) {
  Begin();
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(kMilk, 123500, 10000), false));
  // 10 % of 12.35 is 1.235, rounded up to 1.24, which leaves 11.11. The check's percent is worked
  // back from the rounded discount, so it differs from the line's 100000.
  SetManualPercent(check.get(), 100000);
  RecalcSaleCheck(check.get(), true);
  const TSaleItem& line = *check->Items[0];
  EXPECT_EQ(line.DiscountPercent, 100000);
  EXPECT_EQ(line.DiscountedSum, 111100);
  EXPECT_EQ(GetField(line.DiscountText), Cp("произвольная"));
  EXPECT_EQ(check->Discount, 12400);
  EXPECT_EQ(check->DiscountPercent, 100405);  // 1.24 of 12.35 is 10.0405 %
  EXPECT_EQ(check->Due, 111100);
  EXPECT_EQ(check->Balance, -111100);

  tape.Calls.clear();
  // The setters return whether the value changed. This one refreshes its display even when it did
  // not; the other three call nothing.
  EXPECT_FALSE(SetSaleCheckDiscount(check.get(), 12400));
  EXPECT_EQ(tape.Calls, std::vector<std::string>{"ShowCheckDiscount"});
  EXPECT_FALSE(SetSaleCheckDue(check.get(), 111100));
  EXPECT_FALSE(SetSaleCheckTotal(check.get(), 123500));
  EXPECT_FALSE(SetSaleCheckBalance(check.get(), -111100));
  EXPECT_EQ(tape.Calls.size(), 1u) << "unchanged values call nothing else";

  // A kopeck on 20 000.00 is a percent that rounds to nothing.
  check->Total = 200000000;
  // The total was written directly, past its setter, so the discount is measured against 20
  // 000.00. The result is true because the sum changed from 12400 to 100, whatever the percent.
  EXPECT_TRUE(SetSaleCheckDiscount(check.get(), 100));
  EXPECT_EQ(check->DiscountPercent, 0);
}

TEST_F(SaleCheck, FirstRegisteredLineStampsTheOwnersStartTime) {
  Begin();
  // A time long past, so that a new stamp can be told from it. It is put back before the second
  // line to show that this one leaves it alone.
  owner.StartTime = 1.0;
  const TDateTime before = Now();
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(kMilk, 500000, 10000), true));
  EXPECT_GE(owner.StartTime, before);
  EXPECT_EQ(FirstRegistrationDone, 1);
  owner.StartTime = 1.0;
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(kBread, 500000, 10000), true));
  EXPECT_EQ(owner.StartTime, 1.0) << "only the document's first line";

  // A check without an owner registers without one.
  FirstRegistrationDone = 0;
  // With the flag cleared the next line counts as a first one and would stamp the owner. Without
  // an owner the registration must still succeed and set the flag.
  check->Owner = nullptr;
  ASSERT_TRUE(AddSaleItem(check.get(), Goods(4600000000003, 500000, 10000), true));
  EXPECT_EQ(FirstRegistrationDone, 1);
}

TEST(SaleCheckMarks, RegistrationMarkAndItsClearing) {
  EXPECT_TRUE(IsLineRegistered(kSaleItemTag));
  EXPECT_TRUE(IsLineRegistered(kPaymentTag));
  EXPECT_FALSE(IsLineRegistered(kNewSaleItemTag));
  EXPECT_FALSE(IsLineRegistered(0x00000120));
  std::uint32_t tag = kSaleItemTag;
  // Clearing turns the tag of a registered line back into that of a new one.
  ClearDeviceState(tag);
  EXPECT_EQ(tag, kNewSaleItemTag);
  TSaleCheckPtr c;
  // Freeing a null check is allowed, and freeing leaves the pointer null, so it can be repeated.
  FreeSaleCheck(c);
  NewSaleCheck(c);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->State, scNone);
  FreeSaleCheck(c);
  EXPECT_EQ(c, nullptr);
  // A null check has to be ignored here; reaching the end of the test is the proof.
  RecalcSaleCheck(nullptr, true);
}

}  // namespace
