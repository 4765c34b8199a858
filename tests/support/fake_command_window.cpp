/*
 * Passes each command from the static callback to the live window's Run, on the main thread only.
 * A call from another thread posts the work and blocks on a future, so the main thread must keep
 * running posted tasks meanwhile.
 */
#include "tests/support/fake_command_window.h"

#include <future>

#include "platform/main_thread.h"
#include "station/device_manager.h"
#include "station/station_state.h"

namespace {
TFakeCommandWindow* Current = nullptr;
}

TFakeCommandWindow::TFakeCommandWindow() { Current = this; }
TFakeCommandWindow::~TFakeCommandWindow() { Current = nullptr; }

std::vector<TRecordedCommand> TFakeCommandWindow::Commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}

bool TFakeCommandWindow::Run(TRecordedCommand command) {
  command.Refused = !ignoreBusy_ && DeviceManager && DeviceManager->Busy();
  {
    // Held just for the append, so a handler may call Send or Commands without deadlock.
    std::lock_guard<std::mutex> g(lock_);
    commands_.push_back(command);
  }
  if (command.Refused) return false;
  return handler_ ? handler_(command) : true;
}

bool TFakeCommandWindow::Send(std::uint8_t code, const char* text, std::int32_t length) {
  TRecordedCommand c;
  c.Code = code;
  c.HadText = text != nullptr;
  if (text && length > 0) c.Text.assign(text, static_cast<std::size_t>(length));
  if (!Current) return false;
  if (IsMainThread()) return Current->Run(c);
  c.FromOtherThread = true;
  auto done = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = done->get_future();
  // Current is looked up again here, as the window may have gone since posting; the answer is then
  // false.
  PostToMainThread([c, done] { done->set_value(Current ? Current->Run(c) : false); });
  return answer.get();
}
