/*
 * Sends payment commands through the device manager to the card terminal driver and checks both
 * the answers and the text file in which the driver keeps its operations. An approval or a refund
 * adds a line to that file, and a cancellation changes the last word of a line from done to
 * cancelled. Lines are found again by a digest of the payment record, which leaves out the two
 * fields that change between the entry and the document. The file lives in the fixture's folder
 * and outlasts the device, so Restart() can show that a repeated command is still recognised.
 */
#include "drivers/card_terminal/card_terminal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sha256.h"
#include "platform/text.h"
#include "sessions/sale_records.h"
#include "tests/support/device_fixture.h"
#include "tests/support/terminal_emulator.h"

namespace {

// Track data as a card reader gives it: the number, "=", the rest of the track.
constexpr const char* kTrack = ";4276380012345678=25121010000012300000?";
constexpr const char* kNumber = "4276380012345678";
constexpr const char* kOtherTrack = ";5469550011112222=26011010000000000000?";

using TLines = std::vector<std::vector<std::string>>;

class CardTerminalTest : public DeviceFixture {
 protected:
  // A failed ASSERT leaves this helper only, not the test that called it; the test then goes on
  // with a closed terminal.
  void Open() {
    manager_->OpenAll();
    ASSERT_TRUE(terminal_->Device->Opened);
  }
  // A new device manager and device, as after the station's restart.
  void Restart() {
    // The settings are copied out first, because the device that holds them goes away with its
    // manager. The global pointer is cleared before the old manager is destroyed and set again
    // before the new terminal is made. folder_ is kept, and with it the state file.
    const TCardTerminalSettings settings = terminal_->Settings();
    DeviceManager = nullptr;
    manager_ = std::make_unique<TDeviceManager>(&TFakeCommandWindow::Send);
    DeviceManager = manager_.get();
    terminal_ = std::make_unique<TTerminalEmulator>(*manager_, folder_);
    terminal_->Settings() = settings;
    Open();
  }
  bool Approve(const TPayment& p) { return manager_->SendCommand(dcAuthorizePayment, &p, sizeof p); }
  bool Available(const TPayment& p) { return manager_->SendCommand(dcPaymentAvailable, &p, sizeof p); }
  // Both records travel in one block, and their order matters: first the payment that is refunded,
  // then the refund itself.
  bool Refund(const TPayment& first, const TPayment& second) {
    const TPayment pair[2] = {first, second};
    return manager_->SendCommand(dcRefundPayment, pair, sizeof pair);
  }
  // The same record twice in the refund command means a cancellation. A real refund therefore
  // needs two records that differ, if only in Tag or Applied.
  bool Cancel(const TPayment& p) { return Refund(p, p); }
  std::string State() const { return terminal_->StateText(); }
  TLines Operations() const { return terminal_->Operations(); }

  std::unique_ptr<TTerminalEmulator> terminal_ = std::make_unique<TTerminalEmulator>(*manager_, folder_);
};

// The payment as the long check keeps it: its own tag, spread over sale checks.
TPayment DocumentCopy(TPayment p, Currency applied) {
  p.Tag = kPaymentTag & 0xFF000000u;
  p.Applied = applied;
  return p;
}

// Works on its own copy and clears Tag and Applied before hashing, so the entry record and the
// document's copy give one digest. The hash covers the raw bytes of the record, so a change in its
// layout changes the digests.
std::string DigestOf(TPayment p) {
  p.Tag = 0;
  p.Applied = 0;
  return TSha256::Hex(&p, sizeof p);
}

TEST_F(CardTerminalTest, LoadsAsAMandatoryDeviceThatAnswersOnlyItsPaymentCommands) {
  TDevice* d = terminal_->Device;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->DeviceName(), "CardTerminal");
  EXPECT_NE(d->Mandatory, 0u);
  EXPECT_EQ(d->SettingsSize, sizeof(TCardTerminalSettings));
  for (int c = 0; c < POS_DEVICE_COMMAND_COUNT; ++c)
    EXPECT_EQ(d->Handles(c), c == dcAuthorizePayment || c == dcPaymentAvailable || c == dcRefundPayment) << c;
  const TCardTerminalSettings defaults = DefaultCardTerminalSettings();
  EXPECT_EQ(defaults.Version, 1u);
  EXPECT_EQ(GetField(defaults.StatePath), "card_terminal.state");
  EXPECT_EQ(defaults.RefuseAfter, -1);
  EXPECT_EQ(defaults.Offline, 0);
}

TEST_F(CardTerminalTest, ApprovesNonCashPaymentsWithCardDataAndKeepsThemByDigest) {
  Open();
  EXPECT_EQ(State(), "") << "a new terminal starts an empty state file";
  struct TCase {
    TPayment Payment;
    bool Approved;
  };
  TPayment noData = CardPayment(pkCard, 100000, "");
  const TCase cases[] = {
      {CardPayment(pkCard, 1234500, kTrack), true},
      {CardPayment(pkCredit, 1, kTrack), true},
      {CardPayment(pkNone, 100000, kTrack), false},
      {CardPayment(pkCash, 100000, kTrack), false},
      {CardPayment(9, 100000, kTrack), false},
      {CardPayment(pkCard, 0, kTrack), false},
      {CardPayment(pkCard, -100, kTrack), false},
      {noData, false},
      {CardPayment(pkCard, 100000, "=2512101"), false},  // no card number
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Approve(c.Payment), c.Approved) << c.Payment.Kind << " " << c.Payment.Amount;
  // An approvable payment with the wrong block length is refused and leaves no line, which the
  // count of 2 below confirms.
  EXPECT_FALSE(terminal_->Device->Execute(dcAuthorizePayment, &cases[0].Payment, 95));

  // The document's copy differs from the approved entry record in Tag and Applied only.
  const TLines lines = Operations();
  ASSERT_EQ(lines.size(), 2u) << State();
  // The digest matches although this copy has another Tag and an Applied of 777. The amount
  // 1234500 is written in ten-thousandths as 123.4500, and of the card number only the last four
  // digits are kept.
  EXPECT_EQ(lines[0], (std::vector<std::string>{"Approval", DigestOf(DocumentCopy(cases[0].Payment, 777)), "1",
                                                "123.4500", "5678", "done"}));
  EXPECT_EQ(lines[1][0], "Approval");
  EXPECT_EQ(lines[1][2], "7");
  EXPECT_EQ(lines[1][3], "0.0001");

  // Availability of a means of refund: any non-cash kind.
  for (std::int32_t kind = 0; kind <= 9; ++kind)
    EXPECT_EQ(Available(CardPayment(kind, 100000, "")), kind >= pkCard && kind <= pkCredit) << kind;
}

TEST_F(CardTerminalTest, OfflineTerminalIsNotReadyAndRefusesEveryCommand) {
  terminal_->Settings().Offline = 1;
  manager_->OpenAll();
  EXPECT_FALSE(terminal_->Device->Opened);
  // A later check of the devices must not open an offline terminal either. As it never opens, it
  // does not even create its state file.
  manager_->CheckAll();
  EXPECT_FALSE(terminal_->Device->Opened);
  const TPayment p = CardPayment(pkCard, 100000, kTrack);
  EXPECT_FALSE(Approve(p));
  EXPECT_FALSE(Available(p));
  EXPECT_FALSE(Refund(DocumentCopy(p, 100000), DocumentCopy(p, 0)));
  EXPECT_FALSE(Cancel(p));
  EXPECT_FALSE(folder_.Exists("terminal.state"));
}

TEST_F(CardTerminalTest, CancelsTheLatestApprovalInForceAndRepeatsNothing) {
  Open();
  const TPayment entry = CardPayment(pkCard, 300000, kTrack);
  ASSERT_TRUE(Approve(entry));
  ASSERT_TRUE(Approve(entry)) << "a second payment of the same kind, card and amount";
  EXPECT_FALSE(Cancel(CardPayment(pkCard, 300100, kTrack))) << "never approved";

  const TPayment copy = DocumentCopy(entry, 0);
  // Both approvals have the same digest, so the record alone cannot tell them apart. The newest
  // one still in force is cancelled first, the next call takes the older one, and a third finds
  // both cancelled and succeeds without touching the file.
  ASSERT_TRUE(Cancel(copy));
  TLines lines = Operations();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].back(), "done");
  EXPECT_EQ(lines[1].back(), "cancelled");
  ASSERT_TRUE(Cancel(copy));
  EXPECT_EQ(Operations()[0].back(), "cancelled");
  const std::string state = State();
  EXPECT_TRUE(Cancel(copy)) << "both cancelled: a repeat";
  EXPECT_EQ(State(), state);

  Restart();
  EXPECT_TRUE(Cancel(copy));
  EXPECT_EQ(State(), state);
  EXPECT_FALSE(Cancel(CardPayment(pkCard, 300000, kOtherTrack)));
}

TEST_F(CardTerminalTest, RefundIsPaidOnceAlsoAcrossARestartAndASecondRefundIsPaidToo) {
  Open();
  // The sale's card payment of 100.00; a return refunds 30.00 of it.
  TPayment source = CardPayment(pkCard, 1000000, kTrack);
  // Applied of the source already includes the refund being asked for. It may reach the payment's
  // Amount but not exceed it.
  source.Applied = 300000;
  // Read from the card again: the number is the same, the rest of the track need not be.
  TPayment refund = DocumentCopy(CardPayment(pkCard, 300000, ";4276380012345678=2512999?", "Отсутствует"), 0);
  ASSERT_TRUE(Refund(source, refund));
  TLines lines = Operations();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0][0], "Refund");
  EXPECT_EQ(lines[0][1], DigestOf(refund));
  EXPECT_EQ(lines[0][3], "1");
  EXPECT_EQ(lines[0][4], "30.0000");
  EXPECT_EQ(lines[0][5], "5678");
  const std::string once = State();

  // The same refund again, also once it is registered: nothing paid again.
  EXPECT_TRUE(Refund(source, refund));
  // New tags, as on registered records, do not make this another refund, because the tags are not
  // part of what is compared.
  refund.Tag = kPaymentTag;
  source.Tag = 0x06000000;
  EXPECT_TRUE(Refund(source, refund));
  EXPECT_EQ(State(), once);
  Restart();
  EXPECT_TRUE(Refund(source, refund));
  EXPECT_EQ(State(), once);

  // A later return against the same payment raises its refunded amount: paid, even for an equal refund.
  source.Applied = 600000;
  // The refund record is unchanged, but the source now shows 60.00 refunded instead of 30.00. That
  // total is part of the line's key, so this is a second refund and not a repeat of the first.
  ASSERT_TRUE(Refund(source, refund));
  source.Applied = 800000;
  refund.Amount = 200000;
  ASSERT_TRUE(Refund(source, refund));
  lines = Operations();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1][4], "30.0000");
  EXPECT_EQ(lines[2][4], "20.0000");
  EXPECT_NE(lines[0][2], lines[1][2]) << "told apart by the source's refunded amount";
}

TEST_F(CardTerminalTest, DeclinesARefundThatDoesNotMatchItsSource) {
  Open();
  TPayment source = CardPayment(pkCard, 1000000, kTrack);
  source.Applied = 300000;
  const TPayment refund = DocumentCopy(CardPayment(pkCard, 300000, kTrack), 0);
  struct TCase {
    const char* What;
    TPayment Source;
    TPayment Refund;
  };
  std::vector<TCase> cases;
  auto add = [&](const char* what, auto change) {
    // Each case starts from a copy of a good pair and spoils it in one respect, so a refusal can
    // be put down to that change. In the cash case both kinds change together, since unequal kinds
    // would be refused anyway.
    TCase c{what, source, refund};
    change(c.Source, c.Refund);
    cases.push_back(c);
  };
  add("another kind", [](TPayment&, TPayment& r) { r.Kind = pkCard2; });
  add("cash", [](TPayment& s, TPayment& r) { s.Kind = r.Kind = pkCash; });
  add("another card", [](TPayment&, TPayment& r) { PutField(r.CardData, kOtherTrack); });
  // The first 16 digits agree with the source's number, so comparing just a beginning would accept
  // this card.
  add("a number one digit longer", [](TPayment&, TPayment& r) { PutField(r.CardData, ";42763800123456780=2512"); });
  add("amount 0", [](TPayment&, TPayment& r) { r.Amount = 0; });
  add("a negative amount", [](TPayment&, TPayment& r) { r.Amount = -300000; });
  add("no source", [](TPayment& s, TPayment&) { s = TPayment{}; });
  add("refunded above the amount", [](TPayment& s, TPayment&) { s.Applied = 1000001; });
  for (const TCase& c : cases) EXPECT_FALSE(Refund(c.Source, c.Refund)) << c.What;
  EXPECT_EQ(State(), "");
  // The pair is otherwise the unspoiled one, which shows that the refusals above came from the
  // changes. 1000000 of 1000000 passes, 1000001 did not.
  source.Applied = 1000000;
  EXPECT_TRUE(Refund(source, refund)) << "refunded up to the amount";
}

TEST_F(CardTerminalTest, CancelsARefundRatherThanTheApprovalOfTheSameRecord) {
  Open();
  // A whole payment refunded: the refund's record is the approved one but for Tag and Applied.
  const TPayment sale = CardPayment(pkCard, 500000, kTrack);
  ASSERT_TRUE(Approve(sale));
  TPayment source = sale;
  source.Applied = 500000;
  const TPayment refund = DocumentCopy(sale, 0);
  ASSERT_TRUE(Refund(source, refund));
  // The refund and the approval share a digest here, and the refund has to be the one that is
  // undone. Afterwards the same refund adds a third line: a line counts as a repeat while it is
  // done, not once it is cancelled.
  ASSERT_TRUE(Cancel(refund));
  TLines lines = Operations();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].back(), "done") << "the sale's approval stands";
  EXPECT_EQ(lines[1].back(), "cancelled");
  // A refund cancelled is no longer paid back: asked again, it is paid again.
  ASSERT_TRUE(Refund(source, refund));
  EXPECT_EQ(Operations().size(), 3u);
}

TEST_F(CardTerminalTest, KeepsNoCardNumberInItsFile) {
  Open();
  const TPayment sale = CardPayment(pkCard, 500000, kTrack);
  ASSERT_TRUE(Approve(sale));
  TPayment source = sale;
  source.Applied = 100000;
  ASSERT_TRUE(Refund(source, DocumentCopy(CardPayment(pkCard, 100000, kTrack), 0)));
  ASSERT_TRUE(Cancel(DocumentCopy(sale, 0)));
  // For a number of four digits the last four would be the whole number, so the file gets a dash
  // instead. The secret searched for as 1234 with a blank behind it is that number as it would
  // stand in a line.
  ASSERT_TRUE(Approve(CardPayment(pkCard2, 100000, "1234")));
  const std::string state = State();
  for (const char* secret : {kNumber, "427638001234", "2512101000001", "1234 "})
    EXPECT_EQ(state.find(secret), std::string::npos) << secret << "\n" << state;
  EXPECT_NE(state.find(" 5678 "), std::string::npos);
  EXPECT_EQ(Operations().back()[4], "-") << "a number of four digits keeps none";
}

TEST_F(CardTerminalTest, BrokenStateFileKeepsTheTerminalClosedAndIsLeftAlone) {
  const std::string d(64, 'a');
  // Each text has one fault: a missing last word, a kind above 7, a zero amount, five card digits,
  // an unknown last word, a capital in the digest, a refund with one digest instead of two, an
  // empty line between good ones, and a line of another form.
  const std::string broken[] = {
      "Approval " + d + " 1 10.0000 5678\r\n",
      "Approval " + d + " 8 10.0000 5678 done\r\n",
      "Approval " + d + " 1 0.0000 5678 done\r\n",
      "Approval " + d + " 1 10.0000 56789 done\r\n",
      "Approval " + d + " 1 10.0000 5678 paid\r\n",
      "Approval " + d.substr(1) + "A 1 10.0000 5678 done\r\n",
      "Refund " + d + " 1 10.0000 5678 done\r\n",
      "Approval " + d + " 1 10.0000 5678 done\r\n\r\nApproval " + d + " 1 10.0000 5678 done\r\n",
      "Serial=1\r\n",
  };
  for (const std::string& text : broken) {
    SCOPED_TRACE(text);
    folder_.Write("terminal.state", text);
    manager_->OpenAll();
    EXPECT_FALSE(terminal_->Device->Opened);
    EXPECT_FALSE(Approve(CardPayment(pkCard, 100000, kTrack))) << "a mandatory device that does not open fails";
    EXPECT_EQ(State(), text);
  }
  // A well-formed line, so the refusals above are not due to the file merely existing: a refund
  // has two digests and may have a dash for the card digits.
  folder_.Write("terminal.state", "Refund " + d + " " + d + " 1 10.0000 - cancelled\r\n");
  Open();
}

TEST_F(CardTerminalTest, StateFileThatCannotBeWrittenDeclinesAndChangesNothing) {
  Open();
  const TPayment p = CardPayment(pkCard, 100000, kTrack);
  ASSERT_TRUE(Approve(p));
  const std::string state = State();
  // The new file that would replace the state file cannot be made.
  std::filesystem::create_directory(folder_.File("terminal.state.new"));
  EXPECT_FALSE(Approve(p));
  EXPECT_FALSE(Cancel(p));
  EXPECT_EQ(State(), state);
  std::filesystem::remove(folder_.File("terminal.state.new"));
  // Cancelling now works, so the failed attempt had not marked the approval in memory. The
  // rewritten file has one line, so the declined approval was not waiting there to be saved with
  // the next change.
  ASSERT_TRUE(Cancel(p));
  EXPECT_EQ(Operations().size(), 1u) << "the declined approval was not kept";
}

TEST_F(CardTerminalTest, RefusesACommandAfterTheAcceptedOnesOnceOrFromThenOn) {
  const TPayment p = CardPayment(pkCard, 100000, kTrack);
  for (bool every : {false, true}) {
    SCOPED_TRACE(every);
    // The second round starts with an open terminal, so it is closed first; opening it again
    // applies the new settings and starts the count of accepted commands afresh. The file is not
    // emptied between rounds, hence the comparison with before.
    manager_->CloseAll();
    terminal_->Settings().RefuseAfter = 2;
    terminal_->Settings().RefuseEveryTime = every ? 1 : 0;
    Open();
    const std::size_t before = Operations().size();
    EXPECT_TRUE(Available(p));
    EXPECT_FALSE(Available(CardPayment(pkCash, 1, ""))) << "a decline is not an accepted command";
    EXPECT_TRUE(Approve(p));
    // With RefuseAfter at 2, the availability query and the approval use up the allowance, while
    // the declined cash query does not count. This third acceptable command is refused; the
    // following ones are accepted again unless RefuseEveryTime is set.
    EXPECT_FALSE(Approve(p));
    EXPECT_EQ(Operations().size(), before + 1) << "a refused command changes nothing";
    EXPECT_EQ(Approve(p), !every);
    EXPECT_EQ(Available(p), !every);
  }
}

// Answers the set-up dialog once it shows.
void AnswerSetup(bool ok) {
  // Setup() blocks while its dialog is open, so the answer is queued beforehand and runs from the
  // dialog's own event loop. ok is captured by value because this function has returned by then.
  // The fields are filled in for a rejection too, which shows that entered values are then
  // dropped.
  QTimer::singleShot(0, [ok] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "DriverSetup" && w->isVisible()) {
        auto* d = qobject_cast<QDialog*>(w);
        d->findChild<QLineEdit*>("statePath")->setText("/tmp/other.state");
        d->findChild<QSpinBox*>("refuseAfter")->setValue(3);
        d->findChild<QCheckBox*>("refuseEveryTime")->setChecked(true);
        d->findChild<QCheckBox*>("offline")->setChecked(true);
        ok ? d->accept() : d->reject();
        return;
      }
    ADD_FAILURE() << "no set-up dialog";
  });
}

TEST_F(CardTerminalTest, SetupChangesTheSettingsOnlyWhenAccepted) {
  std::vector<std::uint8_t> block(terminal_->Device->Settings);
  AnswerSetup(false);
  EXPECT_FALSE(terminal_->Device->Setup(block.data(), static_cast<std::int32_t>(block.size())));
  EXPECT_EQ(block, terminal_->Device->Settings);

  AnswerSetup(true);
  EXPECT_TRUE(terminal_->Device->Setup(block.data(), static_cast<std::int32_t>(block.size())));
  TCardTerminalSettings s;
  std::memcpy(&s, block.data(), sizeof s);
  EXPECT_EQ(GetField(s.StatePath), "/tmp/other.state");
  EXPECT_EQ(s.RefuseAfter, 3);
  EXPECT_EQ(s.RefuseEveryTime, 1);
  EXPECT_EQ(s.Offline, 1);
  // No answer is queued for this call: a block of the wrong size has to be refused before a dialog
  // appears, or the test would wait for one.
  EXPECT_FALSE(terminal_->Device->Setup(block.data(), 10)) << "not the driver's block";
}

}  // namespace
