/*
 * Feeds keys to a real window, to the input queue or to the driver's FIFO, and compares the
 * station commands that the fake command window records. An open keyboard driver collects typed
 * characters itself and hands them over as the text of the next command key that takes one. Keys
 * it does not use go on to the line edit, whose contents show which side received a key. Settings
 * are changed before the manager opens the devices.
 */
#include "drivers/keyboard/keyboard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>

#include "platform/fifo.h"
#include "platform/key_hook.h"
#include "platform/text.h"
#include "tests/support/device_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/probe_driver.h"

namespace {

class KeyboardDriverTest : public DeviceFixture {
 protected:
  void SetUp() override {
    keyboard_ = manager_->AddDevice(BuiltDriver("keyboard"));
    ASSERT_NE(keyboard_, nullptr);
    // Owned by window_widget_, which deletes it as its child.
    edit_ = new QLineEdit(&window_widget_);
    window_widget_.show();
    QApplication::setActiveWindow(&window_widget_);
    edit_->setFocus();
    // The native window exists only after show(), and Press() sends its events there.
    ASSERT_NE(window_widget_.windowHandle(), nullptr);
  }

  // A key press as the window system delivers it: to the window, which hands
  // it to its focus widget.
  void Press(int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // sendEvent delivers before it returns, so events on the stack are fine and results can be
    // checked at once.
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(window_widget_.windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(window_widget_.windowHandle(), &release);
  }
  void Type(const QString& s) {
    for (QChar c : s) {
      // Qt's key codes for digits and Latin letters follow the characters, with letters in upper
      // case; other characters may not map this way.
      const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.toUpper().unicode();
      Press(key, QString(c));
    }
  }
  // "(none)" keeps a command sent without text apart from one sent with an empty text.
  std::vector<std::pair<int, std::string>> Sent() const {
    std::vector<std::pair<int, std::string>> out;
    for (const TRecordedCommand& c : window_.Commands()) out.emplace_back(c.Code, c.HadText ? c.Text : "(none)");
    return out;
  }

  TDevice* keyboard_ = nullptr;
  QWidget window_widget_;
  QLineEdit* edit_ = nullptr;
};

}  // namespace

TEST_F(KeyboardDriverTest, KeysInAWindowArriveAsStationCommands) {
  manager_->OpenAll();
  ASSERT_TRUE(keyboard_->Opened);
  Type("12");
  Press(Qt::Key_Return, "\r");
  Type("3");
  // Removes the 3 from the driver's own buffer, so F2 below carries "45" and not "345".
  Press(Qt::Key_Backspace);
  Type("45");
  Press(Qt::Key_F2);                  // quantity, with the text
  Press(Qt::Key_F3);                  // payment, no text
  Press(Qt::Key_Enter, "\r", Qt::KeypadModifier);  // the keypad's Enter is Enter too
  Press(Qt::Key_Escape);
  EXPECT_EQ(Sent(), (std::vector<std::pair<int, std::string>>{
                        {0, "12"}, {1, "45"}, {7, "(none)"}, {0, "(none)"}, {31, "(none)"}}));
  // The keys the driver took never reached the widget; others do.
  EXPECT_EQ(edit_->text(), "");
  // Not a key of the map, so it adds no command to the five.
  Press(Qt::Key_Left);
  EXPECT_EQ(Sent().size(), 5u);
}

TEST_F(KeyboardDriverTest, AModeChangeDropsTheTypedTextAndAClosedKeyboardTakesNoKeys) {
  manager_->OpenAll();
  Type("77");
  SetMode(cmCheck);
  // Without the mode change this Enter would have carried "77".
  Press(Qt::Key_Return, "\r");
  EXPECT_EQ(Sent(), (std::vector<std::pair<int, std::string>>{{0, "(none)"}}));

  manager_->CloseAll();
  Type("5");
  Press(Qt::Key_Return, "\r");
  EXPECT_EQ(Sent().size(), 1u);
  // Closed, the driver lets keys through to the widget; the earlier "77" is not there because the
  // driver had taken it.
  EXPECT_EQ(edit_->text(), "5");
}

TEST_F(KeyboardDriverTest, ASynthesizedEnterTakesTheSamePath) {
  manager_->OpenAll();
  SynthesizeKeyPress(VK_RETURN);
  EXPECT_TRUE(Sent().empty());  // queued, like a key in the input queue
  ASSERT_TRUE(SpinUntil([&] { return !Sent().empty(); }));
  EXPECT_EQ(Sent(), (std::vector<std::pair<int, std::string>>{{0, "(none)"}}));
}

TEST_F(KeyboardDriverTest, TheLegendFollowsTheKeyMap) {
  auto* s = reinterpret_cast<TKeyboardSettings*>(keyboard_->SettingsData());
  // Zero marks a command without a key, and the legend keeps its place with a dash.
  for (TKeyboardKey& k : s->Keys)
    if (k.Command == 32) k.VirtualKey = 0;  // no info key
  // The legend separates its names by spaces, so a space inside a name is turned into an
  // underscore.
  PutField(s->Keys[0].Name, Cp("Кол во"));
  PutField(s->BankKeyNames, "F9 F10");
  manager_->OpenAll();
  std::string legend;
  manager_->KeyLegend(legend);
  EXPECT_EQ(legend, Cp("Кол_во F3 Esc Del Enter - F6 F9 F10"));
}

// Key lines from the FIFO of the settings: map keys as station commands with
// the typed words as their text, a navigation key pressed in the focused widget.
TEST_F(KeyboardDriverTest, KeyLinesFromItsFifo) {
  const std::string fifo = folder_.File("keys.fifo");
  ASSERT_TRUE(CreateFifo(fifo));
  auto* s = reinterpret_cast<TKeyboardSettings*>(keyboard_->SettingsData());
  PutField(s->FifoPath, fifo);
  manager_->OpenAll();
  ASSERT_TRUE(keyboard_->Opened);
  edit_->setText("abc");
  // A non-blocking open for writing succeeds only while somebody reads the FIFO, so this also
  // proves that the driver is listening.
  const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string lines = "5151 Enter\n2 F2 Esc\nHome\n";
  ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  close(fd);
  // Home sends no command, so waiting for three commands is not enough. setText left the cursor at
  // 3, and reaching 0 shows that the key arrived.
  ASSERT_TRUE(SpinUntil([&] { return Sent().size() >= 3 && edit_->cursorPosition() == 0; }, 5000));
  EXPECT_EQ(Sent(), (std::vector<std::pair<int, std::string>>{{0, "5151"}, {1, "2"}, {31, "(none)"}}));
  // The typed words went into the commands' text and not into the focused widget.
  EXPECT_EQ(edit_->text(), "abc");
  manager_->CloseAll();
}
