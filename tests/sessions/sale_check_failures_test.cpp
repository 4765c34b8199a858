// Every way a sale check's closing or cancel can end, through the device
// manager, the emulated fiscal register and the session file: what the
// cashier is told, where the check and the session stand, and what the file
// and the register counted.
#include <gtest/gtest.h>

#include <algorithm>

#include "sessions/sale_check_closing.h"
#include "tests/sessions/sale_fixture.h"
#include "tests/support/faulty_file.h"

namespace {

// Runs closings and cancels against the emulated fiscal register and compares three records
// afterwards: the check and session in memory, the documents in the session file, and the
// register's own counters. SaleCheckEnding is driven by a table whose rows may adjust the register
// or make the file refuse writes, and state how the check must end. SaleCheckNumbers reuses its
// filling for plain tests that follow amounts and numbers through one or more documents. Register
// settings have to change while no line is registered, because the reopening forgets a check in
// progress.
constexpr std::int64_t kMilk = 4600000000001;
constexpr std::int64_t kBread = 4600000000002;

using TAdjust = void (*)(TFiscalRegisterSettings&);

// One way for a check to end. The file and the register are counted in separate columns because
// they can part: a check closed on the register but refused by the file adds 0 documents to the
// one and 1 to the other.
struct TRow {
  const char* Name;
  TAdjust Adjust;  // the register's settings once the session is open
  bool Cancel;     // cancel the check (its payments removed) instead of closing it
  bool RegisterNow;
  bool FailWrite;  // the session file takes no more writes
  bool Result;
  std::vector<std::string> Notices;  // each the start of the notice shown
  std::vector<std::string> Prompts;
  std::int32_t CheckState;
  std::int32_t SessionState;
  int Documents;          // added to the file
  int RegisterDocuments;  // added to the register's counters
  int RegisterChecks;
};

// Google Test finds this overload by the argument's type and prints the row's name in place of its
// bytes.
void PrintTo(const TRow& row, std::ostream* os) { *os << row.Name; }

const char* const kBegin = "завершение чека ...";
const char* const kClosed = "чек закрыт";
const char* const kCancelled = "чек отменен";
const char* const kReconcile = "Ошибка при сверке текущих итогов смены!";

// RefuseAfter lets that many commands of the refused kind through first. With two goods lines, 1
// stops the second line and 2 the client line; with the card before the cash, 1 stops the cash. A
// line or discount refused after the register took a first line costs a cancelled document, hence
// 1, 1, 1, while a refused first line gives 0, 0, 0. A refused payment is not followed by a
// cancel, so the check stays in scRegistering. Another sales total puts three documents in the
// file against one on the register.
const TRow kRows[] = {
    {"closes", nullptr, false, false, false, true, {}, {kBegin, kClosed}, scClosed, ssOpen, 1, 1, 1},
    {"first line refused",
     [](TFiscalRegisterSettings& s) { s.RefuseCommand = dcRegisterItem; },
     false, false, false, false,
     {"Неудача при регистрации покупки!"}, {kBegin, kCancelled}, scPaying, ssBlocked, 0, 0, 0},
    {"second line refused",
     [](TFiscalRegisterSettings& s) { s.RefuseCommand = dcRegisterItem; s.RefuseAfter = 1; },
     false, false, false, false,
     {"Неудача при регистрации покупки!"}, {kBegin, kCancelled}, scPaying, ssBlocked, 1, 1, 1},
    {"client line refused",
     [](TFiscalRegisterSettings& s) { s.RefuseCommand = dcRegisterItem; s.RefuseAfter = 2; },
     false, false, false, false,
     {"Неудача при регистрации клиента!"}, {kBegin, kCancelled}, scPaying, ssBlocked, 1, 1, 1},
    {"discount refused",
     [](TFiscalRegisterSettings& s) { s.RefuseCommand = dcRegisterDiscount; },
     false, false, false, false,
     {"Неудача при регистрации скидки!"}, {kBegin, kCancelled}, scPaying, ssBlocked, 1, 1, 1},
    {"cash refused after the card",
     [](TFiscalRegisterSettings& s) { s.RefuseCommand = dcRegisterPayment; s.RefuseAfter = 1; },
     false, false, false, false,
     {"Неудача при регистрации оплаты!"}, {kBegin}, scRegistering, ssBlocked, 0, 0, 0},
    {"status not read",
     [](TFiscalRegisterSettings& s) { s.RefuseCommand = dcReadRegisterStatus; },
     false, false, false, false,
     {"Ошибка оборудования при сверке данных!", kReconcile}, {kBegin, "ошибка сверки итогов смены!"},
     scMismatch, ssBlocked, 0, 1, 1},
    {"document counter differs",
     [](TFiscalRegisterSettings& s) { s.MismatchBits = rmDocumentCounter; },
     false, false, false, false,
     {"Обнаружено рассогласование данных!", kReconcile}, {kBegin, "ошибка сверки итогов смены!"},
     scMismatch, ssBlocked, 0, 1, 1},
    {"register a kopeck short",
     [](TFiscalRegisterSettings& s) { s.SalesTotalShort = 1; },
     false, false, false, true, {}, {kBegin, kClosed}, scClosed, ssOpen, 1, 1, 1},
    {"another sales total without a difference",
     [](TFiscalRegisterSettings& s) { s.SalesTotalSkew = 10000; },
     false, false, false, false,
     {kReconcile}, {kBegin, kClosed, "ошибка сверки итогов смены!"}, scClosed, ssBlocked, 3, 1, 1},
    {"archive write fails", nullptr, false, false, true, false,
     {"Неудача при записи чека в архив!!!"}, {kBegin, "чек не попадет в итоговый отчет!!!"},
     scClosed, ssBlocked, 0, 1, 1},
    {"cancelled", nullptr, true, true, false, true, {}, {kCancelled}, scCancelled, ssOpen, 1, 1, 1},
    {"cancelled before reaching the register", nullptr, true, false, false, true,
     {}, {kCancelled}, scCancelled, ssOpen, 0, 0, 0},
    {"cancel refused",
     [](TFiscalRegisterSettings& s) { s.RefuseCommand = dcCancelCheck; },
     true, true, false, false, {}, {"неудача при отмене чека"}, scOpen, ssBlocked, 0, 0, 0},
    {"cancel not archived", nullptr, true, true, true, false,
     {}, {"чек не записан в архив"}, scOpen, ssBlocked, 0, 1, 1},
    {"cancel not reconciled",
     [](TFiscalRegisterSettings& s) { s.MismatchBits = rmSalesTotal; },
     true, true, false, false,
     {"Обнаружено рассогласование данных!"}, {"ошибка сверки итогов смены"}, scCancelled, ssBlocked, 1, 1, 1},
};

class SaleCheckEnding : public SaleFixture, public ::testing::WithParamInterface<TRow> {
 protected:
  void SetUp() override {
    SaleFixture::SetUp();
    UseEmulator();
  }
  // 50.00 and 20.00 with 10 % off, due 63.00; a client on the first line;
  // 40.00 by card and 30.00 cash, 7.00 change.
  void FillCheck(bool registerNow) {
    Begin();
    TSaleItem milk = Goods(kMilk, 500000, 10000);
    PutField(milk.ClientName, Cp("Петров"));
    ASSERT_TRUE(AddSaleItem(check.get(), milk, registerNow));
    ASSERT_TRUE(AddSaleItem(check.get(), Goods(kBread, 200000, 10000), registerNow));
    SetManualPercent(check.get(), 100000);
    RecalcSaleCheck(check.get(), true);
    ASSERT_EQ(check->Due, 630000);
    ASSERT_TRUE(AddSalePayment(check.get(), Paid(pkCard, 400000)));
    ASSERT_TRUE(AddSalePayment(check.get(), Paid(pkCash, 300000)));
  }
  int RegisterCount(const char* name) const { return emulator->Counter(name); }
};

TEST_P(SaleCheckEnding, EndsAsItShould) {
  const TRow& row = GetParam();
  // Settings reach the register as it is opened again, which forgets a check in progress.
  if (row.Adjust) Readjust(row.Adjust);
  // This comes after the reopening, since rows with RegisterNow put lines on the register that it
  // would otherwise forget.
  FillCheck(row.RegisterNow);
  // Counted after the filling, so that the differences below come from the ending alone.
  const std::size_t documents = Documents().size();
  const int registerDocuments = RegisterCount("DocumentCounter");
  const int registerChecks = RegisterCount("CheckCounter");
  const TSessionHeader before = SessionHeader;
  notices.Clear();
  prompts.Texts.clear();
  journal.Clear();
  tape.Calls.clear();

  bool result;
  {
    auto plan = std::make_shared<TFaultPlan>();
    // No write gets through. The faulty scope ends with this block, before the file is read back
    // for the comparison.
    plan->WriteBudget = 0;
    std::unique_ptr<TFaultyFileScope> faulty;
    if (row.FailWrite) {
      faulty = std::make_unique<TFaultyFileScope>(".cur", plan);
      history->CloseFileHandle();  // the next access opens the file through the faulty layer
    }
    result = row.Cancel ? CancelSaleCheck(check.get(), true) : CloseSaleCheck(check.get());
  }
  // A handle opened through the faulty layer could outlive the scope, so the next access has to
  // open the file anew.
  history->CloseFileHandle();

  EXPECT_EQ(result, row.Result);
  // Stops the test on a different count, because the loop below indexes the shown notices by the
  // row's.
  ASSERT_EQ(notices.Texts().size(), row.Notices.size()) << ::testing::PrintToString(notices.Texts());
  // The start of each notice is compared: rfind from position 0 returns 0 exactly when the text
  // begins with the row's words, whatever details follow them.
  for (std::size_t i = 0; i < row.Notices.size(); ++i)
    EXPECT_EQ(notices.Texts()[i].rfind(row.Notices[i], 0), 0u) << notices.Texts()[i];
  EXPECT_EQ(prompts.Texts, row.Prompts);
  EXPECT_EQ(check->State, row.CheckState);
  EXPECT_EQ(SessionHeader.State, row.SessionState);
  const auto docs = Documents();
  EXPECT_EQ(docs.size(), documents + row.Documents);
  EXPECT_EQ(RegisterCount("DocumentCounter"), registerDocuments + row.RegisterDocuments);
  EXPECT_EQ(RegisterCount("CheckCounter"), registerChecks + row.RegisterChecks);

  // A failed ending may leave the file and the register apart, so they are compared after a
  // success only.
  if (row.Result) ExpectInStep();
  // The journal gets the copy of an archived check only; the tape the cancel mark of a cancelled one.
  const bool archived = !row.Cancel && row.CheckState == scClosed && row.Documents > 0;
  // A false result does not rule the copy out: with another sales total the check is archived and
  // closed, and the reconciliation fails after that. When the archive write fails, Documents is 0
  // and no copy is expected.
  EXPECT_EQ(!journal.Pieces().empty(), archived);
  if (archived) EXPECT_EQ(journal.Pieces().back(), "E:");
  // A closing that fails and cancels the check by itself leaves it in scPaying, so there the
  // prompt is the sign. A cancel that is not reconciled shows a different prompt, so there the
  // state is.
  const bool cancelled = row.CheckState == scCancelled ||
                         std::find(row.Prompts.begin(), row.Prompts.end(), std::string(kCancelled)) != row.Prompts.end();
  EXPECT_EQ(tape.Of("ShowCheckCancelled").size(), cancelled ? 1u : 0u);
  if (row.Documents == 1) {
    // The one document written: the check, or its cancellation of amount 0,
    // with the number and fiscal check number the register gave it.
    EXPECT_EQ(docs.back().Number, RegisterCount("DocumentCounter"));
    EXPECT_EQ(docs.back().CheckNumber, RegisterCount("CheckCounter"));
    // A closing that ended in a cancellation is stored like a cancel, with amount 0 and not the
    // due.
    EXPECT_EQ(docs.back().Amount, row.Cancel || !row.Result ? 0 : check->Due);
  }
  // These are the closings where the register had taken a line and its check was then cancelled.
  // The lines it had accepted must lose their mark, or they would pass for still registered.
  if (!row.Cancel && !row.Result && row.CheckState == scPaying && row.Documents == 1) {
    for (const auto& line : check->Items) EXPECT_FALSE(IsLineRegistered(line->Tag)) << "marked as not registered";
  }
  if (row.SessionState == ssBlocked) {
    TSaleCheckPtr next;
    EXPECT_FALSE(BeginSaleCheck(SessionHeader, next, false));
  }
  // This holds for the register a kopeck short too: the card's 40.00 stays as it was, and the
  // kopeck goes into the change.
  if (row.Result && !row.Cancel) {
    EXPECT_EQ(SessionHeader.CheckCounter, before.CheckCounter + 1);
    EXPECT_EQ(SessionHeader.Totals[pkCard], before.Totals[pkCard] + 400000);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SaleCheckEnding, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<TRow>& info) {
                           // Google Test accepts letters, digits and underscores in these names,
                           // so spaces are dropped; row names must still differ without them. The
                           // cast is needed because isalnum is undefined for negative char values.
                           std::string name;
                           for (const char* p = info.param.Name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// Inherits the parameter interface but is used with TEST_F, where there is no row, so these tests
// must not call GetParam.
class SaleCheckNumbers : public SaleCheckEnding {};

TEST_F(SaleCheckNumbers, AKopeckShortRegisterMakesTheCheckAKopeckCheaper) {
  FillCheck(false);
  // Reopening the register after the filling works here because the lines were not registered at
  // once.
  Readjust([](TFiscalRegisterSettings& s) { s.SalesTotalShort = 1; });
  const Currency sales = SessionHeader.Totals[tiSales];
  ASSERT_TRUE(CloseSaleCheck(check.get()));
  // The missing kopeck, 100, goes into the discount: 70000 becomes 70100 and the due falls from
  // 630000 to 629900. The payments stay at 700000, so the change grows to 70100 as well. It equals
  // the discount only because the payments match the total before the discount.
  EXPECT_EQ(check->Discount, 70100);
  EXPECT_EQ(check->Due, 629900);
  EXPECT_EQ(check->Balance, 70100);
  EXPECT_EQ(Documents().back().Amount, 629900);
  EXPECT_EQ(SessionHeader.Totals[tiSales], sales + 629900);
  ExpectInStep();
}

TEST_F(SaleCheckNumbers, AnotherSalesTotalVoidsAndAnnulsTheCheckBeforeArchivingIt) {
  FillCheck(false);
  check->Items[1]->Cancelled = 0;
  Readjust([](TFiscalRegisterSettings& s) { s.SalesTotalSkew = 10000; });
  const TSessionHeader before = SessionHeader;
  const std::int32_t number = check->Number;
  EXPECT_FALSE(CloseSaleCheck(check.get()));
  // The voided copy keeps the first number, the annulment takes the next and the sale the one
  // after, so the check's own number moves by two.
  EXPECT_EQ(check->Number, number + 2);
  const auto docs = Documents();
  ASSERT_GE(docs.size(), 3u);
  const TDocumentHeader& voided = docs[docs.size() - 3];
  const TDocumentHeader& annulment = docs[docs.size() - 2];
  const TDocumentHeader& sale = docs.back();
  EXPECT_EQ(voided.Number, number);
  EXPECT_EQ(voided.Kind, dkSale);
  // The voided copy has no fiscal check behind it. The check counter grows by one over the three
  // documents, for the sale.
  EXPECT_EQ(voided.CheckNumber, 0);
  EXPECT_EQ(voided.Amount, 630000);
  EXPECT_EQ(annulment.Number, number + 1);
  EXPECT_EQ(annulment.Kind, dkReturn);
  // 630000 - 630000 + 630000 leaves a single sale in the session's totals.
  EXPECT_EQ(annulment.Amount, -630000);
  EXPECT_EQ(annulment.Change, 70000);
  EXPECT_EQ(annulment.SourceCheckNumber, number);
  EXPECT_EQ(annulment.SourceSession, before.SessionNumber);
  EXPECT_EQ(sale.Number, number + 2);
  EXPECT_EQ(sale.CheckNumber, before.CheckCounter + 1);
  EXPECT_EQ(sale.Amount, 630000);
  // The header as after a plain closing, but for the two extra documents.
  EXPECT_EQ(SessionHeader.DocumentCounter, before.DocumentCounter + 3);
  EXPECT_EQ(SessionHeader.CheckCounter, before.CheckCounter + 1);
  EXPECT_EQ(SessionHeader.Totals[tiSales], before.Totals[tiSales] + 630000);
  EXPECT_EQ(SessionHeader.Totals[pkCard], before.Totals[pkCard] + 400000);
  // 300000 paid in cash less 70000 of change.
  EXPECT_EQ(SessionHeader.Totals[tiCash], before.Totals[tiCash] + 230000);
  EXPECT_EQ(SessionHeader.Totals[tiAnnul], before.Totals[tiAnnul]);
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  // The lines are stored as they were, cancelled only in the voided copy.
  for (const auto& line : check->Items) EXPECT_EQ(line->Cancelled, 0);
}

TEST_F(SaleCheckNumbers, TwoCancellationsThenASaleKeepTheRegistersCheckNumbers) {
  for (int i = 0; i < 2; ++i) {
    Begin();
    ASSERT_TRUE(AddSaleItem(check.get(), Goods(kMilk, 500000, 10000), true));
    ASSERT_TRUE(CancelSaleCheck(check.get(), true));
    // The flag is global and says that a document's first line has been registered, so it is set
    // back before the next document.
    FirstRegistrationDone = 0;
  }
  FillCheck(false);
  ASSERT_TRUE(CloseSaleCheck(check.get()));
  const auto docs = Documents();
  ASSERT_EQ(docs.size(), 3u);
  // A cancelled check uses up a check number on the register too, so the sale stands two after the
  // first cancellation.
  EXPECT_EQ(docs[0].CheckNumber + 2, docs[2].CheckNumber);
  EXPECT_EQ(docs.back().CheckNumber, RegisterCount("CheckCounter"));
  EXPECT_EQ(docs.back().Number, RegisterCount("DocumentCounter"));
  ExpectInStep();
}

}  // namespace

namespace {

TEST_F(SaleCheckNumbers, BeginningWithAReconciliationNeedsTheRegisterInStep) {
  ASSERT_TRUE(BeginSaleCheck(SessionHeader, check, true));
  EXPECT_EQ(check->State, scOpen);
  // The register counts a document when it ends, so the check being begun is one ahead of its
  // counter.
  EXPECT_EQ(check->Number, RegisterCount("DocumentCounter") + 1);
  Readjust([](TFiscalRegisterSettings& s) { s.MismatchBits = rmZCounter; });
  EXPECT_FALSE(BeginSaleCheck(SessionHeader, check, true));
  // The second start ran on the check that was open, and its failure leaves that check in scNone.
  // The first start gave no notice, so the count below is one.
  EXPECT_EQ(check->State, scNone);
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  ASSERT_EQ(notices.Texts().size(), 1u);
  EXPECT_EQ(notices.Texts()[0].rfind("Обнаружено рассогласование данных!", 0), 0u);
}

}  // namespace
