/*
 * Table tests for turning text into numbers and a version string into its display form. The number
 * parsers take a length and fall back to 0 or a given default when the text is not wholly valid.
 */
#include "station/number_text.h"

#include <cstring>

#include <gtest/gtest.h>

TEST(NumberText, DigitsToInt) {
  struct {
    const char* text;
    int count;
    std::int32_t value;
  } cases[] = {
      {"0042", 4, 42},        {"-12", 3, -12},   {"4a2", 3, 0},     {"-1x", 3, 0},
      {"", 0, 0},             {"-", 1, 0},       {"123456", 3, 123},  // only count characters count
      {"2147483647", 10, 2147483647}, {"-2147483648", 11, INT32_MIN},
      {"2147483648", 10, 0},  {"99999999999", 11, 0}, {"+5", 2, 0}, {" 5", 2, 0},
  };
  // The count bounds the reading: "123456" with 3 gives 123. Values outside 32 bits give 0 and are
  // not wrapped, while INT32_MIN itself is still accepted.
  for (const auto& c : cases) EXPECT_EQ(DigitsToInt(c.text, c.count), c.value) << c.text << "/" << c.count;
}

TEST(NumberText, TextToFloatDef) {
  struct {
    const char* text;
    double value;
  } cases[] = {
      {"12.5", 12.5}, {"12,5", -1}, {"-3", -3},    {"+2.25", 2.25}, {"1e3", 1000}, {"1.5E-2", 0.015},
      {".5", 0.5},    {"5.", 5},    {"inf", -1},   {"nan", -1},     {"0x10", -1},  {"1e999", -1},
      {"", -1},       {"1e", -1},   {"1 ", -1},    {"--1", -1},     {"1.2.3", -1}, {"e5", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextToFloatDef(c.text, static_cast<int>(std::strlen(c.text)), -1), c.value) << c.text;
  // Only the first 4 characters, "12.5", are read, so the letters behind them do no harm.
  EXPECT_EQ(TextToFloatDef("12.5xyz", 4, -1), 12.5);
}

TEST(NumberText, VersionText) {
  std::string text = "design";
  EXPECT_TRUE(FormatVersionText("1.4.16.8", text));
  // The second part is padded to two digits, and a text without four parts leaves the output as it
  // was.
  EXPECT_EQ(text, "1.04.16 - 8");
  text = "design";
  EXPECT_FALSE(FormatVersionText("1.4.16", text));
  EXPECT_FALSE(FormatVersionText("", text));
  EXPECT_EQ(text, "design");
  GetVersionText(text);
  EXPECT_NE(text, "design");  // the build carries its version
  EXPECT_NE(text.find(" - "), std::string::npos);
}
