/*
 * Frames the journal's blocks into one byte stream and keeps the connection carrying it alive. One
 * timer drives the attempts while there is no connection; a second spaces out what follows a begin
 * piece. The three sink calls build whole pieces and pass them to Send, which queues them while a
 * pause runs and otherwise writes them at once. Failures all lead to Drop, which empties the queue
 * and goes back to waiting.
 */
#include "sessions/morvex_connection.h"

#include <utility>

#include "platform/date_time_format.h"
#include "platform/datetime.h"

TMorvexConnection* MorvexConnection = nullptr;

namespace {
const std::string kLineEnd = "\r\n";
}

TMorvexConnection::TMorvexConnection(const TMorvexSettings& settings)
    : Settings(settings),
      Timer([this] { Tick(); }),
      DelayTimer([this] { ReleaseHeld(); }),
      Client(TTcpClientEvents{[this] { OnConnect(); }, [this] { Drop(); }, [this] { Drop(); }}) {
  if (!Settings.Enabled) return;
  State_ = mgWaiting;
  Timer.Start(kMorvexTimerInterval);
}

TMorvexConnection::~TMorvexConnection() {
  if (MorvexGate->GetSink() == this) MorvexGate->SetSink(nullptr);
}

std::int64_t TMorvexConnection::PendingBytes() const { return HeldBytes + Client.PendingBytes(); }

void TMorvexConnection::Tick() {
  if (State_ == mgWaiting) {
    State_ = mgConnecting;
    AttemptTicks = 0;
    ++Attempts_;
    // The tick count starts at 0 here, so the sixth later tick aborts the attempt and the seventh
    // makes a new one, 3.5 s after this one.
    Client.Connect(Settings.Host, Settings.Port);
  } else if (State_ == mgConnecting && ++AttemptTicks >= kMorvexAttemptTicks) {
    // Unanswered (a server whose accept queue is full): the next tick tries again.
    Client.Abort();
    State_ = mgWaiting;
  }
}

void TMorvexConnection::OnConnect() {
  if (State_ != mgConnecting) return;
  State_ = mgConnected;
  Timer.Stop();
}

void TMorvexConnection::Drop() {
  if (State_ == mgIdle) return;
  Client.Abort();
  // A pause left running would hold back the first pieces of the next connection.
  DelayTimer.Stop();
  Held.clear();
  HeldBytes = 0;
  State_ = mgWaiting;
  // A full interval from now: a refused server is not tried again at once.
  Timer.Start(kMorvexTimerInterval);
}

std::string TMorvexConnection::Stamp(const std::string& format) const {
  return format.empty() ? std::string() : FormatDateTime(format, Now());
}

void TMorvexConnection::BeginBlock(const std::string& title) {
  if (State_ != mgConnected) return;
  Send(Settings.BegToken + Stamp(Settings.BegDateTimeFormat) + title + kLineEnd, true);
}

void TMorvexConnection::SendLine(const std::string& text) {
  if (State_ != mgConnected) return;
  Send(text + kLineEnd, false);
}

void TMorvexConnection::EndBlock(const std::string& last) {
  if (State_ != mgConnected) return;
  Send(last + kLineEnd + Stamp(Settings.EndDateTimeFormat) + Settings.EndToken, false);
}

void TMorvexConnection::Send(std::string bytes, bool begin) {
  // With 1,048,000 bytes pending, a piece of 600 would make 1,048,600, past the limit of
  // 1,048,576, so the connection is dropped.
  if (PendingBytes() + static_cast<std::int64_t>(bytes.size()) > kMorvexHoldLimit) {
    Drop();
    return;
  }
  TPiece piece{std::move(bytes), begin};
  // Begin pieces queue here too, which keeps the order of the calls.
  if (DelayTimer.Active()) {
    HeldBytes += static_cast<std::int64_t>(piece.Bytes.size());
    Held.push_back(std::move(piece));
    return;
  }
  Write(std::move(piece));
}

void TMorvexConnection::Write(TPiece piece) {
  if (!Client.Write(piece.Bytes)) {
    Drop();
    return;
  }
  if (piece.Begin && Settings.EventDelay > 0) DelayTimer.Start(static_cast<int>(Settings.EventDelay), true);
}

void TMorvexConnection::ReleaseHeld() {
  // In order, up to and including the next begin piece, whose pause starts anew.
  while (!Held.empty() && State_ == mgConnected && !DelayTimer.Active()) {
    TPiece piece = std::move(Held.front());
    Held.pop_front();
    // Counted off before Write, because a failed write drops the connection and sets HeldBytes to
    // 0; subtracting afterwards would make it negative.
    HeldBytes -= static_cast<std::int64_t>(piece.Bytes.size());
    Write(std::move(piece));
  }
}
