// The real message boxes (no sink): their text is plain, the keyboard reaches
// them past the keyboard drivers' hooks, and closing one leaves the loop running.
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <functional>

#include "platform/application.h"
#include "platform/key_hook.h"
#include "platform/text.h"

namespace {

// A keyboard driver's hook that takes every key.
int g_hooked = 0;
std::int32_t TakeEveryKey(void*, std::int32_t, std::int32_t) {
  ++g_hooked;
  return 1;
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageSink({});
    g_hooked = 0;
  }
  void TearDown() override { PosRegisterKeyHook(&TakeEveryKey, nullptr, 0); }

  // Runs act on the box once it is shown; a box still open after two seconds
  // is closed here and counts as stuck.
  void WhenShown(std::function<void(QMessageBox&)> act) {
    stuck_ = false;
    QTimer::singleShot(0, [act] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) act(*box);
    });
    QTimer::singleShot(2000, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        stuck_ = true;
        box->done(0);
      }
    });
  }
  static void PressKey(QMessageBox& box, int key) {
    box.activateWindow();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? "\r" : "");
    QCoreApplication::sendEvent(box.windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Return ? "\r" : "");
    QCoreApplication::sendEvent(box.windowHandle(), &release);
  }

  bool stuck_ = false;
};

TEST_F(MessageBoxTest, TheKeyboardReachesTheBoxPastTheDriversHooks) {
  EnableKeyHook();
  PosRegisterKeyHook(&TakeEveryKey, nullptr, 1);
  WhenShown([](QMessageBox& box) { PressKey(box, Qt::Key_Return); });
  ShowMessageBox(Cp("Сообщение"));
  EXPECT_FALSE(stuck_);
  WhenShown([](QMessageBox& box) { PressKey(box, Qt::Key_Escape); });
  EXPECT_FALSE(AskYesNo(Cp("Продолжить?")));
  EXPECT_FALSE(stuck_);
  EXPECT_EQ(g_hooked, 0);
  // Once the box is gone, the hooks get the keys again.
  EXPECT_TRUE(DispatchKeyHooks(VK_RETURN, '\r'));
  EXPECT_FALSE(KeyHooksSuspended());
}

TEST_F(MessageBoxTest, TextThatLooksLikeMarkupIsShownAsItIs) {
  QString shown;
  Qt::TextFormat format = Qt::RichText;
  WhenShown([&](QMessageBox& box) {
    format = box.textFormat();
    shown = box.text();
    box.accept();
  });
  ShowMessageBox(Cp("Файл <b>Молоко</b> не найден"));
  EXPECT_EQ(shown, QString::fromUtf8("Файл <b>Молоко</b> не найден"));
  EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(MessageBoxTest, AcceptingABoxWhileNoOtherWindowIsShownLeavesTheLoopRunning) {
  const bool saved = QGuiApplication::quitOnLastWindowClosed();
  KeepLoopWithoutWindows();
  bool stillRunning = false;
  QTimer::singleShot(0, [] {
    QTimer::singleShot(0, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    });
    ShowMessageBox(Cp("Сообщение"));
  });
  QTimer::singleShot(300, [&] {
    stillRunning = true;
    QCoreApplication::exit(0);
  });
  QCoreApplication::exec();
  QGuiApplication::setQuitOnLastWindowClosed(saved);
  EXPECT_TRUE(stillRunning);
}

}  // namespace
