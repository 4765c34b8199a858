/*
 * Runs a poll loop on a worker thread that accepts connections and appends their bytes to one
 * string per connection. Stop wakes the loop through a pipe and joins it before closing the
 * sockets, so the descriptors need no lock. The mutex guards the received bytes and the forbidden
 * texts, which test threads also touch. Restart keeps what earlier connections sent.
 */
#include "tests/support/journal_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

constexpr int kTickMs = 10;

void SetBuffer(int fd, int bytes) {
  if (bytes > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

}  // namespace

TJournalServer::TJournalServer() : TJournalServer(TOptions{}) {}

TJournalServer::TJournalServer(TOptions options) : options_(options) {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
  if (!Listen()) throw std::runtime_error("cannot listen on 127.0.0.1");
  thread_ = std::thread([this] { Run(); });
}

TJournalServer::~TJournalServer() {
  Stop();
  close(wake_[0]);
  close(wake_[1]);
  for (const std::string& text : ForbiddenFound()) ADD_FAILURE() << "the journal carried \"" << text << "\"";
}

bool TJournalServer::Listen() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener_ < 0) return false;
  const int on = 1;
  // Lets a restart bind the port while old connections are still in TIME_WAIT.
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Set before listen, because accepted sockets inherit the size from the listener.
  SetBuffer(listener_, options_.ReceiveBuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Zero at first, so the system picks a port; getsockname reports it, and later calls bind that
  // same number.
  a.sin_port = htons(port_);
  socklen_t len = sizeof a;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(listener_, options_.Accept ? 16 : 0) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(listener_);
    listener_ = -1;
    return false;
  }
  port_ = ntohs(a.sin_port);
  return true;
}

void TJournalServer::Stop() {
  if (thread_.joinable()) {
    stop_ = true;
    const char c = 0;
    (void)!write(wake_[1], &c, 1);
    thread_.join();
    char buf[16];
    // A byte left in the pipe would make every poll of a restarted thread return at once.
    while (read(wake_[0], buf, sizeof buf) > 0) {
    }
    stop_ = false;
  }
  for (int fd : sockets_) close(fd);
  sockets_.clear();
  owners_.clear();
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
}

bool TJournalServer::Restart() {
  Stop();
  if (!Listen()) return false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void TJournalServer::Run() {
  using Clock = std::chrono::steady_clock;
  // Per connection and tick: the rate spread over the ticks of a second.
  const std::size_t chunk = options_.ReadRate ? std::max<std::size_t>(1, options_.ReadRate * kTickMs / 1000) : 65536;
  std::vector<char> buf(chunk);
  while (!stop_) {
    const Clock::time_point start = Clock::now();
    std::vector<pollfd> fds;
    fds.push_back({wake_[0], POLLIN, 0});
    // The entry stays even when not accepting, so that sockets_[i] always matches fds[i + 2].
    fds.push_back({listener_, static_cast<short>(options_.Accept ? POLLIN : 0), 0});
    for (int fd : sockets_) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), kTickMs) < 0) continue;
    if (stop_) break;
    if (fds[1].revents & POLLIN) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        sockets_.push_back(fd);
        owners_.push_back(received_.size());
        received_.emplace_back();
      }
    }
    // Bounded by the polled entries, so a socket accepted just above waits for the next pass.
    for (std::size_t i = 0; i + 2 < fds.size(); ++i) {
      if (!(fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(sockets_[i], buf.data(), buf.size());
      if (n > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        received_[owners_[i]].append(buf.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(sockets_[i]);
        // Only marked here, since erasing now would shift the indexes away from fds.
        sockets_[i] = -1;
      }
    }
    // Going backwards keeps the indexes still to be visited valid; the closed connection's bytes
    // stay in received_.
    for (std::size_t i = sockets_.size(); i-- > 0;)
      if (sockets_[i] < 0) {
        sockets_.erase(sockets_.begin() + static_cast<std::ptrdiff_t>(i));
        owners_.erase(owners_.begin() + static_cast<std::ptrdiff_t>(i));
      }
    // Poll returns early when data is waiting, so sleeping out the tick is what holds the rate.
    if (options_.ReadRate) std::this_thread::sleep_until(start + std::chrono::milliseconds(kTickMs));
  }
}

std::size_t TJournalServer::Accepted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_.size();
}

std::vector<std::string> TJournalServer::Connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::string TJournalServer::Received() const {
  std::string all;
  for (const std::string& c : Connections()) all += c;
  return all;
}

void TJournalServer::Forbid(std::vector<std::string> texts) {
  std::lock_guard<std::mutex> lock(mutex_);
  forbidden_ = std::move(texts);
}

std::vector<std::string> TJournalServer::ForbiddenFound() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> found;
  // Empty texts are skipped, as they would match any connection, and the break reports a text once
  // however many connections carried it.
  for (const std::string& text : forbidden_)
    for (const std::string& c : received_)
      if (!text.empty() && c.find(text) != std::string::npos) {
        found.push_back(text);
        break;
      }
  return found;
}
