/*
 * One moment with a single-digit month, day, hour, minute and second runs through a table of
 * patterns, so that a doubled letter (07) and a single one (7) give different text; characters
 * that name no field come out unchanged.
 */
#include "platform/date_time_format.h"

#include <gtest/gtest.h>

#include "platform/text.h"

TEST(DateTimeFormat, PatternsGiveTheirFieldsAndCopyTheRest) {
  const TDateTime t = EncodeDateTime({2026, 3, 7, 9, 5, 4, 45});
  const struct {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"dd.mm.yyyy hh:nn:ss.zzz", "07.03.2026 09:05:04.045"},
      {"d.m.yy h:n:s.z", "7.3.26 9:5:4.45"},
      // m right after an hour is the minutes, also past a separator or a quoted text.
      {"hh:mm", "09:05"},
      {"h' h 'm", "9 h 5"},
      {"hh dd mm", "09 07 03"},
      {"YYYY-MM-DD HH:NN", "2026-03-07 09:05"},
      {"'dd' \"mm\" x", "dd mm x"},
      {"[hh]'unclosed", "[09]unclosed"},
      {"", ""},
      {"\r\n<>", "\r\n<>"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, t), c.text) << c.pattern;

  EXPECT_EQ(FormatDateTime(Cp("время hh:nn"), t), Cp("время 09:05"));
  // Rounding the last millisecond up would print 2000.
  EXPECT_EQ(FormatDateTime("yyyy", EncodeDateTime({1999, 12, 31, 23, 59, 59, 999})), "1999");
}
