/*
 * Turns the text of a code into a code value by trying templates in order and reading the text
 * with the first that fits. BuildCodeTemplates makes the list, MatchTemplate tests length and
 * characters, and ParseCode relies on that test having passed, since it checks no digit of the
 * text itself.
 */
#include "station/goods_code.h"

#include "station/number_text.h"

namespace {

// With the two prefix digits this makes 13 characters, the length of the longest plain template.
constexpr const char* kWeightTail = "nnnnnQQqqqT";

}  // namespace

TCodeTemplate NewCodeTemplate(std::string_view pattern, std::size_t length, std::int64_t catalogValue) {
  TCodeTemplate t;
  t.CatalogValue = catalogValue;
  t.Pattern = std::string(pattern.substr(0, length));
  return t;
}

TCodeTemplates BuildCodeTemplates(std::string_view weightPrefixes, const std::uint8_t (&lengthFlags)[12]) {
  TCodeTemplates list;
  for (std::size_t slot = 0; slot + 1 < weightPrefixes.size() && slot <= 12; slot += 3) {
    const char a = weightPrefixes[slot], b = weightPrefixes[slot + 1];
    if (!IsDigit(a) || !IsDigit(b)) continue;
    const std::string pattern = std::string{a, b} + kWeightTail;
    list.push_back(NewCodeTemplate(pattern, pattern.size(), kStationCatalogValue));
  }
  // These come after the weight templates: 13 plain digits would match a weight barcode too and
  // lose its weight. The last one, k = 11, has two digits.
  for (std::size_t k = 0; k < 12; ++k) {
    if (lengthFlags[k] != 1) continue;
    const std::string pattern(13 - k, 'n');
    list.push_back(NewCodeTemplate(pattern, pattern.size(), kStationCatalogValue));
  }
  list.push_back(NewCodeTemplate("a", 1, kStationCatalogValue));
  return list;
}

bool MatchTemplate(const TCodeTemplate& tmpl, std::string_view text) {
  const std::string& p = tmpl.Pattern;
  if (p.size() != text.size()) return false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = text[i];
    switch (p[i]) {
      case 'n':
      case 'Q':
      case 'q':
        if (!IsDigit(c)) return false;
        break;
      case 'a':
      case 'T':
        break;
      default:
        if (p[i] != c) return false;
    }
  }
  return true;
}

TGoodsCode ParseCode(const TCodeTemplate& tmpl, std::string_view text, bool cutLeadingZeros,
                     const TValueCallback& quantity) {
  // Unsigned arithmetic: a long "a" pattern would wrap rather than overflow.
  std::uint64_t value = 0;
  std::int64_t count = 0;
  Currency weight = 0, divisor = 1;
  const std::size_t n = std::min(tmpl.Pattern.size(), text.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char p = tmpl.Pattern[i];
    const char c = text[i];
    const int digit = c - '0';
    if (IsDigit(p) || p == 'n') {
      value = value * 10 + static_cast<std::uint64_t>(digit);
      ++count;
    } else if (p == 'Q') {
      weight = weight * 10 + digit * kCurrencyScale;
    } else if (p == 'q') {
      weight = weight * 10 + digit * kCurrencyScale;
      divisor *= 10;
    } else if (p == 'a') {
      // Wraps below zero, and the cast back to signed gives the negative code: "5" is 0 - 53.
      value = value * 256 - static_cast<unsigned char>(c);
    }
  }
  // In "2812345015007" the digits 01500 make 15000000 with divisor 1000, so the weight is 15000,
  // or 1.5 kg; the code is read from 2812345 and becomes 700000002812345.
  if (weight > 0) {
    weight = static_cast<Currency>(DivRoundHalfUp(weight, divisor));
    if (quantity) quantity(false, weight);
  }
  auto result = static_cast<std::int64_t>(value);
  // One-character codes are negative and get no digit count; a text of zeros stays 0, which is no
  // code.
  if (result > 0) {
    // "0123" then counts three digits and gives the same code as "123".
    if (cutLeadingZeros)
      for (std::size_t i = 0; i < text.size() && text[i] == '0'; ++i) --count;
    result += count * kCodeDigitWeight;
  }
  return result;
}

TGoodsCode MatchCode(const TCodeTemplates& templates, std::string_view text, bool cutLeadingZeros,
                     const TValueCallback& quantity, std::int64_t& catalogValue) {
  for (const TCodeTemplate& t : templates) {
    if (!MatchTemplate(t, text)) continue;
    const TGoodsCode code = ParseCode(t, text, cutLeadingZeros, quantity);
    catalogValue = t.CatalogValue;
    return code;
  }
  return 0;
}
