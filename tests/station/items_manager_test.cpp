/*
 * Checks how the goods manager picks, loads, searches and replaces its catalog file, with real
 * files in a temporary program folder. Constructing the manager already chooses and loads a
 * catalog, so files meant for that first load must be written before it. A later file goes through
 * TargetDirFor, which accepts or refuses its name, then FileArrived, which leaves it pending, and
 * ApplyPendingCatalog, which puts it in use. The last two tests make the arrival calls from a
 * second thread while the main thread searches and switches.
 */
#include "station/items_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/text.h"
#include "station/catalog_file_name.h"
#include "station/firm_settings.h"
#include "tests/station/catalog_test_lines.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

// The date and time in the name decide which catalog is newer; kNew and kNewer differ in the last
// part alone.
const char* const kOld = "X20240101_000001";
const char* const kNew = "X20240102_000001";
const char* const kNewer = "X20240102_000002";

std::string Name(const char* base, const char* ext) { return std::string(base) + "." + ext; }

// The manager gets its box through the factory and the tests hold no pointer to it, so the counts
// are static and outlive the object. They also carry over from test to test, hence Reset.
class FakeProgress : public TCatalogProgressView {
 public:
  static inline std::string Caption;
  static inline int Maximum = -1, Step = -1, Steps = 0, Shown = 0, Hidden = 0;
  static void Reset() {
    Caption.clear();
    Maximum = Step = -1;
    Steps = Shown = Hidden = 0;
  }
  void Start(std::string_view caption, int maximum, int step) override {
    Caption = caption;
    Maximum = maximum;
    Step = step;
    ++Shown;
  }
  void StepIt() override { ++Steps; }
  void HideBox() override { ++Hidden; }
};

class ItemsManagerTest : public ::testing::Test {
 protected:
  ItemsManagerTest() {
    FirmSettings = DefaultFirmSettings();
    FakeProgress::Reset();
    // Must be in place before a test constructs its manager, which shows the box while loading.
    CatalogProgressFactory = [] { return static_cast<TCatalogProgressView*>(new FakeProgress); };
  }
  ~ItemsManagerTest() override {
    CatalogProgressFactory = nullptr;
    FirmSettings = DefaultFirmSettings();
  }
  void Write(const std::string& name, const std::string& bytes) { dir.Write(name, bytes); }

  // Declared before dir, which refers to the folder inside it; members are initialised in this
  // order.
  TProgramFolderScope scope;
  const TTempFolder& dir = scope.Folder();
  TMessageRecorder messages;
};

// Ten lines chosen for their edge cases: two codes that are equal once leading zeros are cut, a
// doubled 777, a price with trailing blanks, a code that is not a number and a last line without
// CR LF.
std::string StandardCatalog() {
  return CatalogLine("4600000000017", Cp("Молоко"), "54.90") + CatalogLine("12345678905", "Short code", "1.00") +
         CatalogLine("0012345678905", "Zeros kept", "2.00") + CatalogLine("5", "Key five", "5") +
         CatalogLine("2812345", Cp("Сыр весовой"), "420.00") + CatalogLine("777", "First", "7.00") +
         CatalogLine("777", "Second", "8.00") + CatalogLine("888", "Bad price", "12.50          ") +
         CatalogLine("A1", "Bad code", "1.00") + CatalogLine("   99", "Last line", "0.99", false);
}

}  // namespace

TEST_F(ItemsManagerTest, ChoosesTheNewestCatalogAndDeletesTheOthers) {
  Write(Name(kOld, "dat"), "");
  Write(Name(kNew, "dat"), "");
  Write(Name(kNew, "txt"), StandardCatalog());
  Write("X20231231_999999.txt", "");
  Write("x20240102_000001.bak", "keep");  // not a catalog name
  TItemsManager m(dir.Path());
  EXPECT_EQ(m.CurrentCatalog(), Name(kNew, "dat"));  // the .txt remained and was renamed
  EXPECT_TRUE(dir.Exists(Name(kNew, "dat")));
  EXPECT_FALSE(dir.Exists(Name(kNew, "txt")));
  EXPECT_FALSE(dir.Exists(Name(kOld, "dat")));
  EXPECT_FALSE(dir.Exists("X20231231_999999.txt"));
  EXPECT_TRUE(dir.Exists("x20240102_000001.bak"));
  EXPECT_EQ(m.RecordCount, 10);
  EXPECT_TRUE(m.CatalogOpen());
  EXPECT_TRUE(m.ApplyPendingCatalog());
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(ItemsManagerTest, FindsItemsByTheirCodes) {
  Write(Name(kNew, "dat"), StandardCatalog());
  TItemsManager m(dir.Path());
  std::vector<Currency> weights;
  m.QuantityCallback = [&](bool, Currency v) { weights.push_back(v); return true; };

  struct {
    const char* text;
    const char* name;
    Currency price;
  } found[] = {
      {"4600000000017", "Молоко", 549000},
      {"0012345678905", "Short code", 10000},  // leading zeros cut
      {"5", "Key five", 50000},
      {"777", "First", 70000},                 // the first of two equal codes
      {"888", "Bad price", 0},                 // trailing blanks: price 0
      {"99", "Last line", 9900},               // last line without CR LF
      {"2812345012346", "Сыр весовой", 4200000},
  };
  for (const auto& f : found) {
    ASSERT_TRUE(m.FindItem(f.text)) << f.text;
    EXPECT_EQ(*m.FoundName, Cp(f.name));
    EXPECT_EQ(*m.FoundPrice, f.price);
    EXPECT_EQ(*m.FoundCatalogValue, 1000000);
    EXPECT_EQ(*m.FoundCode, m.LastCode);
  }
  // Only the weight barcode reports a quantity: its weight digits 01234 read as 1.234 kg, which is
  // 12340 in ten-thousandths.
  EXPECT_EQ(weights, (std::vector<Currency>{12340}));

  // A code not in the catalog clears the found references.
  EXPECT_FALSE(m.FindItem("05"));  // one counted digit: no catalog line gives it
  EXPECT_EQ(m.FoundName, nullptr);
  EXPECT_EQ(m.FoundPrice, nullptr);
  ASSERT_TRUE(m.FindItem("777"));
  // A text no template reads keeps them.
  EXPECT_FALSE(m.FindItem("12345678901234"));
  EXPECT_FALSE(m.FindItem(""));
  ASSERT_NE(m.FoundName, nullptr);
  EXPECT_EQ(*m.FoundName, "First");
  EXPECT_FALSE(m.FindItem("A1"));  // an unreadable catalog code is never found

  // With the leading zeros counted, the other line is found.
  FirmSettings.CutLeadingZeros = 0;
  // The setting takes effect without a rebuild of the templates. The text now counts 13 digits and
  // gives 1300012345678905 instead of 1100012345678905, which is the code of the other line.
  ASSERT_TRUE(m.FindItem("0012345678905"));
  EXPECT_EQ(*m.FoundName, "Zeros kept");
  EXPECT_FALSE(m.FindItem("05"));
}

TEST_F(ItemsManagerTest, TemplatesFollowTheFirmSettings) {
  Write(Name(kNew, "dat"), CatalogLine("1234", "Four", "4") + CatalogLine("2112345", "Weighed", "1"));
  TItemsManager m(dir.Path());
  EXPECT_TRUE(m.FindItem("1234"));
  // Flag i stands for length 13 - i, so index 9 is length 4.
  FirmSettings.LengthFlags[9] = 0;           // length 4 off
  // Five two-character slots and four commas make 14 bytes; the terminating zero is not copied.
  std::memcpy(FirmSettings.WeightPrefixes, "21,  ,  ,  ,  ", 14);
  EXPECT_TRUE(m.FindItem("1234"));           // in force only after a rebuild
  m.BuildTemplates();
  EXPECT_FALSE(m.FindItem("1234"));
  EXPECT_TRUE(m.FindItem("2112345001002"));
  EXPECT_EQ(m.Templates.front().Pattern, "21nnnnnQQqqqT");
  EXPECT_EQ(m.Templates.back().Pattern, "a");
}

// A line is 84 bytes plus CR LF, 86 in all, and the last may lack its line end, so the size modulo
// 86 must be 0 or 84. 170 bytes leave 84 and load as two lines; 85 and 87 leave 85 and 1, and the
// file is deleted.
TEST_F(ItemsManagerTest, FileSizeRule) {
  struct {
    std::size_t size;
    bool loads;
    std::int32_t lines;
  } cases[] = {{0, true, 0}, {84, true, 1}, {85, false, 0}, {86, true, 1}, {86 + 84, true, 2}, {87, false, 0}};
  for (const auto& c : cases) {
    TProgramFolderScope local;
    TMessageRecorder rec;
    std::string bytes = (StandardCatalog() + StandardCatalog()).substr(0, c.size);
    local.Folder().Write(Name(kNew, "dat"), bytes);
    TItemsManager m(local.Folder().Path());
    EXPECT_EQ(m.RecordCount, c.lines) << c.size;
    EXPECT_EQ(local.Folder().Exists(Name(kNew, "dat")), c.loads) << c.size;
    if (c.loads) {
      EXPECT_TRUE(rec.Texts().empty());
      EXPECT_TRUE(m.ApplyPendingCatalog());
      EXPECT_EQ(m.FindItem("4600000000017"), c.lines > 0);
    } else {
      EXPECT_EQ(rec.Texts(), (std::vector<std::string>{
                                 "Файл  X20240102_000001.dat : Длина файла каталога товаров не кратна длине записи! "
                                 "Файл уничтожен."}));
      EXPECT_EQ(m.CurrentCatalog(), "");
      rec.Clear();
      EXPECT_FALSE(m.ApplyPendingCatalog());
      EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"Не подключен каталог товаров!"}));
    }
  }
}

TEST_F(ItemsManagerTest, ProgressBoxAdvancesAboutTenTimes) {
  std::string bytes;
  for (int i = 0; i < 1005; ++i) bytes += CatalogLine(std::to_string(1000 + i), "Item", "1");
  Write(Name(kNew, "dat"), bytes);
  TItemsManager m(dir.Path());
  EXPECT_EQ(FakeProgress::Caption, Cp("Загрузка каталога товаров..."));
  EXPECT_EQ(FakeProgress::Maximum, 1005);
  // A tenth of 1005 in whole numbers is 100; ten full steps cover 1000 lines and the last five
  // bring no further step.
  EXPECT_EQ(FakeProgress::Step, 100);
  EXPECT_EQ(FakeProgress::Steps, 10);
  EXPECT_EQ(FakeProgress::Hidden, 1);
  EXPECT_TRUE(m.FindItem("2004"));
}

TEST_F(ItemsManagerTest, NoCatalog) {
  TItemsManager m(dir.Path());
  EXPECT_EQ(m.CurrentCatalog(), "");
  EXPECT_FALSE(m.FindItem("123"));
  EXPECT_FALSE(m.ApplyPendingCatalog());
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Не подключен каталог товаров!"}));
  EXPECT_EQ(FakeProgress::Shown, 0);
}

TEST_F(ItemsManagerTest, ArrivalRules) {
  Write(Name(kNew, "dat"), CatalogLine("111", "Current", "1"));
  TItemsManager m(dir.Path());

  // Only catalog names are claimed.
  EXPECT_EQ(m.TargetDirFor("users.txt"), std::nullopt);
  EXPECT_EQ(m.TargetDirFor(Name(kNewer, "dat")), std::nullopt);
  EXPECT_EQ(m.TargetDirFor("X2024010"), std::nullopt);
  EXPECT_EQ(m.TargetDirFor("x20240102_000002.txt"), std::nullopt);  // a capital X only
  // Against the current catalog: older refused, equally new or newer taken.
  EXPECT_EQ(m.TargetDirFor(Name(kOld, "txt")), std::nullopt);
  EXPECT_EQ(m.TargetDirFor(Name(kNew, "txt")), dir.Path());
  EXPECT_EQ(m.TargetDirFor(Name(kNewer, "TXT")), dir.Path());

  // The newest arrival stays pending; the other file is deleted.
  Write(Name(kNewer, "txt"), CatalogLine("333", "Newer", "3"));
  m.FileArrived(Name(kNewer, "txt"));
  EXPECT_EQ(m.PendingCatalog(), Name(kNewer, "txt"));
  // Now the pending one is the reference.
  EXPECT_EQ(m.TargetDirFor(Name(kNew, "txt")), std::nullopt);
  Write(Name(kNew, "txt"), CatalogLine("222", "Older arrival", "2"));
  m.FileArrived(Name(kNew, "txt"));
  EXPECT_FALSE(dir.Exists(Name(kNew, "txt")));
  EXPECT_EQ(m.PendingCatalog(), Name(kNewer, "txt"));
  m.FileArrived(Name(kNewer, "txt"));  // the same name again
  EXPECT_TRUE(dir.Exists(Name(kNewer, "txt")));

  // The switch: the old catalog goes, the pending one is loaded as .dat.
  EXPECT_TRUE(m.FindItem("111"));
  EXPECT_TRUE(m.ApplyPendingCatalog());
  EXPECT_EQ(m.CurrentCatalog(), Name(kNewer, "dat"));
  EXPECT_EQ(m.PendingCatalog(), "");
  EXPECT_FALSE(dir.Exists(Name(kNew, "dat")));
  EXPECT_TRUE(dir.Exists(Name(kNewer, "dat")));
  EXPECT_FALSE(m.FindItem("111"));
  EXPECT_TRUE(m.FindItem("333"));
}

// Both files share the base name, and loading renames .txt to .dat, so the old .dat has to give
// way to the arrival. Finding 444 and not 111 shows whose contents are in use.
TEST_F(ItemsManagerTest, EquallyNewArrivalReplacesTheCatalogInUse) {
  Write(Name(kNew, "dat"), CatalogLine("111", "Current", "1"));
  TItemsManager m(dir.Path());
  ASSERT_EQ(m.TargetDirFor(Name(kNew, "txt")), dir.Path());
  Write(Name(kNew, "txt"), CatalogLine("444", "Same name", "4"));
  m.FileArrived(Name(kNew, "txt"));
  EXPECT_TRUE(m.ApplyPendingCatalog());
  EXPECT_EQ(m.CurrentCatalog(), Name(kNew, "dat"));
  EXPECT_TRUE(m.FindItem("444"));
  EXPECT_FALSE(m.FindItem("111"));
}

TEST_F(ItemsManagerTest, PendingCatalogThatFailsToLoad) {
  Write(Name(kNew, "dat"), CatalogLine("111", "Current", "1"));
  TItemsManager m(dir.Path());
  Write(Name(kNewer, "txt"), "short");
  m.FileArrived(Name(kNewer, "txt"));
  // Five bytes break the size rule. A failed load leaves the manager with no catalog at all rather
  // than returning to the one that holds 111.
  EXPECT_FALSE(m.ApplyPendingCatalog());
  EXPECT_EQ(m.CurrentCatalog(), "");
  EXPECT_FALSE(m.FindItem("111"));
  EXPECT_FALSE(dir.Exists(Name(kNewer, "dat")));
  ASSERT_EQ(messages.Texts().size(), 1u);
}

TEST_F(ItemsManagerTest, ArrivalsOnTheWatcherThreadWhileTheMainThreadSwitches) {
  Write(Name(kNew, "dat"), CatalogLine("111", "Current", "1"));
  TItemsManager m(dir.Path());
  std::thread watcher([&] {
    for (int i = 0; i < 2000; ++i) {
      char name[32];
      // Six digits with leading zeros keep the order of the names equal to that of the numbers, so
      // each arrival is newer than the one before.
      std::snprintf(name, sizeof name, "X20240103_%06d.txt", i);
      if (m.TargetDirFor(name)) m.FileArrived(name);
    }
  });
  for (int i = 0; i < 200; ++i) {
    m.ApplyPendingCatalog();
    (void)m.CurrentCatalog();
    (void)m.FindItem("111");
  }
  // Only after the join is the last arrival certain to be pending or already in use, so the switch
  // that follows settles on 001999.
  watcher.join();
  m.ApplyPendingCatalog();
  EXPECT_EQ(m.PendingCatalog(), "");
  EXPECT_EQ(m.CurrentCatalog(), "X20240103_001999.txt");  // never arrived as a file: in use but empty
  EXPECT_FALSE(m.FindItem("111"));
}

TEST_F(ItemsManagerTest, CatalogReplacedByArrivalsWhileLookupsRun) {
  // Generation g holds the codes 5000 to 5299, each on another line than in
  // the generation before, named after the generation and the code.
  constexpr int kLines = 300, kGenerations = 61;
  const auto generation = [](int g) {
    std::string bytes;
    for (int i = 0; i < kLines; ++i) {
      const std::string code = std::to_string(5000 + (i + g * 7) % kLines);
      bytes += CatalogLine(code, "G" + std::to_string(g) + " " + code, std::to_string(g));
    }
    return bytes;
  };
  const auto arrivalName = [](int g) {
    char name[32];
    std::snprintf(name, sizeof name, "X20240103_%06d.txt", g);
    return std::string(name);
  };
  Write(Name(kNew, "dat"), generation(0));
  TItemsManager m(dir.Path());
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    for (int g = 1; g <= kGenerations; ++g) {
      // Written under a name that is not a catalog's, then renamed, so a catalog name never shows
      // a half-written file.
      dir.Write("incoming.tmp", generation(g));
      const std::string current = m.CurrentCatalog();
      if (g % 5 == 0 && !current.empty()) {
        // A catalog replaced by a rename under the one in use.
        std::filesystem::rename(dir.File("incoming.tmp"), dir.File(current));
        continue;
      }
      const std::string name = arrivalName(g);
      std::filesystem::rename(dir.File("incoming.tmp"), dir.File(name));
      if (m.TargetDirFor(name)) m.FileArrived(name);
    }
    done = true;
  });
  int lookups = 0, found = 0;
  for (bool last = false; !last; ++lookups) {
    // Read before the search, so one more full pass runs after the watcher has finished, and the
    // loop runs at least once.
    last = done;
    // 13 and 300 share no factor, so 300 searches in a row visit every code once.
    const std::string code = std::to_string(5000 + lookups * 13 % kLines);
    if (m.FindItem(code)) {
      ++found;
      const std::string& name = *m.FoundName;
      // Name, code and price must come from one generation: in G12 5007 the code is the part after
      // the space, and 12 must equal the price of 120000 divided by 10000.
      ASSERT_EQ(name.substr(name.find(' ') + 1), code);
      ASSERT_EQ(name.substr(1, name.find(' ') - 1), std::to_string(*m.FoundPrice / 10000));  // one line's bytes
    }
    if (lookups % 50 == 0) m.ApplyPendingCatalog();
  }
  watcher.join();
  EXPECT_GT(found, 0);
  EXPECT_TRUE(m.ApplyPendingCatalog());
  // 61 is not a multiple of 5, so the last generation comes as an announced arrival and its name
  // is known. Keep that in mind when changing kGenerations: a multiple of 5 would not end on this
  // name.
  EXPECT_EQ(m.CurrentCatalog(), ChangeExtension(arrivalName(kGenerations), "dat"));
  for (int i = 0; i < kLines; ++i) {
    const std::string code = std::to_string(5000 + i);
    ASSERT_TRUE(m.FindItem(code)) << code;
    EXPECT_EQ(*m.FoundName, "G" + std::to_string(kGenerations) + " " + code);
  }
  EXPECT_TRUE(messages.Texts().empty());
}
