// The station's line reader driver for barcode scanners and magnetic card
// readers (line_reader.so, device name "Scanner", and card_reader.so, device
// name "CardReader"; the same driver with another default command).
//
// While it is open, a thread of its own reads the serial device or FIFO of
// its settings and sends every line, ended by CR, LF or both, as the station
// command of its settings with the line as text (empty lines are skipped, a
// line is cut to 255 bytes). A serial device is set to raw mode at the baud
// rate of the settings. It handles no device command.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The settings block (272 bytes).
struct TLineReaderSettings {
  std::uint32_t Version;         // 1
  char DevicePath[256];          // native path (UTF-8) of the serial device or FIFO, NUL-terminated
  std::uint32_t StationCommand;  // 9 for a scanner, 8 for a card reader
  std::uint32_t BaudRate;        // serial devices: 1200 .. 115200; 0 leaves the line as it is
  std::uint32_t Reserved;
};
#pragma pack(pop)
static_assert(sizeof(TLineReaderSettings) == 272);
static_assert(offsetof(TLineReaderSettings, DevicePath) == 4);
static_assert(offsetof(TLineReaderSettings, StationCommand) == 260);
static_assert(offsetof(TLineReaderSettings, BaudRate) == 264);
