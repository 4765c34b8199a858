// Hidden command windows: a window procedure reached by synchronous sends
// from any thread and by posted messages, all run on the GUI thread.
//
// A window is created from a registered window class (a name and a
// procedure). A send on the GUI thread calls the procedure directly, so sends
// nest; a send from another thread waits until the GUI thread has run the
// message, which it does in its main loop and in every nested modal loop.
// Destroying a window releases with 0 the senders whose messages have not
// started; a message already running answers its sender when it ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The handle of a window; 0 is no window.
using TWindowHandle = std::uintptr_t;
// The module instance a window class belongs to.
using TModuleInstance = std::uintptr_t;

using TWindowProc = std::intptr_t (*)(TWindowHandle window, std::uint32_t message, std::intptr_t wParam,
                                      std::intptr_t lParam);

// The first message number free for a program's own messages.
constexpr std::uint32_t WM_USER = 0x400;

struct TWindowClass {
  TWindowProc Proc = nullptr;
  TModuleInstance Instance = 0;
  std::string Name;
};

// The class of that name and instance, when registered.
bool GetWindowClass(TModuleInstance instance, std::string_view name, TWindowClass* out);
// False when a class of that name and instance is registered already.
bool RegisterWindowClass(const TWindowClass& windowClass);
bool UnregisterWindowClass(std::string_view name, TModuleInstance instance);

// Creates a hidden window of a registered class on the calling (GUI) thread;
// 0 when the class is not registered or there is no application object.
TWindowHandle CreateCommandWindow(std::string_view className, TModuleInstance instance);
// Destroys the window: later sends return 0 at once, and senders waiting on
// other threads for a message not yet started are released with 0. False
// when there is no such window.
bool DestroyCommandWindow(TWindowHandle window);
bool IsCommandWindow(TWindowHandle window);

// Sends a message and returns the procedure's result; 0 when the window does
// not exist or is destroyed before the message ran. Callable from any thread.
std::intptr_t SendCommandMessage(TWindowHandle window, std::uint32_t message, std::intptr_t wParam,
                                 std::intptr_t lParam);
// Queues a message carrying a copy of the text: it runs once the GUI thread's
// loop takes it, with wParam = the text's length and lParam = the copy (null
// for an empty text). False when the window does not exist.
bool PostCommandMessage(TWindowHandle window, std::uint32_t message, std::string_view text);

// What a window procedure answers to a message it does not handle.
std::intptr_t DefaultWindowProc(TWindowHandle window, std::uint32_t message, std::intptr_t wParam,
                                std::intptr_t lParam);
