/*
 * Pins the byte layout and default values of the settings records, and the packing of record tags.
 * Fields are read by raw offset, not by name, so a moved or resized field fails here even if the
 * code still compiles.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "station/firm_settings.h"
#include "station/record_tag.h"
#include "station/station_settings.h"

namespace {

// Copies the bytes out, so the offset need not be aligned for T.
template <typename T>
T ReadAt(const void* base, std::size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const char*>(base) + offset, sizeof v);
  return v;
}

}  // namespace

TEST(RecordTag, TypeAndLength) {
  // The type fills the top byte and the length the lower 24 bits: 3 and 120 (0x78) give
  // 0x03000078.
  EXPECT_EQ(MakeTag(3, 120), 0x03000078u);
  EXPECT_EQ(MakeTag(255, 0xFFFFFF), 0xFFFFFFFFu);
  EXPECT_EQ(TagType(0x02000104u), 2u);
  EXPECT_EQ(TagLength(0x00000104u), 0x104u);
}

TEST(StationSettings, DefaultsAtTheirOffsets) {
  const TStationSettings s = DefaultStationSettings();
  EXPECT_EQ(ReadAt<std::int32_t>(&s, 0), 65536);
  EXPECT_EQ(ReadAt<std::int32_t>(&s, 4), 1);
  EXPECT_EQ(ReadAt<std::int32_t>(&s, 8), 1);
  EXPECT_EQ(ReadAt<std::int32_t>(&s, 12), 1);
  EXPECT_EQ(ReadAt<std::int32_t>(&s, 16), 67);
  const auto* b = reinterpret_cast<const unsigned char*>(&s);
  for (int i = 20; i < 24; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 24)), "C:\\SPISOK");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 284)), "C:\\BUFER");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 544)), "C:\\BUFER1");
  // The folder fields lie 260 bytes apart (24, 284, 544), so this is the last byte of the first
  // one.
  EXPECT_EQ(b[24 + 259], 0);
  EXPECT_EQ(b[804], 1);
  EXPECT_EQ(b[805], 1);
  EXPECT_EQ(b[806], 0);
  EXPECT_EQ(b[807], 0);
  EXPECT_EQ(std::memcmp(&StationSettings, &s, sizeof s), 0);
}

TEST(FirmSettings, DefaultsAtTheirOffsets) {
  const TFirmSettings f = DefaultFirmSettings();
  const auto* b = reinterpret_cast<const char*>(&f);
  EXPECT_EQ(std::string(b + 16, 40), std::string(40, ' '));
  EXPECT_EQ(std::string(b + 56, 80), std::string(80, ' '));
  const Currency limits[] = {10, 999999990, 100, 9999999900, 100, 99999999900, 100, 420000009900};
  // Eight values of 8 bytes run from 136 to 199, right up to the text at 200.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ReadAt<std::int64_t>(&f, 136 + 8 * i), limits[i]) << i;
  EXPECT_EQ(std::string(b + 200, 14), "28,29,  ,  ,  ");
  EXPECT_EQ(std::string(b + 214, 12), std::string(12, '\1'));
  EXPECT_EQ(b[226], 2);
  EXPECT_EQ(b[227], 1);
  EXPECT_EQ(b[228], 0);
  // The path has 11 characters and is padded with 69 spaces to 80, without a closing zero.
  EXPECT_EQ(std::string(b + 229, 80), "C:\\logo.bmp" + std::string(69, ' '));
  EXPECT_EQ(std::string(b + 309, 3), std::string(3, '\0'));
  EXPECT_EQ(std::memcmp(&FirmSettings, &f, sizeof f), 0);
}
