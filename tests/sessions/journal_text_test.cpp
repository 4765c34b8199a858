/*
 * Checks the text columns and small string helpers of the journal, mostly by comparing whole
 * strings so that every dot and space counts. The fixture swaps the global station number format
 * for each test and puts it back afterwards, so the expected commas do not depend on the station's
 * settings.
 */
#include "sessions/journal_text.h"

#include <gtest/gtest.h>

#include "platform/text.h"
#include "station/text_format.h"

namespace {

class JournalText : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = StationNumberFormat;
    StationNumberFormat = TNumberFormat{',', ' '};
  }
  void TearDown() override { StationNumberFormat = saved; }
  TNumberFormat saved;
};

TEST_F(JournalText, ColumnsTakeTheStationsSeparator) {
  char name[40];
  PutPadded(name, "MILK");
  EXPECT_EQ(FormatItemColumn(name, sizeof name, '\0', 10000), "MILK " + std::string(25, '.') + " (  1,000) ");
  const char empty[40] = {};
  EXPECT_EQ(FormatItemColumn(empty, sizeof empty, '\0', 25000), std::string(30, '.') + " (  2,500) ");
  // A long name is cut to 30 characters, keeping one space after its last word.
  PutPadded(name, "ABCDEFGHIJ KLMNOPQRST UVWXYZ 0123456789");
  EXPECT_EQ(FormatItemColumn(name, sizeof name, '\0', 10000), "ABCDEFGHIJ KLMNOPQRST UVWXYZ . (  1,000) ");
  // Amounts carry four implied decimals, so 125000 gives 12,50. The second amount, -123456,789,
  // rounds to two decimals and overruns the nine-character column instead of being cut.
  EXPECT_EQ(FormatMoneyColumn(125000), "... 12,50");
  EXPECT_EQ(FormatMoneyColumn(-1234567890), " -123456,79");
}

TEST_F(JournalText, TextHelpers) {
  EXPECT_EQ(TrimRightSpaces("   "), "");
  EXPECT_EQ(TrimRightSpaces(" a b  "), " a b");
  EXPECT_EQ(PadLeftDots("12", 5), "...12");
  EXPECT_EQ(PadLeftDots("123456", 5), "123456");
  const char serial[20] = "FR 0001";
  EXPECT_EQ(CharsToStr(serial, 16, ' '), "FR");
  const char full[4] = {'A', 'B', 'C', 'D'};  // no terminator
  EXPECT_EQ(CharsToStr(full, 3, '\0'), "ABC");
  EXPECT_EQ(JournalPaymentKindName(pkCard), Cp("К/Карта (1)"));
  EXPECT_EQ(JournalPaymentKindName(pkCash), Cp("Наличные .."));
  // Kinds without a name of their own, negative ones included, share one placeholder.
  for (std::int32_t kind : {0, 2, 6, 7, 9, -1}) EXPECT_EQ(JournalPaymentKindName(kind), "??? .......") << kind;
}

}  // namespace
