// The discount manager: the back office's three discount catalogs (schemes
// "discounts", links of goods to schemes "links", discount cards and their
// clients "clients"), the cards presented for the sale document being worked
// on, and the choice of each check line's discount among the schemes that
// apply to it.
//
// The catalogs arrive through the mail-folder watcher; TargetDirFor and
// FileArrived run on the watcher thread, everything else on the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/currency.h"
#include "platform/text.h"
#include "station/client_card.h"
#include "station/discount_line.h"
#include "station/discount_link.h"
#include "station/discount_scheme.h"
#include "station/notify_object.h"

class TFileHandle;
class TItemsManager;

// Values of DiscountChoice in the station settings.
enum : std::int32_t {
  chLargestPercent = 1,
  chSmallestPercent = 2,
};

// Takes an arrived "name.txt" of folder into use as "name.dat" (replacing the
// old one); the path of the "name.dat" to read, whether it exists or not.
std::string TakeImportFile(const std::string& folder, const std::string& baseName);

class TDiscontManager : public TNotifyObject {
 public:
  // Loads the three catalogs of the folder; links are checked against goods.
  TDiscontManager(std::string folder, TItemsManager* goods);
  ~TDiscontManager() override;

  // Watcher thread.
  std::optional<std::string> TargetDirFor(const std::string& fileName) override;
  void FileArrived(const std::string& fileName) override;

  // Reloads the catalogs when one arrived or the goods catalog changed since
  // the last load; otherwise True when the card catalog is open.
  bool EnsureLoaded();
  // A new sale document: forgets the applied cards and offers the schemes
  // that need no card.
  void ResetCheck();
  // ApplyCard for the first length bytes of data.
  bool ApplyCardData(const char* data, std::int32_t length, bool& marks);
  // True when the code belongs to a card of the catalog (also when it was
  // applied already, then DuplicateCard is set); marks: the card holds a
  // scheme that marks its client.
  bool ApplyCard(const std::string& code, bool& marks);
  std::int32_t AppliedCardCount() const { return static_cast<std::int32_t>(AppliedCards.size()); }
  // The discount percent of the line, giving its discount text, scheme, card
  // code and client name; 0 and nothing given (Linked False) without a link.
  Currency LineDiscount(TDiscountLine& line, const TDiscountDocument& document);
  // The same for a document's item line (Code, Quantity and the fixed fields
  // DiscountText, CardCode, ClientName, SchemeId): the line is left untouched
  // without a link.
  template <typename Item>
  Currency ItemDiscount(Item& item, const TDiscountDocument& document) {
    TDiscountLine line;
    line.Code = item.Code;
    line.Quantity = item.Quantity;
    const Currency percent = LineDiscount(line, document);
    if (line.Linked) {
      PutField(item.DiscountText, line.DiscountText);
      PutField(item.CardCode, line.CardCode);
      PutField(item.ClientName, line.ClientName);
      item.SchemeId = line.SchemeId;
    }
    return percent;
  }

  // The choice rule in force: DiscountChoice of the station settings, read at each use.
  static std::int32_t ChoiceMode();

  bool LoadCatalogs();
  void UnloadCatalogs();

  using TSchemeMap = std::map<std::string, std::unique_ptr<TAbstractDiscount>, TextLess1251>;

  std::unique_ptr<TFileHandle> ClientsFile;
  std::map<std::string, TDisClient, TextLess1251> ExactCards;
  std::vector<TClientsInterval> CardRanges;
  std::map<std::string, TDisItem, TextLess1251> Links;
  TSchemeMap Schemes;
  std::map<std::string, TAbstractDiscount*, TextLess1251> CardlessSchemes;
  std::map<std::string, std::unique_ptr<TDisClientFull>, TextLess1251> AppliedCards;
  TItemsManager* const ItemsCatalog;
  bool DuplicateCard = false;
  std::string ClientName;  // of the last card newly applied, at most 39 characters
  std::string CardCode;    // of the last card newly applied, at most 43 characters

 private:
  void ClearCatalogs();
  void LoadSchemes(TFileHandle& file);
  void LoadLinks(TFileHandle& file);
  void ScanClients(TFileHandle& file);
  void AddCardLine(std::string_view head, std::uint64_t offset, std::uint64_t length);
  void AddClientSchemes(const std::vector<std::int32_t>& ids, TDisClientFull& card);
  std::unique_ptr<TDisClientFull> ReadCard(std::int32_t offset, std::int32_t length);

  // The goods catalog in force when the links were resolved.
  struct TGoodsStamp {
    std::string Catalog;
    std::int32_t Records = 0;
    std::uint64_t Loads = 0;
    bool operator==(const TGoodsStamp&) const = default;
  };
  TGoodsStamp GoodsStamp() const;

  bool Changed = false;  // a catalog arrived; guarded by Lock
  TGoodsStamp LinkedGoods;
};
