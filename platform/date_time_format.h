// Date-time text by a pattern, as the station's settings write it:
//
//   d, dd      day of the month, without and with a leading zero
//   m, mm      month; right after an hour (h or hh) the minutes
//   yy, yyyy   year in two or four digits
//   h, hh      hour, 0 to 23
//   n, nn      minutes
//   s, ss      seconds
//   z, zzz     milliseconds, without and with leading zeros
//
// The letters count in either case. Text in double or single quotes is kept
// without its quotes; every other character is copied as it is. Longer runs
// of a letter are read from the left in the pieces above ("ddd" is "dd"
// then "d"). The bytes outside the letters are copied untouched, so the
// pattern may hold Windows-1251 text.
#pragma once

#include <string>
#include <string_view>

#include "platform/datetime.h"

std::string FormatDateTime(std::string_view pattern, TDateTime dt);
