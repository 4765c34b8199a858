/*
 * Pins down which strings ParseInt64 takes as whole numbers and what TrimControls strips.
 */
#include <gtest/gtest.h>

#include "platform/text.h"

TEST(TextNumbers, ParseInt64) {
  EXPECT_EQ(ParseInt64("0123"), 123);
  EXPECT_EQ(ParseInt64("+7"), 7);
  EXPECT_EQ(ParseInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ParseInt64("9223372036854775807"), INT64_MAX);
  for (const char* bad : {"", "-", "+", " 1", "1 ", "9223372036854775808", "1e3", "$1F", "0x10"})
    EXPECT_EQ(ParseInt64(bad), std::nullopt) << bad;
  // The explicit length of 10 keeps the leading zero byte in.
  EXPECT_EQ(TrimControls(std::string_view("\0 \tab c\r\n\x01", 10)), "ab c");
}
