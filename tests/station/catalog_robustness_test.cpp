// Broken goods catalogs through the catalog manager: a file of a bad length
// is refused with its message and removed; any other is indexed line by line
// and searched without reading outside the file.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "station/firm_settings.h"
#include "station/items_manager.h"
#include "tests/station/catalog_test_lines.h"
#include "tests/support/byte_mutator.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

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
