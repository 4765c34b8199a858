#include "station/goods_code.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::uint8_t kAllLengths[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

struct TQuantityLog {
  std::vector<Currency> Values;
  TValueCallback Callback() {
    return [this](bool checkLimits, Currency v) {
      EXPECT_FALSE(checkLimits);
      Values.push_back(v);
      return true;
    };
  }
};

std::vector<std::string> Patterns(const TCodeTemplates& t) {
  std::vector<std::string> out;
  for (const auto& x : t) out.push_back(x.Pattern);
  return out;
}

TGoodsCode Code(std::string_view text, bool cut = true, TQuantityLog* log = nullptr) {
  std::int64_t catalogValue = 0;
  const TCodeTemplates t = BuildCodeTemplates("28,29,  ,  ,  ", kAllLengths);
  TQuantityLog none;
  return MatchCode(t, text, cut, (log ? log : &none)->Callback(), catalogValue);
}

}  // namespace

TEST(GoodsCode, TemplatesFollowTheFirmSettings) {
  const TCodeTemplates def = BuildCodeTemplates("28,29,  ,  ,  ", kAllLengths);
  ASSERT_EQ(def.size(), 2u + 12u + 1u);
  EXPECT_EQ(def[0].Pattern, "28nnnnnQQqqqT");
  EXPECT_EQ(def[1].Pattern, "29nnnnnQQqqqT");
  EXPECT_EQ(def[2].Pattern, std::string(13, 'n'));
  EXPECT_EQ(def[13].Pattern, "nn");
  EXPECT_EQ(def.back().Pattern, "a");
  for (const auto& t : def) EXPECT_EQ(t.CatalogValue, 1000000);

  // Only a slot of two digits is a prefix; only a flag byte equal to 1 enables its length.
  std::uint8_t flags[12] = {0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 255};
  const TCodeTemplates odd = BuildCodeTemplates("2 ,  ,x1,77,21", flags);
  EXPECT_EQ(Patterns(odd), (std::vector<std::string>{"77nnnnnQQqqqT", "21nnnnnQQqqqT", "nnnnnnnnnnnn", "a"}));
  // Building again gives the same list.
  EXPECT_EQ(Patterns(BuildCodeTemplates("2 ,  ,x1,77,21", flags)), Patterns(odd));
}

TEST(GoodsCode, CodeValues) {
  struct {
    const char* text;
    bool cut;
    TGoodsCode expected;
  } cases[] = {
      {"0123", false, 400000000000123},
      {"123", false, 300000000000123},
      {"0123", true, 300000000000123},
      {"5", true, -53},
      {"0", true, -48},
      {"\xC0", true, -192},                            // a Cyrillic key is a one-character code
      {"0012345678905", true, 1100012345678905},       // leading zeros do not count
      {"0012345678905", false, 1300012345678905},
      {"05", true, 100000000000005},                   // one counted digit: no catalog code gives it
      {"00", true, 0},                                 // all zeros: no code
      {"12345678901234", true, 0},                     // 14 characters: no template
      {"12a4", true, 0},                               // not digits
      {"", true, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Code(c.text, c.cut), c.expected) << c.text << " cut=" << c.cut;
}

TEST(GoodsCode, LengthFlagOffFindsNothing) {
  std::uint8_t flags[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1};  // byte 9: length 4 off
  std::int64_t cv = 0;
  const TCodeTemplates t = BuildCodeTemplates("28,29,  ,  ,  ", flags);
  EXPECT_EQ(MatchCode(t, "1234", true, {}, cv), 0);
  EXPECT_EQ(MatchCode(t, "12345", true, {}, cv), 500000000012345);
  EXPECT_EQ(cv, 1000000);
}

TEST(GoodsCode, WeightBarcodeHandsTheWeightToTheQuantity) {
  TQuantityLog log;
  EXPECT_EQ(Code("2812345012346", true, &log), 700000002812345);
  EXPECT_EQ(log.Values, (std::vector<Currency>{12340}));  // 1.234 kg

  log.Values.clear();
  EXPECT_EQ(Code("2912345150000", true, &log), 700000002912345);
  EXPECT_EQ(log.Values, (std::vector<Currency>{150000}));  // 15.000 kg

  // All five weight digits zero: no quantity call.
  log.Values.clear();
  EXPECT_EQ(Code("2812345000007", true, &log), 700000002812345);
  EXPECT_TRUE(log.Values.empty());

  // A weight position that is not a digit: not a weight barcode, and not a
  // plain code either.
  log.Values.clear();
  EXPECT_EQ(Code("28123450A2346", true, &log), 0);
  EXPECT_TRUE(log.Values.empty());

  // The check digit position takes any character.
  EXPECT_EQ(Code("281234501234X", true, &log), 700000002812345);

  // Another prefix is a plain 13-digit code.
  log.Values.clear();
  EXPECT_EQ(Code("2712345012346", true, &log), 1302712345012346);
  EXPECT_TRUE(log.Values.empty());
}

TEST(GoodsCode, WeightWithoutCallbackStillGivesTheCode) {
  std::int64_t cv = 0;
  const TCodeTemplates t = BuildCodeTemplates("28,29,  ,  ,  ", kAllLengths);
  EXPECT_EQ(MatchCode(t, "2812345012346", true, nullptr, cv), 700000002812345);
}
