// The monitoring journal gate: the one way the desk's journal (logins,
// sessions, sales line by line, cancellations, cash in and out, reports,
// returns) leaves the station, as text blocks framed by begin and end tokens.
//
// The gate keeps InBlock and hands every piece to its sink. The sink is the
// connection to the monitoring server; without one (the default, or a
// station with no server configured) every piece is dropped and the station
// works the same. Main thread only; a sink never blocks the caller.
//
// Texts are Windows-1251 bytes, without line ends: the sink adds the CR LF.
#pragma once

#include <cstdint>
#include <string>

class TMorvexSink {
public:
  virtual ~TMorvexSink() = default;
  virtual void BeginBlock(const std::string& title) = 0;
  virtual void SendLine(const std::string& text) = 0;
  virtual void EndBlock(const std::string& last) = 0;
};

class TMorvexGate {
public:
  // Begins a block with its title; InBlock := 1 whether or not it was sent.
  void BeginBlock(const std::string& title);
  // Ends a block with its last text (may be empty); InBlock := 0.
  void EndBlock(const std::string& last);
  // One line, inside a block or outside one.
  void SendLine(const std::string& text);

  // The sink in use; null drops everything. The gate does not own it.
  void SetSink(TMorvexSink* sink) { Sink = sink; }
  TMorvexSink* GetSink() const { return Sink; }

  std::uint8_t InBlock = 0;

private:
  TMorvexSink* Sink = nullptr;
};

// The station's one gate; it always exists, with no sink until start-up
// installs the connection.
extern TMorvexGate* MorvexGate;
