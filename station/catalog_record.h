// One line of the goods catalog file: 86 bytes of fixed-width Windows-1251 text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/currency.h"
#include "station/goods_code.h"

#pragma pack(push, 1)
struct TCatalogRecord {
  char Head[6];    // not read by the station
  char Code[13];   // up to 13 digits or one character, blanks around it
  char Name[50];   // blanks and control characters around it removed; a NUL ends it
  char Price[15];  // decimal text in roubles, right-aligned
  char LineEnd[2]; // CR LF; the last line may lack it
};
#pragma pack(pop)

static_assert(sizeof(TCatalogRecord) == 86);
static_assert(offsetof(TCatalogRecord, Code) == 6);
static_assert(offsetof(TCatalogRecord, Name) == 19);
static_assert(offsetof(TCatalogRecord, Price) == 69);
static_assert(offsetof(TCatalogRecord, LineEnd) == 84);

constexpr std::size_t kCatalogLineSize = sizeof(TCatalogRecord);
// A last line without its CR LF.
constexpr std::size_t kCatalogLastLineSize = offsetof(TCatalogRecord, LineEnd);

// The code value of a catalog code field: one character gives minus its code;
// a decimal integer (an optional sign and digits) of at most the field's 13
// characters gives its value plus its length times 10^14; anything else
// gives 0, a line that is never found. Blanks and control characters around
// the code are not counted.
TGoodsCode ParseCatalogCode(std::string_view field);
// The code value of the line at line, of which available bytes can be read;
// 0 when they do not hold its code field whole.
TGoodsCode ParseCatalogLineCode(const char* line, std::size_t available);

// The item name of a line, trimmed: a view into the record, and a copy.
std::string_view CatalogItemNameText(const TCatalogRecord& record);
std::string CatalogItemName(const TCatalogRecord& record);

// Reads a price field: optional leading blanks, an optional sign, digits, an
// optional "." with digits, an optional exponent ("E" or "e", optional sign,
// digits), nothing after it. The value is exact, rounded half up to the last
// of the four decimals. Empty when the text does not read so or the value
// does not fit.
std::optional<Currency> ParseCatalogPrice(std::string_view field);

// The price of a line; 0 when the field does not read.
Currency CatalogItemPrice(const TCatalogRecord& record);
