/*
 * Exercises the system administrator dialog by working its controls and then reading the settings,
 * the users and the messages. ShowSysAdminForm blocks in a modal loop, so a test hands Show a
 * script that a zero timer runs inside that loop, and the script must close the form itself or the
 * test would never go on. Button14 stores the fields and Button15 leaves without storing them. Key
 * and focus events are mostly sent directly to the widgets, which tests the filters without a
 * shown window. SetUp rebuilds the settings, managers and dialogs in a temporary program folder
 * for each test.
 */
#include "screens/sys_admin_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <memory>

#include "control/pos_window.h"
#include "platform/text.h"
#include "screens/notify_box.h"
#include "screens/password_dlg.h"
#include "sessions/session_manager.h"
#include "station/config_manager.h"
#include "station/firm_settings.h"
#include "station/notice.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/user_manager.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Runs f once the next modal loop runs.
void WhenModal(std::function<void()> f) { QTimer::singleShot(0, qApp, std::move(f)); }

// Sends a press and a release for each character, since the limit fields filter on the press and
// cap on the release. The key code is 0, so the fields have only the text to go by.
void Type(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}
// For keys where the code matters, such as Tab or Delete. An empty text stands for a key without a
// character, and autoRepeat marks both events as coming from a key held down.
void Key(QWidget* w, int key, const QString& text = {}, bool autoRepeat = false) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text, autoRepeat);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text, autoRepeat);
  QApplication::sendEvent(w, &release);
}

bool AccepterOnly(std::uint8_t, const char*, std::int32_t) {
  CommandDone = 1;
  return true;
}

class SysAdminFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A terminate request made outside a loop (an earlier test's) leaves
    // the application quitting, and every modal loop would end at once: a
    // run of the application's loop clears that.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // The settings are globals that earlier tests change, so they go back to the defaults before
    // the config manager and the form are made.
    StationSettings = DefaultStationSettings();
    FirmSettings = DefaultFirmSettings();
    ConfigManager = new TConfigManager(scope_.Folder().Path());
    UserManager = new TUserManager(scope_.Folder().Path());
    CreatePasswordDlg();
    form_ = std::make_unique<TSysAdminForm>();
    // Messages from the setup are dropped, so a test can compare the whole list with what it
    // caused itself.
    messages_.Clear();
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp, so the form never outlives the password dialog or
    // the managers.
    form_.reset();
    FreePasswordDlg();
    delete UserManager;
    UserManager = nullptr;
    delete ConfigManager;
    ConfigManager = nullptr;
  }
  // Shows the form; script runs inside its modal loop.
  void Show(std::function<void()> script) {
    // Queued before the form is shown, because the next call returns only once the form is closed.
    // For the same reason a script may capture the test's locals by reference.
    WhenModal(std::move(script));
    form_->ShowSysAdminForm();
  }

  TProgramFolderScope scope_;
  TMessageRecorder messages_;
  std::unique_ptr<TSysAdminForm> form_;
};

TEST_F(SysAdminFormTest, TheFormIsAFramelessDialogAtTheTopLeftWithItsPagesInOrder) {
  TSysAdminForm& f = *form_;
  EXPECT_EQ(f.windowTitle(), U("Администратор системы"));
  EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  // The form fills the screen only at 800 x 600 and 1024 x 768; elsewhere it is 640 x 480.
  const QSize expected = screen == QSize(800, 600) || screen == QSize(1024, 768) ? screen : QSize(640, 480);
  EXPECT_EQ(f.geometry(), QRect(QPoint(0, 0), expected));
  QStringList outer, inner;
  for (int i = 0; i < f.PageControl1->count(); ++i) outer << f.PageControl1->tabText(i);
  for (int i = 0; i < f.PageControl2->count(); ++i) inner << f.PageControl2->tabText(i);
  EXPECT_EQ(outer, (QStringList{U("Отчеты"), U("Конфигурация"), U("Пароли"), U("О программе")}));
  EXPECT_EQ(inner, (QStringList{U("Кассир"), U("Система"), U("Реквизиты"), U("Ограничения"), U("Штрих-коды")}));
  EXPECT_EQ(f.PageControl2->currentIndex(), 1);
  // The tabs and the stack of pages are separate widgets, so both indexes are checked to show that
  // they move together.
  EXPECT_EQ(f.PageStack2->currentIndex(), 1);
  // In a QDialog, Enter in a field presses the default button; with none marked so, Enter cannot
  // close the form by accident.
  for (QPushButton* b : f.findChildren<QPushButton*>()) EXPECT_FALSE(b->autoDefault() || b->isDefault()) << b->text().toStdString();
  // Index 0 is "нет" and index 99 is "99", so the index of an item is also its number.
  EXPECT_EQ(f.PrefixBoxes[0]->count(), 100);
  EXPECT_EQ(f.PrefixBoxes[0]->itemText(0), U("нет"));
  EXPECT_EQ(f.PrefixBoxes[0]->itemText(99), U("99"));
  // The controls scale with the form from the 632 x 446 layout.
  f.show();
  f.resize(1024, 768);
  QApplication::processEvents();
  EXPECT_EQ(f.PageControl1->width(), 1024);
  // right() is one less than left + width, hence the + 1. The edge at 624 of 632 moves to 624 *
  // 1024 / 632 = 1011.04, rounded to 1011.
  EXPECT_EQ(f.Button15->geometry().right() + 1, qRound(624 * 1024 / 632.0));
  EXPECT_GT(f.Button15->font().pointSizeF(), 8.5);
  f.hide();
}

TEST_F(SysAdminFormTest, OkWritesTheFieldsBackAndCancelDoesNot) {
  Show([&] {
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(form_->PageControl1->currentWidget(), form_->TabConfig);
    // The field shows the stored amount divided by 100: 420000009900 appears as 4200000099.
    EXPECT_EQ(form_->LimitEdits[lfMaxPayment]->text(), U("4200000099"));
    form_->lFirmName->setText(U("Фирма"));
    // Setting the text of the inner line edit leaves 99 standing without a focus change, so it is
    // OK itself that has to bring it down to 70.
    form_->SpinEdit2->findChild<QLineEdit*>()->setText(U("99"));
    form_->Button14->click();
  });
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(GetPadded(FirmSettings.FirmName, 40), Cp("Фирма"));
  EXPECT_EQ(StationSettings.MaxPositions, 70);
  // 4200000099 times 100 gives the default back in full. The value does not fit 32 bits, and it is
  // not cut to the field's typing cap either.
  EXPECT_EQ(FirmSettings.MaxPayment, 420000009900);
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{});

  Show([&] {
    form_->lFirmName->setText(U("Другая"));
    form_->Button15->click();
  });
  EXPECT_EQ(GetPadded(FirmSettings.FirmName, 40), Cp("Фирма"));
}

TEST_F(SysAdminFormTest, EscDoesNotCloseAndEnterInAFieldPressesNoButton) {
  int rounds = 0;
  Show([&] {
    Key(form_.get(), Qt::Key_Escape, QString(QChar(27)));
    form_->LimitEdits[0]->setFocus();
    Key(form_->LimitEdits[0], Qt::Key_Return, U("\r"));
    Key(form_->lFirmName, Qt::Key_Return, U("\r"));
    // Counts 1 only if the form is still shown after Esc and both Enters. Had one of them closed
    // it, rounds would stay 0.
    rounds += form_->isVisible();
    form_->Button15->click();
  });
  EXPECT_EQ(rounds, 1);
}

TEST_F(SysAdminFormTest, LimitFieldsFilterKeysAndCapOnRealReleases) {
  QLineEdit* price = form_->LimitEdits[lfMinPrice];
  QLineEdit* sum = form_->LimitEdits[lfMinLineSum];
  price->clear();
  Type(price, U("12a,-Ж3"));
  // The letters, the comma and the minus are refused on the press; only 1, 2 and 3 get in.
  EXPECT_EQ(price->text(), U("123"));
  price->setText(U("99999999"));
  price->setCursorPosition(8);
  Type(price, U("9"));
  // The ninth digit gets in, making 999999999, and the release brings it back to the field's cap
  // of 99999999.
  EXPECT_EQ(price->text(), U("99999999"));
  sum->setText(U("99999999"));
  sum->setCursorPosition(8);
  Type(sum, U("9"));
  // The line sum has a higher cap, so the same nine digits stay here.
  EXPECT_EQ(sum->text(), U("999999999"));
  // "." passes the filter and the release caps the text.
  price->setText(U("12"));
  price->setCursorPosition(2);
  Type(price, U("."));
  // "12." is not a whole number, and such text is replaced by the cap just as a value that is too
  // large.
  EXPECT_EQ(price->text(), U("99999999"));
  // An auto-repeated release does not cap; Delete (no character) still works.
  price->setText(U("5"));
  price->setCursorPosition(0);
  Key(price, Qt::Key_Delete);
  EXPECT_EQ(price->text(), U("99999999"));  // the release of Delete caps the empty field
  price->setText(U("5"));
  price->setCursorPosition(0);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(price, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(price, &release);
  // The held Delete empties the field, but its release is marked as a repeat and is skipped, so
  // the field stays empty.
  EXPECT_EQ(price->text(), U(""));
  // Fifteen characters at most are typed; a value shown from the settings is not cut.
  price->setText(U(""));
  form_->LimitEdits[lfMaxPayment]->setText(U("1234567890123456789"));
  // A QLineEdit maximum length would cut text set by the program too, so the limit of fifteen has
  // to sit in the handling of typed keys.
  EXPECT_EQ(form_->LimitEdits[lfMaxPayment]->text().size(), 19);
  QLineEdit* pay = form_->LimitEdits[lfMinPayment];
  pay->setText(U("00000000000000"));
  pay->setCursorPosition(14);
  Type(pay, U("12"));
  // Fourteen zeros and "1" make fifteen characters, and "2" is refused. The number is 1, below the
  // cap, so the release leaves the text with its zeros.
  EXPECT_EQ(pay->text(), U("000000000000001"));
}

TEST_F(SysAdminFormTest, AValueNobodyTypedInIsNotCappedByAReleaseThatDidNotChangeIt) {
  QLineEdit* minPay = form_->LimitEdits[lfMinPayment];
  QLineEdit* maxPay = form_->LimitEdits[lfMaxPayment];
  Show([&] {
    // Checks that stop early still close the form.
    [&] {
    form_->PageControl2->setCurrentIndex(3);
    // QApplication::focusWidget() is null while no window of the program is active.
    form_->activateWindow();
    QApplication::processEvents();
    minPay->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), minPay);
    // Tab moves on: it goes down in one field and comes up in the next.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, U("\t"));
    QApplication::sendEvent(minPay, &tab);
    // The press has moved the focus, so the release that follows belongs to the next field, where
    // no key went down.
    ASSERT_EQ(QApplication::focusWidget(), maxPay);
    QKeyEvent tabUp(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, U("\t"));
    QApplication::sendEvent(maxPay, &tabUp);
    // 4200000099 is above the cap of 4200000000, so capping on every release would lower a stored
    // limit just because somebody tabbed through the field.
    EXPECT_EQ(maxPay->text(), U("4200000099"));
    // Arrows, and a letter the filter drops, change nothing either.
    Key(maxPay, Qt::Key_Left);
    Key(maxPay, Qt::Key_End);
    Key(maxPay, Qt::Key_A, U("a"));
    EXPECT_EQ(maxPay->text(), U("4200000099"));
    // A digit typed in caps it.
    Key(maxPay, Qt::Key_1, U("1"));
    // The digit makes 42000000991, and as the text has now changed, the release cuts it to
    // 4200000000.
    EXPECT_EQ(maxPay->text(), U("4200000000"));
    }();
    // Set without a key event, so no release caps it, and OK must store it as 4200000099 * 100.
    maxPay->setText(U("4200000099"));
    form_->Button14->click();
  });
  EXPECT_EQ(FirmSettings.MaxPayment, 420000009900);
}

TEST_F(SysAdminFormTest, TextFieldsKeepTheirTypedLengths) {
  struct Case {
    QLineEdit* Edit;
    int Length;
  } cases[] = {{form_->lFirmName, 40}, {form_->lFirmAdr, 60}, {form_->logoFirm, 80}, {form_->Edit4, 259},
               {form_->Edit1, 39},     {form_->Edit2, 43}};
  // A disabled widget ignores key events, and these two fields are disabled until a user is being
  // edited.
  form_->Edit1->setEnabled(true);
  form_->Edit2->setEnabled(true);
  for (const Case& c : cases) {
    c.Edit->clear();
    // Three characters more than allowed are typed, so a field that stops too late shows up as
    // well as one that stops too early.
    Type(c.Edit, QString(c.Length + 3, QLatin1Char('a')));
    EXPECT_EQ(c.Edit->text().size(), c.Length);
  }
  // The address shows all 80 characters of its field.
  form_->lFirmAdr->setText(QString(80, QLatin1Char('b')));
  // Typing stops at 60 here, but the limit does not touch text that is set, so a longer stored
  // address is shown whole.
  EXPECT_EQ(form_->lFirmAdr->text().size(), 80);
}

TEST_F(SysAdminFormTest, ThePasswordFieldTakesSmallLettersAndDigits) {
  form_->Edit2->setEnabled(true);
  form_->Edit2->clear();
  Type(form_->Edit2, U("AbЖ1.-z"));
  // The capital A is made small, the Cyrillic letter and the minus are dropped, and the dot passes
  // along with the digit.
  EXPECT_EQ(form_->Edit2->text(), U("ab1.z"));
  EXPECT_EQ(form_->Edit2->echoMode(), QLineEdit::Password);
}

TEST_F(SysAdminFormTest, EnteringAFieldMakesItTheScreenKeyboardsTargetAndOkIsBoldWhileFocused) {
  struct Case {
    QLineEdit* Edit;
    TAdminField Field;
  } cases[] = {{form_->Edit4, afMailFolder},   {form_->Edit5, afReportFolder},  {form_->Edit3, afCopyFolder},
               {form_->lFirmName, afFirmName}, {form_->lFirmAdr, afFirmAddress}, {form_->logoFirm, afLogoPath},
               {form_->LimitEdits[0], afMinQuantity}, {form_->LimitEdits[7], afMaxPayment},
               {form_->Edit1, afUserName},     {form_->Edit2, afPassword}};
  for (const Case& c : cases) {
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    // The focus event is sent by hand, so the form need not be shown or active.
    QApplication::sendEvent(c.Edit, &in);
    // LastEdit remembers the field entered last, and FieldEdit and SetFieldText lead from that
    // value back to the widget. The three must agree, or the text of the screen keyboard would
    // land in another field.
    EXPECT_EQ(form_->Control->LastEdit(), c.Field);
    EXPECT_EQ(form_->FieldEdit(c.Field), c.Edit);
    form_->SetFieldText(c.Field, Cp("Текст"));
    EXPECT_EQ(c.Edit->text(), U("Текст"));
  }
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason), out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(form_->Button14, &in);
  EXPECT_TRUE(form_->Button14->font().bold());
  QApplication::sendEvent(form_->Button14, &out);
  EXPECT_FALSE(form_->Button14->font().bold());
}

TEST_F(SysAdminFormTest, SpinFieldsClampWhenLeft) {
  // SpinEdit2 runs from 1 to 70 and SpinEdit1 from 1 to 12. A number outside goes to the nearer
  // end, as 99 to 70 and 0 to 1, while empty or unreadable text becomes 1.
  struct Case {
    QSpinBox* Spin;
    const char* Text;
    int Value;
  } cases[] = {{form_->SpinEdit2, "99", 70}, {form_->SpinEdit2, "x", 1}, {form_->SpinEdit2, "0", 1},
               {form_->SpinEdit1, "13", 12}, {form_->SpinEdit1, "", 1},  {form_->SpinEdit1, "7", 7}};
  for (const Case& c : cases) {
    // Starting from 5, which no row expects, shows that the result comes from the text and is not
    // the value from before.
    c.Spin->setValue(5);
    c.Spin->findChild<QLineEdit*>()->setText(U(c.Text));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(c.Spin, &out);
    EXPECT_EQ(c.Spin->value(), c.Value) << c.Text;
  }
}

TEST_F(SysAdminFormTest, TheInnerPageChangeIsRefusedOnEveryPathWhileAMinimumIsAboveItsMaximum) {
  // A minimum of 10 above a maximum of 9 has to hold the page, whether the change comes from code,
  // from the keyboard or from the wheel.
  form_->LimitEdits[lfMinQuantity]->setText(U("10"));
  form_->LimitEdits[lfMaxQuantity]->setText(U("9"));
  form_->PageControl2->setCurrentIndex(3);
  EXPECT_EQ(form_->PageControl2->currentIndex(), 1);
  Key(form_->PageControl2, Qt::Key_Right);
  EXPECT_EQ(form_->PageControl2->currentIndex(), 1);
  // A delta of -120 is one notch down, which would take a tab bar to its next tab.
  QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(form_->PageControl2, &wheel);
  EXPECT_EQ(form_->PageControl2->currentIndex(), 1);
  EXPECT_EQ(form_->PageStack2->currentIndex(), 1);
  // Only a lower bound is checked, but each message that came must be the one about the weight.
  EXPECT_GE(messages_.Texts().size(), 2u);
  for (const std::string& m : messages_.Texts()) EXPECT_EQ(m, "Минимальный вес больше максимального!!!");

  // An equal minimum and maximum is allowed, so the same change now goes through and the stack
  // follows the tab.
  form_->LimitEdits[lfMaxQuantity]->setText(U("10"));
  form_->PageControl2->setCurrentIndex(3);
  EXPECT_EQ(form_->PageStack2->currentIndex(), 3);
}

TEST_F(SysAdminFormTest, AUserIsAddedThroughThePasswordDialog) {
  Show([&] {
    form_->PageControl1->setCurrentWidget(form_->TabPasswords);
    EXPECT_TRUE(form_->Button1->isEnabled());
    EXPECT_FALSE(form_->Edit1->isEnabled());
    form_->Button1->click();
    EXPECT_TRUE(form_->Edit1->isEnabled());
    EXPECT_TRUE(form_->RadioButton3->isChecked());
    // isVisibleTo the parent tells whether the box itself is hidden, whatever the state of the
    // pages around it.
    EXPECT_FALSE(form_->FreeDiscount->isVisibleTo(form_->FreeDiscount->parentWidget()));
    form_->RadioButton2->click();
    EXPECT_TRUE(form_->FreeDiscount->isVisibleTo(form_->FreeDiscount->parentWidget()));
    form_->FreeDiscount->setChecked(true);
    form_->Edit1->setText(U("Старшая"));
    form_->Edit2->setText(U("abc"));
    form_->CheckBox4->setChecked(true);
    // A confirmation in capitals does not match.
    WhenModal([] {
      EXPECT_TRUE(PasswordDlg->Password->text().isEmpty());
      EXPECT_EQ(PasswordDlg->Password->echoMode(), QLineEdit::Password);
      PasswordDlg->Password->setText(U("ABC"));
      PasswordDlg->OKBtn->click();
    });
    // This click opens the password dialog and blocks until it closes, so the answer has to be
    // queued before it.
    form_->Button4->click();
    // After a failed confirmation the entry stays open, and the second try goes on with the same
    // name and password.
    EXPECT_TRUE(form_->Button4->isEnabled());
    WhenModal([] {
      PasswordDlg->Password->setText(U("abc"));
      PasswordDlg->OKBtn->click();
    });
    form_->Button4->click();
    EXPECT_FALSE(form_->Button4->isEnabled());
    form_->Button15->click();
  });
  // One message, from the first try; the matching confirmation is accepted silently.
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Введённый пароль не совпадает с подтверждением"});
  // The form was left through Button15, and the user is there all the same: Button4 has already
  // stored it, unlike the fields that wait for OK.
  ASSERT_EQ(UserManager->ConfigUsers().size(), 1u);
  const TUserRecord& u = *UserManager->ConfigUsers()[0];
  EXPECT_EQ(GetField(u.Name), Cp("Старшая"));
  EXPECT_EQ(u.Kind, ukSeniorCashier);
  EXPECT_EQ(u.Rights & kRightFreeDiscount, kRightFreeDiscount);
  EXPECT_EQ(form_->ListBox1->count(), 1);
  // Selecting the user shows it and enables what a POS.dat user allows.
  form_->ListBox1->setCurrentRow(0);
  EXPECT_EQ(form_->Edit1->text(), U("Старшая"));
  EXPECT_TRUE(form_->RadioButton2->isChecked());
  EXPECT_TRUE(form_->Button2->isEnabled());
  EXPECT_TRUE(form_->Button3->isEnabled());
  // Selecting a user only shows it; the name stays locked, although Button2 and Button3 are now
  // enabled.
  EXPECT_FALSE(form_->Edit1->isEnabled());
}

TEST_F(SysAdminFormTest, ClosingUnloadsALoadedSession) {
  const std::string path = scope_.Folder().File("SESSIONS/001001.cur");
  // Writing a placeholder file puts the SESSIONS folder in place before the session file is
  // created in it.
  scope_.Folder().Write("SESSIONS/.keep", "");
  {
    // The manager lives only in this block, so it is gone before the form opens the same file.
    TSessionManager m;
    ASSERT_TRUE(m.CreateSessionFile(path));
    m.Header.DeskNumber = 1;
    m.Header.SessionNumber = 9;
    ASSERT_TRUE(m.WriteHeader());
  }
  std::vector<TFileChoice> asked;
  // Stands in for the file dialog: it keeps each request for the checks below and answers with the
  // prepared file.
  form_->FileChooser = [&](const TFileChoice& c) {
    asked.push_back(c);
    return std::optional<QString>(QString::fromStdString(path));
  };
  Show([&] {
    form_->PageControl1->setCurrentWidget(form_->TabReports);
    form_->Button11->click();
    EXPECT_FALSE(form_->Button11->isEnabled());
    EXPECT_TRUE(form_->Button13->isEnabled());
    EXPECT_EQ(form_->SessionValues[1]->text(), U("9"));
    // Closes the dialog without either button; the session must be unloaded on this path too.
    form_->reject();
  });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].StartFolder.toStdString(), scope_.Folder().File("SESSIONS"));
  EXPECT_TRUE(form_->Button11->isEnabled());
  EXPECT_FALSE(form_->Button12->isEnabled());
  EXPECT_TRUE(form_->SessionValues[1]->text().isEmpty());
  // The buttons and values could be reset while the session stayed loaded, so the session pointer
  // is checked as well.
  EXPECT_EQ(form_->Control->Reports.ReportSession(), nullptr);
}

TEST_F(SysAdminFormTest, TheReportWritersLinesShowInTheMemo) {
  const std::string path = scope_.Folder().File("SESSIONS/002005.cls");
  scope_.Folder().Write("SESSIONS/.keep", "");
  {
    TSessionManager m;
    ASSERT_TRUE(m.CreateSessionFile(path));
    m.Header.DeskNumber = 2;
    m.Header.SessionNumber = 5;
    ASSERT_TRUE(m.WriteHeader());
  }
  PutField(StationSettings.ReportFolder, scope_.Folder().File("reports"));
  // With no copy folder the report is still written, and the second line of the memo tells that
  // there are no copies.
  PutField(StationSettings.CopyFolder, "");
  form_->FileChooser = [&](const TFileChoice&) { return std::optional<QString>(QString::fromStdString(path)); };
  Show([&] {
    form_->PageControl1->setCurrentWidget(form_->TabReports);
    form_->Button11->click();
    form_->Button12->click();
    EXPECT_EQ(form_->Memo2->toPlainText(),
              U("Отчёт успешно создан!\nНе задана папка для копий отчетов - дубликаты не созданы!"));
    EXPECT_TRUE(form_->Button12->isEnabled());
    form_->Button15->click();
  });
  EXPECT_TRUE(form_->Memo2->toPlainText().isEmpty());
  // The outcome goes to the memo alone, without a message to confirm.
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{});
}

TEST_F(SysAdminFormTest, TheNoticeBoxCanBeClickedAboveTheModalForm) {
  // The fixture does not set up notices, so this test installs the box, the handler and the mode
  // itself and takes them down at its end.
  UseNotifyBoxForm();
  ProcessCommandHandler = &AccepterOnly;
  ModeStack = TModeStack{};
  SetMode(cmLogin);
  QWidget* parentWhileShown = nullptr;
  Show([&] {
    ShowNotice(Cp("Выражение 'x' не является числом."));
    auto* box = dynamic_cast<TNotifyBox*>(NotifyBox);
    // Recorded while the notice is up, since the parent is given back when it is hidden.
    parentWhileShown = box->parentWidget();
    HideNotice();
    form_->Button15->click();
  });
  // A window of the modal form is not blocked by it.
  EXPECT_EQ(parentWhileShown, form_.get());
  // Left as a child of the form, the box would be deleted together with it while NotifyBox still
  // pointed there. No box at all passes too.
  EXPECT_EQ(NotifyBox ? dynamic_cast<TNotifyBox*>(NotifyBox)->parentWidget() : nullptr, nullptr);
  FreeNotifyBox();
  NotifyBoxFactory = nullptr;
  DestroyPOSWindow();
  ProcessCommandHandler = nullptr;
}

}  // namespace
