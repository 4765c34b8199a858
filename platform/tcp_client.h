// A TCP client of the GUI thread that never waits: every call returns at
// once and what the network answers comes back as events from the event
// loop. Bytes to send are kept by the client until the peer takes them.
//
// Events are not raised from inside the client's own calls; Abort raises none.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct TTcpClientEvents {
  std::function<void()> OnConnect;     // the attempt succeeded
  std::function<void()> OnDisconnect;  // a connection that was up has ended
  std::function<void()> OnError;       // an attempt failed, or the connection broke
};

class TTcpClient {
 public:
  explicit TTcpClient(TTcpClientEvents events);
  ~TTcpClient();
  TTcpClient(const TTcpClient&) = delete;
  TTcpClient& operator=(const TTcpClient&) = delete;

  // Starts an attempt to reach host (a name or an address, UTF-8) on port;
  // a connection or attempt in progress is dropped first.
  void Connect(const std::string& host, std::uint16_t port);
  // Queues bytes for sending on the connection; false when not connected.
  bool Write(std::string_view bytes);
  // Drops the connection or the attempt, with the bytes not yet sent.
  void Abort();
  // Bytes queued by Write that the system has not yet taken.
  std::int64_t PendingBytes() const;
  bool Connected() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
