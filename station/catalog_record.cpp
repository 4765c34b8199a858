#include "station/catalog_record.h"

#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text.h"
#include "station/number_text.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

TGoodsCode ParseCatalogCode(std::string_view field) {
  // One pass: blanks, the code, blanks. A text longer than the field is no
  // catalog code; up to 13 characters the value and its length weight stay
  // far inside the range.
  std::size_t i = 0;
  const std::size_t n = field.size();
  while (i < n && IsBlank(field[i])) ++i;
  const std::size_t start = i;
  if (i < n && (field[i] == '+' || field[i] == '-')) ++i;
  std::int64_t value = 0;
  for (; i < n; ++i) {
    const auto digit = static_cast<unsigned>(static_cast<unsigned char>(field[i]) - '0');
    if (digit > 9) break;
    if (i - start < sizeof(TCatalogRecord::Code)) value = value * 10 + digit;
  }
  std::size_t end = i;
  if (end == start && end < n) i = ++end;  // a character that starts no number
  for (; i < n; ++i)
    if (!IsBlank(field[i])) return 0;
  const std::size_t length = end - start;
  if (length == 1) return -static_cast<TGoodsCode>(static_cast<unsigned char>(field[start]));
  if (length > sizeof(TCatalogRecord::Code) || value == 0) return 0;
  // A text of digits, an optional sign before them.
  if (field[start] == '-') value = -value;
  return value + static_cast<std::int64_t>(length) * kCodeDigitWeight;
}

namespace {

#if defined(__SSE2__)
// The value of eight digit values (0 to 9), the first the most significant.
std::uint64_t EightDigits(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8);
  return (((digits & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
          (((digits >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
         32;
}

std::uint64_t Load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The common code field, digits with blanks around them, read without a loop
// over its characters; from a line of which 22 bytes can be read. False when
// the field is of another kind (a sign, one character, anything else).
bool ReadPlainDigits(const char* line, TGoodsCode& code) {
  constexpr unsigned kFieldMask = (1u << sizeof(TCatalogRecord::Code)) - 1;
  constexpr std::uint64_t kZeros = 0x3030303030303030ull;  // "00000000"
  const char* field = line + offsetof(TCatalogRecord, Code);
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field));
  const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const auto digits = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values)) & kFieldMask);
  const auto blanks = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x20)), bytes)) & kFieldMask);
  if ((digits | blanks) != kFieldMask || digits == 0) return false;
  const unsigned start = static_cast<unsigned>(__builtin_ctz(digits));
  const unsigned run = digits >> start;
  if ((run & (run + 1)) != 0 || run == 1) return false;  // not one run, or one character
  const unsigned length = 32 - static_cast<unsigned>(__builtin_clz(run));
  // The last eight digits (fewer when shorter, the bytes before them cleared)
  // end the eight bytes before the end of the run, which begin within the line.
  const unsigned last = length < 8 ? length : 8;
  const char* end = field + start + length;
  std::uint64_t value = EightDigits((Load8(end - 8) ^ kZeros) & (~0ull << (8 * (8 - last))));
  // The digits before them, shifted to the end of eight bytes.
  if (length > 8) value += EightDigits((Load8(field + start) ^ kZeros) << (8 * (16 - length))) * 100000000;
  code = value == 0 ? 0 : static_cast<TGoodsCode>(value) + static_cast<TGoodsCode>(length) * kCodeDigitWeight;
  return true;
}
#endif

}  // namespace

TGoodsCode ParseCatalogLineCode(const char* line, std::size_t available) {
  constexpr std::size_t kCodeAt = offsetof(TCatalogRecord, Code);
#if defined(__SSE2__)
  TGoodsCode code;
  if (available >= kCodeAt + 16 && ReadPlainDigits(line, code)) return code;
#endif
  if (available < kCodeAt + sizeof(TCatalogRecord::Code)) return 0;
  return ParseCatalogCode(std::string_view(line + kCodeAt, sizeof(TCatalogRecord::Code)));
}

std::string_view CatalogItemNameText(const TCatalogRecord& record) {
  return TrimControls(std::string_view(record.Name, FieldLength(record.Name, sizeof record.Name)));
}

std::string CatalogItemName(const TCatalogRecord& record) { return std::string(CatalogItemNameText(record)); }

std::optional<Currency> ParseCatalogPrice(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  // The mantissa as an integer of its significant digits and a power of ten.
  __int128 mantissa = 0;
  std::int64_t power = 0;
  auto digits = [&](bool fraction) {
    const std::size_t start = i;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      if (mantissa < static_cast<__int128>(1) << 100) {
        mantissa = mantissa * 10 + (s[i] - '0');
        if (fraction) --power;
      } else if (!fraction) {
        ++power;  // digits beyond any price only scale it
      }
    }
    return i > start;
  };
  if (!digits(false)) return std::nullopt;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits(true)) return std::nullopt;
  }
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    bool expNeg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNeg = s[i++] == '-';
    const std::size_t start = i;
    std::int64_t exponent = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i)
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    if (i == start) return std::nullopt;
    power += expNeg ? -exponent : exponent;
  }
  if (i != s.size()) return std::nullopt;
  if (mantissa == 0) return Currency{0};
  power += 4;  // to units of 1/10000
  __int128 value = mantissa;
  if (power >= 0) {
    for (; power > 0; --power) {
      value *= 10;
      if (value > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
    }
  } else if (power < -38) {
    value = 0;
  } else {
    __int128 div = 1;
    for (; power < 0; ++power) div *= 10;
    value = DivRoundHalfUp(value, div);
  }
  const std::optional<Currency> fit = FitCurrency(neg ? -value : value);
  return fit;
}

Currency CatalogItemPrice(const TCatalogRecord& record) {
  return ParseCatalogPrice(std::string_view(record.Price, sizeof record.Price)).value_or(0);
}
