// The station's touch-screen driver (touch_screen.so, device name exactly
// "TouchScreen"). Its "GetDataFromScrnKbd" shows an on-screen keyboard
// dialog (object name "ScreenKeyboard") with the prompt, a text field
// ("text", hidden characters when masked) and keys to press; OK gives the
// typed text, Cancel an empty one. It handles no device command.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pos_driver.h"

extern "C" POS_EXPORT const char* GetDataFromScrnKbd(void* owner, char* buffer, int32_t maxLength, int32_t masked,
                                                     const char* prompt);

#pragma pack(push, 1)
// The settings block (16 bytes).
struct TTouchScreenSettings {
  std::uint32_t Version;  // 1
  std::uint32_t Layout;   // 0: digits only; 1: digits, Russian and Latin letters
  std::uint32_t KeySize;  // side of a key in pixels, 32 .. 120
  std::uint32_t Reserved;
};
#pragma pack(pop)
static_assert(sizeof(TTouchScreenSettings) == 16);
static_assert(offsetof(TTouchScreenSettings, KeySize) == 8);
