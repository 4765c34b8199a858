/*
 * Runs the command window with a scripted dispatcher in place of the real one and checks which
 * commands reach it, in which mode, with what text and with what result. A send passes the
 * window's checks, reaches ScriptedDispatcher through ProcessCommandHandler, is recorded in
 * g_calls and is then answered by g_script. The answer has two parts: the returned bool and the
 * global CommandDone, where 0 asks for the same command to be dispatched again in the mode now
 * current. Mode, stack, input flag and window handle are globals, so the fixture sets them up anew
 * for each test.
 */
#include "control/pos_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/main_thread.h"
#include "platform/text.h"
#include "station/notice.h"
#include "station/station_state.h"
#include "tests/support/event_loop.h"

namespace {

// Holds the state at entry to the dispatcher, before the script can change it. TextIsNull is kept
// apart because a null text and an empty one both give an empty Text.
struct TDispatch {
  int Mode;
  std::uint8_t Code;
  std::string Text;
  std::int32_t Length;
  bool TextIsNull;
  int Nesting;
};

// The scripted dispatcher: records each call, then runs the test's script
// (which may change the mode and CommandDone); without a script the command
// is done with the result True.
std::vector<TDispatch> g_calls;
std::function<bool(std::uint8_t code)> g_script;

bool ScriptedDispatcher(std::uint8_t code, const char* text, std::int32_t length) {
  // Recorded before the script runs, so a script that sets another mode or sends a nested command
  // leaves this entry as it was at entry. A null text must not reach the std::string constructor.
  g_calls.push_back({CommandMode, code, text ? std::string(text, static_cast<std::size_t>(length)) : std::string(),
                     length, text == nullptr, CommandNesting});
  if (g_script) return g_script(code);
  CommandDone = 1;
  return true;
}

void ResetModes(std::int32_t mode) {
  // Empties the stack as well as setting the mode, so a mode pushed by one test cannot come back
  // in the next.
  ModeStack = TModeStack{};
  SetMode(mode);
}

class POSWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_script = nullptr;
    InputEnabled = true;
    ProcessCommandHandler = &ScriptedDispatcher;
    ASSERT_TRUE(CreatePOSWindow(1));
    ResetModes(cmReady);
  }
  void TearDown() override {
    DestroyPOSWindow();
    ProcessCommandHandler = nullptr;
    g_script = nullptr;
    FreeNotifyBox();
  }
};

TEST_F(POSWindowTest, AllowedCodeIsDispatchedWithItsTextAndResult) {
  EXPECT_TRUE(SendPOSCommand(pcScanner, "4600001", 7));
  // False together with CommandDone 1 is a final answer and not a request to repeat, so the second
  // send adds just one call.
  g_script = [](std::uint8_t) {
    CommandDone = 1;
    return false;
  };
  EXPECT_FALSE(SendPOSCommand(pcEnter, nullptr, 0));
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].Mode, cmReady);
  EXPECT_EQ(g_calls[0].Code, pcScanner);
  EXPECT_EQ(g_calls[0].Text, "4600001");
  EXPECT_EQ(g_calls[0].Length, 7);
  EXPECT_EQ(g_calls[0].Nesting, 1);
  EXPECT_EQ(g_calls[1].Code, pcEnter);
  EXPECT_EQ(CommandNesting, 0);
}

TEST_F(POSWindowTest, CodesNoModeAllowsAreRefusedEverywhereWithoutDispatch) {
  // Twelve listed codes and the 221 from 35 to 255 are tried in each mode, 233 per mode.
  std::vector<int> never = {3, 4, 5, 6, 10, 11, 13, 26, 27, 28, 29, 30};
  for (int c = 35; c <= 255; ++c) never.push_back(c);
  for (std::int32_t mode = 0; mode < kModeCount; ++mode) {
    SetMode(mode);
    for (int code : never) {
      // Cleared first, so the 1 seen afterwards was set by the refusal itself. A refused command
      // thus does not look like one that is still to be repeated.
      CommandDone = 0;
      EXPECT_FALSE(SendPOSCommand(static_cast<std::uint8_t>(code), "1", 1)) << "mode " << mode << " code " << code;
      EXPECT_EQ(CommandDone, 1);
    }
  }
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(POSWindowTest, WindowProcedureTakesOnlyCommandMessages) {
  SetMode(cmLogin);
  const TWindowHandle w = POSWindowHandle;
  EXPECT_EQ(POSWindowProc(w, WM_USER + pcEnter, 0, 0), 1);
  // Messages outside the accepted commands give 0. WM_USER + 300 does not fit a one-byte code, and
  // WM_USER - 1 lies just below the first command.
  for (std::uint32_t m : {WM_USER + 64, WM_USER + 300, 0x7FFFu, 0x8000u, WM_USER - 1})
    EXPECT_EQ(SendCommandMessage(w, m, 0, 0), 0) << m;
  EXPECT_FALSE(ExecutePOSCommand(0x10000 + pcEnter, nullptr, 0));  // never cut to a byte
  // The one call is the direct POSWindowProc above. Had 0x10000 + pcEnter been narrowed, its low
  // byte would have been pcEnter and made a second call.
  EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(POSWindowTest, RefusedWhileInputIsDisabledOrTheCodeIsNotAllowed) {
  InputEnabled = false;
  EXPECT_FALSE(SendPOSCommand(pcEnter, nullptr, 0));
  InputEnabled = true;
  SetMode(cmNotice);
  EXPECT_FALSE(SendPOSCommand(pcEnter, nullptr, 0));
  EXPECT_TRUE(SendPOSCommand(pcEscape, nullptr, 0));
  SetMode(cmLocked);
  EXPECT_FALSE(SendPOSCommand(pcEscape, nullptr, 0));
  // The three refusals left no record, so they happened before the dispatcher and not in it.
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].Code, pcEscape);
}

TEST_F(POSWindowTest, RedoRunsTheSameCommandInTheNewMode) {
  // The first scan of a check: mode 2 starts the sale, mode 3 takes the line, mode 5 sells it.
  g_script = [](std::uint8_t) {
    // Two runs leave CommandDone at 0 and return false, and that false is dropped. The third run,
    // in cmItem, ends the command, and its true is what the sender gets.
    switch (CommandMode) {
      case cmReady: SetMode(cmCheck); CommandDone = 0; return false;
      case cmCheck: SetMode(cmItem); CommandDone = 0; return false;
      default: CommandDone = 1; return true;
    }
  };
  EXPECT_TRUE(SendPOSCommand(pcScanner, "123", 3));
  ASSERT_EQ(g_calls.size(), 3u);
  const int modes[] = {cmReady, cmCheck, cmItem};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g_calls[i].Mode, modes[i]);
    EXPECT_EQ(g_calls[i].Code, pcScanner);
    EXPECT_EQ(g_calls[i].Text, "123");
  }
  EXPECT_EQ(CommandDone, 1);
}

TEST_F(POSWindowTest, RedoIntoAModeThatRefusesTheCodeEndsFalse) {
  // A Delete that needs a senior cashier pushes the authorization mode and
  // leaves the command undone.
  SetMode(cmCheck);
  g_script = [](std::uint8_t) {
    PushMode(cmSeniorAuth);
    CommandDone = 0;
    return true;
  };
  // The script returns true, yet the send gives false: the repeat is checked against cmSeniorAuth,
  // which does not take pcDelete, and that refusal becomes the result.
  EXPECT_FALSE(SendPOSCommand(pcDelete, nullptr, 0));
  EXPECT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(CommandMode, cmSeniorAuth);
  EXPECT_EQ(CommandDone, 1);
}

TEST_F(POSWindowTest, TextFromOutsideIsBounded) {
  // Seen is the length the dispatcher must receive for the given Length, and Null tells whether
  // the text must arrive as a null pointer.
  struct Case {
    const char* Text;
    std::int32_t Length;
    std::int32_t Seen;
    bool Null;
  };
  const char full[] = {'1', '2', '3', '4'};
  // The literal with the NUL is split in two because \045 in one piece would be read as a single
  // octal escape.
  const Case cases[] = {
      {nullptr, 5, 0, true},   // a null text with a length is no text
      {"12\0" "45", 5, 2, false},  // never past the NUL
      {"123", -4, 0, false},   // a negative length is no text
      {full, 4, 4, false},     // a full buffer without NUL is taken within its length
      {"123", 2, 2, false},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    EXPECT_TRUE(SendPOSCommand(pcEnter, c.Text, c.Length));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].Length, c.Seen) << c.Length;
    EXPECT_EQ(g_calls[0].TextIsNull, c.Null);
    if (!c.Null) {
      EXPECT_EQ(g_calls[0].Text, std::string(c.Text, static_cast<std::size_t>(c.Seen)));
    }
  }
}

TEST_F(POSWindowTest, NestedSendRunsInsideTheOuterCommand) {
  // The outer handler sends itself a command in another mode and goes on afterwards.
  g_script = [](std::uint8_t code) {
    if (code == pcEnter) {
      SetMode(cmReturnCards);
      const bool inner = SendPOSCommand(pcScanner, "777", 3);
      SetMode(cmReady);
      // Set after the nested send, because both commands share CommandDone and the inner one has
      // already written it.
      CommandDone = 1;
      return inner;
    }
    CommandDone = 1;
    return true;
  };
  EXPECT_TRUE(SendPOSCommand(pcEnter, nullptr, 0));
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[1].Mode, cmReturnCards);
  EXPECT_EQ(g_calls[1].Nesting, 2);
  EXPECT_EQ(CommandNesting, 0);
}

TEST_F(POSWindowTest, NoWindowMeansFalse) {
  DestroyPOSWindow();
  EXPECT_EQ(POSWindowHandle, 0u);
  EXPECT_FALSE(SendPOSCommand(pcEnter, nullptr, 0));
  // Posting is refused as well, so the text does not wait for a window created later.
  EXPECT_FALSE(PostPOSCommand(pcEnter, "x"));
  DestroyPOSWindow();  // nothing to destroy
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(POSWindowTest, CreatingAgainReplacesTheWindowAndKeepsTheClass) {
  const TWindowHandle first = POSWindowHandle;
  ASSERT_TRUE(CreatePOSWindow(1));
  // The new window gets a new handle, so a holder of the old one cannot reach the new window by
  // mistake.
  EXPECT_NE(POSWindowHandle, first);
  EXPECT_FALSE(IsCommandWindow(first));
  TWindowClass cls;
  ASSERT_TRUE(GetWindowClass(1, "POSWindow", &cls));
  EXPECT_EQ(cls.Proc, &POSWindowProc);

  // A class of that name with another procedure is replaced.
  DestroyPOSWindow();
  UnregisterWindowClass("POSWindow", 1);
  RegisterWindowClass(TWindowClass{&DefaultWindowProc, 1, "POSWindow"});
  ASSERT_TRUE(CreatePOSWindow(1));
  ASSERT_TRUE(GetWindowClass(1, "POSWindow", &cls));
  EXPECT_EQ(cls.Proc, &POSWindowProc);
  EXPECT_TRUE(SendPOSCommand(pcEnter, nullptr, 0));
}

TEST_F(POSWindowTest, SendFromADriverThreadReturnsTheHandlersResult) {
  g_script = [](std::uint8_t) {
    CommandDone = 1;
    // The result tells where the handler ran: true means the main thread, although the driver
    // thread made the send.
    return IsMainThread();
  };
  std::atomic<bool> finished{false};
  bool result = false;
  std::thread driver([&] {
    result = SendPOSCommand(pcCardReader, "track", 5);
    finished = true;
  });
  // The main thread has to keep handling events here, since the driver's send is waiting for it.
  // Joining at once would leave both threads waiting for each other.
  ASSERT_TRUE(SpinUntil([&] { return finished.load(); }));
  driver.join();
  EXPECT_TRUE(result);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].Text, "track");
}

TEST_F(POSWindowTest, SendWhileTheMessageBoxIsShownIsDroppedNotQueued) {
  // The real dialog: a driver's send arrives in its modal loop.
  std::thread driver;
  std::atomic<int> result{-1};
  bool enabledInside = true;
  // The timer can fire only when events are handled, which first happens inside the modal loop of
  // ShowModalMessage.
  QTimer::singleShot(0, [&] {
    enabledInside = InputEnabled;
    driver = std::thread([&] {
      result = SendPOSCommand(pcScanner, "4600001", 7) ? 1 : 0;
      // Closes the box from the main thread after the send has returned. Without it
      // ShowModalMessage would not come back.
      PostToMainThread([] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->done(0);
      });
    });
  });
  ShowModalMessage(Cp("Ошибка записи"));
  driver.join();
  // Gives a command that had been queued the chance to arrive, so the empty g_calls below shows
  // that it was dropped.
  QCoreApplication::processEvents();
  EXPECT_FALSE(enabledInside);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(InputEnabled);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(SendPOSCommand(pcScanner, "1", 1));
}

TEST_F(POSWindowTest, PostedCommandRunsOnceTheLoopStarts) {
  SetMode(cmLogin);
  ASSERT_TRUE(PostPOSCommand(pcEnter, "12345"));
  EXPECT_TRUE(g_calls.empty());
  RunEventLoopOnce();
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].Text, "12345");
  EXPECT_EQ(g_calls[0].Length, 5);
}

TEST_F(POSWindowTest, TwoNoticesNeedTwoAcknowledgements) {
  g_script = [](std::uint8_t code) {
    CommandDone = 1;
    // Plays the part of the real handler: Escape in cmNotice hides one notice, and other accepted
    // commands simply succeed.
    return CommandMode == cmNotice && code == pcEscape ? HideNotice() : true;
  };
  ShowNotice(Cp("Неправильный пароль!"));
  ShowNotice(Cp("Работа кассира невозможна!"));
  EXPECT_EQ(CommandMode, cmNotice);
  EXPECT_FALSE(SendPOSCommand(pcScanner, "1", 1));
  EXPECT_TRUE(SendPOSCommand(pcEscape, nullptr, 0));
  // The first Escape uncovers the earlier notice, so the mode is still cmNotice. The second
  // returns to cmReady and leaves the stack empty.
  EXPECT_EQ(CommandMode, cmNotice);
  EXPECT_TRUE(SendPOSCommand(pcEscape, nullptr, 0));
  EXPECT_EQ(CommandMode, cmReady);
  EXPECT_EQ(ModeStack.Depth, 0);
}

}  // namespace
