/*
 * Converts between calendar values and day numbers with integer arithmetic on 400-year eras of
 * 146097 days. Years are counted from March, which puts the leap day last and lets one formula
 * give the month starts. Decoding rounds the whole value to milliseconds before splitting it, so a
 * time a hair below midnight carries into the next day.
 */
#include "platform/datetime.h"

#include <cmath>
#include <ctime>

namespace {
constexpr std::int64_t kMsPerDay = 86400000;
TClockProc FixedClock = nullptr;
}

void SetClock(TClockProc clock) { FixedClock = clock; }

std::int64_t DaysFromCivil(int y, int m, int d) {
  // Howard Hinnant's days_from_civil, moved from 1970-01-01 to 1899-12-30.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted to get the floor.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1 January 1970 has era 4 and doe 135080, together 719468, which leaves 25569.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468 + 25569;
}

TDateTime EncodeDate(int year, int month, int day) { return static_cast<double>(DaysFromCivil(year, month, day)); }

TDateTime EncodeDateTime(const TCalendarTime& t) {
  const double ms = ((t.Hour * 60.0 + t.Minute) * 60.0 + t.Second) * 1000.0 + t.Millisecond;
  // The time is added before the epoch too: 18:00 on 29 December 1899 is -1 + 0.75 = -0.25.
  return EncodeDate(t.Year, t.Month, t.Day) + ms / kMsPerDay;
}

TCalendarTime DecodeDateTime(TDateTime dt) {
  std::int64_t totalMs = std::llround(dt * kMsPerDay);
  std::int64_t days = totalMs / kMsPerDay;
  std::int64_t ms = totalMs % kMsPerDay;
  // -0.25 gives -21600000 ms on day 0; borrowing a day makes it 64800000 ms, 18:00, on day -1.
  if (ms < 0) {
    ms += kMsPerDay;
    --days;
  }
  // civil_from_days
  std::int64_t z = days - 25569 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  TCalendarTime t;
  t.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.Year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (t.Month <= 2));
  t.Hour = static_cast<int>(ms / 3600000);
  t.Minute = static_cast<int>(ms / 60000 % 60);
  t.Second = static_cast<int>(ms / 1000 % 60);
  t.Millisecond = static_cast<int>(ms % 1000);
  return t;
}

int DayOfWeek(TDateTime dt) {
  // 1899-12-30 was a Saturday.
  const std::int64_t days = static_cast<std::int64_t>(std::floor(dt));
  // Adding 7 keeps the remainder of a negative day from going below zero. Day 0 gives 6 + 1 = 7,
  // Saturday.
  return static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
}

TDateTime FromUnixTime(std::int64_t seconds, int nanoseconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm lt{};
  localtime_r(&t, &lt);
  TCalendarTime c;
  c.Year = lt.tm_year + 1900;
  c.Month = lt.tm_mon + 1;
  c.Day = lt.tm_mday;
  c.Hour = lt.tm_hour;
  c.Minute = lt.tm_min;
  c.Second = lt.tm_sec;
  // Cut off, not rounded, so it cannot reach 1000.
  c.Millisecond = nanoseconds / 1000000;
  return EncodeDateTime(c);
}

TDateTime Now() {
  if (FixedClock) return FixedClock();
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return FromUnixTime(ts.tv_sec, static_cast<int>(ts.tv_nsec));
}

TDateTime DateOf(TDateTime dt) { return std::floor(dt); }
TDateTime TimeOf(TDateTime dt) { return dt - std::floor(dt); }
