// The station's emulated card payment terminal (card_terminal.so, device name
// "CardTerminal"), a mandatory device: a payment it declines fails the
// station's command.
//
//  - dcAuthorizePayment approves a non-cash payment (kind 1 to 7, an amount
//    above 0, card data with a card number) and keeps it;
//  - dcPaymentAvailable says yes for a non-cash kind;
//  - dcRefundPayment with one record twice cancels what that record names:
//    the latest approval or refund of it still in force. With a source
//    payment and then a refund it pays the refund back to the source's card;
//    it declines when the kinds or the card numbers (card data before "=")
//    differ, the amount is not above 0, the source record is empty, or the
//    source's refunded amount (Applied, raised by each refund given against
//    it) exceeds its amount.
// A refund or cancellation that repeats one in force answers True and does
// nothing again; cancelling what it never approved or refunded is declined.
//
// Its operations live in the state file of its settings, written whole and
// renamed, so they survive restarts. Each is kept under a SHA-256 of the
// records: an approval by its record with Tag and Applied zeroed (the entry
// record it approved and the document's copy cancelled later differ only
// there), a refund by both records with their tags zeroed, and also by its own
// record like an approval, for its cancellation. No card data is kept in the
// clear: digests, kinds, amounts and the last four digits of the card number.
// A state file it cannot read keeps the terminal closed and is left as it is.
//
// For tests the settings can make it refuse a command after a number of
// accepted ones (that one command, or every one from then on), or go offline:
// not ready, every command refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr std::uint32_t kCardTerminalSettingsVersion = 1;

#pragma pack(push, 1)
// The settings block (272 bytes).
struct TCardTerminalSettings {
  std::uint32_t Version;          // 1
  char StatePath[256];            // native path (UTF-8); relative: beside the driver
  std::int32_t RefuseAfter;       // refuse the command after this many accepted ones; -1 = never
  std::uint8_t RefuseEveryTime;   // 0: only that one command; 1: every command from then on
  std::uint8_t Offline;           // 1: not ready, every command refused
  std::uint8_t Reserved[6];
};
#pragma pack(pop)
static_assert(sizeof(TCardTerminalSettings) == 272);
static_assert(offsetof(TCardTerminalSettings, RefuseAfter) == 260);
static_assert(offsetof(TCardTerminalSettings, RefuseEveryTime) == 264);
static_assert(offsetof(TCardTerminalSettings, Offline) == 265);

// The settings of a newly installed terminal.
inline TCardTerminalSettings DefaultCardTerminalSettings() {
  TCardTerminalSettings s{};
  s.Version = kCardTerminalSettingsVersion;
  std::strcpy(s.StatePath, "card_terminal.state");
  s.RefuseAfter = -1;
  return s;
}
