// Building a return or annulment document: opening, lines by check, from the
// whole source check and from the catalog, proration, totals and refunds,
// with the return window and the refund lines faked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "sessions/return_check.h"
#include "sessions/journal_text.h"
#include "sessions/return_document_source.h"
#include "station/firm_settings.h"
#include "station/items_manager.h"
#include "tests/sessions/return_fixture.h"
#include "tests/station/catalog_test_lines.h"

namespace {

using ::testing::ElementsAre;

// Pads with spaces on the right, counting bytes. The width must be at least the length of the
// text: the subtraction is unsigned, so a longer text would ask for an enormous string and throw.
std::string Padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

class ReturnBuilding : public ReturnFixture {};

TEST_F(ReturnBuilding, OpensNumberedFromTheHeaderAndShowsItself) {
  UseDevices(false);
  PutCash(100000);
  // Taken before opening, so the expected number does not depend on what opening does to the
  // header.
  const std::int32_t counter = SessionHeader.DocumentCounter;
  ASSERT_TRUE(OpenReturnCheck(SessionHeader, ReturnDocument, kReturnKind));
  EXPECT_EQ(Doc().Status, rcOpen);
  EXPECT_EQ(Doc().Number, counter + 1);
  EXPECT_EQ(Doc().SourceDesk, 2);
  EXPECT_EQ(Doc().SourceSession, 14);
  EXPECT_EQ(Doc().SourceCheckNumber, 3);
  EXPECT_EQ(list.Labels[TReturnLabel::Label2], std::to_string(counter + 1));
  EXPECT_EQ(list.Labels[TReturnLabel::Label4], "     0.00");
  const std::string serial = CharsToStr(SessionHeader.RegisterSerial, kRegisterSerialChars, ' ');
  // Sizes here are bytes, and a Cyrillic letter takes two of them in UTF-8. snprintf cuts the text
  // silently at 79 bytes, so a longer heading needs a larger buffer.
  char heading[80];
  std::snprintf(heading, sizeof heading, "  Чек № %06d                фиск.рег. %s", counter + 1, serial.c_str());
  EXPECT_THAT(list.Lines, ElementsAre(heading, std::string(52, '-')));
  EXPECT_THAT(journal.Utf8(), ElementsAre("B:ВОЗВРАТ ТОВАРА (Чек №" + std::to_string(counter + 1) + ")", "L:"));
  EXPECT_EQ(Cp1251ToUtf8(ReturnEndText), "ОТКАЗ ОТ ЗАВЕРШЕНИЯ ЧЕКА");

  // The title depends on the kind and the number alone, so the bare documents below are enough.
  // The last row uses a kind that is none of the three named ones and gets the general title.
  struct {
    std::int32_t Kind;
    const char* Title;
  } titles[] = {{kAnnulPurchaseKind, "АННУЛИРОВАНИЕ ПОКУПКИ (Чек №7)"},
                {kAnnulCheckKind, "АННУЛИРОВАНИЕ ЧЕКА (Чек №7)"},
                {kReturnKind, "ВОЗВРАТ ТОВАРА (Чек №7)"},
                {1, "АННУЛИРОВАНИЕ/ВОЗВРАТ (Чек №7)"}};
  for (const auto& t : titles) {
    TReturnCheck d;
    d.Kind = t.Kind;
    d.Number = 7;
    EXPECT_EQ(Cp1251ToUtf8(ReturnJournalTitle(d)), t.Title);
  }

  // Drops the opening block, so that only what freeing writes is compared. A document freed before
  // completion ends its block with the refusal text, and the pointer is reset, which makes a
  // second call do nothing.
  journal.Clear();
  FreeReturnCheck(ReturnDocument);
  EXPECT_EQ(ReturnDocument, nullptr);
  EXPECT_THAT(journal.Utf8(), ElementsAre("E:ОТКАЗ ОТ ЗАВЕРШЕНИЯ ЧЕКА"));
  journal.Clear();
  FreeReturnCheck(ReturnDocument);
  EXPECT_TRUE(journal.Pieces().empty()) << "no document: nothing at all";
}

// The two refusals leave different states behind. A session that is already blocked yields no
// document at all, while a register that disagrees leaves one with status completed and number 0.
// Callers therefore have to go by the returned value and not by the pointer.
TEST_F(ReturnBuilding, BlockedSessionOrDisagreeingRegisterOpensNothing) {
  UseDevices(false);
  MakeSource();
  SessionHeader.State = ssBlocked;
  EXPECT_FALSE(OpenReturnCheck(SessionHeader, ReturnDocument, kReturnKind));
  EXPECT_EQ(ReturnDocument, nullptr);
  EXPECT_THAT(notices.Texts(), ElementsAre("Смена заблокирована - работа кассира невозможна!"));

  SessionHeader.State = ssOpen;
  Readjust([](TFiscalRegisterSettings& s) { s.MismatchBits = rmZCounter; });
  // Cleared so that the later check for a notice cannot be satisfied by the one from the first
  // refusal.
  notices.Clear();
  EXPECT_FALSE(OpenReturnCheck(SessionHeader, ReturnDocument, kAnnulCheckKind));
  ASSERT_NE(ReturnDocument, nullptr);
  EXPECT_EQ(Doc().Status, rcCompleted);
  EXPECT_EQ(Doc().Number, 0);
  EXPECT_EQ(SessionHeader.State, ssBlocked) << "blocked by the reconciliation";
  EXPECT_FALSE(notices.Texts().empty());
  EXPECT_TRUE(journal.Pieces().empty()) << "no block begun";
  EXPECT_TRUE(list.Lines.empty());

  // Never opened: it takes nothing and is never closed, cancelled or appended.
  const auto documents = Documents().size();
  // The source line and payment are passed along to show that the refusal comes before anything is
  // written to them: Cancelled and Applied stay 0.
  EXPECT_FALSE(AddReturnPosition(&Doc(), *source->Items[0], source->Items[0].get()));
  EXPECT_FALSE(FillReturnFromSource(&Doc(), *source));
  EXPECT_FALSE(AddReturnPayment(&Doc(), RefundOf(SourceCash(), 10000), &SourceCash()));
  EXPECT_TRUE(Doc().Items.empty());
  EXPECT_TRUE(Doc().Payments.empty());
  EXPECT_EQ(source->Items[0]->Cancelled, 0);
  EXPECT_EQ(SourceCash().Applied, 0);
  EXPECT_FALSE(CloseReturnCheck(ReturnDocument));
  EXPECT_FALSE(CancelReturnCheck(ReturnDocument));
  EXPECT_EQ(Documents().size(), documents);
  // Although it was never opened, the document still exists and has to be freed.
  FreeReturnCheck(ReturnDocument);
  EXPECT_EQ(ReturnDocument, nullptr);
}

// The position's sums are the source's sums times returned quantity over source quantity, rounded
// to 100 units, which is one kopeck. With 10000 units to the whole, a third of 1.00 is 3333.3 and
// gives 3300, and two thirds are 6666.7 and give 6700. Sum and DiscountedSum are each rounded on
// their own.
TEST_F(ReturnBuilding, ProratesToTheKopeckHalfUpAlsoAtTheLargestSums) {
  struct TCase {
    const char* What;
    Currency SourceQuantity, SourceSum, SourceDiscounted, Quantity, Sum, Discounted;
  };
  // The digit separator stands where the decimal point would, with four decimals behind it.
  // Multiplied by a quantity of 30000 this no longer fits 64 bits, so the last two cases hold only
  // if the intermediate product is wider or avoided.
  const Currency kLargest = 922337203685477'0000;  // the largest whole sum of a Currency
  const TCase cases[] = {
      {"3 of 5 at 10.00", 50000, 100000, 90000, 30000, 60000, 54000},
      {"source quantity 0", 0, 100000, 100000, 10000, 0, 0},
      {"a third", 30000, 10000, 10000, 10000, 3300, 3300},
      {"two thirds round up", 30000, 10000, 10000, 20000, 6700, 6700},
      {"half a kopeck rounds up", 20000, 100, 300, 10000, 100, 200},
      {"a weight", 15000, 630000, 600000, 3450, 144900, 138000},
      {"all of the largest sum", 30000, kLargest, kLargest - 10000, 30000, kLargest, kLargest - 10000},
      {"a third of the largest sum", 30000, kLargest, kLargest, 10000, 307445734561825'6700, 307445734561825'6700},
  };
  for (const TCase& c : cases) {
    TSaleItem s{};
    s.Quantity = c.SourceQuantity;
    s.Sum = c.SourceSum;
    s.DiscountedSum = c.SourceDiscounted;
    TSaleItem l{};
    l.Quantity = c.Quantity;
    // A value no case expects. With a source quantity of 0 the function must write zeros itself,
    // and leaving the line untouched would show up here.
    l.Sum = l.DiscountedSum = 123;
    ProrateReturnPosition(s, l);
    EXPECT_EQ(l.Sum, c.Sum) << c.What;
    EXPECT_EQ(l.DiscountedSum, c.Discounted) << c.What;
  }
}

// Follows the source's Cancelled counter through a fill, a removal and a clearing. The counter
// rises by what the document takes and falls by the same amount when a line leaves it, so earlier
// returns are kept.
TEST_F(ReturnBuilding, FillsFromTheSourceWhatIsLeftAndGivesItBackWhenCleared) {
  UseDevices(false);
  MakeSource();
  source->Items[0]->Cancelled = 20000;  // 2 of the 5 milk given back already
  Open(kAnnulCheckKind);
  ASSERT_TRUE(FillReturnFromSource(&Doc(), *source));
  ASSERT_EQ(Doc().Items.size(), 2u);
  const TSaleItem& milk = *Doc().Items[0].Line;
  // 5 less the 2 already given back leaves 3, and 10.00 * 3 / 5 = 6.00.
  EXPECT_EQ(milk.Quantity, 30000);
  EXPECT_EQ(milk.Sum, 60000);
  EXPECT_EQ(milk.DiscountedSum, 60000);
  EXPECT_EQ(milk.Tag, 0x04000000u);
  EXPECT_EQ(Doc().Items[0].Source, source->Items[0].get());
  EXPECT_EQ(Doc().Items[1].Line->DiscountedSum, 300000);
  for (const TReturnItem& item : Doc().Items) EXPECT_EQ(item.Line->Cancelled, 0) << "the document's own stay 0";
  // The 2 from before plus the 3 taken now. This counter is what keeps the same goods from being
  // returned twice, as the second fill shows.
  EXPECT_EQ(source->Items[0]->Cancelled, 50000);
  EXPECT_EQ(source->Items[1]->Cancelled, 15000);
  EXPECT_EQ(Doc().Total, 360000);
  // The balance is refunds less total, so it starts negative and reaches 0 when everything is
  // refunded.
  EXPECT_EQ(Doc().Balance, -360000);
  EXPECT_EQ(list.Labels[TReturnLabel::Label4], "    36.00");
  ASSERT_EQ(list.Lines.size(), 5u);
  // Name and quantity share 38 columns and the sum takes 10. " x 1.5" uses six of them, leaving 32
  // for the name, and " x 3" uses four, leaving 34.
  const std::string cheeseLine = " 2." + Padded("CHEESE", 32) + " x 1.5     30.00";
  EXPECT_EQ(list.Lines[1], " 1." + Padded("MILK", 34) + " x 3      6.00");
  EXPECT_EQ(list.Lines[2], cheeseLine);
  EXPECT_EQ(list.Lines[3], std::string(52, '-'));
  EXPECT_EQ(list.Lines[4], "    ИТОГ:      36.00");
  EXPECT_EQ(list.Cleared, 2);
  EXPECT_EQ(list.Repaints, 2);

  // Nothing left to give back.
  EXPECT_FALSE(FillReturnFromSource(&Doc(), *source));
  EXPECT_EQ(Doc().Items.size(), 2u);

  ASSERT_TRUE(RemoveReturnPosition(&Doc(), 0));
  // Back to the 2 from before and not to 0: only this document's 3 are taken off.
  EXPECT_EQ(source->Items[0]->Cancelled, 20000);
  EXPECT_EQ(Doc().Total, 300000);
  // The cheese moves up to the first row but keeps its printed number 2.
  EXPECT_EQ(list.Lines[1], cheeseLine);
  // One line is left, so index 1 is past the end and is refused.
  EXPECT_FALSE(RemoveReturnPosition(&Doc(), 1));
  ASSERT_TRUE(ClearReturnPositions(&Doc()));
  EXPECT_EQ(source->Items[0]->Cancelled, 20000);
  EXPECT_EQ(source->Items[1]->Cancelled, 0);
  // The heading is compared with itself, so the check is that three rows remain and that the total
  // is back to zero.
  EXPECT_THAT(list.Lines, ElementsAre(list.Lines[0], std::string(52, '-'), "    ИТОГ:       0.00"));

  // A cancelled check keeps its lines but gives none back.
  source->Due = source->Total = 0;
  // Both lines have quantity left again, 3 and 1.5, so it is the zeroed amounts that refuse the
  // fill.
  EXPECT_FALSE(FillReturnFromSource(&Doc(), *source));
  EXPECT_TRUE(Doc().Items.empty());
}

// Here the lines are not separate objects but pointers into one byte buffer, a header followed by
// the sale items. Filling must raise Cancelled in that buffer through the pointers.
TEST_F(ReturnBuilding, FillsFromTheStoredCheckTheViewerChoseInItsWorkingCopy) {
  UseDevices(false);
  MakeSource();
  TSourceCheck stored;
  TDocumentHeader header{};
  header.Amount = 400000;
  // Sized once, before any pointer into it is taken. Growing the buffer later could move it and
  // leave stored.Items dangling.
  stored.SourceCopy.resize(sizeof header + 2 * sizeof(TSaleItem));
  std::memcpy(stored.SourceCopy.data(), &header, sizeof header);
  for (int i = 0; i < 2; ++i) {
    TSaleItem line = *source->Items[static_cast<std::size_t>(i)];
    // 4 of the 5 are gone, so 1 is left and its sum is 10.00 / 5 = 2.00.
    if (i == 0) line.Cancelled = 40000;
    auto* at = stored.SourceCopy.data() + sizeof header + i * sizeof line;
    std::memcpy(at, &line, sizeof line);
    stored.Items.push_back(reinterpret_cast<TSaleItem*>(at));
  }
  Open(kAnnulCheckKind);
  ASSERT_TRUE(FillReturnFromSource(&Doc(), stored));
  ASSERT_EQ(Doc().Items.size(), 2u);
  EXPECT_EQ(Doc().Items[0].Line->Quantity, 10000);
  EXPECT_EQ(Doc().Items[0].Line->Sum, 20000);
  EXPECT_EQ(Doc().Items[0].Source, stored.Items[0]);
  EXPECT_EQ(stored.Items[0]->Cancelled, 50000);
  EXPECT_EQ(stored.Items[1]->Cancelled, 15000);
  ASSERT_TRUE(ClearReturnPositions(&Doc()));
  EXPECT_EQ(stored.Items[0]->Cancelled, 40000);

  header.Amount = 0;  // a cancelled check
  // Overwrites the header bytes alone, so the lines behind it and the pointers to them stay valid.
  // Quantity is still left on both lines, and the zero amount is what refuses.
  std::memcpy(stored.SourceCopy.data(), &header, sizeof header);
  EXPECT_FALSE(FillReturnFromSource(&Doc(), stored));
  EXPECT_TRUE(Doc().Items.empty());
}

// Reaching MaxPositions is reported by a notice and not by the returned value: both calls return
// true although a line was left out. To know whether a line was added, compare the number of
// items.
TEST_F(ReturnBuilding, FullDocumentOnlySaysSoOnce) {
  UseDevices(false);
  MakeSource();
  StationSettings.MaxPositions = 1;
  Open(kAnnulCheckKind);
  EXPECT_TRUE(FillReturnFromSource(&Doc(), *source));
  EXPECT_EQ(Doc().Items.size(), 1u);
  EXPECT_EQ(notices.Texts().size(), 1u);
  // The line that found no room must not be marked as given back, or it could not be returned in
  // the next document.
  EXPECT_EQ(source->Items[1]->Cancelled, 0);

  StationSettings.MaxPositions = 2;
  TSaleItem line = Goods(33, 10000, 10000, "TEA");
  line.DiscountedSum = line.Sum;
  notices.Clear();
  // Without a source argument the line stands on its own, and no Cancelled counter is involved.
  EXPECT_TRUE(AddReturnPosition(&Doc(), line));
  EXPECT_TRUE(notices.Texts().empty()) << "the last line is taken";
  EXPECT_TRUE(AddReturnPosition(&Doc(), line));
  EXPECT_EQ(Doc().Items.size(), 2u);
  EXPECT_THAT(notices.Texts(), ElementsAre("Достигнуто максимальное количество покупок в чеке!\r\nЗакройте текущий "
                                           "чек и продолжите следующий..."));
  // A quantity of 1 is not printed, so the name has all 38 columns.
  EXPECT_EQ(list.Lines[2], " 2." + Padded("TEA", 38) + "      1.00");
}

// Traces 40.00 of refunds: 5.00 in cash, 10.00 and 5.00 to the source card, 10.00 to another card.
// That is 30.00 in three entries, because the second card refund joins the first, and leaves a
// balance of -10.00.
TEST_F(ReturnBuilding, RefundsStaySortedMergeAndKeepTheSourcePaymentsInStep) {
  UseDevices(true);
  MakeSource();
  PutCash(1000000);
  Open(kReturnKind);
  ASSERT_TRUE(FillReturnFromSource(&Doc(), *source));  // 40.00 to refund
  TPayment cash = RefundOf(SourceCash(), 50000);
  cash.Applied = 777;  // whatever the dispatcher leaves there stays out of the document
  ASSERT_TRUE(AddReturnPayment(&Doc(), cash, &SourceCash()));
  ASSERT_TRUE(AddReturnPayment(&Doc(), RefundOf(SourceCard(), 100000), &SourceCard()));
  ASSERT_TRUE(AddReturnPayment(&Doc(), RefundOf(SourceCard(), 50000), &SourceCard()));
  TPayment other = CardPayment(pkCard, 100000, kOtherTrack);
  ASSERT_TRUE(AddReturnPayment(&Doc(), other));
  ASSERT_EQ(Doc().Payments.size(), 3u);
  EXPECT_EQ(GetField(Doc().Payments[0].Payment->CardData), kOtherTrack) << "before the first of its kind";
  EXPECT_EQ(Doc().Payments[0].Source, nullptr);
  EXPECT_EQ(Doc().Payments[1].Payment->Amount, 150000) << "merged";
  EXPECT_EQ(Doc().Payments[1].Source, &SourceCard());
  EXPECT_EQ(Doc().Payments[2].Payment->Kind, pkCash) << "cash behind the card";
  for (const TReturnRefund& r : Doc().Payments) {
    EXPECT_EQ(r.Payment->Applied, 0);
    EXPECT_EQ(r.Payment->Tag, 0x06000000u);
  }
  // Applied on the source payment sums up what this document refunds against it, here 10.00 +
  // 5.00. The document's own copies keep 0.
  EXPECT_EQ(SourceCard().Applied, 150000);
  EXPECT_EQ(SourceCash().Applied, 50000);
  EXPECT_EQ(Doc().Balance, -100000);
  // The list on screen gets the same index as the document. Cash goes in first, the card before
  // it, the merge only updates, and the other card goes before the first one.
  EXPECT_THAT(refundLines.Calls, ElementsAre("Insert 0", "Insert 0", "Update 0", "Insert 0"));

  // No more than is left to refund: the register would take no more.
  notices.Clear();
  // One unit, 0.0001, above the 10.00 still open is already refused. The exact amount is accepted
  // further down.
  EXPECT_FALSE(AddReturnPayment(&Doc(), RefundOf(SourceCash(), 100001), &SourceCash()));
  EXPECT_THAT(notices.Texts(), ElementsAre("Сумма возврата превышает остаток к возврату!"));
  EXPECT_EQ(SourceCash().Applied, 50000);
  notices.Clear();
  EXPECT_FALSE(AddReturnPayment(&Doc(), RefundOf(SourceCash(), -10000), &SourceCash()));
  EXPECT_EQ(notices.Texts().size(), 1u) << "the amount's limit says why";
  EXPECT_EQ(SourceCash().Applied, 50000);
  EXPECT_EQ(Doc().Balance, -100000);
  // Joins the earlier cash refund instead of adding an entry, so the count stays 3 while the
  // balance reaches 0.
  ASSERT_TRUE(AddReturnPayment(&Doc(), RefundOf(SourceCash(), 100000), &SourceCash()));
  EXPECT_EQ(Doc().Balance, 0);
  EXPECT_EQ(Doc().Payments.size(), 3u);

  refundLines.Calls.clear();
  ASSERT_TRUE(RemoveLastReturnPayment(&Doc()));
  // The last entry holds both cash refunds, 5.00 and 10.00, and removing it takes back the two
  // together.
  EXPECT_EQ(SourceCash().Applied, 0);
  ASSERT_TRUE(RemoveReturnPayment(&Doc(), 1));
  EXPECT_EQ(SourceCard().Applied, 0);
  // Only index 0 is left, so the same index is now out of range.
  EXPECT_FALSE(RemoveReturnPayment(&Doc(), 1));
  ASSERT_TRUE(RemoveLastReturnPayment(&Doc()));
  EXPECT_FALSE(RemoveLastReturnPayment(&Doc()));
  EXPECT_EQ(Doc().Balance, -400000);
  EXPECT_THAT(refundLines.Calls, ElementsAre("Delete 2", "Delete 1", "Delete 0"));

  // The document as the session file gets it: pointers into its lists.
  ASSERT_TRUE(AddReturnPayment(&Doc(), RefundOf(SourceCash(), 400000), &SourceCash()));
  Doc().Confirmed = 1;
  Doc().FirstRegistration = 45000.5;
  // Holds pointers to the document's lines and payments, not copies, so it must not be used after
  // the document is freed or its lists are changed.
  const TReturnDocumentSource s = ReturnDocumentSource(Doc());
  EXPECT_EQ(s.Kind, kReturnKind);
  EXPECT_EQ(s.Total, 400000);
  EXPECT_EQ(s.FirstRegistration, 45000.5);
  EXPECT_EQ(s.SourceDesk, 2);
  EXPECT_EQ(s.SourceSession, 14);
  EXPECT_EQ(s.SourceCheckNumber, 3);
  EXPECT_TRUE(s.Confirmed);
  EXPECT_EQ(s.Client, nullptr);
  EXPECT_EQ(s.Change, 0);
  EXPECT_TRUE(s.CountsInTotals);
  ASSERT_EQ(s.Items.size(), 2u);
  EXPECT_EQ(s.Items[1], Doc().Items[1].Line.get());
  ASSERT_EQ(s.Payments.size(), 1u);
  EXPECT_EQ(s.Payments[0], Doc().Payments[0].Payment.get());
}

// With 10.00 in the drawer and 40.00 to refund, the setting decides whether a cash refund may go
// beyond what the drawer holds. A refund to a card needs its terminal to be available.
TEST_F(ReturnBuilding, RefundKindsTheDrawerOrTheDevicesCannotPay) {
  UseDevices(true);
  MakeSource();
  PutCash(100000);
  Open(kReturnKind);
  ASSERT_TRUE(FillReturnFromSource(&Doc(), *source));

  StationSettings.RefuseShortReturn = 1;
  EXPECT_FALSE(AddReturnPayment(&Doc(), RefundOf(SourceCash(), 100001), &SourceCash()));
  EXPECT_THAT(notices.Texts(), ElementsAre("Возвращаемая сумма превышает сумму наличных в кассе!"));
  EXPECT_TRUE(AddReturnPayment(&Doc(), RefundOf(SourceCash(), 100000), &SourceCash())) << "all the drawer holds";
  StationSettings.RefuseShortReturn = 0;
  EXPECT_TRUE(AddReturnPayment(&Doc(), RefundOf(SourceCash(), 50000), &SourceCash())) << "a shortfall is deposited";
  EXPECT_EQ(SourceCash().Applied, 150000);

  // Closed and reopened around the change, so that the devices are opened with the offline setting
  // already in place.
  devices->CloseAll();
  terminal->Settings().Offline = 1;
  devices->OpenAll();
  notices.Clear();
  EXPECT_FALSE(AddReturnPayment(&Doc(), RefundOf(SourceCard(), 100000), &SourceCard()));
  EXPECT_THAT(notices.Texts(), ElementsAre("Средство оплаты недоступно!"));
  EXPECT_EQ(SourceCard().Applied, 0);
  EXPECT_EQ(Doc().Payments.size(), 1u);
  // -40.00 plus the 15.00 of cash. The refused card refund changed neither the balance nor the
  // source payment.
  EXPECT_EQ(Doc().Balance, -250000);
}

// Gives each test its own catalog and installs counting callbacks in the place of the sale's. A
// look-up has to work without calling them and leave them installed afterwards.
class ReturnLookup : public ReturnFixture {
 protected:
  void SetUp() override {
    ReturnFixture::SetUp();
    // Written before the manager is created on this folder, so that the catalog is there for it to
    // read.
    folder.Write("X20240101_000001.dat",
                 CatalogLine("777", "Bread", "30.00") + CatalogLine("2812345", Cp("Сыр весовой"), "420.00") +
                     CatalogLine("13", Cp("Неправильный ШТРИХКОД"), "1.00") + CatalogLine("14", "Dear", "1000000.00") +
                     CatalogLine("15", "Gold", "999999.99"));
    goods = std::make_unique<TItemsManager>(folder.Path());
    ItemsManager = goods.get();
    goods->QuantityCallback = [this](bool, Currency) { return ++saleCallbacks > 0; };
    goods->SumCallback = [this](bool, Currency) { return ++saleCallbacks > 0; };
  }
  void TearDown() override {
    // The global pointer is reset before the manager is destroyed, so that it never points to a
    // dead object.
    ItemsManager = nullptr;
    goods.reset();
    ReturnFixture::TearDown();
  }
  // The sale's callbacks are in place again.
  void ExpectSaleCallbacks() {
    const int before = saleCallbacks;
    EXPECT_TRUE(goods->QuantityCallback(false, 1));
    EXPECT_TRUE(goods->SumCallback(false, 1));
    EXPECT_EQ(saleCallbacks, before + 2);
    saleCallbacks = before;
  }
  // ReturnLine is both input and result: the look-up reads the quantity from it and fills in the
  // rest. Starting from an empty line keeps values of an earlier look-up out.
  bool Lookup(const char* code, Currency quantity = 10000) {
    ReturnLine = TSaleItem{};
    ReturnLine.Quantity = quantity;
    return LookupReturnItem(code);
  }

  std::unique_ptr<TItemsManager> goods;
  int saleCallbacks = 0;
};

TEST_F(ReturnLookup, FillsTheLineFromTheCatalogAndPutsTheCallbacksBack) {
  ASSERT_TRUE(Lookup("777", 20000));
  EXPECT_EQ(ReturnLine.Code, goods->LastCode);
  // The name field is 40 characters wide and filled up with spaces.
  EXPECT_EQ(GetField(ReturnLine.Name), "Bread" + std::string(35, ' '));
  EXPECT_EQ(ReturnLine.Price, 300000);
  EXPECT_EQ(ReturnLine.Sum, 600000);
  EXPECT_EQ(ReturnLine.DiscountedSum, 600000);
  EXPECT_EQ(ReturnLine.CatalogValue, 0);
  ExpectSaleCallbacks();

  // A weight barcode's weight becomes the quantity.
  ASSERT_TRUE(Lookup("2812345012346"));
  // The catalog code 2812345 is followed by 01234, that is 1.234, which replaces the quantity of 1
  // passed in. The final digit does not enter the weight. The sum is 420.00 * 1.234 = 518.28.
  EXPECT_EQ(ReturnLine.Quantity, 12340);
  EXPECT_EQ(ReturnLine.Sum, 5182800);
  ExpectSaleCallbacks();

  // An unknown code and a reserved name fail without a notice, while an exceeded limit shows one.
  // Code 15 passes on its price and fails on the sum, 100 * 999999.99.
  struct {
    const char* Code;
    Currency Quantity;
    bool Notice;
  } refused[] = {{"999", 10000, false},  // not in the catalog
                 {"13", 10000, false},   // a reserved barcode name
                 {"14", 10000, true},    // price above the limit
                 {"15", 1000000, true}}; // sum above the limit
  for (const auto& r : refused) {
    notices.Clear();
    EXPECT_FALSE(Lookup(r.Code, r.Quantity)) << r.Code;
    EXPECT_EQ(notices.Texts().empty(), !r.Notice) << r.Code;
    // Checked after each refusal too, since a failed look-up that left its own callbacks behind
    // would disturb the next sale.
    ExpectSaleCallbacks();
  }
  EXPECT_EQ(saleCallbacks, 0) << "the sale's callbacks never ran during a look-up";
}

}  // namespace
