/*
 * Pins down money arithmetic on integers with four decimals, where 10000 is one unit and 100 is a
 * kopeck. The tests cover rounding to the kopeck, products, and conversion to and from text.
 * Products and parsing give nullopt when the result does not fit, rather than a wrapped number.
 */
#include "platform/currency.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Currency, RoundingRulesAreNamed) {
  struct Case {
    // Both results are whole kopecks, so multiples of 100. The two rules differ only on an exact
    // half: 12250 gives 12300 or 12200, while 12350 gives 12400 under both.
    Currency In, HalfUp, HalfEven;
  };
  const Case cases[] = {
      {12350, 12400, 12400},   // 1.2350
      {12250, 12300, 12200},   // 1.2250: half up away from zero, half even down
      {12249, 12200, 12200},
      {-12250, -12300, -12200},
      {-12251, -12300, -12300},
      {50, 100, 0},            // half a kopeck
      {150, 200, 200},
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundKopeckHalfUp(c.In), c.HalfUp) << c.In;
    EXPECT_EQ(RoundKopeckHalfEven(c.In), c.HalfEven) << c.In;
  }
}

TEST(Currency, ProductsThroughWideIntermediates) {
  // 1.5 x 0.99 = 1.485 -> 1.49 to the kopeck.
  EXPECT_EQ(MulRoundKopeckHalfUp(15000, 9900), 14900);
  // A negative half rounds away from zero: -1.485 becomes -1.49.
  EXPECT_EQ(MulRoundKopeckHalfUp(-15000, 9900), -14900);
  // 0.0001 x 0.5 = 0.00005: half up gives 0.0001, half even 0.
  EXPECT_EQ(MulRoundHalfUp(1, 5000), 1);
  EXPECT_EQ(MulRoundHalfEven(1, 5000), 0);
  // 0.0003 x 0.5 is one and a half of the smallest step, and the even neighbour is 2.
  EXPECT_EQ(MulRoundHalfEven(3, 5000), 2);
  // A price of 90 000 000 000.00 times a quantity of 10 overflows 64 bits
  // only in the raw product; the result fits.
  EXPECT_EQ(MulRoundHalfUp(CurrencyFromUnits(90'000'000'000), CurrencyFromUnits(10)),
            CurrencyFromUnits(900'000'000'000));
  EXPECT_EQ(MulRoundHalfUp(std::numeric_limits<Currency>::max(), CurrencyFromUnits(2)), std::nullopt);
}

TEST(Currency, ParseAndFormat) {
  struct Case {
    const char* Text;
    char Sep;
    std::optional<Currency> Value;
  };
  // Only the given separator is accepted, and a fifth decimal is refused rather than rounded. The
  // last two numbers lie just past and far past the 64-bit limit.
  const Case cases[] = {
      {"12", '.', 120000},     {"-3.5", '.', -35000},  {"0,25", ',', 2500},   {"+.0001", '.', 1},
      {"1.23456", '.', std::nullopt}, {"0,25", '.', std::nullopt}, {"-", '.', std::nullopt},
      {"", '.', std::nullopt}, {"1 000", '.', std::nullopt}, {"1e3", '.', std::nullopt},
      {"nan", '.', std::nullopt}, {"1.2.3", '.', std::nullopt},
      {"922337203685477.5807", '.', std::numeric_limits<Currency>::max()},
      {"922337203685477.5808", '.', std::nullopt},
      {"99999999999999999999999999", '.', std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCurrency(c.Text, c.Sep), c.Value) << c.Text;

  EXPECT_EQ(FormatCurrency(14850), "1.49");
  EXPECT_EQ(FormatCurrency(-14850, 2, ','), "-1,49");
  EXPECT_EQ(FormatCurrency(-49, 2), "0.00");  // no minus on a zero
  EXPECT_EQ(FormatCurrency(5, 4), "0.0005");
  // 12.5 without decimals becomes 13, so formatting rounds half up; half even would give 12.
  EXPECT_EQ(FormatCurrency(125000, 0), "13");
  // The lowest value has no positive counterpart in 64 bits, so it cannot be formatted by simply
  // negating it first.
  EXPECT_EQ(FormatCurrency(std::numeric_limits<Currency>::min(), 4), "-922337203685477.5808");
  // With all four decimals written out nothing is rounded, so parsing must return the same value.
  for (Currency v : {Currency{0}, Currency{-1}, Currency{123456789}, std::numeric_limits<Currency>::max()})
    EXPECT_EQ(ParseCurrency(FormatCurrency(v, 4)), v);
}

}  // namespace
