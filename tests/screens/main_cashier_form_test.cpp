/*
 * Drives TMainCashierForm through its buttons, handlers and views, with Record in place of the
 * command dispatcher. A press sends commands to Record, which notes them in g_commands and moves
 * CommandMode as g_script says; the form's next step depends on the mode it then finds. A probe
 * driver plays the touch screen, answering the screen keyboard with a set text and logging its
 * prompts. The tests compare the commands sent, the prompts asked and the state of the widgets.
 * Mode, hooks and script are globals, so the fixture resets them for each test.
 */
#include "screens/main_cashier_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

#include "control/pos_window.h"
#include "control/senior_menu_view.h"
#include "platform/key_hook.h"
#include "platform/screen_rule.h"
#include "platform/text.h"
#include "screens/ret_ann_form.h"
#include "sessions/check_viewer.h"
#include "sessions/session_records.h"
#include "sessions/session_state.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "tests/support/device_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/probe_driver.h"

namespace {

// The form takes its size from this when it is built, so a test sets it before the first Form()
// call or drops the form and builds it again.
TScreenSize g_screen{640, 480};
TScreenSize TestScreen() { return g_screen; }

struct TCommand {
  std::uint8_t Code;
  std::string Text;
  friend bool operator==(const TCommand&, const TCommand&) = default;
};
// Lets a failed comparison show the commands readably. The cast is needed because a uint8_t would
// be written as a character.
std::ostream& operator<<(std::ostream& os, const TCommand& c) { return os << int(c.Code) << " '" << c.Text << "'"; }

// The dispatcher's part in a chain: in this mode, this code leads to that mode.
struct TStep {
  std::int32_t Mode;
  std::uint8_t Code;
  std::int32_t Next;
};
std::vector<TStep> g_script;
std::vector<TCommand> g_commands;

// Notes the command and plays the dispatcher's answer. A null text or a length of 0 or less is
// noted as an empty text. When no step fits the mode and code, the mode stays, which is how a
// script expresses a refused command.
bool Record(std::uint8_t code, const char* text, std::int32_t length) {
  g_commands.push_back({code, text && length > 0 ? std::string(text, static_cast<std::size_t>(length)) : ""});
  for (const TStep& s : g_script)
    if (s.Mode == CommandMode && s.Code == code) {
      SetMode(s.Next);
      // One command takes one step. SetMode has just changed CommandMode, so without the break a
      // later step could match as well: with Browse to Document and Document to LineQuantity both
      // on Enter, a single Enter would run through to LineQuantity.
      break;
    }
  CommandDone = 1;
  return true;
}

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A keyboard driver's hook that takes Enter as the station's Enter.
std::int32_t EnterHook(void*, std::int32_t virtualKey, std::int32_t) {
  if (virtualKey != VK_RETURN) return 0;
  SendPOSCommand(pcEnter, nullptr, 0);
  return 1;
}

class MainCashierFormTest : public DeviceFixture {
 protected:
  // Leaves the form unbuilt, so that a test can still set the screen size and the session. The
  // window's creation is checked with EXPECT because a fatal ASSERT cannot be used in a
  // constructor.
  MainCashierFormTest() {
    ScreenSizeHook = &TestScreen;
    g_screen = {640, 480};
    ModeStack = TModeStack{};
    SetMode(cmSeniorMenu);
    g_commands.clear();
    g_script.clear();
    ProcessCommandHandler = &Record;
    EXPECT_TRUE(CreatePOSWindow(1));
  }
  ~MainCashierFormTest() override {
    // Members are destroyed after this body, so the form is dropped here by hand, while the POS
    // window and the command handler it works with still exist.
    form_.reset();
    FreeRetAnnForm();
    ScreenSizeHook = nullptr;
    DestroyPOSWindow();
    ProcessCommandHandler = nullptr;
    SessionHeader = TSessionHeader{};
  }
  // Loads a driver whose screen keyboard returns typed as the cashier's input. Answer and Asked
  // use touch_ without a check, so this has to come before them.
  TProbeDriver& AddTouchScreen(const std::string& typed) {
    touch_ = std::make_unique<TProbeDriver>(folder_, "touch.so",
                                            "name=" POS_TOUCH_SCREEN_NAME "\nkbd_text=" + typed + "\n");
    EXPECT_NE(manager_->AddDevice(touch_->Path()), nullptr);
    return *touch_;
  }
  // Changes the answer of the driver already loaded and empties its log, so that Asked reports
  // just the prompts that follow.
  void Answer(const std::string& typed) {
    touch_->Configure("name=" POS_TOUCH_SCREEN_NAME "\nkbd_text=" + typed + "\n");
    touch_->ClearLog();
  }
  // The prompts the screen keyboard was asked with.
  std::vector<std::string> Asked() const {
    // Lines that do not begin with "kbd " are other driver calls. The 8 is the length of "
    // prompt=", and the prompt runs to the end of the line, so its own spaces are kept.
    std::vector<std::string> prompts;
    for (const std::string& line : touch_->Log())
      if (line.rfind("kbd ", 0) == 0) prompts.push_back(line.substr(line.find(" prompt=") + 8));
    return prompts;
  }
  // Builds the form at the first call and returns the same one until form_ is reset.
  TMainCashierForm& Form() {
    if (!form_) form_ = std::make_unique<TMainCashierForm>();
    return *form_;
  }
  // Gives one digit for each of Buttons in order, so "0000000001" means that the last button alone
  // is enabled. Form() must have been called before.
  std::string Enabled() const {
    std::string s;
    for (QPushButton* b : form_->Buttons) s += b->isEnabled() ? '1' : '0';
    return s;
  }

  std::unique_ptr<TProbeDriver> touch_;
  std::unique_ptr<TMainCashierForm> form_;
};

TEST_F(MainCashierFormTest, SizeFollowsTheScreenRuleAndTheFormIsItsViewsWhileItLives) {
  // A screen of 1280 x 1024 gets the 640 x 480 form, not the largest one that would fit.
  const struct {
    TScreenSize screen, form;
  } cases[] = {{{640, 480}, {640, 480}}, {{800, 600}, {800, 600}}, {{1024, 768}, {1024, 768}}, {{1280, 1024}, {640, 480}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.Width << "x" << c.screen.Height);
    g_screen = c.screen;
    form_.reset();
    TMainCashierForm& form = Form();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.size(), QSize(c.form.Width, c.form.Height));
    EXPECT_EQ(form.pos(), QPoint(0, 0));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    // The buttons keep their column at the right edge, in their order.
    EXPECT_EQ(form.Button1->geometry().right(), form.Button10->geometry().right());
    EXPECT_GT(form.Button1->geometry().right(), form.width() * 9 / 10);
    EXPECT_LT(form.Button3->y(), form.Button5->y());
    EXPECT_LT(form.Button6->y(), form.Button4->y());
    EXPECT_LT(form.Button4->y(), form.Button7->y());
    EXPECT_LT(form.Panel1->geometry().bottom(), form.Panel2->y());
    form.ShowSeniorMenu();
    // The timer runs while the menu is shown and stops when it is hidden; building the form does
    // not start it.
    EXPECT_TRUE(form.Timer1->isActive());
    form.HideSeniorMenu();
    EXPECT_FALSE(form.Timer1->isActive());
  }
  EXPECT_EQ(MainCashierForm, form_.get());
  EXPECT_EQ(BrowseView, static_cast<TBrowseView*>(form_.get()));
  EXPECT_EQ(SeniorMenuView, static_cast<TSeniorMenuView*>(form_.get()));
  EXPECT_EQ(SeniorScreenView, static_cast<TSeniorScreenView*>(form_.get()));
  // Deleting the form has to clear all four global pointers, or later calls through them would
  // reach a deleted object.
  form_.reset();
  EXPECT_EQ(MainCashierForm, nullptr);
  EXPECT_EQ(BrowseView, nullptr);
  EXPECT_EQ(SeniorMenuView, nullptr);
  EXPECT_EQ(SeniorScreenView, nullptr);
}

TEST_F(MainCashierFormTest, EachFillSelectsItsFirstDataRowOrTheOneAsked) {
  g_screen = {1024, 768};
  TMainCashierForm& form = Form();
  TBrowseView& grid = form;
  EXPECT_EQ(grid.SelectedRow(), -1);

  // The viewer's desk grid with an empty desk list: this desk, chosen.
  StationSettings.DeskNumber = 7;
  ASSERT_TRUE(FillDeskGrid(grid));
  EXPECT_EQ(grid.DataRowCount(), 1);
  EXPECT_EQ(grid.Cell(0, 0), "  7");
  EXPECT_EQ(grid.SelectedRow(), 0);
  EXPECT_EQ(form.StringGrid1->horizontalHeaderItem(0)->text(), U("№ кассы"));
  EXPECT_EQ(form.StringGrid1->columnWidth(0), 97);  // 60 scaled with the form

  // A second fill of another shape selects again; a requested row wins.
  grid.ClearGrid();
  grid.SetColumnCount(2);
  grid.SetColumn(0, Cp("№ смены"), 60);
  // This column gets a width of 0; the check further down expects it to be at least as wide as its
  // heading.
  grid.SetColumn(1, Cp(" статус"), 0);
  EXPECT_EQ(grid.SelectedRow(), -1) << "a heading alone";
  // Data rows are counted without the heading, so three rows are numbered 0 to 2.
  grid.SetDataRowCount(3);
  for (int r = 0; r < 3; ++r) {
    grid.SetCell(0, r, std::to_string(r + 1));
    grid.SetCell(1, r, Cp("закрыта"));
  }
  grid.SetHeadingFixed(true);
  EXPECT_EQ(grid.SelectedRow(), 0);
  grid.SelectRow(2);
  EXPECT_EQ(grid.SelectedRow(), 2);
  EXPECT_EQ(grid.Cell(1, 2), Cp("закрыта"));
  EXPECT_GE(form.StringGrid1->columnWidth(1),
            QFontMetrics(form.StringGrid1->font()).horizontalAdvance(U(" статус")));
  // The arrow keys move the choice.
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  // The key goes straight to the table, so the result does not depend on the keyboard focus: the
  // choice moves from row 2 to row 1.
  QApplication::sendEvent(form.StringGrid1, &up);
  EXPECT_EQ(grid.SelectedRow(), 1);
  grid.SelectRow(-1);
  EXPECT_EQ(grid.SelectedRow(), -1);
  grid.SelectRow(3);  // none such
  EXPECT_EQ(grid.SelectedRow(), -1);
  // Column 5 and row 9 lie outside the grid of 2 columns and 3 rows. Such writes have no effect,
  // and reading such a cell gives an empty text.
  grid.SetCell(5, 0, "x");
  grid.SetCell(0, 9, "x");
  EXPECT_EQ(grid.Cell(5, 0), "");

  grid.SetSelectionLabel(TSelectionLabel::Session, true, "12");
  form.ShowBrowsePanel();
  // isHidden looks at the label's own setting, so the check holds even when the form itself is not
  // on the screen, where isVisible would be false.
  EXPECT_FALSE(form.Label24->isHidden());
  EXPECT_EQ(form.Label25->text(), U("12"));
  grid.SetSelectionLabel(TSelectionLabel::Session, false, "");
  EXPECT_TRUE(form.Label24->isHidden());
  grid.SetPrompt(Cp("ВЫБЕРИТЕ ЧЕК"));
  EXPECT_EQ(form.Panel2->text(), U("ВЫБЕРИТЕ ЧЕК"));
  grid.ClearGrid();
  EXPECT_EQ(form.StringGrid1->columnCount(), 0);
  EXPECT_EQ(grid.DataRowCount(), 0);
  EXPECT_EQ(grid.SelectedRow(), -1);
}

TEST_F(MainCashierFormTest, TouchButtonsFollowTheModeOnlyWithATouchScreen) {
  // bProceed, bCloseCheck, bCancelCheck with a touch screen.
  const struct {
    std::int32_t mode;
    const char* shown;
  } cases[] = {
      {cmSeniorMenu, "000"}, {cmNotice, "000"},      {cmCashSum, "000"},        {cmBrowse, "100"},
      {cmDocument, "111"},   {cmLineQuantity, "111"}, {cmReturnItem, "001"},    {cmRefund, "011"},
      {cmConfirmDocument, "011"}, {cmReturnCards, "011"}, {cmLogin, "011"},
  };
  TMainCashierForm& form = Form();
  form.ShowSeniorMenu();
  EXPECT_FALSE(form.bScrKbd->isVisible());
  // The pass without a touch screen comes first because the driver, once added, stays loaded for
  // the rest of the test.
  for (bool touch : {false, true}) {
    if (touch) {
      AddTouchScreen("");
      form.HideSeniorMenu();
      form.ShowSeniorMenu();
      EXPECT_TRUE(form.bScrKbd->isVisible());
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << (touch ? " touch" : ""));
      SetMode(c.mode);
      // Calling the handler directly checks each mode at once, without waiting for a tick.
      form.Timer1Timer();
      std::string shown;
      for (QPushButton* b : {form.bProceed, form.bCloseCheck, form.bCancelCheck}) shown += b->isVisible() ? '1' : '0';
      EXPECT_EQ(shown, touch ? c.shown : "000");
    }
  }
  // The timer does it by itself.
  SetMode(cmBrowse);
  // The last mode of the table, cmLogin, left bProceed hidden, so its appearance here can come
  // from the running timer alone. The wait ends after 2000 ms.
  ASSERT_TRUE(SpinUntil([&] { return form.bProceed->isVisible(); }, 2000));
}

TEST_F(MainCashierFormTest, TouchChainsSendTheirCommandsByTheModeEachSendLeaves) {
  AddTouchScreen("");
  TMainCashierForm& form = Form();
  form.ShowSeniorMenu();
  UseRetAnnForm();
  ASSERT_NE(MakeReturnWindow(), nullptr);
  ReturnWindow->ShowLineFields(true);
  // The quantity prompt is expected to end with this field's text, leading spaces included, so the
  // two strings have to agree.
  ReturnWindow->SetLineField(TReturnField::Maximum, "   2.000");
  const std::string quantityPrompt = Cp("МАКСИМАЛЬНОЕ ДОПУСТИМОЕ КОЛИЧЕСТВО:   2.000");

  // One press and what should come of it. The form starts in mode, the dispatcher follows script
  // and the screen keyboard returns typed; press is then called, and the commands, the prompts and
  // the final mode are compared with sent, asked and end. An empty asked means that the screen
  // keyboard must not open.
  struct TCase {
    const char* name;
    std::int32_t mode;
    std::vector<TStep> script;
    std::string typed;
    void (TMainCashierForm::*press)();
    std::vector<TCommand> sent;
    std::vector<std::string> asked;
    std::int32_t end;
  };
  // In "the line's quantity asked", Enter moves the document to LineQuantity, so the form asks and
  // gets "1". It sends pcQuantity with "1"; no step fits, the mode stays, and the closing Enter
  // leads back to the document. With an empty answer it sends Escape instead. In the first case
  // Enter from the browser lands in the document and the chain must end there: the further steps
  // and the "1" are supplied so that a chain running on would show up as extra commands.
  const TCase cases[] = {
      {"the browser's Enter opens the check", cmBrowse,
       {{cmBrowse, pcEnter, cmDocument}, {cmDocument, pcEnter, cmLineQuantity}, {cmLineQuantity, pcEnter, cmDocument}},
       "1", &TMainCashierForm::bProceedClick, {{pcEnter, ""}}, {}, cmDocument},
      {"the line's quantity asked", cmDocument,
       {{cmDocument, pcEnter, cmLineQuantity}, {cmLineQuantity, pcEnter, cmDocument}},
       "1", &TMainCashierForm::bProceedClick, {{pcEnter, ""}, {pcQuantity, "1"}, {pcEnter, ""}}, {quantityPrompt},
       cmDocument},
      {"an empty answer leaves the line", cmDocument,
       {{cmDocument, pcEnter, cmLineQuantity}, {cmLineQuantity, pcEscape, cmDocument}},
       "", &TMainCashierForm::bProceedClick, {{pcEnter, ""}, {pcEscape, ""}}, {quantityPrompt}, cmDocument},
      {"a refused quantity stops under its notice", cmDocument,
       {{cmDocument, pcEnter, cmLineQuantity}, {cmLineQuantity, pcQuantity, cmNotice}},
       "5", &TMainCashierForm::bProceedClick, {{pcEnter, ""}, {pcQuantity, "5"}}, {quantityPrompt}, cmNotice},
      {"another line while one is asked", cmLineQuantity,
       {{cmLineQuantity, pcEscape, cmDocument}, {cmDocument, pcEnter, cmLineQuantity}, {cmLineQuantity, pcEnter, cmDocument}},
       "2", &TMainCashierForm::bProceedClick, {{pcEscape, ""}, {pcEnter, ""}, {pcQuantity, "2"}, {pcEnter, ""}},
       {quantityPrompt}, cmDocument},
      {"an exhausted line stays in the document", cmDocument, {}, "1", &TMainCashierForm::bProceedClick,
       {{pcEnter, ""}}, {}, cmDocument},
      {"OK in the document goes on to the refund", cmDocument,
       {{cmDocument, pcPayment, cmRefund}, {cmRefund, pcEnter, cmConfirmDocument}},
       "", &TMainCashierForm::sClick, {{pcPayment, ""}, {pcEnter, ""}}, {}, cmConfirmDocument},
      {"OK in a document without lines sends no Enter", cmDocument, {}, "", &TMainCashierForm::sClick,
       {{pcPayment, ""}}, {}, cmDocument},
      {"OK in the quantity leaves the line", cmLineQuantity, {{cmLineQuantity, pcEscape, cmDocument}}, "",
       &TMainCashierForm::sClick, {{pcEscape, ""}}, {}, cmDocument},
      {"OK in the refund", cmRefund, {}, "", &TMainCashierForm::sClick, {{pcEnter, ""}}, {}, cmRefund},
      {"OK in the confirmation", cmConfirmDocument, {{cmConfirmDocument, pcEnter, cmSeniorMenu}}, "",
       &TMainCashierForm::sClick, {{pcEnter, ""}}, {}, cmSeniorMenu},
      {"OK in the browser", cmBrowse, {}, "", &TMainCashierForm::sClick, {}, {}, cmBrowse},
      {"cancel twice up to the menu", cmDocument,
       {{cmDocument, pcEscape, cmBrowse}, {cmBrowse, pcEscape, cmSeniorMenu}}, "",
       &TMainCashierForm::bCancelCheckClick, {{pcEscape, ""}, {pcEscape, ""}}, {}, cmSeniorMenu},
      {"cancel once when that reaches the menu", cmReturnItem, {{cmReturnItem, pcEscape, cmSeniorMenu}}, "",
       &TMainCashierForm::bCancelCheckClick, {{pcEscape, ""}}, {}, cmSeniorMenu},
      {"cancel in the menu", cmSeniorMenu, {}, "", &TMainCashierForm::bCancelCheckClick, {}, {}, cmSeniorMenu},
      {"cash in typed on the screen", cmSeniorMenu,
       {{cmSeniorMenu, pcCashIn, cmCashSum}, {cmCashSum, pcEnter, cmSeniorMenu}}, "100.50",
       &TMainCashierForm::Button2Click, {{pcCashIn, ""}, {pcEnter, "100.50"}}, {Cp("Внесение в кассу - Ввод суммы")},
       cmSeniorMenu},
      {"cash out with nothing typed", cmSeniorMenu, {}, "", &TMainCashierForm::Button3Click, {},
       {Cp("Выплата из кассы - Ввод суммы")}, cmSeniorMenu},
      {"a refused cash out gets no amount", cmSeniorMenu, {}, "7", &TMainCashierForm::Button3Click,
       {{pcCashOut, ""}}, {Cp("Выплата из кассы - Ввод суммы")}, cmSeniorMenu},
      {"the screen keyboard's text as an Enter", cmBrowse, {}, "3", &TMainCashierForm::SpeedButton1Click,
       {{pcEnter, "3"}}, {ScreenKeyboardPrompt(cmBrowse)}, cmBrowse},
      {"the screen keyboard with nothing typed", cmBrowse, {}, "", &TMainCashierForm::SpeedButton1Click, {},
       {ScreenKeyboardPrompt(cmBrowse)}, cmBrowse},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Mode, script, answer and recorded commands are all set anew, because the case before leaves
    // its own behind.
    SetMode(c.mode);
    g_script = c.script;
    Answer(c.typed);
    g_commands.clear();
    (form.*c.press)();
    EXPECT_EQ(g_commands, c.sent);
    EXPECT_EQ(Asked(), c.asked);
    EXPECT_EQ(CommandMode, c.end);
  }
  // From the browser straight to a line (a check chosen with a line of its
  // own), through the button itself.
  SetMode(cmBrowse);
  // Here the browser's Enter leads directly to LineQuantity, so the chain goes on: it asks, sends
  // "2" and closes with Enter. In the first case of the table the same Enter led to the document
  // and ended the chain.
  g_script = {{cmBrowse, pcEnter, cmLineQuantity}, {cmLineQuantity, pcEnter, cmDocument}};
  Answer("2");
  g_commands.clear();
  // click() also tests that the button is connected to its handler, which the direct calls above
  // pass by.
  form.bProceed->click();
  const std::vector<TCommand> sent = {{pcEnter, ""}, {pcQuantity, "2"}, {pcEnter, ""}};
  EXPECT_EQ(g_commands, sent);
}

TEST_F(MainCashierFormTest, CashButtonsWithoutATouchScreenLeaveTheAmountToTheKeyboard) {
  TMainCashierForm& form = Form();
  form.SetButtons(SeniorMenuButtons(ssOpen, false));
  EXPECT_EQ(Enabled(), "1111111111");
  form.Button2Click();
  // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(g_commands, (std::vector<TCommand>{{pcCashIn, ""}}));
  // Once the command is sent the menu is locked except for the last button. The amount is not
  // asked for, since no screen keyboard is there.
  EXPECT_EQ(Enabled(), "0000000001");
  // With a touch screen an empty answer leaves the buttons as they were.
  AddTouchScreen("");
  form.SetButtons(SeniorMenuButtons(ssOpen, false));
  g_commands.clear();
  form.Button2Click();
  form.Button3Click();
  EXPECT_TRUE(g_commands.empty());
  EXPECT_EQ(Enabled(), "1111111111");
}

TEST_F(MainCashierFormTest, Button1SendsTheCommandOfTheSessionState) {
  TMainCashierForm& form = Form();
  // The caption and the command vary separately: an unfinished check changes the open session's
  // caption but not its command, and four of the six rows send pcFinishSession.
  const struct {
    std::int32_t state;
    bool unfinished;
    const char* caption;
    std::uint8_t command;
  } cases[] = {
      {ssClosed, false, "Новая смена", pcNewSession},
      {ssOpen, false, "Завершить смену (Z1-отчет)", pcFinishSession},
      {ssOpen, true, "Отменить чек", pcFinishSession},
      {ssBlocked, false, "Разблокировать", pcUnblockSession},
      {ssEmergencyCurrent, false, "Закрыть", pcFinishSession},
      {ssEmergencyArchived, false, "Закрыть", pcFinishSession},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    SessionHeader.State = c.state;
    form.SetButtons(SeniorMenuButtons(c.state, c.unfinished));
    EXPECT_EQ(form.Button1->text(), U(c.caption));
    // A click on a disabled button does nothing, so without this check a failure below would look
    // like a missing command.
    ASSERT_TRUE(form.Button1->isEnabled());
    g_commands.clear();
    form.Button1->click();
    EXPECT_EQ(g_commands, (std::vector<TCommand>{{c.command, ""}}));
    EXPECT_EQ(Enabled(), "0000000001");
  }
  // The other buttons and what they put up first.
  form.SetButtons(SeniorMenuButtons(ssOpen, false));
  // A null prompt means that the prompt line is not checked. The last field tells whether the
  // press locks the menu, as the session and report commands do, or leaves all ten buttons
  // enabled.
  const struct {
    QPushButton* button;
    std::uint8_t command;
    const char* prompt;
    bool disables;
  } buttons[] = {
      {form.Button4, pcReturnByCheck, nullptr, false}, {form.Button5, pcAnnulPurchase, "ВВЕДИТЕ НОМЕР КАССЫ", false},
      {form.Button6, pcAnnulCheck, "ВВЕДИТЕ НОМЕР КАССЫ", false}, {form.Button7, pcReturnNoCheck, nullptr, false},
      {form.Button8, pcView, nullptr, false},          {form.Button9, pcXReport, nullptr, true},
      {form.Button10, pcEscape, nullptr, true},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.button->objectName().toStdString());
    form.SetButtons(SeniorMenuButtons(ssOpen, false));
    // Button5 and Button6 put up the same prompt, so the line is blanked first; otherwise the text
    // left by one would pass for the other's.
    form.SetPromptText(" ");
    g_commands.clear();
    b.button->click();
    EXPECT_EQ(g_commands, (std::vector<TCommand>{{b.command, ""}}));
    if (b.prompt) EXPECT_EQ(form.Panel2->text(), U(b.prompt));
    EXPECT_EQ(Enabled(), b.disables ? "0000000001" : "1111111111");
  }
  form.SetLabelText(TSeniorLabel::Label6, Cp("открыта"));
  form.SetLabelText(TSeniorLabel::Label20, "17");
  form.SetMenuCaption(Cp("Старший кассир Петров"));
  EXPECT_EQ(form.Label6->text(), U("открыта"));
  EXPECT_EQ(form.Label20->text(), U("17"));
  EXPECT_EQ(form.windowTitle(), U("Старший кассир Петров"));
}

TEST_F(MainCashierFormTest, EnterWithButton10FocusedIsTheStationsEnterNotTheWayOut) {
  TMainCashierForm& form = Form();
  form.SetButtons(SeniorMenuButtons(ssOpen, false));
  // Caption and focus are spoiled before each showing, so the checks prove that ShowSeniorMenu
  // sets both every time and not just when the form is new.
  for (int show = 0; show < 2; ++show) {
    SCOPED_TRACE(show);
    form.Button10->setText(U("Выход"));
    form.Button2->setFocus();
    form.ShowSeniorMenu();
    EXPECT_EQ(form.Button10->text(), U("Возврат"));
    EXPECT_EQ(form.focusWidget(), form.Button10);
    form.HideSeniorMenu();
  }
  // (The offscreen platform activates a window only at its first showing.)
  form_.reset();
  TMainCashierForm& shown = Form();
  shown.ShowSeniorMenu();
  // The pictures follow the real keyboard focus, which a widget has only in an active window, so
  // the test waits for activation before it looks at them.
  ASSERT_TRUE(SpinUntil([&] { return shown.isActiveWindow(); }, 2000));
  ASSERT_EQ(shown.focusWidget(), shown.Button10);
  EXPECT_FALSE(shown.Button10->icon().isNull()) << "the focused button shows the picture";
  shown.Button2->setFocus();
  EXPECT_FALSE(shown.Button2->icon().isNull());
  EXPECT_TRUE(shown.Button10->icon().isNull());
  shown.Button10->setFocus();
  // Sends Enter to the window and not to the button, so that it travels like a typed key and
  // reaches whichever widget has the focus.
  const auto pressEnter = [&] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(shown.windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(shown.windowHandle(), &release);
  };
  // The keyboard driver maps Enter: it reaches the dispatcher alone.
  EnableKeyHook();
  // The last argument is 1 to register the hook and 0 to remove it.
  PosRegisterKeyHook(&EnterHook, nullptr, 1);
  pressEnter();
  PosRegisterKeyHook(&EnterHook, nullptr, 0);
  // One Enter and nothing else: had Button10 taken the key too, its pcEscape would follow in the
  // list.
  EXPECT_EQ(g_commands, (std::vector<TCommand>{{pcEnter, ""}}));
  // Unmapped, the button does not take it either.
  g_commands.clear();
  pressEnter();
  DisableKeyHook();
  EXPECT_TRUE(g_commands.empty());
  EXPECT_TRUE(shown.isVisible());
  // Space is the button's own key.
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QCoreApplication::sendEvent(shown.Button10, &space);
  QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  // A push button acts on Space when the key is released, so both events are needed before
  // pcEscape is sent.
  QCoreApplication::sendEvent(shown.Button10, &spaceUp);
  EXPECT_EQ(g_commands, (std::vector<TCommand>{{pcEscape, ""}}));
}

}  // namespace
