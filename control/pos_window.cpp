#include "control/pos_window.h"

#include "station/device_manager.h"

#include <cstring>

#include "station/notice.h"
#include "station/station_state.h"

std::atomic<TWindowHandle> POSWindowHandle{0};
std::uint8_t CommandDone = 1;
TProcessCommand ProcessCommandHandler = nullptr;

namespace {

constexpr const char* kPOSWindowClass = "POSWindow";
constexpr std::uint32_t kLastCommandMessage = 0x7FFF;

// True while the device manager is inside a device command: a driver that
// calls back from its own command handling is refused then.
bool DeviceManagerBusy() { return DeviceManager && DeviceManager->Busy(); }

// Counts a command as running for as long as it is executed, nested ones included.
class TCommandNestingScope {
 public:
  TCommandNestingScope() { ++CommandNesting; }
  ~TCommandNestingScope() { --CommandNesting; }
  TCommandNestingScope(const TCommandNestingScope&) = delete;
  TCommandNestingScope& operator=(const TCommandNestingScope&) = delete;
};

// A text from a driver is taken only within its length and up to its NUL; a
// missing text or a length below 1 is no text.
void BoundCommandText(const char*& text, std::int32_t& length) {
  if (!text || length <= 0) {
    length = 0;
    return;
  }
  const void* nul = std::memchr(text, 0, static_cast<std::size_t>(length));
  if (nul) length = static_cast<std::int32_t>(static_cast<const char*>(nul) - text);
}

bool Refused(std::uint32_t code) {
  return !InputEnabled || DeviceManagerBusy() || code > 63 || !CommandInSet(AllowedCommands, code);
}

}  // namespace

bool CreatePOSWindow(TModuleInstance instance) {
  DestroyPOSWindow();
  TWindowClass registered;
  if (GetWindowClass(instance, kPOSWindowClass, &registered)) {
    if (registered.Proc != &POSWindowProc) {
      UnregisterWindowClass(kPOSWindowClass, instance);
      RegisterWindowClass(TWindowClass{&POSWindowProc, instance, kPOSWindowClass});
    }
  } else {
    RegisterWindowClass(TWindowClass{&POSWindowProc, instance, kPOSWindowClass});
  }
  POSWindowHandle = CreateCommandWindow(kPOSWindowClass, instance);
  return POSWindowHandle != 0;
}

void DestroyPOSWindow() {
  const TWindowHandle window = POSWindowHandle.exchange(0);
  if (window != 0) DestroyCommandWindow(window);
}

bool SendPOSCommand(std::uint8_t code, const char* text, std::int32_t length) {
  const TWindowHandle window = POSWindowHandle;
  if (window == 0) return false;
  return SendCommandMessage(window, WM_USER + code, length, reinterpret_cast<std::intptr_t>(text)) != 0;
}

bool PostPOSCommand(std::uint8_t code, std::string_view text) {
  const TWindowHandle window = POSWindowHandle;
  if (window == 0) return false;
  return PostCommandMessage(window, WM_USER + code, text);
}

std::intptr_t POSWindowProc(TWindowHandle window, std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
  if (message < WM_USER || message > kLastCommandMessage) return DefaultWindowProc(window, message, wParam, lParam);
  const bool done = ExecutePOSCommand(message - WM_USER, reinterpret_cast<const char*>(lParam),
                                      static_cast<std::int32_t>(wParam));
  return done ? 1 : 0;
}

bool ExecutePOSCommand(std::uint32_t code, const char* text, std::int32_t length) {
  TCommandNestingScope nesting;
  BoundCommandText(text, length);
  bool result = false;
  CommandDone = 0;
  do {
    if (Refused(code) || !ProcessCommandHandler) {
      CommandDone = 1;
      result = false;
    } else {
      result = ProcessCommandHandler(static_cast<std::uint8_t>(code), text, length);
    }
  } while (CommandDone == 0);
  return result;
}
