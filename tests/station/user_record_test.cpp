/*
 * Checks that a source number maps to one bit of a 64-bit set and that 64 gives none.
 */
#include "station/user_record.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(UserRecord, SourceBits) {
  TUserRecord u{};
  u.Sources = SourceBit(lsKeyboard) | SourceBit(lsScanner);
  EXPECT_TRUE(HasSource(u, lsKeyboard));
  EXPECT_TRUE(HasSource(u, lsScanner));
  EXPECT_FALSE(HasSource(u, lsCardReader));
  EXPECT_EQ(SourceBit(64), 0u);
  EXPECT_EQ(SourceBit(63), std::uint64_t{1} << 63);
}
