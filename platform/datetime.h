// The station's date-time: a double of days since 30 December 1899 plus the
// fraction of the day, in local time.
#pragma once

#include <cstdint>

using TDateTime = double;

struct TCalendarTime {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// Days since 1899-12-30 of a calendar date (proleptic Gregorian).
std::int64_t DaysFromCivil(int year, int month, int day);
TDateTime EncodeDateTime(const TCalendarTime& t);
TDateTime EncodeDate(int year, int month, int day);
// Splits a date-time into calendar values, the time rounded to the millisecond.
TCalendarTime DecodeDateTime(TDateTime dt);
// Day of the week, 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime dt);
// Local time now: the system clock, or the clock a test fixed.
TDateTime Now();
// Fixes the clock Now() reads (tests); null gives the system clock back.
using TClockProc = TDateTime (*)();
void SetClock(TClockProc clock);
// Local date-time of a POSIX time.
TDateTime FromUnixTime(std::int64_t seconds, int nanoseconds = 0);
// The whole-day part and the time part.
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
