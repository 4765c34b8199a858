// The station's customer display driver (customer_display.so, device name
// "CustomerDisplay"). While it is open it appends what the customer is to see
// to the file or device of its settings, one Windows-1251 line ended by CR LF
// per command: the text of dcShowText (an empty line when the text is empty,
// which clears the display), and for dcShowTotal the total caption, a blank
// and the amount due with two decimals; for dcItemEntered the item's name,
// quantity and price, for dcItemCancelled the same after "ОТМЕНА ", and for
// dcCheckAborted an empty line.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The settings block (296 bytes).
struct TCustomerDisplaySettings {
  std::uint32_t Version;   // 1
  char OutputPath[256];    // native path (UTF-8) of the file or device, NUL-terminated
  char TotalCaption[32];   // Windows-1251, NUL-terminated
  std::uint32_t Reserved;
};
#pragma pack(pop)
static_assert(sizeof(TCustomerDisplaySettings) == 296);
static_assert(offsetof(TCustomerDisplaySettings, OutputPath) == 4);
static_assert(offsetof(TCustomerDisplaySettings, TotalCaption) == 260);
