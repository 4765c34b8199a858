#include "station/catalog_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/text.h"
#include "tests/station/catalog_test_lines.h"

TEST(CatalogRecord, CodeField) {
  struct {
    const char* field;
    TGoodsCode expected;
  } cases[] = {
      {"      0123   ", 400000000000123},
      {"123          ", 300000000000123},
      {"  5          ", -53},
      {"4600000000017", 1304600000000017},
      {"12 34        ", 0},  // not an integer: never found
      {"12A          ", 0},
      {"0000         ", 0},  // all zeros: never found
      {"             ", 0},
      {"$1F          ", 0},  // hexadecimal is not decimal
      {"-12          ", 300000000000000 - 12},  // read as a signed integer
      {"+12          ", 300000000000012},
      {"-            ", -45},  // one character
      {"     A       ", -65},
      {"A1           ", 0},
      {"+-1          ", 0},
      {"\t77\r        ", 200000000000077},  // control characters around it are blanks
      {"7\t7          ", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCatalogCode(std::string_view(c.field, 13)), c.expected) << c.field;
}

TEST(CatalogRecord, CodeTextLongerThanTheFieldIsNoCode) {
  EXPECT_EQ(ParseCatalogCode("9223372036854775807"), 0);
  EXPECT_EQ(ParseCatalogCode("-9223372036854775808"), 0);
  EXPECT_EQ(ParseCatalogCode("  12345678901234  "), 0);
  EXPECT_EQ(ParseCatalogCode("  1234567890123  "), 1301234567890123);
}

// The code field read as the trimmed text: one character, or a decimal integer.
TEST(CatalogRecord, CodeFieldReadsAsItsTrimmedText) {
  const auto plainReading = [](std::string_view field) -> TGoodsCode {
    const std::string_view code = TrimControls(field);
    if (code.size() == 1) return -static_cast<TGoodsCode>(static_cast<unsigned char>(code[0]));
    const std::optional<std::int64_t> value = ParseInt64(code);
    if (!value || *value == 0) return 0;
    return *value + static_cast<TGoodsCode>(code.size()) * kCodeDigitWeight;
  };
  // Lines whose code field is blanks, a short text mostly of digits, blanks;
  // digits also right after the field.
  const char alphabet[] = {'0', '1', '5', '9', '0', '1', '5', '9', '+', '-', 'A', ' ', '\t', '\0', '\xC0'};
  std::uint64_t state = 12345;
  const auto next = [&state](std::uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::size_t>((state >> 33) % n);
  };
  constexpr std::size_t kLines = 20000;
  std::string block(kLines * kCatalogLineSize, '7');
  for (std::size_t line = 0; line < kLines; ++line) {
    char* field = block.data() + line * kCatalogLineSize + offsetof(TCatalogRecord, Code);
    std::memset(field, ' ', 13);
    const std::size_t lead = next(13), length = next(13 - lead + 1);
    for (std::size_t i = lead; i < lead + length; ++i) field[i] = alphabet[next(sizeof alphabet)];
  }
  int numbers = 0;
  for (std::size_t line = 0; line < kLines; ++line) {
    const char* at = block.data() + line * kCatalogLineSize;
    const std::string_view f(at + offsetof(TCatalogRecord, Code), 13);
    const TGoodsCode expected = plainReading(f);
    ASSERT_EQ(ParseCatalogCode(f), expected) << std::string(f);
    ASSERT_EQ(ParseCatalogLineCode(at, block.size() - line * kCatalogLineSize), expected) << std::string(f);
    ASSERT_EQ(ParseCatalogLineCode(at, 19), expected) << std::string(f);  // the field just ends the bytes
    numbers += expected > 0;
  }
  // A line cut short within its code field has no code.
  EXPECT_EQ(ParseCatalogLineCode(CatalogLine("4600000000017", "X", "1").data(), 18), 0);
  EXPECT_GT(numbers, 2000);
}

TEST(CatalogRecord, PriceGrammar) {
  struct {
    const char* field;
    std::optional<Currency> expected;
  } cases[] = {
      {"          12.50", 125000},
      {"12.50          ", std::nullopt},  // trailing blanks
      {"               ", std::nullopt},
      {"             12", 120000},
      {"         -0.015", -150},
      {"          +1.25", 12500},
      {"        1.25E+2", 1250000},
      {"        125e-2 ", std::nullopt},
      {"         125e-2", 12500},
      {"        0.00005", 1},            // half a unit rounds up
      {"        0.00004", 0},
      {"           1E30", std::nullopt},  // out of range
      {"            inf", std::nullopt},
      {"            NaN", std::nullopt},
      {"          12,50", std::nullopt},
      {"            12.", std::nullopt},
      {"            .50", std::nullopt},
      {"          1.2.3", std::nullopt},
      {"  922337203.685", 9223372036850},
      {"922337203685478", std::nullopt},  // beyond the fixed-point range
      {"0.1000000000001", 1000},         // read exactly, not through a double
      {"  99999999.9999", 999999999999},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCatalogPrice(std::string_view(c.field, 15)), c.expected) << c.field;
}

TEST(CatalogRecord, NameAndPriceOfALine) {
  TCatalogRecord r;
  std::memset(&r, ' ', sizeof r);
  const std::string name = Cp("\t Молоко 3,2% ");
  std::memcpy(r.Name, name.data(), name.size());
  std::memcpy(r.Price, "           1E30", 15);
  EXPECT_EQ(CatalogItemName(r), Cp("Молоко 3,2%"));
  EXPECT_EQ(CatalogItemPrice(r), 0);
  // A NUL ends the name early.
  r.Name[4] = '\0';
  EXPECT_EQ(CatalogItemName(r), Cp("Мо"));
}
