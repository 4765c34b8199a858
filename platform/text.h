// Windows-1251 text: conversion to and from UTF-8, case folding, and the
// helpers for fixed-width text fields of records.
//
// Text is Windows-1251 bytes everywhere in the station; UTF-8 appears only at
// the screen boundary and in source literals, which go through Cp() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

// UTF-8 to Windows-1251; a character the code page has no byte for becomes '?'.
std::string Utf8ToCp1251(std::string_view utf8);
// Windows-1251 to UTF-8; every byte has a character (0x98 maps to U+0098).
std::string Cp1251ToUtf8(std::string_view cp1251);
// Short name for source literals: Cp("Сообщение системы") gives its 1251 bytes.
inline std::string Cp(std::string_view utf8) { return Utf8ToCp1251(utf8); }

// Case folding of Windows-1251 letters (Latin and Cyrillic, including Ё, Ў, Є, І, Ї, Ґ, Ѕ, Ј and the Serbian letters).
char UpperChar1251(char c);
char LowerChar1251(char c);
std::string Upper1251(std::string_view s);
std::string Lower1251(std::string_view s);
// Case-insensitive compare in Windows-1251 order of the upper-case bytes: <0, 0, >0.
int CompareText1251(std::string_view a, std::string_view b);
inline bool SameText1251(std::string_view a, std::string_view b) { return CompareText1251(a, b) == 0; }

// Comparator for ordered maps whose keys compare without regard to case.
struct TextLess1251 {
  bool operator()(std::string_view a, std::string_view b) const { return CompareText1251(a, b) < 0; }
};

// Fixed fields.
// Length of the text in a field of n bytes that may be full and then has no NUL.
inline std::size_t FieldLength(const char* field, std::size_t n) {
  if (n == 0) return 0;  // an empty block may come without any storage
  const void* z = std::memchr(field, 0, n);
  return z ? static_cast<std::size_t>(static_cast<const char*>(z) - field) : n;
}
// The text of a NUL-terminated field, read within its n bytes.
inline std::string GetField(const char* field, std::size_t n) { return std::string(field, FieldLength(field, n)); }
template <std::size_t N>
inline std::string GetField(const char (&field)[N]) {
  return GetField(field, N);
}
// Writes s into n bytes, cut to n - 1 and NUL-terminated, the rest zeroed.
void PutField(char* field, std::size_t n, std::string_view s);
template <std::size_t N>
inline void PutField(char (&field)[N], std::string_view s) {
  PutField(field, N, s);
}
// Writes s into n bytes, cut to n and padded with spaces (no terminator).
void PutPadded(char* field, std::size_t n, std::string_view s);
template <std::size_t N>
inline void PutPadded(char (&field)[N], std::string_view s) {
  PutPadded(field, N, s);
}
// The text of a space-padded field without its trailing spaces (a NUL also ends it).
std::string GetPadded(const char* field, std::size_t n);

// Trims blanks (space, tab, CR, LF) at both ends.
std::string_view TrimText(std::string_view s);
// A decimal integer with an optional sign ("+" or "-") and nothing else, within 64 bits.
std::optional<std::int64_t> ParseInt64(std::string_view s);

// Trims blanks and control characters (every byte up to 0x20, NUL included) at both ends.
std::string_view TrimControls(std::string_view s);
