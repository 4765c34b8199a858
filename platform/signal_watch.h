// SIGTERM and SIGINT turned into a call on the GUI thread: the signal handler
// only writes a byte into a pipe, whose read end the GUI thread's event loop
// watches (in the main loop and in every nested modal loop).
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

class TTerminationSignals {
 public:
  // Installs the handlers; handler runs on the GUI thread once per arrival
  // (signals that arrive together may be served by one call). One object at
  // a time; needs the application object.
  explicit TTerminationSignals(std::function<void()> handler);
  // Restores the dispositions the signals had before.
  ~TTerminationSignals();
  TTerminationSignals(const TTerminationSignals&) = delete;
  TTerminationSignals& operator=(const TTerminationSignals&) = delete;

  bool Installed() const { return notifier_ != nullptr; }

 private:
  void Drain();

  std::function<void()> handler_;
  std::unique_ptr<QSocketNotifier> notifier_;
};
