/*
 * Watches one folder through inotify and lets another thread end the wait through an eventfd, both
 * served by a single poll call. ReadEvents empties the inotify queue into states_, from which
 * StateOf answers, so a state is only as fresh as the last Wait or Drain. states_ and gone_ have
 * no lock, so the calls on one watch must not overlap; the wake event is the part meant for other
 * threads.
 */
#include "platform/dirwatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

TWakeEvent::TWakeEvent() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TWakeEvent::~TWakeEvent() {
  if (fd_ >= 0) ::close(fd_);
}

// Each write adds one to the counter, and the descriptor polls as readable while the counter is
// above zero, so repeated sets count as one.
void TWakeEvent::Set() {
  const std::uint64_t one = 1;
  while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void TWakeEvent::Reset() {
  std::uint64_t v;
  // One read takes the whole counter back to zero; if it is zero already, the read fails with
  // EAGAIN and the loop ends.
  while (::read(fd_, &v, sizeof v) < 0 && errno == EINTR) {
  }
}

bool TWakeEvent::Wait(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  for (;;) {
    const int r = ::poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    return r > 0 && (p.revents & POLLIN);
  }
}

TDirWatch::~TDirWatch() { Close(); }

bool TDirWatch::Open(const std::string& folder) {
  Close();
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return false;
  const std::uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                             IN_MODIFY | IN_CLOSE_WRITE | IN_ONLYDIR;
  if (::inotify_add_watch(fd_, folder.c_str(), mask) < 0) {
    Close();
    return false;
  }
  gone_ = false;
  states_.clear();
  return true;
}

void TDirWatch::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  states_.clear();
}

bool TDirWatch::ReadEvents() {
  bool change = false;
  alignas(inotify_event) char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t off = 0; off < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
      // Advanced before any continue below, or the loop would stand still. len counts the padded
      // name: a 16-byte header with len 16 moves off by 32.
      off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
        // The watch follows the folder itself, not its path. This call still reports a change; the
        // next Wait fails.
        gone_ = true;
        change = true;
        continue;
      }
      if (ev->mask & IN_Q_OVERFLOW) {
        // Events were lost: nothing is known of any file any more.
        states_.clear();
        change = true;
        continue;
      }
      if (ev->len == 0 || (ev->mask & IN_ISDIR)) {
        if (ev->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) change = true;
        continue;
      }
      const std::string name(ev->name);
      if (ev->mask & (IN_DELETE | IN_MOVED_FROM)) {
        states_.erase(name);
        change = true;
      } else if (ev->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
        // A file renamed into the folder was written elsewhere: it is whole.
        states_[name] = TWriteState::Closed;
        change = true;
      } else if (ev->mask & (IN_CREATE | IN_MODIFY)) {
        // A create is reported at once, but later writing only updates the state, so a long copy
        // does not end the wait with every block.
        states_[name] = TWriteState::Writing;
        if (ev->mask & IN_CREATE) change = true;
      }
    }
  }
  return change;
}

bool TDirWatch::Drain() {
  if (fd_ < 0) return false;
  return ReadEvents();
}

TWriteState TDirWatch::StateOf(const std::string& name) const {
  const auto it = states_.find(name);
  return it == states_.end() ? TWriteState::Unknown : it->second;
}

TWatchResult TDirWatch::Wait(TWakeEvent& wake, int timeoutMs) {
  if (fd_ < 0 || gone_) return TWatchResult::Failed;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    int left = timeoutMs;
    if (timeoutMs >= 0) {
      const auto now = std::chrono::steady_clock::now();
      // The cast drops part milliseconds, so one is added: with 250.7 ms left poll gets 251, and
      // never 0 before the deadline.
      left = now >= deadline ? 0
                             : static_cast<int>(
                                   std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1);
    }
    pollfd p[2] = {{fd_, POLLIN, 0}, {wake.Fd(), POLLIN, 0}};
    int r;
    do {
      r = ::poll(p, 2, left);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return TWatchResult::Failed;
    if (r == 0) return TWatchResult::Timeout;
    // Folder events go first. A wake set at the same time is not lost: its counter is not read
    // here, so the next Wait finds it.
    if (p[0].revents & POLLIN) {
      if (ReadEvents()) return TWatchResult::Change;
      // Only writing: noted, and the wait goes on (the wake event first).
      if (p[1].revents & POLLIN) return TWatchResult::Wake;
      continue;
    }
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return TWatchResult::Failed;
    if (p[1].revents & POLLIN) return TWatchResult::Wake;
    return TWatchResult::Failed;
  }
}
