// The text helpers with which the journal's lines and the check copies are
// laid out (54-character lines, values right-aligned behind dots), and the
// payment kind names they use. Texts are Windows-1251; numbers take the
// station's decimal separator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/currency.h"
#include "sessions/sale_records.h"

// The 11-character kind names of journal lines and check copies: only kinds
// 1 and 8 have one, every other entry is "??? .......".
extern const std::string PaymentKindNames[kPaymentKindCount];
// The name of any kind, "??? ......." outside 0..8.
const std::string& JournalPaymentKindName(std::int32_t kind);

// The text without its trailing spaces.
std::string TrimRightSpaces(std::string_view text);
// The text with "." in front until it has at least width characters.
std::string PadLeftDots(std::string_view text, std::size_t width);
// At most count characters, ending before the first NUL or stop character.
std::string CharsToStr(const char* characters, std::size_t count, char stop);
// The name column of a check copy line: the name cut to 30 characters with
// one space kept after its last word, filled with dots to 30, then the
// quantity: 30 characters, " (", "%7.3f", ") ".
std::string FormatItemColumn(const char* characters, std::size_t count, char stop, Currency quantity);
// The amount column: " %f" with dots in front up to 9 characters.
std::string FormatMoneyColumn(Currency amount);
