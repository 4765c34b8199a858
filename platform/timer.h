// A timer of the GUI thread: calls its handler from the event loop once the
// interval has passed, again and again or once. The handler never runs while
// the timer is stopped, nor after the timer is destroyed.
#pragma once

#include <functional>
#include <memory>

class TTimer {
 public:
  explicit TTimer(std::function<void()> onTimer);
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  // (Re)starts the timer: the next call comes ms milliseconds from now.
  void Start(int ms, bool once = false);
  void Stop();
  bool Active() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
