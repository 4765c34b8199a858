/*
 * Tests the start screen: its layout for each screen size with and without a touch screen, its
 * version label, the import of arrived user files, and its two buttons. Commands sent by the form
 * end in Record, which keeps them for the test to compare. The form is built on the first call of
 * Form(), so a test sets the screen size and the devices before that call and drops form_ to get a
 * new layout. Exit is seen through the program's terminate request, a global flag that the fixture
 * resets.
 */
#include "screens/start_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "control/pos_window.h"
#include "platform/application.h"
#include "platform/screen_rule.h"
#include "platform/text.h"
#include "station/config_manager.h"
#include "station/firm_settings.h"
#include "station/number_text.h"
#include "station/station_state.h"
#include "station/user_manager.h"
#include "tests/station/users_test_lines.h"
#include "tests/support/device_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/message_recorder.h"
#include "tests/support/probe_driver.h"

namespace {

TScreenSize g_screen{640, 480};
TScreenSize TestScreen() { return g_screen; }

struct TCommand {
  std::uint8_t Code;
  std::string Text;
  std::int32_t Length;
};
std::vector<TCommand> g_commands;
bool Record(std::uint8_t code, const char* text, std::int32_t length) {
  // A negative length is raised to 0 before the cast, which would otherwise make it a huge size.
  // The length is stored as it came, so a test can check it apart from the text.
  g_commands.push_back({code, text ? std::string(text, static_cast<std::size_t>(std::max(length, 0))) : "", length});
  CommandDone = 1;
  return true;
}

class StartFormTest : public DeviceFixture {
 protected:
  StartFormTest() {
    ScreenSizeHook = &TestScreen;
    ModeStack = TModeStack{};
    SetMode(cmLogin);
    g_commands.clear();
  }
  ~StartFormTest() override {
    // The form goes first, while the devices, the POS window and the screen hook it was made with
    // still exist.
    form_.reset();
    ScreenSizeHook = nullptr;
    DestroyPOSWindow();
    ProcessCommandHandler = nullptr;
    ResetTerminateRequest();
  }
  void AddTouchScreen(const std::string& typed) {
    // A new copy each time: a loaded copy is never overwritten.
    touch_ = std::make_unique<TProbeDriver>(folder_, "touch" + std::to_string(++copies_) + ".so",
                                            "name=" POS_TOUCH_SCREEN_NAME "\nkbd_text=" + typed + "\n");
    // A failed ASSERT leaves only this helper and not the test that called it, so the layout test
    // checks HasTouchScreen() again for itself.
    ASSERT_NE(manager_->AddDevice(touch_->Path()), nullptr);
    ASSERT_TRUE(manager_->HasTouchScreen());
  }
  TStartForm& Form() {
    if (!form_) form_ = std::make_unique<TStartForm>();
    return *form_;
  }

  std::unique_ptr<TProbeDriver> touch_;
  int copies_ = 0;
  std::unique_ptr<TStartForm> form_;
};

TEST_F(StartFormTest, LayoutByScreenAndTouchScreen) {
  // With a touch screen the two buttons mirror each other: Exit at 364 ends at 364 + 187 = 551,
  // which leaves 89 on the right, the same as left of btAuth. Without one Exit stands alone in the
  // middle: (640 - 187) / 2 = 226. The other two sizes scale this by 1.25 and 1.6, and a screen
  // that is not in the list gets the 640 x 480 form.
  const struct {
    TScreenSize screen, form;
    bool touch;
    QRect auth;
    int exitLeft;
  } cases[] = {
      {{640, 480}, {640, 480}, true, {89, 379, 187, 44}, 364},
      {{640, 480}, {640, 480}, false, {89, 379, 187, 44}, 226},
      {{800, 600}, {800, 600}, true, {111, 474, 234, 55}, 455},
      {{800, 600}, {800, 600}, false, {111, 474, 234, 55}, 283},
      {{1024, 768}, {1024, 768}, true, {143, 606, 300, 71}, 581},
      {{1024, 768}, {1024, 768}, false, {143, 606, 300, 71}, 362},
      {{1280, 1024}, {640, 480}, false, {89, 379, 187, 44}, 226},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.Width << "x" << c.screen.Height << (c.touch ? " touch" : ""));
    g_screen = c.screen;
    if (c.touch && !manager_->HasTouchScreen()) AddTouchScreen("");
    if (!c.touch && manager_->HasTouchScreen()) manager_->RemoveDevices(0);
    ASSERT_EQ(manager_->HasTouchScreen(), c.touch);
    // The old form has to go, or Form() would return it with the layout of the row before.
    form_.reset();
    TStartForm& form = Form();
    form.ShowStart();
    RunEventLoopOnce();  // the resize event that follows the show

    EXPECT_EQ(form.size(), QSize(c.form.Width, c.form.Height));
    EXPECT_EQ(form.pos(), QPoint(0, 0));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    // The geometry of btAuth is checked in every row, as a hidden button keeps its place.
    EXPECT_EQ(form.btAuth->geometry(), c.auth);
    EXPECT_EQ(form.btExit->geometry(), QRect(c.exitLeft, c.auth.y(), c.auth.width(), c.auth.height()));
    EXPECT_EQ(form.btAuth->isVisible(), c.touch);
    EXPECT_TRUE(form.btExit->isVisible());
    EXPECT_EQ(form.btExit->text(), QString::fromUtf8(c.touch ? "Выход" : "Выход (Enter)"));
    EXPECT_EQ(form.btAuth->text(), QString::fromUtf8("Авторизация"));
    // The first focus decides what Enter does: Exit has it when there is no touch screen, which is
    // why its text then names the key.
    EXPECT_EQ(form.focusWidget(), c.touch ? form.btAuth : form.btExit);
    EXPECT_TRUE(form.Timer1->isActive());
    form.HideStart();
    EXPECT_FALSE(form.Timer1->isActive());
  }
}

TEST_F(StartFormTest, VersionLabelKeepsItsDesignTextWithoutPosIni) {
  TMessageRecorder messages;
  // The form comes before both config managers, because it is the loading of settings that updates
  // the label through VersionTextHook.
  TStartForm& form = Form();
  {
    TTempFolder station;
    TConfigManager config(station.Path());  // no POS.ini: the defaults
  }
  EXPECT_EQ(form.Label9->text(), QString::fromUtf8("1"));
  {
    TTempFolder station;
    // A file of exactly the size of FirmSettings is enough to be read as settings, unlike the
    // missing one above.
    station.Write("POS.ini", std::string(sizeof FirmSettings, '\0'));
    TConfigManager config(station.Path());
  }
  std::string version;
  GetVersionText(version);
  ASSERT_FALSE(version.empty());
  EXPECT_EQ(form.Label9->text().toStdString(), Cp1251ToUtf8(version));
  form_.reset();
  // The hook leads into the form, so it must not outlive it.
  EXPECT_EQ(VersionTextHook, nullptr);
}

TEST_F(StartFormTest, ArrivedUsersAreImportedOnlyWhileShown) {
  TProgramFolderScope program;
  UserManager = new TUserManager(program.Folder().Path());
  program.Folder().Write("users.txt", UsersLine('3', "77", "7777777", "111", "Test") + "\r\n");
  UserManager->FileArrived("users.txt");
  TStartForm& form = Form();
  // The hidden form gets the same 300 ms that is enough for the import once it is shown, so an
  // import that ran while hidden would be noticed.
  SpinEvents(300);
  EXPECT_TRUE(UserManager->FileUsers().empty()) << "imported while hidden";
  form.ShowStart();
  EXPECT_TRUE(SpinUntil([] { return !UserManager->FileUsers().empty(); }, 300));
  // Timer1 stops with the hide, so no tick can reach the user manager after it is deleted.
  form.HideStart();
  delete UserManager;
  UserManager = nullptr;
}

TEST_F(StartFormTest, AuthorizationAsksForAMaskedPasswordAndSendsIt) {
  ProcessCommandHandler = &Record;
  ASSERT_TRUE(CreatePOSWindow(1));
  // The second round types nothing, and the command is still sent, with length 0. Both rounds use
  // one form and one driver; only the driver's answer changes.
  for (const std::string typed : {"5555555", ""}) {
    SCOPED_TRACE(typed);
    if (!touch_) AddTouchScreen(typed);
    touch_->Configure("name=" POS_TOUCH_SCREEN_NAME "\nkbd_text=" + typed + "\n");
    // Without this the request of the first round would satisfy the check of the second.
    touch_->ClearLog();
    g_commands.clear();
    TStartForm& form = Form();
    form.ShowStart();
    form.btAuth->click();
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0].Code, pcEnter);
    EXPECT_EQ(g_commands[0].Text, typed);
    EXPECT_EQ(g_commands[0].Length, static_cast<std::int32_t>(typed.size()));
    bool asked = false;
    for (const std::string& line : touch_->Log())
      if (line.find("kbd ") == 0) {
        asked = true;
        EXPECT_NE(line.find(" masked=1 prompt=" + Cp("ВВЕДИТЕ ПАРОЛЬ")), std::string::npos) << line;
      }
    EXPECT_TRUE(asked);
  }
}

TEST_F(StartFormTest, ExitAndEnterOnTheFocusedExitCloseTheScreenAndAskToTerminate) {
  TStartForm& form = Form();
  form.ShowStart();
  ASSERT_FALSE(TerminateRequested());
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // The event goes straight to the button, so the test does not depend on the window being active.
  QApplication::sendEvent(form.btExit, &enter);
  EXPECT_TRUE(TerminateRequested());
  EXPECT_FALSE(form.isVisible());

  // The request stays set until it is reset, and a leftover one would make the check after the
  // click pass by itself.
  ResetTerminateRequest();
  form.ShowStart();
  form.btExit->click();
  EXPECT_TRUE(TerminateRequested());
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
