/*
 * Drives the cashier form with a screen size, clock, payment state and devices that the test
 * controls: global hooks answer from the variables below, and probe drivers play the devices. The
 * usual order is to set those, build the form, show it and call Timer1Timer by hand, which is
 * where a changed mode reaches the panels. Clicks go in as synthetic mouse events and come out as
 * station commands in g_commands, once Dispatch has installed the recorder and the command window.
 * The hooks are global, so the fixture clears them after each test.
 */
#include "screens/cashier_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QTextEdit>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control/pos_window.h"
#include "platform/screen_rule.h"
#include "platform/text.h"
#include "screens/touch_panel.h"
#include "station/clock_watch.h"
#include "station/station_state.h"
#include "tests/support/device_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/probe_driver.h"

namespace {

// Read through ScreenSizeHook. A change only counts for a form built afterwards, so tests reset
// form_ after setting it.
TScreenSize g_screen{640, 480};
TScreenSize TestScreen() { return g_screen; }

// The answer to DocumentNothingPaid; false plays a check that is already partly paid.
bool g_nothingPaid = true;
bool NothingPaid() { return g_nothingPaid; }

// Time of day as a fraction of a day: 0.5 is noon.
TDateTime g_time = 0.5;
TDateTime TestTime() { return g_time; }
// A tenth of a second in days, there being 86400 seconds in a day.
constexpr TDateTime kTick = 0.1 / 86400.0;

// The defaulted equality lets a whole list of expected commands be compared in one check.
struct TCommand {
  std::uint8_t Code;
  std::string Text;
  friend bool operator==(const TCommand&, const TCommand&) = default;
};
// Used by the test library to print a mismatch; the cast shows the code as a number, not as a
// character.
std::ostream& operator<<(std::ostream& os, const TCommand& c) {
  return os << int(c.Code) << " '" << c.Text << "'";
}
std::vector<TCommand> g_commands;
// Null text or a length of zero or less is recorded as an empty string, so a command without text
// compares equal to "".
bool Record(std::uint8_t code, const char* text, std::int32_t length) {
  g_commands.push_back({code, text && length > 0 ? std::string(text, static_cast<std::size_t>(length)) : ""});
  CommandDone = 1;
  return true;
}

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Sends the event straight to the widget's middle and returns after it is handled. The button
// state is the one after the event, so a release carries no held button.
void Press(QWidget* w, QEvent::Type type) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void Click(QWidget* w) {
  Press(w, QEvent::MouseButtonPress);
  Press(w, QEvent::MouseButtonRelease);
}

// Installs the hooks but builds no form: a test can still choose the screen and add drivers before
// the first call of Form. Commands are recorded only in tests that call Dispatch.
class CashierFormTest : public DeviceFixture {
 protected:
  CashierFormTest() {
    ScreenSizeHook = &TestScreen;
    g_screen = {640, 480};
    ModeStack = TModeStack{};
    SetMode(cmLogin);
    g_commands.clear();
    g_nothingPaid = true;
    DocumentNothingPaid = &NothingPaid;
  }
  ~CashierFormTest() override {
    // The form goes first, so that its timer and handlers cannot run once the hooks and the
    // command window are gone.
    form_.reset();
    DocumentNothingPaid = nullptr;
    ScreenSizeHook = nullptr;
    ClockTimeOfDayHook = nullptr;
    DestroyPOSWindow();
    ProcessCommandHandler = nullptr;
  }
  // The running number keeps the driver file names distinct. Drivers are held by pointer, so a
  // returned reference stays valid when the list grows.
  TProbeDriver& AddProbe(const std::string& config) {
    probes_.push_back(
        std::make_unique<TProbeDriver>(folder_, "probe" + std::to_string(probes_.size()) + ".so", config));
    EXPECT_NE(manager_->AddDevice(probes_.back()->Path()), nullptr);
    return *probes_.back();
  }
  // The typed text is what the probe returns as the user's input when the form opens the screen
  // keyboard.
  TProbeDriver& AddTouchScreen(const std::string& typed) {
    return AddProbe("name=" POS_TOUCH_SCREEN_NAME "\nkbd_text=" + typed + "\n");
  }
  // Builds the form on first use and returns the same one until form_ is reset.
  TCashierForm& Form() {
    if (!form_) form_ = std::make_unique<TCashierForm>();
    return *form_;
  }
  // The form shown, its panels set for the mode.
  TCashierForm& ShownIn(std::int32_t mode) {
    TCashierForm& form = Form();
    form.ShowCashierScreen(Cp("Касса 01"));
    SetMode(mode);
    // The tick is called directly, so the panels are set without waiting for the timer.
    form.Timer1Timer();
    return form;
  }
  // Has to come before any click whose command is checked. It returns nothing because ASSERT_TRUE
  // leaves the function with a plain return.
  void Dispatch() {
    ProcessCommandHandler = &Record;
    ASSERT_TRUE(CreatePOSWindow(1));
  }

  std::vector<std::unique_ptr<TProbeDriver>> probes_;
  std::unique_ptr<TCashierForm> form_;
};

// Same order as Memos: the entries at one position are the touch panel and the key legend for the
// same action.
std::vector<TTouchPanel*> Panels(const TCashierForm& f) {
  return {f.btQuant, f.btMoney, f.bScrKbd, f.btProizv, f.btInfo, f.btDel, f.btEsc};
}
std::vector<QTextEdit*> Memos(const TCashierForm& f) {
  return {f.memQuant, f.memMoney, f.memKbd, f.memProizv, f.memInfo, f.memDel, f.memEsc};
}

// The three smaller screens get a form of their own size; 1280x1024 and 1920x1080 fall back to
// 640x480, still placed at the top left.
TEST_F(CashierFormTest, SizeFollowsTheScreenRuleAtTheTopLeftAndTheTapeHoldsAWholeItemLine) {
  const struct {
    TScreenSize screen, form;
    int pictureMargin;  // 0: the picture keeps its scaled design place
  } cases[] = {
      {{640, 480}, {640, 480}, 0},   {{800, 600}, {800, 600}, 5},     {{1024, 768}, {1024, 768}, 10},
      {{1280, 1024}, {640, 480}, 0}, {{1920, 1080}, {640, 480}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.Width << "x" << c.screen.Height);
    g_screen = c.screen;
    // The old form must go first, or Form would hand it back with the previous screen's size.
    form_.reset();
    TCashierForm& form = Form();
    // Building the form neither shows it nor starts the timer; ShowCashierScreen does both.
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Timer1->isActive());
    form.ShowCashierScreen(Cp("Касса 01 смена 00012   кассир Иванова"));
    RunEventLoopOnce();
    EXPECT_EQ(form.size(), QSize(c.form.Width, c.form.Height));
    EXPECT_EQ(form.pos(), QPoint(0, 0));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.windowTitle(), U("Касса 01 смена 00012   кассир Иванова"));
    EXPECT_TRUE(QFontInfo(form.ListBox1->font()).fixedPitch());
    // Any 48 characters will do for the measurement, as the font was just checked to be fixed
    // pitch.
    const QString line(48, QLatin1Char('0'));
    EXPECT_LE(QFontMetrics(form.ListBox1->font()).horizontalAdvance(line),
              form.ListBox1->viewport()->width());
    const QRect picture = form.Image1->geometry();
    if (c.pictureMargin) {
      // Centred and then moved right and down by the margin: at 800x600 that is 5 pixels past the
      // middle.
      EXPECT_EQ(picture.x(), (form.bScrKbd->width() - picture.width()) / 2 + c.pictureMargin);
      EXPECT_EQ(picture.y(), (form.bScrKbd->height() - picture.height()) / 2 + c.pictureMargin);
    }
    EXPECT_TRUE(form.bScrKbd->rect().contains(picture));
    // The halves are taken separately, which matters for odd sizes: a panel of 100 and a label of
    // 51 give 50 - 25 = 25, while (100 - 51) / 2 would give 24.
    EXPECT_EQ(form.lProizv->x(), form.btProizv->width() / 2 - form.lProizv->width() / 2);
    EXPECT_EQ(form.lProizv->y(), form.btProizv->height() / 2 - form.lProizv->height() / 2);
    EXPECT_TRUE(form.Timer1->isActive());
    // Called through the global view pointer, the way the station reaches the form; hiding also
    // stops the timer.
    CashierScreenView->HideCashierScreen();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Timer1->isActive());
  }
}

TEST_F(CashierFormTest, TheFormIsTheViewsWhileItLivesAndTheBankDialogFindsItsFonts) {
  {
    TCashierForm& form = Form();
    EXPECT_EQ(CashierForm, &form);
    // Each view is a base of the form, and a base may sit at another address inside the object, so
    // the pointers are compared after conversion.
    EXPECT_EQ(CashierView, static_cast<TCashierView*>(&form));
    EXPECT_EQ(TapeListView, static_cast<TTapeListView*>(&form));
    EXPECT_EQ(CashierScreenView, static_cast<TCashierScreenView*>(&form));
    bool found = false;
    // The bank dialog's lookup goes by these object names, so renaming the form, memMoney or
    // ListBox1 would lose it the fonts.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("CashierForm")) {
        found = true;
        EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("memMoney")), form.memMoney);
        EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("ListBox1")), form.ListBox1);
      }
    EXPECT_TRUE(found);
  }
  // Destroying the form clears all four global pointers, so code that tests them for null sees
  // that no screen exists.
  form_.reset();
  EXPECT_EQ(CashierForm, nullptr);
  EXPECT_EQ(CashierView, nullptr);
  EXPECT_EQ(TapeListView, nullptr);
  EXPECT_EQ(CashierScreenView, nullptr);
}

// A word becomes a name only if a space follows it, up to seven of them; what is left goes to the
// rest unsplit. So "A B C" gives the names A and B and the rest "C", and the nine-word legend
// leaves "F9 Home".
TEST_F(CashierFormTest, KeyLegendSplitsIntoSevenNamesAndTheRest) {
  const struct {
    std::string legend;
    std::array<std::string, 7> names;
    std::string rest;
  } cases[] = {
      {"F2 F3 Esc Del Enter F5 F6 F9 Home", {"F2", "F3", "Esc", "Del", "Enter", "F5", "F6"}, "F9 Home"},
      {"A B C", {"A", "B", "", "", "", "", ""}, "C"},
      {"", {"", "", "", "", "", "", ""}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    std::array<std::string, 7> names;
    std::string rest;
    TCashierForm::SplitKeyLegend(c.legend, names, rest);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(rest, c.rest);
  }
}

TEST_F(CashierFormTest, KeyNamesWithoutATouchScreenPanelsWithOne) {
  // Legend words are taken by position: quantity, payment, escape, delete, enter, information,
  // free discount, and the rest for paying by bank. The fifth, "Enter", appears on none of the
  // memos.
  AddProbe("flags=0x20\nlegend=F2 F3 Esc Del Enter F5 F6 F9 Home\n");
  TCashierForm& form = Form();
  form.ShowCashierScreen("");
  for (TTouchPanel* p : Panels(form)) EXPECT_FALSE(p->isVisible()) << p->objectName().toStdString();
  for (QTextEdit* m : Memos(form)) EXPECT_TRUE(m->isVisible()) << m->objectName().toStdString();
  const struct {
    QTextEdit* memo;
    const char* text;
  } memos[] = {
      {form.memEsc, "Выход\nEsc"},      {form.memQuant, "Кол-во\nF2"},     {form.memMoney, "Оплата\nF3"},
      {form.memDel, "Удалить\nDel"},    {form.memInfo, "Информация\nF5"},
      {form.memProizv, "Произвольная\ncкидка\nF6"}, {form.memKbd, "Оплата по\nбанку\nF9 Home"},
  };
  for (const auto& m : memos)
    EXPECT_EQ(m.memo->toPlainText(), U(m.text)) << m.memo->objectName().toStdString();
  // The second word's first letter is the Latin c.
  EXPECT_EQ(form.memProizv->toPlainText().split(QLatin1Char('\n'))[1].at(0), QLatin1Char('c'));
  EXPECT_EQ(form.KeyNameRest, "F9 Home");

  // Focus: on the tape, whose keys move its selection; a memo hands it on.
  EXPECT_EQ(form.focusWidget(), form.ListBox1);
  form.activateWindow();
  // Activation comes from the window system some time after the request, so the focus checks wait
  // for it, two seconds at most.
  ASSERT_TRUE(SpinUntil([&] { return form.isActiveWindow(); }, 2000));
  // A memo that takes the focus must pass it back, otherwise the arrow keys would stop moving the
  // tape's selection.
  form.memMoney->setFocus();
  EXPECT_EQ(form.focusWidget(), form.ListBox1);
  for (int i = 0; i < 3; ++i) form.AppendLine(std::to_string(i));
  form.SetSelection(0);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(form.ListBox1, &down);
  EXPECT_EQ(form.Selection(), 1);
  form.HideCashierScreen();

  // The form is not rebuilt: showing it again is enough for it to find the new driver and change
  // from memos to panels.
  AddTouchScreen("");
  form.ShowCashierScreen("");
  for (TTouchPanel* p : Panels(form)) {
    SCOPED_TRACE(p->objectName().toStdString());
    EXPECT_TRUE(p->isVisible());
    // A click on a panel must not take the focus away from the tape.
    EXPECT_EQ(p->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(p->frameShape(), QFrame::Panel);
    EXPECT_EQ(p->lineWidth(), 2);
    EXPECT_FALSE(p->BevelLowered());
  }
  for (QTextEdit* m : Memos(form)) EXPECT_FALSE(m->isVisible());
  EXPECT_EQ(form.btEsc->Caption(), U("Выход"));
  EXPECT_EQ(form.btDel->Caption(), U("Удалить"));
  EXPECT_EQ(form.btInfo->Caption(), U("Информация"));
  EXPECT_EQ(form.lProizv->text(), U("Произвольная скидка"));
  EXPECT_EQ(form.btProizv->Hint, U("Произвольная скидка"));
  EXPECT_TRUE(form.btQuant->isEnabled());
  EXPECT_FALSE(form.btDel->isEnabled());
  EXPECT_FALSE(form.btMoney->isEnabled());
  // No mode has been applied since the form was shown; the first tick does that.
  EXPECT_EQ(form.ShownMode, -1);
}

// One form goes through the rows in order, and some rows depend on the one before. cmDiscountAuth
// leaves the free discount panel alone, so the last digit stays 1 after cmCheck and 0 after
// cmReady. cmPaymentSum expects exactly what cmSetValue left. Reordering the rows changes the
// expected values.
TEST_F(CashierFormTest, PanelsFollowTheMode) {
  TCashierForm& form = Form();
  form.ShowCashierScreen("");
  // Enabled: bScrKbd btQuant btDel btMoney btInfo btProizv, as 0/1 text.
  const struct {
    std::int32_t mode;
    bool nothingPaid;
    const char* enabled;
    const char *quant, *money, *esc, *memEsc;
  } cases[] = {
      {cmCheck, true, "111111", "Кол-во", "Оплата", "Выход", "Выход"},
      {cmDiscountAuth, true, "100001", "Кол-во", "Оплата", "Отмена", "Отмена"},  // free discount kept on
      {cmReady, true, "110000", "Кол-во", "Оплата", "Выход", "Выход"},
      {cmDiscountAuth, true, "100000", "Кол-во", "Оплата", "Отмена", "Отмена"},  // and kept off
      {cmItem, true, "111000", "Кол-во", "Оплата", "Отмена", "Отмена"},
      {cmPayment, true, "110001", "Без сдачи", "Оплата", "Отмена", "Отмена"},
      {cmPayment, false, "100001", "", "Оплата", "Отмена", "Отмена"},  // after a part payment, same mode
      {cmPayment, true, "110001", "Без сдачи", "Оплата", "Отмена", "Отмена"},
      {cmSeniorAuth, true, "100000", "Кол-во", "Оплата", "Отмена", "Отмена"},
      {cmNotice, true, "111100", "Кол-во", "Оплата", "Отмена", "Отмена"},
      {cmConfirmCheck, true, "000100", "Кол-во", "Заверш.", "Отмена", "Отмена"},
      {cmFreeDiscountSum, true, "100000", "Кол-во", "Заверш.", "Отмена", "Отмена"},
      {cmSetValue, true, "000100", "Кол-во", "Устан.", "Отмена", "Отмена"},
      {cmPaymentSum, true, "000100", "Кол-во", "Устан.", "Отмена", "Отмена"},  // not in the table
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.nothingPaid ? "" : " paid"));
    // In cmPayment the tick must notice this as well as the mode: the three payment rows in a row
    // differ only here, yet the quantity panel turns blank and disabled and then comes back.
    g_nothingPaid = c.nothingPaid;
    SetMode(c.mode);
    form.Timer1Timer();
    EXPECT_EQ(form.ShownMode, c.mode);
    std::string enabled;
    for (TTouchPanel* p : {form.bScrKbd, form.btQuant, form.btDel, form.btMoney, form.btInfo, form.btProizv})
      enabled += p->isEnabled() ? '1' : '0';
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(form.btQuant->Caption(), U(c.quant));
    EXPECT_EQ(form.btMoney->Caption(), U(c.money));
    EXPECT_EQ(form.btEsc->Caption(), U(c.esc));
    // The memo's first line is the action's name; a key name, if there is one, follows on the next
    // line.
    EXPECT_EQ(form.memEsc->toPlainText().split(QLatin1Char('\n'))[0], U(c.memEsc));
  }
  // The senior authorization also puts "Оплата" back on the payment key's name.
  form.memMoney->setPlainText(U("x\nF3"));
  // The table ended in cmPaymentSum, so this is a change of mode and the tick does set the texts.
  SetMode(cmSeniorAuth);
  form.Timer1Timer();
  EXPECT_EQ(form.memMoney->toPlainText(), U("Оплата\nF3"));
  // The panels are set only when the mode changes.
  form.btEsc->SetCaption(U("?"));
  // The mode is still cmSeniorAuth, so the caption put in by hand survives the tick.
  form.Timer1Timer();
  EXPECT_EQ(form.btEsc->Caption(), U("?"));
}

TEST_F(CashierFormTest, EveryClickSendsItsCommandThroughTheCommandWindow) {
  Dispatch();
  // Added before the form is shown, so that the panels are there to be clicked.
  TProbeDriver& touch = AddTouchScreen("2");
  TCashierForm& form = ShownIn(cmCheck);
  // The clicked widget may be a picture or label lying on a panel; it must act as the panel itself
  // does. An empty list in sent means the click sends nothing.
  struct TCase {
    std::int32_t mode;
    QWidget* clicked;
    std::string typed;
    std::vector<TCommand> sent;
  };
  const TCase cases[] = {
      {cmCheck, form.btQuant, "2", {{pcQuantity, "2"}}},
      {cmCheck, form.btQuant, "", {}},
      {cmCheck, form.btMoney, "", {{pcPayment, ""}}},
      {cmCheck, form.bScrKbd, "4607001", {{pcEnter, "4607001"}}},
      {cmCheck, form.Image1, "4607001", {{pcEnter, "4607001"}}},
      {cmCheck, form.bScrKbd, "", {}},
      {cmCheck, form.btProizv, "", {{pcFreeDiscount, ""}}},
      {cmCheck, form.lProizv, "", {{pcFreeDiscount, ""}}},
      {cmCheck, form.btInfo, "", {{pcInfo, ""}}},
      {cmCheck, form.btDel, "", {{pcDelete, ""}}},
      {cmCheck, form.btEsc, "", {{pcEscape, ""}}},
      {cmConfirmCheck, form.btMoney, "", {{pcEnter, ""}}},
      {cmPayment, form.btQuant, "5", {{pcEnter, ""}}},  // nothing paid: pay exactly
      {cmReady, form.btDel, "", {}},                    // disabled
      {cmReady, form.btMoney, "", {}},
      {cmConfirmCheck, form.bScrKbd, "1", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.clicked->objectName().toStdString()
                                    << " '" << c.typed << "'");
    // Changes the text the screen keyboard will return. With nothing typed, the quantity and
    // keyboard panels send no command; in cmPayment the quantity panel sends pcEnter without the
    // typed "5".
    touch.Configure("name=" POS_TOUCH_SCREEN_NAME "\nkbd_text=" + c.typed + "\n");
    SetMode(c.mode);
    form.Timer1Timer();
    // Cleared after the tick, so that only the click's own commands are compared.
    g_commands.clear();
    Click(c.clicked);
    EXPECT_EQ(g_commands, c.sent);
  }
  // The bevel is lowered while the panel is held down (the picture's as well).
  for (QWidget* pressed : {static_cast<QWidget*>(form.btEsc), static_cast<QWidget*>(form.Image1)}) {
    // The picture lies on bScrKbd, so pressing it has to lower that panel's bevel.
    TTouchPanel* panel = pressed == form.Image1 ? form.bScrKbd : form.btEsc;
    SetMode(cmCheck);
    form.Timer1Timer();
    Press(pressed, QEvent::MouseButtonPress);
    EXPECT_TRUE(panel->BevelLowered());
    Press(pressed, QEvent::MouseButtonRelease);
    EXPECT_FALSE(panel->BevelLowered());
  }
}

TEST_F(CashierFormTest, TheScreenKeyboardIsMaskedInTheLoginAndAuthorizationModes) {
  Dispatch();
  TProbeDriver& touch = AddTouchScreen("1234");
  TCashierForm& form = ShownIn(cmCheck);
  // The input is masked if either the mode the panels were set for or the current one is a login
  // or authorization mode. Only a pair with neither, such as cmItem twice, shows the text in
  // clear, so a password stays hidden in the gap between a mode change and the next tick.
  const struct {
    std::int32_t shown, current;
    int masked;
  } cases[] = {
      {cmCheck, cmCheck, 0},          {cmItem, cmItem, 0},
      {cmLogin, cmLogin, 1},          {cmSeniorAuth, cmSeniorAuth, 1},
      {cmDiscountAuth, cmDiscountAuth, 1},
      {cmCheck, cmDiscountAuth, 1},   // the mode is already pushed, the panels not yet set
      {cmDiscountAuth, cmCheck, 1},   // the mode left, the panels not yet set
      {cmCheck, cmSeniorAuth, 1},     {cmCheck, cmLogin, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shown << " " << c.current);
    SetMode(c.shown);
    form.Timer1Timer();
    // Without a tick after it, this leaves the panels set for c.shown while the station is already
    // in c.current.
    SetMode(c.current);
    touch.ClearLog();
    g_commands.clear();
    // The handler is called directly, so the case does not depend on the panel being enabled in
    // that mode.
    form.bScrKbdClick();
    std::string asked;
    // Picks the driver's log line about the keyboard by its prefix; if there were several, the
    // last would count.
    for (const std::string& line : touch.Log())
      if (line.rfind("kbd ", 0) == 0) asked = line;
    // The prompt goes by the current mode alone, unlike the mask, which looks at both.
    EXPECT_NE(
        asked.find(" masked=" + std::to_string(c.masked) + " prompt=" + ScreenKeyboardPrompt(c.current)),
        std::string::npos)
        << asked;
    // Masking affects only the display: the command still carries the typed digits.
    const std::vector<TCommand> sent = {{pcEnter, "1234"}};
    EXPECT_EQ(g_commands, sent);
  }
  // The quantity asks in clear with its own prompt.
  SetMode(cmCheck);
  form.Timer1Timer();
  touch.ClearLog();
  // This handler gives its own prompt instead of the one ScreenKeyboardPrompt returns for the
  // mode.
  form.btQuantClick();
  bool asked = false;
  for (const std::string& line : touch.Log())
    if (line.rfind("kbd ", 0) == 0)
      asked = line.find(" masked=0 prompt=" + Cp("ВВЕДИТЕ КОЛИЧЕСТВО ТОВАРА")) != std::string::npos;
  EXPECT_TRUE(asked);
}

// The clock must be looked at on every tick, not just when the mode changes. Otherwise the 80
// ticks of 0.1 second spent in cmCheck would show up at the switch to cmItem as one leap of eight
// seconds and be logged.
TEST_F(CashierFormTest, SecondsInOneModeWriteNoClockJump) {
  TTempFolder logs;
  SetClockLogPath(logs.Path());
  ClockTimeOfDayHook = &TestTime;
  g_time = 0.5;
  TCashierForm& form = ShownIn(cmCheck);
  for (int i = 0; i < 80; ++i) {  // eight seconds in the check mode
    // Moves the clock by just the step expected between two ticks, so no single step looks like a
    // jump.
    g_time += kTick;
    form.Timer1Timer();
  }
  SetMode(cmItem);
  g_time += kTick;
  form.Timer1Timer();
  EXPECT_FALSE(logs.Exists("timex.dat"));
  // A real jump is still seen.
  g_time += 10 * 10 * kTick;
  // The clock has moved 100 ticks, ten seconds, since the last call, which gives exactly one
  // record.
  form.Timer1Timer();
  EXPECT_EQ(logs.Read("timex.dat").size(), sizeof(TClockJumpRecord));
  // The log folder goes at the end of this test while the form lives on until the fixture is torn
  // down, so the timer is stopped and the path cleared first.
  form.HideCashierScreen();
  ClockLogPath.clear();
}

TEST_F(CashierFormTest, TheTapeIgnoresIndexesOutsideTheList) {
  TCashierForm& form = Form();
  form.AppendLine(Cp("Чек № 000001"));
  form.AppendLine("b");
  form.InsertLine(1, "a");
  // With three lines in the list, 3 is the place after the last one and is accepted.
  form.InsertLine(3, "c");  // at the end
  // The list has four lines by now. Index 4 is not tried, because for InsertLine it would be a
  // valid place at the end.
  for (int index : {-1, 5, 100}) {
    form.InsertLine(index, "x");
    form.SetLine(index, "x");
    form.DeleteLine(index);
    form.SetTopLine(index);
    form.SetSelection(index);
  }
  form.SetSelection(-2);
  ASSERT_EQ(form.LineCount(), 4);
  QStringList lines;
  for (int i = 0; i < form.LineCount(); ++i) lines << form.ListBox1->item(i)->text();
  EXPECT_EQ(lines, QStringList({U("Чек № 000001"), U("a"), U("b"), U("c")}));
  EXPECT_EQ(form.Selection(), -1);
  // Row 3 is changed and then moves up to row 2 when the first line is deleted.
  form.SetLine(3, "d");
  form.DeleteLine(0);
  EXPECT_EQ(form.ListBox1->item(2)->text(), U("d"));
  form.SetSelection(1);
  EXPECT_EQ(form.Selection(), 1);
  // Unlike the other indexes outside the list, -1 has a meaning here: it removes the selection.
  form.SetSelection(-1);
  EXPECT_EQ(form.Selection(), -1);
  EXPECT_TRUE(form.ListBox1->selectedItems().isEmpty());
  form.ClearLines();
  EXPECT_EQ(form.LineCount(), 0);
}

TEST_F(CashierFormTest, TheTapeTellsTheLinesItShowsAndScrollsToATopLine) {
  for (TScreenSize screen : {TScreenSize{640, 480}, TScreenSize{1024, 768}}) {
    SCOPED_TRACE(screen.Width);
    g_screen = screen;
    form_.reset();
    TCashierForm& form = ShownIn(cmCheck);
    // Lets the layout settle, so that the viewport has its final height before lines are counted.
    RunEventLoopOnce();
    for (int i = 0; i < 40; ++i) form.AppendLine(std::to_string(i));
    const int shown = form.ShownLines();
    // These bounds keep the checks below meaningful: of 40 lines, at least ten must be out of
    // view, or there would be little to scroll.
    ASSERT_GT(shown, 5);
    ASSERT_LT(shown, 31);
    form.SetTopLine(40 - shown);
    form.RepaintNow();
    EXPECT_EQ(form.TopLine(), 40 - shown);
    // Every shown line is whole, and one more would not be.
    const int viewport = form.ListBox1->viewport()->height();
    EXPECT_LE(form.ListBox1->visualItemRect(form.ListBox1->item(39)).bottom(), viewport);
    // Assumes lines of equal height: one line more than ShownLines reports would need more than
    // the viewport has.
    EXPECT_GT(form.ListBox1->visualItemRect(form.ListBox1->item(39)).height() * (shown + 1), viewport);
    form.SetTopLine(39);  // as far as the list goes
    EXPECT_EQ(form.TopLine(), 40 - shown);
    form.SetTopLine(0);
    EXPECT_EQ(form.TopLine(), 0);
  }
}

TEST_F(CashierFormTest, LabelsShowTheDocumentsTexts) {
  TCashierForm& form = Form();
  // Texts set through the view before the form is first shown must already be in the labels.
  CashierView->SetLabelText(TCashierLabel::Label6, Cp("Иванова Мария"));
  CashierView->SetLabelText(TCashierLabel::Label15, "  500.00");
  CashierView->SetLabelText(TCashierLabel::Label7, Cp("система готова к работе..."));
  EXPECT_EQ(form.Label6->text(), U("Иванова Мария"));
  // The leading spaces are part of the text and must not be trimmed.
  EXPECT_EQ(form.Label15->text(), U("  500.00"));
  EXPECT_EQ(form.Label7->text(), U("система готова к работе..."));
  form.ShowCashierScreen("");
  CashierView->SetPanelVisible(TCashierPanel::Panel6, false);
  EXPECT_FALSE(form.Panel6->isVisible());
  EXPECT_TRUE(form.Label15->isVisible());
  // A label hidden on its own stays hidden when Panel6 is shown again, and it keeps its text.
  CashierView->SetLabelVisible(TCashierLabel::Label9, false);
  CashierView->SetPanelVisible(TCashierPanel::Panel6, true);
  EXPECT_TRUE(form.Panel6->isVisible());
  EXPECT_FALSE(form.Label9->isVisible());
  EXPECT_EQ(form.Label9->text(), U("х"));  // Cyrillic
}

}  // namespace
