// What the station's own drivers share: the information record, the
// callback slot and the frame of a set-up dialog.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pos_driver.h"

class QFormLayout;
class QWidget;

// Fills the information record; the result is what export "4" returns
// (184, or 0 when the buffer is missing or of another size).
std::int32_t FillDeviceInfo(TDeviceInfo* info, std::int32_t size, const char* name,
                            std::initializer_list<int> commands, std::uint32_t settingsSize,
                            std::uint32_t flags = 0, const std::string& legend = {});

// Copies a settings record out of or into the station's block; False when
// the block is missing or has another size.
template <typename T>
bool TakeSettings(T& out, const void* block, std::int32_t size) {
  if (!block || size != static_cast<std::int32_t>(sizeof(T))) return false;
  std::memcpy(&out, block, sizeof(T));
  return true;
}
template <typename T>
bool GiveSettings(const T& in, void* block, std::int32_t size) {
  if (!block || size != static_cast<std::int32_t>(sizeof(T))) return false;
  std::memcpy(block, &in, sizeof(T));
  return true;
}

// The station's callback as set by export "6", safe to read from any thread.
class TCallbackSlot {
 public:
  void Set(TDeviceCallback cb) { cb_.store(cb); }
  // Sends a station command; False without a callback.
  bool Send(std::uint8_t code, const std::string& text) const {
    TDeviceCallback cb = cb_.load();
    if (!cb) return false;
    return cb(code, text.empty() ? nullptr : text.c_str(), static_cast<std::int32_t>(text.size()));
  }

 private:
  std::atomic<TDeviceCallback> cb_{nullptr};
};

// True when the program runs a widget application, so that dialogs can be shown.
bool WidgetsAvailable();

// Runs a modal set-up dialog (object name "DriverSetup") with a form that
// build fills and OK / Cancel buttons; apply runs when OK closes it. False
// when it was cancelled or cannot be shown.
bool RunSetupDialog(const char* titleUtf8, const std::function<void(QFormLayout*, QWidget*)>& build,
                    const std::function<void()>& apply);

// A relative path taken from the folder of the driver's shared object (the
// program folder of an installed station); other paths stay as they are.
std::string BesideDriver(const std::string& path);

// A Windows-1251 fixed field as text for a widget, and back.
std::string FieldToUtf8(const char* field, std::size_t n);
void Utf8ToField(char* field, std::size_t n, const std::string& utf8);

// Writes all bytes to a file descriptor through short writes and EINTR;
// False when the file took less.
bool WriteWhole(int fd, const std::string& bytes);

// Writes bytes whole into a new file beside path, flushed, that then
// replaces the file at path, so a power cut leaves the old or the new
// contents; False (path untouched) when that failed.
bool ReplaceWhole(const std::string& path, const std::string& bytes);

// What reading a driver's state file found.
enum class TStateLoad { Loaded, Missing, Broken };

// What a driver's reading thread shares with the one that opens and closes
// it: the descriptor it reads, the eventfd that wakes it for the close, and
// its state under Lock (both descriptors closed with it).
struct TReaderThreadState {
  int Fd = -1;
  int Wake = -1;
  std::mutex Lock;
  std::condition_variable Changed;
  bool Stop = false;
  bool Busy = false;  // inside a station command
  bool Exited = false;
  TReaderThreadState() = default;
  TReaderThreadState(const TReaderThreadState&) = delete;
  TReaderThreadState& operator=(const TReaderThreadState&) = delete;
  ~TReaderThreadState();
};

// Tells the reading thread to stop and wakes it; joins it once it has ended.
// A thread inside a station command may be waiting for the very command that
// closes it: it is detached and ends by itself once that returns.
void StopReaderThread(std::shared_ptr<TReaderThreadState> reader, std::thread& thread);

// True when every byte of the block is 0.
bool AllZero(const void* data, std::size_t size);
