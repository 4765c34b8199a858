// The check tape fed by the real sale and long check operations into a fake
// tape list and fake labels: the whole tape after each step, the positions
// kept in the documents, the scroll and the selected line.
#include "sessions/check_tape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sessions/entry_values.h"
#include "sessions/long_check.h"
#include "sessions/register_status.h"
#include "sessions/tape_list_view.h"
#include "station/text_format.h"
#include "tests/sessions/long_check_fixture.h"

namespace {

// Amounts, quantities and percents share this fixed-point scale of 10000 per unit: 25000 reads as
// a quantity of 2.5 and 125000 as 12.50, while 10 * kRub is 10.00 as a price and 10% as a
// discount.
constexpr Currency kRub = kCurrencyScale;
constexpr int kShown = 31;

// The tape list; an index outside it fails the test.
class TFakeTapeList : public TTapeListView {
 public:
  // The fake installs itself in the global TapeListView for its lifetime, and the destructor
  // clears the pointer so that nothing can reach a destroyed list. Two of these alive at once
  // would overwrite each other's registration.
  TFakeTapeList() { TapeListView = this; }
  ~TFakeTapeList() override { TapeListView = nullptr; }
  int LineCount() const override { return static_cast<int>(Lines.size()); }
  void InsertLine(int index, const std::string& text) override {
    // One past the end is allowed here, since inserting at LineCount() is an append. Writing and
    // deleting pass 0 because they need an existing line.
    if (Inside(index, 1)) Lines.insert(Lines.begin() + index, text);
  }
  void AppendLine(const std::string& text) override { Lines.push_back(text); }
  void SetLine(int index, const std::string& text) override {
    if (Inside(index, 0)) Lines[static_cast<std::size_t>(index)] = text;
  }
  void DeleteLine(int index) override {
    if (Inside(index, 0)) Lines.erase(Lines.begin() + index);
  }
  void ClearLines() override {
    Lines.clear();
    // Clearing also drops the selection and the scroll, so neither index can outlive the lines it
    // pointed to.
    Selected = -1;
    Top = 0;
  }
  int ShownLines() const override { return kShown; }
  int TopLine() const override { return Top; }
  void SetTopLine(int index) override {
    // Zero is accepted even for an empty list, where Inside would reject it; this lets the tape
    // scroll to the top after a clear.
    if (index != 0 && !Inside(index, 0)) return;
    Top = index;
  }
  int Selection() const override { return Selected; }
  void SetSelection(int index) override {
    // -1 means no selection and skips the range check.
    if (index != -1 && !Inside(index, 0)) return;
    Selected = index;
  }
  // Nothing is drawn; the count lets a test compare before and after a change to see that a
  // repaint was asked for.
  void RepaintNow() override { ++Repaints; }

  // The tape writes its lines in code page 1251, while the expectations in this source are UTF-8,
  // so the comparison converts a copy and leaves Lines as written.
  std::vector<std::string> Utf8() const {
    std::vector<std::string> out;
    for (const std::string& l : Lines) out.push_back(Cp1251ToUtf8(l));
    return out;
  }
  std::vector<std::string> Lines;
  int Top = 0;
  int Selected = -1;
  int Repaints = 0;

 private:
  // A bad index is recorded as a non-fatal failure and false is returned, so the caller skips the
  // vector access that would be undefined and the test runs on to report the rest.
  bool Inside(int index, int past) const {
    if (index >= 0 && index < LineCount() + past) return true;
    ADD_FAILURE() << "tape index " << index << " outside a list of " << LineCount();
    return false;
  }
};

// The labels' texts in UTF-8, their visibility and the current-item panel.
class TFakeTapeLabels : public TCashierView {
 public:
  TFakeTapeLabels() { CashierView = this; }
  ~TFakeTapeLabels() override { CashierView = nullptr; }
  void SetLabelText(TCashierLabel label, const std::string& text) override { Texts[label] = Cp1251ToUtf8(text); }
  void SetLabelVisible(TCashierLabel label, bool visible) override { Visible[label] = visible; }
  // The panel argument is ignored: a call for whichever panel sets the same flag.
  void SetPanelVisible(TCashierPanel, bool visible) override { Panel6Visible = visible; }
  // The marker separates a label that was not written at all from one that was set to an empty
  // string, which the client label test expects.
  std::string Of(TCashierLabel label) const {
    auto it = Texts.find(label);
    return it == Texts.end() ? "<never set>" : it->second;
  }
  std::map<TCashierLabel, std::string> Texts;
  std::map<TCashierLabel, bool> Visible;
  bool Panel6Visible = true;
};

const char* const kApples = "ЯБЛОКИ ГОЛДЕН ОТБОРНЫЕ";

// Joins the real long check operations of the base fixture to the two fakes. The operations run on
// lc, the tape reacts through the global views, and the tests read list and screen afterwards.
class CheckTapeTest : public LongCheckFixture {
 protected:
  void SetUp() override {
    LongCheckFixture::SetUp();
    // The number format is global and one test switches its decimal separator, so it is saved here
    // and restored in TearDown to keep the tests independent of their order.
    savedFormat = StationNumberFormat;
    StationNumberFormat = TNumberFormat{'.', ','};
    // The next document takes the counter plus one, which is why the expected headers start at
    // 000042 and further checks go on with 000043.
    SessionHeader.DocumentCounter = 41;
    PutRegisterSerial(SessionHeader.RegisterSerial, "FR-0042");
    Answers[dcAuthorizePayment] = true;
    Answers[dcRefundPayment] = true;
  }
  void TearDown() override {
    StationNumberFormat = savedFormat;
    LongCheckFixture::TearDown();
  }
  void Open() { ASSERT_TRUE(OpenLongCheck(SessionHeader, lc)); }
  void Add(std::int64_t code, Currency price, Currency quantity = kRub, const char* nameUtf8 = "MILK") {
    // A failed ASSERT leaves this helper but not the calling test, which continues with its next
    // statement. The same holds for Open and Pay.
    ASSERT_TRUE(AddItemToLongCheck(lc, Goods(code, price, quantity, Cp(nameUtf8).c_str()), false));
  }
  void Pay(std::int32_t kind, Currency amount) { ASSERT_TRUE(AddLongCheckPayment(lc, Paid(kind, amount))); }
  // Collects where each check's block starts on the tape, in the order of Checks(). The value is
  // the index of the header line, not of the separator above it.
  std::vector<std::int32_t> FirstLines() const {
    std::vector<std::int32_t> out;
    for (TSaleCheck* c : Checks()) out.push_back(c->FirstLine);
    return out;
  }

  // Declaration order matters: the fake views are built and registered before checkTape, and are
  // destroyed after it, so the tape has its views for its whole life.
  TFakeTapeList list;
  TFakeTapeLabels screen;
  TCheckTape checkTape;
  TNumberFormat savedFormat{};
};

using Lines = std::vector<std::string>;

TEST_F(CheckTapeTest, AnOpenedCheckTakesItsItemsInTheFourFormats) {
  Open();
  // With no items the third line is blank; the first item turns it into the total. TapeLines
  // counts it all the same, hence 3.
  EXPECT_EQ(list.Utf8(), (Lines{"Чек № 000042   фиск.рег. FR-0042", "------------------------------", ""}));
  EXPECT_EQ(lc->TapeLines, 3);
  EXPECT_EQ(lc->MainCheck->FirstLine, 0);

  Add(1, 10 * kRub);
  EXPECT_EQ(list.Utf8(), (Lines{"Чек № 000042   фиск.рег. FR-0042",
                                " 1.MILK                                10.00    ",
                                "------------------------------", "    ИТОГ:      10.00"}));
  EXPECT_EQ(screen.Of(TCashierLabel::Label12), "    10.00");
  EXPECT_EQ(screen.Of(TCashierLabel::Label4), "    10.00");
  // Two and a half narrows the name to 13 characters; the "x" is a Latin one.
  Add(2, 4 * kRub, 25000, kApples);
  Add(1, 10 * kRub);  // merged into line 1
  Add(3, 10 * kRub);
  const Lines undiscounted = {"Чек № 000042   фиск.рег. FR-0042",
                              " 1.MILK            x 2                 20.00    ",
                              " 2.ЯБЛОКИ ГОЛДЕН x 2.5                 10.00    ",
                              " 3.MILK                                10.00    ",
                              "------------------------------",
                              "    ИТОГ:      40.00"};
  EXPECT_EQ(list.Utf8(), undiscounted);
  // One header, three items, the dash line and the total.
  EXPECT_EQ(lc->TapeLines, 6);

  // A discount: the discounted formats, the subtotal and discount lines above the total.
  ASSERT_TRUE(SetManualDiscount(lc, 10 * kRub));
  EXPECT_EQ(list.Utf8(), (Lines{"Чек № 000042   фиск.рег. FR-0042",
                                " 1.MILK            x 2     20.00 10.0% 18.00    ",
                                " 2.ЯБЛОКИ ГОЛДЕН x 2.5     10.00 10.0% 9.00     ",
                                " 3.MILK                    10.00 10.0% 9.00     ",
                                "------------------------------",
                                "    ПОДИТОГ:      40.00",
                                "    СКИДКА 10.00%:      -4.00",
                                "    ИТОГ:      36.00"}));
  EXPECT_EQ(lc->TapeLines, 8);
  EXPECT_EQ(screen.Of(TCashierLabel::Label14), "10.00%:       4.00");

  // Taking the discount off has to delete the two added lines and return the items to their plain
  // format, so the tape must match the earlier one exactly.
  ASSERT_TRUE(SetManualDiscount(lc, 0));
  EXPECT_EQ(screen.Of(TCashierLabel::Label14), "0");
  EXPECT_EQ(list.Utf8(), undiscounted);
  // The station's separator in the quantity and the amounts.
  StationNumberFormat.DecimalSeparator = ',';
  // Changing the separator does not touch lines already written; the recalculation rewrites them
  // in the new format.
  RecalcLongCheck(lc);
  EXPECT_EQ(list.Lines[2], Cp(" 2.ЯБЛОКИ ГОЛДЕН x 2,5                 10,00    "));

  // A line not yet registered leaves the tape; the later lines are renumbered.
  StationNumberFormat.DecimalSeparator = '.';
  // The index is zero-based, so 0 is the line printed as number 1. Its 20.00 leaves the total, and
  // the remaining lines also prove that they were rewritten with the point restored.
  ASSERT_TRUE(StornoLongCheckItem(lc, lc->MainCheck.get(), 0));
  EXPECT_EQ(list.Utf8(), (Lines{"Чек № 000042   фиск.рег. FR-0042",
                                " 1.ЯБЛОКИ ГОЛДЕН x 2.5                 10.00    ",
                                " 2.MILK                                10.00    ",
                                "------------------------------",
                                "    ИТОГ:      20.00"}));
  EXPECT_EQ(lc->TapeLines, 5);
  // The selection is the header's index plus the item count plus one: 0 + 2 + 1 = 3.
  EXPECT_EQ(list.Selected, 3);  // the active check's dash line

  // A new document clears the tape and the item panel's sign and price come back.
  screen.Visible.clear();
  ResetLongCheck(lc);
  EXPECT_TRUE(list.Lines.empty());
  EXPECT_EQ(screen.Of(TCashierLabel::Label1), "ПО ТОВАРУ");
  EXPECT_TRUE(screen.Visible[TCashierLabel::Label9]);
  EXPECT_TRUE(screen.Visible[TCashierLabel::Label10]);
  EXPECT_EQ(list.Selected, -1);
}

TEST_F(CheckTapeTest, FurtherChecksComeBeforeTheFooterAndADiscountMovesTheLaterOnes) {
  StationSettings.MaxPositions = 2;
  Open();
  Add(1, 10 * kRub);
  Add(2, 20 * kRub);
  // The main check is full at two positions, so the third item opens a new check. That brings a
  // separator, a block with its own header, and the two footer lines with the grand total.
  Add(3, 30 * kRub);  // the first further check
  EXPECT_EQ(list.Utf8(), (Lines{"Чек № 000042   фиск.рег. FR-0042",
                                " 1.MILK                                10.00    ",
                                " 2.MILK                                20.00    ",
                                "------------------------------",
                                "    ИТОГ:      30.00",
                                "        * * * * *",
                                "Чек № 000043 (2)",
                                " 1.MILK                                30.00    ",
                                "------------------------------",
                                "    ИТОГ:      30.00",
                                "================================",
                                "        ОБЩИЙ ИТОГ:      60.00"}));
  // Five lines of the main check, one separator and four of the further check. The equals line and
  // the grand total are outside the count.
  EXPECT_EQ(lc->TapeLines, 10);
  Add(4, 40 * kRub);
  Add(5, 50 * kRub);  // the second adds only its separator and block
  const Lines plain = {"Чек № 000042   фиск.рег. FR-0042",
                       " 1.MILK                                10.00    ",
                       " 2.MILK                                20.00    ",
                       "------------------------------",
                       "    ИТОГ:      30.00",
                       "        * * * * *",
                       "Чек № 000043 (2)",
                       " 1.MILK                                30.00    ",
                       " 2.MILK                                40.00    ",
                       "------------------------------",
                       "    ИТОГ:      70.00",
                       "        * * * * *",
                       "Чек № 000044 (3)",
                       " 1.MILK                                50.00    ",
                       "------------------------------",
                       "    ИТОГ:      50.00",
                       "================================",
                       "        ОБЩИЙ ИТОГ:     150.00"};
  EXPECT_EQ(list.Utf8(), plain);
  EXPECT_EQ(FirstLines(), (std::vector<std::int32_t>{0, 6, 12}));
  EXPECT_EQ(lc->TapeLines, 16);

  // Each check's discount lines move every later check down by 2, and go again.
  ASSERT_TRUE(SetManualDiscount(lc, 10 * kRub));
  // The second check is pushed down by the main check's two lines, to 8, and the third by both
  // pairs, to 16. The last check's own pair moves no start but brings TapeLines to 16 + 6 = 22.
  EXPECT_EQ(FirstLines(), (std::vector<std::int32_t>{0, 8, 16}));
  EXPECT_EQ(lc->TapeLines, 22);
  EXPECT_EQ(list.Utf8()[5], "    СКИДКА 10.00%:      -3.00");
  EXPECT_EQ(list.Utf8()[8], "Чек № 000043 (2)");
  EXPECT_EQ(list.Utf8()[16], "Чек № 000044 (3)");
  EXPECT_EQ(list.Utf8()[23], "        ОБЩИЙ ИТОГ:     135.00");
  ASSERT_TRUE(SetManualDiscount(lc, 0));
  EXPECT_EQ(list.Utf8(), plain);
  EXPECT_EQ(FirstLines(), (std::vector<std::int32_t>{0, 6, 12}));
  EXPECT_EQ(lc->TapeLines, 16);
}

TEST_F(CheckTapeTest, DocumentPaymentsFollowTheCheckOrTheGrandTotalWithTheirChange) {
  Open();
  Add(1, 100 * kRub);
  Pay(pkCard, 30 * kRub);
  EXPECT_FALSE(screen.Panel6Visible);
  EXPECT_EQ(screen.Of(TCashierLabel::Label15), "    30.00");
  // 80.00 of 100.00 is paid, so the balance is still negative and no change line appears.
  Pay(pkCash, 50 * kRub);
  const Lines paid = {"Чек № 000042   фиск.рег. FR-0042",
                      " 1.MILK                                100.00   ",
                      "------------------------------",
                      "    ИТОГ:     100.00",
                      " 1:Вид опл: магн. карта     30.00",
                      " 8:Вид опл.: наличные р     50.00"};
  EXPECT_EQ(list.Utf8(), paid);
  EXPECT_EQ(screen.Of(TCashierLabel::Label1), "ПО ТОВАРУ");

  // Cash merges: its line is rewritten and the change line comes once, then is rewritten.
  Pay(pkCash, 30 * kRub);
  Lines change = paid;
  change[5] = " 8:Вид опл.: наличные р     80.00";
  change.push_back("    СДАЧА:      10.00");
  EXPECT_EQ(list.Utf8(), change);
  EXPECT_EQ(screen.Of(TCashierLabel::Label1), "СДАЧА");
  EXPECT_EQ(screen.Of(TCashierLabel::Label12), "    10.00");
  Pay(pkCash, 15 * kRub);
  change[5] = " 8:Вид опл.: наличные р     95.00";
  change[6] = "    СДАЧА:      25.00";
  EXPECT_EQ(list.Utf8(), change);
  EXPECT_EQ(lc->TapeLines, 4);  // the document's lines are outside the checks' count

  // Removing the cash takes the change line with it.
  ASSERT_TRUE(RemoveLastLongCheckPayment(lc));
  EXPECT_EQ(list.Utf8(), (Lines(paid.begin(), paid.end() - 1)));
  ASSERT_TRUE(RemoveLastLongCheckPayment(lc));
  // A refund on the return window's list shows as a negative amount.
  EXPECT_EQ(Cp1251ToUtf8(TapeRefundText(Paid(pkCash, 150 * kRub))), " 8:Вид опл.: наличные р   -150.00");

  // With further checks the payments stand under the grand total.
  ResetLongCheck(lc);
  StationSettings.MaxPositions = 1;
  Open();
  Add(1, 10 * kRub);
  Add(2, 20 * kRub);
  // The payment is not yet divided between the checks, so it appears once, below the footer, with
  // 50.00 - 30.00 = 20.00 of change.
  Pay(pkCash, 50 * kRub);
  EXPECT_EQ(list.Utf8(), (Lines{"Чек № 000042   фиск.рег. FR-0042",
                                " 1.MILK                                10.00    ",
                                "------------------------------",
                                "    ИТОГ:      10.00",
                                "        * * * * *",
                                "Чек № 000043 (2)",
                                " 1.MILK                                20.00    ",
                                "------------------------------",
                                "    ИТОГ:      20.00",
                                "================================",
                                "        ОБЩИЙ ИТОГ:      30.00",
                                " 8:Вид опл.: наличные р     50.00",
                                "    СДАЧА:      20.00"}));
}

TEST_F(CheckTapeTest, FinishedFurtherChecksShowTheirPaymentsAndTheLastOneItsChange) {
  UseEmulator();
  StationSettings.MaxPositions = 1;
  Open();
  Add(1, 10 * kRub);
  Add(2, 20 * kRub);
  Pay(pkCash, 50 * kRub);
  // Finishing spreads the document's 50.00 over its checks: the first takes the 10.00 it needs and
  // the last takes the remaining 40.00, so all the change, 20.00, lands on the last one. The
  // document's own payment lines stay under the grand total.
  ASSERT_TRUE(FinishLongCheck(SessionHeader, lc));
  // A check paid exactly shows its change of 0 too.
  EXPECT_EQ(list.Utf8(), (Lines{"Чек № 000002   фиск.рег. EMU0000001",
                                " 1.MILK                                10.00    ",
                                "------------------------------",
                                "    ИТОГ:      10.00",
                                " 8:Вид опл.: наличные р     10.00",
                                "        СДАЧА:       0.00",
                                "        * * * * *",
                                "Чек № 000003 (2)",
                                " 1.MILK                                20.00    ",
                                "------------------------------",
                                "    ИТОГ:      20.00",
                                " 8:Вид опл.: наличные р     40.00",
                                "        СДАЧА:      20.00",
                                "================================",
                                "        ОБЩИЙ ИТОГ:      30.00",
                                " 8:Вид опл.: наличные р     50.00",
                                "    СДАЧА:      20.00"}));
  // The payment and change lines of the first check move the second one from 5 to 7. Each block
  // then holds six lines, and with the separator TapeLines is 13.
  EXPECT_EQ(FirstLines(), (std::vector<std::int32_t>{0, 7}));
  EXPECT_EQ(lc->TapeLines, 13);
  EXPECT_EQ(list.Selected, -1);
}

TEST_F(CheckTapeTest, TheCancelMarkIsALineOfItsOwnBelowTheTotal) {
  UseEmulator();
  StationSettings.MaxPositions = 1;
  Open();
  Add(1, 10 * kRub);
  Add(2, 20 * kRub);
  // Nothing is due: every check shows its change of 0 while the document has further checks.
  ASSERT_TRUE(SetManualDiscount(lc, 100 * kRub));
  ASSERT_TRUE(CancelLongCheck(SessionHeader, lc));
  // Cancelling puts the mark between a check's total and its change line, and blanks the grand
  // total line in place rather than deleting it, so the footer keeps its two lines.
  EXPECT_EQ(list.Utf8(), (Lines{"Чек № 000002   фиск.рег. EMU0000001",
                                " 1.MILK                    10.00 100.0% 0.00     ",
                                "------------------------------",
                                "    ПОДИТОГ:      10.00",
                                "    СКИДКА 100.00%:     -10.00",
                                "    ИТОГ:       0.00",
                                "* * *  О Т М Е Н А  * * *",
                                "        СДАЧА:       0.00",
                                "        * * * * *",
                                "Чек № 000003 (2)",
                                " 1.MILK                    20.00 100.0% 0.00     ",
                                "------------------------------",
                                "    ПОДИТОГ:      20.00",
                                "    СКИДКА 100.00%:     -20.00",
                                "    ИТОГ:       0.00",
                                "* * *  О Т М Е Н А  * * *",
                                "        СДАЧА:       0.00",
                                "================================",
                                "",
                                "    СДАЧА:       0.00"}));
  // Each block has eight lines here, with the discount pair, the mark and the change. The
  // separator at 8 puts the second check at 9, and 9 + 8 gives 17.
  EXPECT_EQ(FirstLines(), (std::vector<std::int32_t>{0, 9}));
  EXPECT_EQ(lc->TapeLines, 17);
}

TEST_F(CheckTapeTest, TheScrollKeepsTheActiveChecksEndInView) {
  StationSettings.MaxPositions = 50;
  Open();
  // Distinct codes keep the items from merging, so 37 items with header, dash line and total make
  // exactly 40 lines. The last 31 of them start at 9, and the dash line is 38.
  for (int i = 0; i < 37; ++i) Add(100 + i, kRub);
  ASSERT_EQ(list.Lines.size(), 40u);
  EXPECT_EQ(list.Top, 9);
  EXPECT_EQ(list.Selected, 38);
  EXPECT_GT(list.Repaints, 0);

  // A check before the last one: the end is the line after its block, with
  // its discount and payment lines.
  ResetLongCheck(lc);
  StationSettings.MaxPositions = 30;
  Open();
  // Thirty items fill the main check and the last one goes to a further check, so the main check
  // is no longer at the end of the tape.
  for (int i = 0; i < 31; ++i) Add(200 + i, 10 * kRub);
  ASSERT_TRUE(SetManualDiscount(lc, 10 * kRub));
  Pay(pkCash, 300 * kRub);
  // Of the 300.00, the main check gets its discounted 270.00 exactly, so its change is 0.00, and
  // the other 30.00 goes to the further check.
  SpreadDocumentPayments(*lc);
  SetActiveSaleCheck(lc, lc->MainCheck.get());
  // 0 header, 1-30 items, 31 dash, 32-33 subtotal and discount, 34 total,
  // 35 payment, 36 change.
  EXPECT_EQ(list.Utf8()[35], " 8:Вид опл.: наличные р    270.00");
  EXPECT_EQ(list.Utf8()[36], "        СДАЧА:       0.00");
  EXPECT_EQ(list.Selected, 31);
  // The block's end is 37, one past its change line at 36, so the top is 6 and the lines of the
  // further check stay below the view.
  EXPECT_EQ(list.Top, 37 - kShown);
  // Without an active check there is no block to follow: the selection goes and the end of the
  // whole list is shown.
  SetActiveSaleCheck(lc, nullptr);
  EXPECT_EQ(list.Selected, -1);
  EXPECT_EQ(list.Top, static_cast<int>(list.Lines.size()) - kShown);
}

TEST_F(CheckTapeTest, ACheckOfAnotherDocumentShiftsNothing) {
  StationSettings.MaxPositions = 1;
  Open();
  Add(1, 10 * kRub);
  Add(2, 20 * kRub);
  TSaleCheckPtr foreign;
  ASSERT_TRUE(BeginSaleCheck(SessionHeader, foreign, false));
  // The check names lc as its owner but is not in lc's own list. Its first line equals that of the
  // real second check, so a tape that trusted the field would write into that check's block.
  foreign->Owner = lc;
  foreign->FirstLine = 5;
  // The item itself is accepted; the tape reports the mismatch and leaves the positions and count
  // of lc unchanged.
  ASSERT_TRUE(AddSaleItem(foreign.get(), Goods(9, kRub, kRub), false));
  ASSERT_FALSE(messages.Texts().empty());
  EXPECT_EQ(messages.Texts().front(), "View Sales Error: SaleCheck not in LongCheck!");
  EXPECT_EQ(FirstLines(), (std::vector<std::int32_t>{0, 5}));
  EXPECT_EQ(lc->TapeLines, 9);
  EXPECT_EQ(SaleCheckIndex(lc, foreign.get()), -1);
  // The main check is index 0 and further checks start at 1. A check not found and a null document
  // both give -1.
  EXPECT_EQ(SaleCheckIndex(lc, lc->FurtherChecks[0].get()), 1);
  EXPECT_EQ(SaleCheckIndex(nullptr, foreign.get()), -1);
  EXPECT_EQ(LastSaleCheck(lc), lc->FurtherChecks[0].get());
}

TEST_F(CheckTapeTest, TheSelectedLineNamesTheDocumentOrACheckLine) {
  StationSettings.MaxPositions = 2;
  Open();
  for (int i = 1; i <= 5; ++i) Add(i, i * kRub);
  // 0 header, 1-2 items, 3 dash, 4 total, 5 separator, 6 header, 7-8 items,
  // 9 dash, 10 total, 11 separator, 12 header, 13 item, 14 dash, 15 total,
  // 16 equals, 17 grand total.
  TSaleCheck* main = lc->MainCheck.get();
  TSaleCheck* second = lc->FurtherChecks[0].get();
  TSaleCheck* third = lc->FurtherChecks[1].get();
  struct TCase {
    int Selected;
    bool Found;
    TSaleCheck* Check;
    std::int32_t Line;
  };
  const TCase cases[] = {
      {-1, false, nullptr, 0}, {0, true, nullptr, -1}, {1, true, main, 0},    {2, true, main, 1},
      {3, false, nullptr, 0},  {4, false, nullptr, 0}, {5, false, nullptr, 0}, {6, false, nullptr, 0},
      {7, true, second, 0},    {8, true, second, 1},   {12, false, nullptr, 0}, {13, true, third, 0},
      {15, false, nullptr, 0}, {16, false, nullptr, 0}, {17, false, nullptr, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Selected);
    list.Selected = c.Selected;
    TLongCheck* document = nullptr;
    TSaleCheck* check = nullptr;
    // A value no case expects, so a found line that leaves the output unwritten fails the
    // comparison.
    std::int32_t line = 99;
    ASSERT_EQ(GetSelectedTapeLine(document, check, line), c.Found);
    // When nothing is found the outputs are not examined.
    if (!c.Found) continue;
    EXPECT_EQ(document, lc);
    EXPECT_EQ(check, c.Check);
    EXPECT_EQ(line, c.Line);
  }
}

TEST_F(CheckTapeTest, ThePromptAndTheClientLabels) {
  Open();
  ShowPromptLine(Cp("чек отменен"));
  EXPECT_EQ(screen.Of(TCashierLabel::Label7), "чек отменен");
  ASSERT_TRUE(SetDiscountCard(lc, Cp("Иванова Мария")));
  EXPECT_EQ(screen.Of(TCashierLabel::Label6), "Иванова Мария");
  EXPECT_EQ(screen.Of(TCashierLabel::Label14), "0");
  // Set directly in the document, so the label changes only when SetClientValue refreshes it.
  lc->Discount = 125000;
  ASSERT_TRUE(SetClientValue(lc, 3 * kRub));
  EXPECT_EQ(screen.Of(TCashierLabel::Label14), "    12.50");
  lc->Discount = 0;
  ASSERT_TRUE(SetClientValue(lc, 0));
  // With neither discount nor client value the label is emptied, unlike the "0" that a discount
  // card gives at a zero discount.
  EXPECT_EQ(screen.Of(TCashierLabel::Label14), "");
}

// ---- a fixed-seed sequence against a rendering of the whole document ----

struct TRendered {
  Lines Tape;
  std::int32_t TapeLines = 0;
  std::vector<std::int32_t> FirstLines;
  int Top = 0;
  int Selected = -1;
};

// The tape a document should show, with its scroll, drawn from the
// document alone (checks never emptied, so no check shows a change line).
TRendered Render(const TLongCheck& lc) {
  TRendered r;
  std::vector<const TSaleCheck*> checks{lc.MainCheck.get()};
  for (const auto& c : lc.FurtherChecks) checks.push_back(c.get());
  const bool further = checks.size() > 1;
  Lines tape;
  std::vector<int> ends;
  for (std::size_t k = 0; k < checks.size(); ++k) {
    const TSaleCheck& c = *checks[k];
    if (k > 0) tape.push_back(kTapeSeparatorLine);
    // Taken after the separator is added, so the start is the header line.
    r.FirstLines.push_back(static_cast<std::int32_t>(tape.size()));
    tape.push_back(k == 0 ? TapeMainHeaderText(c.Number, RegisterSerialText(lc.Session->RegisterSerial))
                          : TapeFurtherHeaderText(c.Number, static_cast<std::int32_t>(k) + 1));
    for (std::size_t i = 0; i < c.Items.size(); ++i)
      tape.push_back(TapeItemText(static_cast<std::int32_t>(i) + 1, *c.Items[i]));
    tape.push_back(kTapeDashLine);
    if (c.Discount != 0) {
      tape.push_back(TapeSubtotalText(c));
      tape.push_back(TapeDiscountText(c));
    }
    tape.push_back(TapeTotalText(c));
    // A check's own payments are drawn just when further checks exist; for a single check the
    // document's payment lines below serve.
    if (further)
      for (const auto& p : c.Payments) tape.push_back(TapePaymentText(*p));
    // One past the block's last line, the form the scroll calculation needs.
    ends.push_back(static_cast<int>(tape.size()));
  }
  // Counted before the footer and the document's payments are added, which is what keeps them out
  // of TapeLines.
  r.TapeLines = static_cast<std::int32_t>(tape.size());
  if (further) {
    tape.push_back(kTapeEqualsLine);
    tape.push_back(TapeGrandTotalText(lc));
  }
  for (const auto& p : lc.Payments) tape.push_back(TapePaymentText(*p));
  // A negative balance is the sum still owed. Zero means paid exactly and already shows a change
  // line of 0.00.
  if (lc.Balance >= 0) tape.push_back(TapeDocumentChangeText(lc));
  for (const std::string& l : tape) r.Tape.push_back(Cp1251ToUtf8(l));

  // If the active check is null or not in this document, nothing is selected and the scroll
  // follows the end of the tape.
  const auto at = std::find(checks.begin(), checks.end(), lc.ActiveCheck);
  int end = static_cast<int>(tape.size());
  if (at != checks.end()) {
    const std::size_t k = static_cast<std::size_t>(at - checks.begin());
    r.Selected = r.FirstLines[k] + static_cast<int>(checks[k]->Items.size()) + 1;
    // For the last check the end stays at the bottom of the tape, so the footer, payments and
    // change remain in view; an earlier check uses its own end.
    if (k + 1 < checks.size()) end = ends[k];
  }
  // A tape shorter than the view would give a negative top, so it stops at 0.
  r.Top = std::max(0, end - kShown);
  return r;
}

TEST_F(CheckTapeTest, AFixedSeedSequenceOfSaleOperationsKeepsTheWholeTape) {
  StationSettings.MaxPositions = 4;
  Open();
  // The generator's output for a given seed is fixed by the standard, and pick takes a plain
  // remainder because the library's distributions may differ between implementations.
  std::mt19937 random(20261219);
  const Currency prices[] = {kRub, 125000, 999900};
  const Currency quantities[] = {kRub, 2 * kRub, 25000, 3450};
  // Zero is listed twice so that half of the draws take the discount off.
  const Currency percents[] = {0, 0, 5 * kRub, 125000};
  const Currency cash[] = {10 * kRub, 50 * kRub, 500 * kRub};
  auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  // What the sequence went through: a change line, discount lines, a tape longer than shown.
  int changes = 0, discounts = 0, scrolled = 0;
  for (int step = 0; step < 300; ++step) {
    // The first step is forced to add an item, since an empty check shows a blank line where
    // Render draws a total.
    const std::size_t op = step == 0 ? 0 : pick(10);
    std::string what;
    if (op <= 4) {
      what = "item";
      // Skipped when the document is not open for items; the tape is still compared, and must be
      // unchanged.
      if (lc->State == lcOpen) Add(static_cast<std::int64_t>(1 + pick(8)), prices[pick(3)], quantities[pick(4)]);
    } else if (op == 5) {
      // A line of a check that keeps at least one.
      std::vector<TSaleCheck*> candidates;
      // At least two items are required so that one is left after the removal: Render has no form
      // for an emptied check.
      for (TSaleCheck* c : Checks())
        if (c->Items.size() > 1) candidates.push_back(c);
      what = "storno";
      if (!candidates.empty()) {
        TSaleCheck* c = candidates[pick(candidates.size())];
        ASSERT_TRUE(StornoLongCheckItem(lc, c, static_cast<std::int32_t>(pick(c->Items.size()))));
      }
    } else if (op == 6) {
      what = "discount";  // refused while it would undercut a card payment
      // The result is ignored because a refusal is a valid outcome, and the tape must match the
      // document either way.
      SetManualDiscount(lc, percents[pick(4)]);
    } else if (op == 7) {
      what = "cash";
      Pay(pkCash, cash[pick(3)]);
    } else if (op == 8) {
      what = "card";
      const Currency debt = -lc->Balance;
      // The card amount is limited to the debt, and to 20.00 so that several part payments can
      // follow one another. With nothing owed the step does nothing.
      if (debt > 0) Pay(pkCard, std::min<Currency>(debt, 20 * kRub));
    } else {
      what = "remove payment";
      if (!lc->Payments.empty()) ASSERT_TRUE(RemoveLastLongCheckPayment(lc));
    }
    SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
    const TRendered expected = Render(*lc);
    // Fatal checks stop at the first step that differs, since later steps would build on the same
    // wrong tape; the trace names the step and operation.
    ASSERT_EQ(list.Utf8(), expected.Tape);
    ASSERT_EQ(lc->TapeLines, expected.TapeLines);
    ASSERT_EQ(FirstLines(), expected.FirstLines);
    ASSERT_EQ(list.Selected, expected.Selected);
    ASSERT_EQ(list.Top, expected.Top);
    changes += lc->Balance >= 0;
    discounts += lc->Discount != 0;
    scrolled += expected.Top > 0;
  }
  // These guard the test itself: without them a sequence that stayed in one check, or missed
  // change, discounts or scrolling, would pass while proving little.
  EXPECT_GE(lc->FurtherChecks.size(), 2u);
  EXPECT_GT(changes, 0);
  EXPECT_GT(discounts, 0);
  EXPECT_GT(scrolled, 0);
}

}  // namespace
