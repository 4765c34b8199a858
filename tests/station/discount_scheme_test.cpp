#include "station/discount_scheme.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/text.h"
#include "station/client_card.h"
#include "station/discount_fields.h"
#include "station/station_settings.h"
#include "station/text_format.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr Currency P(double percent) { return static_cast<Currency>(percent * 10000 + (percent < 0 ? -0.5 : 0.5)); }
constexpr Currency Money(double v) { return P(v); }

TDiscountLine Line(Currency quantity = CurrencyFromUnits(1)) {
  TDiscountLine line;
  line.Quantity = quantity;
  return line;
}

TDiscountDocument Doc(Currency total, TDateTime start = 0) { return TDiscountDocument{total, start}; }

TDateTime At(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return EncodeDateTime(TCalendarTime{y, mo, d, h, mi, s, ms});
}

// Keeps the settings the tests change.
class SettingsScope {
 public:
  SettingsScope() : saved_(StationSettings) {}
  ~SettingsScope() { StationSettings = saved_; }

 private:
  TStationSettings saved_;
};

}  // namespace

TEST(DiscountFields, NextFieldTakesFieldsOffTheFront) {
  std::string_view line = "12$$a b$last";
  EXPECT_EQ(NextField(line), "12");
  EXPECT_EQ(NextField(line), "");
  EXPECT_EQ(NextField(line), "a b");
  EXPECT_EQ(NextField(line), "last");
  EXPECT_TRUE(line.empty());
  EXPECT_THROW(NextField(line), EInvalidDiscountData);

  std::string_view closed = "x$";
  EXPECT_EQ(NextField(closed), "x");
  try {
    NextField(closed);
    FAIL();
  } catch (const EInvalidDiscountData& e) {
    EXPECT_EQ(Cp1251ToUtf8(e.what()), "Ошибка чтения данных дисконта");
  }
}

TEST(DiscountFields, MoneyReadsWithEitherSeparator) {
  const struct {
    const char* text;
    Currency expected;
  } cases[] = {
      {"3,5", Money(3.5)},     {"3.5", Money(3.5)},    {" 12.25 ", Money(12.25)}, {"-1,0001", -10001},
      {"1.234,5", 0},          {"1,2,3", 0},           {"", 0},                   {"abc", 0},
      {"100", Money(100)},     {"0,0001", 1},
      // Digits past the fourth decimal round half up.
      {"5.00000", Money(5)},   {"1234.56789", 12345679}, {"1234,56784999", 12345678}, {"-0,00005", -1},
      {"0.00004", 0},          {"1.00001x", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseMoney(c.text), c.expected) << c.text;
}

TEST(DiscountFields, TakeNumberAndIntegers) {
  std::string_view date = "25.12";
  EXPECT_EQ(TakeNumber(date), 25);
  EXPECT_EQ(date, "12");
  EXPECT_EQ(TakeNumber(date), 12);
  EXPECT_TRUE(date.empty());
  std::string_view none = ".5";
  EXPECT_THROW(TakeNumber(none), EInvalidDiscountData);

  EXPECT_EQ(ReadInteger(" -17 "), -17);
  EXPECT_EQ(ReadInteger("2147483647"), 2147483647);
  for (const char* bad : {"", "-", "1x", "2147483648", "1 2", "0x10"}) EXPECT_ANY_THROW(ReadInteger(bad)) << bad;
  EXPECT_EQ(ReadInteger64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ReadInteger64("9223372036854775808"), std::nullopt);
  EXPECT_EQ(ReadInteger64("12a"), std::nullopt);
}

TEST(DiscountScheme, HeaderFields) {
  const TAbstractDiscount s(Cp("-7$257$3$Скидка$5,5"));
  EXPECT_EQ(s.Id, 7);
  EXPECT_TRUE(s.MarksClient);
  EXPECT_EQ(s.DiscountType, dtFixed);  // lowest 8 bits of 257
  EXPECT_EQ(s.Priority, 3);
  EXPECT_EQ(s.Name, Cp("Скидка"));
  EXPECT_EQ(s.FixedPercent, P(5.5));
  EXPECT_EQ(s.Percent(Line(), Doc(0)), P(5.5));
  EXPECT_EQ(s.Card, nullptr);
  EXPECT_TRUE(s.NeedsCard());

  const TAbstractDiscount plain("7$2$0$$100$1");
  EXPECT_FALSE(plain.MarksClient);
  EXPECT_FALSE(plain.NeedsCard());
  EXPECT_EQ(plain.Name, "");
}

TEST(DiscountScheme, LinesTheGrammarRefuses) {
  const char* bad[] = {
      "",                                 // nothing
      "1$2$0",                            // no name
      "1$2$0$Steps",                      // type 2 ending after its name
      "1$2$0$Steps$",                     // the same with a closing "$"
      "1$2$0$Steps$1000",                 // a threshold without percent
      "1$2$0$Steps$10.5$3",               // a threshold that is not an integer
      "x$2$0$Steps$1000$3",               // id not an integer
      "-2147483648$1$0$Min$5",            // an id without absolute value
      "1$1$0$Fixed",                      // type 1 without its percent
      "1$1$0$Fixed$100,01",               // above 100 %
      "1$1$0$Fixed$-1",                   // below 0 %
      "1$2$0$Steps$1000$3$5000$150",      // a step above 100 %
      "1$4$0$Week",                       // type 4 without a block
      "1$4$0$Week$8$09:00$12:00$10",      // weekday out of range
      "1$4$0$Week$0$09:00$12:00$10",      // weekday out of range
      "1$4$0$Week$x$09:00$12:00$10",      // weekday not a number
      "1$4$0$Week$1$09:00$12$10",         // to-time not a time
      "1$4$0$Week$1$09:00$12:00",         // triple without percent
      "1$4$0$Week$1$09:00$12:00$200",     // percent above 100
      "1$5$0$Date$31.13$09:00$12:00$10",  // month 13
      "1$5$0$Date$32.12$09:00$12:00$10",  // day 32
      "1$5$0$Date$0.12$09:00$12:00$10",   // day 0
      "1$5$0$Date$.12$09:00$12:00$10",    // no day digits
      "1$5$0$Date$31$09:00$12:00$10",     // no month
  };
  for (const char* line : bad) EXPECT_ANY_THROW(TAbstractDiscount{line}) << line;
}

TEST(DiscountScheme, StepsByCheckAmountAndQuantity) {
  const TAbstractDiscount amount("1$2$0$Amount$1000$3$5000$5,0$");
  EXPECT_EQ(amount.EntryCount, 2);
  const TAbstractDiscount quantity("2$6$0$Qty$2$1.5$10$7");
  const struct {
    Currency base;
    Currency amountPercent;
    Currency quantityPercent;
  } cases[] = {
      {Money(0), 0, 0},
      {Money(1.9999), 0, 0},
      {Money(2), 0, P(1.5)},
      {Money(9.9999), 0, P(1.5)},
      {Money(10), 0, P(7)},
      {Money(999.99), 0, P(7)},
      {Money(1000), P(3), P(7)},
      {Money(4999.99), P(3), P(7)},
      {Money(5000), P(5), P(7)},
      {Money(1000000), P(5), P(7)},
      {Money(-1), 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(amount.Percent(Line(), Doc(c.base)), c.amountPercent) << c.base;
    EXPECT_EQ(quantity.Percent(Line(c.base), Doc(0)), c.quantityPercent) << c.base;
  }
  // Only the document total counts for type 2, only the line's quantity for type 6.
  EXPECT_EQ(amount.Percent(Line(Money(1e6)), Doc(0)), 0);
  EXPECT_EQ(quantity.Percent(Line(0), Doc(Money(1e6))), 0);

  // Large thresholds are products in 64 bits.
  const TAbstractDiscount big("3$2$0$Big$2000000000$9");
  EXPECT_EQ(big.Steps[0].Threshold, 2000000000LL * 10000);
  EXPECT_EQ(big.Percent(Line(), Doc(Money(1999999999))), 0);
  EXPECT_EQ(big.Percent(Line(), Doc(2000000000LL * 10000)), P(9));

  // Out of ascending order the walk stops at the first threshold above the base.
  const TAbstractDiscount unordered("4$2$0$U$5000$5$1000$3");
  EXPECT_EQ(unordered.Percent(Line(), Doc(Money(2000))), 0);
  EXPECT_EQ(unordered.Percent(Line(), Doc(Money(6000))), P(3));
}

TEST(DiscountScheme, WeekdayWindowsIncludeBothEnds) {
  // Monday 09:00-12:00 10 %, then 14:00-15:30:30 2 %; Sunday all day 1 %.
  const TAbstractDiscount s("5$4$0$Week$1$09:00$12:00$10$14:00$15:30:30$2$7$0:00$23:59:59$1");
  EXPECT_EQ(s.EntryCount, 3);
  // 2024-01-15 is a Monday, 2024-01-21 a Sunday.
  const struct {
    TDateTime moment;
    Currency expected;
  } cases[] = {
      {At(2024, 1, 15, 8, 59, 59), 0},       {At(2024, 1, 15, 9, 0, 0), P(10)},
      {At(2024, 1, 15, 12, 0, 0), P(10)},    {At(2024, 1, 15, 12, 0, 0, 999), P(10)},
      {At(2024, 1, 15, 12, 0, 1), 0},        {At(2024, 1, 15, 15, 30, 30), P(2)},
      {At(2024, 1, 15, 15, 30, 31), 0},      {At(2024, 1, 16, 10, 0, 0), 0},
      {At(2024, 1, 21, 0, 0, 0), P(1)},      {At(2024, 1, 21, 23, 59, 59), P(1)},
      {At(2024, 1, 22, 9, 30, 0), P(10)},
  };
  for (const auto& c : cases) EXPECT_EQ(s.Percent(Line(), Doc(0, c.moment)), c.expected) << c.moment;

  // A window whose end lies before its start never applies.
  const TAbstractDiscount reversed("6$4$0$R$1$12:00$09:00$10");
  EXPECT_EQ(reversed.Percent(Line(), Doc(0, At(2024, 1, 15, 10, 0, 0))), 0);
  EXPECT_EQ(reversed.Percent(Line(), Doc(0, At(2024, 1, 15, 12, 0, 0))), 0);
}

TEST(DiscountScheme, DayFieldsAndTheirBlocks) {
  // A weekday with no triples is followed by one that has them; a weekday
  // field ending the line is ignored unread (9 would be out of range).
  const TAbstractDiscount s("7$4$0$W$1$3$10:00$11:00$4$9");
  ASSERT_EQ(s.EntryCount, 1);
  EXPECT_EQ(s.TimeTable[0].Day, 3);
  EXPECT_EQ(s.Percent(Line(), Doc(0, At(2024, 1, 17, 10, 30, 0))), P(4));  // Wednesday
  EXPECT_EQ(s.Percent(Line(), Doc(0, At(2024, 1, 15, 10, 30, 0))), 0);

  // The first day field is read even when nothing follows it.
  EXPECT_ANY_THROW(TAbstractDiscount("8$4$0$W$9"));
  EXPECT_EQ(TAbstractDiscount("8$4$0$W$2").EntryCount, 0);
}

TEST(DiscountScheme, DateWindows) {
  const TAbstractDiscount s("9$5$0$NewYear$31.12$10:00$18:00$15$08:00$09:59:59$5$1/1$0:0$23:59$20");
  EXPECT_EQ(s.EntryCount, 3);
  EXPECT_EQ(s.TimeTable[0].Day, 31 + 12 * 256);
  const struct {
    TDateTime moment;
    Currency expected;
  } cases[] = {
      {At(2023, 12, 31, 10, 0, 0), P(15)}, {At(2023, 12, 31, 18, 0, 0), P(15)}, {At(2023, 12, 31, 18, 0, 1), 0},
      {At(2023, 12, 31, 9, 59, 59), P(5)}, {At(2023, 12, 30, 12, 0, 0), 0},     {At(2023, 11, 31 - 1, 12, 0, 0), 0},
      {At(2025, 12, 31, 12, 0, 0), P(15)}, {At(2024, 1, 1, 0, 0, 0), P(20)},    {At(2024, 1, 1, 23, 59, 0), P(20)},
      {At(2024, 1, 1, 23, 59, 1), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(s.Percent(Line(), Doc(0, c.moment)), c.expected) << c.moment;
}

TEST(DiscountScheme, OtherTypesLoadAndGiveNothing) {
  const TAbstractDiscount s("11$9$0$Nine$whatever$follows");
  EXPECT_EQ(s.DiscountType, 9);
  EXPECT_EQ(s.EntryCount, 0);
  EXPECT_EQ(s.Percent(Line(), Doc(Money(1e6), At(2024, 1, 1, 12, 0, 0))), 0);
  EXPECT_EQ(TAbstractDiscount("12$0$0$Zero").Percent(Line(), Doc(Money(100))), 0);
}

TEST(DiscountScheme, UnreadablePercentCountsAsNothing) {
  const TAbstractDiscount s("13$1$0$F$abc");
  EXPECT_EQ(s.FixedPercent, 0);
  EXPECT_EQ(s.Percent(Line(), Doc(0)), 0);
}

class BoundSchemeTest : public ::testing::Test {
 protected:
  // A card line at the start of a file: code, code, scheme ids, amount, name.
  std::unique_ptr<TDisClientFull> Card(const std::string& line) {
    folder_.Write("clients.dat", line);
    file_ = OpenFile(folder_.File("clients.dat"), TOpenOptions{TOpenMode::Existing, false, false});
    return std::make_unique<TDisClientFull>(*file_, 0, static_cast<std::int32_t>(line.size()));
  }
  TTempFolder folder_;
  std::unique_ptr<TFileHandle> file_;
  SettingsScope settings_;
};

TEST_F(BoundSchemeTest, AccumulatedAmountWithAndWithoutTheCurrentSum) {
  const TAbstractDiscount scheme("14$3$0$Acc$1000$3$2000$6");
  const auto card = Card(Cp("777$777$14$900,00$Иванов"));
  EXPECT_EQ(card->Accumulated, Money(900));
  const auto bound = TAbstractDiscount::CreateFor(scheme, card.get());
  EXPECT_EQ(bound->Card, card.get());
  EXPECT_EQ(bound->Steps.size(), 2u);

  const struct {
    bool addCurrent;
    Currency total;
    Currency expected;
  } cases[] = {
      {true, Money(100), P(3)}, {false, Money(100), 0}, {true, Money(99.99), 0},
      {true, Money(1100), P(6)}, {false, Money(1100), 0},
  };
  for (const auto& c : cases) {
    StationSettings.AddCurrentSum = c.addCurrent;
    EXPECT_EQ(bound->Percent(Line(), Doc(c.total)), c.expected) << c.addCurrent << " " << c.total;
  }
  // Unbound, the accumulated amount is 0.
  StationSettings.AddCurrentSum = 1;
  EXPECT_EQ(scheme.Percent(Line(), Doc(Money(999))), 0);
  EXPECT_EQ(scheme.Percent(Line(), Doc(Money(1000))), P(3));
  // The largest amount the catalog can hold, and the current sum on top of it.
  const auto rich = Card("778$778$14$922337203685477,5807$Rich");
  EXPECT_EQ(TAbstractDiscount::CreateFor(scheme, rich.get())->Percent(Line(), Doc(Money(100))), P(6));
}

TEST_F(BoundSchemeTest, Description) {
  const TAbstractDiscount scheme(Cp("15$2$0$Сумма чека$1000$3"));
  EXPECT_EQ(Cp1251ToUtf8(scheme.Description()), "тип:2 схема:15 имя:Сумма чека клиент:нет");
  const auto card = Card(Cp("1$1$15$0$Петрова А.А."));
  EXPECT_EQ(Cp1251ToUtf8(TAbstractDiscount::CreateFor(scheme, card.get())->Description()),
            "тип:2 схема:15 имя:Сумма чека клиент:Петрова А.А.");
}

TEST_F(BoundSchemeTest, CardLines) {
  const struct {
    const char* line;
    std::vector<std::int32_t> ids;
    Currency accumulated;
    const char* name;
  } cases[] = {
      {"5$5$1$2$3$12,5$Ann", {1, 2, 3}, Money(12.5), "Ann"},
      {"5$5$1$0.75$Bob", {1}, Money(0.75), "Bob"},
      {"5$5$100$Cid", {}, Money(100), "Cid"},
      {"5$5$x$Dan", {}, 0, "Dan"},     // an amount that does not read
      {"5$5$Eve", {}, 0, "Eve"},       // no amount field of its own
      {"5$9", {}, 0, ""},              // codes only
      {"5$5$1$2$3$Fay$", {1, 2}, Money(3), "Fay"},
  };
  for (const auto& c : cases) {
    const auto card = Card(c.line);
    EXPECT_EQ(card->CodeLow, "5") << c.line;
    EXPECT_EQ(card->SchemeIds, c.ids) << c.line;
    EXPECT_EQ(card->SchemeCount, static_cast<std::int32_t>(c.ids.size()));
    EXPECT_EQ(card->Accumulated, c.accumulated) << c.line;
    EXPECT_EQ(card->Name, c.name) << c.line;
  }
  for (const char* bad : {"5", "", "5$5$x$1$Name"}) EXPECT_ANY_THROW(Card(bad)) << bad;
  // A line that cannot be read whole.
  Card("5$5$1$Ann");
  EXPECT_THROW(TDisClientFull(*file_, 0, 100), EInvalidDiscountData);
}
