// Broken discount catalogs through the discount manager: whatever the damage
// to discounts, links or clients, loading, presenting cards and choosing a
// line's discount never read outside the data, and every line the damage left
// whole is still loaded.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sessions/sale_records.h"
#include "platform/text.h"
#include "station/discont_manager.h"
#include "station/firm_settings.h"
#include "station/items_manager.h"
#include "station/station_settings.h"
#include "tests/station/catalog_test_lines.h"
#include "tests/support/byte_mutator.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

// The second field is the type: one line for each of types 1 to 6 and one for type 9, which
// carries no percent. The minus on the third line is a flag, not part of the id, so that scheme is
// looked up as 3.
const std::vector<std::string> kSchemes = {
    "1$1$5$Fixed$7",
    "2$2$5$Amount$0$3$1000$5",
    "-3$3$4$Accumulated$100$2$5000$4,5",
    "4$4$3$Weekday$1$09:00$12:00$10$7$00:00:00$23:59:59$1",
    "5$5$3$Date$31.12$00:00$23:59$15$1.1$10:00$11:00$2",
    "6$6$1$Quantity$1$1$10$6$",
    "9$9$0$Other",
};
// Between them the lines name every id in kSchemes. The third code is a full weight barcode: its
// goods part, 2812345, is the seven-digit code in kGoods.
const std::vector<std::string> kLinks = {
    "4600000000017$1$2$4$5$6",
    "777$3$9",
    "2812345012346$2",
};
// Low code, high code, scheme ids, amount, name. The shorter lines lack the amount or stop after
// the codes, and 200 to 299 is the one line whose two codes differ.
const std::vector<std::string> kClients = {
    "100$100$1$3$950,00$Card one",
    "200$299$2$6$0$Range",
    "300$300$Name only",
    "400$400",
    "ABC$ABC$3$1.5$Letters",
};
// 250 and 299 fall within the card range, abc differs from ABC in case, and 1 matches no undamaged
// line.
const char* const kCodes[] = {"100", "250", "300", "400", "abc", "ABC", "299", "1"};
// A goods code is its digit count times the weight, plus the number, so 777 differs from 0777
// counted as four digits.
const TGoodsCode kGoods[] = {13 * kCodeDigitWeight + 4600000000017, 3 * kCodeDigitWeight + 777,
                             7 * kCodeDigitWeight + 2812345};

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Whether the line stands whole in the text, between line ends.
bool Intact(const std::string& text, const std::string& line) {
  // A hit inside a longer line does not count, such as 400$400 within 400$4001, so the search
  // resumes one character further on until a hit has line ends on both sides.
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
    // Either half of CR LF is enough, since damage may have removed the other.
    const bool starts = at == 0 || text[at - 1] == '\r' || text[at - 1] == '\n';
    const std::size_t end = at + line.size();
    const bool ends = end == text.size() || text[end] == '\r' || text[end] == '\n';
    if (starts && ends) return true;
  }
  return false;
}

std::string FirstField(const std::string& line) { return line.substr(0, line.find('$')); }

bool Terminated(const char* field, std::size_t n) { return std::memchr(field, 0, n) != nullptr; }

TEST(DiscountRobustness, BrokenCatalogsKeepTheirWholeLines) {
  FirmSettings = DefaultFirmSettings();
  const TStationSettings saved = StationSettings;
  StationSettings = DefaultStationSettings();
  TProgramFolderScope scope;
  const TTempFolder& dir = scope.Folder();
  dir.Write("X20240101_000001.dat", CatalogLine("4600000000017", "Milk", "54.90") +
                                        CatalogLine("777", "Bread", "30.00") +
                                        CatalogLine("2812345", "Cheese", "420.00"));
  TItemsManager goods(dir.Path());
  TByteMutator mutator(20240607);
  const std::string files[] = {Join(kSchemes), Join(kLinks), Join(kClients)};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // One, two or all three catalogs damaged.
    std::string text[3];
    // Three bits, one per file, so at least one file goes through the mutator. A mask of 5 is
    // binary 101: discounts and clients are mutated, links are written as they stand.
    const std::size_t damagedMask = 1 + mutator.Below(7);
    for (int k = 0; k < 3; ++k) text[k] = damagedMask & (1u << k) ? mutator.Mutate(files[k]) : files[k];
    dir.Write("discounts.txt", text[0]);
    dir.Write("links.txt", text[1]);
    dir.Write("clients.txt", text[2]);
    TMessageRecorder messages;
    TDiscontManager m(dir.Path(), &goods);
    EXPECT_TRUE(messages.Texts().empty());
    ASSERT_TRUE(m.EnsureLoaded());

    for (const std::string& l : kSchemes) {
      const std::string id = FirstField(l);
      if (Intact(text[0], l)) {
        EXPECT_TRUE(m.Schemes.count(id[0] == '-' ? id.substr(1) : id)) << l;
      }
    }
    for (const auto& [id, scheme] : m.Schemes) {
      EXPECT_GE(scheme->Id, 0);
      for (const TStepEntry& e : scheme->Steps) EXPECT_TRUE(e.Percent >= 0 && e.Percent <= CurrencyFromUnits(100));
    }
    std::size_t wholeLinks = 0;
    for (const std::string& l : kLinks) wholeLinks += Intact(text[1], l) ? 1 : 0;
    // A damaged line may still read as a link, so the whole lines give a lower bound, not the
    // exact count.
    EXPECT_GE(m.Links.size(), wholeLinks);
    for (const std::string& l : kClients) {
      const std::string code = FirstField(l);
      // ExactCards is asked for one single code, so the 200 to 299 line is left out here.
      if (Intact(text[2], l) && l.find(code + "$" + code) == 0) {
        EXPECT_TRUE(m.ExactCards.count(code)) << l;
      }
    }

    // Cards and discounts with what was loaded, first without a card.
    for (int pass = 0; pass < 2; ++pass) {
      m.ResetCheck();
      if (pass == 1) {
        for (const char* code : kCodes) {
          bool marks = false;
          const bool found = m.ApplyCard(code, marks);
          EXPECT_LE(m.ClientName.size(), 39u);
          // The first card line, when whole, is always found.
          EXPECT_TRUE(found || code != std::string("100") || !Intact(text[2], kClients[0]));
        }
      }
      for (const TGoodsCode code : kGoods) {
        TSaleItem line;
        // Zeroed text fields start out terminated, so a missing end below can come only from what
        // ItemDiscount wrote.
        std::memset(&line, 0, sizeof line);
        line.Code = code;
        line.Quantity = CurrencyFromUnits(2);
        // The total of 1500 passes scheme 2's threshold of 1000 and the quantity of 2 passes
        // scheme 6's first threshold of 1, so the undamaged step schemes have a percent to give.
        const Currency percent = m.ItemDiscount(line, TDiscountDocument{CurrencyFromUnits(1500), 45291.4});
        EXPECT_TRUE(percent >= 0 && percent <= CurrencyFromUnits(100)) << percent;
        EXPECT_TRUE(Terminated(line.DiscountText, sizeof line.DiscountText));
        EXPECT_TRUE(Terminated(line.CardCode, sizeof line.CardCode));
        EXPECT_TRUE(Terminated(line.ClientName, sizeof line.ClientName));
      }
    }
  }
  StationSettings = saved;
}

}  // namespace
