// The goods catalog: one fixed-width catalog file in the program folder kept
// open while in use, an in-memory index of its code values, the barcode
// templates, the search of an item by a scanned or typed text, and the
// switch to a newer catalog brought by the mail-folder watcher.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/currency.h"
#include "platform/file_mapping.h"
#include "platform/files.h"
#include "station/catalog_index.h"
#include "station/catalog_progress_view.h"
#include "station/catalog_record.h"
#include "station/goods_code.h"
#include "station/notify_object.h"

class TItemsManager : public TNotifyObject {
 public:
  // folder: the program folder. Builds the templates, chooses the newest
  // catalog of the folder and loads it.
  explicit TItemsManager(std::string folder);
  ~TItemsManager() override;

  // Finds the item of a scanned or typed text; on success the Found
  // references give it. May call QuantityCallback first (weight barcodes).
  bool FindItem(std::string_view text);
  // Switches to the pending catalog. Without one: whether a catalog is in
  // use (else "Не подключен каталог товаров!"); after a switch: whether the
  // new catalog loaded.
  bool ApplyPendingCatalog();
  // Rebuilds the templates from FirmSettings.
  void BuildTemplates();

  // Watcher thread.
  std::optional<std::string> TargetDirFor(const std::string& fileName) override;
  void FileArrived(const std::string& fileName) override;

  // The catalog in use and the pending one (file names without folder; empty
  // for none), read under Lock.
  std::string CurrentCatalog();
  std::string PendingCatalog();
  bool CatalogOpen() const { return CatalogFile != nullptr; }

  TGoodsCode ParseCode(const TCodeTemplate& tmpl, std::string_view text);
  TGoodsCode MatchCode(std::string_view text);

  std::int32_t RecordCount = 0;
  // Grows with every catalog load, so users of the catalog notice a new one
  // even when it has the old one's name and size.
  std::uint64_t LoadCount = 0;
  std::vector<TGoodsCode> CodeIndex;  // one per line, in file order
  TCodeTemplates Templates;
  TGoodsCode LastCode = 0;
  Currency LastPrice = 0;
  std::int64_t LastCatalogValue = 0;
  std::string LastName;  // Windows-1251
  TValueCallback QuantityCallback;
  TValueCallback SumCallback;  // no template carries a sum, so it is never called
  const TGoodsCode* FoundCode = nullptr;
  const std::string* FoundName = nullptr;
  const Currency* FoundPrice = nullptr;
  const std::int64_t* FoundCatalogValue = nullptr;

  // Memory of the index (code values and lookup table), for the benchmarks.
  std::size_t IndexMemoryBytes() const;

 private:
  void FindNewestCatalog();
  void KeepNewestCatalog(const std::string& name);
  bool LoadCatalog();
  void CloseCatalog();
  void SetFound(bool found);
  // Reads a line of the open catalog; False when the file no longer gives it.
  bool ReadLine(std::uint64_t line, TCatalogRecord& record);

  std::unique_ptr<TFileHandle> CatalogFile;
  std::unique_ptr<TFileMapping> CatalogMap;  // of CatalogFile, when it can be mapped
  TCatalogIndex Lookup;
  std::unique_ptr<TCatalogProgressView> ProgressBox;
  std::string CurrentCatalog_;  // guarded by Lock
  std::string PendingCatalog_;  // guarded by Lock
};
