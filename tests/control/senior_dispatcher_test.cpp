// The senior cashier's archive work driven through the real command window:
// a session of desk 1 on the emulated register and card terminal, session 9
// of the desk archived with one sold check, fakes of the menu, its grid and
// the return window.
#include "control/senior_dispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control/dispatcher.h"
#include "control/pos_window.h"
#include "control/return_window_view.h"
#include "control/senior_menu_view.h"
#include "control/senior_screen_view.h"
#include "control/session_control.h"
#include "sessions/morvex_gate.h"
#include "sessions/return_check.h"
#include "station/discont_manager.h"
#include "station/items_manager.h"
#include "station/notice.h"
#include "tests/sessions/sale_fixture.h"
#include "tests/sessions/viewer_fixture.h"
#include "tests/station/catalog_test_lines.h"
#include "tests/support/faulty_file.h"
#include "tests/support/terminal_emulator.h"

namespace {

using ::testing::ElementsAre;

// One object serves as both the menu and the screen view. It registers itself on construction and
// withdraws on destruction, and as a fixture member it is in place before SetUp and until after
// TearDown. Texts arrive in code page 1251 and are kept as UTF-8, so the tests can compare them
// with plain literals.
class TFakeMenu final : public TSeniorMenuView, public TSeniorScreenView {
 public:
  TFakeMenu() {
    SeniorMenuView = this;
    SeniorScreenView = this;
  }
  ~TFakeMenu() override {
    SeniorMenuView = nullptr;
    SeniorScreenView = nullptr;
  }
  void SetMenuCaption(const std::string& caption) override { Caption = Cp1251ToUtf8(caption); }
  void SetLabelText(TSeniorLabel, const std::string&) override {}
  void HideBrowsePanel() override { BrowseShown = false; }
  void SetPromptText(const std::string& text) override { Prompt = Cp1251ToUtf8(text); }
  void SetButtons(const TSeniorMenuButtons& buttons) override { Enabled = buttons.Enabled; }
  void ShowSeniorMenu() override {}
  void DisableAllButton() override { Enabled = 0; }
  void HideSeniorMenu() override {}
  void ShowBrowsePanel() override { BrowseShown = true; }
  void FocusSeniorMenu() override { ++Focused; }
  std::string Caption, Prompt;
  std::uint16_t Enabled = 0;
  bool BrowseShown = false;
  int Focused = 0;
};

// The return window; what it was told outlives it, for the test to read.
struct TWindowLog {
  int Made = 0;
  int Released = 0;
  std::string Caption, Prompt;
  std::map<TReturnField, std::string> Fields;
  bool LabelsVisible = false;
  bool Focused = false;
};

class TFakeReturnWindow final : public TReturnWindowView {
 public:
  explicit TFakeReturnWindow(TWindowLog& log) : log_(log) { ++log_.Made; }
  void SetWindowCaption(const std::string& text) override { log_.Caption = Cp1251ToUtf8(text); }
  void SetLineField(TReturnField field, const std::string& text) override { log_.Fields[field] = Cp1251ToUtf8(text); }
  void ShowLineFields(bool visible) override {
    log_.LabelsVisible = visible;
    // Hiding drops the values, so a field read after the next line is shown was written for that
    // line and is not left from the one before.
    if (!visible) log_.Fields.clear();
  }
  void SetPromptLine(const std::string& text) override { log_.Prompt = Cp1251ToUtf8(text); }
  void ShowWindow(bool focus) override { log_.Focused = focus; }
  void FocusWindow() override { log_.Focused = true; }
  // The window ends its own life: MakeWindow creates it with new and this is where it is deleted,
  // so its pointer must not be used after the call. The counter lives in the log, which stays.
  void ReleaseWindow() override {
    ++log_.Released;
    delete this;
  }

 private:
  TWindowLog& log_;
};

// The factory takes no arguments, so the log reaches the new window through this pointer. It must
// be set before the first command that opens a return window.
TWindowLog* WindowLog = nullptr;
TReturnWindowView* MakeWindow() { return new TFakeReturnWindow(*WindowLog); }

// The same track pays the archived check and is read again at the refund, which is how the card
// counts as one that paid.
constexpr const char* kTrack = ";4276380012345678=25121010000000000?";

class SeniorDispatcher : public SaleFixture {
 protected:
  void SetUp() override {
    // The base comes first because its folder and devices are used below for the terminal and the
    // archive.
    SaleFixture::SetUp();
    StationSettings.RefuseShortReturn = 0;
    savedDeadline = DeskFolderDeadlineMs;
    WindowLog = &window;
    ReturnWindowFactory = &MakeWindow;
    BrowseView = &grid;
    ProcessCommandHandler = &ProcessCommand;
    ASSERT_TRUE(CreatePOSWindow(1));
    terminal = std::make_unique<TTerminalEmulator>(*devices, folder);
    UseEmulator();
    ASSERT_TRUE(terminal->Device->Opened);
    // Called from SetUp and not from a constructor, so the override of a derived fixture runs and
    // stores its own check.
    WriteArchive();
    SetMode(cmLogin);
    // The stack is emptied before the push, so the tests start in cmSeniorMenu with depth 1 and
    // cmLogin beneath. Tests that end with depth 1 rely on this.
    ModeStack = TModeStack{};
    PushMode(cmSeniorMenu);
    MenuOperation = moView;
    BrowseLevel = blDesk;
  }
  void TearDown() override {
    // A test may stop halfway, so the document, window and source selection are let go first,
    // while the command window, the grid and the terminal still exist.
    FreeReturnCheck(ReturnDocument);
    FreeReturnWindow();
    ClearCheckSelection();
    SourceCardList.reset();
    // Work started under a deadline can outlast the command that started it. It has to end before
    // the objects and settings below are taken away.
    EXPECT_TRUE(SpinUntil([] { return RunningDeadlineWorks() == 0; }));
    DestroyPOSWindow();
    ProcessCommandHandler = nullptr;
    BrowseView = nullptr;
    ReturnWindowFactory = nullptr;
    WindowLog = nullptr;
    MenuOperation = moView;
    BrowseLevel = blDesk;
    SourceDesk = SourceSession = SourceCheckNumber = 0;
    ModeStack = TModeStack{};
    SetMode(cmLogin);
    DeskFolderDeadlineMs = savedDeadline;
    // The emulator was built on the base fixture's devices, so it goes before the base clears up.
    terminal.reset();
    SaleFixture::TearDown();
  }

  // Session 9 of this desk, archived with the check to return from.
  virtual void WriteArchive() {
    // Milk 2 at 10.00 and cheese 1 at 20.00 after a discount of 5.00: 35.00,
    // paid 20.00 by card and 15.00 in cash.
    TSaleItem milk = Line(11, 20000, 100000, "MILK");
    TSaleItem cheese = Line(22, 10000, 250000, "CHEESE");
    // A discount of 20 percent, also with four decimals, takes 25.00 down to 20.00, which is the
    // 200000 in DiscountedSum.
    cheese.DiscountPercent = 200000;
    cheese.DiscountedSum = 200000;
    TPayment card = ::CardPayment(200000, kTrack);
    // The order inside the check matters to the tests: Items[0] is milk and Items[1] cheese,
    // Payments[0] is the card and Payments[1] the cash.
    numbers = WriteSession(folder.File("SESSIONS/s0010009.dat"), 1, 9,
                           {Sale(101, 350000, {milk, cheese}, {card, TestPayment(pkCash, 150000)})});
  }

  // Goes through the window, so its mode checks apply as they do for a key press. Empty text is
  // sent as null, which makes Send(pcEnter) an Enter with nothing typed.
  static bool Send(std::uint8_t code, const std::string& text = std::string()) {
    return SendPOSCommand(code, text.empty() ? nullptr : text.c_str(), static_cast<std::int32_t>(text.size()));
  }
  // The grid's row whose column holds text.
  int Row(int column, const std::string& text) const {
    // Takes the first row that contains the text anywhere in the column, so "1" would also match
    // "10". The -1 for no match is the heading row, on which Enter chooses nothing.
    for (int r = 0; r < grid.DataRowCount(); ++r)
      if (grid.Text(column, r).find(text) != std::string::npos) return r;
    ADD_FAILURE() << text << " is not in column " << column;
    return -1;
  }
  // Menu code, then this desk, session 9 and its check by the grid.
  void ChooseCheck(std::uint8_t menuCode) {
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(Send(menuCode));
    ASSERT_EQ(CommandMode, cmBrowse);
    grid.SelectRow(Row(0, "1"));
    ASSERT_TRUE(Send(pcEnter));
    grid.SelectRow(Row(0, "9"));
    ASSERT_TRUE(Send(pcEnter));
    ASSERT_EQ(BrowseLevel, blCheck);
    // Stops with the check selected and Enter not yet pressed, because what that Enter does
    // depends on the menu code.
    grid.SelectRow(Row(1, std::to_string(numbers[0])));
  }
  // The stored source check as its file holds it now.
  TSourceCheckPtr Stored() {
    // Opens the file with a manager of its own, so the result shows what was really written and
    // not the SourceCheck held in memory.
    TSessionManager m;
    EXPECT_TRUE(m.OpenSessionFile(folder.File("SESSIONS/s0010009.dat")));
    EXPECT_TRUE(m.FindDocument(numbers[0]));
    TSourceCheckPtr c;
    EXPECT_TRUE(LoadSourceCheck(&m, c));
    return c;
  }
  // The kinds of the documents appended to the current session.
  std::vector<int> Appended() {
    std::vector<int> kinds;
    for (const TDocumentHeader& h : Documents()) kinds.push_back(h.Kind);
    return kinds;
  }

  TFakeMenu menu;
  TFakeBrowseView grid;
  TWindowLog window;
  std::unique_ptr<TTerminalEmulator> terminal;
  // The document numbers WriteSession gave out. The check to return from is numbers[0].
  std::vector<std::int32_t> numbers;
  int savedDeadline = 0;
};

TEST_F(SeniorDispatcher, BrowserWalksDownAndEscapeClimbsBackToTheMenu) {
  ASSERT_TRUE(Send(pcView));
  EXPECT_EQ(CommandMode, cmBrowse);
  EXPECT_TRUE(menu.BrowseShown);
  EXPECT_EQ(menu.Enabled, 0);
  // The heading row, and a typed number with a letter, choose nothing.
  grid.SelectRow(-1);
  EXPECT_FALSE(Send(pcEnter));
  EXPECT_FALSE(Send(pcEnter, "1a"));
  EXPECT_EQ(BrowseLevel, blDesk);
  EXPECT_TRUE(Send(pcEnter, "1"));
  EXPECT_EQ(BrowseLevel, blSession);
  // The card list exists from the session level downwards and is gone again once Escape has
  // climbed back to the desks.
  ASSERT_NE(SourceCardList, nullptr);
  // A session that is not there is refused without leaving the level, so the next number can be
  // typed at once.
  EXPECT_FALSE(Send(pcEnter, "77"));
  EXPECT_TRUE(Send(pcEnter, "9"));
  EXPECT_EQ(BrowseLevel, blCheck);
  EXPECT_TRUE(Send(pcEnter, std::to_string(numbers[0])));
  EXPECT_EQ(BrowseLevel, blLine);
  EXPECT_EQ(grid.DataRowCount(), 2);
  // Viewing takes no line.
  grid.SelectRow(0);
  EXPECT_FALSE(Send(pcEnter));
  EXPECT_EQ(window.Made, 0);

  // One Escape climbs one level, from the lines to the checks, the sessions and the desks, all
  // within cmBrowse. The fourth Escape, below, leaves for the menu.
  for (std::int32_t level : {blCheck, blSession, blDesk}) {
    EXPECT_TRUE(Send(pcEscape));
    EXPECT_EQ(BrowseLevel, level);
    EXPECT_EQ(CommandMode, cmBrowse);
  }
  EXPECT_EQ(SourceCardList, nullptr);
  EXPECT_TRUE(Send(pcEscape));
  EXPECT_EQ(CommandMode, cmSeniorMenu);
  EXPECT_EQ(MenuOperation, moView);
  EXPECT_EQ(ViewedDesk, 0);
  EXPECT_EQ(grid.DataRowCount(), 0);
  EXPECT_TRUE(notices.Texts().empty());
}

TEST_F(SeniorDispatcher, EscapeClimbsOverALevelThatCannotBeShownAgain) {
  ChooseCheck(pcView);
  ASSERT_EQ(BrowseLevel, blCheck);
  // The desk's folder went away: its sessions cannot be listed again.
  std::filesystem::rename(folder.File("SESSIONS"), folder.File("GONE"));
  // A single Escape crosses two levels here: the sessions cannot be listed, so the climb goes on
  // to the desks, whose list is filled while the folder is still away.
  EXPECT_TRUE(Send(pcEscape));
  std::filesystem::rename(folder.File("GONE"), folder.File("SESSIONS"));
  EXPECT_EQ(BrowseLevel, blDesk);
  EXPECT_EQ(CommandMode, cmBrowse);
  EXPECT_EQ(SourceCardList, nullptr);
  EXPECT_GT(grid.DataRowCount(), 0) << "the desk list";
  EXPECT_TRUE(notices.Texts().empty()) << "the climb shows no notice";
}

TEST_F(SeniorDispatcher, OneLineReturnedByCheckWithQuantityLimitsAndCashRefund) {
  ChooseCheck(pcReturnByCheck);
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_EQ(BrowseLevel, blLine);
  grid.SelectRow(0);
  EXPECT_FALSE(Send(pcEnter, "1")) << "a line is chosen without text";
  EXPECT_EQ(CommandMode, cmBrowse);
  EXPECT_TRUE(Send(pcEnter));
  ASSERT_EQ(CommandMode, cmLineQuantity);
  ASSERT_NE(ReturnDocument, nullptr);
  EXPECT_EQ(window.Caption, "Возврат товара");
  EXPECT_TRUE(window.LabelsVisible);
  // Quantities are shown with three decimals and money with two, both padded to eight characters:
  // 20000 becomes "   2.000" and 100000 becomes "   10.00".
  EXPECT_EQ(window.Fields[TReturnField::Maximum], "   2.000");
  EXPECT_EQ(window.Fields[TReturnField::Price], "   10.00");
  EXPECT_EQ(window.Prompt, " ВВЕДИТЕ КОЛИЧЕСТВО, НАЖМИТЕ F9 И \"ENTER\"");

  // Quantities: too many, negative and no number are reset to the maximum.
  EXPECT_FALSE(Send(pcEnter)) << "no quantity yet";
  for (const char* q : {"3", "-1", "x"}) {
    EXPECT_FALSE(Send(pcQuantity, q)) << q;
    // Two pieces were sold, so all three wrong inputs leave 20000 in the line, and the field shows
    // the same value.
    EXPECT_EQ(ReturnLine.Quantity, 20000) << q;
    EXPECT_EQ(window.Fields[TReturnField::Quantity], "   2.000") << q;
  }
  // In order: Enter without a quantity, then 3 of at most 2, then -1, then x. The last two share
  // one message.
  EXPECT_THAT(notices.Texts(), ElementsAre("Введите допустимое количество!", "Количество превышает масимально допустимое!",
                                           "Недопустимое количество!", "Недопустимое количество!"));
  EXPECT_TRUE(Send(pcQuantity, "1"));
  // One piece at 10.00. The maximum of 2.000 limits the quantity but does not enter the sum.
  EXPECT_EQ(window.Fields[TReturnField::Sum], "   10.00");
  EXPECT_TRUE(Send(pcEnter));
  EXPECT_EQ(CommandMode, cmDocument);
  EXPECT_FALSE(window.LabelsVisible);
  // The same line once more: one left; then exhausted.
  EXPECT_TRUE(Send(pcEnter));
  // The piece already in the document counts against the 2 sold, so 1 is left although nothing has
  // been written to the archive yet.
  EXPECT_EQ(window.Fields[TReturnField::Maximum], "   1.000");
  EXPECT_TRUE(Send(pcQuantity, "1"));
  EXPECT_TRUE(Send(pcEnter));
  EXPECT_FALSE(Send(pcEnter));
  // A used-up line is reported in the window's prompt and not as a notice, and the document stays
  // open for other lines.
  EXPECT_EQ(window.Prompt, "Позиция исчерпана...");
  EXPECT_EQ(CommandMode, cmDocument);

  // Refund: a card that did not pay, then cash without text takes the smaller
  // of the unrefunded cash (15.00) and the due (20.00).
  ASSERT_TRUE(Send(pcPayment));
  ASSERT_EQ(CommandMode, cmRefund);
  notices.Clear();
  // A refused refund still gives true: the command was handled, and the notice alone tells that
  // nothing was paid back. The same holds for the sums 16, above the 15.00 paid in cash, and 0.
  EXPECT_TRUE(Send(pcCardReader, ";5469010012349999=26011010000000000?"));
  EXPECT_TRUE(Send(pcEnter, "16"));
  EXPECT_TRUE(Send(pcEnter, "0"));
  EXPECT_THAT(notices.Texts(), ElementsAre("Данная карта не участвовала при оплате чека!",
                                           "Сумма превышает остаток невозвращенных наличных!", "Неверная сумма!"));
  EXPECT_TRUE(Send(pcEnter));
  // The balance is negative while money is still owed to the customer: 20.00 due less 15.00 in
  // cash leaves 5.00.
  EXPECT_EQ(ReturnDocument->Balance, -50000);
  notices.Clear();
  EXPECT_TRUE(Send(pcEnter));
  EXPECT_THAT(notices.Texts(), ElementsAre("Наличные уже полностью возвращены!"));
  // The card takes the remaining 5.00. With nothing more due, the mode moves to the confirmation
  // by itself.
  EXPECT_TRUE(Send(pcCardReader, kTrack));
  EXPECT_EQ(CommandMode, cmConfirmDocument);
  EXPECT_EQ(window.Prompt, "Завершить чек?");
  EXPECT_TRUE(Send(pcEnter));

  EXPECT_EQ(CommandMode, cmSeniorMenu);
  EXPECT_EQ(window.Released, 1);
  // Closing clears the document, window, source check and card list and puts the menu back to
  // moView, so the next operation starts without leftovers.
  EXPECT_EQ(ReturnWindow, nullptr);
  EXPECT_EQ(ReturnDocument, nullptr);
  EXPECT_EQ(SourceCheck, nullptr);
  EXPECT_EQ(SourceCardList, nullptr);
  EXPECT_EQ(MenuOperation, moView);
  TSourceCheckPtr stored = Stored();
  // The file now holds both pieces of milk as cancelled, 5.00 given back to the card and 15.00 in
  // cash. The cheese was not returned and stays at 0.
  EXPECT_EQ(stored->Items[0]->Cancelled, 20000);
  EXPECT_EQ(stored->Items[1]->Cancelled, 0);
  EXPECT_EQ(stored->Payments[0]->Applied, 50000);
  EXPECT_EQ(stored->Payments[1]->Applied, 150000);
  EXPECT_EQ(Appended().back(), dkReturn);
}

TEST_F(SeniorDispatcher, WholeCheckAnnulledInOneEnterByTheGridNotByANumber) {
  // Typing the number opens the lines to look at but gives false, as nothing was annulled.
  ChooseCheck(pcAnnulCheck);
  // Typed: it stops at the lines.
  EXPECT_FALSE(Send(pcEnter, std::to_string(numbers[0])));
  EXPECT_EQ(CommandMode, cmBrowse);
  EXPECT_EQ(BrowseLevel, blLine);
  EXPECT_TRUE(Send(pcEscape));
  // The grid was filled again by the Escape, so the row has to be selected anew before Enter.
  grid.SelectRow(Row(1, std::to_string(numbers[0])));
  // By the grid: the check, its document and the refund in one Enter.
  EXPECT_TRUE(Send(pcEnter));
  ASSERT_EQ(CommandMode, cmRefund);
  ASSERT_NE(ReturnDocument, nullptr);
  EXPECT_EQ(ReturnDocument->Items.size(), 2u);
  // Both lines are taken in full: milk 2 x 10.00 and cheese 20.00.
  EXPECT_EQ(ReturnDocument->Total, 400000);
  EXPECT_EQ(window.Caption, "Чек аннулирования");
  EXPECT_EQ(window.Prompt, "режим возврата оплаты... (нажмите \"ENTER\")");

  // Escape with no refund back to the lines, the source untouched.
  EXPECT_TRUE(Send(pcEscape));
  EXPECT_EQ(CommandMode, cmDocument);
  EXPECT_TRUE(Send(pcEscape));
  EXPECT_EQ(CommandMode, cmBrowse);
  EXPECT_EQ(ReturnDocument, nullptr);
  // The source check stays loaded for further browsing while the document and its window are gone,
  // and nothing remains marked as cancelled in it.
  EXPECT_EQ(SourceCheck->Items[0]->Cancelled, 0);
  EXPECT_EQ(window.Released, 1);
}

TEST_F(SeniorDispatcher, ReturnWithoutCheckStartsClean) {
  // A check chosen before and left: not the source of this return.
  ChooseCheck(pcReturnByCheck);
  ASSERT_TRUE(Send(pcEnter));
  while (CommandMode == cmBrowse) ASSERT_TRUE(Send(pcEscape));
  // Leftovers of an earlier choice are planted by hand. If pcReturnNoCheck did not clear them, the
  // new document would point to session 9 as its source.
  SourceDesk = 1;
  SourceSession = 9;
  SourceCheckNumber = numbers[0];
  SourceCheck = NewSourceCheck();

  ASSERT_TRUE(Send(pcReturnNoCheck));
  EXPECT_EQ(CommandMode, cmReturnItem);
  EXPECT_EQ(SourceCheck, nullptr);
  ASSERT_NE(ReturnDocument, nullptr);
  EXPECT_EQ(ReturnDocument->SourceDesk, 0);
  EXPECT_EQ(ReturnDocument->SourceSession, 0);
  EXPECT_EQ(ReturnDocument->SourceCheckNumber, 0);
  EXPECT_EQ(window.Caption, "Возврат товара");
  // An unknown code is refused with a notice that repeats it, and the mode stays, so another item
  // can be scanned.
  EXPECT_FALSE(Send(pcScanner, "4600000000999"));
  EXPECT_THAT(notices.Texts(), ElementsAre("Нет данных по товару!\r\n код : 4600000000999"));
  EXPECT_EQ(CommandMode, cmReturnItem);
  // With no line in the document, one Escape frees both document and window and goes straight back
  // to the menu.
  EXPECT_TRUE(Send(pcEscape));
  EXPECT_EQ(CommandMode, cmSeniorMenu);
  EXPECT_EQ(ReturnDocument, nullptr);
  EXPECT_EQ(ReturnWindow, nullptr);
}

TEST_F(SeniorDispatcher, ReturnWithoutCheckOfOneItemPaidBackInCash) {
  folder.Write("X20240101_000001.dat", CatalogLine("777", "Bread", "30.00"));
  TItemsManager goods(folder.Path());
  ItemsManager = &goods;
  // The catalog line brings the name and price, while the department of the returned line comes
  // from this setting.
  StationSettings.Department = 3;
  ASSERT_TRUE(Send(pcReturnNoCheck));
  // One scan takes a single piece and goes directly to the refund. There is no source line, so
  // there is no maximum and no quantity to ask for.
  EXPECT_TRUE(Send(pcScanner, "777"));
  ASSERT_EQ(CommandMode, cmRefund);
  ASSERT_EQ(ReturnDocument->Items.size(), 1u);
  EXPECT_EQ(ReturnDocument->Items[0].Line->Department, 3);
  EXPECT_EQ(ReturnDocument->Items[0].Source, nullptr);
  EXPECT_EQ(window.Prompt, "режим возврата оплаты...");
  // Without a source check the cash goes back freely, the whole due at once.
  EXPECT_TRUE(Send(pcEnter));
  ASSERT_EQ(CommandMode, cmConfirmDocument);
  EXPECT_TRUE(Send(pcEnter));
  EXPECT_EQ(CommandMode, cmSeniorMenu);
  EXPECT_EQ(ReturnDocument, nullptr);
  // One piece at 30.00, counted in the session's return total.
  EXPECT_EQ(SessionHeader.Totals[tiReturn], 300000);
  EXPECT_EQ(Appended().back(), dkReturn);
  EXPECT_TRUE(notices.Texts().empty());
  // The manager is local to this test, so the global pointer is cleared before the object goes out
  // of scope.
  ItemsManager = nullptr;
}

TEST_F(SeniorDispatcher, BlockedSessionDeclinesTheDocument) {
  ChooseCheck(pcAnnulPurchase);
  ASSERT_TRUE(Send(pcEnter));
  grid.SelectRow(1);
  // Blocked only after the line was selected, so the refusal comes when the document is to be
  // opened and not at the menu code.
  SessionHeader.State = ssBlocked;
  EXPECT_FALSE(Send(pcEnter));
  EXPECT_THAT(notices.Texts(), ElementsAre("Смена заблокирована - работа кассира невозможна!"));
  EXPECT_EQ(CommandMode, cmSeniorMenu);
  EXPECT_EQ(ReturnDocument, nullptr);
  EXPECT_EQ(ReturnWindow, nullptr);
  // The refusal ends the whole operation: the chosen check and its cards are dropped too, and the
  // menu is back at depth 1 with no mode left over.
  EXPECT_EQ(SourceCheck, nullptr);
  EXPECT_EQ(SourceCardList, nullptr);
  EXPECT_EQ(MenuOperation, moView);
  EXPECT_EQ(ModeStack.Depth, 1);

  notices.Clear();
  // From the menu the same state stops the return without a check before a window is made.
  EXPECT_FALSE(Send(pcReturnNoCheck));
  EXPECT_EQ(CommandMode, cmSeniorMenu);
  EXPECT_EQ(ReturnWindow, nullptr);
}

class SeniorDispatcherUnderNotice : public SeniorDispatcher {
 protected:
  // With false the notice stays on screen in cmNotice until Escape, while the other tests go on at
  // once in the mode that follows it.
  TNoticeRecorder held{false};
};

TEST_F(SeniorDispatcherUnderNotice, ModeSetAfterANoticeComesBackWithItsEscape) {
  ChooseCheck(pcAnnulPurchase);
  ASSERT_TRUE(Send(pcEnter));
  grid.SelectRow(1);
  SessionHeader.State = ssBlocked;
  EXPECT_FALSE(Send(pcEnter));
  EXPECT_EQ(CommandMode, cmNotice);
  // The dispatcher changes the mode while the notice is up. The new mode goes into the saved slot
  // under the notice instead of replacing cmNotice, so Escape leads to the menu and not back to
  // the browser.
  EXPECT_EQ(ModeStack.Modes[ModeStack.Depth - 1], cmSeniorMenu);
  EXPECT_TRUE(Send(pcEscape));
  EXPECT_EQ(CommandMode, cmSeniorMenu);
  EXPECT_EQ(ModeStack.Depth, 1);
}

TEST_F(SeniorDispatcher, SourceTakenBackElsewhereStopsTheCloseBeforeTheRegister) {
  ChooseCheck(pcAnnulPurchase);
  ASSERT_TRUE(Send(pcEnter));
  // Row 1 is the cheese, one piece at 20.00.
  grid.SelectRow(1);
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_TRUE(Send(pcQuantity, "1"));
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_TRUE(Send(pcPayment));
  // Cash takes the smaller of 15.00 and 20.00, and the card read that follows covers the last
  // 5.00.
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_TRUE(Send(pcCardReader, kTrack));
  ASSERT_EQ(CommandMode, cmConfirmDocument);
  // Another desk annulled the cheese meanwhile.
  {
    TSessionManager m;
    ASSERT_TRUE(m.OpenSessionFile(folder.File("SESSIONS/s0010009.dat")));
    ASSERT_TRUE(m.FindDocument(numbers[0]));
    TSourceCheckPtr other;
    ASSERT_TRUE(LoadSourceCheck(&m, other));
    // The whole piece, 10000, is marked as cancelled in the file, while the SourceCheck in memory
    // still shows it as available.
    other->Items[1]->Cancelled = 10000;
    ASSERT_TRUE(SaveSourceCheck(&m, other.get()));
  }
  const std::size_t documents = Documents().size();
  notices.Clear();
  // The confirmation compares with the file again before closing. It finds nothing left to return,
  // so the document stays open and none is added to the session.
  EXPECT_FALSE(Send(pcEnter));
  EXPECT_THAT(notices.Texts(), ElementsAre("Исходный чек продаж не был модифицирован!"));
  EXPECT_EQ(CommandMode, cmDocument);
  ASSERT_NE(ReturnDocument, nullptr);
  EXPECT_EQ(ReturnDocument->Status, rcOpen);
  EXPECT_EQ(Documents().size(), documents);
}

TEST_F(SeniorDispatcher, FailedCloseStillOpenStaysForAnotherTry) {
  ChooseCheck(pcAnnulPurchase);
  ASSERT_TRUE(Send(pcEnter));
  grid.SelectRow(0);
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_TRUE(Send(pcQuantity, "1"));
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_TRUE(Send(pcPayment));
  // One milk at 10.00, given back in cash, which is within the 15.00 the customer paid that way.
  ASSERT_TRUE(Send(pcEnter, "10"));
  ASSERT_EQ(CommandMode, cmConfirmDocument);
  // The drawer holds no cash and may not be topped up: the document stays open.
  StationSettings.RefuseShortReturn = 1;
  SessionHeader.Totals[tiCash] = 0;
  notices.Clear();
  // True again means that the command was handled. The failure shows in the prompt and in the
  // return to cmDocument.
  EXPECT_TRUE(Send(pcEnter));
  EXPECT_EQ(CommandMode, cmDocument);
  EXPECT_EQ(window.Prompt, "Неудача при попытке завершения чека!");
  ASSERT_NE(ReturnDocument, nullptr);
  EXPECT_EQ(ReturnDocument->Status, rcOpen);
  EXPECT_EQ(Stored()->Items[0]->Cancelled, 0);
  EXPECT_EQ(SourceCheck->Lock, nullptr) << "the source is not held after the failure";

  // Leaving gives back the line and the refund to the source check.
  EXPECT_TRUE(Send(pcEscape));
  EXPECT_EQ(CommandMode, cmBrowse);
  EXPECT_EQ(SourceCheck->Items[0]->Cancelled, 0);
  // Payments[1] is the cash. Its 10.00 is free again, so a new document could refund it.
  EXPECT_EQ(SourceCheck->Payments[1]->Applied, 0);
}

TEST_F(SeniorDispatcher, FailedCloseThatTheRegisterRefusedEndsWithoutWriteBack) {
  ChooseCheck(pcAnnulPurchase);
  ASSERT_TRUE(Send(pcEnter));
  grid.SelectRow(0);
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_TRUE(Send(pcQuantity, "1"));
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_TRUE(Send(pcPayment));
  ASSERT_TRUE(Send(pcEnter, "10"));
  ASSERT_EQ(CommandMode, cmConfirmDocument);
  // The emulated register refuses this command each time it comes, so a repeated attempt inside
  // the close cannot get through either.
  Readjust([](TFiscalRegisterSettings& s) {
    s.RefuseCommand = dcRegisterAnnulItem;
    s.RefuseEveryTime = 1;
  });
  EXPECT_TRUE(Send(pcEnter));
  // Unlike the failure over missing cash, this one does not leave the document open: it is dropped
  // with its window, and the source file keeps its old values.
  EXPECT_EQ(CommandMode, cmSeniorMenu);
  EXPECT_EQ(ReturnDocument, nullptr);
  EXPECT_EQ(ReturnWindow, nullptr);
  EXPECT_EQ(Stored()->Items[0]->Cancelled, 0);
  EXPECT_EQ(Stored()->Payments[1]->Applied, 0);
}

TEST_F(SeniorDispatcher, ArchiveCodesRunWhereTheirButtonsAreEnabled) {
  const struct {
    std::int32_t state;
    // view is for pcView, and others for the remaining four codes. A closed session runs none, an
    // open one runs all, and the other three states allow viewing alone.
    bool view, others;
  } cases[] = {
      {ssClosed, false, false}, {ssOpen, true, true}, {ssBlocked, true, false},
      {ssEmergencyCurrent, true, false}, {ssEmergencyArchived, true, false},
  };
  const std::int32_t saved = SessionHeader.State;
  for (const auto& c : cases) {
    for (std::uint8_t code : {pcReturnByCheck, pcReturnNoCheck, pcView, pcAnnulPurchase, pcAnnulCheck}) {
      SCOPED_TRACE(std::to_string(c.state) + " code " + std::to_string(code));
      // Set again for each code, as a command that ran may have touched the session. The five
      // states and five codes give 25 runs.
      SessionHeader.State = c.state;
      const bool runs = code == pcView ? c.view : c.others;
      EXPECT_EQ(Send(code), runs);
      // A return without a check has nothing to browse and goes straight to its items. A refused
      // code leaves the menu as it was.
      EXPECT_EQ(CommandMode, runs ? (code == pcReturnNoCheck ? cmReturnItem : cmBrowse) : cmSeniorMenu);
      while (CommandMode != cmSeniorMenu) ASSERT_TRUE(Send(pcEscape));
    }
  }
  SessionHeader.State = saved;
  // A code whose button is disabled is refused silently, and the Escapes have taken back the modes
  // that were pushed.
  EXPECT_TRUE(notices.Texts().empty());
  EXPECT_EQ(ModeStack.Depth, 1);
}

TEST_F(SeniorDispatcher, FinishUnderCancelCheckCancelsTheUnfinishedCheckOnly) {
  ASSERT_TRUE(OpenLongCheck(SessionHeader, CurrentLongCheck));
  ASSERT_TRUE(AddItemToLongCheck(CurrentLongCheck, Goods(4600000000017, 500000, 20000), false));
  const std::string file = history->FileName;
  // An open block marks the sale as still in progress, which is the case in which finishing means
  // cancelling the check.
  MorvexGate->BeginBlock(Cp("ПРОДАЖА"));
  // Cleared after the preparation, so the last entry read below was written by the finish command.
  journal.Clear();
  EXPECT_TRUE(Send(pcFinishSession));
  ASSERT_FALSE(journal.Utf8().empty());
  EXPECT_EQ(journal.Utf8().back(), "E:ОТМЕНА ЧЕКА");
  EXPECT_EQ(CurrentLongCheck->State, lcCancelled);
  EXPECT_EQ(SessionHeader.State, ssOpen);
  // The same file name and the open state show that the session itself was not closed.
  EXPECT_EQ(history->FileName, file);
  EXPECT_EQ(CommandMode, cmSeniorMenu);
  // The command marks the check as cancelled but leaves the object, so the test frees it.
  FreeLongCheck(CurrentLongCheck);
}

// A check paid by card alone.
class SeniorDispatcherCardOnly : public SeniorDispatcher {
 protected:
  // Two pieces of milk for 20.00, paid in full by card, so there is no cash to give back.
  void WriteArchive() override {
    numbers = WriteSession(folder.File("SESSIONS/s0010009.dat"), 1, 9,
                           {Sale(101, 200000, {Line(11, 20000, 100000, "MILK")}, {::CardPayment(200000, kTrack)})});
  }
};

TEST_F(SeniorDispatcherCardOnly, CardMoneyNeverGoesBackAsCash) {
  ChooseCheck(pcReturnByCheck);
  ASSERT_TRUE(Send(pcEnter));
  grid.SelectRow(0);
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_TRUE(Send(pcQuantity, "2"));
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_TRUE(Send(pcPayment));
  // Handled, hence true, but no payment is added and the refund goes on waiting for the card.
  EXPECT_TRUE(Send(pcEnter));
  EXPECT_THAT(notices.Texts(), ElementsAre("Наличные не использовались при оплате чека!"));
  EXPECT_TRUE(ReturnDocument->Payments.empty());
  EXPECT_EQ(CommandMode, cmRefund);
  // The card paid: its money goes back to it, then the document closes.
  EXPECT_TRUE(Send(pcCardReader, kTrack));
  ASSERT_EQ(CommandMode, cmConfirmDocument);
  EXPECT_TRUE(Send(pcEnter));
  EXPECT_EQ(CommandMode, cmSeniorMenu);
  EXPECT_EQ(Stored()->Payments[0]->Applied, 200000);
  EXPECT_EQ(Stored()->Items[0]->Cancelled, 20000);
  EXPECT_EQ(SessionHeader.Totals[tiReturn], 200000);
}

// The current session's file can be made to fail its writes.
class SeniorDispatcherFailingFile : public SeniorDispatcher {
 protected:
  // The plan is declared before the scope that takes it, because members are initialised in the
  // order of their declaration.
  std::shared_ptr<TFaultPlan> plan = std::make_shared<TFaultPlan>();
  TFaultyFileScope faults{".cur", plan};
};

TEST_F(SeniorDispatcherFailingFile, DocumentTheRegisterTookIsWrittenBackEvenWhenItsSessionFileFailed) {
  ChooseCheck(pcAnnulPurchase);
  ASSERT_TRUE(Send(pcEnter));
  grid.SelectRow(0);
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_TRUE(Send(pcQuantity, "1"));
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_TRUE(Send(pcPayment));
  ASSERT_TRUE(Send(pcCardReader, kTrack));
  ASSERT_EQ(CommandMode, cmConfirmDocument);
  // Set just before the confirmation, so the writes of the earlier steps still succeed and the
  // failure falls on the close.
  plan->WriteBudget = 0;
  EXPECT_TRUE(Send(pcEnter));
  // The session cannot record the document and is blocked. The operation still ends in the menu,
  // so the same return cannot be confirmed twice.
  EXPECT_EQ(SessionHeader.State, ssBlocked);
  EXPECT_EQ(CommandMode, cmSeniorMenu);
  EXPECT_EQ(ReturnDocument, nullptr);
  EXPECT_EQ(ReturnWindow, nullptr);
  // Taken once: the register holds it, so the source check says so.
  EXPECT_EQ(Stored()->Items[0]->Cancelled, 10000);
  // One milk at 10.00 went back to the card, so the payment shows that sum as refunded.
  EXPECT_EQ(Stored()->Payments[0]->Applied, 100000);
  EXPECT_EQ(terminal->Operations().size(), 1u) << "one card refund";
}

// The check sold with two discount cards; the cards are asked for first.
class SeniorDispatcherCards : public SeniorDispatcher {
 protected:
  void WriteArchive() override {
    TSaleItem milk = Line(11, 20000, 100000, "MILK");
    // The two lines carry different cards, so both 100 and 200 have to be shown before a return.
    PutField(milk.CardCode, "100");
    TSaleItem cheese = Line(22, 10000, 200000, "CHEESE");
    PutField(cheese.CardCode, "200");
    numbers = WriteSession(folder.File("SESSIONS/s0010009.dat"), 1, 9,
                           {Sale(101, 400000, {milk, cheese}, {TestPayment(pkCash, 400000)})});
  }
  void SetUp() override {
    SeniorDispatcher::SetUp();
    folder.Write("discounts.txt", "1$2$0$A$100$5\r\n");
    folder.Write("links.txt", "");
    // Card 300 belongs to a known client but is not in the check, and 555 is in no list. The two
    // lead to different notices.
    folder.Write("clients.txt", "100$100$1$0$Ann\r\n200$200$1$0$Bob\r\n300$300$1$0$Cid\r\n");
    discounts = std::make_unique<TDiscontManager>(folder.Path(), nullptr);
    DiscontManager = discounts.get();
    // Must be set before the check is chosen and a line entered, as this is what puts the cards
    // ahead of the document.
    StationSettings.CardRequiredOnReturn = 1;
    ChooseCheck(pcReturnByCheck);
    ASSERT_TRUE(Send(pcEnter));
    ASSERT_EQ(BrowseLevel, blLine);
    // The cursor waits on the cheese, which is the line the test expects to be taken after the
    // last card.
    grid.SelectRow(1);
  }
  void TearDown() override {
    // The global pointer is cleared before the manager is destroyed, so the base clean-up cannot
    // reach a dead object.
    DiscontManager = nullptr;
    discounts.reset();
    SeniorDispatcher::TearDown();
  }
  std::unique_ptr<TDiscontManager> discounts;
};

TEST_F(SeniorDispatcherCards, CountdownThenTheChosenLineIsTakenAtOnce) {
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_EQ(CommandMode, cmReturnCards);
  EXPECT_EQ(menu.Prompt, "ВВЕДИТЕ ВСЕ ДИСКОНТНЫЕ КАРТЫ (осталось: 2)");
  // No return window is made while the cards are being asked for. The countdown stands in the
  // prompt of the menu screen.
  EXPECT_EQ(window.Made, 0);
  EXPECT_TRUE(Send(pcCardReader, "555"));
  EXPECT_TRUE(Send(pcCardReader, "300"));
  EXPECT_THAT(notices.Texts(), ElementsAre("Введённая карта не является дисконтной",
                                           "Введённая карта не зарегистрирована в чеке"));
  // A card may come from the scanner as well as the reader, and in either order. The two rejected
  // cards did not lower the count.
  EXPECT_TRUE(Send(pcScanner, "200"));
  EXPECT_EQ(menu.Prompt, "ВВЕДИТЕ ВСЕ ДИСКОНТНЫЕ КАРТЫ (осталось: 1)");
  EXPECT_TRUE(Send(pcCardReader, "100"));
  EXPECT_EQ(menu.Prompt, "");
  // The nested Enter opened the document and took the selected line.
  EXPECT_EQ(CommandMode, cmLineQuantity);
  ASSERT_NE(ReturnDocument, nullptr);
  EXPECT_EQ(SourceLineIndex, 1);
  // The line is the one under the cursor, the cheese, of which a single piece was sold.
  EXPECT_EQ(window.Fields[TReturnField::Maximum], "   1.000");
  EXPECT_EQ(window.Made, 1);
}

TEST_F(SeniorDispatcherCards, EscapeGoesBackToTheCheckWithItsCardsAgain) {
  ASSERT_TRUE(Send(pcEnter));
  ASSERT_TRUE(Send(pcCardReader, "100"));
  // The list holds the cards still to be shown, so after 100 just 200 is left.
  ASSERT_EQ(SourceCardList->size(), 1u);
  EXPECT_TRUE(Send(pcEscape));
  EXPECT_EQ(CommandMode, cmBrowse);
  EXPECT_EQ(BrowseLevel, blLine);
  EXPECT_EQ(menu.Prompt, "");
  ASSERT_NE(SourceCheck, nullptr);
  // Escape fills the list from the check again, so a card shown in the abandoned attempt does not
  // count in the next one.
  EXPECT_THAT(*SourceCardList, ElementsAre("100", "200"));
  // Asked for again from the start: the card already shown counts anew.
  grid.SelectRow(0);
  ASSERT_TRUE(Send(pcEnter));
  EXPECT_EQ(menu.Prompt, "ВВЕДИТЕ ВСЕ ДИСКОНТНЫЕ КАРТЫ (осталось: 2)");
  EXPECT_TRUE(Send(pcCardReader, "100"));
  EXPECT_EQ(menu.Prompt, "ВВЕДИТЕ ВСЕ ДИСКОНТНЫЕ КАРТЫ (осталось: 1)");
  EXPECT_TRUE(notices.Texts().empty());
}

}  // namespace
