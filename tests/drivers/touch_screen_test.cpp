/*
 * Exercises the touch screen driver's on-screen keyboard from within the call that shows it. That
 * call returns only after the dialog is done, so each test queues a zero-delay timer first; the
 * dialog's event loop fires it, and its callback finds the dialog and presses keys. What the
 * callback saw comes back through a TSeen, and the typed text through the call itself.
 */
#include "drivers/touch_screen/touch_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/text.h"
#include "tests/support/device_fixture.h"
#include "tests/support/probe_driver.h"

namespace {

QDialog* ShownKeyboard() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "ScreenKeyboard" && w->isVisible()) return qobject_cast<QDialog*>(w);
  return nullptr;
}

// A key matches by caption or by object name, and the first match is the only one clicked. A
// missing key fails the test but does not stop the remaining presses.
void Click(QDialog* d, const QString& caption) {
  for (QPushButton* b : d->findChildren<QPushButton*>())
    if (b->text() == caption || b->objectName() == caption) {
      b->click();
      return;
    }
  ADD_FAILURE() << "no key " << caption.toStdString();
}

struct TSeen {
  QString Prompt;
  bool Masked = false;
};

// Presses keys on the dialog once it shows.
void PressWhenShown(TSeen& seen, QStringList keys) {
  // The keys are captured by copy because the parameter is gone when the timer fires; seen is a
  // reference, so the caller's object must outlive the dialog.
  QTimer::singleShot(0, [&seen, keys] {
    QDialog* d = ShownKeyboard();
    if (!d) {
      ADD_FAILURE() << "no screen keyboard";
      return;
    }
    seen.Prompt = d->findChild<QLabel*>("prompt")->text();
    seen.Masked = d->findChild<QLineEdit*>("text")->echoMode() == QLineEdit::Password;
    for (const QString& k : keys) Click(d, k);
  });
}

}  // namespace

using TouchScreenTest = DeviceFixture;

TEST_F(TouchScreenTest, TheScreenKeyboardReturnsWhatWasPressed) {
  ASSERT_NE(manager_->AddDevice(BuiltDriver("touch_screen")), nullptr);
  manager_->OpenAll();
  CommandMode = cmLogin;
  TSeen seen;
  std::string text;
  // The backspace removes the Q, so six presses leave three characters.
  PressWhenShown(seen, {"1", "2", "Ж", "Q", "←", "ok"});
  manager_->ScreenKeyboardInput(true, "", text);
  EXPECT_EQ(text, Cp("12Ж"));
  EXPECT_EQ(seen.Prompt, QString::fromUtf8("ВВЕДИТЕ ПАРОЛЬ"));
  EXPECT_TRUE(seen.Masked);

  PressWhenShown(seen, {"5", "cancel"});
  // The text still holds the first entry here, so the empty result below shows that cancelling
  // clears it.
  manager_->ScreenKeyboardInput(false, Cp("ВВЕДИТЕ НОВОЕ ЗНАЧЕНИЕ"), text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(seen.Prompt, QString::fromUtf8("ВВЕДИТЕ НОВОЕ ЗНАЧЕНИЕ"));
  EXPECT_FALSE(seen.Masked);
}

TEST_F(TouchScreenTest, TheTextIsCutToTheLengthAsked) {
  TSeen seen;
  char buffer[POS_SCREEN_KEYBOARD_BUFFER];
  QTimer::singleShot(0, [] {
    QDialog* d = ShownKeyboard();
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>("text")->setText("123456");
    Click(d, "ok");
  });
  TDevice* touch = manager_->AddDevice(BuiltDriver("touch_screen"));
  ASSERT_NE(touch, nullptr);
  // With a limit of 4, the six characters set in the field come back as the first four.
  const char* typed = touch->ScreenKeyboardProc()(nullptr, buffer, 4, 0, "");
  EXPECT_STREQ(typed, "1234");
}
