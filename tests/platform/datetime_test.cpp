/*
 * Calendar fields and serial day numbers are converted both ways and compared with fixed values:
 * the whole part of a serial counts days from 30 December 1899, the fraction is the share of the
 * day gone by.
 */
#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace {

TEST(DateTime, KnownDatesRoundTrip) {
  struct Case {
    int Y, M, D;
    double Serial;
    int Weekday;  // 1 = Sunday
  };
  const Case cases[] = {
      {1899, 12, 30, 0, 7}, {1900, 3, 1, 61, 5},     {1970, 1, 1, 25569, 5},
      {2000, 1, 1, 36526, 7}, {2024, 2, 29, 45351, 5}, {2026, 12, 19, 46375, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.Y, c.M, c.D), c.Serial) << c.Y << "-" << c.M << "-" << c.D;
    const TCalendarTime t = DecodeDateTime(c.Serial);
    EXPECT_EQ(t.Year, c.Y);
    EXPECT_EQ(t.Month, c.M);
    EXPECT_EQ(t.Day, c.D);
    // The added 0.75 is 18:00 of the same day; it must not shift the weekday.
    EXPECT_EQ(DayOfWeek(c.Serial + 0.75), c.Weekday);
  }
}

TEST(DateTime, TimeOfDayToTheMillisecond) {
  const TCalendarTime in{2026, 12, 19, 23, 59, 59, 999};
  const TDateTime dt = EncodeDateTime(in);
  EXPECT_EQ(DateOf(dt), 46375);
  EXPECT_NEAR(TimeOf(dt), (86400.0 - 0.001) / 86400.0, 1e-9);
  const TCalendarTime out = DecodeDateTime(dt);
  EXPECT_EQ(out.Day, 19);
  EXPECT_EQ(out.Hour, 23);
  EXPECT_EQ(out.Minute, 59);
  EXPECT_EQ(out.Second, 59);
  EXPECT_EQ(out.Millisecond, 999);
  // Noon exactly, and a value a hair below midnight rounds to the next day.
  EXPECT_EQ(DecodeDateTime(46375.5).Hour, 12);
  // 1e-10 of a day is about 9 microseconds, far under half a millisecond.
  const TCalendarTime next = DecodeDateTime(46376 - 1e-10);
  EXPECT_EQ(next.Day, 20);
  EXPECT_EQ(next.Hour, 0);
}

TEST(DateTime, NowIsLocalTime) {
  const std::time_t t = std::time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  const TCalendarTime now = DecodeDateTime(Now());
  EXPECT_EQ(now.Year, lt.tm_year + 1900);
  EXPECT_EQ(now.Month, lt.tm_mon + 1);
  // Five seconds of slack, as the clock goes on between the two readings.
  EXPECT_NEAR(FromUnixTime(t), Now(), 5.0 / 86400);
}

}  // namespace
