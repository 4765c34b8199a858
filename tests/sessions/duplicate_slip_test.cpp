/*
 * Finishes sales on an emulated cash register and checks the duplicate slip printed after them, by
 * the text on the tape, the document counters and the session state. Open brings the register, the
 * session file and the global SessionHeader into step and has to run before Close, which registers
 * one check and records it in the file. A test then describes the whole sale in a TFinishedSale,
 * whose pointers refer to its local lines and payments, and hands it to the slip code. SlipOnTape
 * and FileHeader read the outcome from the tape and from disk, independent of the state in memory.
 */
#include "sessions/duplicate_slip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "sessions/cashier_view.h"
#include "sessions/history_manager.h"
#include "sessions/reconcile.h"
#include "sessions/session_state.h"
#include "station/station_settings.h"
#include "station/text_format.h"
#include "station/user_record.h"
#include "tests/support/device_fixture.h"
#include "tests/support/goods_lines.h"
#include "tests/support/message_recorder.h"
#include "tests/support/notice_recorder.h"
#include "tests/support/register_emulator.h"

namespace {

// Keeps the texts set on Label7, in UTF-8 for comparison with literals, and ignores everything
// else, so a test can tell whether the cashier was prompted and how often.
class TPromptView : public TCashierView {
 public:
  void SetLabelText(TCashierLabel label, const std::string& text) override {
    if (label == TCashierLabel::Label7) Prompts.push_back(Cp1251ToUtf8(text));
  }
  void SetLabelVisible(TCashierLabel, bool) override {}
  void SetPanelVisible(TCashierPanel, bool) override {}
  std::vector<std::string> Prompts;
};

TPayment Card(Currency amount, const std::string& cardData, const std::string& document) {
  TPayment p = RegisterPayment(pkCard, amount);
  PutField(p.CardData, cardData);
  PutField(p.DocumentNumber, document);
  return p;
}

// The width counts characters, not bytes. "Молоко" is 6 characters but 12 bytes in UTF-8, so the
// length is taken from the one-byte Cp1251 form, giving 34 spaces for a width of 40. Text longer
// than the width is returned uncut.
std::string Padded(const char* utf8, std::size_t width) {
  std::string s = Cp1251ToUtf8(Cp(utf8));
  const std::size_t chars = Cp(utf8).size();
  if (chars < width) s.append(width - chars, ' ');
  return s;
}

// A session open on the emulated register, with the desk's session file.
class DuplicateSlip : public DeviceFixture {
 protected:
  void SetUp() override {
    savedFormat = StationNumberFormat;
    // The expected slip texts depend on this format: the comma gives "1,5" and "60,00".
    StationNumberFormat = TNumberFormat{',', ' '};
    savedSettings = StationSettings;
    StationSettings.DeskNumber = 1;
    CashierView = &prompts;
    emulator = std::make_unique<TRegisterEmulator>(*manager_, folder_);
    emulator->Settings().RefuseEveryTime = 1;
  }
  void TearDown() override {
    // HistoryManager and CashierView point to members of this fixture, so they are cleared before
    // those members are destroyed.
    HistoryManager = nullptr;
    CashierView = nullptr;
    SessionHeader = TSessionHeader{};
    StationSettings = savedSettings;
    StationNumberFormat = savedFormat;
  }

  // The order matters: the register's status goes into the new session file, the header made there
  // opens the session on the register, and the cashier is registered before the user block starts.
  // A failed ASSERT here leaves only this function, so the test itself would go on.
  void Open() {
    manager_->OpenAll();
    ASSERT_TRUE(emulator->Device->Opened);
    history = std::make_unique<THistoryManager>(folder_.Path());
    HistoryManager = history.get();
    TRegisterStatus status{};
    ASSERT_TRUE(manager_->SendCommand(dcReadRegisterStatus, &status, sizeof status));
    ASSERT_TRUE(history->OpenNewSession(1, status));
    // SessionHeader is a copy of the history's header. The two have to stay equal from here on,
    // and a test compares them byte by byte.
    SessionHeader = history->Header;
    ASSERT_TRUE(manager_->SendCommand(dcOpenSession, &SessionHeader, sizeof SessionHeader));
    TUserRecord cashier{};
    cashier.Tag = kUserRecordTag;
    cashier.Kind = ukCashier;
    cashier.Number = 7;
    PutField(cashier.Name, Cp("Иванова"));
    ASSERT_TRUE(manager_->SendCommand(dcRegisterCashier, &cashier, sizeof cashier));
    ASSERT_TRUE(history->StartUserBlock(cashier));
    bool tolerance = false;
    ASSERT_TRUE(ReconcileWithRegister(SessionHeader, kTotalsReconcileMask, tolerance));
  }

  // One sale check registered, closed and appended as the closing does it;
  // the number it was begun with.
  std::int32_t Close(const std::vector<const TSaleItem*>& lines, Currency discount,
                     const std::vector<const TPayment*>& payments, Currency change) {
    // Taken before anything is sent, because the counter moves on when the check is recorded.
    const std::int32_t number = SessionHeader.DocumentCounter + 1;
    Currency total = 0;
    for (const TSaleItem* line : lines) {
      // EXPECT is used because ASSERT cannot be used in a function that returns a value.
      EXPECT_TRUE(manager_->SendCommand(dcRegisterItem, line, sizeof *line));
      total += line->Sum;
    }
    // A discount of zero sends no command at all.
    if (discount != 0) EXPECT_TRUE(manager_->SendCommand(dcRegisterDiscount, &discount, sizeof discount));
    for (const TPayment* payment : payments)
      EXPECT_TRUE(manager_->SendCommand(dcRegisterPayment, payment, sizeof *payment));
    TSaleDocumentSource check;
    check.Due = total - discount;
    check.Balance = change;
    check.Closed = true;
    check.Items = lines;
    check.Payments = payments;
    EXPECT_TRUE(history->AppendSaleCheck(SessionHeader, check));
    bool tolerance = true;
    // Compares the register with the header after each check, so a counter that has drifted shows
    // up here and not in a later step.
    EXPECT_TRUE(ReconcileWithRegister(SessionHeader, kCheckReconcileMask, tolerance));
    return number;
  }

  // The tape's lines after the last slip's head, in UTF-8.
  std::vector<std::string> SlipOnTape() const {
    const std::string tape = emulator->Tape();
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Empty lines are kept, since the slip has some for the name and the signature. Text after the
    // last line break is left out.
    for (std::size_t end; (end = tape.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(tape.substr(start, end - start));
    // Starting past the end means "not found", which gives an empty result below. The loop does
    // not stop at a match, so the last slip wins. Only the bare title matches; the slip's own
    // first line has more text after the word.
    std::size_t head = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == "ДУБЛИКАТ") head = i;
    // The register's head: its title, serial and document, time.
    return head + 3 <= lines.size() ? std::vector<std::string>(lines.begin() + head + 3, lines.end())
                                    : std::vector<std::string>{};
  }
  // Reads the header straight from the session file, to tell what was stored from what is merely
  // in memory. A file too short for a header gives a zeroed one.
  TSessionHeader FileHeader() const {
    TSessionHeader h{};
    const std::string bytes = folder_.Read("SESSIONS/s0010001.cur");
    if (bytes.size() >= sizeof h) std::memcpy(&h, bytes.data(), sizeof h);
    return h;
  }

  TMessageRecorder messages;
  TNoticeRecorder notices;
  TPromptView prompts;
  std::unique_ptr<TRegisterEmulator> emulator;
  std::unique_ptr<THistoryManager> history;
  TStationSettings savedSettings{};
  TNumberFormat savedFormat;
};

// The sums trace through both checks: 1,5 at 60,00 is 90,00, and 2 at 25,00 is 50,00, together
// 140,00. Paid are 40,00 by card and 110,00 in cash, less 10,00 change.
TEST_F(DuplicateSlip, CardAndCashDocumentOfTwoChecksPrintsItsSlipAndCountsADocument) {
  Open();
  const TSaleItem milk = RegisterLine("Молоко", 600000, 15000, 900000, 900000);
  const TSaleItem bread = RegisterLine("Хлеб", 250000, 20000, 500000, 500000);
  // A line cancelled on the register and its negative twin are left out of the slip.
  const TSaleItem cancelled = GoodsLine("Соль", 5, 0, 120000, 120000);
  const TSaleItem storno = GoodsLine("Соль", 5, -10000, 120000, -120000);
  const TPayment card = Card(400000, "4276123456789012=25121010000", "000123");
  const TPayment cash1 = RegisterPayment(pkCash, 500000);
  const TPayment cash2 = RegisterPayment(pkCash, 600000);
  // Each check was closed with its own cash payment, but the sale carries them as one: 500000 and
  // 600000 give the single line of 110,00 on the slip.
  const TPayment cash = RegisterPayment(pkCash, 1100000);

  TFinishedSale sale;
  // The cancelled pair is listed only for the slip and was not sent to the register by Close, so
  // it has no part in the check's total.
  sale.Checks.push_back({Close({&milk}, 0, {&card, &cash1}, 0), {&milk, &cancelled, &storno}});
  sale.Checks.push_back({Close({&bread}, 0, {&cash2}, 100000), {&bread}});
  sale.Total = sale.Due = 1400000;
  sale.Balance = 100000;
  sale.Payments = {&card, &cash};
  // Read after both checks are closed, so the slip alone accounts for the difference of one.
  const int registerDocuments = emulator->Counter("DocumentCounter");
  const int fileDocuments = FileHeader().DocumentCounter;

  ASSERT_TRUE(DuplicateSlipStep(sale));
  // Trailing spaces are part of the expected text, as the fields are padded to fixed widths.
  const std::vector<std::string> expected = {
      "ДУБЛИКАТ чеков №№ " + std::to_string(sale.Checks[0].Number) + " - " + std::to_string(sale.Checks[1].Number),
      Padded("Молоко", 40),
      "Кол 1,5    Ц 60,00      Сум 90,00       ",
      Padded("Хлеб", 40),
      "Кол 2      Ц 25,00      Сум 50,00       ",
      "ВСЕГО к оплате = 140,00        ",
      "КАРТА № ************9012                        ",
      "СУММА 40,00          ДОК № 000123",
      "НАЛИЧНЫЕ СУММА 110,00        ",
      "СДАЧА 10,00         ",
      "ФИО",
      "",
      "",
      "ПОДПИСЬ",
      "",
      "",
  };
  EXPECT_EQ(SlipOnTape(), expected);
  EXPECT_EQ(emulator->Counter("DocumentCounter"), registerDocuments + 1);
  EXPECT_EQ(FileHeader().DocumentCounter, fileDocuments + 1);
  EXPECT_EQ(SessionHeader.DocumentCounter, registerDocuments + 1);
  EXPECT_EQ(std::memcmp(&SessionHeader, &history->Header, sizeof SessionHeader), 0);
  EXPECT_EQ(SessionHeader.State, ssOpen);
  EXPECT_TRUE(notices.Texts().empty());
  EXPECT_EQ(prompts.Prompts, std::vector<std::string>{"печать дубликата..."});
  EXPECT_EQ(SlipLineCount(), 0u) << "the lines are freed once handed over";

  // The next check finds the register and the header in step.
  const TSaleItem tea = RegisterLine("Чай", 100000, 10000, 100000, 100000);
  const TPayment cash3 = RegisterPayment(pkCash, 100000);
  // The reconciliation inside Close would fail if the slip had been counted on one side only.
  Close({&tea}, 0, {&cash3}, 0);
  EXPECT_EQ(SessionHeader.State, ssOpen);
}

// A discount adds the total before it and the discount itself ahead of the amount due, which moves
// from index 3, right after the title and the two lines of the item, to index 5.
TEST_F(DuplicateSlip, DiscountGetsItsTwoLines) {
  Open();
  const TSaleItem milk = RegisterLine("Молоко", 1200000, 10000, 1200000, 1100000);
  const TPayment card = Card(1100000, "4276000011112222", "7");
  TFinishedSale sale;
  sale.Checks.push_back({Close({&milk}, 100000, {&card}, 0), {&milk}});
  sale.Total = 1200000;
  sale.Due = 1100000;
  sale.Payments = {&card};
  ASSERT_TRUE(PrintDuplicateSlip(sale));
  const auto slip = SlipOnTape();
  ASSERT_GE(slip.size(), 6u);
  EXPECT_EQ(slip[0], "ДУБЛИКАТ чека № " + std::to_string(sale.Checks[0].Number));
  // 10.00 of 120.00 is 8.333...%: two decimals, truncated.
  EXPECT_EQ(slip[3], "ВСЕГО по чеку = 120,00        ");
  EXPECT_EQ(slip[4], "СКИДКА 8,33 % = 10,00         ");
  EXPECT_EQ(slip[5], "ВСЕГО к оплате = 110,00        ");
}

TEST_F(DuplicateSlip, CardNumberShowsOnlyItsLastFourCharacters) {
  Open();
  // The part before "=" is the number. In the third case 43 characters are cut to 40, 39 fives and
  // a 6, so the last four are "5556". Four characters leave nothing to mask, and data starting
  // with "=" give an empty number.
  struct {
    std::string CardData;
    std::string Shown;
  } const cases[] = {
      {"4276123456789012=25121010000", "************9012"},
      {"4276123456789012", "************9012"},
      // Data without "=" are taken whole, then cut to 40 characters.
      {std::string(39, '5') + "6789", std::string(36, '*') + "5556"},
      {"1234", "1234"},
      {"=1234", ""},
  };
  // One session serves all cases, so each closes a check of its own, and SlipOnTape picks the
  // newest slip.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.CardData);
    const TSaleItem milk = RegisterLine("Молоко", 100000, 10000, 100000, 100000);
    const TPayment card = Card(100000, c.CardData, "1");
    TFinishedSale sale;
    sale.Checks.push_back({Close({&milk}, 0, {&card}, 0), {&milk}});
    sale.Total = sale.Due = 100000;
    sale.Payments = {&card};
    ASSERT_TRUE(PrintDuplicateSlip(sale));
    const auto slip = SlipOnTape();
    ASSERT_GE(slip.size(), 5u);
    std::string shown = c.Shown;
    shown.resize(40, ' ');
    EXPECT_EQ(slip[4], "КАРТА № " + shown);
    // Searches the whole tape, not just the slip, for the leading digits. Shorter data are
    // skipped, as they may be shown in full.
    if (c.CardData.size() >= 16) EXPECT_EQ(emulator->Tape().find(c.CardData.substr(0, 12)), std::string::npos);
  }
}

// Without a card payment the step succeeds and does nothing: no slip, no document counted and no
// prompt.
TEST_F(DuplicateSlip, CashOnlySendsNoSlip) {
  Open();
  const TSaleItem milk = RegisterLine("Молоко", 100000, 10000, 100000, 100000);
  const TPayment cash = RegisterPayment(pkCash, 200000);
  TFinishedSale sale;
  sale.Checks.push_back({Close({&milk}, 0, {&cash}, 100000), {&milk}});
  sale.Total = sale.Due = 100000;
  sale.Balance = 100000;
  sale.Payments = {&cash};
  const int documents = emulator->Counter("DocumentCounter");
  EXPECT_TRUE(DuplicateSlipStep(sale));
  EXPECT_EQ(emulator->Tape().find("ДУБЛИКАТ"), std::string::npos);
  EXPECT_EQ(emulator->Counter("DocumentCounter"), documents);
  EXPECT_TRUE(prompts.Prompts.empty());
}

TEST_F(DuplicateSlip, RefusedSlipBlocksTheSession) {
  // Only the slip command is refused, so opening the session and closing the check still work.
  emulator->Settings().RefuseCommand = dcPrintSlip;
  Open();
  const TSaleItem milk = RegisterLine("Молоко", 100000, 10000, 100000, 100000);
  const TPayment card = Card(100000, "4276123456789012", "1");
  TFinishedSale sale;
  sale.Checks.push_back({Close({&milk}, 0, {&card}, 0), {&milk}});
  sale.Total = sale.Due = 100000;
  sale.Payments = {&card};
  const int documents = history->Header.DocumentCounter;

  EXPECT_FALSE(DuplicateSlipStep(sale));
  EXPECT_EQ(notices.Texts(), std::vector<std::string>{Cp1251ToUtf8(SlipRefusedNotice())});
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  // A refused slip is not counted as a document. The prompt is there all the same, because it is
  // shown before printing.
  EXPECT_EQ(history->Header.DocumentCounter, documents);
  EXPECT_EQ(prompts.Prompts, std::vector<std::string>{"печать дубликата..."});
  // The slip's lines are released after a refusal too, so none are left for a later slip.
  EXPECT_EQ(SlipLineCount(), 0u);
}

// The slip itself is printed here. Afterwards the register is two documents ahead, the report and
// the slip, while the station counts one, so the result is false and the session is blocked.
TEST_F(DuplicateSlip, MismatchAfterTheSlipBlocksTheSession) {
  Open();
  const TSaleItem milk = RegisterLine("Молоко", 100000, 10000, 100000, 100000);
  const TPayment card = Card(100000, "4276123456789012", "1");
  TFinishedSale sale;
  sale.Checks.push_back({Close({&milk}, 0, {&card}, 0), {&milk}});
  sale.Total = sale.Due = 100000;
  sale.Payments = {&card};
  // Another document reaches the register behind the station's back.
  ASSERT_TRUE(manager_->SendCommand(dcXReport, nullptr, 0));
  EXPECT_FALSE(PrintDuplicateSlip(sale));
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  ASSERT_EQ(notices.Texts().size(), 1u);
  EXPECT_NE(notices.Texts()[0].find("Не совпадает счетчик документов"), std::string::npos);
}

// Success of the slip must not lift a block set before it. The slip is still printed and counted,
// the result is true, and the state stays ssBlocked.
TEST_F(DuplicateSlip, BlockSetEarlierInTheFinishingStays) {
  Open();
  const TSaleItem milk = RegisterLine("Молоко", 100000, 10000, 100000, 100000);
  const TPayment card = Card(100000, "4276123456789012", "1");
  TFinishedSale sale;
  sale.Checks.push_back({Close({&milk}, 0, {&card}, 0), {&milk}});
  sale.Total = sale.Due = 100000;
  sale.Payments = {&card};
  // A sale check of the same document failed to close and blocked the session.
  SessionHeader.State = ssBlocked;
  EXPECT_TRUE(PrintDuplicateSlip(sale));
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  EXPECT_EQ(FileHeader().State, ssBlocked) << "the file records the block with the header";
  EXPECT_EQ(SessionHeader.DocumentCounter, emulator->Counter("DocumentCounter"));
}

}  // namespace
