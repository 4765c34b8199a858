// A monitoring server for tests: listens on 127.0.0.1 on a port the system
// picks and keeps, on a thread of its own, every byte each connection sends.
// It can go away and come back on its port, read slowly, or never accept
// (the kernel still completes the handshakes its accept queue has room for).
//
// Strings given to Forbid must never arrive: at its end the server fails the
// running test for each one found in the bytes of any connection.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TJournalServer {
 public:
  struct TOptions {
    bool Accept = true;          // false: listen with a queue of one and never accept
    std::size_t ReadRate = 0;    // bytes a second taken from each connection; 0: no limit
    int ReceiveBuffer = 0;       // the sockets' receive buffer in bytes; 0: the system's
  };

  TJournalServer();
  explicit TJournalServer(TOptions options);
  ~TJournalServer();
  TJournalServer(const TJournalServer&) = delete;
  TJournalServer& operator=(const TJournalServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // Closes every connection and the listener: the port refuses from now on.
  void Stop();
  // Listens again on the same port; false when it cannot.
  bool Restart();

  // Connections accepted so far.
  std::size_t Accepted() const;
  // The bytes of each connection, in the order of their accepting.
  std::vector<std::string> Connections() const;
  // Every connection's bytes one after another.
  std::string Received() const;

  void Forbid(std::vector<std::string> texts);
  // The forbidden strings found so far.
  std::vector<std::string> ForbiddenFound() const;

 private:
  bool Listen();
  void Run();

  TOptions options_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::atomic<bool> stop_{false};

  mutable std::mutex mutex_;
  std::vector<int> sockets_;          // open connections (thread only)
  std::vector<std::size_t> owners_;   // their index in received_ (thread only)
  std::vector<std::string> received_;
  std::vector<std::string> forbidden_;
};
