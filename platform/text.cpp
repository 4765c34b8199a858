/*
 * Converts text between Windows-1251 and UTF-8, changes case and compares in the single-byte
 * encoding, fills and reads fixed-size fields, trims text and parses integers. Decoding and
 * encoding share one table, kHigh, so every byte survives a trip to UTF-8 and back. Case changes
 * and comparison go through one pair of 256-entry tables built on first use.
 */
#include "platform/text.h"

#include <algorithm>
#include <array>

namespace {

// Unicode code points of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

char32_t CodePoint(unsigned char b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return 0x0410 + (b - 0xC0);
  return kHigh[b - 0x80];
}

// Searches by code point, since kHigh is indexed by byte; -1 tells the caller that Windows-1251
// has no such character. U+0401 sits at index 40 and gives 0xA8.
int ByteOf(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return 0xC0 + static_cast<int>(cp - 0x0410);
  for (int i = 0; i < 64; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  return -1;
}

struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  CaseTables() {
    // Identity first, so digits, signs and letters without a partner map to themselves.
    for (int i = 0; i < 256; ++i) upper[i] = lower[i] = static_cast<unsigned char>(i);
    auto pair = [this](int up, int low) {
      upper[low] = static_cast<unsigned char>(up);
      lower[up] = static_cast<unsigned char>(low);
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    for (int c = 0xC0; c <= 0xDF; ++c) pair(c, c + 32);
    // Ђ ђ, Ѓ ѓ, Љ љ, Њ њ, Ќ ќ, Ћ ћ, Џ џ, Ў ў, Ј ј, Ґ ґ, Ё ё, Є є, І і, Ї ї, Ѕ ѕ
    const int pairs[][2] = {{0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
                            {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
                            {0xA8, 0xB8}, {0xAA, 0xBA}, {0xB2, 0xB3}, {0xAF, 0xBF}, {0xBD, 0xBE}};
    for (const auto& p : pairs) pair(p[0], p[1]);
  }
};

const CaseTables& Tables() {
  static const CaseTables t;
  return t;
}

// Three bytes are the longest case, because CodePoint yields nothing above U+FFFF. U+0410 becomes
// D0 90 and U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char c : s) AppendUtf8(out, CodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCp1251(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t cp = 0;
    std::size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
      cp = b & 0x07;
    } else {
      out += '?';
      ++i;
      continue;
    }
    // A sequence cut off by the end of the text fails here, before any byte past it is read.
    bool ok = i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cb & 0x3F);
    }
    if (!ok) {
      out += '?';
      // Only the lead byte is skipped, so valid text after a broken sequence is kept: D0 41 gives
      // "?A".
      ++i;
      continue;
    }
    const int byte = ByteOf(cp);
    // A well-formed character outside Windows-1251 costs a single '?', whatever its length in
    // bytes.
    out += byte < 0 ? '?' : static_cast<char>(byte);
    i += len;
  }
  return out;
}

char UpperChar1251(char c) { return static_cast<char>(Tables().upper[static_cast<unsigned char>(c)]); }
char LowerChar1251(char c) { return static_cast<char>(Tables().lower[static_cast<unsigned char>(c)]); }

std::string Upper1251(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperChar1251(c);
  return out;
}

std::string Lower1251(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerChar1251(c);
  return out;
}

// Orders by upper-case byte value, not by alphabet: Ё (0xA8) sorts before А (0xC0). When one text
// begins the other, the shorter comes first.
int CompareText1251(std::string_view a, std::string_view b) {
  const auto& up = Tables().upper;
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = up[static_cast<unsigned char>(a[i])];
    const int y = up[static_cast<unsigned char>(b[i])];
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Keeps the last byte for the NUL, so at most n - 1 bytes of text fit and the rest is cut.
// Clearing the whole field leaves no old bytes behind the text.
void PutField(char* field, std::size_t n, std::string_view s) {
  if (n == 0) return;
  const std::size_t len = std::min(s.size(), n - 1);
  std::memset(field, 0, n);
  if (len > 0) std::memcpy(field, s.data(), len);
}

// Unlike in PutField, text may fill all n bytes, and no NUL is written.
void PutPadded(char* field, std::size_t n, std::string_view s) {
  const std::size_t len = std::min(s.size(), n);
  std::memset(field, ' ', n);
  if (len > 0) std::memcpy(field, s.data(), len);
}

// Trailing blanks count as padding, so text that itself ended in blanks comes back shorter;
// leading blanks stay.
std::string GetPadded(const char* field, std::size_t n) {
  std::size_t len = FieldLength(field, n);
  while (len > 0 && field[len - 1] == ' ') --len;
  return std::string(field, len);
}

std::string_view TrimText(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view TrimControls(std::string_view s) {
  // The unsigned cast keeps bytes from 0x80 up, Cyrillic letters among them, from counting as
  // negative and being trimmed.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::int64_t> ParseInt64(std::string_view s) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  // Up to 18 digits cannot overflow 64 bits; longer texts are checked digit by digit.
  std::uint64_t v = 0;
  for (std::size_t k = 0; i < s.size(); ++i, ++k) {
    const auto d = static_cast<unsigned>(static_cast<unsigned char>(s[i]) - '0');
    if (d > 9) return std::nullopt;
    if (k >= 18 && v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  // The negative range reaches one further: 9223372036854775808 is accepted with a minus and
  // refused without.
  const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + (neg ? 1 : 0);
  if (v > limit) return std::nullopt;
  // Negating in unsigned arithmetic avoids signed overflow for the minimum value.
  return neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
}
