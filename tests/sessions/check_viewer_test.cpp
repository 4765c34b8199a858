// The session and check viewer with a fake menu and fixture folders: the four
// levels, the rows of each grid, the source check and its write-back.
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sessions/check_viewer.h"
#include "sessions/source_check.h"
#include "station/goods_code.h"
#include "tests/sessions/viewer_fixture.h"
#include "tests/support/faulty_file.h"

namespace {

using ::testing::ElementsAre;

// The multiple of the weight records how many digits the code was entered with, so leading zeros
// survive: kDigits4 + 123 appears in the position grid as "0123", while 4600000000001 carries no
// such count.
constexpr std::int64_t kDigits4 = 4 * kCodeDigitWeight;  // a code of four counted digits

// SelectSourceCheck takes desk, session, document number and mode, and the first zero among the
// first three decides which list these tests see: desks, sessions or checks; with all three set it
// shows the positions of one check. Money, quantities and percents are stored in ten-thousandths:
// 250000 is shown as "25.00", 15000 as "1.5" and 50000 as "5%".
class CheckViewer : public ViewerFixture {
 protected:
  // Session 9 of this desk: the documents the check grid must sort out.
  void WriteMixedSession() {
    // The tests rely on this order: numbers[1] is the card check, numbers[3] the return,
    // numbers[4] the check with a client and numbers[6] the one with a zero total. Of the eight
    // documents only those at 0, 1, 4 and 7 belong in the check grid, so adding or moving one
    // shifts both these indices and the expected columns.
    numbers = WriteSession(
        OwnFile("s0010009.dat"), 1, 9,
        {Sale(101, 250000, {Line(kDigits4 + 123, 10000, 250000)}, {TestPayment(pkCash, 300000)}, nullptr, 50000),
         Sale(102, 120000, {Line(4600000000001, 20000, 60000)}, {CardPayment(120000, "4276000011112222")}),
         CashDocument(dkCashIn, 50000),
         SaleDocument(-60000, 0, 0, {TestPayment(pkCash, 60000)}, 1, false, dkReturn),
         Sale(103, 90000, {Line(-53, 30000, 10000), Line(0, 30000, 20000)}, {TestPayment(pkCash, 90000)},
              "Petrov Ivan"),
         MarkerDocument(),
         Sale(104, 0, {Line(4600000000001, 10000, 50000)}, {TestPayment(pkCash, 50000)}),
         Sale(98, 70000, {Line(4600000000001, 10000, 70000)}, {TestPayment(pkCash, 70000)})});
  }
  // Document numbers in file order. SelectSourceCheck and FindDocument take these, not the sale's
  // own number such as 101.
  std::vector<std::int32_t> numbers;
};

// An empty list falls back to this desk, number 1. Once the list has entries only those are shown,
// and desk 1 is not added to them.
TEST_F(CheckViewer, EmptyDeskListShowsThisDeskSelected) {
  DeskList("");
  EXPECT_TRUE(SelectSourceCheck(0, 0, 0, 0));
  EXPECT_EQ(view.Header(0), "№ кассы");
  EXPECT_EQ(view.Widths, std::vector<int>{60});
  EXPECT_THAT(view.Column(0), ElementsAre("  1"));
  EXPECT_EQ(view.SelectedRow(), 0);
  EXPECT_TRUE(view.Fixed);
  EXPECT_EQ(view.Label(TSelectionLabel::Desk), "");

  DeskList("2=/x/desk2\\\r\n12=/x/desk12\\\r\n");
  EXPECT_TRUE(SelectSourceCheck(0, 0, 0, 0));
  EXPECT_THAT(view.Column(0), ElementsAre("  2", " 12"));
}

// A session file name holds three digits of desk and four of session, and its extension gives the
// state: "s0020004.bad" is session 4 of desk 2, shown as "аварийная".
TEST_F(CheckViewer, SessionTableListsTheThreeStatesAndOpensInOrder) {
  const std::string dir = DeskDir("desk2/sessions");
  // Nine characters, "/sessions", are cut off because the desk list names the desk's root folder,
  // and the viewer finds the sessions folder below it.
  DeskList("2=" + dir.substr(0, dir.size() - 9) + "\\\r\n");
  WriteSession(dir + "/s0020003.dat", 2, 3, {Sale(1, 10000, {Line(1, 10000, 10000)}, {TestPayment(pkCash, 10000)})});
  WriteSession(dir + "/s0020004.bad", 2, 4, {Sale(2, 10000, {Line(1, 10000, 10000)}, {TestPayment(pkCash, 10000)})});
  WriteSession(dir + "/s0020005.cur", 2, 5, {Sale(3, 10000, {Line(1, 10000, 10000)}, {TestPayment(pkCash, 10000)})});
  // Each copy has valid contents, so only its name can keep it out of the list: session number
  // zero, a foreign extension, an upper-case extension, one digit too few, and another desk's
  // number.
  for (const char* other : {"s0020000.dat", "s0020006.txt", "s0020007.DAT", "s002008.dat", "s0030008.dat"})
    ASSERT_TRUE(CopyFile(dir + "/s0020003.dat", dir + "/" + other, false));

  SessionHeader.SessionNumber = 4;  // the session to select when none was left
  ASSERT_TRUE(SelectSourceCheck(2, 0, 0, 0));
  EXPECT_EQ(view.PromptText(), "ВЫБЕРИТЕ НОМЕР СМЕНЫ");
  EXPECT_EQ(view.Header(0), "№ смены");
  EXPECT_EQ(view.Header(1), " статус");
  EXPECT_THAT(view.Column(0), ElementsAre("     3", "     4", "     5"));
  EXPECT_THAT(view.Column(1), ElementsAre("закрыта", "аварийная", "текущая"));
  // Row 1 is session 4, taken from SessionHeader because no session has been viewed yet.
  EXPECT_EQ(view.SelectedRow(), 1);
  EXPECT_EQ(view.Label(TSelectionLabel::Desk), "2");

  // A ".bad" alone still opens; going back selects the session just left.
  ASSERT_TRUE(SelectSourceCheck(2, 4, 0, 0));
  EXPECT_EQ(view.PromptText(), "ВЫБЕРИТЕ ЧЕК");
  EXPECT_THAT(view.Column(0), ElementsAre("-98"));  // 2 - 100: the place shows signed
  EXPECT_EQ(view.Label(TSelectionLabel::Session), "4");
  // With the current session number cleared, row 1 can only come from the session just left.
  SessionHeader.SessionNumber = 0;
  ASSERT_TRUE(SelectSourceCheck(2, 0, 0, 0));
  EXPECT_EQ(view.SelectedRow(), 1);

  // This desk: its current session opens from ".cur", another from ".dat" first.
  WriteSession(OwnFile("s0010005.cur"), 1, 5, {Sale(150, 10000, {Line(1, 10000, 10000)}, {TestPayment(pkCash, 10000)})});
  // The two files of session 5 hold different checks, so the grid tells which one was opened: 150
  // is shown as place 50 and 160 as place 60.
  WriteSession(OwnFile("s0010005.dat"), 1, 5, {Sale(160, 10000, {Line(1, 10000, 10000)}, {TestPayment(pkCash, 10000)})});
  SessionHeader.SessionNumber = 5;
  ASSERT_TRUE(SelectSourceCheck(1, 5, 0, 0));
  EXPECT_THAT(view.Column(0), ElementsAre(" 50"));
  EXPECT_NE(BrowseSessionManager->FileName.find("s0010005.cur"), std::string::npos);
  // Now session 5 is no longer the current one. The step back to the session list comes before
  // opening it again, and this time ".dat" wins although ".cur" is still there.
  SessionHeader.SessionNumber = 6;
  ASSERT_TRUE(SelectSourceCheck(1, 0, 0, 0));
  ASSERT_TRUE(SelectSourceCheck(1, 5, 0, 0));
  EXPECT_THAT(view.Column(0), ElementsAre(" 60"));

  // A session without a file: the list stays, the session label goes.
  EXPECT_FALSE(SelectSourceCheck(1, 7, 0, 0));
  // The failed choice leaves no session viewed and gives neither a notice nor a message, so the
  // caller has just the false result to go by.
  EXPECT_EQ(ViewedSession, 0);
  EXPECT_EQ(view.Label(TSelectionLabel::Session), "");
  EXPECT_TRUE(notices.Texts().empty());
  EXPECT_TRUE(messages.Texts().empty());
}

// Besides the rows, this covers what happens when a document that the grid leaves out is asked for
// by its number.
TEST_F(CheckViewer, CheckRowsShowSalesOnlyWithCardReturnAndClient) {
  WriteMixedSession();
  // Something of the card check was returned.
  {
    // A manager of its own changes the file before the viewer opens it, and the inner scope ends
    // it first.
    TSessionManager m;
    ASSERT_TRUE(m.OpenSessionFile(OwnFile("s0010009.dat")));
    ASSERT_TRUE(m.FindDocument(numbers[1]));
    // RewriteDocument takes the document whole, so header and body are joined in one buffer. The
    // header is copied from LoadedDocument and the body is read in right behind it.
    std::vector<std::uint8_t> doc(m.DocumentLength);
    std::memcpy(doc.data(), &m.LoadedDocument, kDocumentHeaderSize);
    ASSERT_TRUE(m.ReadDocumentBody(doc.data() + kDocumentHeaderSize, m.DocumentLength - kDocumentHeaderSize));
    const Currency one = 10000;
    // The first item starts directly after the document header, hence the offset. One unit of the
    // two sold is marked as returned, which shows that a partial return is enough for "возврат".
    std::memcpy(doc.data() + kDocumentHeaderSize + offsetof(TSaleItem, Cancelled), &one, sizeof one);
    ASSERT_TRUE(m.RewriteDocument(doc.data(), m.DocumentLength));
  }
  ASSERT_TRUE(SelectSourceCheck(1, 9, 0, 0));
  EXPECT_EQ(view.Widths, (std::vector<int>{30, 60, 80, 70, 70, 280}));
  EXPECT_EQ(view.Header(4), " статус ");
  // The first column is the sale number less 100, with its sign: 103 gives 3 and 98 gives -2. The
  // second is the document number, whose gaps are the documents left out.
  EXPECT_THAT(view.Column(0), ElementsAre("  1", "  2", "  3", " -2"));
  EXPECT_THAT(view.Column(1), ElementsAre("   501", "   502", "   505", "   508"));
  EXPECT_THAT(view.Column(2), ElementsAre("    25.00", "    12.00", "     9.00", "     7.00"));
  EXPECT_THAT(view.Column(3), ElementsAre("", "карта", "", ""));
  EXPECT_THAT(view.Column(4), ElementsAre("", "возврат", "", ""));
  EXPECT_THAT(view.Column(5), ElementsAre("", "", "Petrov Ivan", ""));
  EXPECT_EQ(view.SelectedRow(), 0);

  // The return, a zeroed check, a number not in the file.
  EXPECT_TRUE(SelectSourceCheck(1, 9, numbers[3], 5));
  EXPECT_EQ(ViewedCheck, 0);
  EXPECT_EQ(SourceCheck, nullptr);
  EXPECT_FALSE(SelectSourceCheck(1, 9, numbers[6], 5));
  EXPECT_EQ(ViewedCheck, 0);
  EXPECT_EQ(SourceCheck, nullptr);
  EXPECT_THAT(notices.Texts(), ElementsAre("Чек аннулирован - возвращать нечего!"));
  EXPECT_FALSE(SelectSourceCheck(1, 9, 999, 5));
  EXPECT_EQ(view.Label(TSelectionLabel::Check), "");

  // Back to the checks: the one left is selected.
  ASSERT_TRUE(SelectSourceCheck(1, 9, numbers[4], 0));
  ASSERT_TRUE(SelectSourceCheck(1, 9, 0, 0));
  // numbers[4] is the fifth document but the third row, so the selection has to be found by
  // document number and not by position in the file.
  EXPECT_EQ(view.SelectedRow(), 2);
}

// Each line stands for one case: a code with counted digits, a cancelled line, a plain code with
// two percents, a negative code and no code at all.
TEST_F(CheckViewer, PositionRowsShowBothCodeFormsAndCollectCards) {
  TSaleItem digits = Line(kDigits4 + 123, 15000, 10000, "BREAD");
  digits.DiscountPercent = 50000;
  PutField(digits.CardCode, "CARD-B");
  TSaleItem plain = Line(4600000000001, 20000, 10000);
  plain.DiscountPercent = 50000;
  // With both percents set the grid shows 12.5%, neither the 5% of the discount nor their sum.
  plain.FreePercent = 125000;
  PutField(plain.CardCode, "card-a");
  // A negative code holds a character: -53 is shown as "5", the character with code 53, set to the
  // right of the 13 places.
  TSaleItem letter = Line(-53, 10000, 10000);
  PutField(letter.CardCode, "CARD-A");
  TSaleItem gone = Line(4600000000002, 0, 10000);
  TSaleItem none = Line(0, 10000, 10000);
  numbers = WriteSession(OwnFile("s0010009.dat"), 1, 9,
                         {Sale(101, 55000, {digits, gone, plain, letter, none}, {TestPayment(pkCash, 55000)})});
  SourceCardList = std::make_unique<TCardList>();
  // An entry from an earlier check, which must be gone after the selection.
  SourceCardList->insert("stale");

  ASSERT_TRUE(SelectSourceCheck(1, 9, numbers[0], 5));
  EXPECT_EQ(ViewedCheck, numbers[0]);
  EXPECT_EQ(view.PromptText(), "ВЫБЕРИТЕ ПОЗИЦИЮ ДЛЯ АННУЛИРОВАНИЯ");
  EXPECT_EQ(view.Widths, (std::vector<int>{40, 55, 110, 55, 330}));
  // The cancelled line takes no number, so the rows run on from 1 to 4 without a gap.
  EXPECT_THAT(view.Column(0), ElementsAre("  1", "  2", "  3", "  4"));
  EXPECT_THAT(view.Column(1), ElementsAre("   1.5", "     2", "     1", "     1"));
  EXPECT_THAT(view.Column(2), ElementsAre("0123         ", "4600000000001", "            5", ""));
  EXPECT_THAT(view.Column(3), ElementsAre("    5%", " 12.5%", "    0%", "    0%"));
  EXPECT_EQ(view.Text(4, 0), "BREAD" + std::string(35, ' '));
  // Cards are compared without regard to case. "card-a" and "CARD-A" become one entry that keeps
  // the spelling met first, and "card-a" sorts before "CARD-B", which plain byte order would
  // reverse. Lines without a card add nothing.
  EXPECT_THAT(*SourceCardList, ElementsAre("card-a", "CARD-B"));
  ASSERT_NE(SourceCheck, nullptr);
  // The cancelled line is dropped from the loaded check as well, so an index into Items matches
  // the grid row and not the line's place in the file.
  EXPECT_EQ(SourceCheck->Items.size(), 4u);
  EXPECT_EQ(SourceCheck->Number, numbers[0]);

  // Viewing only: no prompt. The whole check annulled: one click, no prompt either.
  ASSERT_TRUE(SelectSourceCheck(1, 9, 0, 0));
  ASSERT_TRUE(SelectSourceCheck(1, 9, numbers[0], 4));
  EXPECT_EQ(view.PromptText(), "");
}

// The selection still succeeds when no line has a quantity left. The five headings are set, but
// there is no row to fix or select, hence -1.
TEST_F(CheckViewer, ACheckOfCancelledLinesShowsTheHeadingAlone) {
  numbers = WriteSession(OwnFile("s0010009.dat"), 1, 9,
                         {Sale(101, 10000, {Line(1, 0, 10000), Line(2, 0, 10000)}, {TestPayment(pkCash, 10000)})});
  ASSERT_TRUE(SelectSourceCheck(1, 9, numbers[0], 3));
  EXPECT_EQ(view.DataRowCount(), 0);
  EXPECT_EQ(view.Headers.size(), 5u);
  EXPECT_FALSE(view.Fixed);
  EXPECT_EQ(view.SelectedRow(), -1);
}

// The loaded check is a working copy that is changed in memory before it is saved. Selecting the
// same number again must not reuse it, or an abandoned return would be carried into the next one.
TEST_F(CheckViewer, SelectingOneCheckTwiceRebuildsItFromTheFile) {
  WriteMixedSession();
  ASSERT_TRUE(SelectSourceCheck(1, 9, numbers[0], 5));
  SourceCheck->Items[0]->Cancelled = 10000;  // a return under way, never written
  ASSERT_TRUE(SelectSourceCheck(1, 9, numbers[0], 5));
  ASSERT_NE(SourceCheck, nullptr);
  EXPECT_EQ(SourceCheck->Items[0]->Cancelled, 0);
  // The check grid's walk moved the file's cursor to its last document.
  ASSERT_TRUE(FillCheckGrid(BrowseSessionManager.get(), view, 0));
  // The selection has to find its document again and not trust the cursor, which now stands on the
  // last document of the file.
  ASSERT_TRUE(SelectSourceCheck(1, 9, numbers[0], 5));
  EXPECT_EQ(SourceCheck->Number, numbers[0]);
  EXPECT_EQ(SourceCheckNumber, numbers[0]);

  // Clearing also drops the browse manager, so a later selection has to open the session file
  // anew.
  ClearCheckSelection();
  EXPECT_EQ(SourceCheck, nullptr);
  EXPECT_EQ(BrowseSessionManager, nullptr);
  EXPECT_EQ(ViewedDesk + ViewedSession + ViewedCheck, 0);
  EXPECT_TRUE(view.Headers.empty());
}

// A payment is spent once Applied reaches its amount. Loading keeps such payments; the card search
// passes over them, while the cash search returns them and leaves the check to its caller.
TEST_F(CheckViewer, SourcePaymentsKeepSpentMoneyAndMatchTheWholeCardText) {
  const std::string card43(43, '7');
  TPayment spent = CardPayment(50000, "1111");
  spent.Applied = 50000;
  TPayment cash = TestPayment(pkCash, 30000);
  cash.Applied = 30000;
  numbers = WriteSession(OwnFile("s0010009.dat"), 1, 9,
                         {Sale(101, 130000, {Line(1, 10000, 130000)},
                               {spent, CardPayment(50000, card43.c_str()), CardPayment(20000, "1111"), cash})});
  ASSERT_TRUE(SelectSourceCheck(1, 9, numbers[0], 5));
  TSourceCheck* c = SourceCheck.get();
  ASSERT_EQ(c->Payments.size(), 4u);
  EXPECT_EQ(FindCashPayment(c), c->Payments[3]);  // spent, but found: it says so itself
  // The first "1111" payment has 50000 of 50000 applied, so the search goes on to the third.
  EXPECT_EQ(FindSourcePayment(c, "1111", 4), c->Payments[2]);
  EXPECT_EQ(FindSourcePayment(c, card43.c_str(), 43), c->Payments[1]);
  // The length must match too: 42 of the 43 characters are only a prefix and find nothing, just
  // like "111" against "1111".
  EXPECT_EQ(FindSourcePayment(c, card43.c_str(), 42), nullptr);
  EXPECT_EQ(FindSourcePayment(c, "111", 3), nullptr);
  EXPECT_EQ(FindSourcePayment(c, "", 0), nullptr);  // never the cash
  EXPECT_EQ(FindSourcePayment(nullptr, "1111", 4), nullptr);
}

// Cases where two holders of one check write it back. The viewer keeps its copy in SourceCheck,
// and Other plays a second desk with its own manager and copy.
class WriteBack : public CheckViewer {
 protected:
  void SetUp() override {
    CheckViewer::SetUp();
    // The first line has two units and the second just one. The tests need both: two desks can
    // each return a unit of the first, but not of the second.
    numbers = WriteSession(
        OwnFile("s0010009.dat"), 1, 9,
        {Sale(101, 90000, {Line(1, 20000, 30000), Line(2, 10000, 30000)}, {CardPayment(90000, "4276")})});
    path = OwnFile("s0010009.dat");
  }
  // Another desk's viewer of the same file.
  TSourceCheckPtr Other(TSessionManager& m) {
    EXPECT_TRUE(m.OpenSessionFile(path));
    EXPECT_TRUE(m.FindDocument(numbers[0]));
    TSourceCheckPtr c;
    EXPECT_TRUE(LoadSourceCheck(&m, c));
    return c;
  }
  // Loads the check afresh through a new manager, so the value comes from the file and not from a
  // copy held in memory.
  TSaleItem StoredLine(int i) {
    TSessionManager m;
    TSourceCheckPtr c = Other(m);
    return *c->Items.at(static_cast<std::size_t>(i));
  }
  TPayment StoredPayment() {
    TSessionManager m;
    TSourceCheckPtr c = Other(m);
    return *c->Payments.at(0);
  }
  std::string path;
};

// Saving adds what changed since the copy was loaded to what the file holds now. The viewer loaded
// 0 and set 10000 on the first line, the file meanwhile has 10000, and the result is 20000.
// Writing the copy as it stands would lose the other desk's return.
TEST_F(WriteBack, AnotherDesksReturnInBetweenIsKept) {
  ASSERT_TRUE(SelectSourceCheck(1, 9, numbers[0], 5));
  TSessionManager otherFile;
  TSourceCheckPtr other = Other(otherFile);
  other->Items[0]->Cancelled += 10000;
  other->Payments[0]->Applied += 30000;
  ASSERT_TRUE(SaveSourceCheck(&otherFile, other.get()));

  SourceCheck->Items[0]->Cancelled += 10000;
  SourceCheck->Items[1]->Cancelled += 10000;
  SourceCheck->Payments[0]->Applied += 60000;
  ASSERT_TRUE(SaveSourceCheck(BrowseSessionManager.get(), SourceCheck.get()));
  EXPECT_EQ(StoredLine(0).Cancelled, 20000);
  EXPECT_EQ(StoredLine(1).Cancelled, 10000);
  // 30000 from the other desk and 60000 from the viewer make up the whole payment of 90000.
  EXPECT_EQ(StoredPayment().Applied, 90000);
  EXPECT_TRUE(notices.Texts().empty());

  // The viewer's copy of the file has it too: the check shows "возврат".
  ASSERT_TRUE(SelectSourceCheck(1, 9, 0, 0));
  EXPECT_THAT(view.Column(4), ElementsAre("возврат"));

  // A copy that lowers what was refunded is never written.
  TSessionManager again;
  TSourceCheckPtr late = Other(again);
  // The change would be negative, from 90000 to 80000. The save is refused as a whole and the file
  // keeps its bytes.
  late->Payments[0]->Applied -= 10000;
  const std::string before = folder.Read("SESSIONS/s0010009.dat");
  EXPECT_FALSE(SaveSourceCheck(&again, late.get()));
  EXPECT_EQ(folder.Read("SESSIONS/s0010009.dat"), before);
  EXPECT_THAT(notices.Texts(), ElementsAre("Исходный чек продаж не был модифицирован!"));
}

// The second line has a single unit. Adding the viewer's 10000 to the 10000 already stored would
// exceed the quantity of 10000, so the merge that works for the first line has to fail here.
TEST_F(WriteBack, ALineTakenBackElsewhereRefusesTheWrite) {
  ASSERT_TRUE(SelectSourceCheck(1, 9, numbers[0], 5));
  TSessionManager otherFile;
  TSourceCheckPtr other = Other(otherFile);
  other->Items[1]->Cancelled = 10000;
  ASSERT_TRUE(SaveSourceCheck(&otherFile, other.get()));
  const std::string before = folder.Read("SESSIONS/s0010009.dat");

  SourceCheck->Items[1]->Cancelled = 10000;
  // The lock makes the same comparison with the file as the save, so the conflict shows before
  // anything else is done. Each of the two gives its own notice, which makes two in the end.
  EXPECT_FALSE(LockSourceCheck(SourceCheck.get()));
  EXPECT_FALSE(SaveSourceCheck(BrowseSessionManager.get(), SourceCheck.get()));
  EXPECT_EQ(folder.Read("SESSIONS/s0010009.dat"), before);
  EXPECT_EQ(notices.Texts().size(), 2u);
}

TEST_F(WriteBack, AHeldLockKeepsTheOtherDeskWaitingUntilItGoes) {
  // A short deadline keeps the wait for the held lock brief.
  DeskFolderDeadlineMs = 300;
  ASSERT_TRUE(SelectSourceCheck(1, 9, numbers[0], 5));
  SourceCheck->Items[0]->Cancelled = 20000;
  ASSERT_TRUE(LockSourceCheck(SourceCheck.get()));

  TSessionManager otherFile;
  TSourceCheckPtr other = Other(otherFile);
  other->Items[1]->Cancelled = 10000;
  EXPECT_FALSE(SaveSourceCheck(&otherFile, other.get()));
  EXPECT_THAT(notices.Texts(), ElementsAre("Исходный чек продаж не был модифицирован!"));

  ASSERT_TRUE(SaveSourceCheck(BrowseSessionManager.get(), SourceCheck.get()));
  // The save uses the lock already held and releases it when done.
  EXPECT_EQ(SourceCheck->Lock, nullptr);
  // Work started under the deadline can outlast the refused call, so the retry waits until none is
  // running.
  ASSERT_TRUE(SpinUntil([] { return RunningDeadlineWorks() == 0; }));
  // The same copy that was refused can be saved without reloading. Its first line still says 0
  // returned, yet the 20000 stored meanwhile stays, since only the change to the second line is
  // added.
  EXPECT_TRUE(SaveSourceCheck(&otherFile, other.get()));
  EXPECT_EQ(StoredLine(0).Cancelled, 20000);
  EXPECT_EQ(StoredLine(1).Cancelled, 10000);
}

// A write that fails must change neither the file nor the viewer's own copy of it, or the check
// grid would show a return that was never stored.
TEST_F(WriteBack, AReadOnlyFileIsLeftAsItWas) {
  ASSERT_TRUE(SelectSourceCheck(1, 9, numbers[0], 5));
  auto plan = std::make_shared<TFaultPlan>();
  plan->ReadOnly = true;
  // The fault is set up after the check was loaded, so the selection above is not affected by it.
  TFaultyFileScope faults("s0010009.dat", plan);
  const std::string before = folder.Read("SESSIONS/s0010009.dat");
  SourceCheck->Items[0]->Cancelled = 10000;
  EXPECT_FALSE(SaveSourceCheck(BrowseSessionManager.get(), SourceCheck.get()));
  EXPECT_EQ(folder.Read("SESSIONS/s0010009.dat"), before);
  EXPECT_THAT(notices.Texts(), ElementsAre("Исходный чек продаж не был модифицирован!"));
  // The viewer's copy is untouched as well.
  ASSERT_TRUE(SelectSourceCheck(1, 9, 0, 0));
  EXPECT_THAT(view.Column(4), ElementsAre(""));
  // Without a manager the save reports failure.
  EXPECT_FALSE(SaveSourceCheck(nullptr, SourceCheck.get()));
}

}  // namespace
