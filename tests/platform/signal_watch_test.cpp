/*
 * Raises signals in the test's own process and checks that the watch hands them to its handler
 * through the Qt event loop, and that a second watch is refused while one is active.
 */
#include "platform/signal_watch.h"

#include <gtest/gtest.h>

#include <csignal>

#include <QDialog>
#include <QTimer>

#include "tests/support/event_loop.h"

TEST(TerminationSignals, SigtermAndSigintRunTheHandlerOnTheLoop) {
  for (int signo : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signo);
    int calls = 0;
    TTerminationSignals watch([&] { ++calls; });
    // Without the watch in place, the raise below would end the test program.
    ASSERT_TRUE(watch.Installed());
    ASSERT_EQ(raise(signo), 0);
    // Not inside the signal handler: only once the loop runs.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(SpinUntil([&] { return calls == 1; }, 5000));
  }
}

TEST(TerminationSignals, ASignalIsServedInsideAModalLoop) {
  int calls = 0;
  QDialog dialog;
  TTerminationSignals watch([&] {
    ++calls;
    dialog.reject();
  });
  QTimer::singleShot(0, [] { raise(SIGTERM); });
  // A fallback: if the signal got lost, the dialog still closes and the count fails instead of the
  // test hanging.
  QTimer::singleShot(5000, &dialog, &QDialog::reject);
  dialog.exec();
  EXPECT_EQ(calls, 1);
}

TEST(TerminationSignals, OneWatchAtATimeAndThePreviousDispositionComesBack) {
  struct sigaction before {};
  sigaction(SIGTERM, nullptr, &before);
  {
    TTerminationSignals first([] {});
    EXPECT_TRUE(first.Installed());
    TTerminationSignals second([] {});
    EXPECT_FALSE(second.Installed());
  }
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  TTerminationSignals again([] {});
  EXPECT_TRUE(again.Installed());
}
