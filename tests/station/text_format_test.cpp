/*
 * Runs format strings with their arguments through FormatWith and compares the text. The
 * separators come in as a TNumberFormat, while Format takes them from the global
 * StationNumberFormat. One table covers the conversions with a dot and a comma; the later tests
 * change the separators and the character set.
 */
#include "station/text_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace {

struct TCase {
  const char* Format;
  std::vector<TFormatArg> Args;
  std::string Expected;
};

// Spells the arguments out as a braced list for each count, since the table holds them in a
// vector.
std::string FormatCase(const TNumberFormat& nf, const char* format, const std::vector<TFormatArg>& a) {
  switch (a.size()) {
    case 0: return FormatWith(nf, format, {});
    case 1: return FormatWith(nf, format, {a[0]});
    case 2: return FormatWith(nf, format, {a[0], a[1]});
    case 3: return FormatWith(nf, format, {a[0], a[1], a[2]});
    // Takes four arguments; a row with more would lose the rest without notice, so a longer row
    // needs a new case here.
    default: return FormatWith(nf, format, {a[0], a[1], a[2], a[3]});
  }
}

TEST(TextFormat, Table) {
  // Fixed counts ten-thousandths: Fixed(123456) is 12.3456 and prints as 12.35. Halves round away
  // from zero, so -2.5 becomes -3, and a value that rounds to zero loses its minus sign. The
  // double 1.005 lies just below its decimal form and therefore gives 1.00.
  const TNumberFormat dot{'.', ','};
  // The C++ type of an argument matters: 10000 is an integer and Fixed(1) is not, so %f and %d
  // leave their own text standing for them.
  const std::vector<TCase> cases = {
      // fixed point: two decimals by default, half up on the exact value
      {"%f", {Fixed(123456)}, "12.35"},
      {"%f", {Fixed(-123450)}, "-12.35"},
      {"%f", {Fixed(-49)}, "0.00"},
      {"%.0f", {Fixed(15000)}, "2"},
      {"%.0f", {Fixed(-25000)}, "-3"},
      {"%8.3f", {Fixed(15000)}, "   1.500"},
      {"%8.2f", {Fixed(99999900)}, " 9999.99"},
      {"%8.2f", {Fixed(99999999)}, "10000.00"},
      {"%9.2f", {Fixed(-200000)}, "   -20.00"},
      {"%-9.2f|", {Fixed(12300)}, "1.23     |"},
      {"%.6f", {Fixed(12345)}, "1.234500"},
      {"%4.1f%%", {Fixed(50000)}, " 5.0%"},
      {"%.2f", {Fixed(INT64_MAX)}, "922337203685477.58"},
      {"%.2f", {Fixed(INT64_MIN)}, "-922337203685477.58"},
      {"%f", {1.005}, "1.00"},
      {"%.3f", {-2.5}, "-2.500"},
      // thousands separators
      {"%n", {Fixed(12345678900)}, "1,234,567.89"},
      {"%n", {Fixed(1000000)}, "100.00"},
      {"%n", {Fixed(-10000000)}, "-1,000.00"},
      {"%.0n", {Fixed(9999990000)}, "999,999"},
      // general: shortest form
      {"%g", {Fixed(20000)}, "2"},
      {"%g", {Fixed(15000)}, "1.5"},
      {"%g", {Fixed(3450)}, "0.345"},
      {"%g", {Fixed(-10000)}, "-1"},
      {"%g", {Fixed(1)}, "0.0001"},
      {"%g", {Fixed(0)}, "0"},
      {"%g", {Fixed(9223372036854775807)}, "922337203685478"},
      {"%.3g", {Fixed(123456)}, "12.3"},
      {"%g", {0.1}, "0.1"},
      {"%g", {1e20}, "1E20"},
      {"%g", {0.000001}, "1E-6"},
      // integers
      {"%d", {-42}, "-42"},
      {"%.2d: %s", {7, "x"}, "07: x"},
      {"%.3d", {-5}, "-005"},
      {"%6.6u", {123}, "000123"},
      {"%2.2u%2.2u", {4, 12}, "0412"},
      {".%3.3u", {17}, ".017"},
      {"%2u.", {3}, " 3."},
      {"%x", {255}, "FF"},
      {"%d.%.2d.%.2d - %d", {1, 4, 16, 8}, "1.04.16 - 8"},
      // strings: width pads, precision cuts
      {"%-20.20s|", {"abc"}, "abc                 |"},
      {"%-3.3s|", {"abcdef"}, "abc|"},
      {"%5s|", {"ab"}, "   ab|"},
      {"%9s|", {""}, "         |"},
      {"%-*s|", {4, "ab"}, "ab  |"},
      {"%-*.*s|", {4, 2, "abcdef"}, "ab  |"},
      {"%-s|", {"ab"}, "ab|"},
      // faults show in the text
      {"%d", {Fixed(1)}, "%d"},
      {"%f", {10000}, "%f"},
      {"%s %d", {"a"}, "a %d"},
      {"100%", {}, "100%"},
      {"%q", {1}, "%q"},
  };
  // Many rows share a format such as %f, so a failure is told apart by its expected text.
  for (const auto& c : cases) EXPECT_EQ(FormatCase(dot, c.Format, c.Args), c.Expected) << c.Format;
}

TEST(TextFormat, SeparatorsArePassedIn) {
  // 0xA0 is the no-break space in Windows-1251. The cast is needed because the value does not fit
  // a signed char inside braces.
  const TNumberFormat ru{',', static_cast<char>(0xA0)};
  EXPECT_EQ(FormatWith(ru, "%8.2f", {Fixed(123456)}), "   12,35");
  // The literal is split after \xA0 because a hex escape would otherwise swallow the digits that
  // follow it.
  EXPECT_EQ(FormatWith(ru, "%n/%n", {Fixed(12345678900), Fixed(0)}), "1\xA0" "234\xA0" "567,89/0,00");
  EXPECT_EQ(FormatWith(ru, "%g", {Fixed(15000)}), "1,5");

  // The global is put back at the end so that later tests in the same program see the usual
  // separators. The report format keeps its dot while the station uses a comma.
  const TNumberFormat saved = StationNumberFormat;
  StationNumberFormat = ru;
  EXPECT_EQ(Format("%.1f", {Fixed(25000)}), "2,5");
  EXPECT_EQ(FormatWith(ReportNumberFormat(), "%.1f", {Fixed(25000)}), "2.5");
  StationNumberFormat = saved;
}

TEST(TextFormat, WidthsCountWindows1251Characters) {
  // The word has 6 letters but takes 12 bytes in UTF-8. Converted, it is 6 bytes long, so width 8
  // adds two blanks.
  const std::string name = Cp("Молоко");
  EXPECT_EQ(FormatWith({}, "%-8s|", {name}), name + "  |");
  EXPECT_EQ(FormatWith({}, "%.3s", {name}), Cp("Мол"));
}

}  // namespace
