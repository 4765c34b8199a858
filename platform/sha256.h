// SHA-256 (FIPS 180-4): a digest of bytes given in one or more parts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TSha256 {
 public:
  using TDigest = std::array<std::uint8_t, 32>;

  TSha256();
  void Update(const void* data, std::size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The digest of everything given; the object starts afresh afterwards.
  TDigest Final();

  // The digest of one block of bytes, as 64 lower-case hex digits.
  static std::string Hex(const void* data, std::size_t size);
  static std::string Hex(const TDigest& digest);

 private:
  void Reset();
  void Compress(const std::uint8_t* block);

  std::uint32_t state_[8];
  std::uint8_t buffer_[64];
  std::size_t used_ = 0;       // bytes waiting in buffer_
  std::uint64_t length_ = 0;   // bytes given in all
};
