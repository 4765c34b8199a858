// A stand-in for the command window as the drivers see it: the callback
// records every station command, refuses it while DeviceManager is busy, and
// runs a command sent from another thread on the GUI thread, waiting for it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct TRecordedCommand {
  std::uint8_t Code = 0;
  std::string Text;      // empty when none
  bool HadText = false;  // a text pointer was given
  bool FromOtherThread = false;
  bool Refused = false;
};

class TFakeCommandWindow {
 public:
  TFakeCommandWindow();
  ~TFakeCommandWindow();
  TFakeCommandWindow(const TFakeCommandWindow&) = delete;
  TFakeCommandWindow& operator=(const TFakeCommandWindow&) = delete;

  // The callback to hand to the device manager.
  static bool Send(std::uint8_t code, const char* text, std::int32_t length);

  std::vector<TRecordedCommand> Commands() const;
  // Runs for every command that is not refused, on the GUI thread; its result is the answer.
  void SetHandler(std::function<bool(const TRecordedCommand&)> handler) { handler_ = std::move(handler); }
  // Lets commands through while the devices are busy (to build nesting).
  void SetIgnoreBusy(bool ignore) { ignoreBusy_ = ignore; }

 private:
  bool Run(TRecordedCommand command);

  mutable std::mutex lock_;
  std::vector<TRecordedCommand> commands_;
  std::function<bool(const TRecordedCommand&)> handler_;
  bool ignoreBusy_ = false;
};
