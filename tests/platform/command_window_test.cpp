/*
 * Checks how command windows deliver messages: directly on the GUI thread, across threads while
 * the sender waits, and posted for a later turn of the event loop. TestProc logs each message in
 * g_seen and runs g_onEcho inside an echo, which lets a test act while a message is being handled.
 * The fixture registers the class and makes a fresh window for each test. Tests that send from
 * another thread must keep the GUI thread's events running until the answer is in, and join the
 * sender before reading its result.
 */
#include "platform/command_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/main_thread.h"
#include "tests/support/event_loop.h"

namespace {

constexpr std::uint32_t kEcho = WM_USER + 1;    // answers wParam * 2
constexpr std::uint32_t kNested = WM_USER + 2;  // sends kEcho to itself and adds 1
constexpr std::uint32_t kText = WM_USER + 3;    // records the text

// One call of TestProc as it was on entry. Depth is 1 for an outer message and 2 for one sent from
// inside it.
struct TSeen {
  std::uint32_t Message;
  std::intptr_t WParam;
  std::string Text;
  bool OnGuiThread;
  int Depth;
};

// The log and the hook are globals because the window class takes a plain function pointer, which
// cannot capture a test's locals.
std::vector<TSeen> g_seen;
std::function<void()> g_onEcho;
int g_depth = 0;

std::intptr_t TestProc(TWindowHandle window, std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
  ++g_depth;
  std::string text;
  // For kText, wParam is the length and lParam the address of the bytes. They are copied into the
  // log, so an entry does not depend on the sender's buffer.
  if (message == kText && lParam) text.assign(reinterpret_cast<const char*>(lParam), static_cast<std::size_t>(wParam));
  // Logged before the message is handled, so an outer message comes ahead of the ones it sends.
  g_seen.push_back({message, wParam, text, IsMainThread(), g_depth});
  std::intptr_t result = 0;
  if (message == kEcho) {
    // Runs before the answer is worked out, so a hook may block or destroy the window and the
    // sender still gets wParam * 2.
    if (g_onEcho) g_onEcho();
    result = wParam * 2;
  } else if (message == kNested) {
    result = SendCommandMessage(window, kEcho, wParam, 0) + 1;
  } else if (message == kText) {
    result = 1;
  } else {
    result = DefaultWindowProc(window, message, wParam, lParam);
  }
  --g_depth;
  return result;
}

class CommandWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    g_onEcho = nullptr;
    // The name and the number 7 identify the class together. A second registration is refused, so
    // this also fails if an earlier test left the class behind.
    ASSERT_TRUE(RegisterWindowClass(TWindowClass{&TestProc, 7, "TestWindow"}));
    window = CreateCommandWindow("TestWindow", 7);
    ASSERT_NE(window, 0u);
  }
  void TearDown() override {
    // The window goes before its class. Some tests have destroyed it already; then this call just
    // returns false.
    DestroyCommandWindow(window);
    UnregisterWindowClass("TestWindow", 7);
    g_onEcho = nullptr;
  }
  TWindowHandle window = 0;
};

TEST_F(CommandWindowTest, SendOnGuiThreadRunsDirectlyAndNests) {
  // 5 is doubled by the nested echo and 1 is added: 11. No event loop runs here, so the answer can
  // only come from a direct call.
  EXPECT_EQ(SendCommandMessage(window, kNested, 5, 0), 11);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].Message, kEcho);
  EXPECT_EQ(g_seen[1].Depth, 2);
  EXPECT_TRUE(g_seen[1].OnGuiThread);
  EXPECT_EQ(SendCommandMessage(window, 0x8000, 1, 0), 0);
}

TEST_F(CommandWindowTest, ClassesAndHandles) {
  EXPECT_FALSE(RegisterWindowClass(TWindowClass{&TestProc, 7, "TestWindow"}));
  TWindowClass cls;
  ASSERT_TRUE(GetWindowClass(7, "TestWindow", &cls));
  EXPECT_EQ(cls.Proc, &TestProc);
  // The name is registered, but not under number 8, so the lookup fails.
  EXPECT_FALSE(GetWindowClass(8, "TestWindow", nullptr));
  EXPECT_EQ(CreateCommandWindow("NoSuchClass", 7), 0u);
  EXPECT_EQ(SendCommandMessage(0, kEcho, 1, 0), 0);
  EXPECT_FALSE(PostCommandMessage(0, kText, "x"));

  const TWindowHandle second = CreateCommandWindow("TestWindow", 7);
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, window);
  EXPECT_TRUE(DestroyCommandWindow(second));
  EXPECT_FALSE(IsCommandWindow(second));
  EXPECT_FALSE(DestroyCommandWindow(second));
  // A handle that is no longer valid answers 0 without reaching the procedure, which would have
  // answered 2.
  EXPECT_EQ(SendCommandMessage(second, kEcho, 1, 0), 0);
  EXPECT_TRUE(IsCommandWindow(window));
}

TEST_F(CommandWindowTest, SendFromAnotherThreadWaitsForTheGuiThread) {
  std::atomic<bool> ran{false}, finished{false};
  std::intptr_t result = 0;
  bool ranBeforeReturn = false;
  g_onEcho = [&] {
    // The delay exposes a send that does not wait: it would return while ran was still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ran = true;
  };
  std::thread sender([&] {
    result = SendCommandMessage(window, kEcho, 21, 0);
    ranBeforeReturn = ran;
    finished = true;
  });
  // The GUI thread must handle events here. Joining at once would deadlock, since the sender waits
  // for this thread to run its message.
  ASSERT_TRUE(SpinUntil([&] { return finished.load(); }));
  sender.join();
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(ranBeforeReturn);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_TRUE(g_seen[0].OnGuiThread);
}

TEST_F(CommandWindowTest, SendFromAnotherThreadIsServedInsideAModalLoop) {
  QDialog dialog;
  std::intptr_t result = 0;
  std::thread sender;
  bool ranInsideDialog = false;
  g_onEcho = [&] {
    ranInsideDialog = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
    dialog.accept();
  };
  // exec() blocks, so the sender is started by a timer that fires once the dialog's own loop is
  // running. The message then has to be served by that inner loop.
  QTimer::singleShot(0, &dialog, [&] { sender = std::thread([&] { result = SendCommandMessage(window, kEcho, 4, 0); }); });
  QTimer::singleShot(10000, &dialog, [&] { dialog.reject(); });  // never hang the suite
  const int answer = dialog.exec();
  sender.join();
  EXPECT_EQ(answer, QDialog::Accepted);
  EXPECT_TRUE(ranInsideDialog);
  EXPECT_EQ(result, 8);
}

TEST_F(CommandWindowTest, DestroyReleasesWaitingSenders) {
  std::atomic<bool> sending{false};
  std::intptr_t result = -1;
  std::thread sender([&] {
    sending = true;
    result = SendCommandMessage(window, kEcho, 3, 0);
  });
  while (!sending) std::this_thread::yield();
  // This thread sleeps without handling events, so the message cannot run before the window is
  // destroyed.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the send is queued and waiting
  ASSERT_TRUE(DestroyCommandWindow(window));
  sender.join();
  // The result began as -1, so 0 is the answer given to a released sender. The events handled next
  // show that the dropped message does not run late.
  EXPECT_EQ(result, 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(CommandWindowTest, DestroyDuringTheSendersOwnMessageAnswersWhenItEnds) {
  // The sender's message is running when its window goes: the sender is not
  // let go (its text is still in use) and gets the procedure's answer.
  std::atomic<bool> finished{false};
  // Starts as true so that the test also fails if the hook never runs.
  bool returnedEarly = true;
  g_onEcho = [&] {
    EXPECT_TRUE(DestroyCommandWindow(window));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    returnedEarly = finished;
  };
  std::intptr_t result = -1;
  std::thread sender([&] {
    result = SendCommandMessage(window, kEcho, 21, 0);
    finished = true;
  });
  ASSERT_TRUE(SpinUntil([&] { return finished.load(); }));
  sender.join();
  EXPECT_FALSE(returnedEarly);
  // The procedure finishes after its window is gone, and its answer, 21 * 2, still reaches the
  // sender.
  EXPECT_EQ(result, 42);
  EXPECT_FALSE(IsCommandWindow(window));
}

TEST_F(CommandWindowTest, PostedMessageRunsOnceTheLoopStarts) {
  std::string text = "Enter";
  ASSERT_TRUE(PostCommandMessage(window, kText, text));
  text = "changed";  // the post carries its own copy
  EXPECT_TRUE(g_seen.empty());
  RunEventLoopOnce();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].Text, "Enter");
  // A posted text arrives with its length in wParam: "Enter" is 5 bytes.
  EXPECT_EQ(g_seen[0].WParam, 5);
  // A second round of events shows that the message was delivered once and not left in the queue.
  QCoreApplication::processEvents();
  EXPECT_EQ(g_seen.size(), 1u);
}

TEST_F(CommandWindowTest, PostedMessageOfADestroyedWindowNeverRuns) {
  ASSERT_TRUE(PostCommandMessage(window, kText, ""));
  DestroyCommandWindow(window);
  QCoreApplication::processEvents();
  EXPECT_TRUE(g_seen.empty());
}

}  // namespace
