// The entries of the card catalog "clients.dat": where a card's line stands
// in the file (exact cards and ranges of cards), and one card as presented,
// read from its line, with its own copies of the schemes it holds.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/currency.h"
#include "platform/text.h"
#include "station/discount_scheme.h"

class TFileHandle;

// A line whose two codes are equal: kept in the map under that code.
struct TDisClient {
  std::int32_t Offset = 0;  // the line in the file, without its line end
  std::int32_t Length = 0;
};

// A line whose two codes differ: all codes between the two as 64-bit integers.
struct TClientsInterval {
  std::string CodeLow;  // the first two fields of the line
  std::string CodeHigh;
  std::int32_t Offset = 0;
  std::int32_t Length = 0;
  // The bounds read once at loading; empty when a field is not an integer,
  // and then the range never matches.
  std::optional<std::int64_t> Low;
  std::optional<std::int64_t> High;

  TClientsInterval(std::string codeLow, std::string codeHigh, std::int32_t offset, std::int32_t length);
  bool Holds(std::int64_t code) const { return Low && High && *Low <= code && code <= *High; }
};

using TBoundSchemes = std::map<std::string, std::unique_ptr<TAbstractDiscount>, TextLess1251>;

// One card as presented.
class TDisClientFull {
 public:
  // Reads the card's line of length bytes at offset: the two codes, the scheme
  // ids, the accumulated amount and the client name. Raises
  // EInvalidDiscountData when the line cannot be read whole or is malformed.
  TDisClientFull(TFileHandle& file, std::int32_t offset, std::int32_t length);
  TDisClientFull(const TDisClientFull&) = delete;
  TDisClientFull& operator=(const TDisClientFull&) = delete;

  std::string CodeLow;
  std::string CodeHigh;
  std::int32_t Offset = 0;
  std::int32_t Length = 0;
  std::vector<std::int32_t> SchemeIds;
  std::int32_t SchemeCount = 0;
  Currency Accumulated = 0;
  std::string Name;    // Windows-1251
  bool Marks = false;  // one of the card's schemes marks its client
  TBoundSchemes BoundSchemes;
  std::string CardCode;  // the code under which it was presented
};
