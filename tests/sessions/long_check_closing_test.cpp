// Finishing and cancelling long checks through the device manager, the
// emulated fiscal register and card terminal, and the session file: what the
// register gets for each sale check, its counters, the documents stored, and
// a check that fails on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "sessions/document_body.h"
#include "sessions/long_check.h"
#include "sessions/session_manager.h"
#include "tests/sessions/long_check_fixture.h"

namespace {

// One rouble in Currency units; the item quantity and the manual percent below use the same scale.
constexpr Currency kRub = kCurrencyScale;
const char* const kCard = "4276000011112222=2512";

// A sale document as the session file holds it.
struct TStoredSale {
  TDocumentHeader Header{};
  std::vector<std::int64_t> Codes;
  // Client is filled only when this is true; otherwise it stays zeroed.
  bool HasClient = false;
  TClientBlock Client{};
  std::vector<TPayment> Payments;
};

// What the finishing steps were handed.
struct TStepLog {
  int GoodsCalls = 0;
  std::size_t GoodsChecks = 0;
  std::int32_t GoodsCheckCounter = 0;
  int SlipCalls = 0;
  Currency SlipBalance = 0;
  // An input, not a record: the slip hook returns it, so a test sets it to false to make the slip
  // step fail.
  bool SlipResult = true;
};
// Global because the hooks below are lambdas without captures; SetUp resets it so that counts do
// not carry over between tests.
TStepLog Steps;

// Replaces the goods check and duplicate slip steps with hooks that only record what they were
// given. A test calls Use first, as that sets up the terminal, the probe and the register, then
// builds a document with Add and payments, finishes or cancels it, and compares the probe's
// command log, the session header and the stored documents.
class LongCheckClosing : public LongCheckFixture {
 protected:
  void SetUp() override {
    LongCheckFixture::SetUp();
    Steps = TStepLog{};
    // Two lines fill a check, so the next item starts a further one: five items make checks of 2,
    // 2 and 1.
    StationSettings.MaxPositions = 2;
    GoodsCheckHook = [](const TFinishedSale& sale) {
      ++Steps.GoodsCalls;
      Steps.GoodsChecks = sale.Checks.size();
      Steps.GoodsCheckCounter = sale.CheckCounter;
    };
    DuplicateSlipHook = [](const TFinishedSale& sale) {
      ++Steps.SlipCalls;
      Steps.SlipBalance = sale.Balance;
      return Steps.SlipResult;
    };
  }
  void TearDown() override {
    // The terminal was built on the base fixture's devices, so it goes before the base is taken
    // down.
    terminal.reset();
    LongCheckFixture::TearDown();
  }
  // The register, the terminal and a probe that logs what the register gets.
  void Use(void (*adjust)(TFiscalRegisterSettings&) = nullptr) {
    terminal = std::make_unique<TTerminalEmulator>(*devices, folder);
    // The probe logs the commands named here, so the code strings expected below contain no
    // others.
    logger = std::make_unique<TProbeDriver>(folder, "logger.so", "commands=9,11,13,15,22,36\nmandatory=0\n");
    ASSERT_NE(devices->AddDevice(logger->Path()), nullptr);
    UseEmulator(adjust);
    ASSERT_TRUE(terminal->Device->Opened);
    // Drops whatever was logged while the devices started, so a test sees only its own commands.
    logger->ClearLog();
  }
  std::string Codes() const {
    std::string out;
    for (const std::string& c : ProbeCodes(*logger)) out += (out.empty() ? "" : " ") + c;
    return out;
  }
  void Add(std::int64_t code, Currency price, const char* name = "MILK") {
    // Sells a quantity of one. The last argument follows the station setting, so a test that wants
    // lines registered at once must set RegisterAtOnce before adding.
    ASSERT_TRUE(AddItemToLongCheck(lc, Goods(code, price, kCurrencyScale, name),
                                   StationSettings.RegisterAtOnce != 0));
  }
  // Reads the sales back through a second session manager opened on the history file, so the
  // result shows what was written to disk and not what the running session holds in memory.
  std::vector<TStoredSale> StoredSales() const {
    std::vector<TStoredSale> out;
    TSessionManager reader;
    if (!reader.OpenSessionFile(history->FileName)) {
      // ASSERT macros need a function returning void, so the failure is recorded here and an empty
      // list goes back.
      ADD_FAILURE() << "the session file does not open";
      return out;
    }
    reader.ScanUserBlocks(
        [](TSessionManager& m, void* a) {
          // The callbacks capture nothing, so the result vector travels through both scans as an
          // untyped pointer. Returning false lets the scan go on to the next document, which is
          // why every path does so, including the one that has just stored a sale.
          m.ScanDocuments(
              [](TSessionManager& d, void* b) {
                std::vector<char> bytes(d.DocumentLength);
                if (!d.ReadAt(d.DocumentOffset, bytes.data(), d.DocumentLength)) return false;
                TStoredSale sale;
                TDocumentBody layout;
                // The walk fills in the header and the layout; the item, client and payment
                // offsets used below depend on it and count from the end of the header.
                if (!WalkDocument(bytes.data(), bytes.size(), sale.Header, layout)) return false;
                if (sale.Header.Kind != dkSale) return false;
                const char* body = bytes.data() + kDocumentHeaderSize;
                for (std::int32_t i = 0; i < layout.ItemCount; ++i) sale.Codes.push_back(BodyItem(body, layout, i).Code);
                sale.HasClient = layout.HasClient;
                if (layout.HasClient) std::memcpy(&sale.Client, body + layout.ClientOffset(), sizeof sale.Client);
                for (std::int32_t i = 0; i < layout.PaymentCount; ++i) sale.Payments.push_back(BodyPayment(body, layout, i));
                static_cast<std::vector<TStoredSale>*>(b)->push_back(sale);
                return false;
              },
              a);
          return false;
        },
        &out);
    return out;
  }

  std::unique_ptr<TTerminalEmulator> terminal;
  std::unique_ptr<TProbeDriver> logger;
};

TEST_F(LongCheckClosing, ThreeChecksPaidByCardAndCashEachGoToTheRegisterAndTheFile) {
  Use();
  FirmSettings.PrintGoodsCheck = 1;
  const TSessionHeader before = SessionHeader;
  ASSERT_TRUE(OpenLongCheck(SessionHeader, lc));
  ASSERT_TRUE(SetDiscountCard(lc, Cp("Петров")));
  Add(1, 10 * kRub);
  Add(2, 20 * kRub);
  Add(3, 30 * kRub);
  Add(4, 40 * kRub);
  Add(5, 50 * kRub);
  ASSERT_EQ(lc->FurtherChecks.size(), 2u);
  // The card's 100 covers the first two checks exactly (30 + 70), and the cash of 60 is left for
  // the third, whose due is 50. This leaves 10 of change on that check alone.
  const TPayment card = CardPayment(pkCard, 100 * kRub, kCard);
  ASSERT_TRUE(AddLongCheckPayment(lc, card));
  ASSERT_TRUE(AddLongCheckPayment(lc, Paid(pkCash, 60 * kRub)));
  EXPECT_EQ(lc->Balance, 10 * kRub);
  // The card is charged once for the whole 100, though the amount is later split between two
  // checks.
  EXPECT_EQ(terminal->Operations().size(), 1u) << terminal->StateText();
  logger->ClearLog();

  ASSERT_TRUE(FinishLongCheck(SessionHeader, lc));
  EXPECT_EQ(lc->State, lcFinished);
  EXPECT_EQ(lc->ActiveCheck, nullptr);
  EXPECT_EQ(labels.Prompts.back(), "чек завершен");
  // Each group is one check. The first has two items and the client, hence three 9s, then one
  // payment and the reconciliation; the third has a single item and so one 9 fewer.
  EXPECT_EQ(Codes(), "36 9 9 9 13 22 36 9 9 9 13 22 36 9 9 13 22") << "lines, the client, payments, reconciliation";
  EXPECT_EQ(Steps.GoodsCalls, 1);
  EXPECT_EQ(Steps.GoodsChecks, 3u);
  EXPECT_EQ(Steps.GoodsCheckCounter, before.CheckCounter) << "printed before any check is closed";
  EXPECT_EQ(Steps.SlipCalls, 1);
  EXPECT_EQ(Steps.SlipBalance, 10 * kRub);

  EXPECT_EQ(SessionHeader.CheckCounter, before.CheckCounter + 3);
  // The total grows by the sum due, 150, not by the 160 handed over.
  EXPECT_EQ(SessionHeader.Totals[tiSales], before.Totals[tiSales] + 150 * kRub);
  EXPECT_EQ(SessionHeader.State, ssOpen);
  ExpectInStep();

  const std::vector<TStoredSale> sales = StoredSales();
  ASSERT_EQ(sales.size(), 3u);
  const std::vector<std::vector<std::int64_t>> codes = {{1, 2}, {3, 4}, {5}};
  const Currency dues[] = {30 * kRub, 70 * kRub, 50 * kRub};
  const Currency changes[] = {0, 0, 10 * kRub};
  const std::pair<std::int32_t, Currency> paid[] = {{pkCard, 30 * kRub}, {pkCard, 70 * kRub}, {pkCash, 60 * kRub}};
  for (std::size_t i = 0; i < sales.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sales[i].Header.CheckNumber, before.CheckCounter + 1 + static_cast<int>(i));
    EXPECT_EQ(sales[i].Codes, codes[i]);
    EXPECT_EQ(sales[i].Header.Amount, dues[i]);
    EXPECT_EQ(sales[i].Header.Change, changes[i]);
    ASSERT_TRUE(sales[i].HasClient);
    EXPECT_EQ(GetField(sales[i].Client.ClientName), Cp("Петров"));
    ASSERT_EQ(sales[i].Payments.size(), 1u);
    EXPECT_EQ(sales[i].Payments[0].Kind, paid[i].first);
    EXPECT_EQ(sales[i].Payments[0].Amount, paid[i].second);
  }

  // A slip that fails leaves the next document registered but not finished.
  Steps.SlipResult = false;
  ASSERT_TRUE(OpenLongCheck(SessionHeader, lc));
  Add(6, 10 * kRub);
  ASSERT_TRUE(AddLongCheckPayment(lc, CardPayment(pkCard, 10 * kRub, kCard)));
  // The slip comes after the checks are registered, so its failure leaves the document in
  // lcRegistered and not in lcClosing.
  EXPECT_FALSE(FinishLongCheck(SessionHeader, lc));
  EXPECT_EQ(lc->State, lcRegistered);
  EXPECT_EQ(labels.Prompts.back(), "ошибка при печати дубликата!");
  EXPECT_FALSE(FinishLongCheck(SessionHeader, lc)) << "finishing runs only from an open or paying document";
}

TEST_F(LongCheckClosing, TheDuplicateSlipOfACardPaymentIsADocumentOfTheRegister) {
  Use();
  // Puts the real slip step in place of the recording hook from SetUp.
  DuplicateSlipHook = &DuplicateSlipStep;
  const TSessionHeader before = SessionHeader;
  ASSERT_TRUE(OpenLongCheck(SessionHeader, lc));
  Add(1, 10 * kRub);
  Add(2, 20 * kRub);
  Add(3, 30 * kRub);
  ASSERT_TRUE(AddLongCheckPayment(lc, CardPayment(pkCard, 40 * kRub, kCard)));
  ASSERT_TRUE(AddLongCheckPayment(lc, Paid(pkCash, 50 * kRub)));
  ASSERT_TRUE(FinishLongCheck(SessionHeader, lc));
  EXPECT_EQ(lc->State, lcFinished);
  EXPECT_EQ(SessionHeader.CheckCounter, before.CheckCounter + 2);
  // The slip raises the document counter but not the check counter, so the two move by 3 and 2.
  EXPECT_EQ(SessionHeader.DocumentCounter, before.DocumentCounter + 3) << "two checks and the slip";
  EXPECT_EQ(SessionHeader.State, ssOpen);
  EXPECT_NE(emulator->Tape().find("ДУБЛИКАТ"), std::string::npos);
  ExpectInStep();
}

TEST_F(LongCheckClosing, ACheckTheRegisterRefusesStopsTheFinishingThere) {
  Use([](TFiscalRegisterSettings& s) {
    // Only the second check carries a discount, so the refusal falls in the middle of the
    // document: after the first check and before the third.
    s.RefuseCommand = dcRegisterDiscount;
    s.RefuseAfter = 0;
    s.RefuseEveryTime = 0;
  });
  StationSettings.MaxPositions = 1;
  ASSERT_TRUE(OpenLongCheck(SessionHeader, lc));
  Add(1, 10 * kRub, "FIRST");
  Add(2, 20 * kRub, "SECOND");
  Add(3, 30 * kRub, "THIRD");
  TSaleCheck* second = lc->FurtherChecks[0].get();
  SetManualPercent(second, 10 * kRub);  // the document's only discount
  RecalcLongCheck(lc);
  // 10 + (20 less 10 percent = 18) + 30 = 58.
  ASSERT_EQ(lc->Due, 58 * kRub);
  ASSERT_TRUE(AddLongCheckPayment(lc, CardPayment(pkCard, 8 * kRub, kCard)));
  ASSERT_TRUE(AddLongCheckPayment(lc, Paid(pkCash, 100 * kRub)));
  logger->ClearLog();

  EXPECT_FALSE(FinishLongCheck(SessionHeader, lc));
  EXPECT_EQ(lc->State, lcClosing);
  // The active check still points at the one that failed, which shows where finishing stopped.
  EXPECT_EQ(lc->ActiveCheck, second);
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  EXPECT_EQ(Steps.SlipCalls, 0);
  EXPECT_EQ(std::count(labels.Prompts.begin(), labels.Prompts.end(), "чек завершен"), 0);
  const std::vector<std::string> codes = ProbeCodes(*logger);
  // One 36 for the first check and one for the refused second; the third was never begun.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "36"), 2) << Codes();
  EXPECT_EQ(emulator->Tape().find("THIRD"), std::string::npos);
  for (const TStoredSale& sale : StoredSales()) EXPECT_EQ(std::count(sale.Codes.begin(), sale.Codes.end(), 3), 0);
}

TEST_F(LongCheckClosing, AKopeckTheRegisterTakesOffReachesTheDocumentBeforeTheSlip) {
  Use();
  // Makes the register's sales total one kopeck short, so its figure differs from the one the
  // document worked out.
  Readjust([](TFiscalRegisterSettings& s) { s.SalesTotalShort = 1; });
  ASSERT_TRUE(OpenLongCheck(SessionHeader, lc));
  Add(1, 10 * kRub);
  ASSERT_TRUE(AddLongCheckPayment(lc, CardPayment(pkCard, 10 * kRub, kCard)));
  ASSERT_TRUE(FinishLongCheck(SessionHeader, lc));
  EXPECT_EQ(lc->MainCheck->Due, 10 * kRub - kKopeck);
  EXPECT_EQ(lc->Due, 10 * kRub - kKopeck);
  // 10,00 was paid and 9,99 is now due, so the kopeck taken off turns into change.
  EXPECT_EQ(lc->Balance, kKopeck);
  EXPECT_EQ(Steps.SlipBalance, kKopeck) << "the slip shows what the register took";
}

TEST_F(LongCheckClosing, ACheckWhoseLinesTheRegisterHasIsClosedByAZeroPayment) {
  StationSettings.RegisterAtOnce = 1;
  StationSettings.MaxPositions = 1;
  Use();
  const TSessionHeader before = SessionHeader;
  ASSERT_TRUE(OpenLongCheck(SessionHeader, lc));
  Add(1, 10 * kRub);
  // The line has already gone to the register, so it is offset by a second line instead of being
  // removed. The main check then has lines but nothing due, and the next item goes to a further
  // check.
  ASSERT_TRUE(StornoLongCheckItem(lc, lc->MainCheck.get(), 0));  // registered: a cancelling line
  Add(2, 20 * kRub);
  ASSERT_EQ(lc->FurtherChecks.size(), 1u);
  ASSERT_EQ(lc->MainCheck->Due, 0);
  ASSERT_TRUE(AddLongCheckPayment(lc, Paid(pkCash, 20 * kRub)));
  ASSERT_TRUE(FinishLongCheck(SessionHeader, lc));
  ASSERT_EQ(lc->MainCheck->Payments.size(), 1u);
  // All the cash belongs to the second check. The main check still has to be closed on the
  // register, so it gets one payment of zero.
  EXPECT_EQ(lc->MainCheck->Payments[0]->Amount, 0);
  EXPECT_EQ(lc->MainCheck->State, scClosed);
  EXPECT_EQ(lc->FurtherChecks[0]->State, scClosed);
  EXPECT_EQ(SessionHeader.CheckCounter, before.CheckCounter + 2);
  EXPECT_EQ(SessionHeader.State, ssOpen);
  ExpectInStep();
}

TEST_F(LongCheckClosing, ACancelledDocumentCancelsEveryCheckOnlyTheMainOneOnTheRegister) {
  StationSettings.RegisterAtOnce = 1;
  StationSettings.MaxPositions = 1;
  Use();
  ASSERT_TRUE(OpenLongCheck(SessionHeader, lc));
  Add(1, 10 * kRub);
  Add(2, 20 * kRub);
  Add(3, 30 * kRub);
  EXPECT_EQ(Codes(), "22 9") << "reconciled at opening, only the main check's line registered at once";
  logger->ClearLog();

  EXPECT_TRUE(CancelLongCheck(SessionHeader, lc));
  EXPECT_EQ(lc->State, lcCancelled);
  EXPECT_EQ(lc->ActiveCheck, nullptr);
  // The two further checks had sent no lines, so each shows just a reconciliation; the main check
  // alone sends the cancel command, 15, ahead of its own.
  EXPECT_EQ(Codes(), "22 22 15 22") << "the last check first, the main check last";
  for (TSaleCheck* c : Checks()) EXPECT_EQ(c->State, scCancelled);
  EXPECT_EQ(SessionHeader.State, ssOpen);
  ExpectInStep();
}

TEST_F(LongCheckClosing, ACancellationTheRegisterRefusesIsReported) {
  StationSettings.RegisterAtOnce = 1;
  Use([](TFiscalRegisterSettings& s) {
    s.RefuseCommand = dcCancelCheck;
    s.RefuseAfter = 0;
    s.RefuseEveryTime = 1;
  });
  ASSERT_TRUE(OpenLongCheck(SessionHeader, lc));
  Add(1, 10 * kRub);
  // The refusal shows in the result and in the blocked session, yet the document itself still ends
  // as cancelled.
  EXPECT_FALSE(CancelLongCheck(SessionHeader, lc));
  EXPECT_EQ(lc->State, lcCancelled);
  EXPECT_EQ(SessionHeader.State, ssBlocked);
}

}  // namespace
