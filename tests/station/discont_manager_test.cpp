/*
 * Checks how TDiscontManager loads the discount, link and client catalogs, recognises presented
 * cards and picks the discount for a sale line. Links are resolved to goods through TItemsManager,
 * so the goods catalog must be loaded first, and a change of it makes the links resolve again.
 * EnsureLoaded takes arrived files into use; ApplyCard then binds schemes to the current document,
 * and ItemDiscount chooses among the schemes that the line's link lists. The tests work on global
 * station settings, which the fixture sets and restores.
 */
#include "station/discont_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "sessions/sale_records.h"
#include "station/firm_settings.h"
#include "station/items_manager.h"
#include "station/station_settings.h"
#include "station/text_format.h"
#include "tests/station/catalog_test_lines.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

// Currency is a fixed-point integer with four decimals, so P(5) is 50000 and 2.5 is 25000. The
// tests use it for percents and for amounts of money alike.
constexpr Currency P(int percent) { return CurrencyFromUnits(percent); }

// Code values of the goods catalog below.
constexpr TGoodsCode kMilk = 13 * kCodeDigitWeight + 4600000000017;
// A code value is the number of digits times kCodeDigitWeight plus the number itself, so 777 and
// 000777 would give different values.
constexpr TGoodsCode kBread = 3 * kCodeDigitWeight + 777;
constexpr TGoodsCode kCheese = 7 * kCodeDigitWeight + 2812345;  // weight goods
// The one-digit code 5 is stored as the negated character, -53, which keeps it apart from the
// positive values of longer codes.
constexpr TGoodsCode kKey = -'5';
constexpr TGoodsCode kTea = 3 * kCodeDigitWeight + 555;  // only in the newer catalog

// The .dat name is a catalog already in use when the goods manager starts; the .txt name is an
// arrival that has to be announced through FileArrived.
const char* const kCatalog = "X20240101_000001.dat";
const char* const kNewerCatalog = "X20240102_000001.txt";

// Converts each line to the code page of the catalog files and ends it with a carriage return and
// line feed, as the loaders are given elsewhere in these tests.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* l : lines) text += Cp(l) + "\r\n";
  return text;
}

std::string GoodsCatalog(bool withTea = false) {
  std::string text = CatalogLine("4600000000017", "Milk", "54.90") + CatalogLine("777", "Bread", "30.00") +
                     CatalogLine("2812345", "Cheese", "420.00") + CatalogLine("5", "Key five", "5.00");
  if (withTea) text += CatalogLine("555", "Tea", "99.00");
  return text;
}

TSaleItem Item(TGoodsCode code, Currency quantity = CurrencyFromUnits(1)) {
  TSaleItem item;
  // Clears every text field and SchemeId at once, so whatever a test finds there later was written
  // by ItemDiscount. This relies on TSaleItem being plain data.
  std::memset(&item, 0, sizeof item);
  item.Code = code;
  item.Quantity = quantity;
  return item;
}

// Gives each test a program folder with a loaded goods catalog and default settings. The manager
// made by Load keeps a raw pointer to goods, so it must be destroyed before the fixture; a local
// in the test body, or a member of a derived fixture, meets that.
class DiscontManagerTest : public ::testing::Test {
 protected:
  // The two globals are copied in the initializer list, before the body overwrites them; copying
  // later would save the test's own values.
  DiscontManagerTest() : savedStation_(StationSettings), savedFormat_(StationNumberFormat) {
    FirmSettings = DefaultFirmSettings();
    StationSettings = DefaultStationSettings();
    StationNumberFormat = TNumberFormat{'.', ','};
    dir.Write(kCatalog, GoodsCatalog());
    // Built after the catalog file is written, because the manager picks up its catalog at
    // construction.
    goods = std::make_unique<TItemsManager>(dir.Path());
  }
  ~DiscontManagerTest() override {
    StationSettings = savedStation_;
    StationNumberFormat = savedFormat_;
    FirmSettings = DefaultFirmSettings();
  }

  // Writes the three catalogs as arrived files and loads them.
  std::unique_ptr<TDiscontManager> Load(const std::string& discounts, const std::string& links,
                                        const std::string& clients) {
    dir.Write("discounts.txt", discounts);
    dir.Write("links.txt", links);
    dir.Write("clients.txt", clients);
    auto m = std::make_unique<TDiscontManager>(dir.Path(), goods.get());
    // Starts an empty document, so a test begins with no applied cards and no client name.
    m->ResetCheck();
    return m;
  }

  // Must stay the first of these members: dir is bound to its folder, and goods is destroyed
  // before the folder goes.
  TProgramFolderScope scope;
  const TTempFolder& dir = scope.Folder();
  TMessageRecorder messages;
  std::unique_ptr<TItemsManager> goods;

 private:
  TStationSettings savedStation_;
  TNumberFormat savedFormat_;
};

// Returns keys in map order. They are text, so "12" comes before "7", and the expected lists below
// follow that order.
std::vector<std::string> Keys(const auto& map) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : map) keys.push_back(k);
  return keys;
}

}  // namespace

TEST_F(DiscontManagerTest, LoadMessagesAndWhatSurvives) {
  // Loading runs through discounts, links and clients and stops at the first one absent. In the
  // first row the links file exists, yet no link is loaded and only one message appears.
  const struct {
    bool discounts, links, clients;
    const char* message;
    std::size_t schemes, linkCount;
    bool clientsOpen;
  } cases[] = {
      {false, true, true, "Невозможно загрузить каталог скидок", 0, 0, false},
      {true, false, true, "Невозможно загрузить каталог скидок по товарам", 1, 0, false},
      {true, true, false, "Невозможно загрузить каталог клиентов", 1, 1, false},
      {true, true, true, nullptr, 1, 1, true},
  };
  for (const auto& c : cases) {
    TTempFolder folder;
    if (c.discounts) folder.Write("discounts.dat", "1$2$0$A$100$5\r\n");
    if (c.links) folder.Write("links.dat", "777$1\r\n");
    if (c.clients) folder.Write("clients.dat", "100$100$1$0$Ann\r\n");
    messages.Clear();
    TDiscontManager m(folder.Path(), goods.get());
    if (c.message)
      EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.message});
    else
      EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(m.Schemes.size(), c.schemes) << c.message;
    EXPECT_EQ(m.Links.size(), c.linkCount) << c.message;
    EXPECT_EQ(m.ClientsFile != nullptr, c.clientsOpen) << c.message;
    EXPECT_EQ(m.ExactCards.size(), c.clientsOpen ? 1u : 0u);

    // Without a card catalog every new document tells so.
    messages.Clear();
    // The result depends on the client catalog being open, so a failure in an earlier catalog also
    // gives false, since loading stopped before the clients.
    EXPECT_EQ(m.EnsureLoaded(), c.clientsOpen);
    if (!c.clientsOpen) {
      EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Не подключен каталог клиентов!"});
    } else {
      EXPECT_TRUE(messages.Texts().empty());
    }
  }
}

TEST_F(DiscontManagerTest, ArrivalsAreTakenIntoUseAtTheNextEnsureLoaded) {
  auto m = Load("1$2$0$A$100$5\r\n", "777$1\r\n", "100$100$1$0$Ann\r\n");
  EXPECT_FALSE(dir.Exists("discounts.txt"));
  EXPECT_TRUE(dir.Exists("discounts.dat"));
  ASSERT_EQ(m->Schemes.size(), 1u);

  // Names are matched without regard to case. Names already ending in .dat, names with something
  // after .txt and the goods manager's own catalogs are left to others.
  for (const char* name : {"discounts.txt", "CLIENTS.TXT", "Links.Txt"}) EXPECT_EQ(m->TargetDirFor(name), dir.Path());
  for (const char* name : {"discounts.dat", "users.txt", "X20240101_000001.txt", "discounts.txt.bak"})
    EXPECT_EQ(m->TargetDirFor(name), std::nullopt) << name;

  // A file lying there without an arrival is not taken.
  dir.Write("discounts.txt", "1$2$0$A$100$5\r\n2$2$0$B$100$6\r\n");
  EXPECT_TRUE(m->EnsureLoaded());
  EXPECT_EQ(m->Schemes.size(), 1u);

  // An arrival (here in capitals) replaces the catalog; applied cards are dropped.
  bool marks = false;
  ASSERT_TRUE(m->ApplyCard("100", marks));
  // On a file system that distinguishes case, the arrival exists only under its capital name, so
  // the manager has to open the name it was told rather than its usual one.
  std::filesystem::rename(dir.File("discounts.txt"), dir.File("DISCOUNTS.TXT"));
  m->FileArrived("DISCOUNTS.TXT");
  EXPECT_TRUE(m->EnsureLoaded());
  EXPECT_EQ(Keys(m->Schemes), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(m->AppliedCardCount(), 0);
  EXPECT_FALSE(dir.Exists("DISCOUNTS.TXT"));
  // The arrival becomes the .dat file byte for byte, so a later start finds the same catalog.
  EXPECT_EQ(dir.Read("discounts.dat"), "1$2$0$A$100$5\r\n2$2$0$B$100$6\r\n");

  // The next call without an arrival loads nothing again.
  dir.Write("discounts.dat", "");
  EXPECT_TRUE(m->EnsureLoaded());
  // The file on disk is empty now, so a reload would show no schemes; two remaining proves that
  // nothing was read again.
  EXPECT_EQ(m->Schemes.size(), 2u);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(DiscontManagerTest, SchemesLeftOutAndKept) {
  // A line holds id, type, priority, name and then either one percent or pairs of threshold and
  // percent. A negative id marks the client and is stored as positive, so -7 becomes "7";
  // -2147483648 has no positive 32-bit counterpart and is dropped. The second line with id 1 loses
  // to the first, 101 percent is out of range, and type 2 needs at least one step, while type 9 is
  // kept without any.
  auto m = Load(Lines({"1$2$0$First$100$5", "1$2$0$Same id$100$9", "-7$1$0$Marks$3", "x$1$0$Bad id$3",
                       "2$1$0$Too much$101", "", "3$2$0$No steps", "-2147483648$1$0$Min$5", "4$9$0$Other"}),
                "", "");
  EXPECT_EQ(Keys(m->Schemes), (std::vector<std::string>{"1", "4", "7"}));
  EXPECT_EQ(m->Schemes.at("1")->Name, "First");
  EXPECT_TRUE(m->Schemes.at("7")->MarksClient);
  // Card-less schemes: every type except 1 and 3.
  EXPECT_EQ(Keys(m->CardlessSchemes), (std::vector<std::string>{"1", "4"}));
}

TEST_F(DiscontManagerTest, LinksAreResolvedThroughTheGoodsCatalog) {
  std::vector<Currency> quantities;
  // Records each quantity the goods manager reports. Resolving a link also looks up goods, and
  // must not pass a quantity on to the sale.
  goods->QuantityCallback = [&](bool, Currency q) {
    quantities.push_back(q);
    return true;
  };
  // Spaces around a code are ignored, and the second line for 777 does not replace or extend the
  // first. The barcode 2812345012346 is goods 2812345 with weight 01234, so it links Cheese.
  // Unknown goods, a line without schemes and a code with a trailing letter leave no link.
  auto m = Load("", Lines({"  4600000000017  $1$2", "777$3", "777$4", "000777$5", "2812345012346$6", "5$7",
                           "9999$8", "777", "4600000000017x$9", "2899999999999$1"}),
                "");
  EXPECT_EQ(Keys(m->Links), (std::vector<std::string>{std::to_string(kKey), std::to_string(kMilk),
                                                      std::to_string(kBread), std::to_string(kCheese)}));
  EXPECT_EQ(m->Links.at(std::to_string(kMilk)).SchemeIds, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(m->Links.at(std::to_string(kBread)).SchemeIds, (std::vector<std::int32_t>{3}));
  EXPECT_EQ(m->Links.at(std::to_string(kCheese)).SchemeCount, 1);
  // The weight barcode set no quantity, and the callback is back in place.
  EXPECT_TRUE(quantities.empty());
  ASSERT_TRUE(goods->QuantityCallback);
  goods->FindItem("2812345012346");
  // The digits 01234 are read as 1.234, which is 12340 with four decimals.
  EXPECT_EQ(quantities, std::vector<Currency>{12340});
}

TEST_F(DiscontManagerTest, ExactCardAndRanges) {
  // A client line holds the two bounds, the scheme ids, the accumulated amount and, last, the
  // name. Equal bounds go to ExactCards and all others to CardRanges, which is why the ranges with
  // letters are counted among the five although they match no card. The line "single" has no
  // fields and goes to neither.
  auto m = Load(Lines({"1$1$0$Exact$3", "2$1$0$Range$4", "3$2$0$Wide$0$1", "-4$1$0$Mark$2"}), "",
                Lines({"1500$1500$1$900,50$Иванов И.И.", "1000$1999$2$100$Range client", "0$99999$3$5$Wide client",
                       "ABC$ABC$4$1.5$Letters", "A000$A999$1$0$Letter range", "x$y$1$0$Bad bounds",
                       "2000$2000$4$0$Marked", "single", "-5$5$3$0$Around zero"}));
  EXPECT_EQ(Keys(m->ExactCards), (std::vector<std::string>{"1500", "2000", "ABC"}));
  EXPECT_EQ(m->CardRanges.size(), 5u);

  // An exact card gives the name and amount, and matching ranges still add their schemes: 1500
  // gets scheme 1 from its own line, 2 from 1000 to 1999 and 3 from 0 to 99999. Without an exact
  // line, 1001 takes its name from the first matching range.
  const struct {
    const char* code;
    bool found;
    const char* name;
    Currency accumulated;
    std::vector<std::string> bound;
    bool marks;
  } cases[] = {
      {"1500", true, "Иванов И.И.", 9005000, {"1", "2", "3"}, false},
      {"1001", true, "Range client", P(100), {"2", "3"}, false},
      {"50000", true, "Wide client", P(5), {"3"}, false},
      {"abc", true, "Letters", 15000, {"4"}, true},  // exact codes compare without regard to case
      {"A500", false, "", 0, {}, false},
      {"y", false, "", 0, {}, false},
      {"2000", true, "Marked", 0, {"3", "4"}, true},
      {"-3", true, "Around zero", 0, {"3"}, false},
      {"100000", false, "", 0, {}, false},
      {"single", false, "", 0, {}, false},
  };
  for (const auto& c : cases) {
    m->ResetCheck();
    // Starts as the opposite of the expected value, so the check passes only if ApplyCard really
    // writes it.
    bool marks = !c.marks;
    EXPECT_EQ(m->ApplyCard(c.code, marks), c.found) << c.code;
    EXPECT_FALSE(m->DuplicateCard);
    if (!c.found) {
      EXPECT_EQ(m->AppliedCardCount(), 0) << c.code;
      continue;
    }
    ASSERT_EQ(m->AppliedCardCount(), 1);
    const TDisClientFull& card = *m->AppliedCards.begin()->second;
    // The card keeps the code as it was presented, so "abc" stays in small letters although the
    // catalog says "ABC".
    EXPECT_EQ(card.CardCode, c.code);
    EXPECT_EQ(Cp1251ToUtf8(card.Name), c.name) << c.code;
    EXPECT_EQ(Cp1251ToUtf8(m->ClientName), c.name) << c.code;
    EXPECT_EQ(m->CardCode, c.code);
    EXPECT_EQ(card.Accumulated, c.accumulated) << c.code;
    EXPECT_EQ(Keys(card.BoundSchemes), c.bound) << c.code;
    EXPECT_EQ(marks, c.marks) << c.code;
    // Each bound scheme points back to its card, so an applied card must not move in memory while
    // its schemes are in use.
    for (const auto& [id, scheme] : card.BoundSchemes) EXPECT_EQ(scheme->Card, &card);
  }
}

TEST_F(DiscontManagerTest, CardLinesOfAnyLength) {
  const std::string longName(3000, 'N');
  const std::string longHead = "7$7$" + std::string(1100, '1') + "$0$x";  // ids past the first 1024 bytes
  // Besides the long name, this covers a line without fields, one whose first field alone exceeds
  // the 1024-byte head, and a last line without an ending. The first two are skipped and the last
  // is read; the lines after a long one must still start at the right place.
  auto m = Load("1$2$0$A$100$5\r\n", "",
                "11$11$1$0$" + longName + "\r\nlonely\r\n12$12$1$0$After\r\n" + longHead + "\r\n" +
                    std::string(1030, '9') + "$1$0$Head cut\r\n13$13$1$5$Last without end");
  EXPECT_EQ(Keys(m->ExactCards), (std::vector<std::string>{"11", "12", "13", "7"}));
  bool marks = false;
  ASSERT_TRUE(m->ApplyCard("11", marks));
  EXPECT_EQ(m->AppliedCards.at("11")->Name, longName);
  // The manager's own client name holds at most 39 characters, while the applied card keeps all
  // 3000.
  EXPECT_EQ(m->ClientName, std::string(39, 'N'));
  ASSERT_TRUE(m->ApplyCard("12", marks));
  EXPECT_EQ(m->ClientName, "After");
  ASSERT_TRUE(m->ApplyCard("13", marks));
  EXPECT_EQ(m->AppliedCards.at("13")->Accumulated, P(5));
  EXPECT_EQ(m->AppliedCards.at("13")->Name, "Last without end");
  // An id too large for 32 bits fails the card when it is presented.
  EXPECT_FALSE(m->ApplyCard("7", marks));
}

TEST_F(DiscontManagerTest, DuplicateCardChangesNothing) {
  auto m = Load("1$2$0$A$100$5\r\n", "", Lines({"100$100$1$0$Ann", "200$200$1$0$Bob"}));
  bool marks = false;
  ASSERT_TRUE(m->ApplyCard("100", marks));
  ASSERT_TRUE(m->ApplyCard("200", marks));
  EXPECT_EQ(m->ClientName, "Bob");
  // Only the first three bytes count as the code, so this presents "100" again. The result is
  // still true; DuplicateCard is what tells the caller that nothing was added.
  EXPECT_TRUE(m->ApplyCardData("100xyz", 3, marks));
  EXPECT_TRUE(m->DuplicateCard);
  EXPECT_EQ(m->AppliedCardCount(), 2);
  EXPECT_EQ(m->ClientName, "Bob");
  EXPECT_EQ(m->CardCode, "200");
  // The next presentation clears the flag; a new document clears the client name only.
  EXPECT_FALSE(m->ApplyCard("300", marks));
  EXPECT_FALSE(m->DuplicateCard);
  m->ResetCheck();
  EXPECT_EQ(m->AppliedCardCount(), 0);
  EXPECT_EQ(m->ClientName, "");
  // Neither the failed presentation of "300" nor the new document touches the last accepted code.
  EXPECT_EQ(m->CardCode, "200");
}

class ItemDiscountTest : public DiscontManagerTest {
 protected:
  // Runs after the fixture's constructor, so the goods catalog needed for the links is already
  // there.
  void SetUp() override {
    // Priority 5: 3 % and 5 % by amount, a fixed 7 % for cards; priority 1: 10 % by quantity;
    // priority 9: a step that the small totals do not reach; 100 % at priority 5 for the smallest rule.
    m = Load(Lines({"1$2$5$Three$0$3", "2$2$5$Five$0$5", "3$1$5$Card fixed$7", "4$6$1$Quantity$1$10",
                    "5$2$9$Big total$100000$20", "6$3$5$Accumulated$1000$4", "7$2$5$Whole$0$100"}),
             Lines({"4600000000017$1$2$4$5", "777$2$1$3$6", "5$5$4", "2812345012346$7$1"}),
             Lines({"100$100$3$6$950$Card one", "200$200$3$1$0$Card two", "300$300$5$0$No link"}));
  }
  // Returns the percent and writes the scheme, card and texts into the item. The default total of
  // 50 lies below the thresholds 1000 and 100000, so only steps that start at 0 apply by amount.
  Currency Discount(TSaleItem& item, Currency total = P(50)) {
    return m->ItemDiscount(item, TDiscountDocument{total, EncodeDate(2024, 1, 15)});
  }
  std::unique_ptr<TDiscontManager> m;
};

TEST_F(ItemDiscountTest, PrioritiesAndBothChoiceRules) {
  // The highest priority that yields a discount decides, and the choice rule works only within it.
  // For Milk at 50, priority 9 gives nothing, so 3 and 5 percent compete at priority 5, and the 10
  // percent at priority 1 is not considered even under the largest rule.
  const struct {
    std::int32_t mode;
    TGoodsCode code;
    Currency total;
    Currency expected;
    std::int32_t scheme;
  } cases[] = {
      {chLargestPercent, kMilk, P(50), P(5), 2},       // top level 5 of 3 % and 5 %
      {chSmallestPercent, kMilk, P(50), P(3), 1},
      {chLargestPercent, kMilk, P(100000), P(20), 5},  // level 9 reached
      {chSmallestPercent, kMilk, P(100000), P(20), 5},
      {chLargestPercent, kKey, P(50), P(10), 4},       // level 9 gives 0: the next level decides
      {chLargestPercent, kBread, P(50), P(5), 2},      // without a card, types 1 and 3 are no candidates
      {chSmallestPercent, kCheese, P(50), P(3), 1},    // 100 % never wins with the smallest rule
      {chLargestPercent, kCheese, P(50), P(100), 7},
      {3, kMilk, P(50), 0, 0},                         // an unknown rule lets nothing win
  };
  for (const auto& c : cases) {
    StationSettings.DiscountChoice = static_cast<std::uint8_t>(c.mode);  // read at each use
    TSaleItem item = Item(c.code);
    EXPECT_EQ(Discount(item, c.total), c.expected) << c.mode << " " << c.code;
    EXPECT_EQ(item.SchemeId, c.scheme) << c.mode << " " << c.code;
    EXPECT_EQ(GetField(item.CardCode), "");
    EXPECT_EQ(GetField(item.ClientName), "");
  }
}

TEST_F(ItemDiscountTest, CardsMakeTheirBoundSchemesTheOnlyCandidates) {
  bool marks = false;
  // Once a card is applied, schemes that need no card drop out. Milk lists 1, 2, 4 and 5, the card
  // brings 3 and 6, so nothing is left and the discount is 0.
  ASSERT_TRUE(m->ApplyCard("100", marks));  // schemes 3 (7 %) and 6 (accumulated 950)
  TSaleItem milk = Item(kMilk);
  EXPECT_EQ(Discount(milk), 0);  // the link of milk lists neither
  TSaleItem bread = Item(kBread);
  EXPECT_EQ(Discount(bread), P(7));
  EXPECT_EQ(bread.SchemeId, 3);
  EXPECT_EQ(GetField(bread.CardCode), "100");
  EXPECT_EQ(GetField(bread.ClientName), "Card one");
  EXPECT_EQ(Cp1251ToUtf8(GetField(bread.DiscountText)), "тип:1 схема:3 имя:Card fixed клиент:Card one 7%");

  // The accumulated amount with the current sum reaches its step; 4 % loses to 7 %.
  StationSettings.DiscountChoice = chSmallestPercent;
  // With the current sum, 950 + 50 reaches the step at 1000 and scheme 6 gives 4 percent. When the
  // setting is off again, 950 falls short, so 7 percent is the only candidate and wins even under
  // the smallest rule.
  StationSettings.AddCurrentSum = 1;
  bread = Item(kBread);
  EXPECT_EQ(Discount(bread, P(50)), P(4));
  EXPECT_EQ(bread.SchemeId, 6);
  StationSettings.AddCurrentSum = 0;
  bread = Item(kBread);
  EXPECT_EQ(Discount(bread, P(50)), P(7));

  // A second card: the scheme bound to both cards is a candidate once per card,
  // the first card in the map's order first.
  StationSettings.DiscountChoice = chLargestPercent;
  // Both cards give 7 percent through scheme 3. An equal percent does not displace the earlier
  // candidate, so card "100" stays on the line.
  ASSERT_TRUE(m->ApplyCard("200", marks));
  bread = Item(kBread);
  EXPECT_EQ(Discount(bread), P(7));
  EXPECT_EQ(GetField(bread.CardCode), "100");
  EXPECT_EQ(GetField(bread.ClientName), "Card one");
  // Card two also brings scheme 1 (3 %), which milk lists.
  milk = Item(kMilk);
  EXPECT_EQ(Discount(milk), P(3));
  EXPECT_EQ(GetField(milk.CardCode), "200");
}

TEST_F(ItemDiscountTest, LinesWithoutLinkStayUntouchedAndTextsAreCut) {
  // Tea has no link, so ItemDiscount returns 0 without writing to the line, and values already
  // there survive.
  TSaleItem item = Item(kTea);
  PutField(item.DiscountText, "kept");
  item.SchemeId = 42;
  EXPECT_EQ(Discount(item), 0);
  EXPECT_EQ(GetField(item.DiscountText), "kept");
  EXPECT_EQ(item.SchemeId, 42);

  // A linked line without a winner is cleared.
  bool marks = false;
  // The card brings only scheme 5. Milk lists it, but the total of 50 is below its step of 100000,
  // so the line has candidates and no winner.
  ASSERT_TRUE(m->ApplyCard("300", marks));
  item = Item(kMilk);
  PutField(item.DiscountText, "old");
  PutField(item.CardCode, "old");
  item.SchemeId = 42;
  EXPECT_EQ(Discount(item), 0);
  EXPECT_EQ(GetField(item.DiscountText), "");
  EXPECT_EQ(GetField(item.CardCode), "");
  EXPECT_EQ(item.SchemeId, 0);

  // A long description is cut to 63 characters; the percent in its shortest form.
  m = Load(Lines({"1$2$0$A rather long name of a scheme for the test$0$2,5"}), Lines({"777$1"}), "");
  // The decimal sign is read when the description is made, after the catalog was loaded, so 2.5
  // percent appears as "2,5%".
  StationNumberFormat = TNumberFormat{',', ' '};
  item = Item(kBread);
  EXPECT_EQ(Discount(item), 25000);
  const std::string full = "тип:2 схема:1 имя:A rather long name of a scheme for the test клиент:нет 2,5%";
  // The cut is made on the code page text, where a character is one byte; cutting the UTF-8 text
  // at 63 would end it too early.
  EXPECT_EQ(Cp1251ToUtf8(GetField(item.DiscountText)), Cp1251ToUtf8(Cp(full).substr(0, 63)));
}

TEST_F(DiscontManagerTest, AnotherGoodsCatalogResolvesTheLinksAgain) {
  // The first goods catalog does not know 555, so that link is dropped at loading although the
  // line stays in the file.
  auto m = Load(Lines({"1$2$0$A$0$5"}), Lines({"555$1", "777$1"}), "100$100$1$0$Ann\r\n");
  EXPECT_EQ(Keys(m->Links), std::vector<std::string>{std::to_string(kBread)});

  // Links and a goods catalog arrive together. Loaded before the switch, the
  // links meet the old catalog; the switch makes the next load resolve them again.
  dir.Write("links.txt", Lines({"555$1", "777$1"}));
  m->FileArrived("links.txt");
  dir.Write(kNewerCatalog, GoodsCatalog(true));
  goods->FileArrived(kNewerCatalog);
  EXPECT_TRUE(m->EnsureLoaded());
  EXPECT_EQ(m->Links.size(), 1u);
  EXPECT_TRUE(goods->ApplyPendingCatalog());
  // No discount file has arrived since the last call; the switched goods catalog alone causes this
  // load, which reads the links file again and now finds Tea.
  EXPECT_TRUE(m->EnsureLoaded());
  EXPECT_EQ(Keys(m->Links), (std::vector<std::string>{std::to_string(kTea), std::to_string(kBread)}));

  // Nothing changed since: no reload, the applied cards stay.
  bool marks = false;
  // A reload drops applied cards, so a card that is still there after EnsureLoaded shows that no
  // reload took place.
  ASSERT_TRUE(m->ApplyCard("100", marks));
  EXPECT_TRUE(m->EnsureLoaded());
  EXPECT_EQ(m->AppliedCardCount(), 1);
}

// Neither the catalog's name nor its number of lines changes here, so comparing those would miss
// the switch and leave the links pointing at goods no longer sold.
TEST_F(DiscontManagerTest, AReloadedCatalogOfTheSameNameAndSizeResolvesTheLinksAgain) {
  auto m = Load(Lines({"1$2$0$A$0$5"}), Lines({"555$1", "777$1"}), "100$100$1$0$Ann\r\n");
  EXPECT_EQ(Keys(m->Links), std::vector<std::string>{std::to_string(kBread)});
  // The same file name and line count, Bread's line now selling Tea.
  const char* const again = "X20240101_000001.txt";
  dir.Write(again, CatalogLine("4600000000017", "Milk", "54.90") + CatalogLine("555", "Tea", "99.00") +
                       CatalogLine("2812345", "Cheese", "420.00") + CatalogLine("5", "Key five", "5.00"));
  goods->FileArrived(again);
  ASSERT_TRUE(goods->ApplyPendingCatalog());
  // Confirms that the arrival took over the name of the old catalog; under another name this test
  // would prove no more than the one before.
  ASSERT_EQ(goods->CurrentCatalog(), kCatalog);
  EXPECT_TRUE(m->EnsureLoaded());
  EXPECT_EQ(Keys(m->Links), std::vector<std::string>{std::to_string(kTea)});
}
