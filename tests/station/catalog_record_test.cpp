#include "station/catalog_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/text.h"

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
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCatalogCode(std::string_view(c.field, 13)), c.expected) << c.field;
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
