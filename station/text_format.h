// The station's one number and text formatter.
//
// Format strings follow the classic rules the station's texts are written in:
//   "%" ["-"] [width] ["." precision] type,  width and precision may be "*"
//   d  integer; precision = least number of digits (zero-filled)
//   u  integer read as unsigned; precision as for d
//   x  integer in upper-case hexadecimal; precision as for d
//   f  fixed point; precision = decimals, 2 when not given
//   n  as f, with thousands separators
//   g  shortest form with at most precision significant digits (15 when not
//      given), no trailing zeros, scientific only when the number needs it
//   s  text; precision = most characters taken
//   %% a percent sign
// Width pads with spaces on the left, or on the right with "-". Text is
// Windows-1251 bytes, so widths and precisions count characters.
//
// Fixed-point values (money, prices, quantities, percents) are passed with
// Fixed() and formatted exactly in integer arithmetic; doubles are formatted
// independently of the process locale. A specifier whose argument is missing
// or of the wrong kind is written out as it stands, so the fault shows.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/currency.h"

// The separators a text is formatted with.
struct TNumberFormat {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
};

// The station's number format: taken from the system locale (LC_NUMERIC) at
// start; screens and notices use it. Tests set it to fix the separators.
extern TNumberFormat StationNumberFormat;
// The number format of the system locale, in Windows-1251 bytes.
TNumberFormat SystemNumberFormat();
// Session reports always write "." as the decimal separator.
inline TNumberFormat ReportNumberFormat() { return TNumberFormat{'.', StationNumberFormat.ThousandSeparator}; }

class TFormatArg {
 public:
  enum class TKind { Integer, Fixed, Float, Text };

  TFormatArg(int v) : kind_(TKind::Integer), int_(v) {}
  TFormatArg(unsigned v) : kind_(TKind::Integer), int_(v) {}
  TFormatArg(long v) : kind_(TKind::Integer), int_(v) {}
  TFormatArg(unsigned long v) : kind_(TKind::Integer), int_(static_cast<std::int64_t>(v)) {}
  TFormatArg(long long v) : kind_(TKind::Integer), int_(v) {}
  TFormatArg(unsigned long long v) : kind_(TKind::Integer), int_(static_cast<std::int64_t>(v)) {}
  TFormatArg(double v) : kind_(TKind::Float), float_(v) {}
  TFormatArg(const char* v) : kind_(TKind::Text), text_(v ? v : "") {}
  TFormatArg(std::string_view v) : kind_(TKind::Text), text_(v) {}
  TFormatArg(const std::string& v) : kind_(TKind::Text), text_(v) {}

  static TFormatArg FixedPoint(Currency v) {
    TFormatArg a(0);
    a.kind_ = TKind::Fixed;
    a.int_ = v;
    return a;
  }

  TKind Kind() const { return kind_; }
  std::int64_t Integer() const { return int_; }
  double Float() const { return float_; }
  std::string_view Text() const { return text_; }

 private:
  TKind kind_;
  std::int64_t int_ = 0;
  double float_ = 0;
  std::string_view text_;
};

// A fixed-point value (value x 10 000) as a format argument.
inline TFormatArg Fixed(Currency v) { return TFormatArg::FixedPoint(v); }

// Formats with the given separators.
std::string FormatWith(const TNumberFormat& nf, std::string_view format, std::initializer_list<TFormatArg> args);
// Formats with the station's number format.
inline std::string Format(std::string_view format, std::initializer_list<TFormatArg> args) {
  return FormatWith(StationNumberFormat, format, args);
}
