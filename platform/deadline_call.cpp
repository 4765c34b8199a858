/*
 * Runs work on a detached thread while the caller waits up to a given time. Both sides share the
 * wait state, so work that outlives its deadline still has a valid place to report to. The GUI
 * thread waits in a local event loop and goes on handling events; other threads wait on the
 * condition variable.
 */
#include "platform/deadline_call.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

std::atomic<int> Running{0};

struct TWaitState {
  std::mutex Lock;
  std::condition_variable Ended;
  bool Finished = false;
  QEventLoop* Loop = nullptr;  // the waiting local loop; null when nobody waits in one
};

bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

bool RunWithDeadline(std::function<void()> work, int timeoutMs) {
  auto state = std::make_shared<TWaitState>();
  ++Running;
  try {
    std::thread([state, work = std::move(work)]() mutable {
      work();
      work = nullptr;  // what the work owned goes here, on its own thread
      {
        std::lock_guard<std::mutex> lock(state->Lock);
        state->Finished = true;
        state->Ended.notify_all();
        // Queued, so a quit sent before exec() has begun is not lost.
        if (state->Loop) QMetaObject::invokeMethod(state->Loop, "quit", Qt::QueuedConnection);
      }
      --Running;
    }).detach();
  } catch (const std::system_error&) {
    --Running;
    // Here the work never ran, whereas after a timeout it goes on running.
    return false;
  }

  if (timeoutMs < 0) timeoutMs = 0;
  if (OnGuiThread()) {
    QEventLoop loop;
    {
      std::lock_guard<std::mutex> lock(state->Lock);
      // Work that ended before Loop was set sent no quit, so entering the loop would wait out the
      // whole deadline.
      if (state->Finished) return true;
      state->Loop = &loop;
    }
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    loop.exec();
    std::lock_guard<std::mutex> lock(state->Lock);
    // Cleared under the lock before the loop is destroyed, so late work does not touch it.
    state->Loop = nullptr;
    return state->Finished;
  }
  std::unique_lock<std::mutex> lock(state->Lock);
  return state->Ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state->Finished; });
}

void RunDetached(std::function<void()> work) {
  // Shared, so the fallback below still has the work when the thread cannot start.
  auto shared = std::make_shared<std::function<void()>>(std::move(work));
  auto run = [shared] {
    (*shared)();
    *shared = nullptr;  // what the work owned goes where it ran
    --Running;
  };
  ++Running;
  try {
    std::thread(run).detach();
  } catch (const std::system_error&) {
    run();  // no thread to be had: done here
  }
}

int RunningDeadlineWorks() { return Running.load(); }
