// The connection of the monitoring journal: the sink behind MorvexGate that
// frames the pieces into the stream and keeps one TCP connection to the
// monitoring server open, reopening it when it drops. Nothing is read from
// the server.
//
// The stream is Windows-1251 text in the order of the calls:
//   begin  BegToken, the time stamp by BegDateTimeFormat, the title, CR LF
//   line   the text, CR LF
//   end    the last text, CR LF, the time stamp by EndDateTimeFormat, EndToken
//
// States: idle (no valid port: nothing ever happens), waiting (the 500 ms
// timer's next tick makes an attempt), connecting, connected. What is sent
// while not connected is dropped; nothing carries over from one connection
// to the next.
//
// The station never waits on it: every call returns at once. The pieces
// after a begin piece are held back for EventDelay ms on a timer, so the
// server sees the pause while the station goes on. What it holds, with the
// bytes the socket has not yet sent, stays within kMorvexHoldLimit: a piece
// is queued whole or not at all, and one that would pass the limit drops the
// connection and all it holds (a server may see a connection cut off, never
// a piece out of order). After an error the next attempt waits for the
// timer; an attempt still unanswered after kMorvexAttemptTicks ticks is
// aborted and made again.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/tcp_client.h"
#include "platform/timer.h"
#include "sessions/morvex_gate.h"
#include "sessions/morvex_settings.h"

enum TMorvexState { mgIdle, mgWaiting, mgConnecting, mgConnected };

inline constexpr int kMorvexTimerInterval = 500;  // ms
inline constexpr int kMorvexAttemptTicks = 6;     // an attempt unanswered for 3 s is aborted
inline constexpr std::int64_t kMorvexHoldLimit = 1 << 20;

class TMorvexConnection : public TMorvexSink {
 public:
  explicit TMorvexConnection(const TMorvexSettings& settings);
  // Takes itself out of MorvexGate when it is the gate's sink.
  ~TMorvexConnection() override;
  TMorvexConnection(const TMorvexConnection&) = delete;
  TMorvexConnection& operator=(const TMorvexConnection&) = delete;

  void BeginBlock(const std::string& title) override;
  void SendLine(const std::string& text) override;
  void EndBlock(const std::string& last) override;

  TMorvexState State() const { return State_; }
  // Bytes held back and not yet sent by the socket; never past kMorvexHoldLimit.
  std::int64_t PendingBytes() const;
  // Connection attempts made so far.
  std::uint64_t Attempts() const { return Attempts_; }

 private:
  struct TPiece {
    std::string Bytes;
    bool Begin;
  };

  void Tick();
  void OnConnect();
  void Drop();
  void Send(std::string bytes, bool begin);
  void Write(TPiece piece);
  void ReleaseHeld();
  std::string Stamp(const std::string& format) const;

  TMorvexSettings Settings;
  TMorvexState State_ = mgIdle;
  std::uint64_t Attempts_ = 0;
  int AttemptTicks = 0;
  std::deque<TPiece> Held;
  std::int64_t HeldBytes = 0;
  TTimer Timer;
  TTimer DelayTimer;
  TTcpClient Client;
};

// The station's connection, made by the program entry with the settings of
// its "station.ini" and installed into MorvexGate by start-up; null when none
// was made (tests).
extern TMorvexConnection* MorvexConnection;
