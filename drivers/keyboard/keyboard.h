// The station's keyboard driver (keyboard.so, device name "Keyboard", flag
// dfKeyboard). While it is open it takes the program's key presses through
// the key hook: a key of its key map sends its station command, with the text
// typed since the last command key when the key says so; typing keys collect
// that text (Backspace takes back a character); other keys reach the widgets.
// A mode change (device command 23) drops the collected text.
//
// Like a serial POS keyboard it also reads lines from the FIFO (or device)
// of its settings, on its own thread: each line is blank-separated words,
// each the name of a key of its map (pressed as that key), the name of a
// navigation key the map lacks ("Up", "Down", "Left", "Right", "Home", "End",
// "PgUp", "PgDn", "Tab", "Del", "Enter", "Esc", "Back"; pressed in the
// focused window), or text typed as by the typing keys.
//
// The key legend names the keys of the commands 1, 7, 31, 20, 0, 32 and 33
// in this order ("-" for a command without a key), then the bank payment key
// names of the settings.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kKeyboardKeyCount = 16;

#pragma pack(push, 1)
// One key of the key map.
struct TKeyboardKey {
  std::uint16_t VirtualKey;  // Windows virtual-key code; 0 = unused entry
  std::uint8_t Command;      // station command sent
  std::uint8_t WithText;     // 1: the collected text goes with the command
  char Name[12];             // the key's name in the legend (no blanks), NUL-terminated
};
static_assert(sizeof(TKeyboardKey) == 16);

// The settings block (556 bytes).
struct TKeyboardSettings {
  std::uint32_t Version;  // 1
  TKeyboardKey Keys[kKeyboardKeyCount];
  char BankKeyNames[32];       // legend words after the seventh, NUL-terminated
  std::uint32_t CollectText;   // 1: typing keys collect text; 0: they reach the widgets
  std::uint32_t Reserved;
  char FifoPath[256];          // native path (UTF-8) of the key line FIFO; empty = none
};
#pragma pack(pop)
static_assert(sizeof(TKeyboardSettings) == 556);
static_assert(offsetof(TKeyboardSettings, FifoPath) == 300);
static_assert(offsetof(TKeyboardSettings, Keys) == 4);
static_assert(offsetof(TKeyboardSettings, BankKeyNames) == 260);
static_assert(offsetof(TKeyboardSettings, CollectText) == 292);
