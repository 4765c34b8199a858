// Broken goods catalogs through the catalog manager: a file of a bad length
// is refused with its message and removed; any other is indexed line by line
// and searched without reading outside the file.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "station/firm_settings.h"
#include "station/items_manager.h"
#include "tests/station/catalog_test_lines.h"
#include "tests/support/byte_mutator.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

// A catalog whose line i holds the code 100000 + i + shift and the name "Item"
// with that code, so that a found name tells the line it came from.
std::string NumberedCatalog(int lines, int shift = 0) {
  std::string bytes;
  for (int i = 0; i < lines; ++i) {
    const std::string code = std::to_string(100000 + i + shift);
    bytes += CatalogLine(code, "Item " + code, "1.00");
  }
  return bytes;
}

// Looks every code up: found only with its own name; the number found.
int FindAll(TItemsManager& items, int lines) {
  int found = 0;
  for (int i = 0; i < lines; ++i) {
    const std::string code = std::to_string(100000 + i);
    if (!items.FindItem(code)) {
      EXPECT_EQ(items.FoundName, nullptr);
      continue;
    }
    EXPECT_EQ(*items.FoundName, "Item " + code);
    ++found;
  }
  return found;
}

TEST(CatalogRobustness, CatalogCutShortOrRewrittenWhileInUse) {
  const std::string name = "X20240101_000001.dat";
  constexpr int kLines = 600;  // a dozen pages
  FirmSettings = DefaultFirmSettings();
  TTempFolder folder;
  folder.Write(name, NumberedCatalog(kLines));
  TMessageRecorder messages;
  TItemsManager items(folder.Path());
  ASSERT_EQ(FindAll(items, kLines), kLines);

  // Cut within the code of line 100: the lines before it are still found, the rest are not.
  std::filesystem::resize_file(folder.File(name), 100 * 86 + 10);
  for (int i = 0; i < kLines; ++i) EXPECT_EQ(items.FindItem(std::to_string(100000 + i)), i < 100) << i;
  std::filesystem::resize_file(folder.File(name), 0);
  EXPECT_EQ(FindAll(items, kLines), 0);

  // Rewritten in place with the same lines: found again.
  folder.Write(name, NumberedCatalog(kLines));
  EXPECT_EQ(FindAll(items, kLines), kLines);
  // With other lines in place: a line is never taken for another.
  folder.Write(name, NumberedCatalog(kLines, 1));
  EXPECT_EQ(FindAll(items, kLines), 0);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST(CatalogRobustness, CatalogCutAndRestoredWhileLookupsRun) {
  const std::string name = "X20240101_000001.dat";
  constexpr int kLines = 2000;
  const std::string whole = NumberedCatalog(kLines);
  FirmSettings = DefaultFirmSettings();
  TTempFolder folder;
  folder.Write(name, whole);
  TItemsManager items(folder.Path());
  std::atomic<bool> done{false};
  std::thread cutter([&] {
    for (int round = 0; !done; ++round) {
      std::filesystem::resize_file(folder.File(name), static_cast<std::uintmax_t>(round * 7919 % kLines) * 86);
      folder.Write(name, whole);
    }
  });
  int found = 0;
  for (int round = 0; round < 20; ++round) found += FindAll(items, kLines);
  done = true;
  cutter.join();
  EXPECT_GT(found, 0);
  EXPECT_EQ(FindAll(items, kLines), kLines);
}

TEST(CatalogRobustness, BrokenCatalogIsRefusedOrIndexedLineByLine) {
  const std::string name = "X20240101_000001.dat";
  const std::string refused =
      "Файл  " + name + " : Длина файла каталога товаров не кратна длине записи! Файл уничтожен.";
  const std::string valid = CatalogLine("4600000000017", Cp("Молоко"), "54.90") +
                            CatalogLine("12345678905", "Short code", "1.00") + CatalogLine("5", "Key five", "2") +
                            CatalogLine("2812345", "Weighed", "1.5E2") +
                            CatalogLine("0012345678905", "Zeros", "  7.25", false);
  const char* const texts[] = {"4600000000017", "12345678905", "5", "2812345012346", "0012345678905", "x"};
  FirmSettings = DefaultFirmSettings();
  TByteMutator mutator(8675309);
  int taken = 0;
  TTempFolder folder;
  for (int round = 0; round < 300; ++round) {
    const std::string damaged = mutator.Mutate(valid);
    folder.Write(name, damaged);
    TMessageRecorder messages;
    TItemsManager items(folder.Path());
    const std::size_t rest = damaged.size() % 86;
    if (rest != 0 && rest != 84) {
      ASSERT_EQ(messages.Texts(), std::vector<std::string>{refused}) << "round " << round;
      EXPECT_FALSE(folder.Exists(name));
      EXPECT_EQ(items.CurrentCatalog(), "");
      EXPECT_EQ(items.RecordCount, 0);
      continue;
    }
    ++taken;
    EXPECT_TRUE(messages.Texts().empty());
    ASSERT_EQ(static_cast<std::size_t>(items.RecordCount), (damaged.size() + 2) / 86);
    for (const char* text : texts) {
      if (!items.FindItem(text)) continue;
      EXPECT_EQ(*items.FoundCode, items.LastCode);
      EXPECT_LE(items.LastName.size(), 50u);
      EXPECT_EQ(items.LastName.find('\0'), std::string::npos);
    }
  }
  EXPECT_GT(taken, 50);
}

}  // namespace
