/*
 * Maps real files for reading and checks which ranges can be read, also after the file has shrunk
 * under the mapping. A range outside the mapping is refused, and a page that lost its file bytes
 * makes the call return false instead of ending the program. A SIGBUS raised outside such a call
 * must still be deadly.
 */
#include "platform/file_mapping.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/temp_folder.h"

namespace {

// The offsets below count on pages of this size: with larger ones, 3 * kPage could fall on the
// shortened file's last page and read as zeros instead of faulting.
constexpr std::size_t kPage = 4096;

std::unique_ptr<TFileMapping> MapWhole(const TTempFolder& t, const std::string& name) {
  TOpenOptions o;
  o.Write = false;
  auto f = OpenFile(t.File(name), o);
  if (!f) return nullptr;
  return f->MapForReading(static_cast<std::uint64_t>(f->Size()));  // outlives the handle
}

void SumBytes(const char* bytes, std::size_t count, void* sum) {
  for (std::size_t i = 0; i < count; ++i) *static_cast<std::size_t*>(sum) += static_cast<unsigned char>(bytes[i]);
}

}  // namespace

TEST(FileMapping, ReadsInsideAndRefusesOutside) {
  TTempFolder t;
  std::string bytes(3 * kPage, 'a');
  bytes[kPage] = 'b';
  t.Write("f.dat", bytes);
  auto map = MapWhole(t, "f.dat");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Size(), bytes.size());
  char buf[4] = {};
  ASSERT_TRUE(map->Read(kPage - 1, buf, 3));
  EXPECT_EQ(std::string(buf, 3), "aba");
  EXPECT_TRUE(map->Read(bytes.size() - 3, buf, 3));
  EXPECT_FALSE(map->Read(bytes.size() - 2, buf, 3));
  // The largest offset: adding 3 wraps round to 2, so a bounds check by plain addition would let
  // it pass.
  EXPECT_FALSE(map->Read(~std::uint64_t{0}, buf, 3));
  std::size_t sum = 0;
  EXPECT_TRUE(map->Visit(0, bytes.size(), SumBytes, &sum));
  EXPECT_EQ(sum, 'a' * (bytes.size() - 1) + 'b');

  t.Write("empty.dat", "");
  EXPECT_EQ(MapWhole(t, "empty.dat"), nullptr);
}

TEST(FileMapping, FileCutShortUnderTheMappingFailsTheReadOnly) {
  TTempFolder t;
  t.Write("f.dat", std::string(4 * kPage, 'x'));
  auto map = MapWhole(t, "f.dat");
  ASSERT_NE(map, nullptr);
  std::filesystem::resize_file(t.File("f.dat"), kPage + 10);
  char buf[8];
  // Bytes 4096 to 4103 still lie inside the 4106 that remain.
  EXPECT_TRUE(map->Read(kPage, buf, sizeof buf));
  // Past the new end on its last page: the system shows zeros.
  ASSERT_TRUE(map->Read(kPage + 8, buf, 4));
  EXPECT_EQ(std::string(buf, 4), std::string("xx\0\0", 4));
  // Pages past the end fault; the fault is caught.
  EXPECT_FALSE(map->Read(3 * kPage, buf, sizeof buf));
  std::size_t sum = 0;
  EXPECT_FALSE(map->Visit(0, 4 * kPage, SumBytes, &sum));
  // The mapping is usable again once the file holds the bytes.
  t.Write("f.dat", std::string(4 * kPage, 'y'));
  ASSERT_TRUE(map->Read(3 * kPage, buf, sizeof buf));
  EXPECT_EQ(std::string(buf, sizeof buf), "yyyyyyyy");
}

TEST(FileMapping, AFaultOutsideAGuardedReadStillEndsTheProgram) {
  TTempFolder t;
  t.Write("f.dat", std::string(kPage, 'x'));
  auto map = MapWhole(t, "f.dat");  // the handler is in place
  ASSERT_NE(map, nullptr);
  // This style runs the test afresh in a new process, so the child makes its own mapping before
  // the signal.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(std::raise(SIGBUS), "");
}
