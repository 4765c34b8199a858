// Closing and cancelling return and annulment documents through the device
// manager, the emulated fiscal register and card terminal and the session
// file: the commands in their order, the stored document and totals, and
// every way a closing can fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "sessions/journal_text.h"
#include "sessions/return_check.h"
#include "tests/sessions/return_fixture.h"
#include "tests/support/faulty_file.h"

namespace {

using ::testing::ElementsAre;

const char* const kShortCash = "Возвращаемая сумма превышает сумму наличных в кассе!";
const char* const kFailed = "Чек завершен с ошибкой!";
const char* const kMismatch = "Обнаружено рассогласование данных!";

// Builds return documents against a source check and closes or cancels them on emulated devices. A
// probe records the command codes, so a test can check their order as well as the results in the
// session file, the register and the terminal. The logs are cleared once a document is built, and
// what is checked later comes from the closing alone.
class ReturnClosing : public ReturnFixture {
 protected:
  // A probe beside the real devices that logs the document's commands in order.
  void UseLoggedDevices(bool withTerminal = true) {
    // The probe is added before the real devices and is not mandatory. It logs just the command
    // numbers listed here, so an expected sequence leaves out whatever else is sent.
    probe = std::make_unique<TProbeDriver>(folder, "watch.so", "commands=15,17,24,26,27,28,29\nmandatory=0\n");
    ASSERT_NE(devices->AddDevice(probe->Path()), nullptr);
    UseDevices(withTerminal);
    probe->ClearLog();
  }
  int RegisterCount(const char* name) const { return emulator->Counter(name); }
  // The terminal's refunds still in force, and those it cancelled.
  int TerminalRefunds(const char* state = "done") const {
    int n = 0;
    // An operation starts with its kind and ends with its state, so a cancelled refund no longer
    // counts as done. The test for empty must come before the first word is read.
    for (const auto& line : terminal->Operations())
      if (!line.empty() && line[0] == "Refund" && line.back() == state) ++n;
    return n;
  }

  // Milk 2 of 5 and all the cheese by check: 34.00, refunded 25.00 to the card and 9.00 in cash.
  void BuildReturn(std::int32_t kind, const char* cardData = kSourceTrack) {
    Open(kind);
    // Works on a copy, so that lowering the quantity leaves the source check alone. The source
    // line itself is passed to AddReturnPosition, and its Cancelled quantity is what grows.
    TSaleItem milk = *source->Items[0];
    // Quantities have four decimals like the amounts: 20000 is 2. The sums must then be prorated
    // before the line is added, or they would still be those of all 5.
    milk.Quantity = 20000;
    ProrateReturnPosition(*source->Items[0], milk);
    ASSERT_TRUE(AddReturnPosition(&Doc(), milk, source->Items[0].get()));
    TSaleItem cheese = *source->Items[1];
    ProrateReturnPosition(*source->Items[1], cheese);
    ASSERT_TRUE(AddReturnPosition(&Doc(), cheese, source->Items[1].get()));
    ASSERT_EQ(Doc().Total, 340000);
    TPayment card = RefundOf(SourceCard(), 250000);
    // The track decides whether the terminal accepts the refund. It declines one that names
    // another card than the source payment.
    PutField(card.CardData, cardData);
    ASSERT_TRUE(AddReturnPayment(&Doc(), card, &SourceCard()));
    ASSERT_TRUE(AddReturnPayment(&Doc(), RefundOf(SourceCash(), 90000), &SourceCash()));
    // 25.00 and 9.00 make up the 34.00 of the two lines, so the document can be closed.
    ASSERT_EQ(Doc().Balance, 0);
    journal.Clear();
    notices.Clear();
    probe->ClearLog();
  }

  // The stored lines' Cancelled and refunds' Applied of the last document.
  void ExpectStoredBodyClean(const TDocumentHeader& doc) {
    TSessionManager reader;
    ASSERT_TRUE(reader.OpenSessionFile(history->FileName));
    ASSERT_TRUE(reader.FindDocument(doc.Number));
    const std::string bytes = ReadFileBytes(history->FileName);
    // The body is read straight from the bytes: ItemCount line records behind the document header,
    // then PaymentCount payment records. They are copied out with memcpy because nothing aligns
    // them in the buffer. The Cancelled and Applied amounts belong to the source check and must be
    // 0 in the stored return.
    const char* body = bytes.data() + reader.DocumentOffset + kDocumentHeaderSize;
    for (int i = 0; i < doc.ItemCount; ++i) {
      TSaleItem line;
      std::memcpy(&line, body + i * sizeof line, sizeof line);
      EXPECT_EQ(line.Cancelled, 0);
      EXPECT_EQ(line.Tag, kSaleItemTag);
    }
    for (int i = 0; i < doc.PaymentCount; ++i) {
      TPayment refund;
      std::memcpy(&refund, body + doc.ItemCount * sizeof(TSaleItem) + i * sizeof refund, sizeof refund);
      EXPECT_EQ(refund.Applied, 0);
      EXPECT_EQ(refund.Tag, kPaymentTag);
    }
  }

  // A finished document is never sent or appended again.
  void ExpectFinished() {
    // Clears the probe's log, so a test has to look at its own command codes before calling this.
    // It fits a document that has reached a final status: one still open may be closed later.
    const auto documents = Documents().size();
    probe->ClearLog();
    EXPECT_FALSE(CloseReturnCheck(ReturnDocument));
    EXPECT_FALSE(CancelReturnCheck(ReturnDocument));
    EXPECT_TRUE(ProbeCodes(*probe).empty());
    EXPECT_EQ(Documents().size(), documents);
  }

  // A kettle of 150.00 given back in cash without a check, 100.00 in the drawer.
  void BuildShortReturn() {
    // The drawer holds 1000000 and the refund is 1500000, so the closing is 500000 short, which is
    // 50.00.
    PutCash(1000000);
    Open(kReturnKind);
    TSaleItem line = Goods(33, 1500000, 10000, "KETTLE");
    // Set by hand, since a line without a source check is not prorated. Without a discount both
    // sums are equal.
    line.DiscountedSum = line.Sum;
    ASSERT_TRUE(AddReturnPosition(&Doc(), line));
    ASSERT_TRUE(AddReturnPayment(&Doc(), Paid(pkCash, 1500000)));
    journal.Clear();
    probe->ClearLog();
  }

  std::unique_ptr<TProbeDriver> probe;
};

TEST_F(ReturnClosing, ReturnIsRegisteredRefundedAppendedAndReconciled) {
  UseLoggedDevices();
  MakeSource();
  PutCash(1000000);
  BuildReturn(kReturnKind);
  const TSessionHeader before = SessionHeader;
  const int registerDocuments = RegisterCount("DocumentCounter");
  const std::int32_t number = Doc().Number;

  // Two lines, one card and two refunds make the five commands expected below: 26 for a line, 24
  // for the terminal and 27 for a refund.
  ASSERT_TRUE(CloseReturnCheck(ReturnDocument));
  EXPECT_TRUE(notices.Texts().empty()) << ::testing::PrintToString(notices.Texts());
  EXPECT_EQ(Doc().Status, rcCompleted);
  EXPECT_EQ(Doc().Confirmed, 1);
  EXPECT_EQ(FirstRegistrationDone, 0);
  EXPECT_NE(Doc().FirstRegistration, 0);
  // The card is paid back before its refund is registered.
  EXPECT_THAT(ProbeCodes(*probe), ElementsAre("26", "26", "24", "27", "27"));
  EXPECT_EQ(TerminalRefunds(), 1);
  EXPECT_EQ(terminal->Operations()[0][4], "25.0000");
  EXPECT_EQ(RegisterCount("DocumentCounter"), registerDocuments + 1);
  EXPECT_NE(emulator->Tape().find("КАССОВЫЙ ЧЕК ВОЗВРАТ"), std::string::npos);

  const auto docs = Documents();
  const TDocumentHeader& stored = docs.back();
  EXPECT_EQ(stored.Kind, dkReturn);
  EXPECT_EQ(stored.Number, number);
  EXPECT_EQ(stored.Amount, -340000);
  // The document starts at the first registration on the register and not when it was opened.
  EXPECT_EQ(stored.StartTime, Doc().FirstRegistration);
  EXPECT_EQ(stored.SourceDesk, 2);
  EXPECT_EQ(stored.SourceSession, 14);
  EXPECT_EQ(stored.SourceCheckNumber, 3);
  EXPECT_EQ(stored.ItemCount, 2);
  EXPECT_EQ(stored.PaymentCount, 2);
  ExpectStoredBodyClean(stored);
  // The stored amount is negative, but the return total grows by the positive sum. Cash and card
  // go down by 90000 and 250000, which together are the same 340000.
  EXPECT_EQ(SessionHeader.Totals[tiReturn], before.Totals[tiReturn] + 340000);
  EXPECT_EQ(SessionHeader.Totals[tiAnnul], before.Totals[tiAnnul]);
  EXPECT_EQ(SessionHeader.Totals[tiCash], before.Totals[tiCash] - 90000);
  EXPECT_EQ(SessionHeader.Totals[pkCard], before.Totals[pkCard] - 250000);
  ExpectInStep();

  // The source check knows what went back, for the viewer to store.
  EXPECT_EQ(source->Items[0]->Cancelled, 20000);
  // The cheese went back whole, 1.5 of it, while only 2 of the 5 milks did.
  EXPECT_EQ(source->Items[1]->Cancelled, 15000);
  EXPECT_EQ(SourceCard().Applied, 250000);
  EXPECT_EQ(SourceCash().Applied, 90000);

  const std::string n = std::to_string(number);
  const std::vector<std::string> pieces = journal.Utf8();
  // The pieces are checked by position, so a line added to the check's text moves the indexes
  // below.
  ASSERT_EQ(pieces.size(), 12u) << ::testing::PrintToString(pieces);
  EXPECT_EQ(pieces[0], "L:ПЕЧАТЬ ЧЕКА №" + n);
  EXPECT_EQ(pieces[5], "L:" + Cp1251ToUtf8(Cp("ИТОГ: ") + std::string(39, '.') + FormatMoneyColumn(340000)));
  EXPECT_EQ(pieces[7].rfind("L:01: К/Карта (1)", 0), 0u) << pieces[7];
  EXPECT_EQ(pieces[8].rfind("L:02: Наличные", 0), 0u) << pieces[8];
  EXPECT_EQ(pieces[10].rfind("L:ФР №", 0), 0u);
  EXPECT_EQ(pieces.back(), "L:") << "an empty line ends the closing";
  EXPECT_TRUE(ReturnEndText.empty());
  ExpectFinished();
  journal.Clear();
  // The text was already sent with the closing, so freeing ends the journal block with nothing
  // more to say.
  FreeReturnCheck(ReturnDocument);
  EXPECT_THAT(journal.Utf8(), ElementsAre("E:"));
}

TEST_F(ReturnClosing, AnnulmentOfAWholeCheckGoesAsAnnulment) {
  UseLoggedDevices();
  MakeSource();
  PutCash(1000000);
  Open(kAnnulCheckKind);
  ASSERT_TRUE(FillReturnFromSource(&Doc(), *source));
  // Cash is added before the card here, yet the terminal's 24 still comes before both refund
  // commands. The two refunds make up the whole check, 150000 and 250000 for a total of 400000.
  ASSERT_TRUE(AddReturnPayment(&Doc(), RefundOf(SourceCash(), 150000), &SourceCash()));
  ASSERT_TRUE(AddReturnPayment(&Doc(), RefundOf(SourceCard(), 250000), &SourceCard()));
  const TSessionHeader before = SessionHeader;
  probe->ClearLog();

  ASSERT_TRUE(CloseReturnCheck(ReturnDocument));
  // An annulment sends 28 and 29 where a return sends 26 and 27, and its sum goes to the annulment
  // total while the return total stays as it was.
  EXPECT_THAT(ProbeCodes(*probe), ElementsAre("28", "28", "24", "29", "29"));
  EXPECT_NE(emulator->Tape().find("КАССОВЫЙ ЧЕК АННУЛИРОВАНИЕ"), std::string::npos);
  EXPECT_EQ(Documents().back().Amount, -400000);
  EXPECT_EQ(SessionHeader.Totals[tiAnnul], before.Totals[tiAnnul] + 400000);
  EXPECT_EQ(SessionHeader.Totals[tiReturn], before.Totals[tiReturn]);
  EXPECT_EQ(SessionHeader.Totals[tiCash], before.Totals[tiCash] - 150000);
  ExpectInStep();
  EXPECT_EQ(TerminalRefunds(), 1);
}

TEST_F(ReturnClosing, ShortfallIsDepositedFirstAndTheReturnNumberedAfterIt) {
  UseLoggedDevices(false);
  BuildShortReturn();
  const std::int32_t number = Doc().Number;
  const auto documents = Documents().size();
  const int registerDocuments = RegisterCount("DocumentCounter");

  ASSERT_TRUE(CloseReturnCheck(ReturnDocument));
  // The deposit, 17, must come before the first line, because it is a document of its own on the
  // register and takes a number there.
  EXPECT_THAT(ProbeCodes(*probe), ElementsAre("17", "26", "27"));
  const auto docs = Documents();
  ASSERT_EQ(docs.size(), documents + 2);
  EXPECT_EQ(docs[documents].Kind, dkCashIn);
  EXPECT_EQ(docs[documents].Amount, 500000);
  EXPECT_EQ(docs[documents].Number, number) << "the cash-in takes the number foreseen";
  EXPECT_EQ(docs[documents + 1].Kind, dkReturn);
  EXPECT_EQ(docs[documents + 1].Number, number + 1);
  EXPECT_EQ(RegisterCount("DocumentCounter"), registerDocuments + 2);
  // 100.00 in the drawer and 50.00 deposited are just the 150.00 paid out.
  EXPECT_EQ(SessionHeader.Totals[tiCash], 0);
  EXPECT_EQ(journal.Utf8()[0], "L:ПЕЧАТЬ ЧЕКА №" + std::to_string(number)) << "the number foreseen at opening";
  ExpectInStep();
}

TEST_F(ReturnClosing, ShortfallWithShortReturnsRefusedSendsNothing) {
  UseLoggedDevices(false);
  BuildShortReturn();
  const auto documents = Documents().size();
  // With this setting the missing cash is not deposited: the closing is refused before anything is
  // sent, so neither the document nor the session changes.
  StationSettings.RefuseShortReturn = 1;
  EXPECT_FALSE(CloseReturnCheck(ReturnDocument));
  EXPECT_THAT(notices.Texts(), ElementsAre(kShortCash));
  EXPECT_TRUE(ProbeCodes(*probe).empty()) << "nothing sent";
  EXPECT_EQ(Doc().Status, rcOpen) << "still open";
  EXPECT_EQ(Documents().size(), documents);
  EXPECT_EQ(SessionHeader.State, ssOpen);
  EXPECT_TRUE(journal.Pieces().empty());
}

TEST_F(ReturnClosing, CancellingAnOpenDocument) {
  UseLoggedDevices(false);
  MakeSource();
  Open(kAnnulPurchaseKind);
  const auto documents = Documents().size();
  EXPECT_FALSE(CancelReturnCheck(ReturnDocument)) << "no line: nothing at all";
  EXPECT_TRUE(ProbeCodes(*probe).empty());
  EXPECT_EQ(Documents().size(), documents);
  EXPECT_TRUE(journal.Pieces().empty());

  // Filling the document sends nothing to the register, and the cancel after it touches only the
  // session file and the journal.
  ASSERT_TRUE(FillReturnFromSource(&Doc(), *source));
  const int registerDocuments = RegisterCount("DocumentCounter");
  ASSERT_TRUE(CancelReturnCheck(ReturnDocument));
  EXPECT_TRUE(ProbeCodes(*probe).empty()) << "no line reached the register: no fiscal cancel";
  EXPECT_EQ(Doc().Status, rcCancelled);
  EXPECT_EQ(Doc().Total, 0);
  EXPECT_EQ(Doc().Confirmed, 0);
  EXPECT_EQ(Doc().Items.size(), 2u) << "the lines stay";
  ASSERT_EQ(Documents().size(), documents + 1);
  EXPECT_EQ(Documents().back().Amount, 0);
  // The cancelled document is stored with amount 0 and marked unconfirmed, so it takes a number
  // but adds no money.
  EXPECT_EQ(Documents().back().Unconfirmed, 1);
  EXPECT_EQ(RegisterCount("DocumentCounter"), registerDocuments);
  EXPECT_EQ(list.Lines.back(), "             * * *  О Т М Е Н А  * * *");
  EXPECT_THAT(journal.Utf8(), ElementsAre("E:ОТМЕНА ЧЕКА"));
  EXPECT_EQ(SessionHeader.State, ssOpen);
  // The file counts a document the register never made; the reconciliation
  // does not compare document counters.
  EXPECT_EQ(history->Header.DocumentCounter, SessionHeader.DocumentCounter + 1);
  ExpectFinished();
  journal.Clear();
  FreeReturnCheck(ReturnDocument);
  // The text of this check was never sent, so freeing the document closes the block with the words
  // for an abandoned check, even after the cancel has ended it once.
  EXPECT_THAT(journal.Utf8(), ElementsAre("E:ОТКАЗ ОТ ЗАВЕРШЕНИЯ ЧЕКА"));
}

using TRegisterAdjust = void (*)(TFiscalRegisterSettings&);

// The first fields say what fails and how the document is prepared, the rest what must be left
// behind in the document, session file, register, terminal and journal. The counts are differences
// over the closing, except for the refunds, which are totals.
struct TFailureRow {
  const char* Name;
  TRegisterAdjust Register;   // once the document is built
  std::int32_t TerminalRefuseAfter;  // -1: never
  bool OtherCard;             // the card refund names another card: the terminal declines
  Currency Drawer;            // cash in the drawer before the document
  bool FailWrite;             // the session file takes no more writes while closing
  std::vector<std::string> Notices;
  std::int32_t Status;
  std::int32_t SessionState;
  int Documents;          // added to the file
  int RegisterDocuments;  // added to the register's counter
  int Refunds;            // the terminal's refunds in force
  int RefundsCancelled;
  bool CheckTextSent;  // every line was registered, so the journal got the check's text
};

// Found by the test framework through the row's type. Without it a failing row would be printed as
// raw bytes.
void PrintTo(const TFailureRow& row, std::ostream* os) { *os << row.Name; }

// RefuseAfter 1 lets one such command pass and refuses the next, so the second line or the second
// refund fails. By then the register has a document under way, and its cancel counts as one there,
// while a refusal of the very first line leaves its counter alone. A terminal limit of 1 works
// likewise: the card refund passes, its cancel is refused and the refund stays in force. A failed
// document is still appended as cancelled, unless the file or the register's own cancel fails.
const TFailureRow kFailureRows[] = {
    {"first line refused", [](TFiscalRegisterSettings& s) { s.RefuseCommand = dcRegisterReturnItem; }, -1, false,
     1000000, false, {kFailed}, rcFailed, ssBlocked, 1, 0, 0, 0, false},
    {"second line refused",
     [](TFiscalRegisterSettings& s) { s.RefuseCommand = dcRegisterReturnItem; s.RefuseAfter = 1; }, -1, false,
     1000000, false, {kFailed}, rcFailed, ssBlocked, 1, 1, 0, 0, false},
    {"card refund declined", nullptr, -1, true, 1000000, false, {"Оплата не принята!", kFailed}, rcFailed, ssOpen, 1,
     1, 0, 0, true},
    {"cash refund refused after the card was paid back",
     [](TFiscalRegisterSettings& s) { s.RefuseCommand = dcRegisterReturnPayment; s.RefuseAfter = 1; }, -1, false,
     1000000, false, {kFailed}, rcFailed, ssBlocked, 1, 1, 0, 1, true},
    {"the paid-back card refund cannot be cancelled",
     [](TFiscalRegisterSettings& s) { s.RefuseCommand = dcRegisterReturnPayment; s.RefuseAfter = 1; }, 1, false,
     1000000, false, {kFailed, "Отмена оплаты не произведена!"}, rcFailed, ssBlocked, 1, 1, 1, 0, true},
    {"deposit refused by the register", [](TFiscalRegisterSettings& s) { s.RefuseCommand = dcCashIn; }, -1, false,
     50000, false, {kShortCash}, rcOpen, ssOpen, 0, 0, 0, 0, false},
    {"deposit refused by the session file", nullptr, -1, false, 50000, true, {kShortCash}, rcOpen, ssBlocked, 0, 1, 0,
     0, false},
    {"archive refused", nullptr, -1, false, 1000000, true, {}, rcNotArchived, ssBlocked, 0, 1, 1, 0, true},
    {"reconciliation fails after the append", [](TFiscalRegisterSettings& s) { s.MismatchBits = rmZCounter; }, -1,
     false, 1000000, false, {kMismatch}, rcNotReconciled, ssBlocked, 1, 1, 1, 0, true},
    {"reconciliation fails after the cancel",
     [](TFiscalRegisterSettings& s) {
       // Two faults in one closing: the refused line makes the document cancelled, and the
       // comparison after it fails too. Both notices appear in that order, and the later fault
       // decides the final status.
       s.RefuseCommand = dcRegisterReturnItem;
       s.MismatchBits = rmZCounter;
     },
     -1, false, 1000000, false, {kFailed, kMismatch}, rcNotReconciled, ssBlocked, 1, 0, 0, 0, false},
    {"register refuses the cancel", [](TFiscalRegisterSettings& s) { s.RefuseCommand = dcCancelCheck; }, -1, true,
     1000000, false, {"Оплата не принята!", kFailed}, rcFailed, ssBlocked, 0, 0, 0, 0, true},
};

// Takes the helpers of ReturnClosing and adds the table row as the test's parameter.
class ReturnFailures : public ReturnClosing, public ::testing::WithParamInterface<TFailureRow> {};

TEST_P(ReturnFailures, EndsAsItShouldAndIsNeverSentAgain) {
  const TFailureRow& row = GetParam();
  // Kept by the test as well as by the file scope, so that writes can be stopped for the closing
  // alone and allowed again afterwards.
  auto plan = std::make_shared<TFaultPlan>();
  TFaultyFileScope faulty(".cur", plan);
  probe = std::make_unique<TProbeDriver>(folder, "watch.so", "commands=15,17,24,26,27,28,29\nmandatory=0\n");
  ASSERT_NE(devices->AddDevice(probe->Path()), nullptr);
  terminal = std::make_unique<TTerminalEmulator>(*devices, folder);
  // Set here, between creating the terminal and starting the register, which is why the devices
  // are put together by hand and not by UseLoggedDevices.
  terminal->Settings().RefuseAfter = row.TerminalRefuseAfter;
  UseEmulator();
  MakeSource();
  // The document pays 9.00 in cash. A drawer of 50000, or 5.00, is therefore 4.00 short and forces
  // the deposit that two of the rows make fail.
  PutCash(row.Drawer);
  BuildReturn(kReturnKind, row.OtherCard ? kOtherTrack : kSourceTrack);
  // The register is made to fail only now, so the source check and the drawer's cash are
  // registered without trouble.
  if (row.Register) Readjust(row.Register);
  // The counts are taken after the preparation, which has added documents of its own.
  const auto documents = Documents().size();
  const int registerDocuments = RegisterCount("DocumentCounter");
  const TSessionHeader before = SessionHeader;
  notices.Clear();
  journal.Clear();

  if (row.FailWrite) plan->WriteBudget = 0;
  EXPECT_FALSE(CloseReturnCheck(ReturnDocument));
  // Allowed again before the checks, so that the second attempts in ExpectFinished are refused by
  // the document's status and not by the file.
  plan->WriteBudget = -1;

  // Only the beginning of a notice is compared, because the mismatch notice goes on with its mask
  // and fields.
  ASSERT_EQ(notices.Texts().size(), row.Notices.size()) << ::testing::PrintToString(notices.Texts());
  for (std::size_t i = 0; i < row.Notices.size(); ++i)
    EXPECT_EQ(notices.Texts()[i].rfind(row.Notices[i], 0), 0u) << notices.Texts()[i];
  EXPECT_EQ(Doc().Status, row.Status);
  EXPECT_EQ(SessionHeader.State, row.SessionState);
  EXPECT_EQ(FirstRegistrationDone, 0);
  const auto docs = Documents();
  EXPECT_EQ(docs.size(), documents + row.Documents);
  EXPECT_EQ(RegisterCount("DocumentCounter"), registerDocuments + row.RegisterDocuments);
  EXPECT_EQ(TerminalRefunds(), row.Refunds);
  EXPECT_EQ(TerminalRefunds("cancelled"), row.RefundsCancelled);
  // Only a failed document that was appended ends its block with the cancel text. It is missing
  // when the register refuses the cancel and when the reconciliation after the cancel fails.
  const bool cancelled = row.Status == rcFailed && row.Documents == 1;
  EXPECT_EQ(!journal.Pieces().empty() && journal.Utf8().back() == "E:ОТМЕНА ЧЕКА", cancelled)
      << "the cancel ends the journal block";
  if (row.Documents == 1 && row.Status != rcNotReconciled) {
    EXPECT_EQ(docs.back().Amount, 0) << "appended cancelled";
  }
  // Two rows end not reconciled. The register's count separates the return it completed, which is
  // stored with its full amount, from the one refused at the first line, which is stored
  // cancelled.
  if (row.Status == rcNotReconciled && row.RegisterDocuments == 1) {
    EXPECT_EQ(docs.back().Amount, -340000);
    EXPECT_EQ(SessionHeader.Totals[tiReturn], before.Totals[tiReturn] + 340000);
  }
  if (row.Status == rcOpen) {
    EXPECT_EQ(SessionHeader.Totals[tiCash], before.Totals[tiCash]) << "the file took no cash";
    // The deposit failed before any line was sent, so the document is still open and the checks
    // for a finished one do not apply.
    return;
  }
  ExpectFinished();
  // Freeing ends the block again, with what is still pending.
  journal.Clear();
  FreeReturnCheck(ReturnDocument);
  EXPECT_THAT(journal.Utf8(), ElementsAre(row.CheckTextSent ? "E:" : "E:ОТКАЗ ОТ ЗАВЕРШЕНИЯ ЧЕКА"));
}

INSTANTIATE_TEST_SUITE_P(Rows, ReturnFailures, ::testing::ValuesIn(kFailureRows),
                         [](const auto& info) {
                           std::string name;
                           // The framework accepts only letters, digits and underscores in a test
                           // name, so "card refund declined" becomes card_refund_declined. Row
                           // names must stay different after this change. The cast is needed
                           // because isalnum is undefined for negative values.
                           for (const char* c = info.param.Name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace

namespace {

TEST_F(ReturnClosing, AReturnOfTotalZeroIsClosedOnTheRegisterByAZeroRefund) {
  UseLoggedDevices();
  Open(kReturnKind);
  // One of three sweets sold at 0.01 in all: prorated to 0.00.
  TSaleItem sold = Goods(33, 100, 30000, "SWEETS");
  sold.Sum = sold.DiscountedSum = 100;
  TSaleItem line = sold;
  line.Quantity = 10000;
  // A third of 0.01 is less than half a kopeck and rounds to 0.00, so there is a line to return
  // but no money to pay.
  ProrateReturnPosition(sold, line);
  ASSERT_EQ(line.DiscountedSum, 0);
  ASSERT_TRUE(AddReturnPosition(&Doc(), line));
  ASSERT_EQ(Doc().Balance, 0);
  const int registerDocuments = RegisterCount("DocumentCounter");

  // The test adds no payment. The closing adds a cash refund of 0 itself, which accounts for the
  // command 27 and the one stored payment.
  ASSERT_TRUE(CloseReturnCheck(ReturnDocument));
  EXPECT_THAT(ProbeCodes(*probe), ElementsAre("26", "27"));
  EXPECT_EQ(RegisterCount("DocumentCounter"), registerDocuments + 1) << "the register completed the return";
  ASSERT_EQ(Doc().Payments.size(), 1u);
  EXPECT_EQ(Doc().Payments[0].Payment->Kind, pkCash);
  EXPECT_EQ(Doc().Payments[0].Payment->Amount, 0);
  EXPECT_EQ(Documents().back().PaymentCount, 1);
  ExpectInStep();

  // The register takes the next sale.
  TSaleItem milk = Goods(1, 100000, 10000, "MILK");
  EXPECT_TRUE(devices->SendCommand(dcRegisterItem, &milk, sizeof milk));
}

}  // namespace
