// The keyboard hook of the program: keyboard drivers register a hook through
// the exported C function PosRegisterKeyHook (platform/pos_driver.h); an
// application-wide event filter feeds every key press to the hooks as a
// Windows virtual-key code and swallows the keys they consume.
#pragma once

#include <cstdint>

#include "platform/pos_driver.h"

extern "C" POS_EXPORT void PosRegisterKeyHook(TKeyHookProc hook, void* context, std::int32_t add);
// A key press delivered to the focused widget (navigation and editing keys:
// arrows, Home, End, page keys, Tab, Delete, Enter, Escape, Backspace), from
// any thread; it returns once the GUI thread has delivered it. Other keys
// are ignored.
extern "C" POS_EXPORT void PosPressKey(std::int32_t virtualKey);

// Installs the application-wide key filter (GUI thread; once an application
// object exists). Installing twice does nothing.
void EnableKeyHook();
// Removes the filter; registered hooks stay registered.
void DisableKeyHook();

// While one lives (GUI thread), key presses are not offered to the hooks and
// reach the focused widget: a modal message box shown then is closed from
// the keyboard, which a keyboard driver would otherwise take every key of.
class TKeyHooksSuspended {
 public:
  TKeyHooksSuspended();
  ~TKeyHooksSuspended();
  TKeyHooksSuspended(const TKeyHooksSuspended&) = delete;
  TKeyHooksSuspended& operator=(const TKeyHooksSuspended&) = delete;
};
bool KeyHooksSuspended();

// Offers one key press to the hooks in order; True when one consumed it.
bool DispatchKeyHooks(std::int32_t virtualKey, std::int32_t keyChar);

// Queues one key press of the key: once the event loop runs, it goes to the
// hooks like a real key and, when no hook consumes it, to the focused widget.
void SynthesizeKeyPress(std::int32_t virtualKey);

// The Windows virtual-key code of a Qt key (Qt::Key and keyboard modifiers
// as plain integers); 0 when there is none.
std::int32_t VirtualKeyFromQtKey(int qtKey, unsigned qtModifiers);
