/*
 * Checks the limit fields of the administrator form: stored whole numbers turned into text and
 * back, the filter on typed keys, the cap per field and the comparison of minimum with maximum.
 * Weights are stored in tenths of the shown unit and money in hundredths, so the same text gives
 * different stored values by field.
 */
#include "control/admin_limits.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/text.h"
#include "station/firm_settings.h"

namespace {

TLimitTexts TextsOf(const TFirmSettings& firm, char sep) {
  TLimitTexts t;
  for (int i = 0; i < kLimitFieldCount; ++i) t[i] = LimitText(LimitOf(firm, i), IsWeightLimit(i), sep);
  return t;
}

TEST(AdminLimitsTest, TheDefaultLimitsShowAsGramsAndKopecks) {
  const TLimitTexts texts = TextsOf(DefaultFirmSettings(), ',');
  // The last default is shown in full as 4200000099, above the cap of 4200000000 tested further
  // down: making the text does not apply the cap.
  EXPECT_EQ(texts, (TLimitTexts{"1", "99999999", "1", "99999999", "1", "999999999", "1", "4200000099"}));
}

TEST(AdminLimitsTest, ShownTextPerStoredValue) {
  // Stored 15 as a weight is 1.5, and so is 150 as money; trailing zeros and a bare separator are
  // dropped.
  struct Case {
    Currency Stored;
    bool Weight;
    char Sep;
    const char* Text;
  } cases[] = {
      {10, true, ',', "1"},        {15, true, ',', "1,5"},       {15, true, '.', "1.5"},
      {1, true, '.', "0.1"},       {0, true, '.', "0"},          {150, false, '.', "1.5"},
      {15000, false, '.', "150"},  {101, false, ',', "1,01"},    {1, false, '.', "0.01"},
      {-250, false, '.', "-2.5"},  {420000009900, false, '.', "4200000099"},
      {INT64_MIN, false, '.', "-92233720368547758.08"},
  };
  // INT64_MIN is among the cases because its magnitude does not fit the signed type, so plain
  // negation would overflow.
  for (const Case& c : cases) EXPECT_EQ(LimitText(c.Stored, c.Weight, c.Sep), c.Text) << c.Stored;
}

TEST(AdminLimitsTest, StoredValuePerText) {
  // Surplus decimals round to the nearest unit, and an exact half goes to the even one: 1.25 is
  // 12.5 tenths and gives 12, 1.35 is 13.5 and gives 14, while 1.251 lies past the half and gives
  // 13.
  struct Case {
    const char* Text;
    bool Weight;
    std::optional<Currency> Stored;
  } cases[] = {
      {"1", true, 10},          {"150", false, 15000},   {"1,5", true, 15},        {"1.5", true, 15},
      {"1.25", true, 12},       {"1.35", true, 14},      {"1.251", true, 13},      {"0.005", false, 0},
      {"0.015", false, 2},      {"2.", false, 200},      {"", true, std::nullopt}, {".", true, std::nullopt},
      {"1.2.3", true, std::nullopt}, {"12a", false, std::nullopt}, {" 1", false, std::nullopt},
      {"99999999999999999999", false, std::nullopt},   {"4200000099", false, 420000009900},
  };
  // The separator passed is a comma, yet texts with a point are read too. Text too large for the
  // type gives no value.
  for (const Case& c : cases) EXPECT_EQ(LimitValue(c.Text, c.Weight, ','), c.Stored) << c.Text;
}

TEST(AdminLimitsTest, RandomStoredValuesComeBackUnchanged) {
  // The fixed seed repeats the same values on each run.
  std::mt19937_64 random(21);
  for (int i = 0; i < 2000; ++i) {
    // The random shift of 0 to 63 bits spreads the values over all magnitudes, small ones
    // included.
    const Currency stored = static_cast<Currency>(random() >> (random() % 64));
    for (const bool weight : {true, false})
      for (const char sep : {'.', ','})
        ASSERT_EQ(LimitValue(LimitText(stored, weight, sep), weight, sep), stored) << stored;
  }
}

TEST(AdminLimitsTest, KeyFilterPassesDigitsPointAndBackspaceOnly) {
  // The range runs past the Cyrillic letters and includes the comma, which must be refused.
  for (char32_t k = 0; k < 0x500; ++k) {
    const bool expected = (k >= U'0' && k <= U'9') || k == U'.' || k == U'\b';
    EXPECT_EQ(LimitKeyPasses(k), expected) << static_cast<unsigned>(k);
  }
  EXPECT_TRUE(TypedLengthFits(14, 0, kLimitTextLength));
  // A full text of 15 takes no further character unless, as in the next check, the second argument
  // makes room for it.
  EXPECT_FALSE(TypedLengthFits(15, 0, kLimitTextLength));
  EXPECT_TRUE(TypedLengthFits(15, 1, kLimitTextLength));
}

TEST(AdminLimitsTest, CapPerField) {
  // No value means the text may stay. The cap itself passes and one above it is replaced; an empty
  // or broken text also becomes the cap, even in a minimum field. "1." counts as broken here,
  // though LimitValue reads "2." as 2.
  struct Case {
    int Field;
    const char* Text;
    std::optional<std::string> Capped;
  } cases[] = {
      {lfMinQuantity, "", "99999999"},           {lfMaxQuantity, "1.", "99999999"},
      {lfMinPrice, "99999999", std::nullopt},    {lfMaxPrice, "100000000", "99999999"},
      {lfMinLineSum, "999999999", std::nullopt}, {lfMaxLineSum, "1000000000", "999999999"},
      {lfMinPayment, "4200000000", std::nullopt}, {lfMaxPayment, "4200000001", "4200000000"},
      {lfMaxPayment, "4200000099", "4200000000"}, {lfMinPrice, "0", std::nullopt},
      {lfMinPrice, "99999999999999999999", "99999999"},
  };
  for (const Case& c : cases) EXPECT_EQ(CappedLimitText(c.Text, c.Field), c.Capped) << c.Field << " " << c.Text;
}

TEST(AdminLimitsTest, PairCheckNamesTheFirstFailingPairOnly) {
  const TFirmSettings firm = DefaultFirmSettings();
  const TLimitTexts good = TextsOf(firm, '.');
  EXPECT_EQ(LimitPairMessage(good, firm, '.'), "");

  // Limits compare as numbers, so 9 against 10 passes although "9" sorts after "10", and equal
  // limits pass. For the broken fields the stored minimum weight of 1 steps in: it exceeds 0 and
  // gives the message, but equals 1 and passes.
  struct Case {
    std::vector<std::pair<int, const char*>> Edits;
    const char* Message;
  } cases[] = {
      {{{lfMinQuantity, "5"}, {lfMaxQuantity, "5"}}, ""},
      {{{lfMinQuantity, "9"}, {lfMaxQuantity, "10"}}, ""},
      {{{lfMinQuantity, "10"}, {lfMaxQuantity, "9"}}, "Минимальный вес больше максимального!!!"},
      {{{lfMinPrice, "10"}, {lfMaxPrice, "9"}, {lfMinPayment, "3"}, {lfMaxPayment, "2"}},
       "Минимальная цена больше максимальной!!!"},
      {{{lfMinLineSum, "1.5"}, {lfMaxLineSum, "1.4"}}, "Минимальная стоимость больше максимальной!!!"},
      {{{lfMinPayment, "3"}, {lfMaxPayment, "2"}}, "Минимальная сумма больше максимальной!!!"},
      // An empty or broken field keeps its stored limit, and is compared as that.
      {{{lfMinQuantity, ""}, {lfMaxQuantity, "0"}}, "Минимальный вес больше максимального!!!"},
      {{{lfMinQuantity, "x"}, {lfMaxQuantity, "1"}}, ""},
  };
  for (const Case& c : cases) {
    // Starts from the good texts again, so the edits of one case do not reach the next.
    TLimitTexts t = good;
    for (const auto& [field, text] : c.Edits) t[field] = text;
    EXPECT_EQ(Cp1251ToUtf8(LimitPairMessage(t, firm, '.')), c.Message);
  }
}

}  // namespace
