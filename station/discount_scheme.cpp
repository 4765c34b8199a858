/*
 * Reads a scheme line into an object and works out the percent it gives for a sale line. The
 * constructor takes the common fields first, since the type decides how the rest is parsed: one
 * percent, threshold steps or time windows. Percent then picks the base that belongs to the type
 * and looks it up in the table filled at reading. A scheme read from a line has no card; CreateFor
 * makes a copy that has one.
 */
#include "station/discount_scheme.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "platform/text.h"
#include "station/client_card.h"
#include "station/discount_fields.h"
#include "station/station_settings.h"
#include "station/text_format.h"

namespace {

constexpr Currency kFullPercent = CurrencyFromUnits(100);
constexpr int kSecondsPerDay = 86400;

// A percent of the catalog; outside 0..100 the line is bad input.
Currency ReadPercent(std::string_view field) {
  const Currency p = ParseMoney(field);
  if (p < 0 || p > kFullPercent) throw EInvalidDiscountData(DiscountReadError());
  return p;
}

// Takes one or two digits; a third one stays in s and fails the caller's test for ":" or the end.
bool TakeDigits(std::string_view& s, int& value) {
  std::size_t n = 0;
  while (n < s.size() && n < 2 && s[n] >= '0' && s[n] <= '9') ++n;
  if (n == 0) return false;
  value = 0;
  for (std::size_t i = 0; i < n; ++i) value = value * 10 + (s[i] - '0');
  s.remove_prefix(n);
  return true;
}

// Hours and minutes with ":", optionally seconds: the seconds of the day.
std::optional<int> ReadTimeOfDay(std::string_view field) {
  std::string_view s = TrimText(field);
  int h = 0, m = 0, sec = 0;
  if (!TakeDigits(s, h) || s.empty() || s.front() != ':') return std::nullopt;
  s.remove_prefix(1);
  if (!TakeDigits(s, m)) return std::nullopt;
  if (!s.empty()) {
    if (s.front() != ':') return std::nullopt;
    s.remove_prefix(1);
    if (!TakeDigits(s, sec) || !s.empty()) return std::nullopt;
  }
  if (h > 23 || m > 59 || sec > 59) return std::nullopt;
  // "08:30" gives (8 * 60 + 30) * 60 = 30600.
  return (h * 60 + m) * 60 + sec;
}

TDateTime TimeValue(int seconds) { return static_cast<double>(seconds) / kSecondsPerDay; }

// The time of day of a value to the second, as its "hhnnss" text would order.
int SecondsOfDay(TDateTime t) {
  const TCalendarTime c = DecodeDateTime(t);
  return (c.Hour * 60 + c.Minute) * 60 + c.Second;
}

}  // namespace

TAbstractDiscount::TAbstractDiscount(std::string_view line) {
  std::string_view rest = line;
  const std::int32_t id = ReadInteger(NextField(rest));
  // The absolute value of the smallest integer does not exist.
  if (id == std::numeric_limits<std::int32_t>::min()) throw EInvalidDiscountData(DiscountReadError());
  const std::int32_t type = ReadInteger(NextField(rest));
  Priority = ReadInteger(NextField(rest));
  Name = NextField(rest);
  // The sign of the id is a flag: -7 gives Id 7 with MarksClient set.
  MarksClient = id < 0;
  Id = id < 0 ? -id : id;
  DiscountType = static_cast<std::uint8_t>(type & 0xFF);

  switch (DiscountType) {
    case dtFixed:
      FixedPercent = ReadPercent(NextField(rest));
      break;
    case dtCheckAmount:
    case dtAccumulated:
    case dtQuantity:
      ReadSteps(rest);
      break;
    case dtWeekday:
    case dtDate:
      ReadTimeTable(rest);
      break;
    // An unknown type is accepted, its remaining fields are left unread, and Percent gives 0 for
    // it.
    default:
      break;
  }
}

void TAbstractDiscount::ReadSteps(std::string_view& rest) {
  // At least one pair: a line that ends after its name is refused.
  do {
    TStepEntry e;
    // The cast makes the product a Currency, wide enough for any 32-bit threshold; 500 is kept as
    // 5000000.
    e.Threshold = static_cast<Currency>(ReadInteger(NextField(rest))) * kCurrencyScale;
    e.Percent = ReadPercent(NextField(rest));
    Steps.push_back(e);
  } while (!rest.empty());
  EntryCount = static_cast<std::int32_t>(Steps.size());
}

void TAbstractDiscount::ReadTimeTable(std::string_view& rest) {
  // pending holds the day field that the next round reads. In "1$08:00$12:00$5$2$09:00$10:00$3"
  // the field "2" is not a time, so it ends the windows of weekday 1 and becomes the day of the
  // next round.
  std::string pending = NextField(rest);
  do {
    std::int32_t day = 0;
    if (DiscountType == dtWeekday) {
      day = ReadInteger(pending);
      if (day < 1 || day > 7) throw EInvalidDiscountData(DiscountDateError());
    } else {
      std::string_view text(pending);
      const std::int32_t d = TakeNumber(text);
      const std::int32_t m = TakeNumber(text);
      if (d < 1 || d > 31 || m < 1 || m > 12) throw EInvalidDiscountData(DiscountDateError());
      // 31 December gives 31 + 12 * 256 = 3103; a day stays below 256, so no two dates share a
      // number.
      day = d + m * 256;
    }
    while (!rest.empty()) {
      std::string field = NextField(rest);
      const auto from = field.find(':') != std::string::npos ? ReadTimeOfDay(field) : std::nullopt;
      if (!from) {
        // Not a time: the next weekday or date; read only when more follows.
        pending = std::move(field);
        break;
      }
      const auto to = ReadTimeOfDay(NextField(rest));
      if (!to) throw EInvalidDiscountData(DiscountReadError());
      TTimeEntry e;
      e.Day = day;
      e.FromTime = TimeValue(*from);
      e.ToTime = TimeValue(*to);
      e.Percent = ReadPercent(NextField(rest));
      TimeTable.push_back(e);
    }
  } while (!rest.empty());
  EntryCount = static_cast<std::int32_t>(TimeTable.size());
}

std::unique_ptr<TAbstractDiscount> TAbstractDiscount::CreateFor(const TAbstractDiscount& scheme,
                                                                const TDisClientFull* card) {
  std::unique_ptr<TAbstractDiscount> copy(new TAbstractDiscount(scheme));
  // Only the copy is bound, so the source scheme can serve other cards. The pointer is not owned:
  // the card must outlive the copy.
  copy->Card = card;
  return copy;
}

Currency TAbstractDiscount::Percent(const TDiscountLine& line, const TDiscountDocument& document) const {
  switch (DiscountType) {
    case dtFixed:
      return FixedPercent;
    case dtCheckAmount:
      return StepPercent(document.Total);
    case dtAccumulated: {
      // Without a card the base starts at 0. A sum overflows only when both parts have the same
      // sign, so the sign of Total tells which limit applies.
      Currency base = Card ? Card->Accumulated : 0;
      // An amount of the card catalog near the limit stays there instead of
      // wrapping round to a negative base.
      if (StationSettings.AddCurrentSum && __builtin_add_overflow(base, document.Total, &base))
        base = document.Total < 0 ? std::numeric_limits<Currency>::min() : std::numeric_limits<Currency>::max();
      return StepPercent(base);
    }
    case dtWeekday:
    case dtDate:
      return TimePercent(document.StartTime);
    case dtQuantity:
      return StepPercent(line.Quantity);
    default:
      return 0;
  }
}

Currency TAbstractDiscount::StepPercent(Currency base) const {
  Currency result = 0;
  // The last step not above the base wins: with 100 giving 3 and 500 giving 5, a base of 499 gives
  // 3 and 500 gives 5. The walk stops at the first higher threshold, so the line must list its
  // steps in ascending order.
  for (const TStepEntry& e : Steps) {
    if (e.Threshold > base) return result;
    result = e.Percent;
  }
  return result;
}

Currency TAbstractDiscount::TimePercent(TDateTime moment) const {
  const TCalendarTime c = DecodeDateTime(moment);
  // Monday 1 .. Sunday 7 (DayOfWeek counts from Sunday).
  const int weekday = (DayOfWeek(EncodeDate(c.Year, c.Month, c.Day)) + 5) % 7 + 1;
  // Packed as ReadTimeTable packs Day, so the two compare directly: 9 May is 9 + 5 * 256 = 1289.
  const std::int32_t date = c.Day + c.Month * 256;
  const int now = (c.Hour * 60 + c.Minute) * 60 + c.Second;
  for (const TTimeEntry& e : TimeTable) {
    const bool day = DiscountType == dtWeekday ? e.Day == weekday : e.Day == date;
    // Both ends belong to the window, and the first fitting entry wins when windows overlap.
    if (day && SecondsOfDay(e.FromTime) <= now && now <= SecondsOfDay(e.ToTime)) return e.Percent;
  }
  return 0;
}

std::string TAbstractDiscount::Description() const {
  return Format(Cp("тип:%d схема:%d имя:%s клиент:%s"),
                {static_cast<int>(DiscountType), Id, Name, Card ? Card->Name : Cp("нет")});
}
