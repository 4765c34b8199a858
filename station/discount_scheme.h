// One discount scheme of the back office's catalog "discounts.txt": id, type,
// priority, name and the data of its type (a fixed percent, a table of steps,
// or a table of weekdays or dates with time windows). Given a check line and
// its sale document it answers with the scheme's percent for that line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/currency.h"
#include "platform/datetime.h"
#include "station/discount_line.h"

class TDisClientFull;

// Scheme types.
enum : std::uint8_t {
  dtFixed = 1,        // FixedPercent; needs a presented card
  dtCheckAmount = 2,  // the document's total, by steps
  dtAccumulated = 3,  // the card's accumulated amount (plus the total), by steps; needs a card
  dtWeekday = 4,      // the document's start, by weekday and time window
  dtDate = 5,         // the document's start, by day, month and time window
  dtQuantity = 6,     // the line's quantity, by steps
};

// The values of the sale document that the schemes read.
struct TDiscountDocument {
  Currency Total = 0;       // amount of the document before discount
  TDateTime StartTime = 0;  // when the sale started
};

struct TStepEntry {
  Currency Threshold = 0;  // whole units
  Currency Percent = 0;
};

struct TTimeEntry {
  std::int32_t Day = 0;  // weekday 1..7 (Monday 1), or day of month + month x 256
  TDateTime FromTime = 0;
  TDateTime ToTime = 0;
  Currency Percent = 0;
};

class TAbstractDiscount {
 public:
  // Reads one line of "discounts.txt" (without its line end); a line that
  // cannot be read whole raises an exception (EInvalidDiscountData or another).
  explicit TAbstractDiscount(std::string_view line);
  // A copy of the scheme bound to a presented card; the card owns the copy.
  static std::unique_ptr<TAbstractDiscount> CreateFor(const TAbstractDiscount& scheme, const TDisClientFull* card);

  // Whether the scheme is offered only through a card that lists it.
  bool NeedsCard() const { return DiscountType == dtFixed || DiscountType == dtAccumulated; }

  // The percent for the line of the document; 0 means the scheme gives nothing.
  Currency Percent(const TDiscountLine& line, const TDiscountDocument& document) const;
  // "тип:%d схема:%d имя:%s клиент:%s" with the client of the bound card, or "нет".
  std::string Description() const;

  // The table look-ups of Percent.
  Currency StepPercent(Currency base) const;
  Currency TimePercent(TDateTime moment) const;

  std::int32_t Id = 0;
  std::uint8_t DiscountType = 0;
  std::int32_t Priority = 0;
  std::string Name;  // Windows-1251
  bool MarksClient = false;
  Currency FixedPercent = 0;
  std::int32_t EntryCount = 0;
  std::vector<TStepEntry> Steps;
  std::vector<TTimeEntry> TimeTable;
  const TDisClientFull* Card = nullptr;

 private:
  TAbstractDiscount() = default;
  void ReadSteps(std::string_view& rest);
  void ReadTimeTable(std::string_view& rest);
};
