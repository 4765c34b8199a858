/*
 * Carries SIGTERM and SIGINT from signal context into the Qt event loop through a non-blocking
 * pipe held in file-level globals. The handler writes, the notifier wakes on the read end, and
 * Drain empties the pipe before calling the stored function.
 */
#include "platform/signal_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

int g_pipe[2] = {-1, -1};
struct sigaction g_previous[2];

extern "C" void OnTerminationSignal(int signo) {
  const int saved = errno;
  const char byte = static_cast<char>(signo);
  // A full pipe already holds a pending wake-up: nothing is lost.
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
  errno = saved;
}

void ClosePipe() {
  for (int& fd : g_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace

TTerminationSignals::TTerminationSignals(std::function<void()> handler) : handler_(std::move(handler)) {
  // An open pipe means another object is installed; this one then stays without a notifier, and
  // its destructor touches nothing.
  if (g_pipe[0] >= 0 || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Drain(); });
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction sa {};
    sa.sa_handler = &OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(kSignals[i], &sa, &g_previous[i]);
  }
}

TTerminationSignals::~TTerminationSignals() {
  if (!notifier_) return;
  // Dispositions go back first, so no handler writes to a descriptor already closed.
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  notifier_.reset();
  ClosePipe();
}

void TTerminationSignals::Drain() {
  char buffer[64];
  while (read(g_pipe[0], buffer, sizeof buffer) > 0) {
  }
  if (handler_) handler_();
}
