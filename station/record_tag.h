// The record tag shared by POS.dat, the session files and the device records:
// the record type in the high 8 bits, a length in the low 24 bits.
#pragma once

#include <cstdint>

using TRecordTag = std::uint32_t;

constexpr std::uint32_t kTagLengthMask = 0xFFFFFF;
constexpr std::uint32_t kMaxTagType = 255;

constexpr TRecordTag MakeTag(std::uint32_t type, std::uint32_t length) {
  return (type << 24) | (length & kTagLengthMask);
}
constexpr std::uint32_t TagType(TRecordTag tag) { return tag >> 24; }
constexpr std::uint32_t TagLength(TRecordTag tag) { return tag & kTagLengthMask; }

static_assert(MakeTag(1, 808) == 0x01000328);
static_assert(TagType(0x01000328) == 1 && TagLength(0x01000328) == 808);
static_assert(MakeTag(2, 0x1FFFFFF) == 0x02FFFFFF, "the length is cut to 24 bits");
